/*
 * Shows the club's room list: a row of tabs above a list of rooms, with a panel of rules and marks
 * beside it. The constructor loads the scene, binds the rows and starts the in animation; onEnter
 * then starts a state machine that waits for the network and matching sides, loads the tab and
 * comes to rest in kIdle. Buttons, directions and pointer events move listFocus between tab row
 * and list, change tabs, ask for a reload or pick a room. Leaving stores an exitReason and plays
 * the out animation, and the end of that animation, reported to onPressFinished, chooses the next
 * screen. The states share one wait counter, so a silent network ends in a notice.
 */
#include "lobby/InternetClubSelectTask.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/TextWriter.h"
#include "lobby/ClubSelectList.h"
#include "lobby/InternetClubMatchingTask.h"
#include "lobby/InternetMatchingFace.h"
#include "lobby/InternetMenuStatics.h"
#include "lobby/LobbySceneParts.h"
#include "menu/CursorTable.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/InternetListFilterBlock.h"
#include "menu/InternetMyIconEntry.h"
#include "menu/InternetMyIconTask.h"
#include "menu/InternetShowDigits.h"
#include "menu/MainMenuSeq.h"
#include "menu/PopupController.h"
#include "menu/PopupFactory.h"
#include "menu/PopupLayer.h"
#include "online/NetworkManager.h"
#include "online/NetworkRankingManager.h"
#include "online/RankTable.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr const char* kClubArchive = "internet/club.narc";
constexpr const char* kClubScene = "club";
constexpr const char* kClubFont = "vost/text/network/network_F0Japanese.narc";
constexpr int32_t kSeGroupRequest = 2;
// Counts the lists given to the layer cache in the constructor: "list" plus the four names in
// kInfoLists make 5. Adding a name to kInfoLists means raising this too.
constexpr int32_t kLayerCacheLists = 5;
constexpr int32_t kInfoRows = 9;
constexpr int32_t kNoRoomTagImage = 5;
// The constructor writes the rule record into roomInfo from kRuleRecordOffset, while showRuleTexts
// is handed a pointer 18 bytes further in. Both offsets start from the same constant, so the
// reader follows if the record moves.
constexpr int32_t kRuleBlockOffset = RoomRecord::kRuleRecordOffset + 18;
constexpr int32_t kClubPlayers = 2;

// Indexed by the screen's own popup numbers: popups[i] is created from kPopupIds[i], and showPopup
// and onPopupClosed work with i, not with the id. Reordering this array changes which popup
// kPopupWaiting and the others bring up.
constexpr int32_t kPopupIds[InternetClubSelectTask::kPopups] = {9, 21, 15, 30, 44};
constexpr const char* kInfoLists[] = {"info_panel_num0", "info_panel_num00", "info_panel_num000", "info_panel_txt"};
constexpr const char* kRowAnchors[InternetClubSelectTask::kRows] = {"pos_list0", "pos_list1", "pos_list2",
                                                                    "pos_list3", "pos_list4"};
constexpr const char* kDigitCasts[6] = {"touroku_num0", "touroku_num1", "touroku_num2",
                                        "touroku_num3", "touroku_num4", "touroku_num5"};
constexpr const char* kIconTextures[3] = {"dummy_playericon_bg_ll", "dummy_playericon_chara_ll",
                                          "dummy_playericon_frame_ll"};
// Runs parallel to kIconTextures: the part number reported by onIconPartLoaded picks the texture
// slot from one array and the cast to uncover from the other, so both must keep the same order.
constexpr const char* kIconCasts[3] = {"dummy_playericon_bg0", "dummy_playericon_chara0", "dummy_playericon_frame0"};
constexpr const char* kTabOn[InternetClubSelectTask::kTabs] = {"on0", "on1", "on2", "on3", "on4", "on5"};
constexpr const char* kTabOff[InternetClubSelectTask::kTabs] = {"off0", "off1", "off2", "off3", "off4", "off5"};
constexpr const char* kTabNext[InternetClubSelectTask::kTabs] = {"next_on0", "next_on1", "next_on2",
                                                                 "next_on3", "next_on4", "next_on5"};

// The screen reads raw directions: every move from item 0 leads to an item naming the
// direction, and the screen puts the cursor back on 0.
constexpr CursorTableEntry kDirectionEntries[] = {
    {"none", 1, 2, 3, 4, 1, 1, 1, 1, 0}, {"none", 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"none", 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"none", 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"none", 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr CursorTable kDirectionTable = {kDirectionEntries, 5};

// Without a network manager this is false, so the waiting states pass straight on instead of
// running into the time limit. matchingBusy answers the same way when there is no matching object.
bool networkBusy() { return networkManager && networkManager->isBusy(); }

bool matchingBusy()
{
    InternetMatchingFace* matching = internetMatchingFace();
    return matching && matching->isBusy();
}

NetworkRankingManager* rankingManager() { return networkManager ? networkManager->rankingList : nullptr; }

// A null name gives false, so an arrow whose request was never set does not start a loop.
bool isEither(const char* name, const char* a, const char* b, const char* c)
{
    return name && (std::strcmp(name, a) == 0 || std::strcmp(name, b) == 0 || std::strcmp(name, c) == 0);
}

} // namespace

// Turns the stored choice into a 0-based family: 2 gives 1, and any other value, 0 included, gives
// 0. The way back is family() + 1, which onPressFinished uses when it starts the search, so 0
// becomes 1 and 1 becomes 2.
int32_t InternetClubSelectTask::family() { return clubRuleFamily == 2 ? 1 : 0; }

// Builds the screen with input off and no rooms listed; the rooms come later from load(), once
// onEnter has started the state machine. The scene has to be loaded before the layer cache, the
// rows and the icons, because they look up their layers and textures in scenePlayer.
InternetClubSelectTask::InternetClubSelectTask(TaskBase* parent, MessageManager* const*) : InternetListOwnerBase(parent)
{
    setCursorTable(&kDirectionTable);
    inputEnabled = 0;
    listFocus = false;
    installRankingBuffer();

    lobbySceneLoad(this, kClubArchive, kClubScene);
    layerCache = new InternetFlitmarkExt(kLayerCacheLists);
    layerCache->addList(scenePlayer, "list", kRows, nullptr);
    for (const char* name : kInfoLists) layerCache->addList(scenePlayer, name, kInfoRows, nullptr);

    // roomList and the base's list point to one object. The typed pointer serves this screen and
    // the other serves the base, so the two must be set and cleared together.
    roomList = new ClubSelectList(this);
    list = roomList;
    roomList->delegate = this;
    roomList->decideNotification = true;
    const Flitmark::LayerHandle anchors = popupFindLayer(scenePlayer, "list_offset");
    // A row whose layer or anchor is not found in the scene is still bound, with empty handles.
    // Later code has to allow for that, as load() does when it skips rows without anchors.
    for (int32_t i = 0; i < kRows; ++i) {
        Flitmark::LayerHandle row = layerCache->getLayer("list", i);
        Flitmark::CastHandle offset = row ? row->findCast("null_list_offset") : Flitmark::CastHandle();
        Flitmark::CastHandle anchor = anchors ? anchors->findCast(kRowAnchors[i]) : Flitmark::CastHandle();
        roomList->bindRow(i, row, offset, anchor);
    }
    roomList->setItemCount(0);
    emptyTab = false;
    refreshScrollArrows();

    text = new MessageManager(this, 1, 0);
    text->setFont(kClubFont);

    const Flitmark::LayerHandle info = popupFindLayer(scenePlayer, "info_panel");
    if (info) popupSetImageCell(info->findCast("info_panel_roomtag_txt"), kNoRoomTagImage);
    if (Flitmark::LayerHandle filterIcon = popupFindLayer(scenePlayer, "latencyfilter_icon")) filterIcon->setHidden(true);

    // The texture slots are looked up once, with -1 for one that can't be found. The icon casts
    // stay hidden until onIconPartLoaded delivers their textures, so the dummy pictures do not
    // show.
    for (int part = 0; part < 3; ++part) {
        const ResFlitmarkProject* project = scenePlayer ? scenePlayer->resource() : nullptr;
        iconTextures[part] = project ? project->findTextureIndex(kIconTextures[part]) : -1;
        if (info)
            if (Flitmark::CastHandle cast = info->findCast(kIconCasts[part])) cast->setHidden(1);
    }
    iconTask = new InternetMyIconTask(this);
    InternetMyIconEntry entry;
    entry.size = 0;
    entry.listener = this;
    iconTask->setup(&entry, 1);

    for (const char* name : {"style_icon", "arrow_lr"})
        if (Flitmark::LayerHandle layer = popupFindLayer(scenePlayer, name)) layer->setHidden(true);
    // The panel comes in showing no room, with the marks of no room: NO KEY comes in with it,
    // as an empty tab's load shows it, so a tab shows the same marks at every entry.
    if (Flitmark::LayerHandle key = popupFindLayer(scenePlayer, "roomkey_icon")) {
        key->setHidden(false);
        popupPlay(key, "in_no_key");
    }

    if (filter) filter->ruleFamily = family();
    // popupCount guards the creation, so the popups are not made a second time if they already
    // exist.
    if (popupCount == 0) {
        for (int32_t i = 0; i < kPopups; ++i) popups[i] = popupCreateCommon(kPopupIds[i], this);
        popupCount = kPopups;
        if (popups[kPopupWaiting] && popups[kPopupWaiting]->scenePlayer)
            popups[kPopupWaiting]->scenePlayer->setVisible(false);
    }

    // The record is built and copied into roomInfo first, and the room's options are then stored
    // on top of it at the same address. Swapping the two steps would let the copy overwrite the
    // options.
    RuleConditionRecord rules = {};
    fillMatchRuleRecord(rules, family() == 1, kClubPlayers);
    std::memcpy(roomInfo.bytes + RoomRecord::kRuleRecordOffset, rules.bytes, RuleConditionRecord::kSize);
    // No room data comes from a service here: the rooms carry this cabinet's own rules, as
    // room values, so that a match in one is played under the rules its list shows.
    roomRuleStoreOptions(roomInfo.bytes + RoomRecord::kRuleRecordOffset, family() == 1);
    if (filter) {
        std::memset(filter->name, 0, sizeof filter->name);
        filter->name[0] = u'-';
    }

    hideRuleTexts();
    if (info) popupSetImageCell(info->findCast("info_panel_ingame_mode_txt"), family());
    roomRuleSetupRows(family(), true);
    ruleTextsDirty = true;
    buildInfoPanel(family());
    // Each listed rule starts at its entry's default.
    for (int32_t k = 0; filter && k < roomRuleRowCount && k < InternetListFilterBlock::kRecords; ++k) {
        const int32_t index = roomRuleRows[k].entry;
        if (index < 0 || index >= kRoomRuleEntries) continue;
        const RoomRuleEntry& e = roomRuleTable[index];
        // The values go in as minimum, start value, maximum. A defaultValue of -1 means the entry
        // has no default and starts at its minimum: with minimum 2, default -1 and maximum 8, the
        // record starts at 2.
        filter->records[k] = {e.minimum, e.defaultValue == -1 ? e.minimum : e.defaultValue, e.maximum, 1};
    }
    fillInfoPanel(filter);
    showRuleTexts(roomInfo.bytes + kRuleBlockOffset, family(), true);

    setIconCode();
    internetShowDigits(popupFindLayer(scenePlayer, "touroku_panel"), kDigitCasts, 6, 0, true);
    // Comes after the list, the rows and the popups are set up, since it plays the list in as
    // well. It also asks for the kPressIn report, and without that report inAnimationDone stays
    // false and kShowing can't finish.
    playScreenInOut(true);

    guideCaption = kGuideCaption;
    whiteBoxVisible = 1;
    soundLoadSeGroup(kSeGroupRequest);
    soundPlayBgm(kBgmOnlineMenu);
}

InternetClubSelectTask::~InternetClubSelectTask()
{
    releaseRankingBuffer();
    // The icon task is a child and dies with the screen. The list, the layer cache and the
    // info slots hold layers of the scene: they go before it.
    delete list;
    // One delete is enough because both pointers name the same list, and both are cleared so that
    // neither is left pointing at it.
    list = roomList = nullptr;
    delete layerCache;
    layerCache = nullptr;
    for (InfoRuleSlot& slot : infoSlots) slot.release();
    lobbySceneRelease(this);
}

// Gives the ranking manager a buffer owned by this screen, unless the manager is already marked
// ready with another one. If the allocation fails, the manager gets a null buffer and a ready word
// of 0, so the two never disagree.
void InternetClubSelectTask::installRankingBuffer()
{
    NetworkRankingManager* manager = rankingManager();
    if (!manager || manager->ready == kRankingReadyWord) return;
    // A request under way writes into the buffer it was given once its answer comes: it is
    // dropped before the buffer changes. The buffer before belongs to the screen that put it
    // there, which frees it itself.
    if (manager->state == NetworkRankingManager::kRequested) manager->state = NetworkRankingManager::kIdle;
    rankingBuffer = new (std::nothrow) RankingList[kRankingLists]();
    manager->listBuffer = rankingBuffer;
    manager->ready = rankingBuffer ? kRankingReadyWord : 0;
}

// Detaches the buffer from the manager only if the manager still points at it; a buffer installed
// since then by another screen is left alone. The screen's own memory is freed in either case, and
// a null pointer is fine for delete[].
void InternetClubSelectTask::releaseRankingBuffer()
{
    NetworkRankingManager* manager = rankingManager();
    if (manager && manager->listBuffer == rankingBuffer) {
        // No request may write into the buffer once it is freed.
        if (manager->state == NetworkRankingManager::kRequested) manager->state = NetworkRankingManager::kIdle;
        manager->listBuffer = nullptr;
        manager->ready = 0;
    }
    delete[] rankingBuffer;
    rankingBuffer = nullptr;
}

// Cuts three 8-bit part numbers out of the profile word, from bits 7 to 14, 15 to 22 and 23 to 30.
// A profile of 0x180 gives 3, 0 and 0, since 0x180 >> 7 is 3. The same bytes go to the filter and
// to the icon task, whose answers arrive in onIconPartLoaded.
void InternetClubSelectTask::setIconCode()
{
    const uint32_t profile = playerTable.entries[0].game.profileFlags2;
    const uint8_t code[3] = {static_cast<uint8_t>((profile >> 7) & 0xFF), static_cast<uint8_t>((profile >> 15) & 0xFF),
                             static_cast<uint8_t>((profile >> 23) & 0xFF)};
    if (filter)
        for (int i = 0; i < 3; ++i) filter->profileParts[i] = code[i];
    if (iconTask) iconTask->setIcon(Flitmark::CastHandle(), 0, code);
}

void InternetClubSelectTask::onIconPartLoaded(int32_t, int32_t part, ResTex* texture)
{
    // A part that arrives without a texture leaves its cast hidden. With a texture, the override
    // is set before the cast is uncovered, so the dummy picture does not flash up.
    if (part < 0 || part >= 3 || !texture) return;
    if (scenePlayer && iconTextures[part] >= 0) scenePlayer->setTextureOverride(iconTextures[part], texture, false);
    if (Flitmark::LayerHandle info = popupFindLayer(scenePlayer, "info_panel"))
        if (Flitmark::CastHandle cast = info->findCast(kIconCasts[part])) cast->setHidden(0);
}

void InternetClubSelectTask::showRoomRules()
{
    // A room's rules show only while the cursor is on a room; the tab row shows the standard
    // rules, however the focus came there (up, back, a tab change or a reload).
    const bool noRoom = !listFocus || !roomList || roomList->itemCount == 0;
    showRuleTexts(roomInfo.bytes + kRuleBlockOffset, family(), noRoom);
}

// -- Frame --------------------------------------------------------------------------------

void InternetClubSelectTask::update()
{
    // While the manager is busy the rule rows keep what they show; they are written again
    // once it is idle.
    if (ruleTextsDirty && !networkBusy()) {
        showRoomRules();
        ruleTextsDirty = false;
    }
    if (roomList) {
        roomList->update();
        // A list that has played out (a reload, a tab's load, the way out) shows no names
        // until its rows come in again.
        const bool out = !roomList->lastInOutDirection && !roomList->animating;
        // rowTextsCleared holds last frame's answer, so the names are cleared once when the list
        // has finished going out, not again in every frame it stays out.
        if (out && !rowTextsCleared) roomList->clearRowTexts();
        rowTextsCleared = out;
    }
    // playScreenInOut sets infoRowLayout and onPressFinished clears it, so the rule slots follow
    // their positions while the panel is moving and stand still afterwards.
    if (infoRowLayout)
        for (InfoRuleSlot& slot : infoSlots)
            if (slot.visible) slot.placeOnPosition();
    CommonPopupOwnerMenuTask::update();
    // When a press or in animation has ended, the arrow goes over to its loop. That call sets the
    // pending flag again, but with "loop" as the request, which the test rejects, so the chain
    // stops there. An "out" request is rejected as well and the arrow stays out.
    if (tabArrowPending) {
        Flitmark::LayerHandle arrow = popupFindLayer(scenePlayer, "arrow_lr");
        if (!arrow || menuLayerPlayDone(*arrow)) {
            tabArrowPending = false;
            if (isEither(tabArrowRequest, "press_l", "press_r", "in")) playTabArrow("loop");
        }
    }
    if (listArrowPending) {
        Flitmark::LayerHandle arrow = popupFindLayer(scenePlayer, "arrow_ud02");
        if (!arrow || menuLayerPlayDone(*arrow)) {
            listArrowPending = false;
            if (isEither(listArrowRequest, "press_up", "press_down", "in")) playListArrow("loop");
        }
    }
    stepState();
}

// With sameWait the frame count carries over, so the steps from kEntered to kShowing share one
// time limit. 1000 frames spent in kEntered and 1000 more in kLoading count as 2000 against
// kWaitBoundFrames.
void InternetClubSelectTask::setState(int32_t next, bool sameWait)
{
    screenState = next;
    if (!sameWait) waitFrames = 0;
}

// Call it once for each frame spent waiting, because every call adds a frame to the count. When
// the limit is reached it has already changed the state itself, so the caller must return without
// setting another.
bool InternetClubSelectTask::waitTooLong()
{
    if (++waitFrames < kWaitBoundFrames) return false;
    // The network side has not answered for a minute: the screen comes to rest with the
    // notice instead of waiting for ever. The list keeps what it showed; reload tries again.
    setState(kIdle);
    exitReason = kExitNone;
    inputEnabled = 1;
    // The guide is normally attached by showStep at the first show. If the first load runs out of
    // time, it is attached here instead, and the flag keeps showStep from attaching it again.
    if (!firstShowDone) {
        attachButtonGuide();
        firstShowDone = true;
    }
    if (openIndex != kPopupTimedOut) showPopup(kPopupTimedOut);
    return true;
}

// Runs the current state once a frame and makes at most one step, so even with nothing to wait for
// a load takes several frames. States without a case, such as kIdle, kOut and kLeavingByButton, do
// nothing here and are left by input or by a callback.
void InternetClubSelectTask::stepState()
{
    switch (screenState) {
    case kEntered:
        if (networkBusy()) {
            waitTooLong();
            return;
        }
        inputEnabled = 0;
        if (InternetMatchingFace* matching = internetMatchingFace()) matching->setMatchKind(1);
        setState(kWaitMatching, true);
        reloadWithAnimation = false;
        return;
    case kWaitMatching:
        if (matchingBusy()) {
            waitTooLong();
            return;
        }
        setState(kLoading, true);
        return;
    case kLoading:
        if (networkBusy()) {
            waitTooLong();
            return;
        }
        load();
        return;
    case kClosingWait: {
        PopupController* open = currentPopup();
        // A popup that is still animating is left to finish before showPopup(-1) is called, and
        // the network must be idle as well.
        if ((open && open->isAnimating()) || networkBusy()) {
            waitTooLong();
            return;
        }
        showPopup(-1);
        setState(kShowing, true);
        return;
    }
    case kShowing:
        // The load can be done before the in animation is, so the list waits here for both.
        if (networkBusy() || !inAnimationDone) {
            waitTooLong();
            return;
        }
        showStep();
        // The state goes to rest before the member-left notice opens. The notice's flag is cleared
        // first, so it shows once.
        setState(kIdle);
        if (clubMemberLeftNotice) {
            clubMemberLeftNotice = false;
            showPopup(kPopupMemberLeft);
        }
        return;
    case kReloadDelay:
        // The test is for below zero, so a countdown of 3 takes four frames to reach -1 and the
        // load starts in the fifth. The wait count begins afresh here, because the delay was not
        // time spent waiting for the network.
        if (countdown < 0) {
            setState(kWaitMatching);
            reloadWithAnimation = true;
        } else {
            --countdown;
        }
        return;
    case kRoomChosen:
        if (exitReason == kExitNone) exitReason = kExitRoomChosen;
        setState(kChosenWait);
        return;
    // If the matching side stays busy too long, waitTooLong clears exitReason and returns to
    // kIdle, so the player can choose a room again.
    case kChosenWait:
        if (matchingBusy()) {
            waitTooLong();
            return;
        }
        setState(kGoingOut);
        return;
    case kGoingOut:
        // The state machine ends here. The screen is actually left when the out animation reports
        // kPressOut to onPressFinished.
        playScreenInOut(false);
        setState(kOut);
        return;
    default:
        return;
    }
}

// Fills the list for the current tab: tab 0 gets the placeholder rooms, the other tabs get none
// and show the marks of no room. While the focus is on the tab row the cursor is set to -1,
// meaning no row is selected.
void InternetClubSelectTask::load()
{
    total = tab == 0 ? kPlaceholderRooms : 0;
    // The rooms this load offers: an empty tab before may have blanked their records.
    roomList->putPlaceholderRooms(total);
    roomList->loaded = true;
    roomList->setItemCount(total);
    if (!listFocus) roomList->setCursor(-1, false);
    if (!listFocus)
        for (int32_t v = 0; v < kRows; ++v) roomList->setRowPanelPattern(roomList->rowLayers[v], 0);
    if (tab != 0) {
        emptyTab = true;
        showNoRoom();
        roomList->redrawRows();
        if (filter) {
            std::memset(filter->name, 0, sizeof filter->name);
            filter->name[0] = u'-';
        }
        internetShowDigits(popupFindLayer(scenePlayer, "touroku_panel"), kDigitCasts, 6, 0, true);
    } else {
        emptyTab = false;
        const Flitmark::LayerHandle anchors = popupFindLayer(scenePlayer, "list_offset");
        for (int32_t v = 0; v < kRows && anchors; ++v) {
            if (!roomList->anchorsA[v] || !roomList->anchorsB[v]) continue;
            float position[2];
            popupCastWorldPosition(roomList->anchorsB[v], position);
            flitSetCastTransform(roomList->anchorsA[v], position, nullptr);
        }
    }
    PopupController* open = currentPopup();
    // An open popup, normally the waiting one from onEnter, has to be taken down first. Without
    // one, as after a tab change, the rooms are shown directly. The wait count carries on in both
    // cases.
    setState(open && open->isOpen ? kClosingWait : kShowing, true);
    // After a reload the rows were played out and come back through playInOut in showStep, so
    // their animations are reapplied here only for loads that did not play them out.
    if (!reloadWithAnimation) roomList->reapplyRowAnimations();
}

void InternetClubSelectTask::showNoRoom()
{
    internetShowDigits(popupFindLayer(scenePlayer, "touroku_panel"), kDigitCasts, 6, 0, true);
    if (Flitmark::LayerHandle info = popupFindLayer(scenePlayer, "info_panel")) {
        popupSetImageCell(info->findCast("info_panel_ingame_mode_txt"), family());
        popupSetImageCell(info->findCast("info_panel_roomtag_txt"), kNoRoomTagImage);
    }
    if (Flitmark::LayerHandle filterIcon = popupFindLayer(scenePlayer, "latencyfilter_icon")) filterIcon->setHidden(true);
    if (Flitmark::LayerHandle key = popupFindLayer(scenePlayer, "roomkey_icon")) {
        key->setHidden(false);
        // Jumps to the last frame, so the mark stands in its final pose at once instead of playing
        // in at every change to an empty tab.
        if (popupPlay(key, "in_no_key")) key->setFrame(key->endFrame());
    }
    setIconCode();
    if (Flitmark::LayerHandle style = popupFindLayer(scenePlayer, "style_icon")) {
        style->setHidden(true);
        popupPlay(style, "in_nubi");
    }
    showRuleTexts(roomInfo.bytes + kRuleBlockOffset, family(), true);
}

// Finishes a load. The first time it puts the focus on the tab row and attaches the button guide.
// The cursor is set back to -1 after the rows are drawn, so no room looks selected, and after a
// reload the rows are played in again.
void InternetClubSelectTask::showStep()
{
    if (!firstShowDone) {
        setListFocus(true, false);
        attachButtonGuide();
        firstShowDone = true;
    }
    if (roomList->itemCount > 0) {
        onListCursorMoved(0);
        roomList->setCursor(-1, false);
        roomList->redrawRows();
        refreshScrollArrows();
        roomList->redrawRows();
    }
    if (reloadWithAnimation) {
        roomList->setCursor(-1, false);
        roomList->playInOut(true);
        reloadWithAnimation = false;
    }
    roomList->refreshRows();
}

// -- Focus, tabs and arrows -----------------------------------------------------------------

void InternetClubSelectTask::playLayer(const char* layerName, const char* animation)
{
    popupPlayUnlessCurrent(popupFindLayer(scenePlayer, layerName), animation);
}

// With toPanel the tab row takes the input, otherwise the list does. byButton decides where the
// list cursor starts: 0 selects the first row for a button or direction, while -1 selects none,
// because a pointer names the row itself.
void InternetClubSelectTask::setListFocus(bool toPanel, bool byButton)
{
    // The rules shown follow the focus: the room's in the list, the standard ones on the tab row.
    if (listFocus != !toPanel) ruleTextsDirty = true;
    listFocus = !toPanel;
    roomList->active = listFocus;
    if (toPanel) {
        // The cursor row loses its look; the list keeps its cursor index.
        for (int32_t v = 0; v < kRows; ++v) {
            const Flitmark::LayerHandle& layer = roomList->rowLayers[v];
            if (!roomList->rowHasItem(v)) continue;
            if (v == roomList->cursor && (popupIsCurrent(layer, "on") || popupIsCurrent(layer, "loop_on")))
                popupPlay(layer, "off");
            roomList->setRowPanelPattern(layer, roomList->rowType(roomList->scroll + v, false));
        }
    }
    // A tab number outside the table falls back to the look of tab 0, so the name arrays are never
    // read past their ends.
    const int32_t t = tab >= 0 && tab < kTabs ? tab : 0;
    playLayer("setting_panel", toPanel ? kTabOn[t] : kTabOff[t]);
    playTabArrow(toPanel ? "in" : "out");
    if (toPanel) {
        playListArrow("out");
        return;
    }
    roomList->setCursor(byButton ? 0 : -1, true);
    playListArrow("in");
    refreshScrollArrows();
}

// An "out" that is still running is not interrupted, and one that has ended can't be followed by
// "loop", only by something like "in" or a press. The animation name is kept as a pointer and read
// again in update(), so pass string literals, not a temporary buffer.
void InternetClubSelectTask::playTabArrow(const char* animation)
{
    Flitmark::LayerHandle arrow = popupFindLayer(scenePlayer, "arrow_lr");
    if (!arrow) return;
    const bool outCurrent = popupIsCurrent(arrow, "out");
    if (outCurrent && (!menuLayerPlayDone(*arrow) || std::strcmp(animation, "loop") == 0)) return;
    popupPlay(arrow, animation);
    arrow->setHidden(false);
    tabArrowPending = true;
    tabArrowRequest = animation;
}

void InternetClubSelectTask::playListArrow(const char* animation)
{
    Flitmark::LayerHandle arrow = popupFindLayer(scenePlayer, "arrow_ud02");
    if (!arrow || arrow->isHidden()) return;
    if (!popupIsCurrent(arrow, animation)) popupPlay(arrow, animation);
    listArrowPending = true;
    listArrowRequest = animation;
}

void InternetClubSelectTask::setScrollArrowVisible(int32_t which, bool visible)
{
    Flitmark::LayerHandle arrow = popupFindLayer(scenePlayer, "arrow_ud02");
    if (!arrow) return;
    const char* shadow = which == 0 ? "arrow_up_shadow" : "arrow_down_shadow";
    const char* panel = which == 0 ? "arrow_up_panel" : "arrow_down_panel";
    if (Flitmark::CastHandle cast = arrow->findCast(shadow)) cast->setHidden(visible ? 0 : 1);
    if (Flitmark::CastHandle cast = arrow->findCast(panel)) cast->setHidden(visible ? 0 : 1);
}

// Hides both arrows, then shows those that apply; a list that fits on the rows gets none. With 5
// rows and 8 rooms, scroll 0 shows down only, since 0 + 5 < 8; scroll 3 shows up only, since 3 + 5
// is 8. A cursor of -1 counts as row 0.
void InternetClubSelectTask::refreshScrollArrows()
{
    setScrollArrowVisible(0, false);
    setScrollArrowVisible(1, false);
    if (!roomList || roomList->itemCount < kRows + 1) return;
    const int32_t position = roomList->scroll + (roomList->cursor > 0 ? roomList->cursor : 0);
    if (roomList->scroll + kRows < roomList->itemCount && position < roomList->itemCount - 1)
        setScrollArrowVisible(1, true);
    if (roomList->scroll >= 1) setScrollArrowVisible(0, true);
}

// Steps one tab and wraps round: with six tabs, right from 5 gives 6 and then 0, left from 0 gives
// -1 and then 5. Requests are dropped while a load is about to start. Before onEnter only the tab
// number and its look change, as the entry loads the tab anyway.
void InternetClubSelectTask::selectTab(bool right)
{
    if (screenState == kWaitMatching || screenState == kLoading || tab < 0) return;
    tab = right ? tab + 1 : tab - 1;
    if (tab >= kTabs) tab = 0;
    if (tab < 0) tab = kTabs - 1;
    playLayer("setting_panel", kTabNext[tab]);
    if (screenState != kConstructed) {
        setState(kWaitMatching);
        reloadWithAnimation = false;
    }
    if (listFocus) setListFocus(true, false);
    ruleTextsDirty = true;
    Flitmark::LayerHandle arrow = popupFindLayer(scenePlayer, "arrow_lr");
    if (!(arrow && popupIsCurrent(arrow, "in") && !menuLayerPlayDone(*arrow))) playTabArrow(right ? "press_r" : "press_l");
}

void InternetClubSelectTask::playScreenInOut(bool in)
{
    Flitmark::LayerHandle panel = popupFindLayer(scenePlayer, "setting_panel");
    if (in) {
        if (panel) {
            // Both poses are applied while the panel is being set up and before it is unhidden, so
            // it does not appear in a leftover pose.
            FlitmarkScenePlayer::applyPoseToLayer(panel, "loop_off0", 0.0f);
            FlitmarkScenePlayer::applyPoseToLayer(panel, "in_set", 0.0f);
            panel->setHidden(false);
        }
        popupPlay(panel, "in");
        playLayer("info_panel", family() == 1 ? "in_blaze" : "in_nubi2");
    } else {
        popupPlay(panel, "out");
        playLayer("info_panel", "out");
        if (Flitmark::LayerHandle filterIcon = popupFindLayer(scenePlayer, "latencyfilter_icon")) {
            popupPlay(filterIcon, "out");
            filterIcon->setHidden(false);
        }
        Flitmark::LayerHandle key = popupFindLayer(scenePlayer, "roomkey_icon");
        // The way out has to match the way in: a key mark that came in with "in_key" leaves with
        // "out_key", anything else with "out_no_key".
        popupPlay(key, popupIsCurrent(key, "in_key") ? "out_key" : "out_no_key");
        popupPlay(popupFindLayer(scenePlayer, "style_icon"), "out_nubi");
    }
    playLayer("index_club", in ? "in" : "out");
    playLayer("touroku_panel", in ? "in" : "out");
    popupPlay(popupFindLayer(scenePlayer, "arrow_ud02"), "out");
    playTabArrow(in ? "in" : "out");
    // This request ties the animation to the state machine: its end comes back through
    // onPressFinished as kPressIn or kPressOut, which either lets kShowing go on or leaves the
    // screen.
    requestLayerPress(scenePlayer, "setting_panel", in ? kPressIn : kPressOut);
    roomList->playInOut(in);
    emptyTab = roomList->itemCount == 0;
    infoRowLayout = true;
}

// -- Input ------------------------------------------------------------------------------------

bool InternetClubSelectTask::listBusy() const { return roomList->animating; }

void InternetClubSelectTask::moveUp()
{
    if (!listFocus) return;
    // A cursor of 0 or -1 with no scroll is the top of the list, where moving up means leaving it
    // for the tab row.
    if (roomList->cursor <= 0 && roomList->scroll == 0) {
        // Held up stays in the list; a fresh press leaves it for the panel.
        if (movedByRepeat) return;
        setListFocus(true, false);
        soundPlaySe(kSeCursor);
        return;
    }
    soundPlaySe(kSeCursor);
    if (roomList->scroll + roomList->cursor - 1 < 0) return;
    if (!roomList->moveCursor(InternetListObject::kUp)) playListArrow("press_up");
    refreshScrollArrows();
    ruleTextsDirty = true;
}

void InternetClubSelectTask::moveDown()
{
    if (!listFocus) {
        if (roomList->itemCount > 0 && screenState == kIdle && !listBusy()) {
            soundPlaySe(kSeCursor);
            setListFocus(false, true);
            onListCursorMoved(0);
            refreshScrollArrows();
        }
        return;
    }
    // At the last room nothing moves and no sound plays: with 8 rooms, scroll 3 and cursor 4 give
    // 3 + 4 + 1 = 8, which is not below the count.
    if (roomList->scroll + roomList->cursor + 1 >= roomList->itemCount) return;
    if (!roomList->moveCursor(InternetListObject::kDown)) playListArrow("press_down");
    refreshScrollArrows();
    soundPlaySe(kSeCursor);
    ruleTextsDirty = true;
}

bool InternetClubSelectTask::onCursorMoved(int32_t newCursor)
{
    switch (newCursor) {
    case kMoveUp: moveUp(); break;
    case kMoveDown: moveDown(); break;
    case kMoveLeft:
    case kMoveRight:
        if (!listFocus) {
            soundPlaySe(kSeCursor);
            selectTab(newCursor == kMoveRight);
        }
        break;
    default: break;
    }
    // The cursor of the direction table always goes back to its centre.
    return false;
}

// Starts the way out at once, without the matching wait that a chosen room goes through. Input is
// switched off so that no second press can start another exit while the animation runs.
void InternetClubSelectTask::leaveByButton(int32_t reason, int32_t sound)
{
    if (exitReason == kExitNone) exitReason = reason;
    setState(kLeavingByButton);
    playScreenInOut(false);
    inputEnabled = 0;
    soundPlaySe(sound);
}

void InternetClubSelectTask::onButton(int32_t kind, int32_t)
{
    switch (kind) {
    case kButtonKindDecide:
        if (!listFocus) {
            if (roomList->itemCount > 0 && screenState == kIdle && !listBusy()) {
                setListFocus(false, true);
                soundPlaySe(kSeDecide);
            }
        } else if (screenState == kIdle && !listBusy() && roomList->pressCursor()) {
            inputEnabled = 0;
            soundPlaySe(kSeDecide);
        }
        return;
    case kButtonKindBack:
        if (listFocus) {
            setListFocus(true, false);
            soundPlaySe(kSeCancel);
            return;
        }
        // leaveByButton keeps a reason that is already set, so back writes its own first and wins
        // over an earlier one.
        exitReason = kExitBack;
        leaveByButton(kExitBack, kSeCancel);
        return;
    case kButtonKindKey2:
        if (currentPopup()) return;
        leaveByButton(kExitRoomMaking, kSeDecide);
        return;
    case kButtonKindKey3:
        if (screenState != kIdle) return;
        soundPlaySe(kSeDecide);
        if (listFocus) setListFocus(true, false);
        // The list plays out during this delay, and kReloadDelay then starts the load with
        // reloadWithAnimation set, so the rows play back in.
        countdown = kReloadCountdown;
        setState(kReloadDelay);
        roomList->active = false;
        roomList->playInOut(false);
        return;
    default:
        return;
    }
}

bool InternetClubSelectTask::isButtonAvailable(int32_t kind)
{
    if (kind != kButtonKindBack || listFocus) return true;
    const PopupController* popup = currentPopup();
    if (popup && popup->isOpen) return true;
    return roomList && roomList->itemCount > 0;
}

int32_t InternetClubSelectTask::requestPage(int32_t direction) { return direction == 1 ? -2 : -1; }

void InternetClubSelectTask::onListDecide(int32_t)
{
    // This comparison depends on the order of the state enum: states from kChosenWait upward no
    // longer accept a decide. Keep that in mind when adding a state.
    if (screenState >= kChosenWait) return;
    if (exitReason == kExitNone) exitReason = kExitRoomChosen;
    inputEnabled = 0;
    setState(kRoomChosen);
}

void InternetClubSelectTask::onListCursorMoved(int32_t) { roomList->redrawRows(); }

void InternetClubSelectTask::onListEvent(int32_t row, int32_t event)
{
    if (row < 0 || row > kAreaDown) return;
    // Areas up to kAreaTabLeft are handled by the base, with the scroll arrows refreshed
    // afterwards for real rows. The panel area takes the focus back when the pointer passes over
    // it, and the remaining ones act as up and down moves.
    if (row <= kAreaTabLeft) {
        InternetListOwnerBase::onListEvent(row, event);
        if (row < kRows) refreshScrollArrows();
        return;
    }
    if (row == kAreaPanel) {
        if (event == kEventCursorOver && listFocus) {
            setListFocus(true, false);
            soundPlaySe(kSeCursor);
        }
        return;
    }
    onCursorMoved(row == kAreaUp ? kMoveUp : kMoveDown);
}

void InternetClubSelectTask::onExtraButton(int32_t area)
{
    // Area 0 goes right and area 1 goes left. While the list has the focus, the press just returns
    // to the tab row, so changing the tab takes another one.
    if (!listFocus) {
        if (area != 0 && area != 1) return;
        soundPlaySe(kSeCursor);
        selectTab(area == 0);
        return;
    }
    setListFocus(true, false);
    soundPlaySe(kSeCursor);
}

// Lets the pointer go straight from the tab row to a room: if the list is at rest and has rooms,
// the focus moves there first and the row is then accepted. The cursor stays at -1 here, leaving
// the selection to the row's own event.
bool InternetClubSelectTask::canAcceptRow(int32_t row)
{
    if (listFocus) return true;
    if (row < 0 || row >= kRows || screenState != kIdle || listBusy() || roomList->itemCount == 0) return false;
    setListFocus(false, false);
    soundPlaySe(kSeCursor);
    onListCursorMoved(row);
    return true;
}

// -- Ends ---------------------------------------------------------------------------------------

bool InternetClubSelectTask::onPressFinished(const char*, uint8_t value)
{
    infoRowLayout = false;
    switch (value) {
    case kPressIn:
        inAnimationDone = true;
        break;
    case kPressOut: {
        // Room making and a chosen room each have a screen to go to. Any other reason, back
        // included, gives -1 and returns to the screen before.
        const int32_t next = exitReason == kExitRoomMaking ? kScreenRoomMaking
                           : exitReason == kExitRoomChosen ? kScreenClubWait
                                                           : -1;
        if (next < 0) {
            requestBack();
            break;
        }
        // The club wait does the waiting for a chosen room: its search starts here.
        if (next == kScreenClubWait) internetClubSearchStart(family() + 1, false);
        // Inside the menu sequencer the next screen is requested by number. Outside it, the task
        // fades out to another scene instead.
        if (inSequencer) {
            state = kStateLeave;
            if (mainMenuSeq) mainMenuSeq->requestScreen(next);
        } else {
            nextScene = SceneId::Notice;
            state = kStateFadeOut;
        }
        break;
    }
    case kPressRoomMaking:
    case kPressReload:
        // These two presses act like the matching buttons and go through onButton, so the same
        // conditions apply, but they are ignored while a popup is up.
        if (!currentPopup()) onButton(value == kPressRoomMaking ? kButtonKindKey2 : kButtonKindKey3, 0);
        break;
    default:
        break;
    }
    return false;
}

// Entering starts the state machine and puts up the waiting popup, which kClosingWait deals with
// once the load is done.
void InternetClubSelectTask::onEnter()
{
    setState(kEntered);
    showPopup(kPopupWaiting);
}

// The waiting popup's end is what normally turns input on after the entry. Its result 2 leads to
// the timed-out notice, with the button guide attached first.
void InternetClubSelectTask::onPopupClosed(int32_t index, int32_t result)
{
    if (index == kPopupWaiting) {
        inputEnabled = 1;
        if (result == 2) {
            attachButtonGuide();
            showPopup(kPopupTimedOut);
        }
    } else if (index == kPopupNotice3) {
        setState(kIdle);
        inputEnabled = 1;
    } else if (index == kPopupMemberLeft) {
        inputEnabled = 1;
    }
}
