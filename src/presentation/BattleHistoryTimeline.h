#pragma once

#include "graphic/Flitmark/Handle.h"
#include "presentation/BattleHistoryLayout.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class FlitmarkScenePlayer;
class MessageManager;
class ResFlitmarkProject;

// The battle history as it is seen: the "battle_history" scene with its lanes and scroll bar,
// one copied "ref_btn" box per laid-out event with its time and title texts, icons, group
// line and type colour, and the tone-down filter behind it. The 104 texts live as long as
// this task; the scene is built each time the history opens and deleted once it has closed.
// A missing layout leaves everything logical: phases end at once and nothing is drawn.

namespace Nubi::P2P {

class ToneDownFilter;

class BattleHistoryTimeline : public TaskBase {
public:
    static constexpr int kRows = BattleHistoryLayout::kMaxRows;
    static constexpr int kSceneDrawLayer = 5;
    static constexpr int kTextDrawLayer = 4;
    static constexpr int kTitleUnits = 40;
    enum Phase : int32_t { kPhaseNone = 0, kPhaseIn = 1, kPhaseLoop = 2, kPhaseOut = 3 };

    explicit BattleHistoryTimeline(TaskBase* owner);
    ~BattleHistoryTimeline() override;

    // Opening: the filter (built on first use) fades in, the scene is built for the match's
    // players and shown, and with columns the boxes are laid out around `selected`; without
    // columns the scroll bar is hidden. Then everything plays "in".
    void open(const ReplayBattleHistory& history, int selected, int players);
    // Redo the layout (a cursor move or a scroll step).
    void layout(const ReplayBattleHistory& history, int selected, int previousSelected);
    void playPhase(Phase phase);
    // The "battle_history" layer's animation has ended (always, without a scene).
    bool phaseEnded() const;
    // The closing: texts hidden while the band is still at its first frames; once ended the
    // scene is deleted and the filter hidden.
    void stepClosing();
    void closeNow();

    bool hasScene() const { return player_ != nullptr; }
    const BattleHistoryLayout& placement() const { return placement_; }
    int usedTexts() const { return usedTexts_; }
    const MessageManager* timeText(int i) const { return i >= 0 && i < kRows ? times_[i] : nullptr; }
    const MessageManager* titleText(int i) const { return i >= 0 && i < kRows ? titles_[i] : nullptr; }
    // The player icon of a match slot (the match settings' roster or human count).
    static int playerIcon(int slot);

private:
    void buildScene(int players);
    void destroyScene();
    void readTextStyle(const Flitmark::LayerHandle& source);
    void releaseRows();
    void readLanes();
    void setUpRow(int index, const BattleHistoryLayout::Placed& p);
    void writeTexts(int text, const ReplayBattleHistory::Event& e);
    void placeTexts(int index, int text);
    void poseScrollBar();
    void playRowPhase(int index);
    void hideText(MessageManager* m);

    const ReplayBattleHistory* history_ = nullptr;
    BattleHistoryLayout placement_;
    ResFlitmarkProject* project_ = nullptr;
    FlitmarkScenePlayer* player_ = nullptr;
    ToneDownFilter* filter_ = nullptr;
    Flitmark::LayerHandle historyLayer_;
    Flitmark::LayerHandle scrollLayer_;
    Flitmark::LayerHandle rows_[kRows];
    MessageManager* times_[kRows] = {};
    MessageManager* titles_[kRows] = {};
    char16_t timeCodes_[kRows][9] = {};
    char16_t titleCodes_[kRows][kTitleUnits] = {};
    int8_t rowText_[kRows] = {};
    float laneX_[ReplayBattleHistory::kPlayers] = {};
    float laneY_[ReplayBattleHistory::kPlayers] = {};
    int32_t alignH_ = 0;
    int32_t alignV_ = 0;
    uint32_t timeColor_ = 0xFFFFFFFFu;
    uint32_t titleColor_ = 0xFFFFFFFFu;
    float timeScale_ = 1.0f;
    int players_ = 0;
    int usedRows_ = 0;
    int usedTexts_ = 0;
    int32_t phase_ = kPhaseNone;
};

} // namespace Nubi::P2P
