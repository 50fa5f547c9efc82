/*
 * Lets the player set up a room on four panels and then starts the search that opens it. Input
 * changes cursors[panel], where -1 is the panel selector, 0 to buttonCount - 1 are the buttons and
 * buttonCount is OK; values go into block and its rule items. Ends of animations and popup results
 * move makingState, and update() acts on that state: confirmed, key entry if needed, making,
 * waiting, result, leaving. The rule rows are shared tables, set up before a panel is built and
 * their kinds refreshed after a row changes its entry. Settings are saved when the exit animation
 * ends.
 */
#include "lobby/InternetRoomMakingTask.h"

#include <cstdio>
#include <cstring>

#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "lobby/InternetClubMatchingTask.h"
#include "lobby/InternetMatchingFace.h"
#include "lobby/InternetMenuPopupConfirmRoomMaking.h"
#include "lobby/InternetMenuStatics.h"
#include "lobby/InternetRoomMakingInfoPopup.h"
#include "lobby/LobbySceneParts.h"
#include "menu/CommonInput.h"
#include "menu/CursorTable.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/InternetKeyboard.h"
#include "menu/internet_keyboard_ctrl.h"
#include "menu/InternetMyIconEntry.h"
#include "menu/InternetMyIconTask.h"
#include "menu/MainMenuSeq.h"
#include "menu/PopupFactory.h"
#include "menu/PopupLayer.h"
#include "online/RankTable.h"
#include "ranking/OnlineScreenRoutines.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr const char* kMakeArchive = "internet/clubmake.narc";
constexpr const char* kMakeScene = "clubmake";
constexpr uint8_t kMakePopupLayer = 19;
constexpr int32_t kMakeSeGroups[2] = {1, 2};

// The common popups by table index (-1: built by the screen itself).
constexpr int32_t kCommonIds[InternetRoomMakingTask::kPopups] = {-1, 11, 9, 16, 27, 28, 29, -1};

// The rule button copies: 0-4 the play page, 5-9 the game page; the choice copies: 0-4 the
// room tags, 5-9 the player counts.
constexpr const char* kRuleList = "rule_panel";
constexpr const char* kInfoList = "info_rule_panel";
constexpr const char* kChoiceList = "people_roomtag_panel";
constexpr int32_t kCopies = 5;

// Indexed by panel number. Entry 2 serves rule family 0; family 1 takes kBlazeGamePlace instead.
constexpr const char* kPanelPlaces[4] = {"pos_play_setting", "pos_setting_people", "pos_setting_rule_nubi2",
                                         "pos_setting_roomtag"};
constexpr const char* kBlazeGamePlace = "pos_setting_rule_blaze";
constexpr const char* kPlayButtons[4] = {"pos_play_setting01", "pos_play_setting02", "pos_play_setting03",
                                         "pos_play_setting04"};
// Four places, while buildRulePage caps its loop at kCopies, five: a page that uses this list must
// not count more than four rows.
constexpr const char* kClassicGameButtons[4] = {"pos_ule_nubi2_0", "pos_rule_nubi2_1", "pos_rule_nubi2_2",
                                                "pos_rule_nubi2_3"};
constexpr const char* kBlazeGameButtons[5] = {"pos_rule_blaze_0", "pos_rule_blaze_1", "pos_rule_blaze_2",
                                              "pos_rule_blaze_3", "pos_rule_blaze_4"};
constexpr const char* kPeopleButtons[3] = {"pos_4people", "pos_3people", "pos_2people"};
constexpr const char* kRoomTagButtons[5] = {"pos_roomtag0", "pos_roomtag1", "pos_roomtag2", "pos_roomtag3",
                                            "pos_roomtag4"};
// Indexed by the result of displayKind: one, two or three digits, then text. One form is visible
// at a time, chosen by alpha.
constexpr const char* kValueForms[4] = {"rule0", "rule00", "rule000", "ruletxt"};
constexpr const char* kMakeIconCasts[3] = {"dummy_playericon_bg0", "dummy_playericon_chara0", "dummy_playericon_frame0"};
constexpr const char* kMakeIconTextures[3] = {"dummy_playericon_bg_ll", "dummy_playericon_chara_ll",
                                          "dummy_playericon_frame_ll"};

// One entry that reports the four directions as cursor moves 1-4 (to empty entries); the
// tables differ in which directions repeat while held.
constexpr CursorTableEntry kSelectorEntries[5] = {{"none", 1, 2, 3, 4, 0, 0, 0, 0, 29}};
constexpr CursorTableEntry kButtonEntries[5] = {{"none", 1, 2, 3, 4, 1, 1, 1, 1, 29}};
constexpr CursorTableEntry kNeutralEntries[5] = {{"none", 1, 2, 3, 4, 0, 0, 0, 0, 29}};
// The size counts the four zero-filled entries too, so that the moves to 1-4 have entries to go
// to.
constexpr CursorTable kSelectorTable = {kSelectorEntries, 5};
constexpr CursorTable kButtonTable = {kButtonEntries, 5};
constexpr CursorTable kNeutralTable = {kNeutralEntries, 5};

// Folds a value to family 0 or 1. The constructor passes clubRuleFamily - 1, so 2 selects family 1
// and other numbers select family 0.
int32_t familyOf(int32_t value) { return value == 1 ? 1 : 0; }

// How a row's value is shown: a text image for text kinds, else as many digits as it has.
int32_t displayKind(int32_t row, int32_t value)
{
    const int32_t kind = row >= 0 && row < kRoomRuleMaxRows ? roomRuleKinds[row] : 3;
    if (kind >= 3) return 3;
    // For example 7 gives 0, 45 gives 1 and 120 gives 2; a negative value also gives 0.
    return value < 10 ? 0 : value < 100 ? 1 : 2;
}

int32_t digit(int32_t value, int32_t place)
{
    for (int32_t i = 0; i < place; ++i) value /= 10;
    const int32_t d = value % 10;
    // The remainder of a negative number is negative or zero in C++, and an image cell needs a
    // plain digit.
    return d < 0 ? -d : d;
}

void putWord(uint8_t* at, int32_t value)
{
    // Low byte first: 300 is stored as 0x2C, 0x01. Bits above the low sixteen are dropped.
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The n-th row of the current rows that the info panel lists, -1 when there is none.
int32_t listedRow(int32_t n)
{
    // n counts down on listed rows alone, because && skips the decrement for an unlisted one. With
    // rows listed, unlisted, listed, n = 1 returns row 2.
    for (int32_t row = 0; row < roomRuleRowCount && row < kRoomRuleMaxRows; ++row)
        if (roomRuleRows[row].unlisted == 0 && n-- == 0) return row;
    return -1;
}

// The first current row whose entry is the style rule's (entry 1), -1 none.
int32_t styleRow()
{
    for (int32_t row = 0; row < roomRuleRowCount && row < kRoomRuleMaxRows; ++row)
        if (roomRuleRows[row].entry == 1) return row;
    return -1;
}

// A row's item fresh from its entry: its default, or its minimum without one.
void resetItem(RoomRuleItem* items, int32_t row)
{
    // The row must lie inside both the item array and the current row count, and its entry inside
    // the table; otherwise the item keeps its old contents.
    if (row < 0 || row >= kRoomRuleItems || row >= roomRuleRowCount) return;
    const int32_t entry = roomRuleRows[row].entry;
    if (entry < 0 || entry >= kRoomRuleEntries) return;
    const RoomRuleEntry& e = roomRuleTable[entry];
    // The order is minimum, value, maximum, step, the same as the four words per item in the saved
    // block.
    items[row] = {e.minimum, e.defaultValue == -1 ? e.minimum : e.defaultValue, e.maximum, e.step};
}

int32_t entryDefault(int32_t row)
{
    if (row < 0 || row >= roomRuleRowCount) return -1;
    const int32_t entry = roomRuleRows[row].entry;
    // -1 means both no row and no default, so a caller that compares with 0 treats the two alike.
    return entry >= 0 && entry < kRoomRuleEntries ? roomRuleTable[entry].defaultValue : -1;
}

int32_t ruleIdOf(int32_t row)
{
    if (row < 0 || row >= roomRuleRowCount) return 0;
    const int32_t entry = roomRuleRows[row].entry;
    return entry >= 0 && entry < kRoomRuleEntries ? roomRuleTable[entry].id : 0;
}

} // namespace

InternetRoomMakingTask::InternetRoomMakingTask(TaskBase* parent, MessageManager* const*)
    : CommonPopupOwnerMenuTask(parent)
{
    setCursorTable(&kSelectorTable);
    cursor = prevCursor = 0;
    inputEnabled = 0;

    block = new RoomInfoBlock();
    block->family = familyOf(clubRuleFamily - 1);
    // Matches the choice loadSettings marks when nothing has been saved.
    block->people = 2;
    std::memcpy(block->name, kDefaultRoomText, sizeof kDefaultRoomText);

    lobbySceneLoad(this, kMakeArchive, kMakeScene);
    layerLists = new InternetFlitmarkExt(3);
    layerLists->addList(scenePlayer, kChoiceList, 2 * kCopies, nullptr);
    layerLists->addList(scenePlayer, kRuleList, 2 * kCopies, nullptr);
    layerLists->addList(scenePlayer, kInfoList, kInfoRows, nullptr);
    if (scenePlayer) scenePlayer->updateScene();

    popups[kPopupConfirm] = nullptr;
    if (project) {
        auto* question = new FlitmarkScenePlayer(this, project, "window02_popup");
        question->layer = kMakePopupLayer;
        // Static, because the popup is given the table's address and the constructor's locals are
        // gone when it is used.
        static constexpr CursorTableEntry kQuestionEntries[2] = {{"none", -1, -1, 1, 1, 0, 0, 0, 0, 29},
                                                                 {"none", -1, -1, 0, 0, 0, 0, 0, 0, 29}};
        static constexpr CursorTable kQuestionTable = {kQuestionEntries, 2};
        popups[kPopupConfirm] = new InternetMenuPopupConfirmRoomMaking(this, question, &kQuestionTable);
    }
    // These indices have a real id in kCommonIds; the popups on either side of them are built here
    // by hand.
    for (int32_t i = kPopupSpare; i < kPopupOptions; ++i) popups[i] = popupCreateCommon(kCommonIds[i], this);
    if (project) {
        auto* options = new FlitmarkScenePlayer(this, project, "roomoption_popup");
        options->layer = kMakePopupLayer;
        popups[kPopupOptions] = new InternetRoomMakingInfoPopup(this, options);
    }
    popupCount = kPopups;
    cursor = prevCursor = 0;

    iconTask = new InternetMyIconTask(this);
    InternetMyIconEntry entry;
    entry.size = 0;
    entry.listener = this;
    iconTask->setup(&entry, 1);
    for (int i = 0; i < 3; ++i) iconTextures[i] = project ? project->findTextureIndex(kMakeIconTextures[i]) : -1;
    hideIconParts();

    keyboard = new InternetKeyboard(this);

    // The rows come first: loadSettings may replace them with saved ones, and the panels are built
    // from whatever rows are current.
    roomRuleSetupRows(block->family, true);
    roomRuleRowKinds();
    loadSettings();
    hideRulePanels();
    for (int32_t i = 0; i < 2 * kCopies; ++i)
        if (Flitmark::LayerHandle choice = layerLists->getLayer(kChoiceList, i)) choice->setHidden(true);
    buildInfoPanel(block->family, true);
    buildPanel(panel);
    // buildInfoPanel has just put the listed rows back to their defaults, so the saved rule block
    // is loaded a second time. With nothing saved this does nothing and the defaults stand.
    restorePanel(0);
    refreshRuleNumbers();
    setFocus(cursors[panel], false);
    playScreenInOut(true);

    const uint32_t flags = playerTable.entries[0].game.profileFlags2;
    // Three neighbouring bytes of the flags, from bit 7 upwards. buildCreatedRecord stores the
    // same three with the last two swapped.
    const uint8_t code[3] = {static_cast<uint8_t>((flags >> 7) & 0xFF), static_cast<uint8_t>((flags >> 15) & 0xFF),
                             static_cast<uint8_t>((flags >> 23) & 0xFF)};
    iconTask->setIcon(Flitmark::CastHandle(), 0, code);

    if (Flitmark::LayerHandle okIcon = layer("ok_icon")) {
        flitSetLayerIndex(okIcon, 0xFFFFFFFFu);
        popupPlay(okIcon, "off");
    }
    guideCaption = 1;
    whiteBoxVisible = 1;
    for (int32_t group : kMakeSeGroups) soundLoadSeGroup(group);
    soundPlayBgm(kBgmOnlineMenu);
}

InternetRoomMakingTask::~InternetRoomMakingTask()
{
    // These handles refer to layers and casts of the scene, so they are let go before the lists
    // and the scene are released.
    for (Flitmark::LayerHandle& b : buttons) b.release();
    for (Flitmark::CastHandle& c : buttonPlaces) c.release();
    for (Flitmark::CastHandle& c : buttonFollowers) c.release();
    for (Flitmark::LayerHandle& r : infoRows) r.release();
    panelRef.release();
    // The popups' players and the layer copies live in the project: they go first.
    deletePopups();
    delete layerLists;
    layerLists = nullptr;
    lobbySceneRelease(this);
    delete block;
    block = nullptr;
    std::memset(typedKey, 0, sizeof typedKey);
}

Flitmark::LayerHandle InternetRoomMakingTask::layer(const char* name) const { return popupFindLayer(scenePlayer, name); }

Flitmark::LayerHandle InternetRoomMakingTask::ruleButtonLayer(int32_t page, int32_t i) const
{
    if (!layerLists || i < 0 || i >= kCopies) return Flitmark::LayerHandle();
    return layerLists->getLayer(kRuleList, (page == 0 ? 0 : kCopies) + i);
}

Flitmark::LayerHandle InternetRoomMakingTask::choiceLayer(int32_t p, int32_t i) const
{
    if (!layerLists || i < 0 || i >= kCopies) return Flitmark::LayerHandle();
    // Any panel but the people one falls to the room tag copies, so callers pass one of those two.
    return layerLists->getLayer(kChoiceList, (p == kPanelPeople ? kCopies : 0) + i);
}

// -- The panels ----------------------------------------------------------------------------------

void InternetRoomMakingTask::hideButtons()
{
    for (int32_t i = 0; i < kMaxButtons; ++i) {
        // The copy outlives the handle, so it has to be hidden first or the old panel's button
        // would stay on the screen.
        if (buttons[i]) buttons[i]->setHidden(true);
        buttons[i].release();
        buttonPlaces[i].release();
        buttonFollowers[i].release();
    }
    buttonCount = 0;
}

void InternetRoomMakingTask::addButton(const Flitmark::LayerHandle& button, const Flitmark::CastHandle& place,
                                       const char* follower)
{
    if (buttonCount >= kMaxButtons) return;
    // Buttons take the next free slot, and other methods use a button's index as its row on the
    // page, so they must be added in page order.
    buttons[buttonCount] = button;
    buttonPlaces[buttonCount] = place;
    buttonFollowers[buttonCount] = flitFindCast(button, follower);
    placeOn(buttonFollowers[buttonCount], place);
    ++buttonCount;
}

void InternetRoomMakingTask::placeOn(const Flitmark::CastHandle& follower, const Flitmark::CastHandle& place)
{
    if (!follower || !place) return;
    // World position and scale, so the follower lands on the place even while the panel that holds
    // the place is being animated.
    float position[2], scale[2];
    popupCastWorldPosition(place, position);
    popupCastWorldScale(place, scale);
    flitSetCastTransform(follower, position, scale);
}

void InternetRoomMakingTask::buildPanel(int32_t p)
{
    hideButtons();
    if (p == kPanelPlay || p == kPanelGame) {
        buildRulePage(p == kPanelPlay ? 0 : 1);
        popupPlay(layer("ok_icon"), "off");
        return;
    }
    const bool people = p == kPanelPeople;
    Flitmark::LayerHandle setting = layer("setting_panel");
    panelRef = flitFindCast(setting, kPanelPlaces[p]);
    const int32_t choices = people ? 3 : 5;
    for (int32_t i = 0; i < kCopies; ++i) {
        Flitmark::LayerHandle choice = choiceLayer(p, i);
        if (!choice) continue;
        choice->setHidden(i >= choices);
        if (i >= choices) continue;
        // Pictures come in pairs, unfocused then focused. Player counts use cells 0, 2 and 4 and
        // room tags 6 to 14; setFocus adds 1 for the focused button.
        popupSetImageCell(flitFindCast(choice, "people_roomtag_panel_txt"), people ? 2 * i : 6 + 2 * i);
        addButton(choice, flitFindCast(setting, people ? kPeopleButtons[i] : kRoomTagButtons[i]),
                  "null_people_roomtag_panel");
    }
    // Comes after the buttons are added, since it looks the choice up among them; the mark appears
    // finished instead of playing.
    markChoice(chosen[p], false);
}

void InternetRoomMakingTask::buildRulePage(int32_t page)
{
    const int32_t family = familyOf(block->family);
    Flitmark::LayerHandle setting = layer("setting_panel");
    panelRef = flitFindCast(setting, page == 0 ? kPanelPlaces[0] : family == 1 ? kBlazeGamePlace : kPanelPlaces[2]);
    // Row kinds as roomRuleFindPageRow takes them: 2 for the play page, 3 for the game page; the
    // info panel counts with 1.
    const int32_t kind = page == 0 ? 2 : 3;
    const int32_t rows = roomRuleCountRows(family, kind);
    const char* const* places = page == 0 ? kPlayButtons : family == 1 ? kBlazeGameButtons : kClassicGameButtons;
    // changeRuleValue calls this without hideButtons, so the count has to restart here and the
    // slots are overwritten.
    buttonCount = 0;
    for (int32_t i = 0; i < rows && i < kCopies; ++i) {
        const int32_t row = roomRuleFindPageRow(family, kind, i);
        Flitmark::LayerHandle button = ruleButtonLayer(page, i);
        if (!button) continue;
        button->setHidden(false);
        const int32_t item = row >= 0 && row < kRoomRuleItems ? block->items[row].value : 0;
        const int32_t form = displayKind(row, item);
        for (int32_t f = 0; f < 4; ++f)
            flitSetCastAlpha(flitFindCast(button, kValueForms[f]), f == form ? 255 : 0);
        popupSetImageCell(flitFindCast(button, "rule_txt0a"), ruleIdOf(row));
        addButton(button, flitFindCast(setting, places[i]), "null_rule_panel");
    }
}

void InternetRoomMakingTask::buildInfoPanel(int32_t family, bool initialise)
{
    family = familyOf(family);
    infoRowCount = roomRuleCountRows(family, 1);
    Flitmark::LayerHandle info = layer("info_panel");
    for (int32_t i = 0; i < kInfoRows; ++i) {
        infoRows[i].release();
        Flitmark::LayerHandle row = layerLists ? layerLists->getLayer(kInfoList, i) : Flitmark::LayerHandle();
        if (!row) continue;
        row->setHidden(i >= infoRowCount);
        if (i >= infoRowCount) continue;
        char place[32];
        std::snprintf(place, sizeof place, family == 1 ? "pos_info_blaze_%d" : "pos_info_nubi2_%d", static_cast<int>(i));
        placeOn(flitFindCast(row, "null_rule_panel"), flitFindCast(info, place));
        const int32_t listed = listedRow(i);
        popupSetImageCell(flitFindCast(row, "rule_txt0a"), ruleIdOf(listed));
        infoRows[i] = row;
    }
    // A rebuild resets the row under the cursor, and that row alone, to its entry's default; a
    // caller that wants to keep the value has to move the cursor off the row first, as
    // changeRuleValue does.
    const int32_t focused = pageRow();
    if (initialise) {
        for (int32_t i = 0; i < infoRowCount; ++i) resetItem(block->items, listedRow(i));
    } else if (focused >= 0 && roomRuleRows[focused].unlisted == 0) {
        resetItem(block->items, focused);
    }
    const int32_t style = styleRow();
    if (style >= 0 && (initialise || style == focused)) {
        resetItem(block->items, style);
        block->styleOn = entryDefault(style) == 0 ? 1 : 0;
    }
    if (initialise) showKeyAndStyleIcons(true);
}

int32_t InternetRoomMakingTask::pageRow() const
{
    // -1 covers the choice panels and the selector, neither of which stands on a rule row.
    if (panel != kPanelPlay && panel != kPanelGame) return -1;
    const int32_t c = cursors[panel];
    if (c < 0) return -1;
    return roomRuleFindPageRow(familyOf(block->family), panel == kPanelPlay ? 2 : 3, c);
}

// Hides the copies of both rule pages, the info rows and the style icon. Callers have to rebuild
// and refresh afterwards: buildRulePage and buildInfoPanel unhide the rows, refreshRuleNumbers
// brings the icon back.
void InternetRoomMakingTask::hideRulePanels()
{
    for (int32_t i = 0; i < 2 * kCopies; ++i)
        if (Flitmark::LayerHandle l = layerLists ? layerLists->getLayer(kRuleList, i) : Flitmark::LayerHandle())
            l->setHidden(true);
    for (int32_t i = 0; i < kInfoRows; ++i)
        if (Flitmark::LayerHandle l = layerLists ? layerLists->getLayer(kInfoList, i) : Flitmark::LayerHandle())
            l->setHidden(true);
    if (Flitmark::LayerHandle style = layer("style_icon")) style->setHidden(true);
}

void InternetRoomMakingTask::refreshRuleNumbers()
{
    const int32_t family = familyOf(block->family);
    if (panel == kPanelPlay || panel == kPanelGame) {
        const int32_t kind = panel == kPanelPlay ? 2 : 3;
        for (int32_t i = 0; i < buttonCount; ++i) {
            const int32_t row = roomRuleFindPageRow(family, kind, i);
            const int32_t value = row >= 0 && row < kRoomRuleItems ? block->items[row].value : 0;
            showRuleValue(row, buttons[i], displayKind(row, value), value);
        }
    }
    for (int32_t i = 0; i < infoRowCount && i < kInfoRows; ++i) {
        const int32_t row = listedRow(i);
        const int32_t value = row >= 0 && row < kRoomRuleItems ? block->items[row].value : 0;
        showRuleValue(row, infoRows[i], displayKind(row, value), value);
    }
    const int32_t style = styleRow();
    // Worked out anew from the style row's value, 0 meaning on; without such a row the flag is 0.
    block->styleOn = style >= 0 && style < kRoomRuleItems && block->items[style].value == 0 ? 1 : 0;
    // The icon follows the style row both ways: turned on by the player, or back after the
    // rule panels were hidden for a rebuild, it must show again.
    if (Flitmark::LayerHandle icon = layer("style_icon")) icon->setHidden(!block->styleOn);
}

void InternetRoomMakingTask::showRuleValue(int32_t, const Flitmark::LayerHandle& target, int32_t kind, int32_t value)
{
    if (!target) return;
    for (int32_t f = 0; f < 4; ++f)
        flitSetCastAlpha(flitFindCast(target, kValueForms[f]), f == kind ? 255 : 0);
    switch (kind) {
    case 0: popupSetImageCell(flitFindCast(target, "rule_num0a"), digit(value, 0)); break;
    case 1:
        popupSetImageCell(flitFindCast(target, "rule_num00a"), digit(value, 0));
        popupSetImageCell(flitFindCast(target, "rule_num00b"), digit(value, 1));
        break;
    case 2:
        // Digit casts run from the ones upwards: 120 puts 0 in a, 2 in b and 1 in c.
        popupSetImageCell(flitFindCast(target, "rule_num000a"), digit(value, 0));
        popupSetImageCell(flitFindCast(target, "rule_num000b"), digit(value, 1));
        popupSetImageCell(flitFindCast(target, "rule_num000c"), digit(value, 2));
        break;
    default: popupSetImageCell(flitFindCast(target, "rule_txt1"), value); break;
    }
}

// Shows the focus on c, with -1 for the selector and buttonCount for OK. fromSelector has a say
// when c is -1: with false the panel's current animation is left running, which switchPanel needs
// for its change of panel.
void InternetRoomMakingTask::setFocus(int32_t c, bool fromSelector)
{
    const bool rules = panel == kPanelPlay || panel == kPanelGame;
    for (int32_t i = 0; i < buttonCount; ++i) {
        if (rules) {
            popupPlayUnlessCurrent(buttons[i], i == c ? "loop_on" : "loop_off");
        } else {
            popupPlayUnlessCurrent(buttons[i], i == c ? "on" : "off");
            const int32_t image = (panel == kPanelPeople ? 2 * i : 6 + 2 * i) + (i == c ? 1 : 0);
            popupSetImageCell(flitFindCast(buttons[i], "people_roomtag_panel_txt"), image);
        }
    }
    // The scene is brought up to date first, so syncPanelCasts reads current world positions and
    // colours.
    if (scenePlayer) scenePlayer->updateScene();
    syncPanelCasts();
    char name[24];
    if (c >= 0) {
        showSettingArrow(c, false);
        std::snprintf(name, sizeof name, "off%d", static_cast<int>(panel));
        popupPlayUnlessCurrent(layer("setting_panel"), name);
        popupPlayUnlessCurrent(layer("ok_panel"), c == buttonCount ? "on" : "off");
        popupPlayUnlessCurrent(layer("setting_arrow"), "off");
        return;
    }
    if (fromSelector) {
        showSettingArrow(c, true);
        std::snprintf(name, sizeof name, "on%d", static_cast<int>(panel));
        popupPlayUnlessCurrent(layer("setting_panel"), name);
    }
    popupPlayUnlessCurrent(layer("ok_panel"), "off");
    popupPlayUnlessCurrent(layer("setting_arrow"), "loop");
}

void InternetRoomMakingTask::showSettingArrow(int32_t c, bool show)
{
    // Showing the arrow and choosing the cursor table go together, as the table decides which
    // directions repeat while held. A focused button gets the table with its repeat fields set; OK
    // gets the neutral one.
    if (Flitmark::LayerHandle arrow = layer("setting_arrow")) arrow->setHidden(!show);
    if (show)
        setCursorTable(&kSelectorTable);
    else if (c >= 0 && c < buttonCount && panel >= 0 && panel < kPanels)
        setCursorTable(&kButtonTable);
    else
        setCursorTable(&kNeutralTable);
}

void InternetRoomMakingTask::syncPanelCasts()
{
    // Opaque unless the panel's reference cast says otherwise. The colour carries its alpha in the
    // lowest byte.
    uint8_t alpha = 255;
    if (panelRef) alpha = static_cast<uint8_t>(flitCastColorToRgba(panelRef->getWorldColor()) & 0xFF);
    const bool rules = panel == kPanelPlay || panel == kPanelGame;
    for (int32_t i = 0; i < buttonCount; ++i) {
        // The copies are separate layers, so they do not move or fade with the panel by
        // themselves; their position and alpha are copied over here.
        placeOn(buttonFollowers[i], buttonPlaces[i]);
        flitSetCastAlpha(buttonFollowers[i], alpha);
        if (!rules) continue;
        // The alpha reaches every cast below the button, the value forms it does not show too:
        // they are put out again, or a fading panel shows all four over each other.
        const int32_t row = roomRuleFindPageRow(familyOf(block->family), panel == kPanelPlay ? 2 : 3, i);
        const int32_t value = row >= 0 && row < kRoomRuleItems ? block->items[row].value : 0;
        const int32_t shown = displayKind(row, value);
        for (int32_t f = 0; f < 4; ++f)
            if (f != shown) flitSetCastAlpha(flitFindCast(buttons[i], kValueForms[f]), 0);
    }
}

bool InternetRoomMakingTask::changeRuleValue(bool up)
{
    if (panel != kPanelPlay && panel != kPanelGame) return false;
    const int32_t family = familyOf(block->family);
    const int32_t c = cursors[panel];
    const int32_t row = roomRuleFindPageRow(family, panel == kPanelPlay ? 2 : 3, c);
    if (row < 0 || row >= kRoomRuleItems) return false;
    RoomRuleItem& item = block->items[row];
    bool plain = true;
    if (up) {
        // With a step of 10, a maximum of 100 and a value of 95, the sum 105 is cut to 100 and
        // plain turns false, which asks for a move beyond the entry's range.
        item.value += item.step;
        if (item.value > item.maximum) {
            item.value = item.maximum;
            plain = false;
        }
    } else {
        item.value -= item.step;
        if (item.value < item.minimum) {
            item.value = item.minimum;
            plain = false;
        }
    }
    if (!plain) {
        // The row may have a neighbouring entry with its own range. Going up enters it at its
        // minimum, going down at its maximum.
        if (roomRuleStepEntry(row, up)) {
            roomRuleRowKinds();
            hideRulePanels();
            // The cursor still stands on the row here, so if the row is listed its item takes the
            // new entry's range before the value is set below.
            buildInfoPanel(family, false);
            buildRulePage(panel == kPanelPlay ? 0 : 1);
            RoomRuleItem& moved = block->items[row];
            moved.value = up ? moved.minimum : moved.maximum;
            refreshRuleNumbers();
            setFocus(c, false);
            return true;
        }
        // At the end of the chain a held direction stops, while a fresh press wraps round. An
        // arrow clicked with the pointer gives no button press, so pointerWrap speaks for it.
        const bool fresh = input && input->isTriggered(0, up ? kButtonRight : kButtonLeft);
        if (!fresh && !pointerWrap) return false;
        // The wrap stays within the row's chain, whose entries all edit the same rule: the
        // buttons stay as they are and only show the new value.
        RoomRuleEntry reached;
        roomRuleWrapRow(block->items, &reached, row, !up);
        roomRuleRowKinds();
    }
    refreshRuleNumbers();
    // With the cursor away from the row, buildInfoPanel finds no focused row and leaves the value
    // just chosen alone; otherwise it would go back to the default.
    cursors[panel] = -1;
    setFocus(c, false);
    buildInfoPanel(family, false);
    cursors[panel] = c;
    refreshRuleNumbers();
    return true;
}

void InternetRoomMakingTask::switchPanel(bool right)
{
    // Adding kPanels - 1 steps left without a negative remainder: with four panels, left from 0 is
    // (0 + 3) % 4 = 3.
    const int32_t next = (panel + (right ? 1 : kPanels - 1)) % kPanels;
    char name[24];
    std::snprintf(name, sizeof name, "next_on%d", static_cast<int>(next));
    Flitmark::LayerHandle setting = layer("setting_panel");
    popupPlay(setting, name);
    // When the change of panel has played, onPressFinished gets kPressArrow and sets the arrow
    // looping again.
    requestLayerPress(scenePlayer, "setting_panel", kPressArrow);
    panel = next;
    buildPanel(panel);
    setFocus(cursors[panel], false);
    // After setFocus, which puts the arrow into its loop and would replace the press.
    popupPlay(layer("setting_arrow"), right ? "press_r" : "press_l");
    refreshRuleNumbers();
}

void InternetRoomMakingTask::markChoice(int32_t button, bool animate)
{
    Flitmark::LayerHandle okIcon = layer("ok_icon");
    if (!okIcon || button < 0 || button >= buttonCount) return;
    placeOn(flitFindCast(okIcon, "null_ok_icon"), flitFindCast(buttons[button], "pos_people_roomtag_ok_icon"));
    okIcon->setHidden(false);
    popupPlay(okIcon, "press");
    if (!animate) okIcon->setFrame(okIcon->endFrame());
}

// -- Input ---------------------------------------------------------------------------------------

bool InternetRoomMakingTask::onCursorMoved(int32_t direction)
{
    // Cursor input counts while editing; during the key entry and the search it is dropped.
    if (makingState != kEditing) return false;
    int32_t& c = cursors[panel];
    switch (direction) {
    case kUp:
        // The positions form a ring. With three buttons it runs -1, 0, 1, 2, 3, so up from the
        // selector lands on OK and down from OK on the selector.
        if (--c < -1) c = buttonCount;
        setFocus(c, true);
        soundPlaySe(kSeCursor);
        break;
    case kDown:
        if (++c > buttonCount) c = -1;
        setFocus(c, true);
        soundPlaySe(kSeCursor);
        break;
    case kLeft:
    case kRight:
        if (c == -1) {
            switchPanel(direction == kRight);
            soundPlaySe(kSeCursor);
        } else if ((panel == kPanelPlay || panel == kPanelGame) && c < buttonCount) {
            const int32_t at = c;
            if (changeRuleValue(direction == kRight)) {
                Flitmark::LayerHandle button = buttons[at];
                popupPlay(button, direction == kRight ? "press_r" : "press_l");
                requestLayerHandlePress(button, kPressRuleStep);
                soundPlaySe(kSeCursor);
            }
            // The permission to wrap lasts for one step, whether or not the value changed.
            pointerWrap = 0;
        }
        break;
    default: break;
    }
    return false;
}

void InternetRoomMakingTask::onButton(int32_t kind, int32_t)
{
    if (makingState != kEditing) return;
    int32_t& c = cursors[panel];
    if (kind == kButtonKindBack) {
        // Back goes up one level: from a button to the selector, and from the selector or OK to
        // the question about leaving.
        if (c == -1 || c == buttonCount) {
            showPopup(kPopupLeave);
        } else {
            c = -1;
            setFocus(-1, true);
        }
        soundPlaySe(kSeCancel);
        return;
    }
    if (kind != kButtonKindDecide) return;
    if (c == -1) {
        c = 0;
        setFocus(0, true);
        soundPlaySe(kSeDecide);
    } else if (c == buttonCount) {
        // One press is taken until resumeEditing or a closed popup clears the flag, so the OK
        // animation cannot be started twice.
        if (okPressed) return;
        okPressed = 1;
        popupPlay(layer("ok_panel"), "press");
        requestLayerPress(scenePlayer, "ok_panel", kPressOk);
        soundPlaySe(kSeDecide);
    } else if ((panel == kPanelPeople || panel == kPanelRoomTag) && c >= 0 && c < buttonCount) {
        popupPlay(buttons[c], "press");
        // The choice is kept twice: block feeds the record and the info panel, chosen feeds the
        // mark and the saved settings.
        if (panel == kPanelPeople) {
            block->people = c;
        } else {
            block->roomTag = c;
        }
        markChoice(c, true);
        chosen[panel] = c;
        if (panel == kPanelPeople)
            showPeopleText();
        else
            showRoomTagText();
        soundPlaySe(kSeDecide);
    }
}

void InternetRoomMakingTask::onListEvent(int32_t hit, int32_t event)
{
    if (makingState != kEditing || hit < 0) return;
    int32_t& c = cursors[panel];
    if (hit == kHitSelector) {
        if (event == kEventCursorOver && c != -1) {
            c = -1;
            setFocus(-1, true);
            soundPlaySe(kSeCursor);
        }
        return;
    }
    if (hit == kHitSelectorLeft || hit == kHitSelectorRight) {
        // onCursorMoved switches panels when the cursor is -1, so it is put there before the
        // arrow's click is passed on.
        c = -1;
        if (event == kEventDecide)
            onCursorMoved(hit == kHitSelectorLeft ? kLeft : kRight);
        else
            setFocus(-1, true);
        return;
    }
    if (hit == kHitOk) {
        if (event == kEventDecide) {
            // onButton acts on cursors[panel], so the focus goes to OK before the decide.
            c = buttonCount;
            setFocus(c, true);
            onButton(kButtonKindDecide, cursor);
        } else if (c != buttonCount) {
            c = buttonCount;
            setFocus(c, true);
            soundPlaySe(kSeCursor);
        }
        return;
    }
    if (panel == kPanelPeople || panel == kPanelRoomTag) {
        // Only the choices the panel shows answer.
        const int32_t choice = hit - kHitFirstButton;
        if (choice >= buttonCount) return;
        if (event == kEventDecide) {
            onButton(kButtonKindDecide, cursor);
            return;
        }
        if (event == kEventPointerOver) pointerMarks[0] = 1;
        if (c != choice) {
            c = choice;
            setFocus(c, false);
            soundPlaySe(kSeCursor);
        }
        return;
    }
    // The ranges lie in ascending order: left arrows, right arrows, rule buttons, end. They are
    // tested from the top down.
    if (hit >= kHitRuleEnd) return;
    if (hit >= kHitFirstRule) {
        const int32_t button = hit - kHitFirstRule;
        if (button >= buttonCount) return;
        if (event == kEventPointerOver) pointerMarks[0] = 1;
        if (c != button) {
            c = button;
            setFocus(c, false);
            soundPlaySe(kSeCursor);
        }
        return;
    }
    const bool right = hit >= kHitFirstRightArrow;
    const int32_t button = hit - (right ? kHitFirstRightArrow : kHitFirstLeftArrow);
    if (button >= buttonCount) return;
    if (event == kEventDecide) {
        // Lets changeRuleValue wrap at the limit, as no left or right button is pressed for it to
        // see.
        pointerWrap = pointerMarks[1] == 0 ? 1 : 0;
        onCursorMoved(right ? kRight : kLeft);
        return;
    }
    if (button != c) {
        if (event == kEventPointerOver) pointerMarks[0] = 1;
        setFocus(c, false);
    }
}

// -- The screen ----------------------------------------------------------------------------------

void InternetRoomMakingTask::loadSettings()
{
    for (int32_t p = 0; p < kPanels; ++p) {
        cursors[p] = -1;
        chosen[p] = 0;
    }
    if (roomSettingsSaved) {
        panel = savedPanel >= 0 && savedPanel < kPanels ? savedPanel : 0;
        for (int32_t p = 0; p < kPanels; ++p) restorePanel(p);
    } else {
        chosen[kPanelPeople] = 2;
    }
}

void InternetRoomMakingTask::restorePanel(int32_t p)
{
    if (!roomSettingsSaved) return;
    if (p == kPanelPlay || p == kPanelGame) {
        int32_t saved[kRoomOptionWords];
        const int32_t family = roomOptionCopyBlock(saved);
        // A block that names rows the table does not have is left alone.
        if (!roomOptionBlockUsable(saved)) return;
        for (int32_t i = 0; i < kRoomRuleItems; ++i)
            block->items[i] = {saved[4 * i], saved[4 * i + 1], saved[4 * i + 2], saved[4 * i + 3]};
        // The saved family takes the place of the one the constructor chose, since the saved rows
        // belong to it.
        block->family = familyOf(family);
        const int32_t rows = saved[kRoomOptionRowCountWord];
        if (rows > 0) {
            for (int32_t i = 0; i < rows; ++i) {
                roomRuleKinds[i] = saved[kRoomOptionKindWords + i];
                roomRuleRows[i].entry = saved[kRoomOptionEntryWords + i];
            }
        }
        roomRuleRowCount = rows;
        // Each row's item keeps its entry's range, whatever the block held.
        for (int32_t i = 0; i < rows && i < kRoomRuleItems; ++i) {
            const RoomRuleEntry& e = roomRuleTable[roomRuleRows[i].entry];
            RoomRuleItem& item = block->items[i];
            item.minimum = e.minimum;
            item.maximum = e.maximum;
            item.step = e.step;
            // A saved 120 under a maximum of 99 becomes 99.
            if (item.value < e.minimum) item.value = e.minimum;
            if (item.value > e.maximum) item.value = e.maximum;
        }
        showIngameMode();
    } else if (p == kPanelPeople) {
        // A saved number outside the choices falls back to the default, 2 here and 0 for the room
        // tag.
        chosen[p] = block->people = savedPeople >= 0 && savedPeople <= 2 ? savedPeople : 2;
        showPeopleText();
    } else if (p == kPanelRoomTag) {
        chosen[p] = block->roomTag = savedRoomTag >= 0 && savedRoomTag <= 4 ? savedRoomTag : 0;
        showRoomTagText();
    }
}

void InternetRoomMakingTask::saveSettings()
{
    // The next visit opens on panel 0, whichever panel was showing.
    savedPanel = 0;
    savedFamily = familyOf(block->family);
    for (int32_t i = 0; i < kRoomRuleItems; ++i) {
        const RoomRuleItem& item = block->items[i];
        roomOptionBlock[4 * i] = item.minimum;
        roomOptionBlock[4 * i + 1] = item.value;
        roomOptionBlock[4 * i + 2] = item.maximum;
        roomOptionBlock[4 * i + 3] = item.step;
    }
    roomOptionBlock[kRoomOptionRowCountWord] = roomRuleRowCount;
    for (int32_t i = 0; i < kRoomRuleMaxRows; ++i) {
        roomOptionBlock[kRoomOptionKindWords + i] = roomRuleKinds[i];
        roomOptionBlock[kRoomOptionEntryWords + i] = roomRuleRows[i].entry;
    }
    savedPeople = chosen[kPanelPeople];
    savedRoomTag = chosen[kPanelRoomTag];
    roomSettingsSaved = true;
}

void InternetRoomMakingTask::playScreenInOut(bool in)
{
    Flitmark::LayerHandle setting = layer("setting_panel");
    if (in) {
        popupPlay(setting, "in_set");
        if (scenePlayer) scenePlayer->updateScene();
        char name[24];
        std::snprintf(name, sizeof name, "loop_off%d", static_cast<int>(panel));
        popupPlay(setting, name);
        if (scenePlayer) scenePlayer->updateScene();
        showIngameMode();
        showPeopleText();
    }
    const char* animation = in ? "in" : "out";
    popupPlay(layer("setting_arrow"), animation);
    popupPlay(setting, animation);
    popupPlay(layer("index_clubmake"), animation);
    popupPlay(layer("ok_panel"), !in ? "out" : cursors[panel] == buttonCount ? "in_on" : "in_off");
    Flitmark::LayerHandle info = layer("info_panel");
    popupPlay(info, "change_room_icon");
    if (scenePlayer) scenePlayer->updateScene();
    popupPlay(info, !in ? "out" : familyOf(block->family) == 1 ? "in_blaze" : "in_nubi2");
    // While set, onSceneDraw rebuilds the info panel for each draw, so its rows keep to their
    // moving places.
    animating = 1;
    // The info panel's end is what carries the screen on: after the entry the options popup opens,
    // after the exit the settings are saved and the screen is left.
    requestLayerPress(scenePlayer, "info_panel", in ? kPressIn : kPressOut);
    if (!in)
        if (Flitmark::LayerHandle okIcon = layer("ok_icon")) okIcon->setHidden(true);
}

void InternetRoomMakingTask::showKeyAndStyleIcons(bool in)
{
    if (Flitmark::LayerHandle key = layer("roomkey_icon")) {
        if (in) {
            key->setHidden(!block->keyRequired);
            if (block->keyRequired) popupPlay(key, "in_key");
        } else if (block->keyRequired) {
            popupPlayUnlessCurrent(key, "out_key");
            key->setHidden(false);
        }
    }
    if (Flitmark::LayerHandle style = layer("style_icon")) {
        style->setHidden(!block->styleOn);
        popupPlay(style, in ? "in_nubi" : "out_nubi");
    }
}

void InternetRoomMakingTask::showPeopleText()
{
    popupSetImageCell(flitFindCast(layer("info_panel"), "info_panel_people_txt"), block->people);
}

void InternetRoomMakingTask::showRoomTagText()
{
    popupSetImageCell(flitFindCast(layer("info_panel"), "info_panel_roomtag_txt"), block->roomTag);
}

void InternetRoomMakingTask::showIngameMode()
{
    popupSetImageCell(flitFindCast(layer("info_panel"), "info_panel_ingame_mode_txt"), familyOf(block->family));
}

// The icon's casts come hidden from the layout (the hidden flag, which the display flag of the
// cast data does not override): they are hidden and shown through that flag, as the club
// list does with its icon.
void InternetRoomMakingTask::hideIconParts()
{
    Flitmark::LayerHandle info = layer("info_panel");
    for (const char* name : kMakeIconCasts)
        if (Flitmark::CastHandle c = flitFindCast(info, name)) c->setHidden(1);
}

void InternetRoomMakingTask::onIconPartLoaded(int32_t, int32_t part, ResTex* texture)
{
    if (part < 0 || part > 2 || !scenePlayer) return;
    // The picture is put in place before the cast is shown, so the layout's dummy texture does not
    // appear first.
    if (iconTextures[part] >= 0) scenePlayer->setTextureOverride(iconTextures[part], texture, false);
    if (Flitmark::CastHandle c = flitFindCast(layer("info_panel"), kMakeIconCasts[part])) c->setHidden(0);
}

void InternetRoomMakingTask::onSceneDraw(FlitmarkScenePlayer* player)
{
    // Ahead of the base class's drawing, so the buttons use this frame's panel position and alpha.
    syncPanelCasts();
    // The cursor must not stand on a rule row while animating is set, or this call would put that
    // row back to its default.
    if (animating) buildInfoPanel(block->family, false);
    CommonPopupOwnerMenuTask::onSceneDraw(player);
}

bool InternetRoomMakingTask::onPressFinished(const char*, uint8_t value)
{
    switch (value) {
    case kPressArrow: popupPlayUnlessCurrent(layer("setting_arrow"), "loop"); break;
    case kPressIn: showPopup(kPopupOptions); break;
    case kPressOut:
        animating = 0;
        saveSettings();
        leave();
        break;
    case kPressRuleStep:
        // The value does not tell which button was pressed, so the buttons still in a press
        // animation are looked up.
        for (int32_t i = 0; i < buttonCount; ++i)
            if (popupIsCurrent(buttons[i], "press_r") || popupIsCurrent(buttons[i], "press_l"))
                popupPlay(buttons[i], "loop_on");
        break;
    case kPressOk:
        if (makingState == kEditing) {
            exitKind = kExitMade;
            makingState = kConfirmed;
        }
        break;
    default: break;
    }
    return false;
}

void InternetRoomMakingTask::leave()
{
    if (exitKind == kExitBack) {
        requestBack();
        return;
    }
    // The screen runs either as a step of the main menu's sequence, which is asked for the next
    // screen, or as a scene of its own, which fades out.
    if (inSequencer) {
        state = kStateLeave;
        if (mainMenuSeq) mainMenuSeq->requestScreen(kScreenClubWait);
    } else {
        nextScene = SceneId::Notice;
        state = kStateFadeOut;
    }
}

void InternetRoomMakingTask::resumeEditing()
{
    okPressed = 0;
    inputEnabled = 1;
    makingState = kEditing;
}

void InternetRoomMakingTask::onPopupClosed(int32_t index, int32_t result)
{
    switch (index) {
    case kPopupConfirm:
        if (result == 1)
            makingState = kConfirmed;
        else
            okPressed = 0;
        break;
    case kPopupWaiting:
        // 1 goes on to judge the outcome in roomMade; 2 brings up the time-out notice in place of
        // this popup, and update() cancels the search.
        if (result == 1) {
            makingState = kResult;
        } else if (result == 2) {
            switchPending = 1;
            switchTarget = kPopupTimeOutNotice;
            makingState = kTimedOut;
        }
        break;
    case kPopupTimeOutNotice: okPressed = 0; break;
    case kPopupLeave:
        if (result != 1) break;
        exitKind = kExitBack;
        inputEnabled = 0;
        playScreenInOut(false);
        showKeyAndStyleIcons(false);
        break;
    case kPopupKeyNotice:
        makingState = kKeyEntry;
        keyPhase = 1;
        break;
    case kPopupNoKey: resumeEditing(); break;
    case kPopupOptions:
        // The popup shares this callback for OK and back; the flag tells them apart and is cleared
        // once read.
        if (optionsCancelled) {
            optionsCancelled = 0;
            exitKind = kExitBack;
            inputEnabled = 0;
            playScreenInOut(false);
            showKeyAndStyleIcons(false);
            break;
        }
        showKeyAndStyleIcons(true);
        animating = 0;
        // The popup used this same cursor for its three buttons, while the screen's own tables
        // work from entry 0.
        cursor = prevCursor = 0;
        setFocus(cursors[panel], true);
        if (Flitmark::LayerHandle ok = layer("ok_panel")) ok->setFrame(ok->endFrame());
        attachButtonGuide();
        inputEnabled = 1;
        break;
    default: break;
    }
}

bool InternetRoomMakingTask::waitTooLong()
{
    // Counts its own calls, so it measures frames when called once per update. The count restarts
    // at the bound, ready for the next wait.
    if (++waitFrames < kWaitBoundFrames) return false;
    waitFrames = 0;
    return true;
}

void InternetRoomMakingTask::stepKeyEntry()
{
    // Phase 1 opens the keyboard and 2 waits for it; 0 means nothing is left to do, which holds
    // while the notice about a missing key is up.
    if (keyPhase == 1) {
        inputEnabled = 0;
        keyDecided = 0;
        std::memset(typedKey, 0, sizeof typedKey);
        if (!keyboard || !keyboard->open(kKeyEntryMode, kKeyLength, nullptr)) {
            resumeEditing();
            keyPhase = 0;
            return;
        }
        keyPhase = 2;
        return;
    }
    if (keyPhase != 2 || keyboard->isBusy()) return;
    // Cleared ahead of the outcomes, so none of them is handled twice.
    keyPhase = 0;
    if (keyboard->wasAborted()) {
        resumeEditing();
        return;
    }
    if (keyboard->wasAccepted()) {
        keyboard->getText(typedKey, 8);
        if (internetKeyboardTextValid(typedKey, kKeyLength)) {
            keyDecided = 1;
            waitFrames = 0;
            makingState = kMaking;
            return;
        }
        std::memset(typedKey, 0, sizeof typedKey);
    }
    // The notice takes its own decide.
    inputEnabled = 1;
    showPopup(kPopupNoKey);
}

void InternetRoomMakingTask::update()
{
    CommonPopupOwnerMenuTask::update();
    InternetMatchingFace* matching = internetMatchingFace();
    const bool busy = matching && matching->isBusy();
    switch (makingState) {
    case kConfirmed:
        if (block->keyRequired) {
            showPopup(kPopupKeyNotice);
        } else {
            waitFrames = 0;
            makingState = kMaking;
        }
        break;
    case kKeyEntry: stepKeyEntry(); break;
    case kMaking:
        // An earlier search may still be running; making waits for it up to the bound and then
        // gives up.
        if (busy) {
            if (!waitTooLong()) break;
            showPopup(kPopupTimeOutNotice);
            resumeEditing();
            break;
        }
        // Built before the search is started, while the typed key is still held; the key is
        // cleared in the process.
        buildCreatedRecord();
        searchBegun = 0;
        waitFrames = 0;
        makingState = kWaiting;
        showPopup(kPopupWaiting);
        // The search begins on the object's next update: the wait below looks for it. The
        // room's maker is its owner: of the two cabinets that meet, this one hosts.
        if (!internetClubSearchStart(familyOf(block->family) + 1, true)) {
            // Nothing was started, so the waiting popup is closed with the failure already noted.
            // kClosingWait has no case here: the popup's closing, with result 1, moves the state
            // on to kResult.
            roomMade = 0;
            makingState = kClosingWait;
            showPopup(-1);
        }
        break;
    case kWaiting:
        if (busy) {
            searchBegun = 1;
            break;
        }
        // Not busy can mean finished or not yet begun. Without searchBegun the first frame after
        // the start would be taken for the end of the search.
        if (!searchBegun && matching) break;
        makingState = kClosingWait;
        roomMade = matching && matching->isSucceeded() ? 1 : 0;
        showPopup(-1);
        break;
    case kResult:
        if (!roomMade) {
            resumeEditing();
            break;
        }
        if (!busy) {
            waitFrames = 0;
            playScreenInOut(false);
            showKeyAndStyleIcons(false);
            makingState = kLeaving;
        } else if (waitTooLong()) {
            if (matching) matching->cancelMatching();
            showPopup(kPopupTimeOutNotice);
            resumeEditing();
        }
        break;
    case kTimedOut:
        // A search that ran out of time is called off, or it could still link a peer to a
        // screen that no longer waits for one.
        if (matching) matching->cancelMatching();
        waitFrames = 0;
        // The state alone returns to editing; OK answers again when the time-out notice closes and
        // clears okPressed.
        makingState = kEditing;
        inputEnabled = 1;
        break;
    default: break;
    }
}

void InternetRoomMakingTask::buildCreatedRecord()
{
    uint8_t* r = createdRoomRecord.bytes;
    // Clears the part ahead of the rule record, which leaves zeros after a short name; the rule
    // part is filled from the copied record below.
    std::memset(r, 0, RoomRecord::kRuleRecordOffset);
    // Two bytes per character, so character 3 goes to offset 6; at most 17 are written.
    for (int32_t i = 0; i < 17 && kDefaultRoomText[i]; ++i) putWord(r + 2 * i, kDefaultRoomText[i]);
    uint8_t* rule = r + RoomRecord::kRuleRecordOffset;
    const int32_t family = familyOf(block->family);
    RuleConditionRecord record{};
    // Supplies the base values; the lines after the copy replace single fields, so they have to
    // follow it. The people choice 0 to 2 is passed as 2 to 4.
    fillMatchRuleRecord(record, family == 1, block->people + 2);
    std::memcpy(rule, record.bytes, RuleConditionRecord::kSize);
    rule[0] = static_cast<uint8_t>(family);
    const uint32_t flags = playerTable.entries[0].game.profileFlags2;
    rule[5] = static_cast<uint8_t>((flags >> 7) & 0xFF);
    rule[6] = static_cast<uint8_t>((flags >> 23) & 0xFF);
    rule[7] = static_cast<uint8_t>((flags >> 15) & 0xFF);
    const int32_t filter = block->latencyFilter;
    // 2, 3 and 4 become 16, 32 and 48; other filters give 0. The popup's value 4, for example,
    // arrives as 3 and is stored as 32.
    rule[4] = static_cast<uint8_t>(filter >= 2 && filter <= 4 ? (filter - 1) * 16 : 0);
    rule[8] = block->keyRequired;
    std::memset(rule + 9, 0, 8);
    if (block->keyRequired && keyDecided && internetKeyboardTextValid(typedKey, kKeyLength))
        for (int32_t i = 0; i < kKeyLength; ++i) rule[9 + i] = static_cast<uint8_t>(typedKey[i]);
    // The key is used up here: another attempt has to type it again.
    std::memset(typedKey, 0, sizeof typedKey);
    keyDecided = 0;
    rule[3] = static_cast<uint8_t>(block->roomTag + 1);
    const RoomRuleItem* items = block->items;
    // Looks values up by rule id, so the record does not depend on the order of the rows on the
    // screen.
    auto value = [items](int32_t id) { return roomRuleValue(items, id); };
    rule[0x12] = static_cast<uint8_t>(value(1));
    rule[0x13] = static_cast<uint8_t>(value(10));
    rule[0x14] = static_cast<uint8_t>(value(4));
    if (family == 1) {
        rule[0x15] = static_cast<uint8_t>(value(7));
        rule[0x16] = static_cast<uint8_t>(value(8));
        rule[0x17] = static_cast<uint8_t>(value(0));
        rule[0x18] = static_cast<uint8_t>(value(9));
        // Rules 3 and 5 take two bytes, low byte first. Byte 0x19 is not written for this family
        // and is left as it was.
        putWord(rule + 0x1a, value(3));
        putWord(rule + 0x1c, value(5));
    } else {
        // This family stores three single bytes here instead of four, so its two-byte values start
        // at 0x18, not 0x1a.
        rule[0x15] = static_cast<uint8_t>(value(6));
        rule[0x16] = static_cast<uint8_t>(value(0));
        rule[0x17] = static_cast<uint8_t>(value(9));
        putWord(rule + 0x18, value(3));
        putWord(rule + 0x1a, value(5));
    }
}
