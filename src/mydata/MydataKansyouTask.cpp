/*
 * Runs the viewing screen, whose four tabs are served by two page objects, with a popup that takes
 * the current page's place while it is open. Buttons, cursor moves and finished presses arrive at
 * the task, which forwards them to currentPage; tabSelectMode says whether the focus is on the tab
 * row (1) or inside the page (0). Each frame updates the page and the shared layer animations,
 * then opens a requested popup, and then reads the tab row. A staff roll suspends all of this, and
 * its end leads to the main menu.
 */
#include "mydata/MydataKansyouTask.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/FlitmarkScenePlayerWithObserver.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MenuResumeState.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataKansyou_Replay_Tab.h"
#include "mydata/MydataKansyou_BGM_ADV_Tab.h"
#include "mydata/MydataKansyou_Popup.h"
#include "mydata/MydataLayerParts.h"
#include "mydata/MydataScreenConstants.h"
#include "mydata/MydataTextArchives.h"
#include "mydata/Text/TextManagerKansyou.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/Scene.h"
#include "runtime/SoundSystemXAudio2.h"
#include "solo/AdventureStaffRoll.h"

namespace {

using namespace mydata;

constexpr const char* kKansyouArchive = "mydata/kansyou/kansyou.narc";
constexpr const char* kKansyouScene = "kansyou";
constexpr uint8_t kKansyouPopupLayer = 20;
constexpr uint32_t kTabRowRight = 0x10, kTabRowLeft = 0x20, kTabRowUp = 0x40, kTabRowDown = 0x80, kTabRowBackButton = 0x2;
// The frame at which updateTabArrows holds an arrow's press animation while its direction stays
// down.
constexpr float kTabArrowHoldFrame = 5.0f;

// Hidden before a page opens. The constructor itself shows "setting_panel" again, and
// placeTabArrows brings back the two arrows.
constexpr const char* kKansyouHiddenAtStart[] = {
    "setting_panel", "arrow_up", "arrow_down", "replay", "thumbnail", "playerinfo", "userinfo_minnano",
    "userinfo_anatano", "index_kansyou", "nubi", "onpu_effect", "player", "player1", "new", "new_small",
    "list_minnano_replay", "list_anatano_replay", "base_pink_panel_small", "base_pink_panel_large_snd",
    "setting_arrow_right", "setting_arrow_left", "short_panel", "staff_roll_panel", "long_panel", "total_panel",
    "favstar", "thumbnail_mask"};

// Per popup scene (in `popupScenePlayers` order), the layers hidden at set-up.
constexpr const char* kKansyouPopupHidden[MydataKansyouTask::kPopupScenes][2] = {
    {"window_popup_bg", nullptr},
    {"window_popup_bg", "window03_button2"},
    {"window_popup_bg", "window03_button"},
    {"window_popup_bg", "window03_button2"}};

// `popupScenePlayers` order -> the text manager's and the popup's order (replay_menu01..04).
constexpr int kPlayerMenu01 = 2, kPlayerMenu02 = 1, kPlayerMenu03 = 0, kPlayerMenu04 = 3;

// An index outside the player array counts as no buttons, so callers can pass menuInputPlayer
// unchecked.
uint32_t kansyouPressed(int player, bool held)
{
    if (player < 0 || player >= Input::kPlayerCount) return 0;
    return held ? Input::inputPlayerStates[player].held : Input::inputPlayerStates[player].trigger;
}

} // namespace

// The order must agree with the kPlayerMenu indexes above: replay_menu01 stands at index 2 and
// replay_menu03 at index 0.
const char* const kKansyouPopupScenes[MydataKansyouTask::kPopupScenes] = {
    "replay_menu03_popup", "replay_menu02_popup", "replay_menu01_popup", "replay_menu04_popup"};

// Builds in order of dependence: the scenes, the text manager that takes their players, the pages
// and the popup, then the current page and its in animation. When the archive cannot be opened,
// the player pointers stay null from releaseScenes and the later steps get them as they are.
MydataKansyouTask::MydataKansyouTask(TaskBase* parent) : CommonPopupOwnerMenuTask(parent), parentTask(parent)
{
    const uint32_t handle = fileOpenArchive(kKansyouArchive, 0, true);
    mydataLoadTextArchives();
    releaseScenes();
    if (handle != kArchiveHandleNone) {
        project = new ResFlitmarkProject(this, handle, 0, 1);
        scenePlayer = createScenePlayerWithObserver(this, this, project, kKansyouScene);
        // Clears this one flag and keeps the others; the cast narrows the int that the complement
        // produces.
        scenePlayer->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
        scenePlayer->layer = kSceneLayer;
        scenePlayer->setVisible(true);
        for (int p = 0; p < kPopupScenes; ++p) {
            FlitmarkScenePlayer* player = createScenePlayerWithObserver(this, this, project, kKansyouPopupScenes[p]);
            player->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
            player->layer = kKansyouPopupLayer;
            player->setVisible(true);
            popupScenePlayers[p] = player;
        }
    }
    // A second pointer to the same player, not an owner, so releaseScenes only nulls it.
    windowPlayer = scenePlayer;
    for (const char* name : kKansyouHiddenAtStart) mydataShowLayer(scenePlayer, name, false);
    for (int p = 0; p < kPopupScenes; ++p)
        for (const char* name : kKansyouPopupHidden[p])
            if (name) mydataShowLayer(popupScenePlayers[p], name, false);

    // Picks indexes 2, 1, 0 and 3, which puts the popup players in the order replay_menu01 to 04.
    FlitmarkScenePlayer* const textOrder[kPopupScenes] = {popupScenePlayers[kPlayerMenu01], popupScenePlayers[kPlayerMenu02],
                                                          popupScenePlayers[kPlayerMenu03], popupScenePlayers[kPlayerMenu04]};
    textManager = new MyData::Text::Kansyou::TextManagerKansyou(parentTask, scenePlayer, textOrder);
    guideCaption = kGuideCaption;
    whiteBoxVisible = 1;

    soundTab = new MydataKansyou_BGM_ADV_Tab(this);
    replayTab = new MydataKansyou_Replay_Tab(this);
    popup = new MydataKansyou_Popup(this, popupScenePlayers[kPlayerMenu01], popupScenePlayers[kPlayerMenu02],
                                    popupScenePlayers[kPlayerMenu03], popupScenePlayers[kPlayerMenu04]);
    // Both pages start hidden, so that only the one opened below shows its casts.
    soundTab->setVisible(false);
    replayTab->setPageVisible(false);

    // The index must be in range before it selects a page and an animation name below.
    if (kansyouTabIndex < 0 || kansyouTabIndex >= kTabs) kansyouTabIndex = 0;
    currentPage = tabPage(kansyouTabIndex);
    currentPage->open(kansyouTabIndex);
    // Both pages get their resume call, whichever tab is current, and only after the current page
    // has opened.
    soundTab->resumeAfterStaffRoll();
    replayTab->resumeAfterReplay();

    static const char* const kLoopOff[kTabs] = {"loop_off0", "loop_off1", "loop_off2", "loop_off3"};
    Flitmark::LayerHandle panel = popupFindLayer(scenePlayer, "setting_panel");
    mydataShowLayer(panel, true);
    popupPlayUnlessCurrent(panel, kLoopOff[kansyouTabIndex]);

    // Runs the player once on the states set above, before the in animations start.
    if (scenePlayer) scenePlayer->update();
    playScreenInOut(true);
    soundLoadSeGroup(kSeGroupsOneAndTwo);
    soundPlayBgm(kMusicMenu);
    // Closed only after everything above has been built, and only if the open succeeded.
    if (handle != kArchiveHandleNone) fileCloseArchive(handle);
}

MydataKansyouTask::~MydataKansyouTask()
{
    // Covers a roll that has started as well as one the sound tab has only asked for.
    if (staffRollStarted || (soundTab && soundTab->staffRollPending)) {
        // A scene change cut the roll off: no menu comes back to this screen after it.
        kansyouBackFromStaffRoll = 0;
        kansyouSavedSoundEntry = 0;
        menuResumeState = MenuResumeState{};
    }
    // The scene players go before the pages and the popup, whose destructors must therefore cope
    // with players that no longer exist.
    releaseScenes();
    delete soundTab;
    delete replayTab;
    delete popup;
    soundTab = nullptr;
    replayTab = nullptr;
    popup = nullptr;
    currentPage = nullptr;
    internetResetMenuState(false);
    delete textManager;
    textManager = nullptr;
    mydataReleaseTextArchives();
    if (soundSystem) {
        for (int32_t& group : soundSystem->seGroups) group = -1;
        soundSystem->unloadVoiceBanks();
    }
}

// Players are deleted before the project they were built from. Each pointer is nulled, so the call
// can be repeated: the constructor makes it before building and the destructor at the end.
void MydataKansyouTask::releaseScenes()
{
    for (FlitmarkScenePlayer*& player : popupScenePlayers) {
        delete player;
        player = nullptr;
    }
    delete scenePlayer;
    scenePlayer = nullptr;
    windowPlayer = nullptr;
    delete project;
    project = nullptr;
}

// Tabs 0 and 1 share one object, and so do 2 and 3. A number outside the tabs gives the replay
// page.
Mydata_TabBase* MydataKansyouTask::tabPage(int32_t tab) const
{
    if (tab == 2 || tab == 3) return soundTab;
    return replayTab;
}

void MydataKansyouTask::update()
{
    // The roll runs under the screen; the screen waits until it has gone.
    if (Adventure::StaffRoll::staffRollInstance) return;
    // The flag outlives the roll's instance, so getting here with it set means the roll is over.
    // The screen then unwinds to the main menu and forgets the saved entry.
    if (staffRollStarted) {
        sceneChangeUnwind(SceneId::MainMenu);
        kansyouSavedSoundEntry = 0;
        kansyouBackFromStaffRoll = 0;
        staffRollStarted = 0;
        return;
    }
    CommonPopupOwnerMenuTask::update();
    // If the base update started a roll, the rest of the frame is skipped; the same test after the
    // page's update serves the same end.
    if (staffRollStarted) return;

    if (currentPage) currentPage->update();
    if (staffRollStarted) return;
    if (replayTab) replayTab->updateStorage();
    updateOnpuEffect();
    updateTabArrows();
    updatePanelPress();
    updateNubiLayer();

    // Pages ask for a popup by setting pendingPopup. A request made while one is open waits here
    // until that one has closed.
    if (!popupOpen && pendingPopup != kNoPopup && popup) {
        textManager->hideAllTexts();
        if (pendingPopup != 0) textManager->showConfirmText();
        else textManager->showMenuText(1);
        // The page saves its cursor before it is replaced, and savedTabIndex remembers which page
        // it was; closePopup undoes both steps.
        if (currentPage) currentPage->saveCursor();
        currentPage = popup;
        currentPage->open(pendingPopup);
        savedTabIndex = kansyouTabIndex;
        popupOpen = 1;
        pendingPopup = kNoPopup;
    }

    // While input is blocked a back request is not dropped: backRequested stays set and is
    // answered once the block ends.
    if (!inputBlocked) {
        // The tab row reads the directions itself, because onCursorMoved refuses moves while
        // tabSelectMode is 1. If several are pressed in one frame, right wins over left and left
        // over down; down acts as decide and enters the page.
        if (state == kStateInput && !pressPending && inputEnabled && tabSelectMode == 1 && !popupOpen) {
            const uint32_t pressed = kansyouPressed(menuInputPlayer, false);
            if (pressed & kTabRowRight) switchTab(true);
            else if (pressed & kTabRowLeft) switchTab(false);
            else if (pressed & kTabRowDown) onButton(kButtonKindDecide, 0);
        }
        if (backRequested) {
            onButton(kButtonKindBack, 0);
            backRequested = 0;
        }
    }
    if (textManager) textManager->update();
}

void MydataKansyouTask::switchTab(bool right)
{
    cursor = 0;
    popupPlay(popupFindLayer(scenePlayer, right ? "setting_arrow_right" : "setting_arrow_left"),
              right ? "press_r" : "press_l");
    // Left adds kTabs - 1 instead of subtracting 1, so the remainder never turns negative: with
    // four tabs, left from 0 gives 3 % 4 = 3, and right from 3 gives 4 % 4 = 0.
    kansyouTabIndex = (kansyouTabIndex + (right ? 1 : kTabs - 1)) % kTabs;
    // Closing must come before opening. Between tabs 0 and 1, or 2 and 3, both calls reach the
    // same object, and the other order would close the page just opened.
    if (currentPage) currentPage->close();
    currentPage = tabPage(kansyouTabIndex);
    currentPage->open(kansyouTabIndex);
    requestLayerPress(scenePlayer, "setting_panel", kPressTabSwitch);
    soundPlaySe(kSoundCursor);
}

// Where a button goes depends on the focus. An open popup gets both kinds; on the tab row back
// goes to the page, which leaves the screen, and decide enters the page; inside a page back
// returns to the tab row and decide goes to the page.
void MydataKansyouTask::onButton(int32_t kind, int32_t at)
{
    if (staffRollStarted || !currentPage) return;
    if (kind == kButtonKindBack) {
        if (popupOpen || tabSelectMode == 1) {
            // On the tab row a blocked screen ignores back, but an open popup still receives it.
            if (!popupOpen && inputBlocked) return;
            // Set before the call, so that the page can read it while it handles the button.
            currentPage->decideByButton = decidedThisFrame;
            currentPage->onButton(kButtonKindBack, at);
            // Stops updateNubiLayer, which on tabs 2 and 3 would otherwise play "in" again as soon
            // as the out animation has ended.
            if (!popupOpen) nubiLayerActive = 0;
            return;
        }
        tabSelectMode = 1;
        currentPage->leavePanel();
        // The sound follows the button that led here: the back sound for the back button of player
        // 0, the cursor sound for up. Other ways back to the tab row are silent.
        if (kansyouPressed(0, false) & kTabRowBackButton) soundPlaySe(kSoundBack);
        else if (kansyouPressed(menuInputPlayer, false) & kTabRowUp) soundPlaySe(kSoundCursor);
        return;
    }
    if (kind != kButtonKindDecide) return;
    if (popupOpen || tabSelectMode == 0) {
        currentPage->decideByButton = decidedThisFrame;
        currentPage->onButton(kButtonKindDecide, at);
        return;
    }
    // Set before enterPanel, because the page may change it there.
    tabSelectMode = 0;
    currentPage->enterPanel();
    // A page can decline the focus by setting tabSelectMode back to 1 in enterPanel; no sound
    // plays then.
    if (tabSelectMode == 1) return;
    if (decidedThisFrame) soundPlaySe(kSoundDecide);
    else if (kansyouPressed(menuInputPlayer, false) & kTabRowDown) soundPlaySe(kSoundCursor);
}

// The page or popup decides whether a move is taken, and only a taken move makes a sound. Inside a
// page the sound is also dropped while a back request waits.
bool MydataKansyouTask::onCursorMoved(int32_t to)
{
    if (staffRollStarted || !currentPage) return false;
    if (popupOpen) {
        const bool accepted = currentPage->onCursorMoved(to);
        if (accepted) soundPlaySe(kSoundCursor);
        return accepted;
    }
    if (tabSelectMode == 1) return false;
    const bool accepted = currentPage->onCursorMoved(to);
    if (accepted && !backRequested) soundPlaySe(kSoundCursor);
    return accepted;
}

bool MydataKansyouTask::onPressFinished(const char* layerName, uint8_t value)
{
    // The page hears of the finished press first, and its answer is returned unchanged. The task
    // itself reacts only to the end of the in press, from which introDone is set and the arrows
    // loop.
    const bool keep = currentPage ? currentPage->onPressFinished(layerName, value) : false;
    if (value == kPressIn) {
        introDone = 1;
        popupPlayUnlessCurrent(popupFindLayer(scenePlayer, "setting_arrow_right"), "loop");
        popupPlayUnlessCurrent(popupFindLayer(scenePlayer, "setting_arrow_left"), "loop");
    }
    return keep;
}

// Meant for an open popup, when currentPage is the popup itself. The page of the saved tab becomes
// current again without a new open, so restoreCursor has to put its cursor table back.
void MydataKansyouTask::closePopup()
{
    if (currentPage) currentPage->close();
    currentPage = tabPage(savedTabIndex);
    currentPage->restoreCursor();
    popupOpen = 0;
}

// A page calls this when its out press has ended, so that the out animation is seen to its end.
void MydataKansyouTask::leaveScreen() { requestBack(); }

void MydataKansyouTask::playScreenInOut(bool in)
{
    if (currentPage) currentPage->playScreenInOut(in);
    const char* animation = in ? "in" : "out";
    Flitmark::LayerHandle panel = popupFindLayer(scenePlayer, "setting_panel");
    popupPlay(panel, animation);
    if (in) mydataShowLayer(panel, true);
    // On the way in nubi starts here only on tabs 2 and 3; on tabs 0 and 1 updateNubiLayer decides
    // by the number of replays. On the way out it is animated on every tab.
    if (!in || kansyouTabIndex == 2 || kansyouTabIndex == 3) {
        Flitmark::LayerHandle nubi = popupFindLayer(scenePlayer, "nubi");
        popupPlay(nubi, animation);
        if (in) mydataShowLayer(nubi, true);
    }
}

// Mode 1 starts the lasting effect, whose "in" updateOnpuEffect turns into "loop". Mode 2 plays
// "in_short", after which the layer is hidden again. Another mode only shows the layer.
void MydataKansyouTask::showOnpuEffect(int32_t mode)
{
    onpuMode = mode;
    Flitmark::LayerHandle onpu = popupFindLayer(scenePlayer, "onpu_effect");
    if (!onpu) return;
    if (mode == 1) {
        popupPlayUnlessCurrent(onpu, "in");
    } else if (mode == 2) {
        // A visible lasting effect is not interrupted by the short one. On a hidden layer the
        // current animation does not count, so the short one plays.
        const bool running = popupIsCurrent(onpu, "loop") || popupIsCurrent(onpu, "in");
        if (!running || onpu->isHidden()) popupPlay(onpu, "in_short");
    }
    onpu->setHidden(false);
}

// The arrows are layers of their own, moved to the positions of casts in the panel. A null anchor
// means the default place on the tab row, and if one of the three layers is missing nothing is
// moved or shown.
void MydataKansyouTask::placeTabArrows(const char* rightAnchor, const char* leftAnchor)
{
    Flitmark::LayerHandle frame = popupFindLayer(scenePlayer, "setting_panel");
    Flitmark::LayerHandle right = popupFindLayer(scenePlayer, "setting_arrow_right");
    Flitmark::LayerHandle left = popupFindLayer(scenePlayer, "setting_arrow_left");
    if (!frame || !right || !left) return;
    float at[2] = {0.0f, 0.0f};
    popupCastWorldPosition(frame->findCast(rightAnchor ? rightAnchor : "pos_setting_arrow_right"), at);
    flitSetCastPosition(right->findCast("null_setting_arrow_right"), at[0], at[1]);
    // Zeroed again so that nothing of the right arrow's position carries over to the left one.
    at[0] = at[1] = 0.0f;
    popupCastWorldPosition(frame->findCast(leftAnchor ? leftAnchor : "pos_setting_arrow_left"), at);
    flitSetCastPosition(left->findCast("null_setting_arrow_left"), at[0], at[1]);
    right->setHidden(false);
    left->setHidden(false);
}

void MydataKansyouTask::updateOnpuEffect()
{
    Flitmark::LayerHandle onpu = popupFindLayer(scenePlayer, "onpu_effect");
    if (!onpu || onpu->isHidden() || !onpu->ended()) return;
    // A finished "in" goes on as "loop", while an ended animation other than these two, such as
    // "in_short", hides the layer.
    if (popupIsCurrent(onpu, "in")) popupPlay(onpu, "loop");
    else if (!popupIsCurrent(onpu, "loop")) onpu->setHidden(true);
}

void MydataKansyouTask::updateNubiLayer()
{
    if (!scenePlayer || !nubiLayerActive) return;
    Flitmark::LayerHandle nubi = popupFindLayer(scenePlayer, "nubi");
    if (!nubi) return;
    // This must come before the tests below: a finished "in" becomes "loop" here, so they do not
    // take it for an ended animation and start "in" over.
    if (popupIsCurrent(nubi, "in") && nubi->ended()) popupPlayUnlessCurrent(nubi, "loop");
    if (kansyouTabIndex == 0 || kansyouTabIndex == 1) {
        // On these tabs nubi stands only on an empty list. With 3 replays a running "loop" turns
        // into "out"; with 0 replays "in" starts once the last animation has ended or the layer is
        // hidden.
        const int32_t replays = replayTab ? replayTab->replayCount(kansyouTabIndex) : 0;
        if (popupIsCurrent(nubi, "loop")) {
            if (replays != 0) popupPlayUnlessCurrent(nubi, "out");
        } else if (replays == 0 && (nubi->ended() || nubi->isHidden())) {
            popupPlayUnlessCurrent(nubi, "in");
            nubi->setHidden(false);
        }
        return;
    }
    nubi->setHidden(false);
    if (!popupIsCurrent(nubi, "loop") && nubi->ended()) popupPlayUnlessCurrent(nubi, "in");
}

// When a tab's press animation has ended, the panel goes on to the off animation of the same
// number, for example from "press2" to "off2".
void MydataKansyouTask::updatePanelPress()
{
    Flitmark::LayerHandle panel = popupFindLayer(scenePlayer, "setting_panel");
    if (!panel || !panel->ended()) return;
    static const char* const kPress[kTabs] = {"press0", "press1", "press2", "press3"};
    static const char* const kOff[kTabs] = {"off0", "off1", "off2", "off3"};
    for (int t = 0; t < kTabs; ++t)
        if (popupIsCurrent(panel, kPress[t])) popupPlayUnlessCurrent(panel, kOff[t]);
}

void MydataKansyouTask::updateTabArrows()
{
    const uint32_t held = kansyouPressed(menuInputPlayer, true);
    const bool both = (held & (kTabRowRight | kTabRowLeft)) == (kTabRowRight | kTabRowLeft);
    // An arrow is not held while the focus is inside the page, while left and right are down
    // together, or while stepStopped is set.
    const bool noHold = tabSelectMode == 0 || both || stepStopped;
    const bool hold[2] = {!noHold && (held & kTabRowRight) != 0, !noHold && (held & kTabRowLeft) != 0};
    Flitmark::LayerHandle arrows[2] = {popupFindLayer(scenePlayer, "setting_arrow_right"),
                                       popupFindLayer(scenePlayer, "setting_arrow_left")};
    static const char* const kPressName[2] = {"press_r", "press_l"};
    for (int a = 0; a < 2; ++a) {
        Flitmark::LayerHandle& arrow = arrows[a];
        if (!arrow || !popupIsCurrent(arrow, kPressName[a])) continue;
        // Each frame at or past 5 is set back to 5, so a held arrow never reaches its end; on
        // release the press animation runs out and the branch below takes over.
        if (hold[a] && arrow->frame() >= kTabArrowHoldFrame) {
            arrow->setFrame(kTabArrowHoldFrame);
        } else if (arrow->ended()) {
            // The arrow joins the loop at the other arrow's frame, so that both move in step: if
            // the other is at 12, this one starts at 12 too. Without another arrow it starts at 0.
            const float other = arrows[1 - a] ? arrows[1 - a]->frame() : 0.0f;
            popupPlay(arrow, "loop");
            arrow->setFrame(other);
            break;
        }
    }
    // While an arrow loops, its alphas are set outright each frame, 255 for one cast and 128,
    // about half, for the other.
    if (popupIsCurrent(arrows[0], "loop")) {
        flitSetCastAlpha(arrows[0]->findCast("tab_arrow_right0"), 255);
        flitSetCastAlpha(arrows[0]->findCast("tab_arrow_right_shadow0"), 128);
    }
    if (popupIsCurrent(arrows[1], "loop")) {
        flitSetCastAlpha(arrows[1]->findCast("tab_arrow_left_shadow1"), 255);
        flitSetCastAlpha(arrows[1]->findCast("tab_arrow_left_shadow0"), 128);
    }
}
