// The main page (buttons and rule items), the rule-item list and the game settings page of
// the pre-game settings screen, and the rule values behind them.

#include <cstdio>
#include <cstring>

#include "online/MatchSettings.h"
#include "menu/ButtonGuide.h"
#include "online/LockstepExchange.h"
#include "rules/RuleOptions.h"
#include "runtime/Input.h"
#include "runtime/SceneId.h"
#include "setup/PreGameSettingTask.h"

namespace {

// Button bits, tested against `trigger` for confirming and leaving and against `repeat` for cursor
// and value steps.
constexpr uint32_t kDecide = 0x1, kBack = 0x2, kStart = 0x8, kRight = 0x10, kLeft = 0x20, kUp = 0x40, kDown = 0x80;
constexpr int kOutside = 6;  // the item cursor has left the list
// Cursor values of the game page that follow its items 0 to 4. The button array runs the other way
// round: the return button is gameButtons[0] and the reset button gameButtons[1].
constexpr int kResetButton = 5, kReturnButton = 6;
constexpr int32_t kGuideCaption = 27;

const Input::InputPlayerState& menuInput()
{
    // The mask keeps the index within the array. It maps each player number to itself only while
    // kPlayerCount is a power of two.
    return Input::inputPlayerStates[menuInputPlayer & (Input::kPlayerCount - 1)];
}

} // namespace

// [SECTION] Values

const RuleSettingRow* PreGameSettingTask::rowOf(int slot) const
{
    // Slots 0 to 4 are the main page's items and 5 to 9 those of the game page. A null result
    // means the slot has no usable rule in this mode, and callers must test for it before reading
    // the id.
    const RuleSettingRow* row = PreGameRules::row(ruleMode, slot);
    if (!row || row->id < 0 || row->id == PreGameRules::kUnusedSetting) return nullptr;
    // The third-place match exists only in a roster of 4, 7 or 8 entrants.
    if (row->id == PreGameRules::kRosterSetting) {
        const int entrants = matchRoster.entrantCount;
        if (!useRoster || (entrants != 4 && entrants != 7 && entrants != 8)) return nullptr;
    }
    return row;
}

bool PreGameSettingTask::itemAvailable(int slot) const { return rowOf(slot) != nullptr; }

namespace {

PreGameRules::Options screenOptions(bool roster)
{
    // Pointers to the live option objects, so writes through them take effect directly. Without a
    // roster the third is null and there is no third-place value to reach.
    return {&classicRuleOptions, &blazeRuleOptions, roster ? &matchRoster.thirdPlace : nullptr};
}

} // namespace

// Loads the page's working copies from the options, overwriting edits that were not written back.
// The first five rows go to mainValues and the next five to gameValues.
void PreGameSettingTask::readRuleOptions()
{
    int16_t values[PreGameRules::kRows];
    PreGameRules::readValues(ruleMode, screenOptions(useRoster), values);
    std::memcpy(mainValues, values, sizeof mainValues);
    std::memcpy(gameValues, values + 5, sizeof gameValues);
}

// Writes both halves at once, so a page that edits only one still needs the other to be current;
// entering a page reads both for this reason.
void PreGameSettingTask::writeRuleOptions()
{
    int16_t values[PreGameRules::kRows];
    std::memcpy(values, mainValues, sizeof mainValues);
    std::memcpy(values + 5, gameValues, sizeof gameValues);
    PreGameRules::writeValues(ruleMode, values, screenOptions(useRoster));
    // The host's guests follow every change it makes, not only those of a page's entry.
    if (isHost()) fillMirror();
}

void PreGameSettingTask::resetRuleOptions(bool mainHalf, bool gameHalf)
{
    // Picks which family of options to reset. Modes 1 and 3 use family 0, modes 0 and 2 use family
    // 1, and other modes follow the match rule; a rule other than 0 or 1 gives -1 and nothing is
    // reset.
    int family = matchSettings.rule == 0 ? 0 : 1;
    if (ruleMode == 1 || ruleMode == 3) family = 0;
    else if (ruleMode == 0 || ruleMode == 2) family = 1;
    else if (matchSettings.rule != 0 && matchSettings.rule != 1) family = -1;
    if (family >= 0) PreGameRules::resetOptions(family, mainHalf, gameHalf, screenOptions(useRoster));
    // The values are read back in either case, so unwritten edits in both halves are lost, even
    // when only one half was reset.
    readRuleOptions();
}

void PreGameSettingTask::fillMirror()
{
    // Same order as the slots: 0 to 4 main, 5 to 9 game. mirrorHostValues relies on it when it
    // pairs mirror[n] with rowOf(n).
    std::memcpy(mirror, mainValues, sizeof mainValues);
    std::memcpy(mirror + 5, gameValues, sizeof gameValues);
}

// Takes over the values received from the host, one by one, and writes the options only if
// something really changed. Until a first mirror has arrived nothing is touched.
void PreGameSettingTask::mirrorHostValues()
{
    if (!mirrorReceived) return;
    // Joins the two value arrays into one list, so that a single index serves the slot, the mirror
    // and the local value.
    int16_t* values[10];
    for (int n = 0; n < 5; ++n) {
        values[n] = &mainValues[n];
        values[5 + n] = &gameValues[n];
    }
    bool changed = false;
    for (int n = 0; n < 10; ++n) {
        // A host's value is taken only inside its row's range (or off where allowed).
        const int16_t accepted = PreGameRules::acceptMirrored(rowOf(n), mirror[n], *values[n]);
        if (accepted != *values[n]) {
            *values[n] = accepted;
            changed = true;
        }
    }
    if (!changed) return;
    int16_t all[PreGameRules::kRows];
    std::memcpy(all, mainValues, sizeof mainValues);
    std::memcpy(all + 5, gameValues, sizeof gameValues);
    PreGameRules::writeValues(ruleMode, all, screenOptions(useRoster));
    // Only the main items are redrawn; a guest's button to the game page is hidden by
    // showMainButtons.
    showMainItemValues();
}

void PreGameSettingTask::showMainItemValues()
{
    for (int n = 0; n < 5; ++n)
        if (itemAvailable(n)) mainItems[n].setValue(mainValues[n]);
}

// Changes the working value and the item's display, not the options; those follow when the page
// calls writeRuleOptions. A slot without a row returns before any sound or arrow animation.
void PreGameSettingTask::stepValue(int slot, bool right, PreGameSetting::LayerControlArrow& arrow)
{
    const RuleSettingRow* row = rowOf(slot);
    if (!row) return;
    arrow.pressAnimation(right ? "press_r" : "press_l", right ? 2 : 3);
    playSe(kSeMove);
    // Slot 7, for example, is gameValues[2]. The reference lets one step serve both arrays.
    int16_t& value = slot < 5 ? mainValues[slot] : gameValues[slot - 5];
    value = PreGameRules::stepValue(*row, value, right);
    if (slot < 5) mainItems[slot].setValue(value);
    else gameItems[slot - 5].setValue(value);
}

// [SECTION] Main page

void PreGameSettingTask::placeMainButtons()
{
    // A guest is someone in an exchange who is not its host; without an exchange the player counts
    // as neither.
    const bool guest = exchange() && !isHost();
    const char* position = guest                                           ? "pos_tokoton"
                           : matchSettings.sceneKind == SceneKind::Endless ? "pos_challenge"
                                                                           : "pos_normal";
    for (PreGameSetting::LayerControlMainButton& button : mainButtons) {
        button.setVisible(true);
        button.play(position);
        // play() bypasses the button's own state handling, so both fields are cleared by hand.
        // Otherwise an action still pending would run when the position animation ends.
        button.state = 0;
        button.pending = 0;
    }
}

// Rereads the options and builds the five rule items from them, which also undoes edits left
// unwritten by another page. A host refreshes the mirror as well, so that guests get the values
// shown here.
void PreGameSettingTask::enterMainPage()
{
    readRuleOptions();
    if (isHost()) fillMirror();
    mainSet.setVisible(true);
    mainSet.play("in");
    for (int n = 0; n < 5; ++n) {
        PreGameSetting::LayerControlMainItem& item = mainItems[n];
        item.setVisible(true);
        float x, y;
        mainSet.itemPosition(n, &x, &y);
        item.moveTo(x, y);
        if (!itemAvailable(n)) {
            item.play("style_not");
            item.text.setVisibleText(false);
            item.presentItem = 0;
            // The empty frame stays visible only in a roster or for a negative mode; elsewhere the
            // item vanishes entirely.
            if (ruleMode >= 0 && !useRoster) item.setVisible(false);
            continue;
        }
        // Forced, because the item may already have this style as its current animation and would
        // then not play it again.
        item.play("style_exist_off", true);
        item.text.setVisibleText(true);
        item.presentItem = 1;
        item.setSettingId(rowOf(n)->id);
        item.setValue(mainValues[n]);
    }
    if (buttonGuide) buttonGuide->setGuide(kGuideCaption);
    playerInfo.setVisible(true);
    playerInfo.playIn();
}

void PreGameSettingTask::showMainButtons()
{
    for (int n = 0; n < 5; ++n) {
        PreGameSetting::LayerControlMainButton& button = mainButtons[n];
        button.setVisible(true);
        button.selected = n == cursor ? 1 : 0;
        button.playIn();
    }
    upArrow.playIn();
    // Hiding comes after the loop, which shows all five buttons. runMainPage skips hidden buttons,
    // so this also decides what the cursor can reach: a guest has 0, 1 and 4, the endless scene
    // only 0 and 4.
    if (exchange() && !isHost()) {
        mainButtons[2].setVisible(false);
        mainButtons[3].setVisible(false);
    } else if (matchSettings.sceneKind == SceneKind::Endless) {
        mainButtons[1].setVisible(false);
        mainButtons[2].setVisible(false);
        mainButtons[3].setVisible(false);
    }
    page = kMainPage;
}

void PreGameSettingTask::runMainPage()
{
    const Input::InputPlayerState& in = menuInput();
    const int old = cursor;
    if (in.repeat & (kLeft | kRight)) {
        // Adding 4 modulo 5 is one step to the left without going negative: from 3 it gives 7 % 5
        // = 2, from 0 it gives 4. Hidden buttons are stepped over.
        const int direction = (in.repeat & kLeft) ? 4 : 1;
        int next = cursor;
        for (int turn = 0; turn < 5; ++turn) {
            next = (next + direction) % 5;
            if (mainButtons[next].shown()) break;
        }
        // Tested again because the loop may also end after five turns without finding a shown
        // button; the cursor then stays.
        if (mainButtons[next].shown()) cursor = static_cast<int8_t>(next);
    } else if (in.repeat & (kUp | kDown)) {
        int target = -1;
        // Up enters the list at its last available item and down at its first.
        if (in.repeat & kUp) {
            for (int n = 4; n >= 0 && target < 0; --n)
                if (itemAvailable(n)) target = n;
        } else {
            for (int n = 0; n < 5 && target < 0; ++n)
                if (itemAvailable(n)) target = n;
        }
        // A page without rule items has no list to go up into.
        if (target >= 0) {
            playSe(kSeMove);
            itemCursor = static_cast<int8_t>(target);
            choice = kRuleEdit;
            state = kPageOutWait;
            // The button cursor is left as it is: showRuleEditList deselects that button and
            // hideRuleEditList selects it again.
            return;
        }
    }
    if (cursor != old) {
        mainButtons[old].deselect();
        mainButtons[cursor].select();
        playSe(kSeMove);
    }
    auto start = [this] {
        mainButtons[0].press();
        playSe(kSeDecide);
        // The choice names the page to go to, or start itself.
        if (exchange())
            choice = kReadyPage;
        else
            choice = kChoiceStart;
        state = kPageOutWait;
    };
    // Here `leaving` counts as a press of start, while the rule list and the game page treat it as
    // going back.
    if ((in.trigger & kStart) || leaving) {
        start();
        return;
    }
    if (in.trigger & kDecide) {
        if (cursor == 0) {
            start();
            return;
        }
        mainButtons[cursor].press();
        playSe(kSeDecide);
        switch (cursor) {
        case 1: choice = kHandicapPage; break;
        case 2: choice = kGamePage; break;
        // Reset stays on the page: it restores the main half, redraws the items and returns
        // without a choice or a change of state.
        case 3:
            resetRuleOptions(true, false);
            showMainItemValues();
            return;
        default: choice = kDecorationPage; break;
        }
        state = kPageOutWait;
        return;
    }
    if ((in.trigger & kBack) && backAllowed) {
        playSe(kSeBack);
        choice = kChoiceBack;
        state = kPageOutWait;
    }
}

// [SECTION] Rule-item list

void PreGameSettingTask::showRuleEditList()
{
    mainButtons[cursor].deselect();
    if (itemCursor >= 0 && itemCursor < 5) {
        PreGameSetting::LayerControlMainItem& item = mainItems[itemCursor];
        item.play("style_exist_on", true);
        float x, y;
        mainSet.itemPosition(itemCursor, &x, &y);
        mainArrow.moveTo(x, y);
        mainArrow.setVisible(true);
        mainArrow.playIn();
        mainSetText.showText(ruleMode, itemCursor);
        mainSetText.playIn();
    }
}

// The cursor may already be outside the list, in which case runRuleEdit has switched off the item
// it left. The main page's button takes the focus back.
void PreGameSettingTask::hideRuleEditList()
{
    if (itemCursor >= 0 && itemCursor < 5) mainItems[itemCursor].play("style_exist_off", true);
    mainArrow.playOut();
    mainButtons[cursor].select();
    upArrow.playIn();
    mainSetText.playOut();
}

void PreGameSettingTask::runRuleEdit()
{
    const Input::InputPlayerState& in = menuInput();
    const int old = itemCursor;
    if (in.repeat & (kUp | kDown)) {
        const bool up = (in.repeat & kUp) != 0;
        int next = itemCursor;
        // Unavailable items are stepped over, and running off either end leaves the list. From
        // item 2 with 0 and 1 unavailable, up goes 1, 0 and then kOutside.
        for (int turn = 0; turn < 6; ++turn) {
            if (up) next = next - 1 < 0 ? kOutside : (next == kOutside ? kOutside : next - 1);
            else next = next + 1 > 4 ? kOutside : next + 1;
            if (next == kOutside || itemAvailable(next)) break;
        }
        itemCursor = static_cast<int8_t>(next);
    } else if (itemCursor >= 0 && itemCursor < 5 && (in.repeat & (kLeft | kRight))) {
        stepValue(itemCursor, (in.repeat & kRight) != 0, mainArrow);
    }
    if (itemCursor != old) {
        if (old >= 0 && old < 5) mainItems[old].play("style_exist_off", true);
        if (itemCursor >= 0 && itemCursor < 5) {
            mainItems[itemCursor].play("style_exist_on", true);
            float x, y;
            mainSet.itemPosition(itemCursor, &x, &y);
            mainArrow.moveTo(x, y);
            mainSetText.showText(ruleMode, itemCursor);
        } else {
            mainSetText.showText(ruleMode, -1);
        }
        playSe(kSeMove);
    }
    const bool start = (in.trigger & kStart) != 0;
    const bool back = (in.trigger & kBack) != 0 || leaving;
    // Start, back and walking off the list end the same way, and the values are written in each
    // case, so going back keeps the edits here.
    if (start || back || itemCursor == kOutside) {
        if (start) playSe(kSeDecide);
        else if (back) playSe(kSeBack);
        gameButtons[0].press();
        writeRuleOptions();
        choice = kRuleEditDone;
        state = kPageOutWait;
    }
}

// [SECTION] Game settings page

void PreGameSettingTask::enterGamePage()
{
    readRuleOptions();
    // The page opens on the return button, so the loop below leaves its items without highlight
    // and the arrow stays hidden until the cursor reaches an item.
    cursor = kReturnButton;
    gameSets[0].setVisible(true);
    gameSets[0].playIn();
    gameSets[0].showText(ruleMode, ruleMode < 0 ? -1 : 17);
    for (int n = 0; n < 5; ++n) {
        PreGameSetting::LayerControlGameItem& item = gameItems[n];
        item.setVisible(true);
        char cast[32];
        std::snprintf(cast, sizeof cast, "pos_gameset_set%d", n + 1);
        float x, y;
        // gameSets[1] serves as the source of positions; the visible frame and its text belong to
        // gameSets[0]. Cast names count from 1, so item 0 sits at "pos_gameset_set1".
        gameSets[1].castAt(cast, &x, &y);
        item.moveTo(x, y);
        if (!itemAvailable(5 + n)) {
            item.highlight = 0;
            item.play("style_not");
            item.text.setVisibleText(false);
            item.presentItem = 0;
            continue;
        }
        item.presentItem = 1;
        item.highlight = 2;
        item.text.setVisibleText(true);
        item.setSettingId(rowOf(5 + n)->id);
        item.setValue(gameValues[n]);
        item.setHighlight(cursor == n);
    }
    const char* casts[2] = {"pos_gamepicset_btn", "pos_gameset_btn_reset"};
    for (int b = 0; b < 2; ++b) {
        float x, y;
        gameSets[1].castAt(casts[b], &x, &y);
        gameButtons[b].setVisible(true);
        gameButtons[b].moveTo(x, y);
        gameButtons[b].selected = cursor == (b == 0 ? kReturnButton : kResetButton) ? 1 : 0;
        gameButtons[b].playIn();
    }
    gameArrow.setVisible(false);
    if (buttonGuide) buttonGuide->setGuide(kGuideCaption);
}

// Moves the focus from `from` to the new cursor: old item or button off, new one on, then the help
// text. `cursor` must already hold the new value.
void PreGameSettingTask::focusGameCursor(int from)
{
    if (from >= 0 && from < 5) gameItems[from].setHighlight(false);
    else if (from == kReturnButton) gameButtons[0].deselect();
    else if (from == kResetButton) gameButtons[1].deselect();
    if (cursor >= 0 && cursor < 5) {
        gameItems[cursor].setHighlight(true);
        char cast[32];
        std::snprintf(cast, sizeof cast, "pos_gameset_set%d", cursor + 1);
        float x, y;
        gameSets[1].castAt(cast, &x, &y);
        gameArrow.moveTo(x, y);
        // Coming from a button the arrow is not on show and has to play in; between two items it
        // is only moved.
        if (from >= kResetButton) {
            gameArrow.setVisible(true);
            gameArrow.playIn();
        }
        gameSets[0].showText(ruleMode, 5 + cursor);
    } else {
        gameButtons[cursor == kReturnButton ? 0 : 1].select();
        if (gameArrow.state != PreGameSetting::LayerControlArrow::kArrowOut && gameArrow.shown()) gameArrow.playOut();
        gameSets[0].showText(ruleMode, cursor == kReturnButton ? 17 : 18);
    }
    playSe(kSeMove);
}

void PreGameSettingTask::runGamePage()
{
    const Input::InputPlayerState& in = menuInput();
    const int old = cursor;
    const bool onButton = cursor == kResetButton || cursor == kReturnButton;
    if (in.repeat & (kUp | kDown)) {
        const bool up = (in.repeat & kUp) != 0;
        int next = cursor;
        for (int turn = 0; turn < 7; ++turn) {
            // Both buttons count as one row below the items: up leads to item 4 and down to item
            // 0. Leaving the items at either end lands on the return button, so with no item
            // available the walk is back there after six turns, within the limit of seven.
            if (next == kResetButton || next == kReturnButton) next = up ? 4 : 0;
            else if (up) next = next - 1 < 0 ? kReturnButton : next - 1;
            else next = next + 1 > 4 ? kReturnButton : next + 1;
            if (next >= kResetButton || itemAvailable(5 + next)) break;
        }
        cursor = static_cast<int8_t>(next);
    } else if (in.repeat & (kLeft | kRight)) {
        // On the buttons, left and right both switch to the other one; on an item they step its
        // value.
        if (onButton) cursor = cursor == kResetButton ? kReturnButton : kResetButton;
        else stepValue(5 + cursor, (in.repeat & kRight) != 0, gameArrow);
    }
    if (cursor != old) focusGameCursor(old);
    if ((in.trigger & kDecide) && cursor == kResetButton) {
        gameButtons[1].press();
        // Resets the game half in the options themselves and stays on the page, so going back
        // afterwards does not bring the former values back.
        resetRuleOptions(false, true);
        for (int n = 0; n < 5; ++n)
            if (itemAvailable(5 + n)) gameItems[n].setValue(gameValues[n]);
        playSe(kSeMove);
        return;
    }
    // Start confirms from any cursor position, but decide does so only on the return button; on an
    // item it has no effect.
    if ((in.trigger & kStart) || ((in.trigger & kDecide) && cursor == kReturnButton)) {
        gameButtons[0].press();
        writeRuleOptions();
        state = kPageOutWait;
        playSe(kSeDecide);
        return;
    }
    if ((in.trigger & kBack) || leaving) {
        // The page's edits are dropped: the next read of the options brings them back.
        state = kPageOutWait;
        playSe(kSeBack);
    }
}

void PreGameSettingTask::leaveGamePage()
{
    gameSets[0].playOut();
    for (PreGameSetting::LayerControlGameItem& item : gameItems) item.playOut();
    gameButtons[0].playOut();
    gameButtons[1].playOut();
    gameArrow.playOut();
    // Button 2 of the main page is the one that leads here, so the main page comes back with it
    // selected.
    cursor = 2;
}
