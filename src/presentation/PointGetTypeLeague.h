#pragma once

#include "presentation/PointGet.h"

class FlitmarkCastMessage;

// The league display of an online league match: win or loss, promotion or demotion, the
// player's win and loss totals, rank name and rating, and the matches left in the play. It becomes ready to close on its own; the
// result sequence then shows a normal display.

namespace Nubi::League {

class PointGetTypeLeague : public PointGet {
public:
    enum State : int { kIdle = 0, kOpening = 1, kShown = 2, kReadyToClose = 3, kClosing = 4, kDone = 5 };
    static constexpr uint16_t kAutoClose = 360;
    // Wins, losses, rank name and rating.
    static constexpr int kTexts = 4;
    // The saved notice bit of the one-time notice of a new league.
    static constexpr uint32_t kNewLeagueNotice = 1u << 9;

    PointGetTypeLeague(TaskBase* owner, bool localWon);
    ~PointGetTypeLeague() override;

    void update() override;
    void open() override;
    void openAtEnd() override;
    void close() override;
    void skip() override;
    bool isLeague() const override { return true; }
    void refreshTexts() override;
    void onMotionCallback(uint32_t identifier, Flitmark::LayerHandle layer) override;

    // Matches left in the play: L - c for the limit's low byte L and the counted matches c,
    // never below 0; -1 when nothing is shown (a loss, no counted match, no limit).
    static int matchesLeft(bool won, int counted, uint16_t limit);
    // The status layer (0-4 for "Status01".."Status05") of a league match type and result.
    static int statusLayerOf(int matchType, bool won);
    // The sound of the league result (0: none).
    static int resultSound(int matchType, bool won);

    int matchType() const { return matchType_; }
    int statusLayerIndex() const { return status_; }
    uint16_t rating() const { return rating_; }
    // Text 0 wins, 1 losses, 2 rank name, 3 rating; null when the layout has none.
    const FlitmarkCastMessage* text(int index) const { return index >= 0 && index < kTexts ? texts_[index] : nullptr; }

private:
    enum Layer : int { kStatus01, kStatus02, kStatus03, kStatus04, kStatus05, kSubStatus, kSystemFont, kArrowUp, kArrowDown, kLayers };
    void setCastVisible(int cast, bool visible);
    void showTexts(bool firstTwo);

    Flitmark::LayerHandle layers_[kLayers];
    Flitmark::CastHandle casts_[9];
    FlitmarkCastMessage* texts_[kTexts] = {};
    int status_ = 0;
    int arrow_ = kArrowUp;
    int matchType_ = 0;
    uint16_t rating_ = 0;
};

} // namespace Nubi::League
