/*
 * Drives a menu screen as a state machine: update reads input or the relayed event of a linked
 * cabinet, then runs the step for the current state, and steps that started an animation wait for
 * its layer to finish. A decided rule panel opens the style dialog, which may lead on to the
 * dialog for the player numbers, and the results stay in chosenRule, chosenPlayers and the dialogs
 * until commitSelection turns them into match settings. Join and leave events arrive beside this
 * flow and change signedIn, from which the dialog ranges and the computer count are computed. A
 * leave can also turn the screen back while a dialog is open or the scene change is pending.
 */
#include "setup/MinnadeSelectTask.h"

#include <algorithm>

#include "graphic/DrawList.h"
#include "graphic/Fade.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "menu/ButtonGuide.h"
#include "menu/GreetingFormat.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "menu/MenuSequencerLink.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "menu/SharedRequestQueue.h"
#include "menu/SignedInUsers.h"
#include "menu/SystemTextControl.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"
#include "runtime/PresenceStatus.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/SystemTextTable.h"
#include "setup/ModeSelectDialog.h"
#include "setup/PersonComDialog.h"
#include "setup/RuleResetRequest.h"

namespace {

constexpr const char* kStyleArchive = "arcade_select/minnade/minnade.narc";
constexpr uint8_t kRuleDrawLayer = 40;
constexpr uint8_t kDialogDrawLayer = 39;
constexpr int32_t kGuideCaption = 0;
constexpr int32_t kSeNotice = 76;
constexpr int32_t kNoticeText = 23;
constexpr int32_t kPresenceVersusClassic = 5;
constexpr int32_t kPresenceTournamentClassic = 7;


// The two rule panels swap with left and right; every other item keeps the cursor (items 3
// to 6 name the popup layers, which the cursor never takes on this screen).
constexpr CursorTableEntry kItemEntries[MinnadeSelectTask::kItems] = {
    {"nubitwo_panel", 0, 0, 1, 1, 0, 0, 0, 0, 0},
    {"blaze_panel", 1, 1, 0, 0, 0, 0, 0, 0, 0},
    {"window_hint", 2, 2, 2, 2, 0, 0, 0, 0, 0},
    {"controller_conect_popup_bg", 3, 3, 3, 3, 0, 0, 0, 0, 0},
    {"hai_panel", 4, 4, 5, 5, 0, 0, 0, 0, 0},
    {"iie_panel", 5, 5, 4, 4, 0, 0, 0, 0, 0},
    {"style_select01_popup", 6, 6, 6, 6, 0, 0, 0, 0, 0},
};
constexpr CursorTable kItemTable = {kItemEntries, MinnadeSelectTask::kItems};

} // namespace

MinnadeSelectTask::MinnadeSelectTask(TaskBase* parent, MessageManager* const* managers)
    : RuleSelectScreen(parent, managers)
{
    // The panels open playing their in animations: they settle once those end.
    settlePending = 1;
    messageDirty = 1;
    prepareMatch(SceneKind::Versus);
    relay.reset();
    if (userIdTable) userIdTable->addListener(this);

    loadStyleProject(kStyleArchive);
    loadRuleScene(kRuleDrawLayer);
    styleDialog = new ModeSelectDialog(this, styleProject, hintMessage);
    // onPersonComChange reads styleDialog, so the style dialog has to exist before the dialog that
    // is given this callback.
    personCom = new PersonComDialog(this, kDialogDrawLayer, &MinnadeSelectTask::onPersonComChange, this);
    noticeText = new SystemTextControl();
    noticeText->displayIndex = 0;
    noticeText->drawLayer = kTextDrawLayer;

    // countedUsers receives the ids behind the count. onUserEvent compares against them, so a
    // repeated sign-in of a player who was present at the start neither raises the count nor
    // queues a notice.
    signedIn = signedInPlayers(countedUsers);
    updateControllerPanels();
    if (ButtonGuide* guide = guideBar()) {
        guide->setGuide(kGuideCaption);
        guide->showUserName(parent);
    }

    if (scenePlayer) {
        scenePlayer->applyLayerAnimationPose("index", "typ_minnade");
        scenePlayer->applyLayerAnimationPose("index", "sab_index_off");
    }
    playLayerAnimation(0, "index", "in");
    setLayerHidden(scenePlayer, "window_hint", true);
    setLayerHidden(scenePlayer, "index", false);
    setLayerHidden(scenePlayer, "message_window", false);
    playLayerAnimation(0, "message_window", "in");
    for (const char* logo : kLogos) playLayerAnimation(0, logo, "in");

    // A saved cursor is taken only when it is pending, has a reason other than kReasonNone and
    // names a rule panel. onDecide leaves such a record, while leaveBack writes kReasonNone, so
    // that record leaves the cursor at 0. Clearing pending afterwards makes each record good for
    // one opening.
    cursor = 0;
    if (menuResumeState.pending && menuResumeState.reason != MenuResumeState::kReasonNone &&
        (menuResumeState.cursor == kRuleClassic || menuResumeState.cursor == kRuleBlaze))
        cursor = menuResumeState.cursor;
    menuResumeState.pending = 0;
    prevCursor = cursor;
    for (int32_t panel = 0; panel < 2; ++panel) playPanel(panel, panel == cursor ? "in_on" : "in_off");
    // The cursor is 0 or 1 here, so 1 - cursor is the other rule, whose logo starts hidden.
    setLayerHidden(scenePlayer, kLogos[1 - cursor], true);
    for (const char* panel : kPanels) setLayerHidden(scenePlayer, panel, false);
    showRuleLogo(cursor);

    nameItems(kItemTable);
    setCursorTable(&kItemTable);
    state = kStateFadeInThenInput;
    // signInCounted starts at 1 to match this increment. Without it the first lowerSignInCount
    // would take away a count that this screen never added.
    ++signOutScreenCount;
    soundLoadSeGroup(kSeGroupRequest);
    soundPlayBgm(kBgmMenu);
}

MinnadeSelectTask::~MinnadeSelectTask()
{
    relay.release();
    if (soundSystem) soundSystem->unloadVoiceBanks();
    // Without the removal the table could still call onUserEvent on a task that is gone.
    if (userIdTable) userIdTable->removeListener(this);
    delete noticeText;
    noticeText = nullptr;
    lowerSignInCount();
    if (hintMessage) hintMessage->setMessageText(nullptr, nullptr);
    releaseScenes();
}

// The flag limits this screen to one count in the shared signOutScreenCount. Raising twice or
// lowering twice changes nothing, so the destructor can lower it whether or not decidedStep
// already did.
void MinnadeSelectTask::raiseSignInCount()
{
    if (signInCounted) return;
    ++signOutScreenCount;
    signInCounted = 1;
}

void MinnadeSelectTask::lowerSignInCount()
{
    if (!signInCounted) return;
    --signOutScreenCount;
    signInCounted = 0;
}

// Sets bits 1 up to signedIn and leaves bit 0 clear. With three players the mask is 0x02 | 0x04 |
// 0x08 = 0x0E; a count above four still stops at bit 4, and a count of zero gives an empty mask.
void MinnadeSelectTask::updateControllerPanels()
{
    ButtonGuide* guide = guideBar();
    if (!guide) return;
    guide->pendingMaskMode = 1;
    guide->pendingMask = 0;
    for (uint32_t i = 1; i <= signedIn && i <= 4; ++i) guide->pendingMask |= static_cast<uint8_t>(1u << i);
    guide->updateControllerPanels();
}

int32_t MinnadeSelectTask::hitTestPointer(int16_t, int16_t) { return kHitNone; }

void MinnadeSelectTask::update()
{
    if (ButtonGuide* guide = guideBar()) guide->update();
    if (noticeText) noticeText->update();
    relay.watchdog(fadeLevel);
    // Inside the sequencer a screen that went back is the sequencer's to delete.
    if (state == kStateLeave && inSequencer && !leavesForScene) return;

    // openingDone latches once the panels have opened, so this block never again touches
    // inputLock. Later locks, such as the one decidedStep sets for the dialogs, stay until their
    // own code lifts them.
    if (state == kStateInput && !openingDone) {
        inputLock = 1;
        if (panelsOpened()) {
            openingDone = 1;
            inputLock = 0;
        }
    }
    // When receive returns false the frame ends here: no input, no state step and no endFrame, so
    // the screen holds its state until a later frame gets through.
    if (!relay.receive(kItems)) return;
    cursorAtFrameStart = cursor;

    // A linked guest takes the host's event every frame, whatever its state, so that its queue
    // drains as the host's does; only the host's input step is left out, the fades still run.
    const bool guest = MinnadeSelectRelay::linkedGuest();
    if (guest) applyRelayedEvent(relay.nextGuestEvent());
    // The state is read after the relayed event was applied. A relayed decide has already moved it
    // to kStateDecided, so the base update runs in that same frame; in the input state it is
    // skipped, because it would read local input over the host's.
    if (!guest || state != kStateInput) {
        OutgameTask::update();
        relay.localButtons = 0;
    }

    if (state == kStateInput || state == kStateFinished || state == kStateLeavingBack) updateTexts();
    if (requestQueueIsBusy()) return;

    switch (state) {
    case kStateInput:
        if (personComOpen || styleOpen) dialogStep();
        else choosingStep();
        break;
    case kStateDecided: decidedStep(); break;
    // finishSetup started the out animation of this window. The settings are written only when it
    // ends, so a sign-out before that turns the screen back with no match written.
    case kStateFinished:
        if (layerDone("message_window")) {
            commitSelection();
            Nubi::Main::matchReturnSceneId = currentSceneId;
            backScene = currentSceneId;  // pushed by the leave when the history has room
            nextScene = SceneId::CharacterSelect;
            leavesForScene = 1;
            state = kStateFadeOut;
        }
        break;
    // The step is capped at zero: -1.5 becomes -0.5, and -0.5 becomes 0 rather than 0.5.
    case kStateLeavingBack:
        // A fade towards character select that a sign-out cut short clears again.
        if (fadeLevel < 0.0f) fadeLevel = std::min(0.0f, fadeLevel + 1.0f);
        if (layerDone("blaze_panel")) {
            // The top of the stack is at depth - 1, so depth - 2 is the screen below this one.
            // With depth 3 that is entry 1. If it is the main menu, a plain back request reaches
            // it; otherwise the main menu is requested by name. The depth test keeps the index
            // from going negative.
            const bool overMainMenu = mainMenuSeq && mainMenuSeq->depth >= 2 &&
                                      mainMenuSeq->screenStack[mainMenuSeq->depth - 2] == MainMenuSeq::kScreenMainMenu;
            if (menuSequencer)
                menuSequencer->requestScreen(overMainMenu ? MainMenuSeq::kScreenBack : MainMenuSeq::kScreenMainMenu);
            relay.requestLeave();
            state = kStateLeave;
        }
        break;
    default: break;
    }
    relay.endFrame(cursor, cursorAtFrameStart);
}

// Replays a host event on the guest by setting the same flags that local input would set and then
// calling the same handlers. Each flag is overwritten on every call, so nothing from the last
// event lingers, and a cursor outside 0 to 6 or equal to the current one counts as no move.
void MinnadeSelectTask::applyRelayedEvent(const MinnadeSelectRelay::Event& event)
{
    const uint16_t buttons = event.buttons();
    decided = (buttons & MinnadeSelectRelay::kButtonDecide) ? 1 : 0;
    backPressed = (buttons & MinnadeSelectRelay::kButtonBack) ? 1 : 0;
    key2Pressed = (buttons & MinnadeSelectRelay::kButtonKey2) ? 1 : 0;
    key3Pressed = (buttons & MinnadeSelectRelay::kButtonKey3) ? 1 : 0;
    cursorMoved = 0;
    const int32_t named = event.cursor();
    if (named >= 0 && named < kItems && named != cursor) {
        cursorMoved = 1;
        prevCursor = cursor;
        repeatCooldown = 20;
        cursor = named;
    }
    if (decided) {
        state = kStateDecided;
        onDecide(cursor);
    }
    if (key3Pressed) {
        key3Pressed = 0;
        // The event names the cursor as it stands after the host's action, so the guest steps back
        // before replaying it. Opening from panel 0 arrives as cursor 2 with prevCursor 0: the
        // cursor returns to 0 and openRuleHint runs. Closing arrives as cursor 0 with prevCursor
        // 2: the cursor returns to 2 and onBack closes the hint.
        if (cursor == kItemHint) {
            cursor = prevCursor;
            openRuleHint(prevCursor);
        } else if (prevCursor == kItemHint) {
            cursor = kItemHint;
            onBack(kItemHint);
        }
    } else if (backPressed && cursor != kItemHint && prevCursor == kItemHint) {
        cursor = kItemHint;
        onBack(kItemHint);
    }
}

// Handles one action a frame, with back ahead of the others, then the hint key, decide and
// movement. Back and the hint key are also noted in localButtons, which the relay holds for the
// frame.
void MinnadeSelectTask::choosingStep()
{
    if (backPressed) {
        relay.localButtons |= MinnadeSelectRelay::kButtonBack;
        onBack(cursor);
        return;
    }
    if (cursor == kRuleClassic || cursor == kRuleBlaze) {
        settleRulePanels();
        if (key3Pressed) {
            relay.localButtons |= MinnadeSelectRelay::kButtonKey3;
            openRuleHint(cursor);
        } else if (decided) {
            playPanel(cursor, "press");
            decided = 0;
        } else if (cursorMoved) {
            moveRulePanels();
        }
    } else if (cursor == kItemHint) {
        if (key3Pressed) {
            relay.localButtons |= MinnadeSelectRelay::kButtonKey3;
            onBack(kItemHint);
        }
        decided = 0;
    }
}

// Waits for the press animation of the decided item before acting, so the dialog does not open
// over a panel that is still moving. The state returns to input first, since dialogStep runs under
// kStateInput once styleOpen is set.
void MinnadeSelectTask::decidedStep()
{
    const char* layer = cursor == kRuleClassic || cursor == kRuleBlaze ? kPanels[cursor] : kItemEntries[kItemHint].layerName;
    if (!layerDone(layer)) return;
    state = kStateInput;
    if (cursor == kRuleClassic || cursor == kRuleBlaze) {
        chosenRule = cursor;
        // The screen gives up its sign-out count while the dialogs are up; cancelDialogs takes it
        // back.
        lowerSignInCount();
        if (!styleOpen) {
            styleDialog->open();
            minnadeSubState = kSubStyle;
            styleOpen = 1;
        }
        inputLock = 1;
    } else if (cursor == kItemHint) {
        decided = 0;
        soundPlaySe(kSeRefused);
    }
}

// Polls whichever dialog is open. The player-number dialog is tested first because styleOpen stays
// set beneath it. The result of the style dialog is read only after openFlag drops, which is when
// its closing animation has ended.
void MinnadeSelectTask::dialogStep()
{
    if (personComOpen) {
        if (personCom->state != PersonComDialog::kStateClosed && personCom->state != 5) return;
        personComOpen = styleOpen = 0;
        inputLock = 0;
        if (personCom->result == PersonComDialog::kResultDecided) {
            chosenPlayers = personCom->selectors[0]->value;
            finishSetup();
        } else {
            cancelDialogs();
        }
        return;
    }
    if (styleDialog->openFlag) return;
    if (styleDialog->result != ModeSelectDialog::kResultDecided) {
        cancelDialogs();
        return;
    }
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(signedIn), kMaxVersusPlayers);
    if (styleDialog->selection == ModeSelectDialog::kVersus) {
        // Four signed-in players fill a versus game, so there is no number left to ask for and the
        // setup finishes at once.
        if (n >= kMaxVersusPlayers) {
            chosenPlayers = kMaxVersusPlayers;
            finishSetup();
            return;
        }
        personCom->open({1, static_cast<int8_t>(n), kMaxVersusPlayers}, {0, 0, 2}, 0);
    } else if (n > 1) {
        // A tournament has at least three entrants, hence max(n, 3). With two signed in the
        // computer numbers end in 0 and 6, the same bounds onPersonComChange gives for eight
        // players.
        personCom->open({1, static_cast<int8_t>(std::max(n, 3)), kRosterPlayers},
                        {1, 0, static_cast<int8_t>(kRosterPlayers - n)}, 1);
    } else {
        personCom->open({1, static_cast<int8_t>(std::max(n, 3)), kRosterPlayers}, {1, 7, 7}, 1);
    }
    minnadeSubState = kSubPersonCom;
    personComOpen = 1;
}

// Keeps the computer count consistent with the chosen total. In versus it is fixed: three players
// with two signed in leave exactly one computer. In a tournament with three signed in and eight
// entrants it may be 0 to 5; with one or none signed in it is the total less one.
void MinnadeSelectTask::onPersonComChange(PersonComDialog* dialog, void* context)
{
    auto* self = static_cast<MinnadeSelectTask*>(context);
    if (!self || !dialog) return;
    const int32_t players = dialog->selectors[0]->value;
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(self->signedIn), kMaxVersusPlayers);
    PersonComDialog::Selector* computers = dialog->selectors[1];
    if (self->styleDialog->selection == ModeSelectDialog::kVersus) {
        const int32_t c = players - std::max(n, 1);
        computers->setRange(c, c);
    } else if (n > 1) {
        computers->setRange(0, players - n);
    } else {
        computers->setRange(players - 1, players - 1);
    }
}

// Returns to the rule panels with the cursor on the rule that opened the dialogs. settlePending
// makes settleRulePanels pose them again, and backPressed is cleared so that the press that closed
// a dialog does not also leave the screen.
void MinnadeSelectTask::cancelDialogs()
{
    styleOpen = personComOpen = 0;
    inputLock = 0;
    backPressed = 0;
    settlePending = 1;
    cursor = prevCursor = chosenRule;
    minnadeSubState = kSubIdle;
    raiseSignInCount();
}

// Starts the leave animations and moves to kStateFinished; the match itself is written later by
// commitSelection. Waiting notices are thrown away and the normal window text is shown again, so
// that the window goes out with the rule's message and not a greeting.
void MinnadeSelectTask::finishSetup()
{
    styleOpen = personComOpen = 0;
    inputLock = 0;
    if (noticeText) noticeText->clear();
    notices.clear();
    noticeCountdown = 0;
    if (messageWindow) messageWindow->visible = true;
    for (int32_t i = 0; i < 2; ++i) {
        playPanel(i, i == chosenRule ? "next_on" : "next_off");
        playLayerAnimation(lockValue, kLogos[i], "out");
    }
    playLayerAnimation(lockValue, "message_window", "out");
    playLayerAnimation(lockValue, "index", "out");
    messageDirty = 1;
    decided = 0;
    state = kStateFinished;
}

void MinnadeSelectTask::onDecide(int32_t at)
{
    if (at != kRuleClassic && at != kRuleBlaze) return;
    playPanel(at, "press");
    soundPlaySe(kSeDecide);
    menuResumeState.pending = 1;
    menuResumeState.reason = MenuResumeState::kReasonMultiSelect;
    menuResumeState.cursor = at;
}

void MinnadeSelectTask::onBack(int32_t at)
{
    if (at == kRuleClassic || at == kRuleBlaze) {
        leaveBack();
    } else if (at == kItemHint) {
        playLayerAnimation(lockValue, "window_hint", "out");
        // The cursor goes back to where it stood before the hint, and all input flags are cleared
        // so that the key that closed the hint does not act on the rule panel as well.
        cursor = rememberedRule;
        prevCursor = rememberedPrevCursor;
        hintOpen = 0;
        hintDirty = 1;
        decided = backPressed = key2Pressed = key3Pressed = cursorMoved = 0;
        minnadeSubState = kSubIdle;
    }
    if (at >= 0 && at <= kItemHint) soundPlaySe(kSeCancel);
}

// Only plays the out animations and records the return; update asks for the menu once they are
// done. If the cursor is on the hint item, neither panel matches it and both play out_off.
void MinnadeSelectTask::leaveBack()
{
    for (int32_t i = 0; i < 2; ++i) {
        playPanel(i, i == cursor ? "out_on" : "out_off");
        playLayerAnimation(lockValue, kLogos[i], "out");
    }
    playLayerAnimation(lockValue, "message_window", "out");
    playLayerAnimation(lockValue, "index", "out");
    messageDirty = 1;
    menuResumeState.pending = 1;
    menuResumeState.cursor = 1;
    menuResumeState.reason = MenuResumeState::kReasonNone;
    state = kStateLeavingBack;
    backPressed = 0;
}

// Takes back what update set on finishing. The caller must also change the state, as leaveBack
// does, or the fade would run on with no scene to go to.
void MinnadeSelectTask::dropSceneChange()
{
    leavesForScene = 0;
    nextScene = SceneId::None;
    backScene = SceneId::None;
}

void MinnadeSelectTask::enterHintState()
{
    cursor = kItemHint;
    minnadeSubState = kSubHint;
}

void MinnadeSelectTask::commitSelection()
{
    const bool tournament = styleDialog->selection == ModeSelectDialog::kTournament;
    const int32_t limit = tournament ? kRosterPlayers : kMaxVersusPlayers;
    const int32_t players = std::clamp<int32_t>(chosenPlayers, 1, limit);
    // The match settings number the rules the other way round from the panels: classic is 1 here
    // and blaze 0.
    const int32_t rule = chosenRule == kRuleClassic ? 1 : 0;

    presenceStatus.setKind((tournament ? kPresenceTournamentClassic : kPresenceVersusClassic) + chosenRule);
    // Compared before the new values are stored, so the status is marked unsent only when the
    // numbers really change. The kind is handled apart by setKind.
    if (presenceStatus.value1 != players || presenceStatus.value2 != -1 || presenceStatus.value3 != -1)
        presenceStatus.sent = false;
    presenceStatus.value1 = players;
    presenceStatus.value2 = presenceStatus.value3 = -1;

    if (!tournament) {
        // The count is cast to signed first, since an unsigned difference would wrap. Four players
        // with two signed in give 2 computers; two players with three signed in give -1, clamped
        // to 0.
        matchSetupLocal(rule, players, std::clamp<int32_t>(players - static_cast<int32_t>(signedIn), 0, players));
        return;
    }
    matchSettings.sceneKind = SceneKind::Roster;
    matchSettings.matchKind = MatchKind::Ordinary;
    matchSettings.rule = rule;
    matchSettings.localSlot = 0;
    matchSettings.playerCount = 2;
    const int32_t computers = std::clamp<int32_t>(personCom->selectors[1]->value, 0, players);
    matchRoster.setupCounter = 0;
    matchRoster.entrantCount = static_cast<uint8_t>(players);
    matchRoster.computerCount = static_cast<uint8_t>(computers);
    // Every entry is reset first, so no flag survives from an earlier roster. With eight players
    // and five computers, entries 3 to 7 get the computer flag and 0 to 2 stay with people.
    for (int32_t i = 0; i < MatchRoster::kEntries; ++i) {
        MatchEntry& entry = matchRoster.entries[i];
        entry = MatchEntry{};
        // The last entries are the computer players, each owned by its own index (below 8).
        if (i >= players - computers)
            entry.slotFlags = static_cast<uint16_t>((i << kSlotComputerShift) & kSlotComputerMask);
    }
    rosterSetDefaultCharacters();
    rosterFillNames();
    matchSetupCopyProfile();
}

void MinnadeSelectTask::updateTexts()
{
    // While the hint is open the cursor is on item 2, which is no rule, so the remembered rule
    // chooses the text. Its hint is the message right after it, base + 1.
    const int32_t rule = hintOpen ? rememberedRule : cursor;
    const int32_t base = ruleMessage(rule);

    // The hold flag is tested before the decrement, so a held notice keeps its remaining frames.
    // At zero the entry is dropped and messageDirty brings up the next notice, or the rule's
    // message if none waits.
    if (noticeCountdown > 0 && !signInHoldFlag && --noticeCountdown == 0) {
        notices.dropHead();
        if (noticeText) noticeText->clear();
        messageDirty = 1;
    }
    // Showing a notice leaves messageDirty set. The branch is therefore tried each frame until the
    // window is still and the dialog closed, and noticeCountdown keeps it from starting the same
    // notice again.
    if (messageDirty) {
        UserInfoQueue::Entry* head = notices.head();
        if (!head) {
            putWindowText(&messageDirty, "message_window", "sysfont0", messageWindow, messageBoxOffset,
                          &messageBoxKnown, base, true);
        } else if (layerDone("message_window") && !personComOpen && noticeCountdown == 0) {
            noticeCountdown = kNoticeFrames;
            // The name is only ever an argument: stripped of control codes and bounded.
            greetingFormat(noticeString, kNoticeUnits + 1, systemTextWide(kNoticeText), head->user.name);
            if (noticeText) {
                noticeText->attach(popupFindLayer(scenePlayer, "message_window"), "sysfont0", 0);
                noticeText->setString(this, noticeString, 1.0f, 0);
            }
            if (messageWindow) messageWindow->visible = false;
            if (!head->shown) {
                soundPlaySe(kSeNotice);
                head->shown = 1;
            }
        }
    }
    if (hintDirty)
        putWindowText(&hintDirty, "window_hint", "sysfont1", hintMessage, hintBoxOffset, &hintBoxKnown, base + 1,
                      hintOpen != 0);
}

void MinnadeSelectTask::onUserEvent(int32_t kind, const UserInfo* record)
{
    if (!record) return;
    if (kind == kUserEventGotSlot) {
        // The user table repeats the sign-in of every present player on each poll: a player
        // counted already has not just joined (else the notices would never run out).
        if (signedInKnows(countedUsers, record->userId)) return;
        // A player who joined while the person-or-computer dialog was up is not counted yet,
        // and the repeats of the join must not queue the same notice again.
        if (!notices.holds(record->userId)) notices.add(*record);  // a fifth while four wait gets no notice
        messageDirty = 1;
        // A player already counted (one read when the screen opened) counts once.
        if (!personComOpen && signedInCount(countedUsers, &signedIn, record->userId, true)) updateControllerPanels();
    } else if (kind == kUserEventLostSlot) {
        // Zeroing the countdown along with the entry matters: left running, it would later drop
        // the next player's notice before its time.
        UserInfoQueue::Entry* head = notices.head();
        if (head && noticeCountdown > 0 && head->user.userId == record->userId) {
            noticeCountdown = 0;
            notices.dropHead();
            if (noticeText) noticeText->clear();
        }
        // The rule's message stays as it is: while notices wait it is to be put again anyway.
        if (notices.remove(record->userId) == 0 && noticeText) noticeText->clear();
        if (signedInCount(countedUsers, &signedIn, record->userId, false)) updateControllerPanels();
        // Also after a finished setup, while its leave animations play (state 9) and while
        // the screen fades out towards character select: the match it set up has lost its
        // player, so the scene change is dropped. The change has not gone out yet: the
        // request kills this screen in the frame it is made. A screen already on its way
        // back has nothing left to turn back.
        const bool leavingForScene = leavesForScene != 0;
        const bool turning = state != kStateLeavingBack && (state != kStateLeave || leavingForScene);
        // With the player-number dialog open any counted or uncounted leave turns the screen back,
        // since its ranges rest on the old count. Otherwise three players may drop to two and
        // carry on, but not to one. The pending scene change is dropped before leaveBack sets the
        // new state.
        if ((personComOpen || signedIn < 2) && turning) {
            if (leavingForScene) dropSceneChange();
            if (personComOpen) {
                personCom->close();
                personComOpen = 0;
            }
            if (styleOpen && styleDialog->openFlag) styleDialog->close();
            styleOpen = 0;
            inputLock = 0;
            leaveBack();
            // The main menu comes back with its cursor where leaveBack put it.
            mainMenuStartCursorRequest = 1;
        }
    }
}
