/*
 * Shows the own and the everyone's replay list and leads from a row to playing, deleting or
 * marking a replay. Each frame update() places the rows and then either advances playState, the
 * way out into a match, or does the normal work of rows, texts and favourites. updateStorage()
 * advances storageState: 2-3 read the headers, 8-9 delete, 10-11 load one replay, 1 is idle.
 * commitState writes changed flags, and both deleting and playing wait for it. Popups are asked
 * for through the owner's pendingPopup, and their answers come back through startPlayback() and
 * requestDelete().
 */
#include "mydata/MydataKansyou_Replay_Tab.h"

#include "graphic/Fade.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/TextWriter.h"
#include "match/InGameScene.h"
#include "match/ReplayPlayer.h"
#include "menu/CursorTable.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuText.h"
#include "menu/MenuResumeState.h"
#include "menu/PopupLayer.h"
#include "menu/SystemTextControl.h"
#include "mydata/MydataKansyouTask.h"
#include "mydata/MydataKansyou_ReplayLists.h"
#include "mydata/MydataLayerParts.h"
#include "mydata/MydataScreenConstants.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "online/NetworkRadioManager.h"
#include "ranking/OnlineScreenRoutines.h"
#include "ranking/PlayerData.h"
#include "ranking/ReplayToukouData.h"
#include "ranking/ReplayToukouList.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/Input.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "runtime/SoundSystemXAudio2.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

namespace replay = mydata::replay;
using namespace mydata;

constexpr uint32_t kFavouriteButton = 0x400;
constexpr int32_t kSoundRefuse = 33;
constexpr int32_t kSoundFavourite = 58;
constexpr int32_t kGuideInList = 5;
constexpr int32_t kMenuStateEntered = 4;
constexpr uint8_t kTextDrawLayer = 40;
// Means that there is no scene to go to: nextScene starts with it, and a replay load that ends
// with it counts as failed.
constexpr int32_t kNoScene = 29;
// The menu sequence, where the match goes when the replay ends.
constexpr int32_t kMenuSequenceScene = 5;

// The page keeps the menu cursor on "home": a move is seen as 1 (up) or 2 (down).
constexpr CursorTableEntry kReplayEntries[] = {
    {"home", 1, 2, 3, 4, 1, 1, 0, 0, 29}, {"up", -1, -1, -1, -1, 0, 0, 0, 0, 29},
    {"down", -1, -1, -1, -1, 0, 0, 0, 0, 29}, {"left", -1, -1, -1, -1, 0, 0, 0, 0, 29},
    {"right", -1, -1, -1, -1, 0, 0, 0, 0, 29}};
constexpr CursorTable kReplayTable = {kReplayEntries, 5};

// These frame layers go in and out with the whole screen, while the next table lists what
// playListOut() sends away with a list.
constexpr const char* kFrameLayers[] = {"info_panel", "setting_panel", "index_kansyou", "total_panel",
                                        "setting_arrow_left", "setting_arrow_right"};
constexpr const char* kListOutLayers[] = {"arrow_up", "arrow_down", "thumbnail", "thumbnail_mask",
                                          "playerinfo", "replay", "userinfo_anatano", "userinfo_minnano"};
// The first row is played for the first replay shown after open(), the second for later ones. The
// column is the record's layout code, 0-4.
constexpr const char* kInfoAnimations[2][5] = {{"in_1p", "in_2p", "in_2p_com", "in_3p", "in_4p"},
                                               {"on_1p", "on_2p", "on_2p_com", "on_3p", "on_4p"}};
// The player logo of player j when only n players are people (rows n = 1-4).
constexpr int32_t kComputerLogo[4][4] = {{0, 9, 11, 14}, {0, 0, 10, 13}, {0, 0, 0, 12}, {0, 0, 0, 0}};

const char* userInfoLayer(int32_t list) { return list == 0 ? "userinfo_anatano" : "userinfo_minnano"; }

// The list rows' and the small logo's picture for a play kind.
int32_t modePicture(int32_t kind)
{
    switch (kind) {
    case 0: return 1;
    case 2: return 2;
    case 3: return 3;
    default: return 0;
    }
}

// Codes 1 and 2 are both two players; they differ in the animation, "2p" against "2p_com". An
// unknown code gives 0, and showReplayInfo() then shows no player panel.
int32_t playersOfCode(int32_t code)
{
    switch (code) {
    case 0: return 1;
    case 1:
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    default: return 0;
    }
}

void showCast(const Flitmark::LayerHandle& layer, const char* cast, bool visible) { mydataShowCast(layer, cast, visible); }

void moveOnto(const Flitmark::LayerHandle& layer, const char* cast, const Flitmark::LayerHandle& anchorLayer,
              const char* anchor)
{
    // The anchor's world position is read as it stands, so the pose must be applied before a call
    // whenever the anchor has just moved. If a layer or cast is missing, the target stays where it
    // is.
    if (!layer || !anchorLayer) return;
    Flitmark::CastHandle target = flitFindCast(layer, cast);
    Flitmark::CastHandle from = flitFindCast(anchorLayer, anchor);
    if (!target || !from) return;
    float world[2];
    popupCastWorldPosition(from, world);
    flitSetCastPosition(target, world[0], world[1]);
}

// A player number outside the table reads as no button pressed.
uint32_t inputTrigger()
{
    if (menuInputPlayer < 0 || menuInputPlayer >= Input::kPlayerCount) return 0;
    return Input::inputPlayerStates[menuInputPlayer].trigger;
}

// The control is made even without a layer, so callers hold an object either way. The page owns it
// and deletes it in its destructor.
SystemTextControl* makeText(const Flitmark::LayerHandle& layer, const char* cast)
{
    SystemTextControl* text = new SystemTextControl();
    text->drawLayer = kTextDrawLayer;
    if (layer) text->attach(layer, cast, 0);
    return text;
}

// A message box on a cast of the page, in the font the cast names; its box offset is kept.
void makeCastMessage(TaskHandle& handle, TaskBase* owner, const Flitmark::LayerHandle& layer, const char* name,
                     Flitmark::CastHandle& cast, float offset[2])
{
    // The cast and the offset go back to the caller because putMessage() needs both for each later
    // text.
    cast = layer ? layer->findCast(name) : Flitmark::CastHandle();
    auto* box = new MessageManager(owner, 1, 0);
    box->layer = kTextDrawLayer;
    // The helpers are given copies, so the caller's handle does not depend on what they do with
    // theirs.
    Flitmark::CastHandle font = cast;
    menuTextLoadFont(box, font, 8, -1);
    if (TextWriter* writer = box->writer()) writer->layer = kTextDrawLayer;
    Flitmark::CastHandle anchor = cast;
    menuCastBoxOffset(offset, anchor);
    handle.set(box);
}

MessageManager* messageOf(const TaskHandle& handle) { return static_cast<MessageManager*>(handle.get()); }

void clearMessage(const TaskHandle& handle)
{
    MessageManager* box = messageOf(handle);
    if (!box) return;
    box->setMessageText(nullptr, nullptr);
    if (TextWriter* writer = box->writer()) writer->reset();
}

void showMessage(const TaskHandle& handle, bool visible)
{
    if (MessageManager* box = messageOf(handle)) box->setTextVisible(visible);
}

// Message boxes are tasks, so they are ended through TaskBase::kill() and not deleted as the text
// controls are.
void killMessage(TaskHandle& handle)
{
    if (TaskBase* task = handle.get()) TaskBase::kill(task);
    handle.reset();
}

// An empty or null text clears the box, so callers need no separate path for a missing date.
void putMessage(const TaskHandle& handle, const Flitmark::CastHandle& cast, const char16_t* text, const float offset[2])
{
    MessageManager* box = messageOf(handle);
    if (!box) return;
    if (!text || !text[0]) {
        clearMessage(handle);
        return;
    }
    Flitmark::CastHandle anchor = cast;
    float at[2] = {offset[0], offset[1]};
    menuTextPutString(box, anchor, 0, text, at);
}

void setText(SystemTextControl* text, TaskBase* owner, const char16_t* string)
{
    if (!text) return;
    if (!string || !string[0]) {
        text->clear();
        return;
    }
    text->setString(owner, string, 1.0f, 0);
}

// A text control's own flag is only its owner's note: the drawn text follows its manager.
void showText(SystemTextControl* text, bool visible)
{
    if (!text) return;
    text->visible = visible ? 1 : 0;
    if (text->text) text->text->setTextVisible(visible);
}

// Copy at most 17 units into an 18-unit buffer with its end.
void copyName(char16_t (&to)[18], const char16_t* from)
{
    // A null source gives an empty name. The cut at 17 leaves the last unit for the terminator.
    size_t n = 0;
    while (from && n < 17 && from[n]) {
        to[n] = from[n];
        ++n;
    }
    to[n] = u'\0';
}

} // namespace

const CursorTable* MydataKansyou_Replay_Tab::cursorTable() { return &kReplayTable; }

Flitmark::LayerHandle MydataKansyou_Replay_Tab::layer(const char* name) const
{
    return popupFindLayer(owner->scenePlayer, name);
}

MydataKansyou_Replay_Tab::MydataKansyou_Replay_Tab(MydataKansyouTask* owner_) : owner(owner_)
{
    FlitmarkScenePlayer* scene = owner->scenePlayer;
    Flitmark::LayerHandle ownRow = layer("list_anatano_replay");
    Flitmark::LayerHandle everyoneRow = layer("list_minnano_replay");
    Flitmark::LayerHandle newMark = layer("new");
    Flitmark::LayerHandle star = layer("favstar");
    Flitmark::LayerHandle player = layer("player");
    Flitmark::LayerHandle playerShown = layer("player1");
    // Index 0 is the scene's own layer and the higher indices are copies of it. The names used
    // with layer() therefore still find row 0 and player 0.
    ownRows[0] = ownRow, everyoneRows[0] = everyoneRow, newMarks[0] = newMark, stars[0] = star;
    playerPanels[0] = player, playerPanelsShown[0] = playerShown;
    if (scene) {
        for (int r = 1; r < kRows; ++r) {
            if (ownRow) ownRows[r] = scene->insertLayerCopy(ownRow);
            if (everyoneRow) everyoneRows[r] = scene->insertLayerCopy(everyoneRow);
            if (newMark) newMarks[r] = scene->insertLayerCopy(newMark);
            if (star) stars[r] = scene->insertLayerCopy(star);
        }
        for (int j = 1; j < kPlayers; ++j) {
            if (player) playerPanels[j] = scene->insertLayerCopy(player);
            if (playerShown) playerPanelsShown[j] = scene->insertLayerCopy(playerShown);
        }
    }
    for (int r = 0; r < kRows; ++r) {
        for (Flitmark::LayerHandle* row : {&ownRows[r], &everyoneRows[r]}) {
            popupPlay(*row, "off");
            showCast(*row, "list_katagaki", false);
            showCast(*row, "list_gamemode", false);
            mydataShowLayer(*row, false);
        }
        mydataShowLayer(newMarks[r], false);
        popupPlay(stars[r], "on");
        mydataShowLayer(stars[r], false);
        RowDate& date = rowDates[r];
        // A date box sits on the own row and a poster name on everyone's row. Both exist for each
        // row index, and subList decides which of them is filled.
        makeCastMessage(date.box, owner, ownRows[r], "list_sysfont0", date.cast, date.offset);
        rowPosters[r] = makeText(everyoneRows[r], "list_sysfont0");
    }
    for (int j = 0; j < kPlayers; ++j) {
        mydataShowLayer(playerPanels[j], false);
        mydataShowLayer(playerPanelsShown[j], false);
    }
    Flitmark::LayerHandle info = layer("playerinfo");
    char cast[32];
    for (int j = 0; j < kPlayers; ++j) {
        std::snprintf(cast, sizeof cast, "name%d_sysfont_a", j);
        ownNames[j] = makeText(info, cast);
        std::snprintf(cast, sizeof cast, "name%d_sysfont", j);
        everyoneNames[j] = makeText(info, cast);
    }
    Flitmark::LayerHandle everyoneInfo = layer("userinfo_minnano");
    posterName = makeText(everyoneInfo, "userinf_sysfont2");
    makeCastMessage(postDate, owner, everyoneInfo, "userinf_sysfont1", postDateCast, postDateOffset);
    makeCastMessage(postTime, owner, everyoneInfo, "userinf_sysfont0", postTimeCast, postTimeOffset);

    // An existing manager is shared and only waited for, which is why that path starts at state 3.
    // Without one the page makes its own, marks it in ownsRadioManager and starts at state 2,
    // where the headers are requested.
    radioManager = NetworkRadioManager::instance();
    if (radioManager) {
        // The my-data menu has asked for the headers (an idle store answers at once); after a
        // replay the lists are built again so the seen mark follows the library.
        storageState = 3;
    } else {
        NetworkManager* net = networkManager;
        radioManager = new NetworkRadioManager(net ? net->ranking : nullptr, net ? net->dataStore : nullptr,
                                               net ? net->authentication : nullptr);
        ownsRadioManager = 1;
        radioManager->showAll = true;
        radioManager->requestLocalHeaders();
        storageState = 2;
        // The favourite guide goes with a replay list; a screen rebuilt on the staff-roll or
        // sound-test tab (after a roll that followed a replay) keeps its plain guide.
        if (kansyouTabIndex == 0 || kansyouTabIndex == 1) {
            owner->guideCaption = kGuideInList;
            owner->whiteBoxVisible = 1;
        }
    }
    radioManager->showAll = true;
    nextScene = kNoScene;
}

MydataKansyou_Replay_Tab::~MydataKansyou_Replay_Tab()
{
    // playbackMode tells leaving for a match from leaving the screen. Only the latter drops the
    // lists, which are needed when the player returns from the replay.
    if (playbackMode) {
        // The menu music stops for the replay; the lists and the return position stay.
        if (soundSystem) soundSystem->stopAllStreams();
    } else {
        replay::replayLibrary.clear();
    }
    // When the page leaves for a match, updatePlayback() has already let the manager go and set
    // the pointer to null, so nothing is freed twice here. A shared manager lives on, so showAll
    // is taken back from it.
    if (radioManager) {
        radioManager->showAll = false;
        if (ownsRadioManager) delete radioManager;
    }
    radioManager = nullptr;
    for (int r = 0; r < kRows; ++r) delete rowPosters[r];
    for (int j = 0; j < kPlayers; ++j) {
        delete ownNames[j];
        delete everyoneNames[j];
    }
    delete posterName;
    killMessage(postDate);
    killMessage(postTime);
    for (RowDate& date : rowDates) killMessage(date.box);
}

// [SECTION] Counts and records

int32_t MydataKansyou_Replay_Tab::kindCount(int32_t kind) const { return kind == 0 || kind == 1 ? replay::replayLibrary.counts[kind] : 0; }

int32_t MydataKansyou_Replay_Tab::replayCount(int32_t tab) const { return kindCount(tab); }

// cursor is a position in the whole list, not a row on the screen; the row is cursor - topIndex.
// The result is null for an empty list.
ReplayToukouData* MydataKansyou_Replay_Tab::cursorRecord() const { return replay::replayLibrary.record(subList, cursor); }

// Can be null although cursorRecord() is not, when the store no longer has a matching header at
// that ordinal. Callers check it separately.
uint8_t* MydataKansyou_Replay_Tab::cursorHeader() const { return replay::replayLibrary.header(radioManager, subList, cursor); }

bool MydataKansyou_Replay_Tab::selectedIsFavourite() const
{
    const ReplayToukouData* record = cursorRecord();
    return record && record->isKept();
}

bool MydataKansyou_Replay_Tab::isStorageBusy() const
{
    // States 8 and above are a delete or a replay load. They count as busy even between two
    // requests, when the manager itself is idle, and the wait popup stays open for that whole
    // time.
    return (radioManager && radioManager->isBusy()) || storageState >= 8;
}

// [SECTION] Building the lists

void MydataKansyou_Replay_Tab::buildReplayLists()
{
    bool reset = false;
    replay::replayLibrary.build(radioManager, &reset);
    // A newly made list starts at the top. Otherwise the position is kept, and updateStorage()
    // fits it to the new count with clampPosition().
    if (reset) topIndex = cursor = 0;
    listCount = kindCount(subList);
    visibleRows = std::min(listCount, kRows);
    showFavouriteStars();
}

// [SECTION] Rows

void MydataKansyou_Replay_Tab::placeRows()
{
    FlitmarkScenePlayer* scene = owner->scenePlayer;
    if (!scene) return;
    // The pose is applied twice on purpose. The first makes the panel's anchors current for the
    // rows, the second makes the moved rows current for the stars that hang on them; without it
    // the stars would be placed from the rows' previous position.
    popupApplyPose(scene);
    Flitmark::LayerHandle panel = layer("setting_panel");
    char anchor[40];
    for (int r = 0; r < kRows; ++r) {
        std::snprintf(anchor, sizeof anchor, "pos_list_offset_anatano%d", r + 1);
        moveOnto(ownRows[r], "null_list_offset", panel, anchor);
        std::snprintf(anchor, sizeof anchor, "pos_list_offset_minnano%d", r + 1);
        moveOnto(everyoneRows[r], "null_list_offset", panel, anchor);
    }
    popupApplyPose(scene);
    Flitmark::LayerHandle* rows = currentRows();
    for (int r = 0; r < kRows; ++r) moveOnto(stars[r], "null_favstar", rows[r], "pos_favstar");
}

// An unused row stays visible with its "loop_no_replay" animation. The texts of both lists are
// cleared, because the row may have shown either one before.
void MydataKansyou_Replay_Tab::emptyRow(int32_t r)
{
    Flitmark::LayerHandle& row = currentRows()[r];
    mydataShowLayer(row, true);
    popupPlayUnlessCurrent(row, "loop_no_replay");
    showCast(row, "list_gamemode", false);
    showCast(row, "list_katagaki", false);
    mydataShowLayer(newMarks[r], false);
    clearRowDate(r);
    if (rowPosters[r]) rowPosters[r]->clear();
}

void MydataKansyou_Replay_Tab::putRowDate(int32_t r, const char16_t* date)
{
    if (!date || !date[0]) {
        clearRowDate(r);
        return;
    }
    RowDate& row = rowDates[r];
    float at[2] = {0.0f, 0.0f};
    // The position belongs to the comparison below: while the panel slides in, the text is the
    // same but the box has to be placed again.
    if (row.cast) popupCastWorldPosition(row.cast, at);
    size_t length = 0;
    while (length + 1 < std::size(row.text) && date[length]) ++length;
    const std::u16string_view wanted(date, length);
    // This runs each frame for each visible row, so the box is written only when the text or the
    // place has changed.
    if (wanted == std::u16string_view(row.text) && at[0] == row.at[0] && at[1] == row.at[1]) return;
    // The box reads the page's own copy while it shows it.
    wanted.copy(row.text, length);
    row.text[length] = u'\0';
    row.at[0] = at[0], row.at[1] = at[1];
    putMessage(row.box, row.cast, row.text, row.offset);
}

void MydataKansyou_Replay_Tab::clearRowDate(int32_t r)
{
    // The kept text has to be emptied with the box. Otherwise putRowDate() would find the same
    // date at the same place, skip the write and leave the box blank.
    RowDate& row = rowDates[r];
    row.text[0] = u'\0';
    clearMessage(row.box);
}

void MydataKansyou_Replay_Tab::refreshReplayRows()
{
    // While a delete or a load is running, the records and the store may not match, so the rows
    // keep what they show.
    if (isStorageBusy()) return;
    listCount = kindCount(subList);
    visibleRows = std::min(listCount, kRows);
    placeRows();
    Flitmark::LayerHandle* rows = currentRows();
    for (int r = 0; r < kRows; ++r) {
        const ReplayToukouData* record = r < visibleRows ? replay::replayLibrary.record(subList, topIndex + r) : nullptr;
        if (r >= visibleRows) {
            emptyRow(r);
            continue;
        }
        if (!record) continue;
        mydataShowLayer(rows[r], true);
        // Placed again each frame because the mark is a layer of its own and does not move with
        // the row.
        moveOnto(newMarks[r], "new_offset", rows[r], "pos_new_small_list");
        mydataShowLayer(newMarks[r], record->isNew());
        popupPlayUnlessCurrent(newMarks[r], "in");
        if (subList == 0) {
            putRowDate(r, record->getRecordedDate());
            mydataSelectImage(rows[r], "list_gamemode", modePicture(record->getStyle()));
            showCast(rows[r], "list_gamemode", true);
        } else if (const uint8_t* header = replay::replayLibrary.header(radioManager, 1, topIndex + r)) {
            // The badge is read from the store's header, not from the record. If no header is
            // found, the branch is skipped and the row keeps its badge as it was.
            const bool badge = header[replay::bytes::kTitleBadge] == 1;
            if (badge) mydataSelectImage(rows[r], "list_katagaki", 1);
            showCast(rows[r], "list_katagaki", badge);
        }
    }
}

// Moves the selection and repaints the rows. A delta of 0 only repaints, and highlight is false
// while the focus is on the tabs, which leaves each row unlit. The result is false when the target
// lies outside the list: there is no wrapping, and onCursorMoved() uses that to leave the list at
// its top.
bool MydataKansyou_Replay_Tab::moveCursor(int32_t delta, bool highlight)
{
    listCount = kindCount(subList);
    visibleRows = std::min(listCount, kRows);
    // After a delete the window could reach past the end of the list; moving it up one place fills
    // the last row again.
    if (listCount < topIndex + kRows && topIndex > 0) --topIndex;
    const int32_t target = cursor + delta;
    bool moved = false;
    if (target >= 0 && target < listCount) {
        moved = true;
        cursor = target;
        showListNumber(target + 1);
        // The window follows the target by one row. With 5 visible rows, topIndex 0 and the cursor
        // on 4, a step down gives target 5, which is not below 0 + 5, so topIndex becomes 1 and
        // positions 1-5 are shown.
        if (target < topIndex) topIndex = target;
        if (target >= topIndex + visibleRows) {
            if (listCount < topIndex + visibleRows + 1) moved = false;
            else ++topIndex;
        }
        if (moved) {
            Flitmark::LayerHandle* rows = currentRows();
            for (int r = 0; r < kRows; ++r) {
                if (r >= visibleRows) {
                    emptyRow(r);
                    continue;
                }
                if (!replay::replayLibrary.record(subList, topIndex + r)) continue;
                Flitmark::LayerHandle& own = ownRows[r];
                Flitmark::LayerHandle& other = everyoneRows[r];
                const uint8_t selected = topIndex + r == cursor && highlight ? 1 : 0;
                // rowSelected remembers how a row was last drawn, so "on" and "off" are started on
                // a change. The rows of both lists are animated together, which keeps them in step
                // whichever list is visible.
                if (selected != rowSelected[r]) {
                    const char* animation = selected ? "on" : (highlight ? "off" : "loop_off");
                    if (selected) {
                        popupPlay(own, animation);
                        popupPlay(other, animation);
                    } else {
                        popupPlayUnlessCurrent(own, animation);
                        popupPlayUnlessCurrent(other, animation);
                    }
                    rowSelected[r] = selected;
                } else if (selected) {
                    // When the list scrolls, the same row stays lit but shows another replay, so
                    // its animation is started again.
                    popupPlay(rows[r], "on");
                } else {
                    popupPlayUnlessCurrent(own, "off");
                    popupPlayUnlessCurrent(other, "off");
                }
            }
        }
    } else if (listCount == 0) {
        for (int r = 0; r < kRows; ++r) emptyRow(r);
        showListNumber(0);
    }
    refreshRowPosters();
    showFavouriteStars();
    return moved;
}

void MydataKansyou_Replay_Tab::refreshRowPosters()
{
    for (int r = 0; r < kRows; ++r) {
        // Cleared before the list is checked, so no poster name stays behind when the own list is
        // shown or a row becomes empty.
        if (rowPosters[r]) rowPosters[r]->clear();
        if (subList != 1 || r >= visibleRows || !radioManager) continue;
        const ReplayToukouData* record = replay::replayLibrary.record(1, topIndex + r);
        if (!record) continue;
        record->getPosterName(rowPosterText[r], 17);
        rowPosterText[r][17] = u'\0';
        setText(rowPosters[r], owner, rowPosterText[r]);
    }
}

void MydataKansyou_Replay_Tab::showFavouriteStars()
{
    Flitmark::LayerHandle* rows = currentRows();
    for (int r = 0; r < kRows; ++r) {
        const ReplayToukouData* record = r < visibleRows ? replay::replayLibrary.record(subList, topIndex + r) : nullptr;
        // A star goes with its row: the lists are built while another tab is shown too, and a
        // hidden row's place is wherever it was left (on the staff roll's button, once).
        const bool rowShown = rows[r] && !rows[r]->isHidden();
        mydataShowLayer(stars[r], record && record->isKept() && rowShown);
    }
}

void MydataKansyou_Replay_Tab::updateScrollArrows()
{
    Flitmark::LayerHandle up = layer("arrow_up");
    Flitmark::LayerHandle down = layer("arrow_down");
    mydataShowLayer(up, true);
    mydataShowLayer(down, true);
    // The arrow layers themselves stay shown and only their casts are switched. With the focus on
    // the tabs both arrows are off, since up and down do not scroll then.
    const bool tabRow = owner->tabSelectMode != 0;
    const bool above = !tabRow && topIndex > 0;
    const bool below = !tabRow && topIndex + kRows < listCount;
    showCast(up, "arrow_up_shadow", above);
    showCast(up, "arrow_up_panel", above);
    showCast(down, "arrow_down_shadow", below);
    showCast(down, "arrow_down_panel", below);
}

void MydataKansyou_Replay_Tab::showTotal(int32_t count)
{
    Flitmark::LayerHandle panel = layer("total_panel");
    // The total is written from the left: 42 puts 4 and 2 on the first two casts and hides the
    // third. The clamp keeps the text within three digits and the buffer.
    const int32_t value = std::clamp(count, 0, 999);
    char digits[4];
    const int n = std::snprintf(digits, sizeof digits, "%d", value);
    static const char* const kCasts[3] = {"total_num0", "total_num1", "total_num2"};
    for (int i = 0; i < 3; ++i) {
        if (i < n) mydataSelectImage(panel, kCasts[i], digits[i] - '0');
        showCast(panel, kCasts[i], i < n);
    }
}

void MydataKansyou_Replay_Tab::showListNumber(int32_t number)
{
    Flitmark::LayerHandle panel = layer("total_panel");
    const int32_t value = std::clamp(number, 0, 999);
    const int32_t digits[3] = {value / 100, value / 10 % 10, value % 10};
    static const char* const kCasts[3] = {"list_num0", "list_num1", "list_num2"};
    bool shown = false;
    for (int i = 0; i < 3; ++i) {
        // The position is written from the right without leading zeros: 7 shows only the last
        // cast, 105 shows all three because shown stays true after the 1, and 0 shows a single 0.
        shown = shown || digits[i] != 0 || i == 2;
        mydataSelectImage(panel, kCasts[i], digits[i]);
        showCast(panel, kCasts[i], shown);
    }
}

// [SECTION] Favourites and the library flags

void MydataKansyou_Replay_Tab::toggleFavourite()
{
    if (owner->tabSelectMode || !(inputTrigger() & kFavouriteButton)) return;
    ReplayToukouData* record = cursorRecord();
    int32_t& favourites = replay::replayLibrary.favourites[subList];
    // The limit holds for each list separately and only for adding, so a favourite can be removed
    // at any count.
    if (record && !record->isKept() && favourites >= replay::kMaxFavourites) {
        owner->pendingPopup = kPopupFavouriteLimit;
        soundPlaySe(kSoundRefuse);
        return;
    }
    if (record) {
        record->setKept(record->isKept() ? 0 : 1);
        favourites += record->isKept() ? 1 : -1;
        soundPlaySe(kSoundFavourite);
        // Only the record changes here. commitReplayFlags() copies it into the store's header
        // later, for the positions marked in changedRows, so toggling several replays leads to a
        // single save.
        flagsDirty = 1;
        if (cursor >= 0 && cursor < kChangedRows) changedRows[cursor] = 1;
        showFavouriteStars();
    }
    // The first accepted press ever explains what a favourite does.
    if (PlayerTableEntry* local = localPlayerEntry(); local && !(local->game.profileFlags2 & 2u)) {
        local->game.profileFlags2 |= 2u;
        owner->pendingPopup = kPopupFavouriteNotice;
    }
}

void MydataKansyou_Replay_Tab::commitReplayFlags()
{
    // Writes the marked flags and waits for the store: 1 writes, 2 waits, 3 finishes, 0 is idle.
    // The steps follow each other within one call, so with nothing to write and an idle store a
    // request runs from 1 to 0 in the same frame. Input is blocked only from the first step to the
    // last.
    if (commitState == 1) {
        commitState = 2;
        owner->inputBlocked = 1;
        if (flagsDirty && radioManager) {
            const int32_t count = kindCount(subList);
            for (int32_t i = 0; i < count && i < kChangedRows; ++i) {
                if (!changedRows[i]) continue;
                // The mark goes once the header is handled, while flagsDirty stays until the store
                // accepts the save. A retry therefore finds no marks and only asks for the save
                // again.
                changedRows[i] = 0;
                uint8_t* header = replay::replayLibrary.header(radioManager, subList, i);
                const ReplayToukouData* record = replay::replayLibrary.record(subList, i);
                if (!header || !record) continue;
                uint32_t flags = replay::replayLibraryFlags(header);
                // The favourite bit follows the record both ways, but the seen bit is only ever
                // set, and other bits are kept: flags 1 become 3 for a new favourite and 1 again
                // when it is removed.
                flags = record->isKept() ? flags | replay::kFlagFavourite : flags & ~replay::kFlagFavourite;
                if (!record->isNew()) flags |= replay::kFlagSeen;
                replay::setReplayLibraryFlags(header, flags);
            }
            // Retried on the next frame while the store is busy.
            if (radioManager->requestSaveLocalHeaders()) flagsDirty = 0;
            else commitState = 1;
        }
        commitWaitFrames = 0;
    }
    if (commitState == 2 || commitState == 1) {
        ExtSaveDataUtility* utility = ExtSaveDataUtility::instance();
        const bool utilityIdle = !utility || !utility->busy();
        const bool storeIdle = !radioManager || !radioManager->isBusy();
        // A store that never becomes idle does not keep the page; what was not stored is
        // stored with the next save.
        if ((storeIdle && utilityIdle && !flagsDirty) || ++commitWaitFrames >= kCommitWaitFrames) commitState = 3;
    }
    if (commitState == 3) {
        commitState = 0;
        owner->inputBlocked = 0;
    }
}

// [SECTION] Deleting

void MydataKansyou_Replay_Tab::requestDelete()
{
    // State 8 does nothing until commitState is back at 0. Changed flags are thus written while
    // the marked positions still belong to the right replays, before the delete shifts them.
    storageState = 8;
    commitState = 1;
}

void MydataKansyou_Replay_Tab::finishDelete()
{
    // Called after the store has deleted its copy; this brings the list, the position and the
    // panels in line with it. If the library has no such position, nothing is changed.
    if (!replay::replayLibrary.removeAt(subList, cursor)) return;
    const int32_t count = kindCount(subList);
    listCount = count;
    showTotal(count);
    visibleRows = std::min(count, kRows);
    if (count == 0) {
        cursor = 0;
        topIndex = 0;
        showReplayInfo(nullptr);
        // With the last replay gone there is no row to stand on, so the focus goes back to the
        // tabs. Closing and opening the page again then shows it in its empty form.
        owner->tabSelectMode = 1;
        leavePanel();
        close();
        open(subList);
        replay::replayLibrary.deleteList(subList);
    } else {
        // If the last of 8 replays is deleted at cursor 7, count is 7, so the cursor goes to 6 and
        // the window moves up with it.
        if (cursor >= count - 1) {
            cursor = count - 1;
            if (topIndex > 0) --topIndex;
        }
        if (count <= kRows) {
            for (const char* name : {"arrow_up", "arrow_down"}) {
                Flitmark::LayerHandle arrow = layer(name);
                // Character 6 is the first letter after "arrow_", which tells up from down.
                showCast(arrow, name[6] == 'u' ? "arrow_up_shadow" : "arrow_down_shadow", false);
                showCast(arrow, name[6] == 'u' ? "arrow_up_panel" : "arrow_down_panel", false);
            }
        }
        showReplayInfo(cursorRecord());
        refreshPanelTexts();
    }
    moveCursor(0, true);
}

// [SECTION] Playing

void MydataKansyou_Replay_Tab::startPlayback()
{
    // A second call while a start is under way is ignored, so the sequence cannot begin again
    // halfway.
    if (playState == 0) playState = 1;
}

void MydataKansyou_Replay_Tab::saveReturnPosition()
{
    // open() takes these values instead of 0 as long as the pending flag is set, which brings the
    // page back to the same row after the match.
    replayReturnTop = topIndex;
    replayReturnCursor = cursor;
    replayReturnPending = 1;
}

void MydataKansyou_Replay_Tab::endPlaybackAttempt()
{
    // The replay did not load: the page stays, input comes back and the notice says so.
    playState = 0;
    playbackMode = 0;
    loadFailed = 0;
    // Stays set until normalUpdate() finds that no popup is pending any more.
    loadNoticePending = 1;
    owner->pendingPopup = kPopupFavouriteNotice;
    soundPlaySe(kSoundRefuse);
}

void MydataKansyou_Replay_Tab::updatePlayback()
{
    // Takes the page from the decision to the scene change, at most one state per frame. 1 and 3
    // arm the load, 5 waits for it, 6 saves the flags, 7 plays the screen out and 8 changes the
    // scene. A failed load leaves at 5, before anything on the screen has been closed.
    switch (playState) {
    case 1:
        // From here on onButton() and onCursorMoved() do nothing, and the destructor keeps the
        // lists.
        playbackMode = 1;
        playState = 3;
        return;
    case 3:
        // Hands the load over to updateStorage(), which sets storageState back to 1 on success and
        // on failure alike; loadFailed tells the two apart.
        storageState = 10;
        playState = 5;
        return;
    case 5: {
        if ((radioManager && radioManager->isBusy()) || storageState != 1) return;
        if (loadFailed) {
            endPlaybackAttempt();
            return;
        }
        ReplayToukouData* record = cursorRecord();
        // A replay counts as seen only after it has loaded, so a failed start leaves its new mark.
        if (record && record->isNew()) {
            record->setNew(0);
            if (uint8_t* header = cursorHeader()) replay::setReplayLibraryFlags(header, replay::replayLibraryFlags(header) | replay::kFlagSeen);
            if (cursor >= 0 && cursor < kChangedRows) changedRows[cursor] = 1;
            flagsDirty = 1;
        }
        commitState = 1;
        playState = 6;
        return;
    }
    case 6:
        // update() does not reach normalUpdate() while playState is set, so the commit has to be
        // driven from here. The page waits for it because the store is let go in state 8.
        commitReplayFlags();
        if (commitState != 0) return;
        playScreenInOut(false);
        playState = 7;
        return;
    case 7:
    case 8:
        fadeStep(-1.0f);
        if (playState == 7) {
            // Both the fade and the out animation must have ended; leaveDone is set by
            // onPressFinished() for the latter.
            if (fadeStep(0.0f) && leaveDone) playState = 8;
            return;
        }
        Nubi::Main::matchReturnSceneId = kMenuSequenceScene;
        sceneChangeUnwind(nextScene);
        // The manager belongs either to the menu or to this page, and whichever it is, it is freed
        // once here. Clearing the owner flag and the pointer keeps the destructor from freeing it
        // again.
        if (radioManagerOwnedByMenu == 1) {
            NetworkRadioManager::destroyInstance();
            radioManagerOwnedByMenu = 0;
            ownsRadioManager = 0;
        } else if (ownsRadioManager) {
            delete radioManager;
            ownsRadioManager = 0;
        }
        radioManager = nullptr;
        // No case handles 9, so nothing more happens until the page goes.
        playState = 9;
        return;
    default: return;
    }
}

// [SECTION] Storage

void MydataKansyou_Replay_Tab::updateStorage()
{
    // One step of the store's work per call. Each job is a pair of states, one that makes the
    // request and one that waits for its result, and 1 is the idle state both end in. The
    // manager's own update() runs at the end in each state, because the requests advance through
    // it.
    switch (storageState) {
    case 2:
        if (radioManager) radioManager->requestLocalHeaders();
        listWaitFrames = 0;
        storageState = 3;
        break;
    case 3: {
        // Idle alone is not enough: a result other than 1 also counts as waiting, until
        // kListWaitFrames calls have passed.
        const bool waiting = radioManager && (radioManager->isBusy() || radioManager->getResult() != 1);
        if (waiting && ++listWaitFrames < kListWaitFrames) break;
        // A store that never answers leaves the lists empty rather than the page waiting.
        if (waiting) {
            std::fprintf(stderr, "replays: the replay library did not load; the lists stay empty\n");
            replay::replayLibrary.clear();
        } else {
            buildReplayLists();
        }
        clampPosition();
        // The page may have been opened while the lists were still empty, so it is opened again
        // when the first filled lists arrive. Later rebuilds, such as the one after a delete, skip
        // this and keep the view.
        if (!firstListShown && kindCount(subList) > 0 && owner->currentPage == this) {
            open(subList);
            placeRows();
            // Back from a replay the focus is in the list: the row is lit as it was left.
            if (replayReturnPending && !owner->tabSelectMode) moveCursor(0, true);
        }
        firstListShown = 1;
        // Cleared only after open() has used the return position, so that a later change of tab
        // starts at the top again.
        replayReturnPending = 0;
        storageState = 1;
        break;
    }
    case 8: {
        if (commitState != 0) break;
        const int32_t n = replay::replayLibrary.ordinal(subList, cursor);
        if (!radioManager || n < 0) {
            storageState = 1;
            break;
        }
        // A refusal from a busy store is tried again on the next call; one from an idle store ends
        // the job without touching the list.
        if (!radioManager->requestDeleteLocalReplay(n)) {
            if (!radioManager->isBusy()) storageState = 1;  // the store no longer has it
            break;
        }
        owner->pendingPopup = kPopupWait;
        if (cursor >= 0 && cursor < kChangedRows) {
            // Marks are kept by position, so those behind the deleted replay move up with it: with
            // position 3 deleted, a mark on 6 is found on 5.
            for (int32_t i = cursor; i + 1 < kChangedRows; ++i) changedRows[i] = changedRows[i + 1];
            changedRows[kChangedRows - 1] = 0;
        }
        storageState = 9;
        break;
    }
    case 9:
        if (radioManager && radioManager->isBusy()) break;
        if (radioManager && radioManager->getResult() == 1) {
            // The list is corrected at once for the display, and state 2 then reads the headers
            // again, so the ordinals match the store after the delete. A failed delete leaves the
            // list as it was.
            finishDelete();
            moveCursor(0, true);
            storageState = 2;
        } else {
            storageState = 1;
        }
        break;
    case 10: {
        const int32_t n = replay::replayLibrary.ordinal(subList, cursor);
        if (!radioManager || n < 0) {
            loadFailed = 1;
            storageState = 1;
            break;
        }
        // As with the delete, a refusal from a busy store is tried again on the next call, while
        // one from an idle store counts as a failed load.
        if (radioManager->requestLoadLocalReplay(n)) storageState = 11;
        else if (!radioManager->isBusy()) {
            loadFailed = 1;
            storageState = 1;
        }
        break;
    }
    case 11: {
        if (radioManager && radioManager->isBusy()) break;
        ExtSaveDataUtility* utility = ExtSaveDataUtility::instance();
        int32_t scene = kNoScene;
        if (radioManager && radioManager->getResult() == 1 && utility && utility->replayBuffer) {
            Nubi::Replay::ReplayHeader header;
            // The header is copied out of the raw buffer into a real object, so matchSetupReplay()
            // does not work on the buffer itself.
            std::memcpy(&header, utility->replayBuffer, sizeof header);
            scene = matchSettings.matchSetupReplay(header, 1, subList == 0 ? 1 : 0);
        }
        if (scene == kNoScene) {
            std::fprintf(stderr, "replays: the replay at position %d did not load\n", cursor + 1);
            loadFailed = 1;
        } else {
            nextScene = scene;
            // The store and the page go with the scene change: the match plays a copy.
            Nubi::Replay::keepReplayToPlay(utility->replayBuffer, ExtSaveDataUtility::kReplayBytes);
            // The position is saved only for a load that succeeded, so a failed one leaves no
            // return pending.
            saveReturnPosition();
        }
        storageState = 1;
        break;
    }
    default: break;
    }
    if (radioManager) radioManager->update();
}

// [SECTION] Page operations

void MydataKansyou_Replay_Tab::clampPosition()
{
    // Brings the cursor into the list first and then the window around the cursor. If kRows were
    // 5, 12 replays with cursor 9 and topIndex 2 would give topIndex 9 - 5 + 1 = 5, so the cursor
    // is on the last row. An empty list gives 0 for both.
    const int32_t count = kindCount(subList);
    cursor = std::clamp(cursor, 0, std::max(count - 1, 0));
    topIndex = std::clamp(topIndex, 0, std::max(count - kRows, 0));
    if (cursor < topIndex) topIndex = cursor;
    if (cursor >= topIndex + kRows) topIndex = cursor - kRows + 1;
}

// Sets the whole page up for one list: 1 is everyone's, any other index the own one. The replay
// panels are started only when there is something to show. The order matters near the end: the
// position is clamped before cursorRecord() is asked for the information panel.
void MydataKansyou_Replay_Tab::open(int32_t index)
{
    subList = index == 1 ? 1 : 0;
    listCount = kindCount(subList);
    visibleRows = std::min(listCount, kRows);
    // Makes the next showReplayInfo() use the "in" animations instead of the "on" ones.
    infoIntroPlayed = 0;
    playerInfoDirty = 0;
    const bool filled = listCount > 0;
    for (int r = 0; r < kRows; ++r) {
        popupPlay(ownRows[r], "loop_off");
        popupPlay(everyoneRows[r], "loop_off");
        rowSelected[r] = 0;
    }
    Flitmark::LayerHandle replay = layer("replay");
    Flitmark::LayerHandle thumbnail = layer("thumbnail");
    Flitmark::LayerHandle info = layer("playerinfo");
    Flitmark::LayerHandle mask = layer("thumbnail_mask");
    if (filled) {
        mydataShowLayer(replay, true);
        popupPlay(replay, "in");
        mydataShowLayer(thumbnail, true);
        popupPlay(thumbnail, "in_set");
        mydataShowLayer(info, true);
        popupPlay(info, "in_set");
        mydataShowLayer(mask, true);
        popupPlay(mask, "in");
    }
    Flitmark::LayerHandle total = layer("total_panel");
    mydataShowLayer(total, true);
    popupPlayUnlessCurrent(total, "in");
    for (int r = 0; r < kRows; ++r) mydataShowLayer(newMarks[r], false);
    for (int j = 0; j < kPlayers; ++j) {
        mydataShowLayer(playerPanels[j], false);
        mydataShowLayer(playerPanelsShown[j], false);
    }
    showCast(layer("arrow_up"), "arrow_up_shadow", false);
    showCast(layer("arrow_up"), "arrow_up_panel", false);
    showCast(layer("arrow_down"), "arrow_down_shadow", false);
    showCast(layer("arrow_down"), "arrow_down_panel", false);

    cursor = replayReturnPending ? replayReturnCursor : 0;
    topIndex = replayReturnPending ? replayReturnTop : 0;
    clampPosition();
    owner->cursor = 0;
    owner->prevCursor = 0;
    owner->setCursorTable(&kReplayTable);
    setVisible(true);
    Flitmark::LayerHandle panel = layer("setting_panel");
    // A panel still coming in with the screen is left to finish; otherwise the change of tab gets
    // its own animation.
    if (!popupIsCurrent(panel, "in")) popupPlayUnlessCurrent(panel, subList == 0 ? "next_on0" : "next_on1");
    popupPlayUnlessCurrent(layer(userInfoLayer(1 - subList)), "out");
    if (filled) popupPlay(layer(userInfoLayer(subList)), "in");
    showCast(replay, "whitepanel_anatano", subList == 0);
    showCast(replay, "whitepanel_minnano", subList == 1);
    showNameWindows(subList == 0);
    showReplayInfo(cursorRecord());
    showTotal(listCount);
    if (!filled) showListNumber(0);
    // Draws the rows unlit, since opening a page does not give it the focus; enterPanel() lights
    // the row.
    moveCursor(0, false);
}

void MydataKansyou_Replay_Tab::playListOut()
{
    popupPlay(layer(userInfoLayer(subList)), "out");
    for (int r = 0; r < kRows; ++r) popupPlayUnlessCurrent(newMarks[r], "out");
    for (int j = 0; j < kPlayers; ++j) {
        mydataShowLayer(playerPanels[j], false);
        mydataShowLayer(playerPanelsShown[j], false);
    }
    // Both replay tabs show the total, so it leaves only for the staff-roll and sound-test tabs
    // and stays in place between the two lists.
    if (kansyouTabIndex == 2 || kansyouTabIndex == 3) popupPlayUnlessCurrent(layer("total_panel"), "out");
    for (const char* name : kListOutLayers) popupPlayUnlessCurrent(layer(name), "out");
}

void MydataKansyou_Replay_Tab::close()
{
    setVisible(false);
    playListOut();
    for (int r = 0; r < kRows; ++r) mydataShowLayer(stars[r], false);
    clearTexts();
}

void MydataKansyou_Replay_Tab::enterPanel()
{
    // An empty list cannot take the focus, which is handed straight back to the tabs.
    if (kindCount(subList) == 0) {
        owner->tabSelectMode = 1;
        return;
    }
    popupPlayUnlessCurrent(layer("setting_panel"), subList == 0 ? "off0" : "off1");
    mydataShowLayer(layer("setting_arrow_right"), false);
    mydataShowLayer(layer("setting_arrow_left"), false);
    moveCursor(0, true);
    owner->guideCaption = kGuideInList;
    owner->whiteBoxVisible = 1;
    owner->state = kMenuStateEntered;
}

void MydataKansyou_Replay_Tab::leavePanel()
{
    // Leaving the list is the usual moment for saving: favourites changed since the last commit
    // are written now, not at each press.
    commitState = 1;
    moveCursor(0, false);
    popupPlayUnlessCurrent(layer("setting_panel"), subList == 0 ? "on0" : "on1");
    Flitmark::LayerHandle right = layer("setting_arrow_right");
    Flitmark::LayerHandle left = layer("setting_arrow_left");
    mydataShowLayer(right, true);
    mydataShowLayer(left, true);
    // The arrows were hidden with whatever alpha they had, so they are brought back at full
    // strength.
    flitSetCastAlpha(flitFindCast(right, "tab_arrow_right_shadow0"), 255);
    flitSetCastAlpha(flitFindCast(left, "tab_arrow_left_shadow0"), 255);
    owner->guideCaption = kGuideCaption;
    owner->whiteBoxVisible = 1;
    owner->state = kMenuStateEntered;
}

void MydataKansyou_Replay_Tab::saveCursor() { savedOwnerCursor = owner->cursor; }

void MydataKansyou_Replay_Tab::restoreCursor()
{
    owner->cursor = savedOwnerCursor;
    owner->setCursorTable(&kReplayTable);
}

void MydataKansyou_Replay_Tab::setVisible(bool visible)
{
    // The rows of both lists are hidden before those of the current one are shown, so the two can
    // never overlap. New marks stay hidden here; refreshReplayRows() shows them for the records
    // that need them.
    for (int r = 0; r < kRows; ++r) {
        mydataShowLayer(ownRows[r], false);
        mydataShowLayer(everyoneRows[r], false);
        mydataShowLayer(newMarks[r], false);
    }
    for (int j = 0; j < kPlayers; ++j) {
        mydataShowLayer(playerPanels[j], false);
        mydataShowLayer(playerPanelsShown[j], false);
    }
    if (!visible) return;
    for (int r = 0; r < kRows; ++r) mydataShowLayer(currentRows()[r], true);
    if (kindCount(subList) > 0) mydataShowLayer(layer(userInfoLayer(subList)), true);
}

void MydataKansyou_Replay_Tab::setPageVisible(bool visible)
{
    setVisible(visible);
    if (visible) return;
    for (const char* name : {"arrow_up", "arrow_down", "userinfo_anatano", "userinfo_minnano"})
        mydataShowLayer(layer(name), false);
}

void MydataKansyou_Replay_Tab::playScreenInOut(bool in)
{
    // The end of this animation reaches onPressFinished() as kPressIn or kPressOut, and leaving
    // the screen or starting the replay continues from there.
    owner->requestLayerPress(owner->scenePlayer, "setting_panel",
                             in ? MydataKansyouTask::kPressIn : MydataKansyouTask::kPressOut);
    if (!in) {
        playListOut();
        // The texts are hidden at once instead of following the layers out.
        setTextsVisible(false);
    }
    for (const char* name : kFrameLayers) {
        Flitmark::LayerHandle frame = layer(name);
        if (in) mydataShowLayer(frame, true);
        popupPlayUnlessCurrent(frame, in ? "in" : "out");
    }
}

void MydataKansyou_Replay_Tab::onButton(int32_t kind, int32_t at)
{
    (void)at;
    if (playbackMode) return;
    if (kind == CommonMenuFMTask::kButtonKindDecide) {
        // No decision is taken while the store works or a replay is starting, so the record under
        // the cursor cannot change beneath the menu.
        if (isStorageBusy() || playState != 0 || !cursorRecord()) return;
        Flitmark::LayerHandle row = currentRows()[std::clamp(cursor - topIndex, 0, kRows - 1)];
        // The press gets a copy because the row's handle is still needed for its animation. The
        // end of the press, kPressRow, then opens the replay menu.
        Flitmark::LayerHandle pressed = row;
        owner->requestLayerHandlePress(pressed, kPressRow);
        popupPlay(row, "press");
        soundPlaySe(kSoundDecide);
    } else if (kind == CommonMenuFMTask::kButtonKindBack) {
        owner->playScreenInOut(false);
        soundPlaySe(kSoundBack);
    }
}

// Returns false in each case, so the menu cursor stays on "home" and the next up or down arrives
// as 1 or 2 again. The real movement is that of the page's own cursor.
bool MydataKansyou_Replay_Tab::onCursorMoved(int32_t to)
{
    if (playbackMode) return false;
    if (to == 1) {
        if (!moveCursor(-1, true)) {
            // Going up from the first replay counts as Back, while going down from the last one
            // does nothing and makes no sound.
            owner->onButton(CommonMenuFMTask::kButtonKindBack, 0);
            return false;
        }
        popupPlay(layer("arrow_up"), "press");
    } else if (to == 2) {
        if (!moveCursor(1, true)) return false;
        popupPlay(layer("arrow_down"), "press");
    } else {
        return false;
    }
    soundPlaySe(kSoundCursor);
    afterCursorMove();
    return false;
}

void MydataKansyou_Replay_Tab::afterCursorMove()
{
    showReplayInfo(cursorRecord());
    // The information panel has just started another animation; the pose is applied so that the
    // texts are updated on its current place.
    if (owner->scenePlayer) popupApplyPose(owner->scenePlayer);
    refreshPanelTexts();
}

bool MydataKansyou_Replay_Tab::onPressFinished(const char* layerName, uint8_t value)
{
    (void)layerName;
    switch (value) {
    case MydataKansyouTask::kPressIn:
        if (owner->tabSelectMode) popupPlayUnlessCurrent(layer("setting_panel"), subList == 0 ? "on0" : "on1");
        break;
    case MydataKansyouTask::kPressOut:
        // The same out animation serves both ways of leaving. For a replay it only reports
        // leaveDone and notes which menu to come back to; otherwise the screen is left now.
        if (playbackMode) {
            leaveDone = 1;
            bool online = false;
            // Only the live part of the stack: entries above its depth are left over from
            // screens already gone (an online top menu the player has left).
            if (mainMenuSeq)
                for (uint32_t i = 0; i < mainMenuSeq->depth && i < MainMenuSeq::kStackSize; ++i)
                    if (mainMenuSeq->screenStack[i] == MainMenuSeq::kScreenOnlineTop) online = true;
            menuResumeState.reason = online ? MenuResumeState::kReasonOnline : MenuResumeState::kReasonViewing;
            menuResumeState.pending = 1;
        } else {
            owner->leaveScreen();
        }
        break;
    case kPressRow: owner->pendingPopup = kPopupMenu; break;
    case kPressArrowUp:
    case kPressArrowDown:
        popupPlay(layer(value == kPressArrowUp ? "arrow_up" : "arrow_down"), "loop");
        refreshReplayRows();
        break;
    default: break;
    }
    return false;
}

void MydataKansyou_Replay_Tab::resumeAfterReplay()
{
    // Does nothing unless a replay was started from here. The kept copy of the replay is released,
    // as it was needed only for the match.
    if (!replayReturnPending) return;
    Nubi::Replay::releaseKeptReplay();
    // Back from a replay: the focus is in the list at the row it had, the mascot away.
    if (kansyouTabIndex == 0 || kansyouTabIndex == 1) {
        owner->tabSelectMode = 0;
        popupPlayUnlessCurrent(layer("setting_panel"), subList == 0 ? "off0" : "off1");
        owner->guideCaption = kGuideInList;
        owner->whiteBoxVisible = 1;
    }
    mydataShowLayer(layer("nubi"), false);
}

void MydataKansyou_Replay_Tab::update()
{
    placeRows();
    // If a load fails, updatePlayback() sets playState to 0 and the normal work resumes in the
    // same frame.
    if (playState != 0) {
        updatePlayback();
        if (playState != 0 && playState != 2 && playState != 4) return;
    }
    normalUpdate();
}

void MydataKansyou_Replay_Tab::normalUpdate()
{
    // Normal work of a frame. The rows are refreshed before the favourite button is read, and the
    // commit comes last, so a request made earlier in the frame is already handled here.
    if (loadNoticePending && owner->pendingPopup == MydataKansyouTask::kNoPopup) loadNoticePending = 0;
    if (playerInfoDirty) {
        placePlayerPanels();
        showPosterInfo();
    }
    refreshReplayRows();
    toggleFavourite();
    if (owner->tabSelectMode) {
        Flitmark::LayerHandle panel = layer("setting_panel");
        moveOnto(layer("setting_arrow_right"), "null_setting_arrow_right", panel, "pos_setting_arrow_right");
        moveOnto(layer("setting_arrow_left"), "null_setting_arrow_left", panel, "pos_setting_arrow_left");
    } else {
        mydataShowLayer(layer("setting_arrow_right"), false);
        mydataShowLayer(layer("setting_arrow_left"), false);
    }
    updateScrollArrows();
    refreshPanelTexts();
    commitReplayFlags();
}

// [SECTION] Texts

void MydataKansyou_Replay_Tab::clearTexts()
{
    for (int r = 0; r < kRows; ++r) {
        clearRowDate(r);
        if (rowPosters[r]) rowPosters[r]->clear();
    }
    for (int j = 0; j < kPlayers; ++j) {
        if (ownNames[j]) ownNames[j]->clear();
        if (everyoneNames[j]) everyoneNames[j]->clear();
    }
    if (posterName) posterName->clear();
    clearMessage(postDate);
    clearMessage(postTime);
}

void MydataKansyou_Replay_Tab::setTextsVisible(bool visible)
{
    for (int r = 0; r < kRows; ++r) {
        showMessage(rowDates[r].box, visible);
        showText(rowPosters[r], visible);
    }
    for (int j = 0; j < kPlayers; ++j) {
        showText(ownNames[j], visible);
        showText(everyoneNames[j], visible);
    }
    showText(posterName, visible);
    showMessage(postDate, visible);
    showMessage(postTime, visible);
}

void MydataKansyou_Replay_Tab::refreshPanelTexts()
{
    for (int j = 0; j < kPlayers; ++j) {
        for (SystemTextControl* text : {ownNames[j], everyoneNames[j]}) {
            if (!text) continue;
            // showReplayInfo() sets a new name with visible 0. It is turned on only after this
            // update, so the name does not appear at the place of the previous one.
            text->update();
            text->visible = 1;
        }
    }
    if (posterName) posterName->update();
    for (int r = 0; r < kRows; ++r)
        if (rowPosters[r]) rowPosters[r]->update();
}

// [SECTION] Information panel

void MydataKansyou_Replay_Tab::showReplayInfo(const ReplayToukouData* record)
{
    // Fills the thumbnail, the player panels, the names and the tags from one record. Without a
    // record, only the player panels and the names are emptied. Positions are not set here:
    // playerInfoDirty leaves them to normalUpdate(), since the panel is still animated.
    if (!record) {
        for (int j = 0; j < kPlayers; ++j) {
            mydataShowLayer(playerPanels[j], false);
            mydataShowLayer(playerPanelsShown[j], false);
            if (ownNames[j]) ownNames[j]->clear();
            if (everyoneNames[j]) everyoneNames[j]->clear();
        }
        return;
    }
    Flitmark::LayerHandle thumbnail = layer("thumbnail");
    Flitmark::LayerHandle info = layer("playerinfo");
    const int32_t kind = record->getStyle();
    const int32_t code = record->getLayout();
    const int32_t count = playersOfCode(code);
    mydataSelectImage(thumbnail, "thumbnail_bg", kind == 1 || kind == 5 ? 1 : kind == 2 ? 2 : kind == 3 ? 3 : 0);

    char cast[40];
    for (int j = 0; j < kPlayers; ++j) {
        const PlayerData* player = record->getPlayer(j);
        std::snprintf(cast, sizeof cast, "thumbnail_chara0%d", j);
        if (!player || !player->isValid()) {
            showCast(thumbnail, cast, false);
            continue;
        }
        const int32_t c = player->getCharacter();
        // Pictures 3 and 8 are left out of the numbering: characters 1-2 keep their number, 3-6
        // move up one, 7-23 move up two and others get 0. Character 6 gives 7 and character 7
        // gives 9.
        int32_t picture = c == 1 || c == 2 ? c : c >= 3 && c <= 6 ? c + 1 : c >= 7 && c <= 23 ? c + 2 : 0;
        const bool replaced = code == 0 || (code >= 1 && code <= 3 && j >= 1) || (code == 4 && j >= 2);
        // The two gaps are used here: for the players picked out above, picture 2 becomes 3 and
        // picture 7 becomes 8.
        if (replaced && (picture == 2 || picture == 7)) ++picture;
        mydataSelectImage(thumbnail, cast, picture);
        showCast(thumbnail, cast, true);
    }

    int32_t people = 0;
    for (int j = 0; j < count; ++j) {
        const PlayerData* player = record->getPlayer(j);
        if (player && !player->isComputer()) ++people;
    }
    // people - 1 is used as a row index below, so it must be at least 1 even for a record with
    // computer players only.
    if (people == 0 || count == 0) people = 1;

    for (int j = 0; j < kPlayers; ++j) {
        mydataShowLayer(playerPanels[j], false);
        mydataShowLayer(playerPanelsShown[j], false);
        int32_t logo = j;
        if (kind == 5) {
            const int32_t group = record->getPlayerSlot(j);
            const int32_t computer = record->getPlayerComLevel(j);
            if (computer == 0) logo = group;
            else if (computer >= 8) logo = 8;
            else logo = 8 + group * (group - 1) / 2 + computer;
        } else if (j >= people) {
            // People keep their own number as logo and computer players get theirs from the table:
            // with one person, player 2 gets logo 11.
            logo = kComputerLogo[people - 1][j];
        }
        mydataSelectImage(playerPanels[j], "player_logo", logo);
        mydataSelectImage(playerPanelsShown[j], "player_logo", logo);
        if (j < count) {
            mydataShowLayer(playerPanelsShown[j], true);
            popupPlay(playerPanelsShown[j], "in");
            showCast(playerPanelsShown[j], "win", record->testPlayerMark(&j));
        }
    }
    playerInfoDirty = 1;

    for (int j = 0; j < kPlayers; ++j) {
        SystemTextControl* own = ownNames[j];
        SystemTextControl* everyone = everyoneNames[j];
        if (own) own->clear();
        if (everyone) everyone->clear();
        const PlayerData* player = record->getPlayer(j);
        if (j < count && player) {
            copyName(nameText[j], player->getName());
            // Both controls were cleared above and only the one of the current list is filled, so
            // the names of the two lists never lie on top of each other.
            SystemTextControl* text = subList == 0 ? own : everyone;
            setText(text, owner, nameText[j]);
            if (text) text->visible = 0;
        }
        if (!player || !player->isValid()) continue;
        int32_t k = player->getTeam();
        // An unexpected team falls back to flag 0 so that the picture index stays in range.
        if (k < 0 || k > 4) k = 0;
        const char* suffix[2] = {"", "_a"};
        for (int variant = 0; variant < 2; ++variant) {
            // The casts ending in "_a" belong to the own list and the plain ones to everyone's.
            // Exactly one variant is shown.
            const bool shown = (variant == 1) == (subList == 0);
            for (const char* part : {"_flag_shadow", "_flag"}) {
                std::snprintf(cast, sizeof cast, "name%d%s%s", j, part, suffix[variant]);
                if (shown) mydataSelectImage(info, cast, k);
                showCast(info, cast, shown);
            }
        }
    }

    const int32_t rule = record->isBlazeRule();
    const int32_t r = rule == 0 || rule == 1 ? rule : 0;
    mydataSelectImage(thumbnail, "logo_big", r);
    mydataSelectImage(thumbnail, "logo_big_shadow", r);
    for (const char* name : {"logo_smale", "logo_smale_shadow"}) {
        mydataSelectImage(thumbnail, name, modePicture(kind));
        showCast(thumbnail, name, true);
    }

    int32_t minutes = record->getMinutes(), seconds = record->getSeconds();
    // Only two digits are there for the minutes, so anything longer stops at 99:59.
    if (minutes >= 100) minutes = 99, seconds = 59;
    const int32_t digits[4] = {minutes / 10, minutes % 10, seconds / 10, seconds % 10};
    static const char* const kTime[4] = {"time_m10", "time_m1", "time_s10", "time_s1"};
    for (int i = 0; i < 4; ++i) {
        mydataSelectImage(thumbnail, kTime[i], digits[i]);
        showCast(thumbnail, kTime[i], true);
    }

    const int32_t tags[2] = {internetUserTagFrame(record->getTagA()), internetUserTagFrame(record->getTagB())};
    for (int t = 0; t < 2; ++t) {
        const char* name = t == 0 ? "userinfo_window_tag0" : "userinfo_window_tag1";
        for (int list = 0; list < 2; ++list) {
            Flitmark::LayerHandle user = layer(userInfoLayer(list));
            // A negative frame means that there is no tag, and the cast is hidden. Both lists'
            // layers are set, so switching the list finds the right state.
            if (tags[t] >= 0) mydataSelectImage(user, name, tags[t]);
            showCast(user, name, tags[t] >= 0);
        }
    }

    const int32_t animation = code >= 1 && code <= 4 ? code : 0;
    // Layout code 2 plays "in_2p_com" for the first replay after open() and "on_2p_com" for each
    // later one. Codes outside 1-4 use the one-player animation.
    const char* name = kInfoAnimations[infoIntroPlayed ? 1 : 0][animation];
    infoIntroPlayed = 1;
    popupPlay(thumbnail, name);
    popupPlay(info, name);

    if (subList == 1 && radioManager) {
        char16_t poster[ReplayToukouData::kPosterUnits] = {};
        record->getPosterName(poster, ReplayToukouData::kPosterUnits);
        if (poster[0]) {
            std::copy(poster, poster + ReplayToukouData::kPosterUnits, posterText);
            posterText[17] = u'\0';
        } else {
            // A replay without a poster name shows the name of its first player instead.
            const PlayerData* first = record->getPlayer(0);
            copyName(posterText, first ? first->getName() : nullptr);
        }
        setText(posterName, owner, posterText);
    }
}

void MydataKansyou_Replay_Tab::showNameWindows(bool own)
{
    Flitmark::LayerHandle info = layer("playerinfo");
    char cast[40];
    for (int j = 0; j < kPlayers; ++j) {
        for (const char* part : {"_window_shadow", "_window", "_flag_shadow", "_flag"}) {
            std::snprintf(cast, sizeof cast, "name%d%s", j, part);
            // The two sets of name windows are switched against each other. open() calls this
            // before showReplayInfo(), which then sets the flags again for the players that are
            // valid.
            showCast(info, cast, !own);
            std::snprintf(cast, sizeof cast, "name%d%s_a", j, part);
            showCast(info, cast, own);
        }
    }
}

void MydataKansyou_Replay_Tab::placePlayerPanels()
{
    if (isStorageBusy()) return;
    Flitmark::LayerHandle info = layer("playerinfo");
    char anchor[16];
    for (int j = 0; j < kPlayers; ++j) {
        std::snprintf(anchor, sizeof anchor, "pos_player%d", j);
        moveOnto(playerPanels[j], "null_player", info, anchor);
        moveOnto(playerPanelsShown[j], "null_player", info, anchor);
    }
    Flitmark::LayerHandle thumbnail = layer("thumbnail");
    // The panels are placed each frame as long as the thumbnail is still animated. Once it has
    // ended, the last placement holds and the work stops until the next replay is shown.
    if (!thumbnail || thumbnail->ended()) playerInfoDirty = 0;
}

void MydataKansyou_Replay_Tab::showPosterInfo()
{
    // Posting data exists for everyone's list only. This runs while playerInfoDirty is set, so the
    // date and time follow the panel until its animation has ended.
    if (subList != 1) {
        clearMessage(postDate);
        return;
    }
    const ReplayToukouData* record = cursorRecord();
    if (!record) {
        clearMessage(postDate);
        clearMessage(postTime);
        return;
    }
    putMessage(postDate, postDateCast, record->getPostedDate(), postDateOffset);
    if (!radioManager) {
        clearMessage(postTime);
        return;
    }
    char ascii[8];
    // The remainders keep each part to two digits, so the text fits the small buffer whatever the
    // record holds.
    std::snprintf(ascii, sizeof ascii, "%02d:%02d", record->getPostedHour() % 100, record->getPostedMinute() % 100);
    for (int i = 0; i < 8; ++i) timeText[i] = static_cast<char16_t>(ascii[i]);
    putMessage(postTime, postTimeCast, timeText, postTimeOffset);
}
