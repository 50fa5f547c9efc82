/*
 * Runs the online top menu as a chain of panel animations, each of whose ends decides the next
 * step. The constructor builds scene, popups and text and plays the panels in; a press value
 * requested with an animation waits in onDelegateButton until the panels have played and then
 * reaches onPressFinished, which opens input, starts the sign-in or leaves. Popups report to
 * onPopupClosed, which chains a notice or starts the way out. update carries what spans frames:
 * the moving text, the sign-in and the disconnect wait. internetMenuTransition and
 * internetMenuLastCursor outlive the task and choose how the menu next comes in.
 */
#include "lobby/InternetMenuTask.h"

#include <cstring>

#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResTex.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "lobby/InternetMenuPopupConnectInternet.h"
#include "lobby/InternetMenuPopupDisconnectMainMenu.h"
#include "lobby/InternetMenuPopupShussinchiMainMenu.h"
#include "match/InGameScene.h"
#include "menu/FlitmarkScenePlayerWithObserver.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MenuSequencerLink.h"
#include "menu/MenuText.h"
#include "menu/PopupFactory.h"
#include "menu/PopupLayer.h"
#include "menu/SaveDataCommit.h"
#include "online/AuthenticationInet_Win.h"
#include "online/NetworkManager.h"
#include "runtime/FileArchive.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr const char* kArchive = "menu/nettop.narc";
constexpr const char* kLogoArchive = "internet/loading_logo.narc";
constexpr const char* kScene = "nettop";
constexpr const char* kKakuninTexture = "dummy_nettop_kakunin";
constexpr int kKakuninEntry = 2;
constexpr int kKakuninKind = 3;
constexpr uint8_t kSceneLayer = 80;
constexpr uint8_t kPopupLayer = 19;
constexpr const char* kFont = "vost/text/network/network_F0Japanese.narc";
constexpr const char* kTextTable = "vost/text/network/networkJapanese.mtx";
constexpr uint8_t kTextLayer = 20;
constexpr int32_t kGuideCaption = 1;
constexpr int32_t kSeGroupsOneAndTwo = 2;
constexpr int32_t kMusicOnline = 4;
constexpr int32_t kSoundCursor = 75;
constexpr int32_t kSoundDecide = 72;
constexpr int32_t kSoundBack = 73;
constexpr int32_t kSceneMenus = 5;

constexpr int32_t kCommonNotice = 19;
constexpr int32_t kCommonTimeout = 12;
constexpr int32_t kCommonConfirm = 8;
constexpr int32_t kCommonAuthNotice = 45;

struct PanelRow {
    const char* layer;
    int32_t message;
    int32_t screen;  // the menu screen decide leads to; -1 the sign-in only
};
// Rows follow the Panel enum, and so does kPanelEntries: one cursor value indexes them all, so a
// panel must move in every place at once.
constexpr PanelRow kPanelRows[InternetMenuTask::kPanels] = {
    {"puzzleleague_panel", 1, 12}, {"club_panel", 2, 15}, {"kakunin_panel", 5, -1},
    {"mydata_panel", 6, 4},        {"nubinubibs_panel", 3, 24},
};

// Fresh presses only: no direction moves on the auto-repeat.
constexpr CursorTableEntry kPanelEntries[InternetMenuTask::kPanels] = {
    {"puzzleleague_panel", 2, 2, 4, 1, 0, 0, 0, 0, 29}, {"club_panel", 3, 3, 0, 4, 0, 0, 0, 0, 29},
    {"kakunin_panel", 0, 0, 4, 3, 0, 0, 0, 0, 29},      {"mydata_panel", 1, 1, 2, 4, 0, 0, 0, 0, 29},
    {"nubinubibs_panel", 1, 3, 1, 0, 0, 0, 0, 0, 29},
};
constexpr CursorTable kPanelTable = {kPanelEntries, InternetMenuTask::kPanels};

// The animation pairs by transition: in, out, next, back in.
constexpr const char* kPairs[4][2] = {
    {"in_on", "in_off"}, {"out_on", "out_off"}, {"next_on", "next_off"}, {"back_in_on", "back_in_off"}};

// A remembered or reported panel of -1 or 7 becomes 0, the league, so the table lookups stay in
// range.
int32_t clampPanel(int32_t panel) { return panel >= 0 && panel < InternetMenuTask::kPanels ? panel : 0; }

// When an archive did not open its project is null; the popup is then built over a null player.
FlitmarkScenePlayer* popupPlayer(TaskBase* owner, ResFlitmarkProject* project, const char* scene)
{
    if (!project) return nullptr;
    auto* player = new FlitmarkScenePlayer(owner, project, scene);
    player->layer = kPopupLayer;
    return player;
}

} // namespace

const char* InternetMenuTask::panelLayer(int32_t panel) { return kPanelRows[clampPanel(panel)].layer; }
int32_t InternetMenuTask::panelMessage(int32_t panel) { return kPanelRows[clampPanel(panel)].message; }

InternetMenuTask::InternetMenuTask(TaskBase* parent) : CommonPopupOwnerMenuTask(parent)
{
    setCursorTable(&kPanelTable);
    // Input stays off while the panels come in; the end of kPressIn or a successful connect popup
    // turns it on.
    enableInput(false);
    // Entering this menu drops the room making screen's saved rule block, which counts only while
    // this flag is set.
    roomSettingsSaved = false;

    archive = fileOpenArchive(kArchive, 0, true);
    if (archive != kArchiveHandleNone) {
        project = new ResFlitmarkProject(this, archive, 0, 1);
        player = createScenePlayerWithObserver(this, this, project, kScene);
        player->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
        player->layer = kSceneLayer;
        player->setVisible(true);
        // Both the texture name and the archive entry may be missing; the scene then keeps its own
        // texture.
        const int texture = project->findTextureIndex(kKakuninTexture);
        if (texture >= 0)
            if (ResTex* replaced = ResTex::ResTexFromArchive(this, archive, kKakuninEntry, kKakuninKind))
                player->setTextureOverride(texture, replaced, true);
        messageWindow = popupFindLayer(player, "message_window");
    }
    windowPlayer = player;

    const uint32_t logoArchive = fileOpenArchive(kLogoArchive, 0, true);
    if (logoArchive != kArchiveHandleNone) {
        // The logo archive is closed as soon as its project is built, while the menu's own archive
        // stays open until the destructor.
        logoProject = new ResFlitmarkProject(this, logoArchive, 0, 1);
        fileCloseArchive(logoArchive);
    }
    // Each popup sits at its PopupIndex slot: onPopupClosed switches on the slot and chainPopup
    // names it, so the order here is part of the contract.
    popups[kPopupConnect] = new InternetMenuPopupConnectInternet(popupPlayer(this, logoProject, nullptr));
    popups[kPopupHomeRegion] = new InternetMenuPopupShussinchiMainMenu(
        popupPlayer(this, project, "hometown_popup"), &InternetMenuPopupHomeTown::standardCursorTable());
    popups[kPopupDisconnect] =
        new InternetMenuPopupDisconnectMainMenu(this, popupPlayer(this, project, "online_01_popup"));
    popups[kPopupNotice] = popupCreateCommon(kCommonNotice, this);
    popups[kPopupTimeout] = popupCreateCommon(kCommonTimeout, this);
    popups[kPopupConfirm] = popupCreateCommon(kCommonConfirm, this);
    popups[kPopupAuthNotice] = popupCreateCommon(kCommonAuthNotice, this);
    popupCount = kPopupCount;

    messageBox = new MessageManager(this, 1, 0);
    // The destructor kills the message manager through this handle, and only when the handle still
    // yields a task.
    messageTask_.set(messageBox);
    messageBox->setFont(kFont);
    if (messageBox->table()) messageBox->table()->load(kTextTable);
    messageBox->layer = kTextLayer;
    if (messageBox->writer()) messageBox->writer()->layer = kTextLayer;

    // The menu reopens on the panel it was last left by, with the base's cursor and panelCursor in
    // step.
    panelCursor = clampPanel(internetMenuLastCursor);
    cursor = prevCursor = panelCursor;
    cursorMoved = 0;
    // This comes after the text set-up because playPanels shows the selected panel's description
    // through messageBox at once.
    playPanels(true, panelCursor);

    guideCaption = kGuideCaption;
    whiteBoxVisible = 1;
    soundLoadSeGroup(kSeGroupsOneAndTwo);
    soundPlayBgm(kMusicOnline);
}

InternetMenuTask::~InternetMenuTask()
{
    // Teardown goes from users to what they use: popups, message task and handles first, then the
    // player, then the projects, and the archive last.
    deletePopups();
    if (TaskBase* task = messageTask_.get()) TaskBase::kill(task);
    messageTask_.reset();
    messageBox = nullptr;
    messageCast.release();
    messageWindow.release();
    authStep.layer.release();
    windowPlayer = nullptr;
    delete player;
    player = nullptr;
    delete project;
    project = nullptr;
    delete logoProject;
    logoProject = nullptr;
    if (archive != kArchiveHandleNone) fileCloseArchive(archive);
    archive = kArchiveHandleNone;
    if (soundSystem) {
        for (int32_t& group : soundSystem->seGroups) group = -1;
        soundSystem->unloadVoiceBanks();
    }
}

TaskBase* CreateInternetMenuScene(TaskBase* parent) { return new InternetMenuTask(parent); }

void InternetMenuTask::enableInput(bool on)
{
    inputEnabled = on ? 1 : 0;
    delegateEnabled = on ? 1 : 0;
}

void InternetMenuTask::playPanel(int32_t panel, const char* animation)
{
    // The index is not checked here; callers pass loop counters from 0 to kPanels - 1.
    popupPlayUnlessCurrent(popupFindLayer(player, kPanelRows[panel].layer), animation);
}

bool InternetMenuTask::panelCurrentIs(int32_t panel, const char* animation) const
{
    return popupIsCurrent(popupFindLayer(player, kPanelRows[panel].layer), animation);
}

void InternetMenuTask::playPanels(bool in, int32_t selected)
{
    const char* whole = in ? "in" : "out";
    popupPlayUnlessCurrent(messageWindow, whole);
    popupPlayUnlessCurrent(popupFindLayer(player, "index_nettop"), whole);
    // The transition picks the row and the selection picks the column. Back from the club,
    // transition 3 with panel 1 selected plays "back_in_on" on the club and "back_in_off" on the
    // other four. A value outside 0 to 3 counts as 0.
    const int32_t kind = internetMenuTransition >= 0 && internetMenuTransition <= 3 ? internetMenuTransition : 0;
    for (int32_t panel = 0; panel < kPanels; ++panel) playPanel(panel, kPairs[kind][panel == selected ? 0 : 1]);
    // Makes update place the text again each frame while the window moves.
    followMessage = 1;
    if (in) {
        // The layer named here does not decide the timing: isPressAnimationDone looks at every
        // panel, and onPressFinished ignores the name.
        requestLayerPress(player, kPanelRows[kPanelStation].layer, kPressIn);
        showMessage(panelMessage(selected));
    } else {
        requestLayerPress(player, kPanelRows[kPanelLeague].layer, kPressOut);
    }
}

void InternetMenuTask::showMessage(int32_t id)
{
    // The text is placed from the box's corner, wherever the cast's own point lies.
    if (!messageCast && messageWindow) {
        // Found and measured once, then kept; while the cast is not found, later calls try again
        // and the offset stays zero.
        messageCast = messageWindow->findCast("sysfont0");
        Flitmark::CastHandle measured = messageCast;
        if (measured) menuCastBoxOffset(boxOffset, measured);
    }
    Flitmark::CastHandle cast = messageCast;
    menuTextPutMessage(messageBox, cast, 0, 0, id, boxOffset);
    shownMessage = id;
}

void InternetMenuTask::onEnter()
{
    NetworkManager* net = networkManager;
    // A manager that still has its matching needs no new connection, so returning from another
    // screen skips the popup.
    if (!net || !net->matching) showPopup(kPopupConnect);
}

bool InternetMenuTask::isPressAnimationDone()
{
    // Every panel is checked, not just the pressed one, because a transition plays an animation on
    // each of them.
    for (int32_t panel = 0; panel < kPanels; ++panel) {
        Flitmark::LayerHandle layer = popupFindLayer(player, kPanelRows[panel].layer);
        // A missing layer has nothing left to play; a looping panel has ended its animation
        // after one pass (the layout keeps the resting loops as short as a press).
        if (layer && !menuLayerPlayDone(*layer)) return false;
    }
    return true;
}

bool InternetMenuTask::onDelegateButton()
{
    // An open popup holds the pending press back; it is taken up once the popup is gone.
    if (currentPopup() || !pressPending) return false;
    // A true from onPressFinished means it has requested a follow-up press, as kPressDecide does
    // with kPressOut. Clearing the pending press then would lose the follow-up and the menu would
    // never leave.
    if (isPressAnimationDone() && !onPressFinished(pressLayerName, pressValue)) {
        pressPlayer = nullptr;
        pressPending = 0;
        return false;
    }
    // A cursor light never swallows the frame's buttons.
    return pressPending && pressValue != kPressCursor;
}

bool InternetMenuTask::onCursorMoved(int32_t panel)
{
    for (int32_t p = 0; p < kPanels; ++p) {
        if (p == panel) {
            playPanel(p, "on");
            // The end of this press turns "on" into "loop_on" and changes the description, so the
            // text follows only after the light has played.
            requestLayerPress(player, kPanelRows[p].layer, kPressCursor);
        } else if (panelCurrentIs(p, "on") || panelCurrentIs(p, "loop_on") || panelCurrentIs(p, "in_on") ||
                   panelCurrentIs(p, "back_in_on") || panelCurrentIs(p, "press")) {
            // Only a panel that is lit or pressed plays its way to dark; one already dark keeps
            // its animation.
            playPanel(p, "off");
        }
    }
    panelCursor = panel;
    soundPlaySe(kSoundCursor);
    return true;
}

void InternetMenuTask::onButton(int32_t kind, int32_t at)
{
    if (kind == kButtonKindDecide) {
        panelCursor = clampPanel(at);
        for (int32_t p = 0; p < kPanels; ++p) {
            if (p == panelCursor) {
                popupPlay(popupFindLayer(player, kPanelRows[p].layer), "press");
                requestLayerPress(player, kPanelRows[p].layer, kPressDecide);
            } else {
                playPanel(p, "loop_off");
            }
        }
        // A back answered with "no" leaves this flag set, and kPressOut would then go back instead
        // of to the chosen screen.
        leaving = 0;
        soundPlaySe(kSoundDecide);
    } else if (kind == kButtonKindBack) {
        leaving = 1;
        panelCursor = clampPanel(at);
        // Nothing is left yet: the way out starts in onPopupClosed, and only when the answer is 1.
        showPopup(kPopupDisconnect);
        soundPlaySe(kSoundBack);
    }
}

bool InternetMenuTask::onPressFinished(const char*, uint8_t value)
{
    switch (value) {
    case kPressIn:
    case kPressCursor: {
        if (value == kPressIn) enableInput(true);
        // Stays -1 when no panel has just ended a lighting animation; the description is then left
        // as it is.
        int32_t lit = -1;
        for (int32_t p = 0; p < kPanels; ++p) {
            const bool on = panelCurrentIs(p, "on") || panelCurrentIs(p, "in_on") || panelCurrentIs(p, "back_in_on");
            playPanel(p, on ? "loop_on" : "loop_off");
            if (on) lit = p;
        }
        if (lit >= 0) showMessage(panelMessage(lit));
        attachButtonGuide();
        return false;
    }
    case kPressDecide:
        enableInput(false);
        // These two need the sign-in first. Returning false ends the press, and update goes on
        // when authStep reports signed in or failed.
        if (panelCursor == kPanelClub || panelCursor == kPanelKakunin) {
            authStep.start();
            return false;
        }
        // Set before playPanels, which reads it to choose the "next" pair. The true returned below
        // keeps the kPressOut it requests.
        internetMenuTransition = 2;
        playPanels(false, panelCursor);
        return true;
    case kPressOut: {
        // -1 stands for going back. With leaving clear and the cursor on the club, target is 1 and
        // its row leads to screen 15.
        const int32_t target = leaving ? -1 : panelCursor;
        if (target >= 0 && kPanelRows[target].screen >= 0) {
            if (target == kPanelClub) clubRuleFamily = 1;
            internetMenuLastCursor = target;
            // Stored for the next time this menu is built, so that it comes in with the "back_in"
            // pair on the panel just taken.
            internetMenuTransition = 3;
            // Inside the sequencer the next screen is requested from it; on its own the menu can
            // only fade out to another scene.
            if (inSequencer) {
                state = kStateLeave;
                if (menuSequencer) menuSequencer->requestScreen(kPanelRows[target].screen);
            } else {
                nextScene = SceneId::Notice;
                state = kStateFadeOut;
            }
            return false;
        }
        currentSceneId = kSceneMenus;
        Nubi::Main::matchReturnSceneId = kSceneMenus;
        // Going back forgets the visit: the next one comes in with the plain "in" pair on panel 0.
        internetMenuTransition = 0;
        internetMenuLastCursor = 0;
        requestBack();
        return false;
    }
    default: return false;
    }
}

void InternetMenuTask::onSceneDraw(FlitmarkScenePlayer* drawn) { CommonPopupOwnerMenuTask::onSceneDraw(drawn); }

void InternetMenuTask::update()
{
    // Runs until the window has finished its animation; with no window the text is placed once and
    // the flag drops.
    if (followMessage && shownMessage >= 0) {
        showMessage(shownMessage);
        if (!messageWindow || menuLayerPlayDone(*messageWindow)) followMessage = 0;
    }
    if (PopupController* region = popups[kPopupHomeRegion]) {
        auto* homeRegion = static_cast<InternetMenuPopupShussinchiMainMenu*>(region);
        // The popup closes before its save is through, so while it is storing it is updated from
        // here to carry the save on.
        if (!homeRegion->isOpen && homeRegion->saveState == InternetMenuPopupHomeTown::kSaveStoring) homeRegion->update();
    }
    if (disconnectWait) {
        NetworkManager* net = networkManager;
        // The frame count rises only while a manager exists and is not idle; a missing or idle one
        // ends the wait at once.
        if (!net || net->isIdle() || ++disconnectFrames >= kDisconnectWaitFrames) {
            disconnectWait = 0;
            leaveBackwards();
        }
    }
    authStep.update();
    if (authStep.state == InternetAuthStep::kSignedIn) {
        // Input was off during the sign-in, so panelCursor is still the panel that started it. The
        // club goes on to its screen; for the other panel the check was the whole purpose and the
        // menu just takes input again. The state goes back to idle so that one result is handled
        // once.
        if (panelCursor == kPanelClub) {
            internetMenuTransition = 2;
            playPanels(false, panelCursor);
        } else {
            enableInput(true);
        }
        authStep.state = InternetAuthStep::kIdle;
    } else if (authStep.state == InternetAuthStep::kFailed) {
        enableInput(true);
        authStep.state = InternetAuthStep::kIdle;
    }
    CommonPopupOwnerMenuTask::update();
}

void InternetMenuTask::onPopupOpened(int32_t index)
{
    // Put back when either popup closes without leaving the menu; a negative cursor is kept as 0.
    if (index == kPopupHomeRegion || index == kPopupDisconnect) savedCursor = cursor > 0 ? cursor : 0;
}

void InternetMenuTask::noticeCheck(int32_t index)
{
    PopupController* closed = index >= 0 && index < popupCount ? popups[index] : nullptr;
    // The closing popup already has a successor. After a connect with no home region known that is
    // the region popup, and the check runs again when it closes.
    if (!closed || closed->chainPopup != -1) return;
    uint32_t& notices = playerTable.entries[0].game.noticeBits;
    NetworkManager* net = networkManager;
    // At most one notice is queued per call: the authentication's comes up only when the one-time
    // notice's bit was set before.
    if (!(notices & kNoticeBit)) {
        cursor = panelCursor;
        closed->chainPopup = kPopupNotice;
        closed->chainRequested = 1;
        notices |= kNoticeBit;
        // The notice is shown once: the bit reaches the save at once.
        saveDataCommit();
    } else if (net && net->authentication && net->authentication->flag) {
        cursor = panelCursor;
        closed->chainPopup = kPopupAuthNotice;
        closed->chainRequested = 1;
    }
}

void InternetMenuTask::onPopupClosed(int32_t index, int32_t result)
{
    PopupController* closed = popups[index];
    switch (index) {
    case kPopupConnect:
        if (result == 1) {
            attachButtonGuide();
            enableInput(true);
            noticeCheck(index);
        } else if (result == 2) {
            enableInput(true);
            // Closing the time-out notice runs disconnectNow, whose wait in update ends in
            // leaveBackwards.
            closed->chainPopup = kPopupTimeout;
            closed->chainRequested = 1;
        } else {
            // The connect popup has done its own disconnect by now, so the menu leaves without
            // waiting for another.
            leaveBackwards();
        }
        break;
    case kPopupHomeRegion:
        cursor = prevCursor = savedCursor;
        noticeCheck(index);
        break;
    case kPopupDisconnect:
        // The popup has already asked the manager to disconnect and waited for it, so none is
        // requested here.
        if (result == 1) leaveBackwards();
        else cursor = prevCursor = savedCursor;
        break;
    case kPopupTimeout:
        disconnectNow();
        break;
    default: break;
    }
}

void InternetMenuTask::disconnectNow()
{
    // The frame loop updates the manager while the screen waits, frame by frame; a stop that
    // never ends is given up after kDisconnectWaitFrames and the menu leaves all the same.
    if (NetworkManager* net = networkManager) net->disconnect();
    // Restarted for each wait, or a second one would inherit the frames of the first.
    disconnectFrames = 0;
    disconnectWait = 1;
}

void InternetMenuTask::leaveBackwards()
{
    // Input goes off first: a decide during the way out would clear leaving.
    enableInput(false);
    leaving = 1;
    // Must precede playPanels, which picks the "out" pair from it. The kPressOut that follows
    // finds leaving set and takes the way back.
    internetMenuTransition = 1;
    playPanels(false, panelCursor);
}
