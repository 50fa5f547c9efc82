/*
 * Runs a menu of four panels, from its intro to the hand-over to the chosen screen. The
 * constructor builds the scene, lights the remembered panel and starts the intro; after that,
 * cursor moves and buttons only start animations together with a layer press, and onPressFinished
 * takes the next step when that press ends. mydataMenuCursor carries the choice between these
 * steps: a panel number, or -1 for going back. The radio manager is a singleton that can be
 * replaced elsewhere, so its pointer is compared with instance() before use.
 */
#include "mydata/MydataMenuTask.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastMessage.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/FlitmarkScenePlayerWithObserver.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MenuSequencerLink.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataScreenConstants.h"
#include "mydata/MydataTextArchives.h"
#include "mydata/Text/TextManagerBase.h"
#include "online/NetworkManager.h"
#include "online/NetworkRadioManager.h"
#include "runtime/FileArchive.h"
#include "runtime/PresenceStatus.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

using namespace mydata;

constexpr const char* kMenuArchive = "mydata/mydata/mydata.narc";
constexpr const char* kMenuScene = "mydata";
constexpr int kPresenceMyData = 9;

struct PanelRow {
    const char* layer;
    int32_t screen;
};
// The position in this table is the panel number, so kPanelEntries must keep the same order:
// cursor 1 lights seiseki_panel and asks the sequencer for screen 6.
constexpr PanelRow kPanelRows[MydataMenuTask::kPanels] = {
    {"player_panel", 5}, {"seiseki_panel", 6}, {"kansyou_panel", 8}, {"option_panel", 7}};

// Left and right wrap around, up and down lead nowhere; fresh presses only.
constexpr CursorTableEntry kPanelEntries[MydataMenuTask::kPanels] = {
    {"player_panel", -1, -1, 3, 1, 0, 0, 0, 0, 0},
    {"seiseki_panel", -1, -1, 0, 2, 0, 0, 0, 0, 0},
    {"kansyou_panel", -1, -1, 1, 3, 0, 0, 0, 0, 0},
    {"option_panel", -1, -1, 2, 0, 0, 0, 0, 0, 0},
};
constexpr CursorTable kPanelTable = {kPanelEntries, MydataMenuTask::kPanels};

// The panels' animation pairs by `panelAnimSet`: in, back in, next, out.
constexpr const char* kPairs[4][2] = {
    {"in_on", "in_off"}, {"back_in_on", "back_in_off"}, {"next_on", "next_off"}, {"out_on", "out_off"}};

// An index out of range becomes 0, not the nearest panel: both -1 and 4 give the first one.
int32_t clampPanel(int32_t panel) { return panel >= 0 && panel < MydataMenuTask::kPanels ? panel : 0; }

} // namespace

const char* MydataMenuTask::panelLayer(int32_t panel) { return kPanelRows[clampPanel(panel)].layer; }
int32_t MydataMenuTask::panelScreen(int32_t panel) { return kPanelRows[clampPanel(panel)].screen; }

MydataMenuTask::MydataMenuTask(TaskBase* parent) : CommonPopupOwnerMenuTask(parent)
{
    setCursorTable(&kPanelTable);
    const int32_t start = clampPanel(mydataMenuCursor);
    cursor = prevCursor = start;

    // An existing manager is reused. One made here is flagged as the menu's own, and only then may
    // Back or an expired wait delete it.
    radioManager = NetworkRadioManager::instance();
    if (!radioManager) {
        NetworkManager* net = networkManager;
        radioManager = new NetworkRadioManager(net ? net->ranking : nullptr, net ? net->dataStore : nullptr,
                                               net ? net->authentication : nullptr);
        radioManagerOwnedByMenu = 1;
    }
    radioManager->showAll = true;
    radioManager->requestLocalHeaders();

    const uint32_t handle = fileOpenArchive(kMenuArchive, 0, true);
    if (handle != kArchiveHandleNone) {
        project = new ResFlitmarkProject(this, handle, 0, 1);
        scenePlayer = createScenePlayerWithObserver(this, this, project, kMenuScene);
        scenePlayer->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
        scenePlayer->layer = kSceneLayer;
        scenePlayer->setVisible(true);
    }
    windowPlayer = scenePlayer;

    mydataLoadTextArchives();
    // Deciding on a panel stores 0 in mydataMenuFirstEntry and Back stores 1, so a return from a
    // panel's screen plays "back_in_on" and a new visit plays "in_on".
    panelAnimSet = mydataMenuFirstEntry == 1 ? 0 : 1;
    playMenuInOut(true, start);
    guideCaption = kGuideCaption;
    whiteBoxVisible = 1;

    Flitmark::LayerHandle window = popupFindLayer(scenePlayer, "message_window");
    helpMessage.set(MyData::Text::makeCastText(this, kTextLayer, window ? window->findCast("sysfont0") : Flitmark::CastHandle()));
    window.release();
    // Help columns run one ahead of the panels: panel 2 shows column 3.
    showHelp(start + 1);

    soundLoadSeGroup(kSeGroupsOneAndTwo);
    soundPlayBgm(kMusicMenu);
    if (handle != kArchiveHandleNone) fileCloseArchive(handle);

    mydataViewingMemoryClear();

    if (presenceStatus.kind != kPresenceMyData) presenceStatus.setKind(kPresenceMyData);
    presenceStatus.update();
}

MydataMenuTask::~MydataMenuTask()
{
    // Clearing the pointer here makes the check below fail, so the manager is then neither changed
    // nor deleted.
    if (internetResetMenuState(false)) radioManager = nullptr;
    helpMessage.reset();
    mydataReleaseTextArchives();
    if (soundSystem) {
        for (int32_t& group : soundSystem->seGroups) group = -1;
        soundSystem->unloadVoiceBanks();
    }
    // The pointer is only trusted while it is still the singleton.
    if (radioManager && radioManager == NetworkRadioManager::instance()) {
        radioManager->showAll = false;
        // Set by Back alone; after a decision the manager outlives the menu.
        if (deleteRadioManager) {
            NetworkRadioManager::destroyInstance();
            radioManagerOwnedByMenu = 0;
        }
    }
    radioManager = nullptr;
    windowPlayer = nullptr;
}

void MydataMenuTask::playPanel(int32_t panel, const char* animation)
{
    popupPlayUnlessCurrent(popupFindLayer(scenePlayer, kPanelRows[panel].layer), animation);
}

bool MydataMenuTask::panelIs(int32_t panel, const char* animation) const
{
    return popupIsCurrent(popupFindLayer(scenePlayer, kPanelRows[panel].layer), animation);
}

void MydataMenuTask::placeHelp() { MyData::Text::placeText(helpMessage); }

void MydataMenuTask::showHelp(int32_t entry)
{
    helpEntry_ = entry;
    if (!helpMessage) return;
    helpMessage->row = 0;
    helpMessage->column = static_cast<uint16_t>(entry);
    MyData::Text::setTextVisible(helpMessage, true);
    placeHelp();
}

// Set panelAnimSet before calling, since it picks the pair: with set 3 and at 2, kansyou_panel
// plays "out_on" and the other three "out_off". The press requested on message_window brings
// control back to onPressFinished when the movement is over.
void MydataMenuTask::playMenuInOut(bool in, int32_t at)
{
    requestLayerPress(scenePlayer, "message_window", in ? kPressIn : kPressOut);
    const char* whole = in ? "in" : "out";
    popupPlayUnlessCurrent(popupFindLayer(scenePlayer, "message_window"), whole);
    popupPlayUnlessCurrent(popupFindLayer(scenePlayer, "index_mydata"), whole);
    const int set = panelAnimSet < 4 ? panelAnimSet : 0;
    for (int32_t p = 0; p < kPanels; ++p) playPanel(p, kPairs[set][p == at ? 0 : 1]);
    popupApplyPose(scenePlayer);
    // Any value but 0 makes update() place the help text again on each call, so it keeps up with
    // the moving window until the press ends.
    helpRefresh = in ? 1 : 2;
}

void MydataMenuTask::update()
{
    if (helpRefresh) placeHelp();
    // While the manager is busy the early return also holds back the base class's update, for a
    // bounded number of frames. If the wait runs out, a manager the menu does not own is only let
    // go, and the null pointer keeps the destructor away from it.
    if (leaveRequested) {
        NetworkRadioManager* manager = radioManager == NetworkRadioManager::instance() ? radioManager : nullptr;
        if (manager) manager->update();
        // A request that never ends is given up: the manager is deleted and the menu leaves.
        if (manager && manager->isBusy() && ++leaveWaitFrames < kLeaveWaitFrames) return;
        if (manager && manager->isBusy()) {
            if (radioManagerOwnedByMenu) {
                NetworkRadioManager::destroyInstance();
                radioManagerOwnedByMenu = 0;
            }
            radioManager = nullptr;
            deleteRadioManager = 0;
        }
        leaveRequested = 0;
    }
    CommonPopupOwnerMenuTask::update();
    if (radioManager && radioManager == NetworkRadioManager::instance()) radioManager->update();
}

bool MydataMenuTask::onCursorMoved(int32_t to)
{
    for (int32_t p = 0; p < kPanels; ++p) {
        if (p == to) {
            requestLayerPress(scenePlayer, kPanelRows[p].layer, kPressCursor);
            playPanel(p, "on");
        } else if (panelIs(p, "on") || panelIs(p, "loop_on") || panelIs(p, "in_on") || panelIs(p, "press")) {
            // Only lit panels are sent to "off"; one resting in "loop_off" is left alone, so it
            // does not play the fade again.
            playPanel(p, "off");
        }
    }
    cursor = to;
    soundPlaySe(kSoundCursor);
    return true;
}

void MydataMenuTask::onButton(int32_t kind, int32_t at)
{
    if (kind == kButtonKindDecide) {
        const int32_t chosen = clampPanel(at);
        for (int32_t p = 0; p < kPanels; ++p) {
            if (p == chosen) {
                requestLayerPress(scenePlayer, kPanelRows[p].layer, kPressDecide);
                playPanel(p, "press");
            } else {
                playPanel(p, "loop_off");
            }
        }
        mydataMenuFirstEntry = 0;
        // Stored before the press ends, because kPressDecide and kPressOut read the choice from
        // here.
        mydataMenuCursor = chosen;
        soundPlaySe(kSoundDecide);
    } else if (kind == kButtonKindBack) {
        leaveRequested = 1;
        leaveWaitFrames = 0;
        // Being outside the panel range, -1 sends kPressOut to requestBack().
        mydataMenuCursor = -1;
        // Deletion is only noted here and left to the destructor, as update() still polls the
        // manager until its requests end.
        if (radioManager && radioManagerOwnedByMenu == 1) deleteRadioManager = 1;
        panelAnimSet = 3;
        playMenuInOut(false, at);
        mydataMenuFirstEntry = 1;
        soundPlaySe(kSoundBack);
    }
}

bool MydataMenuTask::onPressFinished(const char*, uint8_t value)
{
    switch (value) {
    case kPressIn:
        placeHelp();
        helpRefresh = 0;
        [[fallthrough]];
    // Also reached from the intro. The lit panel goes into its loop and its help is shown; if none
    // is lit, the help stays as it was.
    case kPressCursor: {
        int32_t lit = -1;
        for (int32_t p = 0; p < kPanels; ++p) {
            if (panelIs(p, "on") || panelIs(p, "in_on") || panelIs(p, "back_in_on")) {
                playPanel(p, "loop_on");
                lit = p;
            } else {
                playPanel(p, "loop_off");
            }
        }
        if (lit >= 0) showHelp(lit + 1);
        return false;
    }
    // The end of the decide press only starts the way out; the screen changes when the kPressOut
    // requested here has finished.
    case kPressDecide:
        panelAnimSet = 2;
        playMenuInOut(false, mydataMenuCursor);
        return true;
    case kPressOut:
        helpRefresh = 0;
        if (mydataMenuCursor >= 0 && mydataMenuCursor < kPanels) {
            if (mydataMenuCursor == kPanelKansyou) kansyouTabIndex = 0;
            // Inside the sequencer the next screen is requested by number; otherwise the menu
            // fades out to the Notice scene.
            if (inSequencer) {
                state = kStateLeave;
                if (menuSequencer) menuSequencer->requestScreen(kPanelRows[mydataMenuCursor].screen);
            } else {
                nextScene = SceneId::Notice;
                state = kStateFadeOut;
            }
        } else {
            // Replaces the -1, so the next visit starts on the first panel.
            mydataMenuCursor = 0;
            requestBack();
        }
        return false;
    default: return false;
    }
}
