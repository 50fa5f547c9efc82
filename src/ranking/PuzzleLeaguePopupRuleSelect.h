#pragma once

// The league screen's settings popup: which rule families a league match may use (RULE: both,
// classic only, Blaze only) and a four-step latency filter (RTT_FILTER). Left and right step
// the option of the row under the cursor; OK stores both in the local player's profile (and
// the save) and in the league rule globals, back closes without storing anything.

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/PopupController.h"
#include "runtime/TaskBase.h"

class InternetFlitmarkExt;
class MessageManager;
class TaskBase;

class PuzzleLeaguePopupRuleSelect : public PopupController {
public:
    // Cursor cells: the three rows, then the arrows of the two option rows.
    enum Cell : int32_t { kRowRule = 0, kRowRtt = 1, kRowOk = 2, kRuleLeft = 3, kRuleRight = 4, kRttLeft = 5,
                          kRttRight = 6, kCells = 7 };
    // Rule codes: both families, classic only, Blaze only (3, neither, is never written).
    enum RuleCode : int32_t { kRuleBoth = 0, kRuleClassic = 1, kRuleBlaze = 2 };
    // Awaited animations: the OK press, an arrow press, the first arrow's in.
    enum Action : int32_t { kActionOkPressed = 4, kActionArrowPressed = 5, kActionArrowIn = 6 };
    // Row animation kinds.
    enum AnimKind : int32_t { kAnimIn = 0, kAnimCursor = 1, kAnimOut = 2 };
    static constexpr int32_t kRttSteps = 4;

    // The profile word's fields: the rule code in bits 2-3, the filter's stored code in 4-6.
    static constexpr uint32_t kRuleShift = 2;
    static constexpr uint32_t kRuleMask = 0x3u << kRuleShift;
    static constexpr uint32_t kRttShift = 4;
    static constexpr uint32_t kRttMask = 0x7u << kRttShift;

    // The rule code of a profile word. A stored 3 (neither family) would give a search that
    // can never match: it reads as both.
    static int32_t storedRuleCode(uint32_t profileFlags2);
    // The filter step of a profile word: codes 0 and 1 give 0, 2-4 give 1-3, above 4 give 0.
    static int32_t storedRttFilter(uint32_t profileFlags2);
    // The word with both options written (filter steps 0-3 stored as 0, 2, 3, 4; any other
    // value as 0) and every other bit kept.
    static uint32_t withOptions(uint32_t profileFlags2, int32_t ruleCode, int32_t rttFilter);
    // One step right or left: the rule 0, 1, 2, 0; the filter 0-3 round.
    static int32_t stepRule(int32_t ruleCode, bool right);
    static int32_t stepRtt(int32_t rttFilter, bool right);

    // Over the scene player of "league_rule_select_popup" (owned); the texts live under `owner`.
    PuzzleLeaguePopupRuleSelect(TaskBase* owner, FlitmarkScenePlayer* player);
    ~PuzzleLeaguePopupRuleSelect() override;

    void update() override;
    void onOpen() override;
    void onClose() override;
    void onOpened() override;
    void onAnimationEnd(int32_t action) override;
    bool setCursor(int32_t cell) override;
    void onButton(int32_t kind, int32_t cell) override;

    // The rows' animations of a kind towards `newRow` (from the current row), then the
    // option states.
    void animate(int32_t kind, int32_t newRow);
    // The option buttons' plates and logos and the filter's dark box for `newRow`.
    void showOptions(int32_t newRow);

    TaskBase* owner;
    InternetFlitmarkExt* layers = nullptr;  // owned: the option buttons' and arrows' copies
    MessageManager* texts[2] = {};          // child tasks of the owner
    int32_t row = kRowRule;
    int32_t ruleCode = kRuleBoth;
    int32_t rttFilter = 0;
    bool buttonsFollowAnchors = false;
    bool cancelled = false;

private:
    Flitmark::LayerHandle optionButton(int32_t i) const;
    Flitmark::LayerHandle arrows(int32_t i) const;
    Flitmark::CastHandle windowCast(const char* name) const;
    // Put each option button copy, and each arrow of the arrow copies, on its anchor of the
    // window.
    void placeButtons();
    void placeArrows();
    void clearTexts();

    TaskHandle textTasks_[2];
};
