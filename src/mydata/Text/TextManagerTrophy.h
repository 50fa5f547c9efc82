#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "mydata/Text/TextManagerBase.h"

struct PlayerSaveGame;

namespace MyData::Text::Trophy {

// The trophy pages' texts on the casts of "info_panel": the name and condition of the
// trophy under the cursor, and its unlock date (row 1 entry 1, with the placeholders "yyyy",
// "mm", "dd", "jj" and "hh") or its progress (placeholder codes 45 and 43: the count so far
// and the count needed, right-aligned to the target's digits) or, without a target, row 1
// entry 0. Row 1 holds from `textBase` the name, condition and progress template of each
// display position of the kind.
class TextManagerTrophy : public TextManagerBase {
public:
    static constexpr uint8_t kDrawLayer = 20;
    static constexpr int32_t kRow = 1;
    static constexpr int32_t kLockedText = 0;
    static constexpr int32_t kDateText = 1;
    static constexpr uint16_t kProgressCode = 45;
    static constexpr uint16_t kTargetCode = 43;
    static constexpr int kPlaceholders = 5;
    static constexpr int kPerKind = 14;

    TextManagerTrophy(TaskBase* owner, FlitmarkScenePlayer* scenePlayer, int32_t kind);
    ~TextManagerTrophy() override;

    void update() override;
    // Name, condition and detail of display position `position` of the kind.
    void showTrophyTexts(int32_t position);
    // The condition, and the date or progress (left as it was while the trophy service has no
    // flags).
    void showTrophyDetail(int32_t position);

    // The first text entry of a kind's trophies (2, 44, 86).
    static int32_t textBaseOf(int32_t kind);
    // A trophy's target (0: none) and its progress from the game section.
    static uint32_t trophyTarget(int32_t id);
    static uint32_t trophyProgress(const PlayerSaveGame& game, int32_t id);
    // "%Nd" with N the target's decimal digits.
    static void progressFormatFor(uint32_t target, char* out, int size);
    // Where `placeholder` first stands in a text (up to its end tag or `end`), -1 when absent.
    static int32_t findPlaceholder(const char16_t* text, const char16_t* end, const char* placeholder);
    // The placeholders' positions as the program caches them (-1: scan again).
    static int32_t* placeholderPositions();

    Flitmark::LayerHandle infoPanel;
    Flitmark::CastHandle nameCast;
    Flitmark::CastHandle conditionCast;
    Flitmark::CastHandle detailCast;
    CastText nameMessage;
    CastText conditionMessage;
    CastText detailMessage;
    uint8_t trophyBase = 0;
    int32_t textBase = 0;
    char progressFormat[16] = {};

private:
    // The date's placeholders in the detail text just selected.
    void fillDate(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute);
};

} // namespace MyData::Text::Trophy
