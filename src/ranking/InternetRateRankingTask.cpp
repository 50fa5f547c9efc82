/*
 * Downloads the rate ranking lists one after another and shows the chosen one as rows, next to a
 * player window with the details of the entry under the cursor. The constructor builds the layers
 * and texts and starts the in animation; update() then carries the work frame by frame: it reveals
 * and refills rows, loads icons, reports the end of the in or out animation and advances
 * stepDownload(). Finished downloads pass through lists into tabs, which holds count, scroll
 * position and cursor per list, and fillRows() and moveCursor() draw from there. Input goes either
 * to the tab selector or to the list, as tabFocus says, and is ignored while a download is
 * running. Animations started with a press request come back through onPressFinished(), which
 * finishes the step they began. The ranking manager must already hold a list buffer, otherwise the
 * download ends in the failure popup.
 */
#include "ranking/InternetRateRankingTask.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResText.h"
#include "graphic/TextCodes.h"
#include "graphic/TextWriter.h"
#include "lobby/InternetTextIds.h"
#include "lobby/LobbySceneParts.h"
#include "menu/CommonInput.h"
#include "menu/CursorTable.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/InternetMargeMyIcon.h"
#include "menu/InternetMyIconTask.h"
#include "menu/InternetShowDigits.h"
#include "menu/MenuText.h"
#include "menu/PlayerIconResource.h"
#include "menu/PopupController.h"
#include "menu/PopupFactory.h"
#include "menu/PopupLayer.h"
#include "menu/SystemTextControl.h"
#include "online/MatchProfile.h"
#include "online/NetworkManager.h"
#include "online/NetworkRankingManager.h"
#include "online/RankingList.h"
#include "online/Ranking_Win.h"
#include "platform/SysTime.h"
#include "ranking/OnlineScreenRoutines.h"
#include "ranking/RateListData.h"
#include "ranking/RateRankingParts.h"
#include "ranking/RateUserData.h"
#include "runtime/PlayerTable.h"
#include "runtime/SaveIconBase.h"
#include "runtime/SoundSystemXAudio2.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kRankArchive = "internet/rateranking.narc";
constexpr const char* kRankScene = "rateranking";
constexpr const char* kRankNetworkTable = "vost/text/network/networkJapanese.mtx";
constexpr const char* kRankPopTable = "vost/text/network/networkpopJapanese.mtx";
constexpr uint8_t kRankTextLayer = 20;
constexpr int32_t kRankGuideCaption = 18;  // profile, return, decision
constexpr int32_t kRankSeGroup = 1;  // request kind 1: sound-effect group 2 alone
constexpr int32_t kRankSeCursor = 75;
constexpr int32_t kRankSeDecide = 72;
constexpr int32_t kRankSeBack = 73;
// Created in this order by the constructor, so a position here is the popup index that showPopup()
// and onPopupClosed() use.
constexpr int32_t kRankCommonPopups[InternetRateRankingTask::kPopups] = {9, 14, 38};
constexpr int32_t kRankMessageList = 11;
constexpr int32_t kRankMessageEmpty = 23;
// Added to the entry's rank, which showPlayer() limits to 1-60: rank 1 takes text 211 and rank 60
// text 270.
constexpr int32_t kRankGradeTextBase = 210;
// Walked from the front up to lastTab, so without a known home region the walk ends after lists 0
// and 1.
constexpr int32_t kRankRequestOrder[InternetRateRankingTask::kTabs] = {0, 1, 2, 3};

constexpr const char* kRankListName = "list";
constexpr const char* kRankBadgeName = "new";
// playScreen() plays these together, and the screen counts as in or out once none of them is still
// playing.
constexpr const char* kRankScreenLayers[] = {"message_window", "player_window", "setting_panel", "touroku_panel",
                                         "index_rateranking"};
constexpr const char* kRankRowIconCasts[3] = {"dummy_playericon_bg_list", "dummy_playericon_chara_list",
                                          "dummy_playericon_frame_list"};
// The first three follow the icon part numbers; the fourth is shown along with whichever part
// arrives, so its position matters to onIconPartLoaded().
constexpr const char* kRankIconCasts[4] = {"dummy_playericon_bg", "dummy_playericon_chara", "dummy_playericon_frame",
                                       "dummy_playericon"};
constexpr const char* kRankIconTextures[3] = {"dummy_playericon_bg_m", "dummy_playericon_chara_m",
                                          "dummy_playericon_frame_m"};
constexpr const char* kRankCountCasts[6] = {"touroku_num0", "touroku_num1", "touroku_num2",
                                        "touroku_num3", "touroku_num4", "touroku_num5"};
// Rank, home region, league (table texts) and rating of the player window.
constexpr const char* kRankPlayerCasts[4] = {"danni_sysfont", "syusinti_sysfont", "syozoku_sysfont", "reito_sysfont"};
// Indexed by the entry's league mark type, 0 to 5; showPlayer() checks the upper bound before it
// reads here.
constexpr const char* kRankLeaguePoses[6] = {"typ_icon1", "typ_icon2", "typ_icon3", "typ_icon4", "typ_icon5", "typ_icon6"};
constexpr char16_t kRankDash[] = u"-";

// Every move arrives as a direction: entry 0 leads to entries 1-4 and the screen puts the
// cursor back.
constexpr CursorTableEntry kRankCursorEntries[] = {
    {"home", 1, 2, 3, 4, 1, 1, 1, 1, 29},
    {"up", -1, -1, -1, -1, 0, 0, 0, 0, 29},
    {"down", -1, -1, -1, -1, 0, 0, 0, 0, 29},
    {"left", -1, -1, -1, -1, 0, 0, 0, 0, 29},
    {"right", -1, -1, -1, -1, 0, 0, 0, 0, 29},
};
constexpr CursorTable kRankCursorTable = {kRankCursorEntries, 5};

// A missing layer gives an empty cast handle, so lookups can be chained and the result tested once
// at the end.
Flitmark::CastHandle rankCastOf(const Flitmark::LayerHandle& layer, const char* name)
{
    return layer ? layer->findCast(name) : Flitmark::CastHandle();
}

void rankSetCastHidden(const Flitmark::LayerHandle& layer, const char* name, bool hidden)
{
    if (Flitmark::CastHandle cast = rankCastOf(layer, name)) cast->setHidden(hidden ? 1 : 0);
}

// Drops the message and resets the writer as well, since the two hold their state separately. A
// null text is accepted.
void rankClearText(MessageManager* text)
{
    if (!text) return;
    text->setMessageText(nullptr, nullptr);
    if (TextWriter* writer = text->writer()) writer->reset();
}

// A text manager of a cast, on a font of the cast's text area, its table loaded when given.
MessageManager* rankCastText(TaskBase* owner, const Flitmark::LayerHandle& layer, const char* castName, int32_t area,
                         int32_t fontType, const char* table)
{
    // The text manager is created as a child of the owner and ends with it, so callers keep the
    // pointer but don't delete it.
    auto* text = new MessageManager(owner, 1, 0);
    text->layer = kRankTextLayer;
    if (TextWriter* writer = text->writer()) writer->layer = kRankTextLayer;
    Flitmark::CastHandle cast = rankCastOf(layer, castName);
    menuTextLoadFont(text, cast, area, fontType);
    if (table && text->table()) text->table()->load(table);
    return text;
}

// Whether a composer holds the parts of a code already (a byte out of range reads as 0, as
// the composer reads it).
bool iconLoaded(const InternetMargeMyIcon& icon, const uint8_t code[3])
{
    // The code's first two bytes are swapped against the part order: a code of {5, 2, 7} is
    // compared as parts {2, 5, 7}.
    const uint8_t parts[3] = {code[1], code[0], code[2]};
    for (int part = 0; part < 3; ++part) {
        // Without the same fallback to 0 as the composer, a code with an out-of-range byte would
        // never match and its icon would count as new on every check.
        const uint8_t wanted = parts[part] < PlayerIconResource::kPartCount[part] ? parts[part] : 0;
        if (icon.loaded[part] != wanted) return false;
    }
    return true;
}

// A missing or hidden layer counts as done, because it would never report an end and
// screenLayersDone() would wait for it forever.
bool rankLayerDone(const Flitmark::LayerHandle& layer)
{
    return !layer || layer->isHidden() || menuLayerPlayDone(*layer);
}

} // namespace

// The order matters: the scene is loaded before anything looks up its layers, the row layers exist
// before texts attach to their casts, and the home region is given to lists before resetTabs()
// reads it back.
InternetRateRankingTask::InternetRateRankingTask(TaskBase* parent) : CommonPopupOwnerMenuTask(parent)
{
    setCursorTable(&kRankCursorTable);
    inputEnabled = 0;

    lobbySceneLoad(this, kRankArchive, kRankScene);
    rowLayers = new InternetFlitmarkExt(2);
    if (scenePlayer) {
        rowLayers->addList(scenePlayer, kRankListName, kRows, kRankListName);
        rowLayers->addList(scenePlayer, kRankBadgeName, kRows, kRankBadgeName);
    }
    // The rows are copies of one layer, so each is moved to its place by setting its offset cast
    // to the world position of the matching anchor, pos_list0 for row 0 and so on. A row without
    // anchor or offset cast stays where it is.
    const Flitmark::LayerHandle anchors = popupFindLayer(scenePlayer, "list_offset");
    for (int32_t r = 0; r < kRows; ++r) {
        char anchorName[16];
        std::snprintf(anchorName, sizeof anchorName, "pos_list%d", static_cast<int>(r));
        Flitmark::CastHandle anchor = rankCastOf(anchors, anchorName);
        Flitmark::CastHandle offset = rankCastOf(rowLayers->getLayer(kRankListName, r), "null_list_offset");
        if (anchor && offset) {
            float position[2];
            popupCastWorldPosition(anchor, position);
            flitSetCastTransform(offset, position, nullptr);
        }
        if (Flitmark::LayerHandle badge = rowLayers->getLayer(kRankBadgeName, r)) badge->setHidden(true);
    }

    for (int32_t i = 0; i < kPopups; ++i) popups[i] = popupCreateCommon(kRankCommonPopups[i], this);
    popupCount = kPopups;
    // Sets pendingScreen, which holds back the download's first step until the in animation has
    // ended.
    playScreen(true);
    showCount(0);

    const Flitmark::LayerHandle window = popupFindLayer(scenePlayer, "player_window");
    // Character and name stay hidden until showPlayer() has an entry to take their pictures from.
    rankSetCastHidden(window, "chara", true);
    rankSetCastHidden(window, "chara_name", true);
    playerName = new SystemTextControl();
    playerName->attach(window, "sysfont0", 0);
    playerName->drawLayer = kRankTextLayer;
    // The first three show messages from the text table; the fourth shows the rating as a ready
    // string and so needs no table.
    for (int i = 0; i < 3; ++i) playerTexts[i] = rankCastText(this, window, kRankPlayerCasts[i], 2, 3, kRankPopTable);
    playerTexts[3] = rankCastText(this, window, kRankPlayerCasts[3], 4, 3, nullptr);
    const Flitmark::LayerHandle message = popupFindLayer(scenePlayer, "message_window");
    messageText = rankCastText(this, message, "sysfont0", 1, -1, kRankNetworkTable);

    icons = new InternetMyIconTask(this);
    // Icon 0 belongs to the player window and icon r + 1 to row r. This offset is repeated
    // wherever a row's icon is fetched.
    InternetMyIconEntry entries[1 + kRows];
    entries[0].size = 1;
    // The screen listens to icon 0 alone: the player window's parts are put in as texture
    // overrides by onIconPartLoaded(), while row icons are given a cast through setIcon().
    entries[0].listener = this;
    for (int part = 0; part < 3; ++part) {
        // The member keeps -1 for a texture that was not found, which onIconPartLoaded() tests;
        // the byte copy for the icon task turns the same -1 into 255.
        iconTextures[part] = project ? project->findTextureIndex(kRankIconTextures[part]) : -1;
        entries[0].ownerData[part] = static_cast<uint8_t>(iconTextures[part]);
    }
    for (int32_t r = 0; r < kRows; ++r) entries[1 + r].size = 3;
    icons->setup(entries, 1 + kRows);
    for (const char* name : kRankIconCasts) rankSetCastHidden(window, name, true);

    for (int32_t r = 0; r < kRows; ++r) {
        const Flitmark::LayerHandle row = rowLayers->getLayer(kRankListName, r);
        rankTexts[r] = rankCastText(this, row, "list_sysfont0", 4, -1, nullptr);
        ratingTexts[r] = rankCastText(this, row, "list_sysfont2", 4, -1, nullptr);
        nameTexts[r] = new SystemTextControl();
        nameTexts[r]->attach(row, "list_sysfont1", 0);
        nameTexts[r]->drawLayer = kRankTextLayer;
        for (const char* name : kRankRowIconCasts) rankSetCastHidden(row, name, true);
    }

    guideCaption = kRankGuideCaption;
    whiteBoxVisible = 1;

    lists = new RateListData;
    MatchProfile profile{};
    int32_t home = 0;
    if (const PlayerTableEntry* local = localPlayerEntry()) {
        fillProfileFromPlayerData(profile, local->game, local->net);
        // The prefecture wins over the region when both are set. Without a local player home stays
        // 0, which resetTabs() treats as no known home region.
        home = profile.prefecture != 0 ? profile.prefecture : profile.region;
    }
    lists->setHometown(home);
    resetTabs();
    rowRefill = 1;

    // Stays up while the lists are fetched; stepDownload() closes it when the rows are ready or
    // the time runs out, and puts the failure popup in its place when a list fails.
    showPopup(kPopupWaiting);
    soundLoadSeGroup(kRankSeGroup);
    soundPlayBgm(kBgmOnlineMenu);
}

InternetRateRankingTask::~InternetRateRankingTask()
{
    // The text managers and the icon task are child tasks and end with the screen; the
    // ranking manager and its buffer belong to the league screen.
    delete playerName;
    // The names are attached to casts of the row layers, and the row layers were made from the
    // scene, so they go in that order before the scene is released.
    for (SystemTextControl*& name : nameTexts) {
        delete name;
        name = nullptr;
    }
    delete rowLayers;
    rowLayers = nullptr;
    lobbySceneRelease(this);
    delete lists;
    lists = nullptr;
}

// Prefers the prefecture to the region, as the constructor does. Both must choose alike, or the
// region lists would be requested for another region than the one the tabs show.
int32_t InternetRateRankingTask::savedHomeRegion()
{
    const PlayerTableEntry* local = localPlayerEntry();
    if (!local) return 0;
    return local->net.hometownPrefecture != 0 ? local->net.hometownPrefecture : local->net.hometownRegion;
}

void InternetRateRankingTask::resetTabs()
{
    homeRegion = lists->getHometown();
    // Codes outside 1-182 count as no home region. lastTab then falls from 3 to 1, which both ends
    // the download after two lists and keeps changeTab() from reaching the region tabs.
    const bool known = homeRegion >= 1 && homeRegion <= 182;
    lastTab = known ? 3 : 1;
    noHomeRegion = known ? 0 : 1;
    // Counts of 0 make entryAt() give null for every index until refreshTab() has run for a list.
    for (Tab& t : tabs) t = Tab{};
}

// Takes over the numbers of a list that lists has just been filled with, and resets its scroll
// position and cursor.
void InternetRateRankingTask::refreshTab(int32_t list)
{
    if (list < 0 || list >= kTabs) return;
    Tab& t = tabs[list];
    // The count is held to the list's capacity, so later loops over it can't run past the stored
    // entries.
    t.count = std::clamp(lists->getCount(list), 0, RateListData::capacityOf(list));
    t.visible = std::min(t.count, kRows);
    t.ranked = std::max(lists->getRegisteredCount(list), 0);
    t.top = t.cursor = 0;
    // These are the lists requested around the local player, so they open near that entry. The
    // player at index 10 gives top and cursor 8; at index 1 both are 0. If the player isn't in the
    // list it opens at the top.
    if (list == 1 || list == 3) {
        for (int32_t j = 0; j < t.count; ++j) {
            if (!lists->isLocalPlayer(list, j)) continue;
            // The player on the third row even near the end of the list: the rows past
            // its end are left empty.
            t.top = t.cursor = std::max(j - 2, 0);
            break;
        }
    }
}

// Every index goes through this bounds check against the tab's count. Callers take null as an
// empty row or an empty player window.
RateUserData* InternetRateRankingTask::entryAt(int32_t list, int32_t index) const
{
    if (list < 0 || list >= kTabs || index < 0 || index >= tabs[list].count) return nullptr;
    return lists->getEntry(list, index);
}

// -- Download -----------------------------------------------------------------------------------

void InternetRateRankingTask::onEnter() { download = kDownloadStart; }

void InternetRateRankingTask::requestList(int32_t list)
{
    NetworkRankingManager* manager = networkManager ? networkManager->rankingList : nullptr;
    if (!manager || !manager->listBuffer) return;
    // A list that already has a result is not requested again. The manager then stays idle, so the
    // wait step goes straight on with what the buffer holds.
    if (manager->listBuffer[list].result != 0) return;
    manager->listIndex = list;
    // Ranking 0 is the nationwide one, a home region's code its region's; rank 0 asks for the
    // entries around the local player, rank 1 for the top.
    const bool around = list == 1 || list == 3;
    // List 0 asks for the nationwide top, list 1 for nationwide around the player, list 2 for the
    // home region's top and list 3 for the home region around the player.
    const int32_t region = list < 2 ? 0 : savedHomeRegion();
    if (manager->ranking) manager->ranking->requestRanking(region, around ? 0 : 1, kListEntries);
    // The wait step stays until the manager is back at idle, so this has to be set for a new
    // request to be waited for at all.
    manager->state = NetworkRankingManager::kRequested;
}

// Advances at most one state per frame. The normal path is start, then request, wait and next for
// each list, then show and idle. A missing manager or a timeout leads through stalled, and a
// failed list goes directly to idle with its popup.
void InternetRateRankingTask::stepDownload()
{
    NetworkRankingManager* manager = networkManager ? networkManager->rankingList : nullptr;
    switch (download) {
    case kDownloadStalled:
        inputEnabled = 1;
        showPopup(kPopupTooLong);
        download = kDownloadIdle;
        break;
    case kDownloadIdle:
        // Holding the counter at 0 while idle gives the next download its full time limit.
        frameCounter = 0;
        return;
    case kDownloadStart:
        // Waits for the in animation to end and for the network to be free. The time limit already
        // runs during this wait.
        if (pendingScreen == -1 && !(networkManager && networkManager->isBusy())) {
            requestIndex = 0;
            dataReady = 0;
            download = manager ? kDownloadRequest : kDownloadStalled;
        }
        break;
    case kDownloadRequest:
        if (!manager || manager->state == NetworkRankingManager::kIdle) {
            requestedList = kRankRequestOrder[requestIndex];
            requestList(requestedList);
            download = kDownloadWait;
        }
        break;
    case kDownloadWait:
        if (manager && manager->state != NetworkRankingManager::kIdle) break;
        // No list buffer (the league screen did not give one) is a failed download too.
        if (manager && manager->listBuffer && manager->result != 0) {
            lists->fillList(requestedList, manager->listBuffer[requestedList]);
            refreshTab(requestedList);
            download = kDownloadNext;
        } else {
            // Only the rows wait for the waiting logo's least time; a failure is told at once.
            inputEnabled = 1;
            revealing = 1;
            showPopup(kPopupFailed);
            download = kDownloadIdle;
        }
        break;
    case kDownloadNext:
        // Compares the old index and then raises it. With lastTab 1, index 0 leads to another
        // request and index 1 to the show step, so two lists are fetched; with lastTab 3 it is
        // four.
        download = requestIndex++ < lastTab ? kDownloadRequest : kDownloadShow;
        break;
    case kDownloadShow:
        // The counter has run since the start step, so a slow download shows its rows at once and
        // a fast one keeps the waiting popup up for the rest of the least time.
        if (frameCounter >= kLeastWaitFrames) {
            showPopup(-1);
            // Must come before fillRows(), which marks row icons for loading only when the data is
            // ready.
            dataReady = 1;
            // The save icon may be showing now, in which case fillRows() marks no icons; this
            // makes revealRows() fill the rows again once it may run.
            rowsNeedIcons = 1;
            showCount(tabs[tab].ranked);
            fillRows();
            moveCursor(0, !tabFocus);
            download = kDownloadIdle;
            revealing = 1;
        }
        break;
    default:
        break;
    }
    if (download == kDownloadIdle) return;
    // Counts the frames of the whole download, not of one list. The waiting popup is closed here,
    // and the stalled state opens the next popup a frame later.
    if (++frameCounter > kDownloadFrames) {
        showPopup(-1);
        download = kDownloadStalled;
    }
}

// -- Frame --------------------------------------------------------------------------------------

bool InternetRateRankingTask::screenLayersDone() const
{
    for (const char* name : kRankScreenLayers)
        if (!rankLayerDone(popupFindLayer(scenePlayer, name))) return false;
    return true;
}

void InternetRateRankingTask::update()
{
    CommonPopupOwnerMenuTask::update();
    // inputOnce makes this happen a single time. Without it, the input that leave() turns off
    // would be turned on again in the next frame.
    if (screenShown && !inputOnce) {
        inputEnabled = 1;
        inputOnce = 1;
    }
    // The reveal waits while the save icon is shown, because fillRows() marks no row icons during
    // that time.
    if (revealing && dataReady && !saveIconShown()) revealRows();
    // rowRefill is not cleared here, so the rows are refilled frame after frame until
    // onPressFinished() clears it.
    if (rowRefill && !revealing) fillRows();
    loadRowIcons();
    if (messageUpdate) drawMessage();
    if (pendingScreen != -1 && screenLayersDone()) {
        const int32_t ended = pendingScreen;
        // Cleared before the call so that the end is reported once, and before stepDownload() so
        // that a waiting download can start in this same frame.
        pendingScreen = -1;
        onPressFinished(nullptr, ended == 0 ? kPressIn : kPressOut);
    }
    stepDownload();
    if (screenShown) {
        if (playerName) playerName->update();
        for (SystemTextControl* name : nameTexts)
            if (name) name->update();
    }
    const Flitmark::LayerHandle arrows = popupFindLayer(scenePlayer, "arrow_ud02");
    // The in animation has no press request that would lead it on, so its end is watched here and
    // the loop started by hand.
    if (arrows && popupIsCurrent(arrows, "in") && menuLayerPlayDone(*arrows)) popupPlay(arrows, "loop");
}

// -- Rows ---------------------------------------------------------------------------------------

void InternetRateRankingTask::emptyRow(int32_t r)
{
    if (Flitmark::LayerHandle badge = rowLayers->getLayer(kRankBadgeName, r)) badge->setHidden(true);
    // Without clearing the mark, loadRowIcons() would still look at this row and could show an
    // icon in it again.
    iconPending[r] = 0;
    rankClearText(rankTexts[r]);
    rankClearText(ratingTexts[r]);
    if (nameTexts[r]) nameTexts[r]->clear();
    if (InternetMargeMyIcon* icon = icons ? icons->icon(r + 1) : nullptr) icon->visible = 0;
}

// Writes texts and icon marks for the rows of the current tab from its scroll position. It can run
// many times for the same entries, and leaves the slow icon reading to loadRowIcons().
void InternetRateRankingTask::fillRows()
{
    const Tab& t = tabs[tab];
    for (int32_t r = 0; r < kRows; ++r) {
        // Row r shows entry top + r. Near the end of a list that index can pass the count;
        // entryAt() then gives null and the row is emptied.
        const RateUserData* entry = r < t.visible ? entryAt(tab, t.top + r) : nullptr;
        if (!entry || entry->getCharacter() == -1) {
            emptyRow(r);
            continue;
        }
        const Flitmark::LayerHandle row = rowLayers->getLayer(kRankListName, r);
        // The badge is a separate layer, not a cast of the row, so it has to be moved to the row's
        // spot here.
        if (Flitmark::LayerHandle badge = rowLayers->getLayer(kRankBadgeName, r)) {
            Flitmark::CastHandle spot = rankCastOf(row, "pos_new_list");
            Flitmark::CastHandle panel = rankCastOf(badge, "new_panel");
            if (spot && panel) {
                float position[2];
                popupCastWorldPosition(spot, position);
                flitSetCastTransform(panel, position, nullptr);
            }
            badge->setHidden(true);
        }
        Flitmark::CastHandle rank = rankCastOf(row, "list_sysfont0");
        float offset[2];
        Flitmark::CastHandle measured = rank;
        menuCastBoxOffset(offset, measured);
        // Tabs 0 and 1 are the nationwide lists and show the national rank; tabs 2 and 3 show the
        // rank within the region.
        menuTextPutString(rankTexts[r], rank, 0, tab < 2 ? entry->getNationalRankText() : entry->getRegionalRankText(),
                          offset);
        if (nameTexts[r]) nameTexts[r]->setString(this, entry->getName(), 1.0f, 0);
        Flitmark::CastHandle rating = rankCastOf(row, "list_sysfont2");
        measured = rating;
        menuCastBoxOffset(offset, measured);
        menuTextPutString(ratingTexts[r], rating, 0, entry->getRatingText(), offset);
        if (dataReady && !saveIconShown()) {
            iconPending[r] = 1;
            InternetMargeMyIcon* icon = icons ? icons->icon(r + 1) : nullptr;
            // The old icon is hidden at once if it belongs to another code. An icon that already
            // matches stays visible, so repeated fills don't make it blink.
            if (icon && !iconLoaded(*icon, entry->iconCode)) icon->visible = 0;
        }
    }
}

// Works through the marks left by fillRows(). Rows whose icon already matches are finished in the
// same frame; of the others, one is read per frame and the rest keep their marks.
void InternetRateRankingTask::loadRowIcons()
{
    if (!icons) return;
    const Tab& t = tabs[tab];
    bool loadedOne = false;
    for (int32_t r = 0; r < kRows; ++r) {
        if (!iconPending[r]) continue;
        InternetMargeMyIcon* icon = icons->icon(r + 1);
        const RateUserData* entry = r < t.visible ? entryAt(tab, t.top + r) : nullptr;
        if (!icon || !entry) {
            iconPending[r] = 0;
            continue;
        }
        // Reading an icon's parts is the dear part of a row: a fill only marks the rows, and
        // each frame reads one row's new icon (a tab change would otherwise read fifteen
        // parts at once); until then the row shows none rather than the icon of the entry
        // it showed before.
        uint8_t before[3];
        // Kept to see after setIcon() whether the parts really changed; a row that needed no new
        // part doesn't use up this frame's one load.
        std::memcpy(before, icon->loaded, sizeof before);
        if (loadedOne && !iconLoaded(*icon, entry->iconCode)) {
            icon->visible = 0;
            continue;
        }
        icons->setIcon(rankCastOf(rowLayers->getLayer(kRankListName, r), kRankRowIconCasts[0]), r + 1, entry->iconCode);
        icon->visible = 1;
        iconPending[r] = 0;
        loadedOne = loadedOne || std::memcmp(before, icon->loaded, sizeof before) != 0;
    }
}

// Cell 0 is a plain row, 1 the cursor's row while the list has the focus and 2 the local player's
// row.
void InternetRateRankingTask::setHighlight(int32_t r, int32_t image)
{
    const Flitmark::LayerHandle row = rowLayers->getLayer(kRankListName, r);
    popupSetImageCell(rankCastOf(row, "list_panel0"), image);
    popupSetImageCell(rankCastOf(row, "list_panel1"), image);
}

void InternetRateRankingTask::updateArrows()
{
    const Tab& t = tabs[tab];
    const Flitmark::LayerHandle arrows = popupFindLayer(scenePlayer, "arrow_ud02");
    const bool hideUp = tabFocus || t.top < 1;
    // With five rows and 12 entries, the down arrow shows up to top 6 and is hidden at top 7,
    // where the last entry is on screen.
    const bool hideDown = tabFocus || t.top + kRows >= t.count;
    rankSetCastHidden(arrows, "arrow_up_shadow", hideUp);
    rankSetCastHidden(arrows, "arrow_up_panel", hideUp);
    rankSetCastHidden(arrows, "arrow_down_shadow", hideDown);
    rankSetCastHidden(arrows, "arrow_down_panel", hideDown);
}

// Moves the cursor by delta and redraws all rows. A delta of 0 redraws without moving, and focused
// decides whether the cursor's row lights up. Returns false with the cursor unmoved when the list
// is empty or the target lies outside it; callers use that to skip the player window or to change
// the focus.
bool InternetRateRankingTask::moveCursor(int32_t delta, bool focused)
{
    messageUpdate = 1;
    // Drawn first because the message depends on whether the current tab has entries, and the
    // empty case below returns early.
    drawMessage();
    const uint8_t press = delta <= 0 ? kPressRowUp : kPressRowDown;
    Tab& t = tabs[tab];
    if (t.count <= 0) {
        for (int32_t r = 0; r < kRows; ++r) {
            emptyRow(r);
            setHighlight(r, 0);
            popupPlayUnlessCurrent(rowLayers->getLayer(kRankListName, r), "loop_no_data");
        }
        updateArrows();
        return false;
    }
    const int32_t c = t.cursor + delta;
    if (c < 0 || c >= t.count) return false;
    t.cursor = c;
    // Scrolls just far enough to keep the cursor on screen. With top 0, five visible rows and the
    // cursor going from 4 to 5, top becomes 1; going above top makes the cursor's entry the first
    // row.
    if (c < t.top) t.top = c;
    else if (c >= t.top + t.visible) t.top = c - t.visible + 1;
    for (int32_t r = 0; r < kRows; ++r) {
        Flitmark::LayerHandle row = rowLayers->getLayer(kRankListName, r);
        if (r >= t.visible) {
            rowCursor[r] = 0;
            emptyRow(r);
            setHighlight(r, 0);
            popupPlayUnlessCurrent(row, "loop_no_data");
            continue;
        }
        const bool isCursor = t.top + r == t.cursor;
        // focusTabs() reads this to find the lit row, so it has to be kept for every visible row.
        rowCursor[r] = isCursor ? 1 : 0;
        // The cursor's colour wins over the local player's, which comes back when the cursor moves
        // on or the focus goes to the tabs.
        setHighlight(r, isCursor && focused ? 1 : lists->isLocalPlayer(tab, t.top + r) ? 2 : 0);
        if (!isCursor) {
            popupPlayUnlessCurrent(row, "loop_off");
            continue;
        }
        // The lit animation is restarted on each move, while unlit rows keep theirs running if it
        // is already the right one.
        if (focused) popupPlay(row, "on");
        else popupPlayUnlessCurrent(row, "loop_off");
        // The end of this animation returns to onPressFinished() as a row press, which fills the
        // rows once more and clears rowRefill.
        if (row) requestLayerHandlePress(row, press);
        rowRefill = 1;
    }
    updateArrows();
    return true;
}

// -- Player window ------------------------------------------------------------------------------

void InternetRateRankingTask::showPlayer(const RateUserData* entry)
{
    // Shows one entry in the player window; null stands for no entry and gives dashes with
    // character and icon hidden. The texts are cleared first, so nothing of the previous entry
    // stays under the new one.
    for (MessageManager* text : playerTexts) rankClearText(text);
    const Flitmark::LayerHandle window = popupFindLayer(scenePlayer, "player_window");
    const Flitmark::LayerHandle league = popupFindLayer(scenePlayer, "league_comp");
    if (!entry) {
        rankSetCastHidden(window, "chara", true);
        rankSetCastHidden(window, "chara_name", true);
        for (int i = 0; i < 4; ++i) {
            Flitmark::CastHandle cast = rankCastOf(window, kRankPlayerCasts[i]);
            menuTextPutStringWrapped(playerTexts[i], cast, kRankDash, kRankTextLayer);
        }
        for (const char* name : kRankIconCasts) rankSetCastHidden(window, name, true);
        return;
    }
    if (playerName) playerName->setString(this, entry->getName(), 1.0f, 0);
    if (league) {
        if (entry->hasLeagueMark()) {
            league->setHidden(false);
            // The mark keeps turning from one entry to the next: only its casts take the
            // first frame of the entry's type.
            popupPlayUnlessCurrent(league, "loop");
            // Types above 5 have no pose in the table and leave the mark's casts as they are.
            if (entry->leagueMarkType <= 5 && scenePlayer)
                scenePlayer->applyAnimationPose(league, kRankLeaguePoses[entry->leagueMarkType], true, 0.0f);
        } else {
            league->setHidden(true);
        }
    }
    // Rank 1-60 and league 1-15 have texts; anything else a service sends shows "-".
    Flitmark::CastHandle rank = rankCastOf(window, kRankPlayerCasts[0]);
    if (entry->rank >= 1 && entry->rank <= 60)
        menuTextPutMessageWrapped(playerTexts[0], rank, 0, kRankGradeTextBase + entry->rank, kRankTextLayer);
    else
        menuTextPutStringWrapped(playerTexts[0], rank, kRankDash, kRankTextLayer);
    Flitmark::CastHandle home = rankCastOf(window, kRankPlayerCasts[1]);
    menuTextPutMessageWrapped(playerTexts[1], home, 0, internetHometownTextId(entry->getHometown()), kRankTextLayer);
    Flitmark::CastHandle affiliation = rankCastOf(window, kRankPlayerCasts[2]);
    if (entry->league >= 1 && entry->league <= 15)
        menuTextPutMessageWrapped(playerTexts[2], affiliation, 0, internetAffiliationTextId(entry->league), kRankTextLayer);
    else
        menuTextPutStringWrapped(playerTexts[2], affiliation, kRankDash, kRankTextLayer);
    Flitmark::CastHandle rating = rankCastOf(window, kRankPlayerCasts[3]);
    menuTextPutStringWrapped(playerTexts[3], rating, entry->getRatingText(), kRankTextLayer);
    const int frame = internetCharaFrame(entry->getCharacter());
    for (const char* name : {"chara", "chara_name"}) {
        Flitmark::CastHandle cast = rankCastOf(window, name);
        popupSetImageCell(cast, frame);
        // A call without an entry hides these casts, so they must be shown again for the next one.
        if (cast) cast->setHidden(0);
    }
    // The parts of this icon are reported to onIconPartLoaded(), which shows the casts; they are
    // not shown here.
    if (InternetMargeMyIcon* icon = icons ? icons->icon(0) : nullptr) icon->setIconCode(entry->iconCode);
}

// The slot is ignored because the screen registered itself as listener for the player window's
// icon alone.
void InternetRateRankingTask::onIconPartLoaded(int32_t, int32_t part, ResTex* texture)
{
    if (part < 0 || part >= 3) return;
    if (scenePlayer && iconTextures[part] >= 0) scenePlayer->setTextureOverride(iconTextures[part], texture, false);
    const Flitmark::LayerHandle window = popupFindLayer(scenePlayer, "player_window");
    rankSetCastHidden(window, kRankIconCasts[part], false);
    // The fourth cast is shown with any part, so the order in which the parts arrive makes no
    // difference.
    rankSetCastHidden(window, kRankIconCasts[3], false);
}

// -- Tab selector, count and message ------------------------------------------------------------

const char* InternetRateRankingTask::tabAnimation(const char* stem)
{
    // The name is built in a member buffer and holds until the next call. Stem "on" on tab 2 gives
    // "on2"; on tab 1 without a home region it gives "on_no_syussin1".
    std::snprintf(tabAnimationName, sizeof tabAnimationName, noHomeRegion ? "%s_no_syussin%d" : "%s%d", stem,
                  static_cast<int>(tab));
    return tabAnimationName;
}

void InternetRateRankingTask::drawTabs(bool highlighted)
{
    const Flitmark::LayerHandle panel = popupFindLayer(scenePlayer, "setting_panel");
    const int h = highlighted ? 1 : 0;
    // Each tab has two neighbouring cells, plain and highlighted: tab 3 uses cell 6 or 7.
    popupSetImageCell(rankCastOf(panel, "tab_txt"), 2 * tab + h);
    Flitmark::CastHandle lit = rankCastOf(panel, "tab_txt1");
    Flitmark::CastHandle plain = rankCastOf(panel, "tab_txt2");
    if (tab < 2) {
        if (lit) lit->setHidden(1);
        if (plain) plain->setHidden(1);
        return;
    }
    // The region tabs add the home region's name. Both casts get the same picture, and the
    // highlight decides which of the two is visible.
    const int32_t picture = rateRankingRegionPicture(homeRegion);
    popupSetImageCell(lit, picture);
    popupSetImageCell(plain, picture);
    if (lit) lit->setHidden(h == 1 ? 0 : 1);
    if (plain) plain->setHidden(h == 0 ? 0 : 1);
}

// Moves the focus from the list to the tab selector. The list keeps its cursor and scroll
// position, so focusList() can return to the same entry.
void InternetRateRankingTask::focusTabs()
{
    tabFocus = 1;
    drawTabs(true);
    showCount(tabs[tab].ranked);
    popupPlay(popupFindLayer(scenePlayer, "setting_panel"), tabAnimation("on"));
    Flitmark::LayerHandle arrows = popupFindLayer(scenePlayer, "setting_arrow");
    if (arrows) {
        arrows->setHidden(false);
        popupPlay(arrows, "in");
        // The end of the arrows' in animation comes back as a row press, and tabFocus then makes
        // onPressFinished() start their loop.
        requestLayerHandlePress(arrows, kPressRowUp);
    }
    if (Flitmark::LayerHandle list = popupFindLayer(scenePlayer, "arrow_ud02")) list->setHidden(true);
    const Tab& t = tabs[tab];
    for (int32_t r = 0; r < kRows; ++r) {
        // The cursor's row alone needs its light taken away; the local player's row gets its own
        // colour back rather than the plain one.
        if (!rowCursor[r]) continue;
        rowCursor[r] = 0;
        setHighlight(r, lists->isLocalPlayer(tab, t.top + r) ? 2 : 0);
        popupPlay(rowLayers->getLayer(kRankListName, r), "loop_off");
    }
    rowRefill = 1;
}

void InternetRateRankingTask::focusList()
{
    // Tried before anything else changes: an empty list returns false, and the focus stays on the
    // tabs with their display untouched.
    if (!moveCursor(0, true)) return;
    tabFocus = 0;
    drawTabs(false);
    showCount(tabs[tab].ranked);
    popupPlay(popupFindLayer(scenePlayer, "setting_panel"), tabAnimation("off"));
    if (Flitmark::LayerHandle arrows = popupFindLayer(scenePlayer, "setting_arrow")) arrows->setHidden(true);
    if (Flitmark::LayerHandle list = popupFindLayer(scenePlayer, "arrow_ud02")) {
        list->setHidden(false);
        popupPlay(list, "in");
    }
    // moveCursor() updated the arrows while tabFocus was still set, which hides both; they have to
    // be worked out again now that the list has the focus.
    updateArrows();
    showPlayer(entryAt(tab, tabs[tab].cursor));
    // An entry counts as seen once it has been shown in the player window; the same pair of calls
    // follows each cursor move.
    lists->setUnseen(tab, tabs[tab].cursor, 0);
}

void InternetRateRankingTask::showCount(int32_t value)
{
    // A service may send any count: below 0 shows 0, above six digits 999999.
    internetShowDigits(popupFindLayer(scenePlayer, "touroku_panel"), kRankCountCasts, 6,
                       std::clamp(value, 0, kShownCountLimit), true);
}

void InternetRateRankingTask::drawMessage()
{
    if (!messageText || !messageText->table()) return;
    // Before the rows are first revealed a count of 0 may just mean that the data isn't here yet,
    // so the empty message waits for screenShown.
    const int32_t id = tabs[tab].count <= 0 && screenShown ? kRankMessageEmpty : kRankMessageList;
    const ResText* table = messageText->table();
    const char16_t* source = table->message(0, id);
    const char16_t* end = table->textEnd();
    size_t n = 0;
    // Leaves one place for the closing zero, which is written at index n even when the text fills
    // the buffer.
    constexpr size_t kLimit = sizeof messageBuffer / sizeof messageBuffer[0] - 1;
    if (source) {
        while (n < kLimit && source + n < end && source[n] != TextCode::kTagTerminator) {
            messageBuffer[n] = source[n];
            // The end tag is copied before the loop stops; the terminator in the loop's condition
            // is left out.
            if (source[n++] == TextCode::kTagEnd) break;
        }
    }
    messageBuffer[n] = 0;
    SysDateTime now;
    sysLocalTime(&now);
    // The date goes into the copy, so the table's own text keeps its place marks for the next
    // call.
    rateRankingFillDate(messageBuffer, n, now.month, now.day);
    Flitmark::CastHandle cast = rankCastOf(popupFindLayer(scenePlayer, "message_window"), "sysfont0");
    menuTextPutStringWrapped(messageText, cast, messageBuffer, kRankTextLayer);
    messageUpdate = 0;
}

// -- In, out and the reveal ---------------------------------------------------------------------

void InternetRateRankingTask::playScreen(bool in)
{
    const char* animation = in ? "in" : "out";
    // update() waits for the screen layers and then reports 0 as the in press and 1 as the out
    // press.
    pendingScreen = in ? 0 : 1;
    messageUpdate = 1;
    for (const char* name : kRankScreenLayers) popupPlayUnlessCurrent(popupFindLayer(scenePlayer, name), animation);
    for (int32_t r = 0; r < kRows; ++r) popupPlayUnlessCurrent(rowLayers->getLayer(kRankBadgeName, r), animation);
    Flitmark::LayerHandle tabArrows = popupFindLayer(scenePlayer, "setting_arrow");
    Flitmark::LayerHandle listArrows = popupFindLayer(scenePlayer, "arrow_ud02");
    // The arrows of the side without focus are hidden, and only the other pair plays.
    if (tabFocus) {
        if (listArrows) listArrows->setHidden(true);
        popupPlayUnlessCurrent(tabArrows, animation);
    } else {
        if (tabArrows) tabArrows->setHidden(true);
        popupPlayUnlessCurrent(listArrows, animation);
    }
    if (Flitmark::LayerHandle league = popupFindLayer(scenePlayer, "league_comp")) {
        popupPlayUnlessCurrent(league, animation);
        // Applied while the league mark is still visible; the mark is then hidden until
        // showPlayer() finds an entry that has one.
        if (in) popupApplyPose(scenePlayer);
        league->setHidden(true);
    }
    if (in) {
        // The rows don't come in with the screen: they stay hidden until the download is done and
        // revealRows() shows them one by one.
        for (int32_t r = 0; r < kRows; ++r)
            if (Flitmark::LayerHandle row = rowLayers->getLayer(kRankListName, r)) row->setHidden(true);
    } else {
        // On the way out the rows are played off one after another by the same routine that
        // brought them in.
        revealing = 1;
    }
    revealIn = in ? 1 : 0;
    // A value below 0 makes the first revealRows() call start with row 0 instead of testing how
    // far a row has played.
    revealCounter = -1;
}

// Called once per frame while revealing. It starts the current row's in or out animation and goes
// on to the next row when that one has passed frame 2, so the rows overlap in a short cascade.
void InternetRateRankingTask::revealRows()
{
    // Repeated through the reveal because the first fill may have come while the save icon was up
    // and marked no icons.
    if (rowsNeedIcons) fillRows();
    if (revealCounter < 0) {
        revealCounter = 0;
    } else {
        // A missing row copy counts as ended.
        const Flitmark::LayerHandle row = rowLayers->getLayer(kRankListName, revealCounter);
        if (!row || row->frame() > 2.0f) ++revealCounter;
    }
    if (revealCounter >= kRows) {
        revealing = 0;
        // Lets update() turn the input on and allows the empty message to be drawn.
        screenShown = 1;
        rowsNeedIcons = 0;
        // Skipped while the screen is going out, since moveCursor() would replace the rows' out
        // animations with their resting ones.
        if (pendingScreen != 1) moveCursor(0, false);
        return;
    }
    const Tab& t = tabs[tab];
    Flitmark::LayerHandle row = rowLayers->getLayer(kRankListName, revealCounter);
    if (!row) return;
    row->setHidden(false);
    const char* stem = revealIn ? "in_" : "out_";
    // Picks the ending by what the row holds: going in, the cursor's row plays "in_on", another
    // filled row "in_off" and a row past the entries "in_no_data".
    const char* kind = revealCounter >= t.visible                                       ? "no_data"
                       : !tabFocus && t.top + revealCounter == t.cursor ? "on"
                                                                                          : "off";
    char name[24];
    std::snprintf(name, sizeof name, "%s%s", stem, kind);
    popupPlayUnlessCurrent(row, name);
}

// -- Input --------------------------------------------------------------------------------------

bool InternetRateRankingTask::onCursorMoved(int32_t direction)
{
    // The result is false on every path, so the table cursor returns to its home entry and the
    // next direction arrives the same way.
    if (download != kDownloadIdle) return false;
    Tab& t = tabs[tab];
    switch (direction) {
    case kUp:
        if (tabFocus) return false;
        soundPlaySe(kRankSeCursor);
        if (moveCursor(-1, true)) {
            popupPlay(popupFindLayer(scenePlayer, "arrow_ud02"), "press_up");
            showPlayer(entryAt(tab, t.cursor));
            lists->setUnseen(tab, t.cursor, 0);
        } else if (input && input->isTriggered(0, kButtonUp)) {
            focusTabs();
        }
        break;
    case kDown:
        if (tabFocus) {
            // An empty list can't take the focus, so down does nothing there and makes no sound.
            if (t.count > 0) {
                soundPlaySe(kRankSeCursor);
                focusList();
            }
            break;
        }
        soundPlaySe(kRankSeCursor);
        if (moveCursor(1, true)) {
            popupPlay(popupFindLayer(scenePlayer, "arrow_ud02"), "press_down");
            showPlayer(entryAt(tab, t.cursor));
            lists->setUnseen(tab, t.cursor, 0);
        }
        break;
    case kLeft:
    case kRight:
        if (!tabFocus) break;
        soundPlaySe(kRankSeCursor);
        changeTab(direction == kLeft ? -1 : 1);
        break;
    default:
        break;
    }
    return false;
}

void InternetRateRankingTask::changeTab(int32_t step)
{
    tab += step;
    // The selection wraps around within 0 to lastTab: with lastTab 1, a step right from tab 1
    // gives 0 and a step left from tab 0 gives 1.
    if (tab < 0) tab = lastTab;
    if (tab > lastTab) tab = 0;
    drawTabs(tabFocus != 0);
    showCount(tabs[tab].ranked);
    fillRows();
    // The new tab keeps its own cursor and scroll position; the row lights up only if the list has
    // the focus.
    moveCursor(0, !tabFocus);
    Flitmark::LayerHandle panel = popupFindLayer(scenePlayer, "setting_panel");
    popupPlay(panel, tabAnimation("next_on"));
    if (panel) requestLayerHandlePress(panel, step < 0 ? kPressTabLeft : kPressTabRight);
    popupPlay(popupFindLayer(scenePlayer, "setting_arrow"), step < 0 ? "press_l" : "press_r");
    rowRefill = 1;
}

// Decide is offered just where it does something: on the tab selector, with entries to enter and
// no popup open. Other buttons are available at all times.
bool InternetRateRankingTask::isButtonAvailable(int32_t kind)
{
    if (kind != kButtonKindDecide) return true;
    return openIndex < 0 && tabFocus && tabs[tab].count > 0;
}

// Starts the out animation and empties the screen. The actual return follows later, when update()
// sees the layers end and onPressFinished() calls requestBack().
void InternetRateRankingTask::leave()
{
    playScreen(false);
    for (int32_t r = 0; r < kRows; ++r) emptyRow(r);
    for (MessageManager* text : playerTexts) rankClearText(text);
    if (playerName) playerName->clear();
    rankClearText(messageText);
    // playScreen() asked for a message redraw, so this has to come after it; otherwise update()
    // would write the message back during the out animation.
    messageUpdate = 0;
    inputEnabled = 0;
}

void InternetRateRankingTask::onButton(int32_t kind, int32_t)
{
    if (kind == kButtonKindDecide) {
        // The same conditions as in isButtonAvailable(), checked again because a pointer release
        // calls this method directly.
        if (!tabFocus || tabs[tab].count <= 0) return;
        Flitmark::LayerHandle panel = popupFindLayer(scenePlayer, "setting_panel");
        popupPlay(panel, tabAnimation("press"));
        // Decide only starts the press animation here; the focus moves to the list when its end
        // arrives as kPressDecide.
        if (panel) requestLayerHandlePress(panel, kPressDecide);
        soundPlaySe(kRankSeDecide);
    } else if (kind == kButtonKindBack) {
        soundPlaySe(kRankSeBack);
        // Back takes two steps from the list: first to the tabs, then out of the screen.
        if (tabFocus) leave();
        else focusTabs();
    }
}

bool InternetRateRankingTask::onPressFinished(const char*, uint8_t value)
{
    Flitmark::LayerHandle tabArrows = popupFindLayer(scenePlayer, "setting_arrow");
    switch (value) {
    // Comes when the screen layers are in, which is before the download starts, so the tabs are
    // normally still empty and the player window shows dashes.
    case kPressIn:
        drawMessage();
        if (!tabFocus) {
            moveCursor(0, true);
            showPlayer(entryAt(tab, tabs[tab].cursor));
            lists->setUnseen(tab, tabs[tab].cursor, 0);
            fillRows();
            popupPlay(tabArrows, "off");
        } else {
            popupPlay(popupFindLayer(scenePlayer, "setting_panel"), tabAnimation("on"));
            rowRefill = 1;
            showPlayer(nullptr);
            popupPlay(tabArrows, "loop");
        }
        // Done now rather than in the constructor, so the guide appears once the screen has come
        // in.
        attachButtonGuide();
        break;
    case kPressOut:
        requestBack();
        break;
    case kPressRows:
        fillRows();
        break;
    case kPressRowUp:
    case kPressRowDown:
    case kPressTabLeft:
    case kPressTabRight:
        popupPlay(tabArrows, tabFocus ? "loop" : "off");
        // Tells row presses from tab presses by their order, so the two tab values must stay above
        // kPressRowDown.
        if (value <= kPressRowDown) popupPlay(popupFindLayer(scenePlayer, "arrow_ud02"), "loop");
        fillRows();
        // The animation has ended and the rows have just been filled, so the refill in every frame
        // can stop.
        rowRefill = 0;
        break;
    case kPressDecide:
        focusList();
        // focusList() set this again through moveCursor(); the press it requested for the cursor's
        // row brings one more fill when it ends.
        rowRefill = 0;
        break;
    default:
        break;
    }
    return false;
}

void InternetRateRankingTask::onPopupClosed(int32_t index, int32_t)
{
    // Once the time limit popup is closed there is nothing to show, so the screen goes out.
    // Closing the other popups has no effect here.
    if (index == kPopupTooLong) leave();
}

void InternetRateRankingTask::rowTarget(int32_t row)
{
    const Tab& t = tabs[tab];
    // Turns a row on screen into a cursor step: row 3 with top 4 is entry 7, so from cursor 5 the
    // step is 2.
    const int32_t delta = row + t.top - t.cursor;
    // Pointing at the row already under the cursor does nothing, unless the tabs have the focus
    // and the row is to take it over.
    if (delta == 0 && !tabFocus) return;
    // A row past the end of the list gives a step that moveCursor() refuses, and the focus then
    // stays where it was.
    if (!moveCursor(delta, true)) return;
    if (tabFocus) focusList();
    showPlayer(entryAt(tab, tabs[tab].cursor));
    lists->setUnseen(tab, tabs[tab].cursor, 0);
    soundPlaySe(kRankSeCursor);
}

// Translates pointer events into the same actions as the buttons. pointerTarget remembers what is
// being touched, and pointerHeld whether the pointer has stayed on the target it first pressed.
void InternetRateRankingTask::onListEvent(int32_t target, int32_t kind)
{
    if (download != kDownloadIdle) return;
    const bool rowHit = target >= kTargetRow0 && target < kTargetRow0 + kRows;
    switch (kind) {
    case kPointerPress:
        pointerTarget = target;
        pointerHeld = 1;
        if (target == kTargetLeft || target == kTargetRight) {
            onCursorMoved(target == kTargetLeft ? kLeft : kRight);
        } else if (target == kTargetTabs && !tabFocus) {
            focusTabs();
            soundPlaySe(kRankSeCursor);
        } else if (rowHit) {
            rowTarget(target - kTargetRow0);
        }
        break;
    case kPointerHold:
        if (target == pointerTarget) {
            // Holding an arrow repeats its move. The sum relies on the four arrow targets counting
            // from 0 in the same order as the directions.
            if (target >= kTargetUp && target <= kTargetRight) onCursorMoved(kUp + target);
        } else {
            pointerTarget = target;
            // Sliding to another target still moves the cursor over rows, but the release no
            // longer counts as a decision.
            pointerHeld = 0;
            if (rowHit) rowTarget(target - kTargetRow0);
        }
        break;
    case kPointerRelease:
        if (pointerHeld && rowHit) onButton(kButtonKindDecide, cursor);
        else if (tabFocus) moveCursor(0, false);
        pointerHeld = 0;
        pointerTarget = -1;
        break;
    // Forgets the touch without deciding anything, unlike a release.
    case kPointerCancel:
        pointerHeld = 0;
        pointerTarget = -1;
        break;
    default:
        break;
    }
}
