/*
 * Runs the main menu screen: four panels in a wrapping grid, a message window that shows either
 * the help of the selected panel or a greeting for a player who just signed in, and two popups.
 * update() first serves whatever blocks the menu (player change, request queue, an open popup, the
 * intro), then lets the base class run and goes to inputStep() or decisionStep() by state. A
 * decision plays its animations over several frames and ends in goToChoice(), which asks the
 * sequencer for the next screen and parks the task in kStateLeave. Sign-in events arrive through
 * onUserEvent() and change the player count, which greys or restores the multi panel. The layout
 * of the message window is driven by messageDirty, so code that changes what it should show has to
 * set that flag.
 */
#include "menu/MainMenuTask.h"

#include <cstring>

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/TextWriter.h"
#include "menu/ButtonGuide.h"
#include "menu/GreetingFormat.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MenuResumeState.h"
#include "menu/MenuSequencerLink.h"
#include "menu/MenuText.h"
#include "menu/PlayerChangeTask.h"
#include "menu/PopupController.h"
#include "menu/PopupFactory.h"
#include "menu/PopupLayer.h"
#include "menu/SaveDataCommit.h"
#include "menu/SharedRequestQueue.h"
#include "menu/SignedInUsers.h"
#include "menu/SystemTextControl.h"
#include "online/MatchSettings.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/Memory.h"
#include "runtime/PlayerTable.h"
#include "runtime/PresenceStatus.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/SystemTextTable.h"

namespace {

constexpr const char* kArchive = "menu/main_menu.narc";
constexpr const char* kScene = "mainmenu";
constexpr uint8_t kSceneDrawLayer = 40;
constexpr int32_t kGreetingText = 23;
constexpr int32_t kGuideCaption = 1;  // "return_decision"
constexpr int32_t kSeRefused = 33;
constexpr int32_t kSeGreeting = 76;
constexpr int32_t kSeGroupRequest = 2;  // groups 1 and 2
constexpr int32_t kPresenceTitle = 0;
constexpr int32_t kHitPopupFirst = 10;  // pointer codes of the confirmation's two buttons
constexpr int32_t kHitPanelBase = 9;    // pointer code of hit-map value v: v + 9
// These are sequencer screen ids and have to agree with MainMenuSeq::ScreenId: 0 ends the sequence
// at the title, 2 and 3 are the two select screens, 9 is the online top.
constexpr int32_t kScreenTitle = 0;
constexpr int32_t kScreenSingle = 2;
constexpr int32_t kScreenMulti = 3;
constexpr int32_t kScreenMyData = 4;
constexpr int32_t kScreenOnline = 9;

// Indexed by panel number, the same number that cursor holds and goToChoice() switches on, so the
// order here must follow the kPanel constants.
const char* const kPanelLayers[MainMenuTask::kPanels] = {"hitoride_panel", "minnade_panel", "mydata_panel",
                                                          "internet_panel"};

// The grid wraps both ways; directions move on a fresh press only.
constexpr CursorTableEntry kGridEntries[MainMenuTask::kPanels] = {
    {"hitoride_panel", 2, 2, 1, 1, 0, 0, 0, 0, 0},
    {"minnade_panel", 3, 3, 0, 0, 0, 0, 0, 0, 0},
    {"mydata_panel", 0, 0, 3, 3, 0, 0, 0, 0, 0},
    {"internet_panel", 1, 1, 2, 2, 0, 0, 0, 0, 0},
};
// Both directions of an axis lead to the same neighbour, because each axis has two panels: from
// panel 0, two directions reach panel 2 and the other two reach panel 1.
constexpr CursorTable kGrid = {kGridEntries, MainMenuTask::kPanels};

// The greyed forms of the standard animations, by OutgameTask::AnimationName (null: the
// standard one serves). The greyed panel moves on with "next_off_black" whichever it is.
const char* const kGreyedNames[OutgameTask::kAnimationNames] = {
    nullptr,          nullptr,          "in_on_black",      "in_off_black",     "on_black",
    "off_black",      "loop_on_black",  "loop_off_black",   nullptr,            "out_on_black",
    "out_off_black",  "next_off_black", "next_off_black",   "back_in_on_black", "back_in_off_black"};

// Null when no sequencer is registered, so callers test the result before using it.
ButtonGuide* guideBar() { return menuSequencer ? menuSequencer->buttonGuide() : nullptr; }

// The signed-in players' ids into `ids` (0 for a free slot); their number.
bool isGuest(const UserInfo& record) { return ((static_cast<uint64_t>(record.extra) >> 32) & 1u) != 0; }

} // namespace

MainMenuTask::MainMenuTask(TaskBase* parent, MessageManager* const* managers) : MainMenuBaseTask(parent, managers)
{
    systemText = new SystemTextControl();
    systemText->displayIndex = 0;
    systemText->drawLayer = 20;
    // Paired with removeListener() in the destructor; without that the table would go on calling a
    // deleted task.
    if (userIdTable) userIdTable->addListener(this);
    for (float& depth : drawListDepth) depth = 0.0f;

    const uint32_t opened = fileOpenArchive(kArchive, 0, true);
    // Stored as a signed value and cast back in the destructor, where kArchiveHandleNone marks an
    // open that failed and needs no close.
    archive = static_cast<int32_t>(opened);
    if (opened != kArchiveHandleNone) {
        project = new ResFlitmarkProject(this, opened, 0, 1);
        scenePlayer = new FlitmarkScenePlayer(this, project, kScene);
        scenePlayer->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
        scenePlayer->layer = kSceneDrawLayer;
        scenePlayer->mode = 0;
        scenePlayer->setVisible(true);
        bindScene(kScene);
    }

    userCount = signedInPlayers(countedUsers);
    if (ButtonGuide* guide = guideBar()) {
        guide->setGuide(kGuideCaption);
        guide->pendingMask = 0;
        guide->shownMask = 0;
        // Player i owns bit i, and bit 0 stays clear: two players give 0b110, that is 6. The loop
        // stops at 4 however large the count is.
        for (uint32_t i = 1; i <= userCount && i <= 4; ++i) guide->shownMask |= static_cast<uint8_t>(1u << i);
        guide->updateControllerPanels();
        guide->showUserName(parent);
        guide->setControllerPanelsHidden(0);
    }

    setMultiDisabled(false);
    playLayerAnimation(0, "message_window", "in");

    // A remembered cursor from outside the grid starts on the first panel.
    const int32_t remembered = kGrid.contains(menuResumeState.cursor) ? menuResumeState.cursor : 0;
    // A resumed menu takes the remembered cursor and plays the "back in" animations. A
    // start-cursor request takes the same cursor but plays the normal entry, and is used up here.
    // With neither, the cursor keeps its initial value.
    const bool resumed = menuResumeState.pending != 0;
    if (resumed) {
        cursor = prevCursor = remembered;
    } else if (mainMenuStartCursorRequest) {
        mainMenuStartCursorRequest = 0;
        cursor = prevCursor = remembered;
    }
    // Has to come before the loop below, because playPanel() picks the greyed animation names by
    // this flag.
    setMultiDisabled(userCount < 2);
    for (int32_t panel = 0; panel < kPanels; ++panel) {
        const bool on = panel == cursor;
        playPanel(panel, resumed ? (on ? kAnimBackInOn : kAnimBackInOff) : (on ? kAnimInOn : kAnimInOff));
    }

    layerNames = static_cast<const char**>(memAlloc(sizeof(const char*) * kPanels, 32, alignof(const char*), 0));
    if (layerNames) {
        for (int32_t panel = 0; panel < kPanels; ++panel) layerNames[panel] = kPanelLayers[panel];
        layerCount = kPanels;
    }
    noticePopup = popupCreateCommon(kNoticePopup, this);
    confirmPopup = popupCreateCommon(kConfirmPopup, this);
    // Neither the input nor the decision branch of update() accepts this state, so until it
    // changes only the message window loop and the base update run.
    state = kStateFadeInThenInput;
    setCursorTable(&kGrid);

    // The destructor takes this count back, so the two must stay paired.
    ++signOutScreenCount;
    matchSettings.sceneKind = -1;
    soundLoadSeGroup(kSeGroupRequest);
    soundPlayBgm(kBgmMenu);
    presenceStatus.setKind(kPresenceTitle);
    presenceStatus.update();
}

MainMenuTask::~MainMenuTask()
{
    delete systemText;
    systemText = nullptr;
    if (messageWindow) {
        // The window's manager is the sequencer's: the next screen gets it empty and shown,
        // whatever greeting hid it last.
        messageWindow->setMessageText(nullptr, nullptr);
        if (messageWindow->writer()) messageWindow->writer()->reset();
        messageWindow->visible = true;
    }
    delete noticePopup;
    noticePopup = nullptr;
    delete confirmPopup;
    confirmPopup = nullptr;
    --signOutScreenCount;
    if (soundSystem) {
        // The next screen may already have filled this list while this one was still alive.
        // MainMenuSeq keeps a copy in keptSeGroups for that reason and puts it back after this
        // deletion.
        for (int32_t& group : soundSystem->seGroups) group = -1;
        soundSystem->unloadVoiceBanks();
    }
    if (static_cast<uint32_t>(archive) != kArchiveHandleNone) fileCloseArchive(static_cast<uint32_t>(archive));
    archive = -1;
    if (userIdTable) userIdTable->removeListener(this);
}

// Plays exactly the animation named, without the greyed substitution of playPanel(). A panel
// number outside the grid is ignored.
void MainMenuTask::playPanelNamed(int32_t panel, const char* name)
{
    if (panel < 0 || panel >= kPanels) return;
    playLayerAnimation(lockValue, kPanelLayers[panel], name);
}

// Turns an animation number into a name. Just the multi panel, while disabled, swaps in the greyed
// name, and a null entry in kGreyedNames keeps the standard one.
void MainMenuTask::playPanel(int32_t panel, int32_t animation)
{
    const char* name = animationNames[animation];
    if (panel == kPanelMulti && multiDisabled() && kGreyedNames[animation]) name = kGreyedNames[animation];
    playPanelNamed(panel, name);
}

// A layer that cannot be found counts as finished, so steps that wait for an animation do not hang
// on a missing layer.
bool MainMenuTask::layerDone(const char* layerName) const
{
    Flitmark::LayerHandle layer = popupFindLayer(scenePlayer, layerName);
    return !layer || menuLayerPlayDone(*layer);
}

bool MainMenuTask::panelDone(int32_t panel) const
{
    return panel < 0 || panel >= kPanels || layerDone(kPanelLayers[panel]);
}

bool MainMenuTask::isCurrent(const char* layerName, const char* animation) const
{
    return popupIsCurrent(popupFindLayer(scenePlayer, layerName), animation);
}

// The order of the early returns matters. System text and the guide bar are updated even while the
// screen is blocked or leaving, but an open player change, a busy request queue or kStateLeave
// stops everything after them. Popups are stepped before the base update and return, so a press
// meant for a popup does not also act on the panels.
void MainMenuTask::update()
{
    if (systemText) systemText->update();
    // onUserEvent() sets this flag when the current user signs in, and decisionStep() makes no
    // progress until it is cleared here.
    if (waitForQueue && !requestQueueIsBusy()) waitForQueue = 0;
    if (ButtonGuide* guide = guideBar()) {
        guide->update();
        auto* change = static_cast<PlayerChangeTask*>(guide->changeTask.get());
        if (change && !change->dismissed) return;
    }
    if (requestQueueIsBusy()) return;
    if (state == kStateLeave) return;

    if (state == kStateInput) {
        messageWindowStep();
        if (noticeOpen) {
            // Returns on the closing frame too, so the press that closed the notice is not read
            // again as a panel decision.
            noticeOpen = popupStep(noticePopup, false) ? 1 : 0;
            return;
        }
        if (confirmOpen) {
            confirmOpen = popupStep(confirmPopup, true) ? 1 : 0;
            if (confirmOpen) return;
            settlePending = 1;
            // Result 1 resumes the decision with onlineConfirmed still set, so decisionStep() goes
            // past the question. Any other result clears it, and the next decision on the online
            // panel asks again.
            if (confirmPopup && confirmPopup->result == 1) state = kStateDecided;
            else onlineConfirmed = 0;
            return;
        }
        if (!introDone) {
            // The intro counts as over when the first and last panels have finished their entry.
            // Until then, and on the frame that finds it finished, the function returns before
            // menu input is handled.
            if (layerDone("hitoride_panel") && layerDone("internet_panel")) {
                introDone = 1;
                uint32_t& notices = playerTable.entries[0].game.noticeBits;
                // The bit is stored in the first player's save data and committed at once, so the
                // notice is not opened again once it has been recorded.
                if (!(notices & kNoticeShownBit) && noticePopup) {
                    noticePopup->open();
                    noticeOpen = 1;
                    notices |= kNoticeShownBit;
                    saveDataCommit();
                }
            }
            return;
        }
    } else if (state == kStateDecided) {
        messageWindowStep();
    }

    // The entry animation does not lead into the idle one by itself; this starts "loop" when "in"
    // has ended.
    if (isCurrent("message_window", "in") && layerDone("message_window"))
        playLayerAnimation(lockValue, "message_window", "loop");

    OutgameTask::update();
    // The state is tested again after the base update, so a change made during it takes effect in
    // this same frame.
    if (state == kStateInput) inputStep();
    else if (state == kStateDecided) decisionStep();
}

// Handles one frame of panel input: brings the grey state in line with the player count, settles
// the panels after a cursor move, then acts on back or on a move. Back comes first and returns, so
// a move in the same frame is dropped.
void MainMenuTask::inputStep()
{
    if (!leaving && !settlePending) {
        // Compares the count with the current flag rather than reacting to the event, so a sign-in
        // that falls in a settle or an exit is not lost but picked up later. The names are given
        // outright because playPanel() would still choose by the old flag.
        if (userCount < 2 && !multiDisabled()) {
            playPanelNamed(kPanelMulti, cursor == kPanelMulti ? "loop_on_black" : "loop_off_black");
            setMultiDisabled(true);
        } else if (userCount >= 2 && multiDisabled()) {
            playPanelNamed(kPanelMulti, cursor == kPanelMulti ? "loop_on" : "loop_off");
            setMultiDisabled(false);
        }
    }
    // Second half of a cursor move: once the old panel's animation has ended, both panels go to
    // their loops and the message window is laid out for the new cursor. Closing the confirmation
    // also comes through here to restore the loops.
    if (settlePending && panelDone(prevCursor)) {
        // The old panel gets its "loop_on" pose applied before it settles on "loop_off".
        playPanel(prevCursor, kAnimLoopOn);
        popupApplyPose(scenePlayer);
        playPanel(prevCursor, kAnimLoopOff);
        playPanel(cursor, kAnimLoopOn);
        settlePending = 0;
        messageDirty = 1;
    }

    // A release of one of the two chord buttons while the other is up is not a menu input
    // (the record of the player who drives the menus and the pointer).
    if (menuInputPlayer >= 0 && menuInputPlayer < 4) {
        const Input::InputPlayerState& record = Input::inputPlayerStates[menuInputPlayer];
        // Buttons that were down last frame and are up now. If both chord buttons were held and
        // one goes up, nothing is skipped; when the second goes up with the first already up, the
        // function returns before backPressed and cursorMoved are looked at.
        const uint32_t released = record.prevHeld & ~record.held;
        if (((released & kButtonExtra5) && !(record.held & kButtonExtra4)) ||
            ((released & kButtonExtra4) && !(record.held & kButtonExtra5)))
            return;
    }

    // Leaving takes two passes. The first starts the exit animations and sets `leaving`;
    // backPressed is not cleared there, so later frames come back to this branch and wait for the
    // "mydata_panel" animation before asking for the title.
    if (backPressed) {
        if (!leaving) {
            soundPlaySe(kSeCancel);
            cursorMoved = 0;
            settlePending = 0;
            leaving = 1;
            if (ButtonGuide* guide = guideBar()) guide->dismissChangeButton();
            for (int32_t panel = 0; panel < kPanels; ++panel) {
                playPanel(panel, panel == cursor ? kAnimOutOn : kAnimOutOff);
                // Replaces the exit animation playPanel() has just started, so it must stay after
                // that call.
                if (panel == kPanelMulti && multiDisabled()) playPanelNamed(panel, "out_black");
            }
            playLayerAnimation(0, "message_window", "out");
            playLayerAnimation(1, "index_mainmenu", "out");
            messageDirty = 1;
        } else if (layerDone("mydata_panel")) {
            leaving = 0;
            cursorMoved = 0;
            if (menuSequencer) menuSequencer->requestScreen(kScreenTitle);
            menuResumeState.reason = MenuResumeState::kReasonNone;
            if (ButtonGuide* guide = guideBar()) guide->dismissChangeButton();
            cursorMoved = decided = backPressed = 0;
            state = kStateLeave;
        }
        return;
    }
    if (cursorMoved) {
        soundPlaySe(kSeCursor);
        cursorMoved = 0;
        // The sound plays for a move even if the cursor ends where it was, but the panels are
        // animated only when it really changed.
        if (prevCursor != cursor) {
            playPanel(prevCursor, kAnimOff);
            playPanel(cursor, kAnimOn);
            settlePending = 1;
        }
        onCursorChanged(cursor);
    }
}

void MainMenuTask::onCursorChanged(int32_t) {}

// Called each frame until the choice is carried out or dropped. It waits for the pressed panel's
// animation, asks for confirmation on the online panel, starts the exit animations, and calls
// goToChoice() when those are done.
void MainMenuTask::decisionStep()
{
    const bool refused = cursor == kPanelMulti && multiDisabled();
    // `decided` is cleared at once so that the sound plays on the first frame of the decision and
    // not on each following one.
    if (decided) {
        decided = 0;
        soundPlaySe(refused ? kSeRefused : kSeDecide);
    }
    if (!panelDone(cursor) || waitForQueue) return;
    // Goes back to kStateInput because that is where update() steps the confirmation. The popup
    // opens on button 1, and onlineConfirmed is set beforehand so that a yes passes this test on
    // the way back.
    if (cursor == kPanelOnline && !onlineConfirmed) {
        if (confirmPopup) {
            confirmPopup->cursor = 1;
            confirmPopup->setCursor(1);
            confirmPopup->open();
            confirmOpen = 1;
        }
        onlineConfirmed = 1;
        state = kStateInput;
        return;
    }
    // The window's "out" animation marks the phase: while it is not current, the exit has not
    // started. A refused choice returns to input here without starting it, so it does not reach
    // goToChoice().
    if (!isCurrent("message_window", "out")) {
        if (refused) {
            state = kStateInput;
            playPanelNamed(kPanelMulti, "loop_on_black");
        } else {
            for (int32_t panel = 0; panel < kPanels; ++panel) playPanel(panel, panel == cursor ? kAnimNextOn : kAnimNextOff);
            playLayerAnimation(0, "message_window", "out");
            playLayerAnimation(0, "index_mainmenu", "out");
            lockValue = 0;
        }
        messageDirty = 1;
        return;
    }
    if (layerDone("internet_panel")) goToChoice(cursor);
}

// Acknowledges a decision and drops the greetings still queued, giving the window back to the
// panel help. The standard press animation is played even on a greyed panel; refusal is left to
// decisionStep().
void MainMenuTask::onDecide(int32_t at)
{
    playPanelNamed(at, animationNames[kAnimPress]);
    if (messageWindow) messageWindow->visible = true;
    if (systemText) systemText->clear();
    greetings.clear();
    greetingTimer = 0;
    if (ButtonGuide* guide = guideBar()) guide->dismissChangeButton();
}

void MainMenuTask::onBack(int32_t)
{
    if (ButtonGuide* guide = guideBar()) guide->dismissChangeButton();
}

// Requests the screen of a choice and stores what this menu needs to come back to the same panel.
// The online panel, for example, clears the internet top menu memory, asks for screen 9 and stores
// cursor 3 with pending 1. The value -1 means the title and stores no cursor; an unknown value
// falls back to the single screen and panel 0.
void MainMenuTask::goToChoice(int32_t choice)
{
    int32_t screen = kScreenSingle;
    int32_t remembered = 0;
    switch (choice) {
    case -1: screen = kScreenTitle; break;
    case kPanelSingle: break;
    case kPanelMulti:
        screen = kScreenMulti;
        remembered = 1;
        break;
    case kPanelMyData:
        screen = kScreenMyData;
        remembered = 2;
        break;
    case kPanelOnline:
        internetTopMenuMemoryClear();
        screen = kScreenOnline;
        remembered = 3;
        break;
    default: break;
    }
    if (choice != -1) {
        menuResumeState.cursor = remembered;
        menuResumeState.pending = 1;
    }
    if (menuSequencer) menuSequencer->requestScreen(screen);
    menuResumeState.reason = MenuResumeState::kReasonNone;
    if (ButtonGuide* guide = guideBar()) guide->dismissChangeButton();
    cursorMoved = decided = backPressed = 0;
    // From here update() returns early, so the request is made once.
    state = kStateLeave;
}

// Turns a pointer position into the code that pointerDecide() hands on. Popups are tested first,
// which keeps the panels behind them out of reach and lets the popup's codes 10 and 11 overlap
// with the panels' 10 to 13.
int32_t MainMenuTask::hitTestPointer(int16_t x, int16_t y)
{
    if (noticeOpen) return noticePopup && noticePopup->hitTestButton(x, y) == 0 ? 1 : 0;
    if (confirmOpen) {
        if (!confirmPopup) return kHitNone;
        const int32_t button = confirmPopup->hitTestButton(x, y);
        if (button != 0 && button != 1) return kHitNone;
        // The popup's cursor has to follow the pointer, because popupStep() passes popup->cursor,
        // not the code, as the chosen button.
        if (confirmPopup->cursor != button) {
            confirmPopup->cursor = button;
            confirmPopup->setCursor(button);
        }
        return kHitPopupFirst + button;
    }
    const int32_t item = hitMapCursor(x, y);
    if (item < 0) return kHitNone;
    // Pointing at a panel selects it. Item 2 sets cursor 2 and returns 2 + 1 + 9 = 12.
    cursor = item;
    return item + 1 + kHitPanelBase;
}

// Steps one popup and returns true while it is still open. A null popup counts as closed, so the
// caller's open flag clears itself.
bool MainMenuTask::popupStep(PopupController* popup, bool twoChoice)
{
    if (!popup) return false;
    popup->update();
    if (twoChoice) popup->onSceneDraw(scenePlayer);
    // Input is not read while the popup animates, so a press during opening or closing has no
    // effect.
    if (popup->isAnimating()) return true;
    int32_t code = 0;
    // Code 1 is decide, 2 is back, and 10 or more is a hit on a button; codes 3 to 9 do nothing.
    // The buttons below are read only when there is no pointer decision, and back wins if it is
    // pressed together with decide.
    if (pointerDecide(&code)) {
        if (code == 1) {
            popup->decidedByDecide = 1;
            popup->onButton(PopupController::kButtonDecide, popup->cursor);
        } else if (code == 2) {
            popup->onButton(PopupController::kButtonBack, popup->cursor);
        } else if (code >= kHitPopupFirst) {
            popup->decidedByDecide = 0;
            popup->onButton(PopupController::kButtonDecide, popup->cursor);
        }
    } else if (input->isTriggered(0, kButtonBack)) {
        popup->onButton(PopupController::kButtonBack, popup->cursor);
    } else if (input->isTriggered(0, kDefaultDecideMask)) {
        popup->decidedByDecide = 1;
        popup->onButton(PopupController::kButtonDecide, popup->cursor);
    } else if (twoChoice) {
        if (input->isTriggered(0, kButtonRight) && popup->cursor == 0) {
            popup->cursor = 1;
            popup->setCursor(1);
        } else if (input->isTriggered(0, kButtonLeft) && popup->cursor == 1) {
            popup->cursor = 0;
            popup->setCursor(0);
        }
    }
    // Still open after the input, so the clean-up below waits. On closing, the scene is hidden and
    // the cursor returns to 0 for the next opening, unless the popup keeps it.
    if (popup->isOpen) return true;
    if (popup->scenePlayer) popup->scenePlayer->setVisible(false);
    if (!popup->keepsCursorOnClose()) popup->cursor = 0;
    return false;
}

// Lays out the message window while messageDirty is set. A queued greeting takes precedence and
// hides the help text; with the queue empty, the help of the current panel is put in the box.
void MainMenuTask::messageWindowStep()
{
    if (!messageDirty) return;
    // Counts down the greeting on show. At 0 it is removed, and the next one in the queue, if
    // there is one, starts further down in the same call.
    if (greetingTimer > 0 && --greetingTimer == 0) {
        greetings.dropHead();
        if (systemText) systemText->clear();
    }
    // The flag stays set while the window is moving or greetings are queued, so the text is laid
    // out anew each frame. The call that clears it still does one last layout.
    if (layerDone("message_window") && greetings.count == 0) messageDirty = 0;

    if (UserInfoQueue::Entry* head = greetings.head()) {
        if (greetingTimer == 0) greetingTimer = kGreetingFrames;
        greetingFormat(greetingText, kGreetingUnits + 1, systemTextWide(kGreetingText), head->user.name);
        if (systemText) {
            systemText->attach(popupFindLayer(scenePlayer, "message_window"), "sysfont", 0);
            systemText->setString(this, greetingText, 1.0f, 0);
        }
        if (messageWindow) messageWindow->visible = false;
        // The layout repeats for as long as the greeting is up; `shown` limits its sound to the
        // first time.
        if (!head->shown) {
            soundPlaySe(kSeGreeting);
            head->shown = 1;
        }
        ++messageLayouts;
        return;
    }
    Flitmark::LayerHandle window = popupFindLayer(scenePlayer, "message_window");
    Flitmark::CastHandle cast = window ? window->findCast("sysfont") : Flitmark::CastHandle();
    // The text is placed from the box's corner, wherever the cast's own point lies.
    if (!messageBoxKnown && cast) {
        Flitmark::CastHandle measured = cast;
        menuCastBoxOffset(messageBoxOffset, measured);
        messageBoxKnown = 1;
    }
    // The window's manager is shared by the sequence's screens: the help starts with no
    // shadow, whatever an earlier text left (the put resets the writer with this colour).
    if (messageWindow && messageWindow->writer()) messageWindow->writer()->shadowColor = 0;
    // The cursor doubles as the message index; a value above 3 falls back to the first panel's
    // help.
    menuTextPutMessage(messageWindow, cast, 0, 0, cursor > 3 ? 0 : cursor, messageBoxOffset);
    if (messageWindow) {
        messageWindow->typeText();
        messageWindow->visible = true;
    }
    ++messageLayouts;
}

void MainMenuTask::updateControllerPanels()
{
    ButtonGuide* guide = guideBar();
    if (!guide) return;
    // Builds the same bits as the constructor, but in pendingMask: three players give 0b1110, that
    // is 14.
    guide->pendingMaskMode = 1;
    guide->pendingMask = 0;
    for (uint32_t i = 1; i <= userCount && i <= 4; ++i) guide->pendingMask |= static_cast<uint8_t>(1u << i);
    guide->updateControllerPanels();
}

// Updates the player list and the count together. Callers take false to mean that nothing changed.
bool MainMenuTask::countUser(uint64_t userId, bool signedIn)
{
    return signedInCount(countedUsers, &userCount, userId, signedIn);
}

void MainMenuTask::onUserEvent(int32_t kind, const UserInfo* record)
{
    if (!record) return;
    if (kind == kUserEventGotSlot) {
        // The user table repeats the sign-in of every present player on each poll: only a
        // player not counted yet has just joined and is greeted (else the greetings would
        // never run out and the panels' help would never show).
        if (!countUser(record->userId, true)) return;
        // Guests are counted, and so can enable the multi panel, but they are not greeted.
        if (!isGuest(*record)) {
            greetings.add(*record);
            messageDirty = 1;
        }
        uint64_t current = 0;
        // When the player who joined is the current user, decisions wait until the request queue
        // is idle again.
        if (userIdCurrentUser(&current) && current == record->userId) waitForQueue = 1;
        updateControllerPanels();
    } else if (kind == kUserEventLostSlot) {
        // Done before the count check, so a pending greeting is withdrawn even for a player who
        // turns out not to be counted.
        if (!isGuest(*record) && greetings.remove(record->userId) == 0 && systemText) systemText->clear();
        if (!countUser(record->userId, false)) return;
        updateControllerPanels();
    }
}
