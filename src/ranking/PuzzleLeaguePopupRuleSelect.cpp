/*
 * Runs a popup whose two options are read from the local player's profile word, stepped in memory
 * and written back on a close that was not cancelled. onOpen loads the options and starts the in
 * animation, onOpened shows the buttons and texts, and setCursor moves the row or steps an option.
 * OK waits for its press animation before onAnimationEnd passes the decision to the base
 * controller, and onClose stores or drops the changes according to cancelled. animate reads row as
 * the row being left, so a cursor move has to change it after that call, not before.
 */
#include "ranking/PuzzleLeaguePopupRuleSelect.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "lobby/InternetMenuStatics.h"
#include "menu/CommonPopup.h"
#include "menu/CursorTable.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "menu/SaveDataCommit.h"
#include "runtime/PlayerTable.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr const char* kRuleWindowLayer = "window_popup_bg";
constexpr const char* kRuleOptionLayer = "on_off_button";
constexpr const char* kRuleArrowLayer = "arrow_lr";
constexpr const char* kRuleOkLayer = "ok_button";
// In the anchor pairs index 0 belongs to the RULE row and index 1 to RTT_FILTER, matching kRowRule
// and kRowRtt, so a row number picks its own anchors.
constexpr const char* kRuleButtonAnchors[2] = {"pos_on_off_button1", "pos_on_off_button2"};
constexpr const char* kRuleLeftAnchors[2] = {"pos_left_arrow1", "pos_left_arrow2"};
constexpr const char* kRuleRightAnchors[2] = {"pos_right_arrow1", "pos_right_arrow2"};
constexpr const char* kRuleTextCasts[2] = {"sysfont1", "sysfont2"};
constexpr int32_t kRuleTextMessages[2] = {2, 7};
constexpr uint8_t kRuleTextDrawLayer = 1;
constexpr int32_t kRuleTextArea = 2;

// The stored codes of the filter steps 0-3.
constexpr uint32_t kRuleRttStored[PuzzleLeaguePopupRuleSelect::kRttSteps] = {0, 2, 3, 4};
// The logo picture of each rule code.
constexpr int32_t kRuleLogoOfCode[3] = {0, 1, 6};
// Filter steps 0-3 show pictures 2-5, the gap between the rule pictures 1 and 6.
constexpr int32_t kRuleRttLogoBase = 2;

// Entries stand in the order of the Cell enum, because setCursor and onButton compare cell numbers
// with those constants; the arrows of a row must stay a left and right pair for setCursor's
// arithmetic.
constexpr CursorTableEntry kRuleCellEntries[PuzzleLeaguePopupRuleSelect::kCells] = {
    {"RULE", 2, 1, 3, 4, 0, 0, 0, 0, 29},
    {"RTT_FILTER", 0, 2, 5, 6, 0, 0, 0, 0, 29},
    {"OK", 1, 0, -1, -1, 0, 0, 0, 0, 29},
    {"RULE_L", -1, -1, -1, -1, 0, 0, 0, 0, 29},
    {"RULE_R", -1, -1, -1, -1, 0, 0, 0, 0, 29},
    {"RTT_FILTER_L", -1, -1, -1, -1, 0, 0, 0, 0, 29},
    {"RTT_FILTER_R", -1, -1, -1, -1, 0, 0, 0, 0, 29},
};
constexpr CursorTable kRuleCellTable = {kRuleCellEntries, PuzzleLeaguePopupRuleSelect::kCells};

// The animation of a kind: in, cursor (loop) or out.
const char* ruleByKind(int32_t kind, const char* in, const char* loop, const char* out)
{
    return kind == PuzzleLeaguePopupRuleSelect::kAnimIn ? in : kind == PuzzleLeaguePopupRuleSelect::kAnimOut ? out : loop;
}

} // namespace

int32_t PuzzleLeaguePopupRuleSelect::storedRuleCode(uint32_t profileFlags2)
{
    const int32_t code = static_cast<int32_t>((profileFlags2 & kRuleMask) >> kRuleShift);
    return code <= kRuleBlaze ? code : kRuleBoth;
}

int32_t PuzzleLeaguePopupRuleSelect::storedRttFilter(uint32_t profileFlags2)
{
    // A word of 0x38 holds filter code 3, which becomes step 2; subtracting 1 closes the gap that
    // code 1 leaves in the stored values.
    const uint32_t code = (profileFlags2 & kRttMask) >> kRttShift;
    return code >= 2 && code <= 4 ? static_cast<int32_t>(code) - 1 : 0;
}

uint32_t PuzzleLeaguePopupRuleSelect::withOptions(uint32_t profileFlags2, int32_t rule, int32_t rtt)
{
    const uint32_t ruleBits = static_cast<uint32_t>(rule >= kRuleBoth && rule <= kRuleBlaze ? rule : kRuleBoth);
    const uint32_t rttBits = rtt >= 0 && rtt < kRttSteps ? kRuleRttStored[rtt] : 0;
    // Both fields are cleared before the new bits go in, so an old code cannot mix with them: rule
    // 2 and step 3 give 0x08 | 0x40 = 0x48.
    return (profileFlags2 & ~(kRuleMask | kRttMask)) | (ruleBits << kRuleShift) | (rttBits << kRttShift);
}

int32_t PuzzleLeaguePopupRuleSelect::stepRule(int32_t rule, bool right)
{
    const int32_t from = rule >= kRuleBoth && rule <= kRuleBlaze ? rule : kRuleBoth;
    // Left adds 2 instead of subtracting 1, which keeps the remainder from going negative: from 0,
    // (0 + 2) % 3 = 2.
    return (from + (right ? 1 : 2)) % 3;
}

int32_t PuzzleLeaguePopupRuleSelect::stepRtt(int32_t rtt, bool right)
{
    const int32_t from = rtt >= 0 && rtt < kRttSteps ? rtt : 0;
    return (from + (right ? 1 : kRttSteps - 1)) % kRttSteps;
}

PuzzleLeaguePopupRuleSelect::PuzzleLeaguePopupRuleSelect(TaskBase* ownerTask, FlitmarkScenePlayer* player)
    : PopupController(player, &kRuleCellTable, 0, true), owner(ownerTask)
{
    ruleCode = storedRuleCode(playerTable.entries[0].game.profileFlags2);
    layers = new InternetFlitmarkExt(2);
    // Two copies of each layer, where copy k serves option row k.
    layers->addList(scenePlayer, kRuleOptionLayer, 2, nullptr);
    layers->addList(scenePlayer, kRuleArrowLayer, 2, nullptr);
    for (int32_t k = 0; k < 2; ++k) {
        // Copies start hidden: onOpened reveals the buttons, and animate the arrows of the
        // selected row.
        if (Flitmark::LayerHandle button = optionButton(k)) button->setHidden(true);
        if (Flitmark::LayerHandle arrow = arrows(k)) arrow->setHidden(true);
    }
    placeArrows();

    for (int32_t t = 0; t < 2; ++t) {
        MessageManager* text = popupTextCreate(owner);
        Flitmark::CastHandle cast = windowCast(kRuleTextCasts[t]);
        menuTextLoadFont(text, cast, kRuleTextArea, -1);
        cast.release();
        popupTextAttachTable(text);
        text->layer = kRuleTextDrawLayer;
        texts[t] = text;
        textTasks_[t].set(text);
    }
}

PuzzleLeaguePopupRuleSelect::~PuzzleLeaguePopupRuleSelect()
{
    delete layers;
    layers = nullptr;
    for (int32_t t = 0; t < 2; ++t) {
        // Goes through the handle because the owner may have ended, and its text tasks with it,
        // before this popup is destroyed.
        popupTextDestroy(textTasks_[t]);
        texts[t] = nullptr;
    }
}

Flitmark::LayerHandle PuzzleLeaguePopupRuleSelect::optionButton(int32_t i) const
{
    return layers ? layers->getLayer(kRuleOptionLayer, i) : Flitmark::LayerHandle();
}

Flitmark::LayerHandle PuzzleLeaguePopupRuleSelect::arrows(int32_t i) const
{
    return layers ? layers->getLayer(kRuleArrowLayer, i) : Flitmark::LayerHandle();
}

Flitmark::CastHandle PuzzleLeaguePopupRuleSelect::windowCast(const char* name) const
{
    return flitFindCast(popupFindLayer(scenePlayer, kRuleWindowLayer), name);
}

void PuzzleLeaguePopupRuleSelect::placeArrows()
{
    // The arrows of row k sit on the row's anchors of the window.
    for (int32_t k = 0; k < 2; ++k) {
        const Flitmark::LayerHandle arrow = arrows(k);
        const Flitmark::CastHandle anchors[2] = {windowCast(kRuleLeftAnchors[k]), windowCast(kRuleRightAnchors[k])};
        // One arrow copy contains both the left and the right mark, so each side is moved by
        // itself and a missing cast skips just that side.
        const Flitmark::CastHandle marks[2] = {flitFindCast(arrow, "null_tab_arrow_left"),
                                               flitFindCast(arrow, "null_tab_arrow_right")};
        for (int32_t side = 0; side < 2; ++side) {
            if (!anchors[side] || !marks[side]) continue;
            float at[2];
            popupCastWorldPosition(anchors[side], at);
            flitSetCastTransform(marks[side], at, nullptr);
        }
    }
}

void PuzzleLeaguePopupRuleSelect::placeButtons()
{
    for (int32_t i = 0; i < 2; ++i) {
        const Flitmark::LayerHandle button = optionButton(i);
        const Flitmark::CastHandle anchor = windowCast(kRuleButtonAnchors[i]);
        const Flitmark::CastHandle root = flitFindCast(button, kRuleOptionLayer);
        if (!anchor || !root) continue;
        float at[2];
        popupCastWorldPosition(anchor, at);
        flitSetCastTransform(root, at, nullptr);
    }
}

void PuzzleLeaguePopupRuleSelect::clearTexts()
{
    // The texts are tasks of the owner: gone already when the owner has ended first.
    for (int32_t t = 0; t < 2; ++t)
        if (textTasks_[t].get()) popupTextClear(texts[t]);
}

void PuzzleLeaguePopupRuleSelect::update()
{
    PopupController::update();
    // animate sets the flag for in and out, and onOpened clears it, so the buttons are put back on
    // the window's anchors at each update in between.
    if (buttonsFollowAnchors) placeButtons();
}

void PuzzleLeaguePopupRuleSelect::animate(int32_t kind, int32_t newRow)
{
    const int32_t previous = row;
    if (kind != kAnimCursor) buttonsFollowAnchors = true;
    // In and out restart every animation; a cursor move starts only what changes.
    const auto play = [kind](const Flitmark::LayerHandle& layer, const char* name) {
        if (kind == kAnimCursor) popupPlayUnlessCurrent(layer, name);
        else popupPlay(layer, name);
    };
    play(popupFindLayer(scenePlayer, kRuleWindowLayer), ruleByKind(kind, "in", "loop", "out"));
    for (int32_t i = 0; i < 2; ++i) {
        const char* name;
        // With a cursor move from row 0 to row 1, button 0 plays "off", button 1 plays "on" and OK
        // keeps "loop_off"; when the row stays the same, as in onOpen, the kind picks between the
        // in, loop and out names.
        if (i == newRow) name = newRow == previous ? ruleByKind(kind, "in_on", "loop_on", "out_on") : "on";
        else name = i == previous ? "off" : ruleByKind(kind, "in_off", "loop_off", "out_off");
        play(optionButton(i), name);
        if (kind == kAnimOut && i != newRow) continue;
        Flitmark::LayerHandle arrow = arrows(i);
        if (!arrow) continue;
        // With the cursor on OK neither index matches, so both arrow copies end up hidden.
        arrow->setHidden(i != newRow);
        play(arrow, ruleByKind(kind, "in", "loop", "out"));
    }
    const Flitmark::LayerHandle ok = popupFindLayer(scenePlayer, kRuleOkLayer);
    const char* okName;
    if (newRow == kRowOk) okName = previous == kRowOk ? ruleByKind(kind, "in_on", "loop_on", "out_on") : "on";
    else okName = previous == kRowOk ? "off" : ruleByKind(kind, "in_off", "loop_off", "out_off");
    play(ok, okName);
    const int32_t okImage = newRow == kRowOk ? 0 : 1;
    popupSetImageCell(flitFindCast(ok, "ok_button_panel"), okImage);
    popupSetImageCell(flitFindCast(ok, "ok_button_logo"), okImage);
    showOptions(newRow);
}

void PuzzleLeaguePopupRuleSelect::showOptions(int32_t newRow)
{
    static constexpr const char* kLogos[2] = {"on_off_button_panel_logo_on", "on_off_button_panel_logo_off"};
    // Both indices are forced into range before use; rule 2 with filter step 3 gives pictures 6
    // and 5.
    const int32_t logos[2] = {kRuleLogoOfCode[ruleCode >= kRuleBoth && ruleCode <= kRuleBlaze ? ruleCode : kRuleBoth],
                              kRuleRttLogoBase + (rttFilter >= 0 && rttFilter < kRttSteps ? rttFilter : 0)};
    for (int32_t i = 0; i < 2; ++i) {
        const Flitmark::LayerHandle button = optionButton(i);
        popupSetImageCell(flitFindCast(button, "on_off_button_panel"), newRow == i ? 0 : 1);
        for (const char* logo : kLogos) popupSetImageCell(flitFindCast(button, logo), logos[i]);
    }
    if (Flitmark::CastHandle box = windowCast("white_box2_black")) box->setHidden(rttFilter != 0);
    // A started animation poses the copies afresh: the arrows go back onto their anchors.
    placeArrows();
}

void PuzzleLeaguePopupRuleSelect::onOpen()
{
    row = kRowRule;
    cursor = kRowRule;
    const uint32_t word = playerTable.entries[0].game.profileFlags2;
    // Both options are read again at each opening, which discards steps left over from a cancelled
    // one, and before animate, whose showOptions call draws them.
    ruleCode = storedRuleCode(word);
    rttFilter = storedRttFilter(word);
    animate(kAnimIn, kRowRule);
    cancelled = false;
    showOptions(row);
}

void PuzzleLeaguePopupRuleSelect::onOpened()
{
    // The flag goes off first, then one last placement puts the buttons on the anchors before they
    // are revealed.
    buttonsFollowAnchors = false;
    placeButtons();
    for (int32_t i = 0; i < 2; ++i)
        if (Flitmark::LayerHandle button = optionButton(i)) button->setHidden(false);
    for (int32_t t = 0; t < 2; ++t) {
        Flitmark::CastHandle cast = windowCast(kRuleTextCasts[t]);
        menuTextPutMessageWrapped(texts[t], cast, 0, kRuleTextMessages[t], kRuleTextDrawLayer);
    }
    onAnimationEnd(kActionArrowIn);
}

bool PuzzleLeaguePopupRuleSelect::setCursor(int32_t cell)
{
    if (cell >= kRowRule && cell <= kRowOk) {
        animate(kAnimCursor, cell);
        row = cell;
        soundPlaySe(kSeCursor);
        return true;
    }
    if (cell < kRuleLeft || cell > kRttRight) return false;
    // Cells 3-6 pair up by row: cell 6 gives (6 - 3) / 2 = 1 and an odd offset of 3, so it steps
    // RTT_FILTER to the right.
    const int32_t arrowRow = (cell - kRuleLeft) / 2;
    // Only the arrows of the row under the cursor step anything.
    if (arrowRow != row) return false;
    const bool right = (cell - kRuleLeft) % 2 == 1;
    Flitmark::LayerHandle arrow = arrows(arrowRow);
    popupPlay(arrow, right ? "press_r" : "press_l");
    // Changes the member alone; the new picture appears when the press animation ends and animate
    // runs showOptions, and the profile is written in onClose.
    if (arrowRow == kRowRule) ruleCode = stepRule(ruleCode, right);
    else rttFilter = stepRtt(rttFilter, right);
    startAnimation(arrow, kActionArrowPressed);
    soundPlaySe(kSeCursor);
    return false;
}

void PuzzleLeaguePopupRuleSelect::onButton(int32_t kind, int32_t cell)
{
    if (kind == kButtonBack) {
        // Set before close, since onClose looks at it to decide whether to store.
        cancelled = true;
        if (isOpen) close();
        soundPlaySe(kSeCancel);
        return;
    }
    if (kind != kButtonDecide || cell != kRowOk) return;
    Flitmark::LayerHandle ok = popupFindLayer(scenePlayer, kRuleOkLayer);
    popupPlay(ok, "press");
    startAnimation(ok, kActionOkPressed);
    row = kRowOk;
    soundPlaySe(kSeDecide);
}

void PuzzleLeaguePopupRuleSelect::onAnimationEnd(int32_t action)
{
    switch (action) {
    case kActionOkPressed:
        // If the cursor left OK while the press was playing, the press confirms nothing and the
        // rows just return to their normal animations.
        if (row == kRowOk) PopupController::onButton(kButtonDecide, kRowOk);
        else animate(kAnimCursor, row);
        break;
    case kActionArrowPressed:
        animate(kAnimCursor, row);
        break;
    case kActionArrowIn: {
        Flitmark::LayerHandle arrow = arrows(row >= 0 && row < 2 ? row : 0);
        popupPlayUnlessCurrent(arrow, "loop");
        break;
    }
    default: break;
    }
}

void PuzzleLeaguePopupRuleSelect::onClose()
{
    if (!cancelled) {
        leagueRuleApply(ruleCode);
        uint32_t& word = playerTable.entries[0].game.profileFlags2;
        // The word has to be complete before saveDataCommit, and withOptions keeps its other bits,
        // such as the icon codes that RateListData::fillList reads from bit 7 up.
        word = withOptions(word, ruleCode, rttFilter);
        // The choice is the player's saved data: it reaches the save writer at once.
        saveDataCommit();
    }
    animate(kAnimOut, row);
    clearTexts();
}
