/*
 * Runs a screen that lists replays in several sort orders, shows details of the one under the
 * cursor and downloads a chosen one for playback. A state machine goes from request through ready
 * to browse, and from there to a sort change, a download or leaving. Lists come from radioManager;
 * fillRows copies the visible part into stationList, and showReplayDetails copies the selected
 * entry into station, from which the panel methods draw. Leaving runs through setDisplayMode,
 * whose afterAnimation mark update() turns into the next step once the list stands still.
 */
#include "ranking/NubinubiBSTask.h"

#include <cstdio>
#include <cstring>

#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResTex.h"
#include "graphic/ResText.h"
#include "graphic/TextCodes.h"
#include "graphic/TextWriter.h"
#include "lobby/LobbySceneParts.h"
#include "match/InGameScene.h"
#include "menu/CursorTable.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/InternetShowDigits.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuText.h"
#include "menu/PopupController.h"
#include "menu/PopupFactory.h"
#include "menu/PopupLayer.h"
#include "menu/SaveDataCommit.h"
#include "menu/WaitingLogoPopup.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "online/ReplayListEntry.h"
#include "platform/TextUtil.h"
#include "ranking/BroadcasStationData.h"
#include "ranking/NubinubiBSList.h"
#include "ranking/OnlineScreenRoutines.h"
#include "ranking/OwnerData.h"
#include "ranking/PlayerData.h"
#include "ranking/RankingData.h"
#include "ranking/ReplayData.h"
#include "runtime/FileArchive.h"
#include "runtime/PlayerTable.h"
#include "runtime/PresenceStatus.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/SystemTextTable.h"

namespace {

constexpr const char* kArchive = "internet/nubinubiBS.narc";
constexpr const char* kScene = "nubinubiBS";
constexpr const char* kPanelArchive = "internet/nubinubiBS_panel.narc";
constexpr const char* kTitleTexture = "dummy_nubinubiBS_katagaki";
constexpr int kTitleEntry = 2;
constexpr int kTitleKind = 3;
constexpr uint8_t kPanelDrawLayer = 79;
constexpr const char* kRowFont = "vost/text/network/networkpop_F1Japanese.narc";
constexpr const char* kSmallFont = "vost/text/network/networkpop_F2Japanese.narc";
constexpr const char* kPopupTextTable = "vost/text/network/networkpopJapanese.mtx";
constexpr uint8_t kTextDrawLayer = 20;
constexpr int32_t kNoReplaySystemText = 36;
constexpr int32_t kGuideCaption = 24;
// The request kind that lists sound-effect group 2 and no other.
constexpr int32_t kSeGroupTwoAlone = 1;
constexpr int32_t kNoPlaybackScene = 29;
// The presence line "watching the broadcast station".
constexpr int kPresenceStation = 13;

// Popup slots: common popup id of each.
constexpr int32_t kPopupIds[NubinubiBSTask::kPopupCount] = {9, 22, 17, 41, 9};

// The entry bytes the screen reads.
constexpr size_t kPlayMode = 5;
constexpr size_t kHighlighted = 6;
constexpr size_t kPlayerCount = 7;
constexpr size_t kMatchStyle = 8;
constexpr size_t kFlags = 12;
constexpr size_t kPosted = 17;
constexpr size_t kTags = 18;
// Record i starts at byte 40 + 64 * i of the entry, so the second player's record starts at byte
// 104.
constexpr size_t kPlayerRecords = 40;
constexpr size_t kPlayerRecordBytes = 64;
// Counted from the start of a player record, not of the entry: for the second player it is byte
// 104 + 45 = 149.
constexpr size_t kComputerByte = 45;
constexpr size_t kPosterName = 316;
// A two-byte year, followed by one byte each for month, day, hour and minute.
constexpr size_t kPostYear = 352;
constexpr size_t kLeagueMode = 4;
constexpr int32_t kMaxTagByte = 11;
// Names are cut to this many units after their control codes are gone, one fewer than the units
// read.
constexpr int32_t kNameChars = 17;

// The rows' title by sort order.
constexpr uint8_t kTitleBySort[NubinubiBSTask::kSorts] = {NubinubiBSList::kTitleRank, NubinubiBSList::kTitleNew,
                                                        NubinubiBSList::kTitleNone, NubinubiBSList::kTitleFixed};

// Player logos of computer players outside the league: by computers before (rows) and people
// before (columns).
constexpr int32_t kComputerLogos[4][4] = {{8, 9, 10, 12}, {8, 11, 13, 8}, {8, 14, 8, 8}, {8, 8, 8, 8}};

// Layers that setDisplayMode plays in and out together when the whole screen comes or goes, not
// when another replay is selected.
constexpr const char* kOverlayLayers[] = {"arrow_up", "arrow_down", "total_panel", "index_nubinubiBS", "thumbnail_mask",
                                          "list_window", "info_window"};
constexpr const char* kTotalCasts[3] = {"total_num0", "total_num1", "total_num2"};
constexpr const char* kPositionCasts[3] = {"list_num0", "list_num1", "list_num2"};

// One item of the screen's own: up and down lead to items 1 and 2, which the screen refuses,
// so the cursor never leaves item 0 and each press reaches onCursorMoved.
constexpr CursorTableEntry kStationEntries[] = {
    {"none", 1, 2, -1, -1, 1, 1, 0, 0, 29},
    {"none", -1, 0, -1, -1, 0, 0, 0, 0, 29},
    {"none", 0, -1, -1, -1, 0, 0, 0, 0, 29},
};
constexpr CursorTable kStationTable = {kStationEntries, 3};

// Gives byte access by offset. Fields wider than a byte are copied out with memcpy, since an
// offset into the entry promises no alignment.
const uint8_t* entryBytes(const ReplayListEntry& entry) { return reinterpret_cast<const uint8_t*>(&entry); }

// The poster's name of an entry: at most 18 units read, control codes taken out, 17 kept.
void readPosterName(const ReplayListEntry& entry, char16_t* out)
{
    // A name that fills its field has no terminator of its own, so one is added before the control
    // codes are stripped. The caller's buffer must hold kNameUnits + 1 units, because the whole
    // local buffer is copied.
    char16_t name[NubinubiBSTask::kNameUnits + 1] = {};
    std::memcpy(name, entryBytes(entry) + kPosterName, NubinubiBSTask::kNameUnits * sizeof(char16_t));
    name[NubinubiBSTask::kNameUnits] = 0;
    textStripControlCodes(name, NubinubiBSTask::kNameUnits);
    name[kNameChars] = 0;
    std::memcpy(out, name, sizeof name);
}

void showCast(const Flitmark::CastHandle& cast, bool shown)
{
    if (cast) cast->setHidden(shown ? 0u : 1u);
}

void clearText(MessageManager* manager)
{
    // There is no manager when the scene lacked the layer its text belongs to, so a null one is
    // accepted.
    if (!manager) return;
    manager->setMessageText(nullptr, nullptr);
    if (TextWriter* writer = manager->writer()) writer->reset();
}

void moveCastOnto(const Flitmark::CastHandle& cast, const Flitmark::CastHandle& anchor)
{
    // Does nothing when either cast is missing: a scene without the anchor leaves the cast where
    // it was.
    if (!cast || !anchor) return;
    float position[2];
    popupCastWorldPosition(anchor, position);
    flitSetCastTransform(cast, position, nullptr);
}

// As moveCastOnto, and a 3D cast also takes the anchor's turn: the wall's sets stand as
// their anchors do.
void moveCastOntoTurned(const Flitmark::CastHandle& cast, const Flitmark::CastHandle& anchor)
{
    moveCastOnto(cast, anchor);
    // Both flags must be tested before the downcasts below, which are valid for 3D casts only.
    if (!cast || !anchor || !cast->is3D || !anchor->is3D) return;
    const Flitmark::Vec3 turn = static_cast<Flitmark::Cast3D*>(anchor.get())->getWorldRotation();
    static_cast<Flitmark::Cast3D*>(cast.get())->setRotation(turn.x, turn.y, turn.z);
}

MessageManager* makeCastText(TaskBase* owner, Flitmark::CastHandle cast, float offset[2], int32_t area)
{
    auto* manager = new MessageManager(owner, 1, 0);
    Flitmark::CastHandle font = cast;
    menuTextLoadFont(manager, font, area, -1);
    manager->layer = kTextDrawLayer;
    // The draw layer is set on the manager and again on its writer, which carries a layer value of
    // its own.
    if (TextWriter* writer = manager->writer()) writer->layer = kTextDrawLayer;
    // Fills the caller's offset, which must be kept and handed to menuTextPutString whenever this
    // text is put.
    menuCastBoxOffset(offset, cast);
    return manager;
}

// The cast's own x scale (below 0: a mirrored cast).
float localScaleX(const Flitmark::CastHandle& cast)
{
    // A missing cast counts as not mirrored.
    if (!cast) return 1.0f;
    if (cast->is3D) return static_cast<const Flitmark::Cast3D*>(cast.get())->getScale().x;
    return static_cast<const Flitmark::Cast2D*>(cast.get())->getScale().x;
}

// The character picture of a thumbnail cast: pictures 3 and 8 are the mirrored forms of
// characters 2 and 6, which the other characters skip.
int32_t characterPicture(int32_t character, bool mirrored)
{
    const int32_t w = internetCharaFrame(character);
    if (mirrored && w == 2) return 3;
    if (mirrored && w == 6) return 8;
    // Frames 0 to 2 keep their number, 3 to 6 become 4 to 7, and 7 becomes 9. That leaves pictures
    // 3 and 8 free for the two mirrored forms above.
    return w <= 2 ? w : w <= 6 ? w + 1 : w + 2;
}

} // namespace

// -- The sort panel ------------------------------------------------------------------------------

NubinubiBSTask::NubinubiBSSortPanel::NubinubiBSSortPanel(TaskBase* owner)
{
    const uint32_t archive = fileOpenArchive(kPanelArchive, 0, true);
    // Without the archive the panel is built with neither project nor player, which is why playAll
    // tests player first.
    if (archive == kArchiveHandleNone) return;
    project = new ResFlitmarkProject(owner, archive, 0, 1);
    fileCloseArchive(archive);
    player = popupCreateScenePlayer(owner, project);
    player->layer = kPanelDrawLayer;
    player->setVisible(true);
}

NubinubiBSTask::NubinubiBSSortPanel::~NubinubiBSSortPanel()
{
    // The player was created from the project, so it has to go before it.
    delete player;
    delete project;
}

void NubinubiBSTask::NubinubiBSSortPanel::setSortIndex(int32_t n)
{
    shownSort = n;
    if (Flitmark::LayerHandle panel = popupFindLayer(player, "sort_panel")) popupSetImageCell(panel->findCast("sort"), n);
}

void NubinubiBSTask::NubinubiBSSortPanel::play(const char* animation)
{
    popupPlayUnlessCurrent(popupFindLayer(player, "sort_panel"), animation);
}

void NubinubiBSTask::NubinubiBSSortPanel::playAll(const char* animation)
{
    if (player) player->playAnimationAllByName(animation, false);
}

bool NubinubiBSTask::NubinubiBSSortPanel::animationEnded() const
{
    Flitmark::LayerHandle panel = popupFindLayer(player, "sort_panel");
    // A missing panel counts as ended, so that nobody waits for an animation that cannot finish.
    return !panel || menuLayerPlayDone(*panel);
}

// -- Construction --------------------------------------------------------------------------------

NubinubiBSTask::NubinubiBSTask(TaskBase* parent) : InternetListOwnerBase(parent), machine(this, kStationStateCount)
{
    // In each definition the per-frame method comes first and the entry method second; the last
    // place stays null throughout, so work due on leaving a state belongs in the next state's
    // entry method.
    machine.define(kStationRequest, MemberStateMachine::bind<&NubinubiBSTask::updateRequest>(),
                   MemberStateMachine::bind<&NubinubiBSTask::enterRequest>(), nullptr);
    machine.define(kStationReady, MemberStateMachine::bind<&NubinubiBSTask::updateReady>(),
                   MemberStateMachine::bind<&NubinubiBSTask::enterReady>(), nullptr);
    machine.define(kStationBrowse, MemberStateMachine::bind<&NubinubiBSTask::updateBrowse>(),
                   MemberStateMachine::bind<&NubinubiBSTask::enterBrowse>(), nullptr);
    machine.define(kStationSortOut, MemberStateMachine::bind<&NubinubiBSTask::updateSortOut>(),
                   MemberStateMachine::bind<&NubinubiBSTask::enterSortOut>(), nullptr);
    machine.define(kStationSortIn, MemberStateMachine::bind<&NubinubiBSTask::updateSortIn>(),
                   MemberStateMachine::bind<&NubinubiBSTask::enterSortIn>(), nullptr);
    machine.define(kStationDownload, MemberStateMachine::bind<&NubinubiBSTask::updateDownload>(),
                   MemberStateMachine::bind<&NubinubiBSTask::enterDownload>(), nullptr);
    machine.define(kStationLeave, MemberStateMachine::bind<&NubinubiBSTask::updateLeave>(), nullptr, nullptr);
    // A resting place without methods: once a scene change, a screen change or the error popup is
    // under way, the machine does nothing more.
    machine.define(kStationStop, nullptr, nullptr, nullptr);

    setCursorTable(&kStationTable);
    // Input stays off until the lists are there; enterBrowse turns it on, as does the closing of
    // the waiting popup.
    inputEnabled = 0;

    radioManager = NetworkRadioManager::instance();
    // An instance that already exists is used as it is. Otherwise one is built on the network
    // manager's services, or on nulls when there is no network manager.
    if (!radioManager) {
        NetworkManager* network = networkManager;
        radioManager = network ? new NetworkRadioManager(network->ranking, network->dataStore, network->authentication)
                               : new NetworkRadioManager(nullptr, nullptr, nullptr);
    }

    // Every popup is created up front, in the order of kPopupIds. The first and last slots share
    // id 9 but get a controller each, so a result or chain set on one does not touch the other.
    for (int32_t i = 0; i < kPopupCount; ++i) popups[i] = popupCreateCommon(kPopupIds[i], this);
    popupCount = kPopupCount;

    // fillRows and setDisplayMode use station without testing it, so it has to exist before either
    // of them runs.
    station = new BroadcasStationData();

    lobbySceneLoad(this, kArchive, kScene);
    if (project && scenePlayer) {
        // The scene refers to a placeholder texture by name; the picture read from the archive
        // takes its place. A negative index means that the scene has no such texture, and then the
        // archive is not opened at all.
        const int texture = project->findTextureIndex(kTitleTexture);
        const uint32_t archive = texture >= 0 ? fileOpenArchive(kArchive, 0, true) : kArchiveHandleNone;
        if (archive != kArchiveHandleNone) {
            if (ResTex* titles = ResTex::ResTexFromArchive(this, archive, kTitleEntry, kTitleKind))
                scenePlayer->setTextureOverride(texture, titles, true);
            fileCloseArchive(archive);
        }
    }

    // The cache hands out numbered copies of a scene layer through getLayer(name, index), so one
    // layer drawn once in the scene serves all rows, players or television sets.
    layerCache = new InternetFlitmarkExt(5);
    layerCache->addList(scenePlayer, "player", kPlayers, nullptr);
    // The poster panel's badge is a copy of its own, so that it never moves a row's badge.
    layerCache->addList(scenePlayer, "new", kRows + 1, nullptr);
    layerCache->addList(scenePlayer, "list", kRows, nullptr);
    layerCache->addList(scenePlayer, "bg", kTvCount, nullptr);
    // The bound is inclusive because of the extra copy: indices below kRows belong to the rows,
    // index kRows to the poster panel. refreshRow and refreshPosterPanel show them when an entry
    // is new.
    for (int32_t i = 0; i <= kRows; ++i)
        if (Flitmark::LayerHandle badge = layerCache->getLayer("new", i)) badge->setHidden(true);

    sortPanel = new NubinubiBSSortPanel(this);
    sortPanel->setSortIndex(sortIndex);

    if (Flitmark::LayerHandle user = layer("userinfo")) {
        for (int32_t i = 0; i < 2; ++i)
            userTexts[i] = makeCastText(this, user->findCast(i == 0 ? "userinf_sysfont0" : "userinf_sysfont1"),
                                        userTextOffsets[i], 2);
        posterText.attach(user, "userinf_sysfont2", 0);
    }
    noReplayText = new MessageManager(this, 1, 0);
    noReplayText->setFont(kSmallFont);
    if (noReplayText->table()) noReplayText->table()->load(kPopupTextTable);
    noReplayText->layer = kTextDrawLayer;
    if (TextWriter* writer = noReplayText->writer()) writer->layer = kTextDrawLayer;

    stationList = new NubinubiBSList(this);
    // Both pointers name the same object: list is the view the base class works with, stationList
    // gives access to the cell methods.
    list = stationList;
    stationList->delegate = this;
    stationList->decideNotification = true;
    // Texts are set up for every cell the list stores, although only kRows of them get a layer in
    // the loop below.
    for (int32_t row = 0; row < NubinubiBSList::kCells; ++row) {
        stationList->setRowText(row, 0, kRowFont, nullptr);
        stationList->setRowText(row, 1, kRowFont, nullptr);
        stationList->setRowText(row, 2, kSmallFont, kPopupTextTable);
    }
    Flitmark::LayerHandle offsets = layer("list_offset");
    for (int32_t row = 0; row < kRows; ++row) {
        Flitmark::LayerHandle rowLayer = layerCache->getLayer("list", row);
        // Row 3, for example, takes copy 3 of the "list" layer, the anchor inside that copy, and
        // pos_list3 from the shared offset layer.
        Flitmark::CastHandle anchorA = rowLayer ? rowLayer->findCast("null_list_offset") : Flitmark::CastHandle();
        char name[16];
        std::snprintf(name, sizeof name, "pos_list%d", static_cast<int>(row));
        Flitmark::CastHandle anchorB = offsets ? offsets->findCast(name) : Flitmark::CastHandle();
        Flitmark::LayerHandle badge = layerCache->getLayer("new", row);
        // bindBadge releases the handle passed to it; the list's own handle keeps the badge from
        // here on.
        stationList->bindBadge(row, false, badge);
        stationList->bindRow(row, rowLayer, anchorA, anchorB);
    }

    // The screen starts as an empty list, so the counters and the cursor are in a defined state
    // before the request has answered.
    setReplayCount(0);
    showListPosition(0);

    thumbnailLayer = layer("thumbnail");
    playerInfoLayer = layer("playerinfo");
    if (playerInfoLayer) playerInfoLayer->setHidden(true);
    if (Flitmark::LayerHandle user = layer("userinfo")) user->setHidden(true);
    // The scene is updated before the calls below, which read the world positions of anchor casts.
    if (scenePlayer) scenePlayer->updateScene();
    refreshPosterPanel(false);

    // -1 stands for "no picture yet". It equals no real picture, so sets not yet filled do not
    // restrict the choice for their neighbours in layoutTvWall.
    for (int32_t& picture : tvPicture) picture = -1;
    layoutTvWall();

    // Comes after the list, the sort panel and the layer copies are made, because it plays
    // animations on them. It also marks afterAnimation, so update() calls onPressFinished with 0
    // when the entrance is over.
    setDisplayMode(true, 0);
    updateArrows(false);
    guideCaption = kGuideCaption;
    whiteBoxVisible = 1;
    soundLoadSeGroup(kSeGroupTwoAlone);
    soundPlayBgm(kBgmOnlineMenu);
    presenceStatus.setKind(kPresenceStation);
    presenceStatus.update();
}

NubinubiBSTask::~NubinubiBSTask()
{
    delete station;
    station = nullptr;
    // The manager lives only while the station does: the next station asks for fresh lists.
    NetworkRadioManager::destroyInstance();
    radioManager = nullptr;
    delete sortPanel;
    sortPanel = nullptr;
    // Everything that holds a layer of the scene lets go of it before the scene goes.
    thumbnailLayer.release();
    playerInfoLayer.release();
    // (Their text managers are child tasks, which may be gone already.)
    for (SystemTextControl* text : {&nameTexts[0], &nameTexts[1], &nameTexts[2], &nameTexts[3], &posterText}) {
        text->cast.release();
        text->layer.release();
    }
    // Deleted once, through list, as stationList is the same object. It holds row and badge
    // layers, so it goes before the cache that supplied them.
    delete list;
    list = nullptr;
    stationList = nullptr;
    delete layerCache;
    layerCache = nullptr;
    lobbySceneRelease(this);
}

// -- Small helpers -------------------------------------------------------------------------------

Flitmark::LayerHandle NubinubiBSTask::layer(const char* name) const { return popupFindLayer(scenePlayer, name); }

bool NubinubiBSTask::layerEnded(const char* name) const
{
    // A hidden layer does not play: it has nothing to wait for.
    Flitmark::LayerHandle found = layer(name);
    return !found || found->isHidden() || menuLayerPlayDone(*found);
}

void NubinubiBSTask::playOverlay(const char* layerName, const char* animation)
{
    // The layer is made visible first, also for "out": layerEnded treats a hidden layer as one
    // that does not play.
    Flitmark::LayerHandle overlay = layer(layerName);
    if (!overlay) return;
    overlay->setHidden(false);
    popupPlayUnlessCurrent(overlay, animation);
}

const std::vector<ReplayListEntry>& NubinubiBSTask::shownList() const
{
    // A static empty list lets the method return a reference even without a manager. A reference
    // from the manager must not be kept past destroyInstance.
    static const std::vector<ReplayListEntry> kNone;
    return radioManager ? radioManager->sortList(sortIndex) : kNone;
}

// Index in the shown list: scroll 12 and cursor row 3 give 15. An empty list has scroll 0 and
// cursor -1, so it gives -1, the same answer as no list.
int32_t NubinubiBSTask::cursorEntry() const { return list ? list->scroll + list->cursor : -1; }

void NubinubiBSTask::putUserText(int32_t index, const char16_t* text)
{
    Flitmark::LayerHandle user = layer("userinfo");
    // index must be 0 or 1; it picks the text manager, its cast and its offset together.
    if (!user || !userTexts[index]) return;
    Flitmark::CastHandle cast = user->findCast(index == 0 ? "userinf_sysfont0" : "userinf_sysfont1");
    menuTextPutString(userTexts[index], cast, 0, text, userTextOffsets[index]);
}

// -- States --------------------------------------------------------------------------------------

void NubinubiBSTask::onEnter() { machine.setState(kStationRequest); }

void NubinubiBSTask::failToError()
{
    PopupController* open = currentPopup();
    if (open && open == popups[kPopupWaitLists]) {
        // The waiting popup's close leads on to the error popup (onPopupClosed).
        open->result = kResultListsFailed;
        showPopup(-1);
        machine.setState(kStationStop);
        return;
    }
    // For other causes, such as a failed download, no chain is set up on an open popup, so the
    // error popup is asked for directly.
    inputEnabled = 1;
    showPopup(kPopupError);
    machine.setState(kStationStop);
}

void NubinubiBSTask::enterRequest()
{
    attachButtonGuide();
    inputEnabled = 0;
    // Counts frames from the moment the request goes out; updateRequest compares it with
    // kWaitFrames.
    stateFrames = 0;
    if (radioManager) radioManager->requestStationLists();
    showPopup(kPopupWaitLists);
}

void NubinubiBSTask::updateRequest()
{
    // Tested before the answer is looked at, so lists that arrive in the very frame the limit is
    // passed still end in the error popup.
    if (++stateFrames > kWaitFrames) {
        failToError();
        return;
    }
    // The list's own entrance must be over as well, so that its rows are not refilled while they
    // move.
    if ((radioManager && radioManager->isBusy()) || (list && list->animating)) return;
    // A refused request answers 1 too: only lists that are there count.
    const bool listsHere = radioManager && radioManager->getResult() == 1 &&
                           (radioManager->doneFlags() & NetworkRadioManager::kStationMerged) != 0;
    if (!listsHere) {
        failToError();
        return;
    }
    // The count is that of the current sort order only; enterSortIn sets it anew for each other
    // order.
    setReplayCount(static_cast<int32_t>(shownList().size()));
    machine.setState(kStationReady);
}

void NubinubiBSTask::enterReady()
{
    if (!list) return;
    list->scroll = 0;
    // -1 means no row is selected, which is the only valid cursor for an empty list.
    list->setCursor(replayCount > 0 ? 0 : -1, false);
    fillRows(0);
}

void NubinubiBSTask::updateReady()
{
    // The waiting popup may have closed itself already; then there is nothing to wait for.
    PopupController* open = currentPopup();
    // A popup still on its way in is left alone until it has entered; only then is it asked to
    // close, and browsing begins.
    if (open && (open->animating || !popupEntered)) return;
    showPopup(-1);
    noReplayTextWanted = 1;
    showNoReplayText();
    machine.setState(kStationBrowse);
}

void NubinubiBSTask::enterBrowse()
{
    inputEnabled = 1;
    // kStay repeats the present position so that its details are drawn without a step. An empty
    // list has no position to repeat, so the handler is called directly with 0.
    if (list && replayCount > 0)
        list->moveCursor(InternetListObject::kStay);
    else
        onListCursorMoved(0);
}

void NubinubiBSTask::updateBrowse()
{
    if (!noReplay) return;
    showNoReplayText();
    Flitmark::LayerHandle replay = layer("replay");
    // The loop starts only after the previous animation of the layer has finished, and not after
    // "out", which would bring the picture back while the screen is leaving.
    if (replay && menuLayerPlayDone(*replay) && !popupIsCurrent(replay, "out")) popupPlayUnlessCurrent(replay, "loop_no_replay");
}

void NubinubiBSTask::enterSortOut()
{
    // Input stays off through both halves of a sort change. The old order remains in sortIndex
    // until its rows are gone, so they are not refilled in view.
    inputEnabled = 0;
    if (list) list->playInOut(false);
    popupPlayUnlessCurrent(layer("total_panel"), "out");
    if (sortPanel) sortPanel->play("out");
}

void NubinubiBSTask::updateSortOut()
{
    if (!list || !list->animating) machine.setState(kStationSortIn);
}

void NubinubiBSTask::enterSortIn()
{
    inputEnabled = 0;
    // sortIndex has to change first: shownList, the saved places and fillRows all depend on it.
    // setReplayCount then resets scroll and cursor, so the saved place is put back after it.
    if (pendingSortIndex != sortIndex && list) {
        sortIndex = pendingSortIndex;
        setReplayCount(static_cast<int32_t>(shownList().size()));
        int32_t top = savedTopIndex[sortIndex], row = savedCursorRow[sortIndex];
        // The lists do not change while the screen lives; a kept place is clamped all the same.
        if (top < 0 || top >= replayCount) top = 0;
        // With 20 replays, top 12 and row 3 select entry 15 and stand. With 14 replays, 12 is
        // still valid but 15 is not, so row 0 is taken and entry 12 is selected.
        if (row < 0 || row >= kRows || top + row >= replayCount) row = replayCount > 0 ? 0 : -1;
        list->scroll = replayCount > 0 ? top : 0;
        list->cursor = row;
        fillRows(list->scroll);
        list->refreshRows();
        // An empty order gets its details here. Otherwise only the position is shown now, and the
        // details follow when enterBrowse repeats the cursor.
        if (replayCount < 1) {
            showListPosition(0);
            showReplayDetails(0, false);
        } else {
            showListPosition(row + top + 1);
        }
        updateArrows(true);
        if (sortPanel) sortPanel->setSortIndex(sortIndex);
    }
    // Played even if the order did not change, because enterSortOut has already moved the list and
    // panels out.
    if (list) list->playInOut(true);
    popupPlayUnlessCurrent(layer("total_panel"), "in");
    if (sortPanel) sortPanel->play("in");
}

void NubinubiBSTask::updateSortIn()
{
    if (!list || !list->animating) machine.setState(kStationBrowse);
}

void NubinubiBSTask::enterDownload()
{
    inputEnabled = 0;
    showPopup(kPopupWaitReplay);
    // The entry index has meaning only together with the sort order, so both are passed. The
    // answer lands in replayBuffer, which must stay untouched while the manager is busy.
    if (!radioManager || !radioManager->requestReplay(replayBuffer, cursorEntry(), sortIndex)) failToError();
}

void NubinubiBSTask::updateDownload()
{
    // The waiting popup closes itself after a while; the download goes on until the manager
    // ends it (a store that never answers is its own time-out's matter).
    if (!radioManager || radioManager->isBusy()) return;
    // Stands for failure until matchSetupReplay returns another scene. A failed download, a failed
    // check and a replay that cannot be set up therefore all end in the same error branch.
    int32_t scene = kNoPlaybackScene;
    // A downloaded replay is outside input: it is played only when it is whole and sound.
    if (radioManager->getResult() == 1 &&
        Nubi::Replay::validateReplay(replayBuffer, sizeof replayBuffer) == Nubi::Replay::ReplayCheck::Ok) {
        Nubi::Replay::ReplayHeader header;
        // The header is copied out of the byte buffer into a properly typed and aligned object
        // before use.
        std::memcpy(&header, replayBuffer, sizeof header);
        scene = matchSettings.matchSetupReplay(header, 0, 0);
    }
    if (scene == kNoPlaybackScene) {
        failToError();
        return;
    }
    playbackScene = scene;
    // Set before the scene change begins, so that the playback scene knows where to return.
    Nubi::Main::matchReturnSceneId = kSceneAfterPlayback;
    sceneChangeUnwind(scene);
    showPopup(-1);
    machine.setState(kStationStop);
}

void NubinubiBSTask::updateLeave()
{
    // The manager is destroyed just below, so a request still running must end first; until then
    // this state is simply repeated each frame.
    if (radioManager && radioManager->isBusy()) return;
    NetworkRadioManager::destroyInstance();
    radioManager = nullptr;
    // The posting screen can be requested only from inside the menu sequence. Without it, even the
    // second button leads back the ordinary way.
    if (leaveTarget == 1 && inSequencer) {
        state = kStateLeave;
        if (mainMenuSeq) mainMenuSeq->requestScreen(kScreenPosting);
    } else {
        requestBack();
    }
    machine.setState(kStationStop);
}

// -- Input ---------------------------------------------------------------------------------------

bool NubinubiBSTask::onCursorMoved(int32_t cursorMove)
{
    const int32_t now = machine.current();
    if ((now != kStationReady && now != kStationBrowse) || !list) return false;
    const bool up = cursorMove == 1;
    const int32_t entry = cursorEntry();
    // With 20 replays, up is blocked at entry 0 and down at entry 19. In an empty list both
    // directions are blocked.
    const bool blocked = up ? entry <= 0 : (replayCount <= 0 || entry >= replayCount - 1);
    if (!blocked && (cursorMove == 1 || cursorMove == 2)) {
        list->moveCursor(up ? InternetListObject::kUp : InternetListObject::kDown);
        // The arrow's "press" starts again on every move: once its first press has ended it
        // is still the arrow's animation, and played only when not current it would never
        // move again.
        popupPlay(layer(up ? "arrow_up" : "arrow_down"), "press");
        soundPlaySe(kSeCursor);
    }
    // Keeps the last real row: an empty list's -1 is not stored, because refreshPosterPanel uses
    // this as a row index and returns at once when it is negative.
    if (list->cursor >= 0) panelCursorRow = list->cursor;
    // False in every case: the screen has moved its own list, and the base class must not move its
    // cursor as well.
    return false;
}

void NubinubiBSTask::onButton(int32_t kind, int32_t)
{
    const int32_t now = machine.current();
    // Buttons count only while the list is at rest; during a sort change, a download or leaving
    // they are dropped.
    if ((now != kStationReady && now != kStationBrowse) || (radioManager && radioManager->isBusy())) return;
    switch (kind) {
    case kButtonKindDecide:
        refreshPosterPanel(false);
        // This only starts the press on the row. The download begins in onListDecide, which the
        // list reports afterwards.
        if (replayCount > 0 && list && list->pressCursor()) {
            machine.setState(kStationBrowse);
            if (!noReplay) {
                inputEnabled = 0;
                showPopup(kPopupWaitReplay);
                soundPlaySe(kSeDecide);
            }
        }
        break;
    case kButtonKindBack:
    case kButtonKindKey2:
        inputEnabled = 0;
        leaveTarget = kind == kButtonKindKey2 ? 1 : 0;
        // The state does not change here. The call starts the "out" animations and sets
        // afterAnimation to 2; when the list has stopped, update() calls onPressFinished with 1,
        // and that enters kStationLeave. leaveTarget must be set by then.
        setDisplayMode(false, 0);
        soundPlaySe(kind == kButtonKindKey2 ? kSeDecide : kSeCancel);
        break;
    case kButtonKindExtra4:
    case kButtonKindExtra5:
        // Adding kSorts - 1 steps back by one without going below 0, so the order before the first
        // is the last. sortIndex itself waits until enterSortIn.
        pendingSortIndex = (sortIndex + (kind == kButtonKindExtra4 ? kSorts - 1 : 1)) % kSorts;
        machine.setState(kStationSortOut);
        break;
    default:
        break;
    }
}

void NubinubiBSTask::onListDecide(int32_t)
{
    if ((list && list->animating) || (radioManager && radioManager->isBusy())) return;
    const int32_t entry = cursorEntry();
    // The index is checked against the list as it is now; if it no longer fits, the screen returns
    // to browsing without a request.
    const bool inList = entry >= 0 && static_cast<size_t>(entry) < shownList().size();
    machine.setState(inList && radioManager ? kStationDownload : kStationBrowse);
}

void NubinubiBSTask::onListCursorMoved(int32_t entry)
{
    updateArrows(true);
    // Outside browsing only the arrows are updated. Cursor changes made while a list is being set
    // up would otherwise overwrite the place saved for its sort order.
    if (machine.current() != kStationBrowse || !list) return;
    fillRows(list->scroll);
    savedCursorRow[sortIndex] = list->cursor;
    // Positions shown to the player count from 1, and 0 stands for an empty list.
    showListPosition(replayCount > 0 ? list->cursor + list->scroll + 1 : 0);
    showReplayDetails(entry, replayCount > 0);
    list->refreshRows();
}

bool NubinubiBSTask::onPressFinished(const char*, uint8_t value)
{
    // 0 reports the end of an entrance or of a change of replay, 1 the end of the exit. The
    // television sets start turning only after the former.
    if (value == 0) {
        if (noReplay) popupPlay(layer("replay"), "loop_no_replay");
        refreshPosterPanel(false);
        refreshPlayerPanels();
        tvRotationOn = 1;
    } else if (value == 1) {
        machine.setState(kStationLeave);
    }
    return false;
}

void NubinubiBSTask::onPopupClosed(int32_t slot, int32_t result)
{
    PopupController* waiting = popups[kPopupWaitLists];
    switch (slot) {
    case kPopupWaitLists: {
        inputEnabled = 1;
        uint32_t& notices = playerTable.entries[0].game.noticeBits;
        // The notice appears once per save: its bit is set and saved before the popup is chained.
        // chainPopup and chainRequested make the waiting popup lead on to the next one.
        if (result == WaitingLogoPopup::kResultWaiting && !(notices & kStationNoticeBit)) {
            notices |= kStationNoticeBit;
            saveDataCommit();
            waiting->chainPopup = kPopupNotice;
            waiting->chainRequested = 1;
        } else if ((result == WaitingLogoPopup::kResultTimedOut && machine.current() == kStationRequest) ||
                   result == kResultListsFailed) {
            machine.setState(kStationStop);
            waiting->chainPopup = kPopupError;
            waiting->chainRequested = 1;
        }
        break;
    }
    // There is nothing to browse after an error, so closing its popup leaves the screen.
    case kPopupError: requestBack(); break;
    case kPopupWaitReplay: inputEnabled = 1; break;
    default: break;
    }
}

// -- Display -------------------------------------------------------------------------------------

void NubinubiBSTask::setDisplayMode(bool shown, int32_t variant)
{
    const uint8_t mode = shown ? 1 : 0;
    // The television wall and the list are animated only when the screen appears or disappears.
    // Selecting another replay comes through here too, with the mode unchanged, and leaves them
    // standing.
    const bool changed = mode != displayMode;
    if (changed) {
        // No set may start a turn during "in" or "out"; onPressFinished allows turning again.
        tvRotationOn = 0;
        for (int32_t n = 0; n < kTvCount; ++n)
            if (Flitmark::LayerHandle set = layerCache ? layerCache->getLayer("bg", n) : Flitmark::LayerHandle())
                popupPlay(set, shown ? "in" : "out");
    }
    if (shown) {
        // station and shownPlayerCount must already describe the new replay, since the animation
        // names and the player names below are taken from them.
        const int32_t n = noReplay ? 0 : shownPlayerCount;
        // Three players give "in_3p"; two give "in_2p", or "in_2p_com" when one of them is a
        // computer player.
        char name[24];
        if (n == 0 || n > kPlayers)
            std::snprintf(name, sizeof name, "is_no_replay");
        else
            std::snprintf(name, sizeof name, "in_%dp%s", static_cast<int>(n),
                          n == 2 && station->getReplay()->getOwner()->hasComputer ? "_com" : "");
        for (int32_t i = 0; i < kPlayers; ++i) {
            const PlayerData* player = station->getReplay()->getPlayer(i);
            // The names are copied so that stripping control codes leaves the data in station as
            // it is. refreshPlayerPanels draws from these copies.
            std::memcpy(playerNames[i], player->getName(), sizeof playerNames[i]);
            textStripControlCodes(playerNames[i], kNameUnits);
            playerNames[i][kNameChars] = 0;
        }
        if (scenePlayer) scenePlayer->updateScene();
        popupPlay(thumbnailLayer, name);
        popupPlay(playerInfoLayer, name);
        const int32_t m = n > kPlayers ? 2 : n;
        for (int32_t i = 0; i < kPlayers; ++i) {
            Flitmark::LayerHandle player = layerCache ? layerCache->getLayer("player", i) : Flitmark::LayerHandle();
            if (!player) continue;
            // Blocks beyond the player count are hidden, so those of a larger match shown before
            // do not remain.
            player->setHidden(i >= m);
            if (i < m) popupPlay(player, "in");
        }
    } else {
        popupPlay(thumbnailLayer, "out");
        popupPlay(playerInfoLayer, "out");
        if (scenePlayer) scenePlayer->playAnimationAllByName("out", false);
        // The sort panel has a scene player of its own, which the call above does not reach.
        if (sortPanel) sortPanel->playAll("out");
    }
    Flitmark::LayerHandle replay = layer("replay");
    Flitmark::LayerHandle user = layer("userinfo");
    // Variant 0 brings the whole screen in or out. The other branches change from one replay to
    // the next, or to the display without a replay.
    if (variant == 0) {
        if (replay) replay->setHidden(false);
        if (user) user->setHidden(false);
        popupPlay(replay, shown ? "in_no_replay" : "out");
        popupPlay(user, shown ? "in_no_replay" : "out");
        if (shown && thumbnailLayer) {
            thumbnailLayer->setHidden(false);
            popupPlay(thumbnailLayer, "in_no_replay");
        }
        for (const char* overlay : kOverlayLayers) playOverlay(overlay, shown ? "in" : "out");
    } else if (noReplay) {
        if (replay) replay->setHidden(false);
        popupPlay(replay, "next_no_replay");
        if (thumbnailLayer) thumbnailLayer->setHidden(false);
        popupPlay(thumbnailLayer, "in_no_replay");
        if (playerInfoLayer) playerInfoLayer->setHidden(true);
        if (user) {
            user->setHidden(false);
            // Jumps to the last frame, so the poster panel stands in place at once instead of
            // sliding in again at each change. The same is done for a normal replay below.
            if (popupPlay(user, "in_no_replay")) user->setFrame(user->endFrame());
        }
    } else {
        if (replay) replay->setHidden(false);
        popupPlay(replay, "next");
        if (user) {
            user->setHidden(false);
            if (popupPlay(user, "in")) user->setFrame(user->endFrame());
        }
    }
    if (list) {
        list->active = shown;
        if (changed) list->playInOut(shown);
    }
    displayMode = mode;
    // Picked up by update() once the animations allow it: 1 leads to the refresh after an
    // entrance, 2 to leaving.
    afterAnimation = shown ? 1 : 2;
}

void NubinubiBSTask::fillRows(int32_t first)
{
    if (!stationList) return;
    const std::vector<ReplayListEntry>& entries = shownList();
    // Page 1 is used when there is no local player or all three recorded pages are 255. Otherwise
    // the last recorded page that is not 255 counts, searched from index 2 down.
    int32_t page = 1;
    if (const PlayerTableEntry* local = playerTableFindBySlot(0)) {
        for (int32_t k = 2; k >= 0; --k)
            if (local->net.radioRecentPages[k] != 255) {
                page = local->net.radioRecentPages[k];
                break;
            }
    }
    // Zeroed, so that without a local player the name is empty; an empty name marks no row as the
    // player's own.
    char16_t localName[kNameUnits + 1] = {};
    if (const PlayerTableEntry* local = playerTableFindBySlot(0)) {
        std::memcpy(localName, local->secondName, kNameUnits * sizeof(char16_t));
        localName[kNameUnits] = 0;
    }
    char16_t name[kNameUnits + 1];
    for (int32_t j = 0; j < kRows; ++j) {
        const int32_t e = first + j;
        // With 10 replays and first at 5, rows 0 to 4 are filled and the rest are emptied. The
        // size of the list is tested as well as replayCount before it is indexed.
        const bool present = e >= 0 && e < replayCount && static_cast<size_t>(e) < entries.size();
        if (present) {
            const ReplayListEntry& entry = entries[size_t(e)];
            readPosterName(entry, name);
            const uint8_t isNew = entryBytes(entry)[kFlags] & 1;
            stationList->setCellText(j, 0, name);
            stationList->setCellValue(j, NubinubiBSList::kColumnNew, isNew);
            // The mark is kept twice: the cell drives the row's badge, and this copy is read by
            // refreshPosterPanel for the row under the cursor.
            if (RankingData* row = station->rankingAt(j)) row->setFlag1(isNew);
            stationList->setCellValue(j, NubinubiBSList::kColumnTitle, kTitleBySort[sortIndex]);
            stationList->setCellValue(j, NubinubiBSList::kColumnOwn,
                                      localName[0] != 0 && std::char_traits<char16_t>::compare(name, localName, kNameUnits) == 0 &&
                                          utf16Length(name) == utf16Length(localName));
            if (sortIndex == 0)
                stationList->setCellValue(j, NubinubiBSList::kColumnNumber, page * NetworkRadioManager::kRankingPage + 1 + e);
        } else {
            stationList->setCellValue(j, NubinubiBSList::kColumnTitle, NubinubiBSList::kTitleEmpty);
            // A number of 0 also makes the list clear the row's text in column 1.
            stationList->setCellValue(j, NubinubiBSList::kColumnNumber, 0);
            stationList->setCellValue(j, NubinubiBSList::kColumnNew, 0);
            if (RankingData* row = station->rankingAt(j)) row->setFlag1(0);
        }
        stationList->refreshRow(j);
    }
    // Saved per sort order; enterSortIn reads it back together with the cursor row when the player
    // returns to this order.
    savedTopIndex[sortIndex] = first;
}

void NubinubiBSTask::setReplayCount(int32_t count)
{
    replayCount = count < 0 ? 0 : count;
    // showNoReplayText puts its message only while this is set.
    listEmpty = replayCount == 0 ? 1 : 0;
    internetShowDigits(layer("total_panel"), kTotalCasts, 3, replayCount, false);
    if (!list) return;
    list->itemCount = replayCount;
    // Every new count starts at the top. A caller that wants to restore a place must do so after
    // this call.
    list->scroll = 0;
    list->cursor = 0;
    list->setCursor(replayCount > 0 ? 0 : -1, true);
}

void NubinubiBSTask::showListPosition(int32_t value)
{
    internetShowDigits(layer("total_panel"), kPositionCasts, 3, value, true);
}

void NubinubiBSTask::updateArrows(bool enabled)
{
    Flitmark::LayerHandle up = layer("arrow_up");
    Flitmark::LayerHandle down = layer("arrow_down");
    const int32_t count = list ? list->itemCount : 0;
    // With fewer than two entries there is nowhere to go, so both arrows are hidden.
    if (!enabled || count < 2) {
        if (up) up->setHidden(true);
        if (down) down->setHidden(true);
        return;
    }
    const int32_t entry = cursorEntry();
    if (up) up->setHidden(entry <= 0);
    // With 20 entries the down arrow disappears at entry 19, and the up arrow at entry 0.
    if (down) down->setHidden(entry >= count - 1);
}

void NubinubiBSTask::showReplayDetails(int32_t index, bool hasEntries)
{
    // The empty display is already up. Going on would restart its animations, so only the scene
    // and the name texts are brought up to date.
    if (!hasEntries && noReplay) {
        if (scenePlayer) scenePlayer->updateScene();
        for (SystemTextControl& text : nameTexts) text.update();
        return;
    }
    noReplay = hasEntries ? 0 : 1;
    noReplayTextWanted = noReplay;
    const std::vector<ReplayListEntry>& entries = shownList();
    if (hasEntries && index >= 0 && static_cast<size_t>(index) < entries.size()) {
        const ReplayListEntry& entry = entries[size_t(index)];
        const uint8_t* b = entryBytes(entry);
        OwnerData* owner = station->getReplay()->getOwner();
        const int32_t count = b[kPlayerCount];
        // A count past the four player records is no replay to show.
        if (count < 1 || count > kPlayers) {
            noReplay = 1;
            shownPlayerCount = 0;
        } else {
            shownPlayerCount = count;
        }
        humanCount = computerCount = 0;
        owner->hasComputer = 0;
        for (int32_t i = 0; i < shownPlayerCount; ++i) {
            // Computer players are counted apart from people, and one is enough to set
            // hasComputer, on which the two-player animation depends.
            const uint8_t computer = b[kPlayerRecords + size_t(i) * kPlayerRecordBytes + kComputerByte];
            (computer == 0 ? humanCount : computerCount) += 1;
            if (computer != 0) owner->hasComputer = 1;
            PlayerData* player = station->getReplay()->getPlayer(i);
            // A character past the pictures shows none rather than the last replay's.
            player->setCharacter(-1);
            player->setTeam(4);
            player->fillFromRecord(entry.header.players[i]);
        }
        // Without the posting fields the poster panel shows nothing (never the previous
        // replay's poster).
        char16_t date[OwnerData::kTextUnits] = {}, time[OwnerData::kTextUnits] = {};
        posterName[0] = 0;
        // When this byte is 0 the posting fields are not read, and date, time and name stay empty.
        if (b[kPosted]) {
            uint16_t year = 0;
            std::memcpy(&year, b + kPostYear, sizeof year);
            char narrow[OwnerData::kTextUnits];
            // The year is stored as an offset from 2000, so a stored 7 reads as 2007. The two
            // bytes after it are month and day.
            std::snprintf(narrow, sizeof narrow, "%04d/%02d/%02d", year + 2000, b[kPostYear + 2], b[kPostYear + 3]);
            // Digits and separators are plain ASCII, so widening each character gives the same
            // text in UTF-16.
            for (int32_t i = 0; i < kNameChars && narrow[i]; ++i) date[i] = static_cast<char16_t>(narrow[i]);
            std::snprintf(narrow, sizeof narrow, "%02d:%02d", b[kPostYear + 4], b[kPostYear + 5]);
            for (int32_t i = 0; i < kNameChars && narrow[i]; ++i) time[i] = static_cast<char16_t>(narrow[i]);
            readPosterName(entry, posterName);
        }
        owner->setDateText(date, kNameChars);
        owner->setTimeText(time, kNameChars);
        std::memcpy(owner->posterName, posterName, sizeof owner->posterName);
        owner->playerCount = static_cast<uint8_t>(shownPlayerCount);
        owner->setValue(b[kHighlighted] == 0 ? 1 : 0);
        // The same byte is the match's rule: 0 Blaze, 1 and 2 classic.
        owner->setBlazeRule(b[kHighlighted] == 0 ? 1 : 0);
        const uint8_t style = b[kMatchStyle];
        // Style 1 gives picture 2 and style 2 gives picture 3. Style 0 gives picture 1 in play
        // modes 1 and 4 and picture 0 in the others; an unknown style falls back to 0.
        const int32_t thumbnail = style == 1 ? 2 : style == 2 ? 3 : style != 0 ? 0 : (b[kPlayMode] == 1 || b[kPlayMode] == 4) ? 1 : 0;
        owner->setStyle(thumbnail);
        owner->setStyle2(thumbnail);
        for (uint8_t t = 0; t < 2; ++t) {
            // Tag bytes count from 1 and setTag from 0: 11 becomes 10, while 0 and 12 both become
            // -1, which hides the tag.
            const int32_t code = b[kTags + t];
            // A tag byte past the eleven tags names none.
            owner->setTag(code >= 1 && code <= kMaxTagByte ? code - 1 : -1, t);
        }
        // Decides how refreshPlayerPanels chooses the logos: by stored slot and level in league
        // mode, by order of appearance otherwise.
        owner->sceneKind4 = b[kPlayMode] == kLeagueMode ? 1 : 0;
    }
    // Must follow the filling of station, as it takes the names and the animation from there. The
    // name texts come last, after the scene has been updated.
    setDisplayMode(true, 2);
    refreshPosterPanel(false);
    refreshPlayerPanels();
    if (scenePlayer) scenePlayer->updateScene();
    for (SystemTextControl& text : nameTexts) text.update();
}

void NubinubiBSTask::refreshPosterPanel(bool textsOnly)
{
    // Without a row to look at there is nothing to draw, and the row's new mark could not be
    // looked up.
    if (panelCursorRow < 0 || !station) return;
    const OwnerData* owner = station->getReplay()->getOwner();
    Flitmark::LayerHandle user = layer("userinfo");
    if (noReplay) {
        clearText(userTexts[0]);
        clearText(userTexts[1]);
        posterText.clear();
    } else {
        putUserText(0, owner->getTimeText());
        putUserText(1, owner->getDateText());
        posterText.setString(this, owner->posterName, 1.0f, 0);
    }
    showNoReplayText();
    // While panels are moving, callers may ask for the texts alone; tags, badge and pictures below
    // are then left as they are.
    if (textsOnly || !user) return;

    for (uint8_t t = 0; t < 2; ++t) {
        Flitmark::CastHandle tag = user->findCast(t == 0 ? "userinfo_window_tag0" : "userinfo_window_tag1");
        // A negative frame means no tag: its cast is hidden and keeps its old picture out of
        // sight.
        const int32_t frame = noReplay ? -1 : internetUserTagFrame(owner->getTag(t));
        if (frame >= 0) popupSetImageCell(tag, frame);
        showCast(tag, frame >= 0);
    }

    if (Flitmark::LayerHandle badge = layerCache ? layerCache->getLayer("new", kRows) : Flitmark::LayerHandle()) {
        moveCastOnto(badge->findCast("new_offset"), user->findCast("pos_new_userinfo"));
        // panelCursorRow is a visible row, matching the rows fillRows marked, not an index into
        // the whole list.
        const RankingData* row = station->rankingAt(panelCursorRow);
        badge->setHidden(noReplay || !row || !row->getFlag1());
    }

    if (thumbnailLayer) {
        popupSetImageCell(thumbnailLayer->findCast("thumbnail_bg"), noReplay ? 0 : owner->getStyle());
        for (int32_t i = 0; i < kPlayers; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "thumbnail_chara0%d", static_cast<int>(i + 1));
            Flitmark::CastHandle cast = thumbnailLayer->findCast(name);
            // Players past the count are treated like a missing character, so pictures from a
            // larger match disappear.
            const int32_t character =
                noReplay || i >= owner->playerCount ? -1 : station->getReplay()->getPlayer(i)->getCharacter();
            if (character < 0) {
                showCast(cast, false);
                continue;
            }
            // A cast drawn with a negative x scale is flipped, so characterPicture is told to
            // choose the mirrored form where one exists.
            popupSetImageCell(cast, characterPicture(character, localScaleX(cast) < 0.0f));
            showCast(cast, true);
        }
    }

    if (Flitmark::LayerHandle replay = layer("replay")) {
        popupSetImageCell(replay->findCast("logo_big"), owner->getValue());
        popupSetImageCell(replay->findCast("logo_big_shadow"), owner->getValue());
        popupSetImageCell(replay->findCast("logo_small"), owner->getStyle2());
        popupSetImageCell(replay->findCast("logo_small_shadow"), owner->getStyle2());
    }
}

void NubinubiBSTask::showNoReplayText()
{
    if (!noReplayTextWanted || !noReplayText) return;
    // While the list is playing its entrance the text is neither put nor cleared.
    if (list && list->animating && list->lastInOutDirection) return;
    Flitmark::LayerHandle user = layer("userinfo");
    if (!listEmpty || !user) {
        clearText(noReplayText);
        return;
    }
    Flitmark::CastHandle cast = user->findCast("no_replay_sysfont");
    if (!cast) return;
    // Measured on first use and then kept, so every later call places the text with the same
    // offset.
    if (!noReplayOffsetMeasured) {
        Flitmark::CastHandle measured = cast;
        menuCastBoxOffset(noReplayOffset, measured);
        noReplayOffsetMeasured = true;
    }
    // The low byte is the alpha. The text is not part of the scene and does not fade with the
    // cast, so it is removed when the cast is fully transparent.
    if ((flitCastColorToRgba(cast->getWorldColor()) & 0xFFu) != 0) {
        menuTextPutString(noReplayText, cast, 0, systemTextWide(kNoReplaySystemText), noReplayOffset);
    } else {
        clearText(noReplayText);
    }
}

void NubinubiBSTask::refreshPlayerPanels()
{
    if (!station || !layerCache) return;
    const OwnerData* owner = station->getReplay()->getOwner();
    // Running counts of the players already passed in this loop, used for the logos outside the
    // league.
    int32_t people = 0, computers = 0;
    for (int32_t i = 0; i < kPlayers; ++i) {
        const PlayerData* data = station->getReplay()->getPlayer(i);
        int32_t a = 0, b = 0;
        const bool league = owner->sceneKind4 != 0;
        if (league) {
            a = data->getSlot();
            b = data->getComLevel();
        } else {
            // Taken before this player is counted. For person, computer, person, computer the
            // logos are 0, table[0][1] = 9, 1 and table[1][2] = 13.
            a = people;
            b = computers;
            (data->isComputer() ? computers : people) += 1;
        }
        const bool shown = !noReplay && i < shownPlayerCount;
        char name[24];
        if (!shown) {
            nameTexts[i].clear();
        } else if (playerInfoLayer) {
            playerInfoLayer->setHidden(false);
            // The text is attached to its cast once; later calls only change the string.
            if (!nameTextAttached[i]) {
                std::snprintf(name, sizeof name, "name%d_sysfont", static_cast<int>(i));
                nameTexts[i].attach(playerInfoLayer, name, 0);
                nameTextAttached[i] = 1;
            }
            nameTexts[i].setString(this, playerNames[i], 1.0f, 0);
            std::snprintf(name, sizeof name, "name%d_flag", static_cast<int>(i));
            popupSetImageCell(playerInfoLayer->findCast(name), data->getTeam());
            std::snprintf(name, sizeof name, "name%d_flag_shadow", static_cast<int>(i));
            popupSetImageCell(playerInfoLayer->findCast(name), data->getTeam());
        }
        Flitmark::LayerHandle block = layerCache->getLayer("player", i);
        if (!block) continue;
        block->setHidden(!shown);
        if (!shown) continue;
        showCast(block->findCast("player_style"), false);
        showCast(block->findCast("player_style_shadow"), false);
        if (playerInfoLayer) {
            std::snprintf(name, sizeof name, "pos_player_nostyle%d", static_cast<int>(i));
            // With the style casts hidden, the block stands on the anchor meant for a panel
            // without a style.
            moveCastOnto(block->findCast("null_player"), playerInfoLayer->findCast(name));
        }
        // In the league, level 0 is a person and shows slot a. Levels 1 to 7 give 8 + a * (a - 1)
        // / 2 + b, so slot 3 at level 2 gives 8 + 3 + 2 = 13; from level 8 on the logo is 8.
        // Outside the league, table indices are held at 3.
        int32_t logo = 0;
        if (league)
            logo = b == 0 ? a : b >= 8 ? 8 : 8 + a * (a - 1) / 2 + b;
        else
            logo = data->isComputer() ? kComputerLogos[b < 4 ? b : 3][a < 4 ? a : 3] : a;
        popupSetImageCell(block->findCast("player_logo"), logo);
        popupSetImageCell(block->findCast("player_style"), data->getReserved());
        popupSetImageCell(block->findCast("player_style_shadow"), data->getReserved());
    }
}

void NubinubiBSTask::placePlayerPanels()
{
    if (!layerCache || !playerInfoLayer) return;
    for (int32_t i = 0; i < shownPlayerCount && i < kPlayers; ++i) {
        Flitmark::LayerHandle block = layerCache->getLayer("player", i);
        if (!block) continue;
        char name[24];
        std::snprintf(name, sizeof name, "pos_player%d", static_cast<int>(i));
        moveCastOnto(block->findCast("null_player"), playerInfoLayer->findCast(name));
    }
    // Puts the texts again so that they keep up with the moving panels; the pictures need no
    // change here.
    refreshPosterPanel(true);
}

// -- The television wall -------------------------------------------------------------------------

void NubinubiBSTask::layoutTvWall()
{
    Flitmark::LayerHandle anchors = layer("bg_offset");
    for (int32_t n = 0; n < kTvCount; ++n) {
        Flitmark::LayerHandle set = layerCache ? layerCache->getLayer("bg", n) : Flitmark::LayerHandle();
        if (!set) continue;
        char name[24];
        // The anchor asked for at set 14 has a second underscore in its name. Names are looked up
        // as written, so the common pattern would not give this one.
        if (n == 14)
            std::snprintf(name, sizeof name, "pos__bg_tv14");
        else
            std::snprintf(name, sizeof name, "pos_bg_tv%d", static_cast<int>(n));
        if (anchors) moveCastOntoTurned(set->findCast("null_bg_offset"), anchors->findCast(name));
        // Sets are filled in index order, each avoiding the pictures of the neighbours already
        // filled.
        pickTvPicture(n);
    }
}

void NubinubiBSTask::pickTvPicture(int32_t n)
{
    if (n < 0 || n >= kTvCount) return;
    randState = randStep(randState);
    int32_t picture = static_cast<int32_t>((randState >> 16) % kTvPictures);
    // Sets are numbered row by row, so the quotient is the row and the remainder the column.
    const int32_t row = n / kTvColumns, column = n % kTvColumns;
    // Looks at the set and its neighbours, diagonals included. Its own picture counts as taken, so
    // a turn brings a different one. If 4 and 5 are taken and 4 was drawn, 6 is chosen. When every
    // picture is taken, the loop comes back round to the one drawn.
    for (int32_t tries = 0; tries < kTvPictures; ++tries) {
        bool taken = false;
        for (int32_t r = row - 1; r <= row + 1 && !taken; ++r)
            for (int32_t c = column - 1; c <= column + 1 && !taken; ++c)
                if (r >= 0 && r < kTvRows && c >= 0 && c < kTvColumns && tvPicture[r * kTvColumns + c] == picture)
                    taken = true;
        if (!taken) break;
        picture = (picture + 1) % kTvPictures;
    }
    tvPicture[n] = picture;
    if (Flitmark::LayerHandle set = layerCache ? layerCache->getLayer("bg", n) : Flitmark::LayerHandle())
        popupSetImageCell(set->findCast("bg_tv"), picture);
}

void NubinubiBSTask::stepTvWall()
{
    if (!tvRotationOn) return;
    if (++tvRotationTimer > kTvTurnGap) {
        randState = randStep(randState);
        const int32_t start = static_cast<int32_t>((randState >> 16) % kTvCount);
        int32_t chosen = start;
        for (int32_t k = 0; k < kTvCount; ++k) {
            // Goes once round the wall from a random start and takes the least used set. Only a
            // strictly smaller count replaces the choice, so among equals the first after the
            // start wins and the turns stay evenly spread.
            const int32_t n = (start + k) % kTvCount;
            if (tvUseCount[n] < tvUseCount[chosen]) chosen = n;
        }
        ++tvUseCount[chosen];
        // "rot" starts again even on a set whose last turn still is its current animation:
        // played only when it is not current, a set chosen a second time would never turn
        // again, and its picture would change in plain sight at the turn's middle frame.
        if (Flitmark::LayerHandle set = layerCache ? layerCache->getLayer("bg", chosen) : Flitmark::LayerHandle())
            popupPlay(set, "rot");
        // Remembers that this set still needs its new picture; -1 means that no change is pending.
        turningTv = chosen;
        tvRotationTimer = 0;
    }
    if (turningTv < 0) return;
    Flitmark::LayerHandle set = layerCache ? layerCache->getLayer("bg", turningTv) : Flitmark::LayerHandle();
    // The picture changes once the turn is past frame 9. Without a layer there is nothing to hide,
    // so the change is made at once.
    if (!set || set->frame() > 9.0f) {
        pickTvPicture(turningTv);
        turningTv = -1;
    }
}

// -- The frame -----------------------------------------------------------------------------------

void NubinubiBSTask::update()
{
    InternetListOwnerBase::update();
    if (list) list->update();
    // The manager runs before the state machine, so a state sees an answer in the same frame in
    // which it arrives.
    if (radioManager) radioManager->update();
    machine.step();
    if (!list || !list->animating) {
        // An entrance is over only when these three layers have finished as well. An exit waits
        // for the list alone.
        if (afterAnimation == 1 && layerEnded("replay") && layerEnded("thumbnail") && layerEnded("playerinfo")) {
            // Cleared before the call, so that each display change is reported once.
            afterAnimation = 0;
            onPressFinished(nullptr, 0);
        } else if (afterAnimation == 2) {
            afterAnimation = 0;
            onPressFinished(nullptr, 1);
        }
    }
    // The blocks and texts hang on anchors that these animations move, so they are placed anew in
    // each frame until both have ended.
    if (!layerEnded("thumbnail") || !layerEnded("playerinfo")) {
        placePlayerPanels();
        refreshPosterPanel(false);
    }
    refreshPlayerPanels();
    Flitmark::LayerHandle user = layer("userinfo");
    // The texts are not part of the scene, so they are removed by hand once the panel has finished
    // its exit.
    if (user && menuLayerPlayDone(*user) && popupIsCurrent(user, "out")) {
        clearText(userTexts[0]);
        clearText(userTexts[1]);
    }
    for (SystemTextControl& text : nameTexts) text.update();
    posterText.update();
    stepTvWall();
}
