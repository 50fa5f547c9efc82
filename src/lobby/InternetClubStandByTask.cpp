/*
 * Runs the standby room in which club members meet before a match, as a state machine that update
 * steps once a frame. Matching callbacks and button input mostly set flags, queue an event or
 * queue a press; the effect follows once the panels are at rest, the matching is free, or
 * onPressFinished reports that the animation has ended. A start goes through the matching's shared
 * readiness object, whose state has to reach agreement before the room leaves for the match. The
 * panels and the countdown are stepped from the draw hook instead, and the state machine reads
 * countdownShown to learn that the time has run out.
 */
#include "lobby/InternetClubStandByTask.h"

#include <cstdio>
#include <cstring>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResTex.h"
#include "lobby/InternetClubStandByMember.h"
#include "lobby/InternetStandbyGreeting.h"
#include "lobby/LobbySceneParts.h"
#include "lobby/StandbyPanelParts.h"
#include "match/MatchSetup.h"
#include "menu/ButtonGuide.h"
#include "menu/CursorTable.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuText.h"
#include "menu/PopupFactory.h"
#include "menu/PopupLayer.h"
#include "online/MatchSettings.h"
#include "online/NetworkSyncManager.h"
#include "platform/TextUtil.h"
#include "ranking/InternetGreetingData.h"
#include "ranking/OnlineScreenRoutines.h"
#include "runtime/AssetPath.h"
#include "runtime/PresenceStatus.h"
#include "runtime/SoundSystemXAudio2.h"

// Outlives the room, so the greeting strip reopens where it was left. It holds the index of the
// focused greeting, page start plus cursor: 7 is split by the constructor into page start 6 and
// cursor 1. A strip left at page start 7 with cursor 1 is stored as 8 and comes back as 6 and 2,
// the same greeting on another page.
int32_t greetingStripPosition = 0;

namespace {

using Room = InternetClubStandByTask;
using Member = InternetClubStandByMember;
using Greeting = Internet::Greeting::InternetGreetingData;

constexpr const char* kRoomArchive2p = "internet/standby_club_2p.narc";
constexpr const char* kRoomArchive4p = "internet/standby_club_4p.narc";
constexpr int32_t kRoomSeDecide = 72;
constexpr int32_t kRoomSeBack = 73;
constexpr int32_t kRoomSeCursor = 75;
constexpr int32_t kRoomSeJoined = 76;
constexpr int32_t kRoomCaptionGuest = 20;
constexpr int32_t kRoomCaptionOwner = 22;
constexpr int32_t kRoomSeGroupRequest = 2;
constexpr int32_t kRoomPresenceClassic = 11;
constexpr int32_t kRoomPresenceBlaze = 12;
constexpr int32_t kRoomFamilyOffset = RoomRecord::kRuleRecordOffset;
// The flag byte at 44 is followed directly by the eight key bytes, 45 to 52. The constructor reads
// the key only when the flag is not 0.
constexpr int32_t kRoomKeyRequiredOffset = 44;
constexpr int32_t kRoomKeyOffset = 45;
constexpr int32_t kRoomKeyBytes = 8;

// Five entries named "none": every direction leads off entry 0 and back, so each press is
// reported to the screen (which refuses it) and the screen moves its own focus.
constexpr CursorTableEntry kRoomCursorEntries[] = {
    {"none", 1, 2, 3, 4, 0, 0, 0, 0, 29}, {"none", -1, 0, -1, -1, 0, 0, 0, 0, 29},
    {"none", 0, -1, -1, -1, 0, 0, 0, 0, 29}, {"none", -1, -1, -1, 0, 0, 0, 0, 0, 29},
    {"none", -1, -1, 0, -1, 0, 0, 0, 0, 29}};
constexpr CursorTable kRoomCursorTable = {kRoomCursorEntries, 5};

// The container layer and the position casts of the buttons, by layout and by owner.
const char* const kRoomPositions[2][2][Room::kButtons] = {
    {{"pos_button_0", "pos_button_1", nullptr}, {"pos_button_0", "pos_button_1", "pos_button_2"}},
    {{"pos_button2_0", "pos_button2_1", nullptr}, {"pos_button3_0", "pos_button3_1", "pos_button3_2"}},
};

// A layer that the layout lacks counts as ended, so a wait on it cannot stall the room.
bool roomLayerEnded(const Flitmark::LayerHandle& layer) { return !layer || menuLayerPlayDone(*layer); }

// Uses the anchor's world position as the cast's new position, so the anchor may sit in another
// layer. When either cast is missing nothing moves.
void roomMoveTo(const Flitmark::CastHandle& cast, const Flitmark::CastHandle& anchor)
{
    if (!cast || !anchor) return;
    float position[2];
    popupCastWorldPosition(anchor, position);
    flitSetCastTransform(cast, position, nullptr);
}

// The animation has to be started before the jump, and a failed start leaves the frame alone.
// Playback then goes on from `frame`, not from the beginning.
void roomPlayAtFrame(const Flitmark::LayerHandle& layer, const char* animation, float frame)
{
    if (!layer || !popupPlay(layer, animation)) return;
    layer->setFrame(frame);
}

} // namespace

// The order matters here: the player count picks the layout, the layout has to be loaded before
// its layers and casts can be found, and the layer lists must exist before the member panels bind
// to them. The state machine does not run from here; onEnter sets its first state.
InternetClubStandByTask::InternetClubStandByTask(TaskBase* parent) : CommonPopupOwnerMenuTask(parent)
{
    StandbyMatching* matching = standbyMatching();
    // Events that come while the room is built wait in the queue.
    queueOpen = 1;
    if (matching) matching->setMemberCallback(&Room::onMemberEvent, this);
    queueOpen = 0;
    if (matching)
        if (NetworkSyncManager* sync = matching->readiness()) sync->state = NetworkSyncManager::kCollecting;

    greetingList = new Greeting();
    // A list that is not ready counts as empty. loadThumbnails and scrollThumbnails work with this
    // count, so 0 has to be a legal value there.
    greetingCount = greetingList->ready ? static_cast<int32_t>(greetingList->count) : 0;

    setCursorTable(&kRoomCursorTable);
    pageCursor[0] = 1;
    firstThumbnail = (greetingStripPosition / 3) * 3;
    pageCursor[1] = greetingStripPosition % 3;

    if (matching) {
        StandbyMatching::RuleInfo info;
        matching->makeRuleInfo(info);
        static_assert(sizeof info <= sizeof roomRecord.bytes, "the rule info fits a room record");
        std::memcpy(roomRecord.bytes, &info, sizeof info);
        // No room data comes from a service here: the room's rules are this cabinet's own,
        // written as room values, the form the match's packing reads them in.
        const bool blaze = roomRecord.bytes[kRoomFamilyOffset] == 1;
        roomRuleStoreOptions(roomRecord.bytes + RoomRecord::kRuleRecordOffset, blaze);
        playerCount = matching->playerCount();
        localIndex = matching->localIndex();
    }
    // Held between 2 and kSlots because the count selects the layout and sizes the layer lists. A
    // matching that reports 0 or 1 members still gives a two-slot room with one side left empty,
    // while 3 and 4 both use the 4-player layout.
    if (playerCount < 2) playerCount = 2;
    if (playerCount > kSlots) playerCount = kSlots;
    previousPlayerCount = playerCount;
    layout2p = playerCount == 2;

    lobbySceneLoad(this, layout2p ? kRoomArchive2p : kRoomArchive4p, layout2p ? "standby_club_2p" : "standby_club_4p");
    lists = new InternetFlitmarkExt(4);
    if (scenePlayer) {
        lists->addList(scenePlayer, "button", kButtons, nullptr);
        lists->addList(scenePlayer, "sankauketuke", playerCount, nullptr);
        lists->addList(scenePlayer, "mark_ok", playerCount, nullptr);
        lists->addList(scenePlayer, "latency_icon", playerCount, nullptr);
    }
    for (int32_t i = 0; i < kButtons; ++i) buttonLayers[i] = lists->getLayer("button", i);

    if (Flitmark::LayerHandle arrow = popupFindLayer(scenePlayer, "greeting_tmb_arrow")) arrow->setHidden(true);
    hideThumbnails();

    roomTitle = popupFindLayer(scenePlayer, "index_room");
    const bool keyRequired = roomRecord.bytes[kRoomKeyRequiredOffset] != 0;
    for (const char* name : {"pw", "pw_box", "sysfont"})
        if (Flitmark::CastHandle cast = flitFindCast(roomTitle, name)) cast->setHidden(keyRequired ? 0 : 1);
    if (keyRequired) {
        // The key was typed on a cabinet: its bytes are in the cabinet's code page.
        codePageToUtf16(roomRecord.bytes + kRoomKeyOffset, kRoomKeyBytes, keyWide, sizeof keyWide / sizeof keyWide[0]);
        keyCast = flitFindCast(roomTitle, "sysfont");
        keyText = new MessageManager(this, 1, 0);
        Flitmark::CastHandle font = keyCast;
        menuTextLoadFont(keyText, font, 4, -1);
        Flitmark::CastHandle box = keyCast;
        menuCastBoxOffset(keyOffset, box);
    }

    char name[32];
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        // Slots past the count get no panel, which is why code walking `members` tests for null.
        // The 4-player layout has layers for them all the same, and these are hidden: with three
        // players, slot 3 hides "machiuke_4p", "greeting_4p" and "league_comp_4p".
        if (slot >= playerCount) {
            if (!layout2p) {
                for (const char* pattern : {"machiuke_%dp", "greeting_%dp", "league_comp_%dp"}) {
                    std::snprintf(name, sizeof name, pattern, static_cast<int>(slot + 1));
                    if (Flitmark::LayerHandle layer = popupFindLayer(scenePlayer, name)) layer->setHidden(true);
                }
            }
            continue;
        }
        Flitmark::LayerHandle entry = lists->getLayer("sankauketuke", slot);
        roomPlayAtFrame(entry, "out", 10.0f);
        if (!layout2p)
            if (Flitmark::CastHandle club = flitFindCast(entry, "mark_club")) {
                // The mark is moved 2000 units aside and not hidden, so bringing it into view
                // takes a new position, not a change of visibility. The ready mark below is
                // treated the same way.
                const float away[2] = {2000.0f, 0.0f};
                flitSetCastTransform(club, away, nullptr);
            }
        if (Flitmark::CastHandle mark = flitFindCast(lists->getLayer("mark_ok", slot), "mark_ok")) {
            const float away[2] = {2000.0f, 0.0f};
            flitSetCastTransform(mark, away, nullptr);
        }
        Flitmark::LayerHandle latency = lists->getLayer("latency_icon", slot);
        std::snprintf(name, sizeof name, "typ_%dp", static_cast<int>(slot + 1));
        if (latency && scenePlayer) scenePlayer->applyAnimationPose(latency, name, true, 0.0f);
        roomPlayAtFrame(latency, "out", 10.0f);

        Member* panel = new Member(this, slot);
        members[slot] = panel;
        char names[4][32];
        // Gives "machiuke_1p_sysfont1" to "machiuke_1p_sysfont4" for slot 0. The cast numbers do
        // not follow bindTexts' parameters: hometown takes the third cast and rank the second, so
        // names[2] is passed before names[1] in both layouts.
        for (int32_t k = 0; k < 4; ++k)
            std::snprintf(names[k], sizeof names[k], "machiuke_%dp_sysfont%d", static_cast<int>(slot + 1),
                          static_cast<int>(k + 1));
        if (layout2p) {
            panel->bindLayers2p(scenePlayer, lists);
            panel->bindTexts(panel->infoLayer, names[0], names[2], names[1], names[3]);
        } else {
            panel->bindLayers4p(scenePlayer, lists);
            panel->bindTexts(panel->baseLayer, names[0], names[2], names[1], names[3]);
        }
        panel->setOwnLogo(slot == localIndex);
        panel->setCharacter(slot);
        // Set at once and without animation, so the room opens with empty panels. refreshMembers
        // fills them from the matching once kWaitMatching lets the room in.
        panel->setState(Member::kEmpty, true);
    }

    timeLayer = popupFindLayer(scenePlayer, "time");
    if (timeLayer) {
        timeLayer->setHidden(true);
        roomPlayAtFrame(timeLayer, "out", 0.0f);
    }
    countdownShown = false;
    waitLayer = popupFindLayer(scenePlayer, "wait_other");
    if (waitLayer) {
        waitLayer->setHidden(true);
        roomPlayAtFrame(waitLayer, "out", 0.0f);
    }

    popupSetImageCell(flitFindCast(roomTitle, "sab_index_logo"), roomRecord.bytes[kRoomFamilyOffset] == 1 ? 1 : 0);
    if (Flitmark::LayerHandle vs3 = popupFindLayer(scenePlayer, "3p_vs")) vs3->setHidden(playerCount != 3);

    whiteBoxVisible = 1;
    guideCaption = kRoomCaptionGuest;

    // Made for the room's popups; the room opens none of them.
    popups[0] = popupCreateCommon(36, this);
    popups[1] = popupCreateCommon(3, this);
    popups[2] = popupCreateCommon(42, this);
    popupCount = 3;

    soundLoadSeGroup(kRoomSeGroupRequest);
    soundPlayBgm(kBgmOnlineMenu);
}

// Takes the room down in dependency order. The picker goes first because it was given
// greetingList, which is deleted last, and the panels go before the scene whose layers they hold.
InternetClubStandByTask::~InternetClubStandByTask()
{
    if (TaskBase* open = pickerHandle.get()) TaskBase::kill(open);
    pickerHandle.reset();
    for (Member*& panel : members) {
        delete panel;
        panel = nullptr;
    }
    if (StandbyMatching* matching = standbyMatching()) {
        // The matching holds a bare pointer to this room as callback context, so it must forget
        // the room before the room is gone.
        clearHandlers();
        if (NetworkSyncManager* sync = matching->readiness()) {
            sync->force = 0;
            // Ready and agreement values left behind here would be read by the next user of the
            // same readiness object as if its members had already agreed.
            for (NetworkSyncManager::Entry& entry : sync->entries) entry.value = entry.ready = entry.agreed = 0;
            sync->state = NetworkSyncManager::kIdle;
        }
    }
    delete lists;
    lists = nullptr;
    for (Flitmark::LayerHandle& layer : buttonLayers) layer.release();
    for (int32_t i = 0; i < kButtons; ++i) {
        buttonPositions[i].release();
        buttonShadows[i].release();
        logoOn[i].release();
        logoOff[i].release();
    }
    timeLayer.release();
    waitLayer.release();
    keyCast.release();
    roomTitle.release();
    lobbySceneRelease(this);
    // The scene was given these textures as overrides, so they are deleted after the scene has
    // been released. The balloon textures below follow the same order.
    for (ResTex*& texture : thumbnailTextures) {
        delete texture;
        texture = nullptr;
    }
    for (ResTex*& texture : greetingTextures) {
        delete texture;
        texture = nullptr;
    }
    delete greetingList;
    greetingList = nullptr;
}

InternetStandbyGreeting* InternetClubStandByTask::picker() const
{
    return static_cast<InternetStandbyGreeting*>(pickerHandle.get());
}

// -- Frames -------------------------------------------------------------------------------------

void InternetClubStandByTask::update()
{
    CommonPopupOwnerMenuTask::update();
    if (keyText && roomTitle && !roomLayerEnded(roomTitle)) {
        Flitmark::CastHandle cast = keyCast;
        // Put again on the frames in which the title layer is still animating, since the cast that
        // places the text moves with it.
        menuTextPutString(keyText, cast, 0, keyWide, keyOffset);
    }
    // The picker's result is taken before the state step, so a greeting chosen in this frame is
    // already marked for sending when stepState looks for something to send.
    pollPicker();
    stepState();
}

// Collects the result of the greeting picker once it has stopped running. A cancelled pick, or a
// choice of -1, shows and sends nothing but still closes the strip and gives the input back.
void InternetClubStandByTask::pollPicker()
{
    InternetStandbyGreeting* open = picker();
    if (!open || open->result == InternetStandbyGreeting::kRunning) return;
    Member* own = member(localIndex);
    // The own panel has to be at rest before it can take the greeting state. Until then the picker
    // and its result are kept, and this is tried again in the next frame.
    if (own && own->isBusy()) return;
    if (open->result == InternetStandbyGreeting::kChosen && open->chosenGreeting != -1) {
        showGreeting(localIndex, open->chosenGreeting);
        if (own) own->setState(Member::kGreeting, false);
        // The greeting is only noted here. sendPending sends it when the matching is free, which
        // may be some frames after the own panel has shown it.
        greetingSendRequest = 1;
        greetingToSend = open->chosenGreeting;
        ownLastGreeting = open->chosenGreeting;
    }
    inputEnabled = 1;
    setGreetingMode(false, false);
    TaskBase::kill(open);
    pickerHandle.reset();
}

// Returns true while the caller has to go on waiting, also in the frame in which the limit is
// reached and the room starts to leave. A caller must therefore return at once on true and touch
// nothing more.
bool InternetClubStandByTask::boundWait(bool waiting)
{
    // A call with false does not clear the count. Busy frames in one state add up even with idle
    // ones between them, until stepState sees the state change or some other step sets waitFrames
    // to 0.
    if (!waiting) return false;
    if (++waitFrames < kWaitBoundFrames) return true;
    // Nothing answers: give the matching up and leave as back would.
    waitFrames = 0;
    if (StandbyMatching* matching = standbyMatching()) matching->cancelMatching();
    leaveBack();
    return true;
}

// Starts the way out; it does not finish it. The container's "out" animation ends in kPressOut,
// which cancels the matching and moves on to kBack, and that state closes the screen.
void InternetClubStandByTask::leaveBack()
{
    // These states are already on the way out, and entering again would restart the animation.
    // When boundWait runs out in kBack or kMatchSetup this returns here too: the state stays, and
    // the wait begins again from 0 after the cancel.
    if (roomState == kWaitBackOut || roomState == kBack || roomState == kGone || roomState == kWaitOut ||
        roomState == kMatchSetup)
        return;
    if (TaskBase* open = pickerHandle.get()) TaskBase::kill(open);
    pickerHandle.reset();
    leaveReason = kLeftByBack;
    inputEnabled = 0;
    playScreenInOut(false);
    roomState = kWaitBackOut;
    waitFrames = 0;
    clearHandlers();
}

// One step of the room. The sync state is read once at the top, so what a case changes through
// sendStart or endMatch is judged in the next frame. `resumeState` is the state to return to after
// a member's leaving has been played out.
void InternetClubStandByTask::stepState()
{
    StandbyMatching* matching = standbyMatching();
    const bool idle = matching && !matching->isBusy();
    NetworkSyncManager* sync = matching ? matching->readiness() : nullptr;
    const int32_t syncState = sync ? sync->state : NetworkSyncManager::kIdle;
    const int32_t before = roomState;
    // A room entered after the owner's start (a member who came from his own replay save
    // after a REMATCH) counts down at once: its panels, emptied as the room came in, are
    // filled from the matching as the room itself would have, so he sees whom he plays.
    if (roomState >= kStartCountdown && roomState <= kCountingDown && everyPanelIdle() && membersStale())
        refreshMembers(false);
    switch (roomState) {
    case kHideButtons:
        for (const Flitmark::LayerHandle& layer : buttonLayers)
            if (layer) layer->setHidden(true);
        hideThumbnails();
        roomState = kWaitMatching;
        break;
    case kWaitMatching:
        if (boundWait(!idle)) return;
        matching->setReceiveCallback(&Room::onUserMessage, this);
        matching->suspendFrameSync();
        // The panels are emptied at once before refreshMembers fills them, so each active one
        // starts from a known state whatever it showed before.
        for (Member* panel : members)
            if (panel && panel->active) panel->setState(Member::kEmpty, true);
        refreshMembers(true);
        if (matching->isHost() && playerCount > 1 && shownButtonCount == kButtons)
            popupPlayUnlessCurrent(buttonLayers[kButtonStart], "loop_off");
        playScreenInOut(true);
        // Input stays refused until kPressIn reports that the container has come in, where
        // inputReady is set back to 1.
        inputReady = 0;
        inputEnabled = 1;
        roomState = resumeState = kRoom;
        break;
    case kRoom: stepRoom(); break;
    case kStartPressed:
        // The owner's own start counts it down too, as the members' room does when the
        // table announces the start.
        startMark = 1;
        sendStart();
        roomState = resumeState = kStartCountdown;
        break;
    case kStartCountdown:
        if (boundWait(!idle)) return;
        // The start did not get through or was withdrawn: kResume clears the start mark and puts
        // the room back as it was before the press.
        if (syncState < NetworkSyncManager::kAnnounced) {
            inputEnabled = 1;
            roomState = kResume;
            break;
        }
        // The owner's own start is announced at once, but it is a start only once the other
        // member's room agrees: counted down before, it could run out alone while he has not
        // come (he may still be on his replay save after a REMATCH) and stand there.
        if (startMark == 1 && syncState == NetworkSyncManager::kAgreed) beginCountdown();
        agreementWaitFrames = 0;
        roomState = resumeState = kCheckSync;
        break;
    case kCheckSync:
        if (boundWait(!idle)) return;
        if (syncState > NetworkSyncManager::kCollecting) {
            roomState = kAwaitAgreement;
        } else {
            inputEnabled = 1;
            roomState = kClearMembers;
        }
        break;
    case kAwaitAgreement:
        if (idle && syncState == NetworkSyncManager::kAgreed) {
            // The other room counts the whole countdown from its own agreement: so does this
            // one (also when a countdown of an earlier agreement ran out meanwhile), and both
            // leave for character select together.
            if (!countdownShown) beginCountdown();
            matching->beginMatch();
            // kCountingDown is entered only after agreement and beginMatch. A countdown begun
            // earlier goes on here without being reset.
            roomState = kCountingDown;
        } else if (idle && syncState < NetworkSyncManager::kAnnounced) {
            inputEnabled = 1;
            roomState = kClearMembers;
        } else {
            // The sign comes up after kWaitSignFrames frames without agreement, so a quick answer
            // does not make it flash. showWaitSign ignores the repeated calls of the frames that
            // follow.
            if (++agreementWaitFrames >= kWaitSignFrames) showWaitSign(true);
            // A member still linked has not given the start up: his room is not there yet
            // (his replay save after a REMATCH waits for him as long as he likes). The room
            // waits as long, its input open (back leaves); a link that is lost empties the
            // table and ends the wait above, and a matching that stays busy is still bounded.
            if (idle && matching->isLinked()) waitFrames = 0;
            else if (boundWait(true)) return;
        }
        break;
    case kCountingDown:
        if (boundWait(!idle)) return;
        // Greetings still go out during the countdown. A waiting ready mark does not, because the
        // start has been agreed by now.
        sendPending(false);
        // The agreement was lost while counting. The frame sync is ended first, then kEndMatch,
        // kClearMembers and kResume undo the start one after the other, waiting for the matching
        // to be free before each step.
        if (syncState < NetworkSyncManager::kAnnounced) {
            matching->endFrameSync();
            inputEnabled = 1;
            roomState = kEndMatch;
        } else if (!countdownShown) {
            // The countdown has run out: showCountdownDigits clears countdownShown at zero. A
            // decide press still pending is dropped so that it cannot open the greeting strip or
            // toggle the ready mark while the room leaves.
            dropPress(kPressDecide, kPressDecide);
            inputEnabled = 0;
            roomState = kLeaveForMatch;
        }
        break;
    case kLeaveForMatch:
        // The room does not leave while a picker is open. A running one is asked to close and a
        // finished one is removed; either way the screen goes out in a later frame, once the
        // handle is empty.
        if (InternetStandbyGreeting* open = picker()) {
            if (open->result == InternetStandbyGreeting::kRunning) {
                open->closeRequest = true;
            } else {
                TaskBase::kill(open);
                pickerHandle.reset();
            }
            break;
        }
        leaveReason = kLeftForMatch;
        playScreenInOut(false);
        roomState = kWaitOut;
        break;
    case kEndMatch:
        if (boundWait(!idle)) return;
        matching->endMatch(false, false, true);
        roomState = kClearMembers;
        break;
    case kClearMembers:
        if (boundWait(!idle)) return;
        matching->clearMembers();
        roomState = kResume;
        break;
    // Undoes what beginCountdown and the wait sign set up: the panels are unlocked, the start mark
    // cleared and the buttons lit again. Setting presenceSeen to -1 makes stepRoom choose the
    // start button's look anew, since the loop above has lit that button as well.
    case kResume:
        if (boundWait(!idle)) return;
        if (countdownShown) popupPlay(timeLayer, "out");
        countdownShown = false;
        showWaitSign(false);
        startMark = 0;
        for (Member* panel : members)
            if (panel) panel->locked = false;
        for (int32_t i = 0; i < shownButtonCount; ++i) popupPlayUnlessCurrent(buttonLayers[i], "loop_on");
        refreshMembers(false);
        highlightButton(false);
        presenceSeen = -1;
        roomState = resumeState = kRoom;
        break;
    case kMatchSetup:
        if (boundWait(matching && matching->isManagerBusy())) return;
        setupMatch();
        roomState = kGone;
        break;
    case kMemberLeft:
        if (leaveFlags == 3) {
            bool anyBusy = false;
            for (Member* panel : members) anyBusy = anyBusy || (panel && panel->isBusy());
            if (anyBusy) break;
            processEvents();
            leaveFlags = 0;
            roomState = kEmptyPanels;
        } else if (everyPanelIdle()) {
            // The panels emptied by applyEvent have to finish going out first, as a panel that is
            // still moving refuses a new state. The refresh then starts at firstChangedSlot, and
            // the room returns to the state the event interrupted.
            refreshMembers(false);
            leaveFlags = 0;
            roomState = resumeState;
        }
        break;
    case kEmptyPanels:
        for (int32_t slot = firstChangedSlot < 0 ? 0 : firstChangedSlot; slot < playerCount; ++slot)
            if (Member* panel = member(slot)) panel->setState(Member::kEmpty, false);
        refreshMembers(false);
        roomState = resumeState;
        break;
    case kBack:
        if (boundWait(matching && matching->isManagerBusy())) return;
        // Kept before the screen closes, because the page and the cursor are members of this room
        // and go with it. setupMatch does the same on the other way out.
        greetingStripPosition = firstThumbnail + pageCursor[1];
        requestBack();
        roomState = kGone;
        break;
    default: break;
    }
    // Each state gets the full bound for its own wait. The early returns above skip this line on
    // purpose: there the state is either unchanged or leaveBack has already cleared the count.
    if (roomState != before) waitFrames = 0;
}

// Starts the visible countdown and marks it with startMark 2, which tells it from 1, a start that
// is asked for but not yet counted. Callers check startMark or countdownShown first, since a
// second call would set the seconds back to the full time.
void InternetClubStandByTask::beginCountdown()
{
    startMark = 2;
    // A locked panel no longer holds up the digits: showCountdownDigits waits for empty panels
    // only while they are unlocked.
    for (Member* panel : members)
        if (panel) panel->locked = true;
    if (StandbyMatching* matching = standbyMatching()) matching->setMemberCount(playerCount);
    showWaitSign(false);
    showCountdown(kCountdownSeconds);
    // With the greeting strip open, the focus and the button looks belong to the strip and are
    // left alone. Otherwise the focus goes to button 0, because the ready button turns black and
    // the start has been made.
    if (!greetingMode) {
        dropPress(kPressHighlight, kPressDecide);
        pageCursor[0] = 0;
        for (int32_t i = 0; i < shownButtonCount; ++i) popupPlay(buttonLayers[i], buttonLoopName(i));
    }
}

// Two steps of one job, told apart by seekingMember: first start a search when the matching has no
// player left, later take the found player into the room. It is called each frame from stepRoom
// and does nothing once the room is leaving.
void InternetClubStandByTask::seekMember()
{
    StandbyMatching* matching = standbyMatching();
    if (!matching || leaveReason != kStaying) return;
    if (!matching->isLinked() && !matching->isBusy() && matching->playerCount() == 0) {
        // Alone once the matching has let the member go (he left, or fell silent), also a
        // newcomer it let go before the room took him in: nobody could join a room that does
        // not search, and it would wait for ever. A search already out is left to run: the
        // room's own, or the one the matching started again by itself when a newcomer's link
        // fell before the meeting was complete (it keeps this room's family and owner).
        if (!matching->isSearching()) {
            seekingMember = true;
            matching->searchForMember(roomRecord.bytes[kRoomFamilyOffset] == 1 ? 2 : 1);
        }
        return;
    }
    // A newcomer is taken in once the meeting is complete, as the waits go on to a room: with
    // the newcomer's profile alone, he may not have this cabinet's and still wait, or search
    // again when the link falls.
    if (!seekingMember || !matching->isLinked() || matching->isBusy() || !matching->isMeetingComplete() ||
        matching->playerCount() < 2 || !everyPanelIdle())
        return;
    const int32_t index = matching->localIndex();
    MatchProfile profile;
    // `index ^ 1` is the other side of a two-member link: 0 gives 1 and 1 gives 0. Without a
    // profile nothing has been changed yet, so the next frame can simply try again.
    if (!matching->peerProfile(index ^ 1, profile)) return;
    // A member came. The room's slots follow the new link (its owner hosts), then the room
    // is laid out and filled for him as for the first, and hears the own ready mark.
    seekingMember = false;
    localIndex = index;
    matching->suspendFrameSync();
    if (NetworkSyncManager* sync = matching->readiness())
        if (sync->state == NetworkSyncManager::kIdle) sync->state = NetworkSyncManager::kCollecting;
    firstChangedSlot = -1;
    refreshMembers(true);
    // The newcomer has not heard the ready mark set before he came, so it is sent again even if it
    // has not changed.
    readySendRequest = 1;
    readyToSend = ownReady ? 1 : 0;
    presenceSeen = -1;
    soundPlaySe(kRoomSeJoined);
}

// Runs after the link has gone, when the matching's own index may differ from the slot this
// cabinet was shown in. It waits for resting panels, since the change empties several of them.
void InternetClubStandByTask::takeOwnersSide()
{
    StandbyMatching* matching = standbyMatching();
    if (!matching || leaveReason != kStaying || matching->isLinked() || matching->playerCount() != 0) return;
    const int32_t side = matching->localIndex();
    if (side == localIndex || side < 0 || side >= playerCount || !everyPanelIdle()) return;
    // The member who went held the owner's slot, and this cabinet now owns the room it stays
    // in (it hosts whoever comes): it moves up into that slot, as the members after one who
    // left do, and the side it leaves waits for a member, as in the room of an owner who
    // stayed. The panels from the owner's slot on go out, and fill again once they have.
    const int32_t changed = side < localIndex ? side : localIndex;
    localIndex = side;
    applyEvent({1, changed, MatchProfile{}});
}

// The room at rest. Membership is settled first, then messages go out, then marks and buttons
// follow the result, and last the readiness state is checked, which is how another member's start
// reaches this room.
void InternetClubStandByTask::stepRoom()
{
    StandbyMatching* matching = standbyMatching();
    seekMember();
    takeOwnersSide();
    if (eventCount > 0 && everyPanelIdle()) processEvents();
    // A panel still settling refuses a new state: once all are at rest, those that do not
    // show what the matching knows of their member are read again.
    if (everyPanelIdle() && membersStale()) refreshMembers(false);
    // While the matching is busy the two requests simply stay set, so a greeting or a ready mark
    // is delayed and not lost.
    if (matching && !matching->isBusy()) {
        sendPending(false);
        sendPending(true);
    }
    if (page == 0) {
        const bool present = allMembersPresent(false);
        if (!present) {
            // presenceSeen remembers the last answer (-1 not known, 0 no, 1 yes), so the start
            // button's animation is begun when the answer changes and not restarted in each frame.
            if (presenceSeen != 0) {
                presenceSeen = 0;
                // The focus may not stay on a button that can no longer be pressed.
                if (pageCursor[0] == kButtonStart) {
                    pageCursor[0] = kButtonReady;
                    highlightButton(false);
                }
                if (shownButtonCount == kButtons) {
                    dropPress(kPressHighlight, kPressDecide);
                    popupPlay(buttonLayers[kButtonStart], "loop_black");
                }
            }
        } else {
            NetworkSyncManager* sync = matching ? matching->readiness() : nullptr;
            for (int32_t slot = 0; slot < playerCount; ++slot) {
                Member* panel = member(slot);
                if (!panel) continue;
                const NetworkSyncManager::Entry* entry = sync ? sync->findEntry(matching->playerId(slot)) : nullptr;
                // The marks follow the readiness entries, and a member without an entry shows
                // none. This covers the own slot as well, which is why sendPending writes the own
                // entry itself.
                panel->setReadyMark(entry && entry->ready != 0);
            }
            if (presenceSeen != 1) {
                presenceSeen = 1;
                if (shownButtonCount == kButtons)
                    popupPlay(buttonLayers[kButtonStart], allMembersPresent(true) ? "loop_off" : "loop_black");
            }
        }
    }
    NetworkSyncManager* sync = matching ? matching->readiness() : nullptr;
    if (sync && sync->state > NetworkSyncManager::kCollecting) {
        startMark = 1;
        roomState = resumeState = kStartCountdown;
        inputEnabled = 1;
    }
}

// Sends at most one waiting message of the chosen kind: the ready mark for true, the greeting for
// false. The request is cleared before sending, so one request gives one message.
void InternetClubStandByTask::sendPending(bool ready)
{
    StandbyMatching* matching = standbyMatching();
    if (!matching) return;
    if (!ready) {
        if (!greetingSendRequest) return;
        greetingSendRequest = 0;
        standby::Message message;
        message.first = 0;
        // Shifted by one so that 0 can mean no greeting: greeting 0 travels as 1, and
        // receiveUserMessage subtracts the 1 again.
        message.second = static_cast<uint32_t>(greetingToSend) + 1;
        uint8_t bytes[standby::kMessageSize];
        standby::writeMessage(message, bytes);
        matching->sendUserReliable(bytes, sizeof bytes);
        return;
    }
    if (!readySendRequest) return;
    readySendRequest = 0;
    const uint16_t header[2] = {6, 4};
    uint8_t bytes[8] = {};
    std::memcpy(bytes, header, sizeof header);
    // Byte 4 tells the kind, 1 for a ready mark here and 3 for the start in sendStart. Byte 5
    // carries the mark itself, and the bytes left over stay 0.
    bytes[4] = 1;
    bytes[5] = readyToSend;
    matching->sendReliable(bytes, sizeof bytes);
    if (NetworkSyncManager* sync = matching->readiness())
        if (NetworkSyncManager::Entry* own = sync->findEntry(matching->playerId(localIndex))) own->ready = readyToSend;
}

void InternetClubStandByTask::sendStart()
{
    StandbyMatching* matching = standbyMatching();
    if (!matching) return;
    NetworkSyncManager* sync = matching->readiness();
    // Every counted member is marked as announced before the message goes out, and `force` is set
    // after it, so the message is sent before the local side is pushed on.
    if (sync) sync->announced = sync->count;
    const uint16_t header[2] = {6, 4};
    uint8_t bytes[8] = {};
    std::memcpy(bytes, header, sizeof header);
    bytes[4] = 3;
    matching->sendReliable(bytes, sizeof bytes);
    if (sync) sync->force = 1;
}

void InternetClubStandByTask::onSceneDraw(FlitmarkScenePlayer* player)
{
    CommonPopupOwnerMenuTask::onSceneDraw(player);
    stepPanelsAndCountdown();
}

void InternetClubStandByTask::followButtonPositions()
{
    for (int32_t i = 0; i < shownButtonCount; ++i) roomMoveTo(buttonShadows[i], buttonPositions[i]);
}

// Once a frame just before the room is drawn: the countdown's tick, the member panels, the
// countdown's digits and the buttons' shadows, so that what is drawn is this frame's.
void InternetClubStandByTask::stepPanelsAndCountdown()
{
    if (countdownShown) {
        // The counter starts at 0, so the first second ends on frame 61, where 61 - 60 leaves 1.
        // From then on 60 more frames reach 61 again, one step for every 60 frames. The seconds
        // stop at 0 and do not wrap.
        if (++countdownFrames > 60) {
            if (countdownSeconds > 0) --countdownSeconds;
            countdownFrames = static_cast<uint8_t>(countdownFrames - 60);
        }
    }
    for (Member* panel : members)
        if (panel) panel->update();
    showCountdownDigits();
    // The buttons ride on their container while it moves, and stay where it stopped.
    if (busy || followedBusy) followButtonPositions();
    followedBusy = busy;
}

// Also ends the countdown: at zero it closes the input, plays the time layer out and clears
// countdownShown, which kCountingDown takes as the signal to leave. While an unlocked panel is
// empty it returns before all this, so neither the digits nor the end come through.
void InternetClubStandByTask::showCountdownDigits()
{
    if (!countdownShown) return;
    for (Member* panel : members)
        if (panel && !panel->locked && panel->state == Member::kEmpty) return;
    if (countdownSeconds > 0) {
        // The picture is one behind the count: 10 seconds left shows 09 and 1 shows 00, so 00
        // stays up for a full second before the layer goes out.
        const int32_t n = countdownSeconds - 1;
        popupSetImageCell(flitFindCast(timeLayer, "time_number0"), (n / 10) % 10);
        popupSetImageCell(flitFindCast(timeLayer, "time_number1"), n % 10);
    } else {
        inputEnabled = 0;
        popupPlay(timeLayer, "out");
        countdownShown = false;
    }
}

// Gives the number on the screen, one less than the seconds left, or -1 when no number is due.
int32_t InternetClubStandByTask::countdownDigit() const
{
    return countdownShown && countdownSeconds > 0 ? countdownSeconds - 1 : -1;
}

// -- Input --------------------------------------------------------------------------------------

void InternetClubStandByTask::onEnter()
{
    roomState = kHideButtons;
    resumeState = kHideButtons;
}

// Handles decide and back; other kinds are ignored. Decide does not act here: it plays the press
// animation and queues kPressDecide, and onPressFinished carries the action out for the button
// focused by then.
void InternetClubStandByTask::onButton(int32_t kind, int32_t)
{
    if (!inputReady) return;
    if (roomState == kWaitOut || roomState == kMatchSetup || roomState == kWaitBackOut || roomState == kBack ||
        roomState == kGone)
        return;
    if (kind == kButtonKindDecide) {
        // Once the counting state is reached, decide is taken only while the time is still shown,
        // so nothing can be opened in the frames between the end of the countdown and the way out.
        if (!(roomState < kCountingDown || countdownShown)) return;
        const int32_t focused = pageCursor[page];
        if (!greetingMode && page == 0 && focused == kButtonStart && !allMembersPresent(true)) return;
        if (focused < 0 || focused >= shownButtonCount) return;
        popupPlay(buttonLayers[focused], "press");
        queueButtonPress(focused, kPressDecide);
        soundPlaySe(kRoomSeDecide);
        return;
    }
    if (kind != kButtonKindBack) return;
    // Back undoes one thing at a time: first the open strip, then the ready mark, and only with
    // neither of them the room itself. While the countdown is shown it cannot leave the room.
    if (greetingMode) {
        setGreetingMode(false, false);
        soundPlaySe(kRoomSeBack);
        return;
    }
    if (ownReady) {
        // A ready mark is withdrawn only before the countdown; the sound tells of back either way.
        if (!countdownShown) toggleReady();
        soundPlaySe(kRoomSeBack);
        return;
    }
    if (countdownShown) return;
    leaveBack();
    soundPlaySe(kRoomSeBack);
}

// Moves the room's own focus for directions 3 and 4 and returns false on every path, so the cursor
// table's own cursor stays on its first entry.
bool InternetClubStandByTask::onCursorMoved(int32_t direction)
{
    if (!inputReady || countdownShown) return false;
    if (direction != 3 && direction != 4) return false;
    int32_t& focus = pageCursor[page];
    focus += direction == 4 ? 1 : -1;
    int32_t limit = buttonCount;
    // Without at least two members present the start button is left out of the round: from focus 1
    // the next step gives 2, which is not below the limit of 2, and wraps to 0. Going the other
    // way from 0 lands on 1.
    if (page == 0 && buttonCount == kButtons && !allMembersPresent(true)) limit = 2;
    if (limit <= 0) limit = 1;
    bool wrapped = false;
    if (focus >= limit) {
        focus = 0;
        wrapped = true;
    } else if (focus < 0) {
        focus = limit - 1;
        wrapped = true;
    }
    // A wrap on the greeting strip scrolls it a whole page; the buttons still take their new
    // look and the move still sounds, but no press waits on the focused button.
    const bool scrolled = wrapped && page == 1;
    if (scrolled) scrollThumbnails(direction == 4, buttonCount);
    highlightButton(true, !scrolled);
    return false;
}

// Plays the focused button on and the ones lit before off. A button in "loop_black" is neither, so
// it keeps its black look. The change to the loop animations comes with kPressHighlight, and only
// when a press is queued.
void InternetClubStandByTask::highlightButton(bool withSound, bool queuePress)
{
    const int32_t focused = pageCursor[page];
    for (int32_t i = 0; i < shownButtonCount; ++i) {
        if (i == focused)
            popupPlay(buttonLayers[i], "on");
        else if (popupIsCurrent(buttonLayers[i], "on") || popupIsCurrent(buttonLayers[i], "loop_on"))
            popupPlay(buttonLayers[i], "off");
    }
    if (!withSound) return;
    if (queuePress && focused >= 0 && focused < shownButtonCount) queueButtonPress(focused, kPressHighlight);
    soundPlaySe(kRoomSeCursor);
}

// The order of the checks is the rule: a button that cannot be used is black even when it has the
// focus. On the greeting page no button is ever black.
const char* InternetClubStandByTask::buttonLoopName(int32_t button) const
{
    if (page == 0) {
        if (button == kButtonStart && !allMembersPresent(true)) return "loop_black";
        if (button == kButtonReady && countdownShown) return "loop_black";
    }
    return button == pageCursor[page] ? "loop_on" : "loop_off";
}

void InternetClubStandByTask::queueButtonPress(int32_t button, uint8_t value)
{
    if (button < 0 || button >= kButtons) return;
    queueLayerPress(buttonLayers[button], value);
}

// Records the press besides requesting it. lastPress lets the event code see that the screen is
// going out, and pressSerial lets onPressFinished see that a handler has queued another press.
void InternetClubStandByTask::queueLayerPress(Flitmark::LayerHandle layer, uint8_t value)
{
    lastPress = value;
    ++pressSerial;
    requestLayerHandlePress(layer, value);
}

// Drops the pending press only if its value lies in the given range, both ends included. A press
// with a value outside the range is left to finish, so a wait that something else depends on is
// not lost.
void InternetClubStandByTask::dropPress(uint8_t lowest, uint8_t highest)
{
    if (!pressPending || pressValue < lowest || pressValue > highest) return;
    pressPending = 0;
    pressPlayer = nullptr;
    pressLayer.release();
}

// Carries out what was waiting for an animation to end. The return value is true when the handling
// has queued a new press, which the caller must then leave pending.
bool InternetClubStandByTask::onPressFinished(const char*, uint8_t value)
{
    // A press queued here follows this one: it must stay pending when this one is done.
    const uint32_t serial = pressSerial;
    switch (value) {
    case kPressIn:
        busy = false;
        inputReady = 1;
        popupPlayUnlessCurrent(popupFindLayer(scenePlayer, "vs_panel"), "loop");
        attachButtonGuide();
        break;
    case kPressOut:
        // The reason set before the screen went out decides the way: a match goes on to its setup
        // with the matching kept, while leaving by back cancels the matching first.
        if (leaveReason == kLeftForMatch) {
            roomState = kMatchSetup;
        } else {
            if (StandbyMatching* matching = standbyMatching()) matching->cancelMatching();
            roomState = kBack;
        }
        waitFrames = 0;
        busy = false;
        break;
    case kPressHighlight: {
        const int32_t focused = pageCursor[page];
        if (focused < 0 || focused >= shownButtonCount) break;
        // The focus may have moved while the animation ran, so the layers are asked what they play
        // now. Only buttons still in "on" or "off" go on to their loops.
        if (popupIsCurrent(buttonLayers[focused], "on"))
            popupPlay(buttonLayers[focused], "loop_on");
        for (int32_t i = 0; i < shownButtonCount; ++i)
            if (i != focused && popupIsCurrent(buttonLayers[i], "off")) popupPlay(buttonLayers[i], buttonLoopName(i));
        break;
    }
    case kPressDecide: {
        const int32_t focused = pageCursor[page];
        if (focused >= 0 && focused < shownButtonCount) popupPlay(buttonLayers[focused], "loop_on");
        if (greetingMode) break;
        if (focused == kButtonGreeting)
            setGreetingMode(true, false);
        else if (focused == kButtonReady)
            toggleReady();
        else if (focused == kButtonStart && roomState < kStartPressed)
            roomState = kStartPressed;
        break;
    }
    case kPressGreetingLeft:
        // The strip has gone out: the own panel leaves the greeting state, the buttons get their
        // normal casts and logos back, and the second half of setGreetingMode brings their
        // container in again.
        if (Member* own = member(localIndex)) own->setState(Member::kOccupied, false);
        hideThumbnails();
        layoutButtons();
        setGreetingMode(false, true);
        if (startMark != 2) startMark = 1;
        break;
    case kPressGreetingOpen:
        busy = false;
        if (!picker() && greetingList) {
            InternetStandbyGreeting* open = new InternetStandbyGreeting(this, greetingList);
            pickerHandle.set(open);
        }
        // The picker takes over from here. pollPicker opens the room's input again when it removes
        // the picker.
        inputEnabled = 0;
        break;
    case kPressStripIn:
        for (int32_t i = 0; i < shownButtonCount; ++i)
            popupPlay(buttonLayers[i], i == pageCursor[page] ? "loop_on" : "loop_off");
        break;
    case kPressContainerIn: busy = false; break;
    default: break;
    }
    return pressSerial != serial;
}

void InternetClubStandByTask::onPopupClosed(int32_t index, int32_t result)
{
    // The first popup answered with 1 counts as a press of back, so it goes through the same steps
    // and refusals as the button.
    if (index == 0 && result == 1) onButton(kButtonKindBack, 0);
}

// -- Members ------------------------------------------------------------------------------------

void InternetClubStandByTask::toggleReady()
{
    // Shown on the button and the own panel at once, while the message to the others waits in
    // readySendRequest until the matching is free. Two quick changes before that send only the
    // last value.
    ownReady = !ownReady;
    setLogos(kButtonReady, ownReady ? 3 : 1);
    if (Member* own = member(localIndex)) own->setReadyMark(ownReady);
    readySendRequest = 1;
    readyToSend = ownReady ? 1 : 0;
}

void InternetClubStandByTask::setLogos(int32_t button, int32_t pattern)
{
    // The pattern is remembered because layoutButtons looks the logo casts up again and must give
    // them back the picture they had.
    logoPattern[button] = pattern;
    popupSetImageCell(logoOn[button], pattern);
    popupSetImageCell(logoOff[button], pattern);
}

// True when the panels that stand fully shown are as many as the matching's players. With a count
// of 0 and no panel shown that holds too, so a caller needing an opponent passes atLeastTwo.
bool InternetClubStandByTask::allMembersPresent(bool atLeastTwo) const
{
    int32_t present = 0;
    for (const Member* panel : members) {
        if (!panel || !panel->active || panel->state == Member::kEmpty) continue;
        // Relies on the order of the phases: idle and the two greeting phases lie below
        // kPhaseEmptying and count as present, while emptying, entering and filling do not.
        if (panel->phase >= Member::kPhaseEmptying) continue;
        if (!roomLayerEnded(panel->baseLayer)) continue;
        ++present;
    }
    StandbyMatching* matching = standbyMatching();
    const int32_t count = matching ? matching->playerCount() : 0;
    return present == count && (!atLeastTwo || present > 1);
}

// Compares, slot by slot, whether a profile is known with whether the panel shows somebody. A
// changed name or rating alone does not make a panel stale.
bool InternetClubStandByTask::membersStale() const
{
    StandbyMatching* matching = standbyMatching();
    if (!matching) return false;
    for (int32_t slot = 0; slot < playerCount; ++slot) {
        const Member* panel = member(slot);
        if (!panel || !panel->active) continue;
        MatchProfile profile;
        const bool known = standbyPanelProfile(*matching, slot, localIndex, profile);
        if (known != (panel->state != Member::kEmpty)) return true;
    }
    return false;
}

bool InternetClubStandByTask::everyPanelIdle() const
{
    for (const Member* panel : members)
        if (panel && panel->isBusy()) return false;
    return true;
}

// Brings panels and buttons in line with the matching, from firstChangedSlot on or from slot 0
// when none is set. The mark is then cleared, so the next refresh covers all slots again.
void InternetClubStandByTask::refreshMembers(bool relayout)
{
    StandbyMatching* matching = standbyMatching();
    if (!matching) return;
    int32_t count = matching->playerCount();
    if (count < 2) count = 2;
    if (count > kSlots) count = kSlots;
    // The panels were made for the room's layout: a larger count has no panels to fill.
    if (count > playerCount) count = playerCount;
    // The local side is the one taken as the room was set up, as in the league's room, until
    // the room is this cabinet's own (takeOwnersSide) or a new member is taken in: the
    // matching answers 0 as soon as the link is down, before the member is given up.
    if (page == 0 && (relayout || (matching->isHost() && shownButtonCount == 2))) layoutButtons();
    for (int32_t slot = firstChangedSlot < 0 ? 0 : firstChangedSlot; slot < count; ++slot) {
        Member* panel = member(slot);
        if (!panel) continue;
        MatchProfile profile;
        if (!standbyPanelProfile(*matching, slot, localIndex, profile)) {
            panel->setState(Member::kEmpty, false);
            panel->clearProfile();
            continue;
        }
        panel->setState(Member::kOccupied, false);
        fillMember(slot, profile);
    }
    firstChangedSlot = -1;
}

void InternetClubStandByTask::fillMember(int32_t slot, const MatchProfile& profile)
{
    Member* panel = member(slot);
    if (!panel) return;
    StandbyMatching* matching = standbyMatching();
    // The region stands in for the hometown when the profile has no prefecture, which is stored as
    // 0.
    const int32_t hometown = profile.prefecture != 0 ? profile.prefecture : profile.region;
    const uint32_t latency = matching ? matching->peerLatency(slot) : 0;
    panel->setProfile(profile.name, MatchProfile::kNameUnits, hometown, profile.rank, latency, profile.bestTier,
                      profile.rating);
    panel->setCharacter(internetCharaFrame(profile.character));
    panel->setOwnLogo(slot == localIndex);
    panel->setLeagueMarkShown(profile.topBit != 0);
}

// Fits the button row to the current owner and layout: three buttons for the owner, two for a
// guest. The casts are looked up again because an owner's buttons use other positions, and the
// press state is left consistent with the new row.
void InternetClubStandByTask::layoutButtons()
{
    StandbyMatching* matching = standbyMatching();
    const bool owner = matching && matching->isHost();
    buttonCount = owner ? kButtons : 2;
    if (inSequencer) {
        guideCaption = owner ? kRoomCaptionOwner : kRoomCaptionGuest;
        if (MainMenuSeq* sequence = mainMenuSeq)
            if (ButtonGuide* guide = sequence->buttonGuide()) {
                guide->setGuide(static_cast<uint8_t>(guideCaption));
                guide->setWhiteBoxVisible(whiteBoxVisible);
            }
    }
    Flitmark::LayerHandle container = buttonContainer();
    for (int32_t i = 0; i < kButtons; ++i) {
        Flitmark::LayerHandle& layer = buttonLayers[i];
        if (!layer) continue;
        // Has to come before the position lookup, since the guest rows of kRoomPositions hold a
        // null name for the third button.
        if (i >= buttonCount) {
            layer->setHidden(true);
            continue;
        }
        layer->setHidden(false);
        const char* positionName = kRoomPositions[layout2p ? 1 : 0][owner ? 1 : 0][i];
        buttonPositions[i] = flitFindCast(container, positionName);
        buttonShadows[i] = flitFindCast(layer, "button_panel_shadow");
        roomMoveTo(buttonShadows[i], buttonPositions[i]);
        logoOn[i] = flitFindCast(layer, "button_logo_on");
        logoOff[i] = flitFindCast(layer, "button_logo_off");
        setLogos(i, logoPattern[i]);
        popupPlayUnlessCurrent(layer, buttonLoopName(i));
    }
    shownButtonCount = buttonCount;
    // A decide still pending was made on the old row and would act on whatever is focused in the
    // new one.
    dropPress(kPressDecide, kPressDecide);
}

// Asks who owns the room at each call, so the answer can change between two calls. playScreenInOut
// keeps one handle, so that its press waits on the very layer it has played.
Flitmark::LayerHandle InternetClubStandByTask::buttonContainer() const
{
    StandbyMatching* matching = standbyMatching();
    const bool owner = matching && matching->isHost();
    return popupFindLayer(scenePlayer, owner ? "pos_button_3" : "pos_button_2");
}

// Plays the whole screen in or out, with the button container as the one layer that is waited for:
// `busy` stays set until its kPressIn or kPressOut is reported.
void InternetClubStandByTask::playScreenInOut(bool in)
{
    const char* animation = in ? "in" : "out";
    Flitmark::LayerHandle container = buttonContainer();
    popupPlay(container, animation);
    busy = true;
    queueLayerPress(container, in ? kPressIn : kPressOut);
    if (!in)
        for (Member* panel : members)
            if (panel) panel->playOut();
    for (const char* name : {"index_room", "vs_panel", "time", "wait_other"})
        popupPlay(popupFindLayer(scenePlayer, name), animation);
    for (int32_t slot = 0; slot < playerCount; ++slot) popupPlay(lists->getLayer("mark_ok", slot), animation);
    if (!in && playerCount == 3) popupPlay(popupFindLayer(scenePlayer, "3p_vs"), "out");
}

// -- Messages and member events ----------------------------------------------------------------

void InternetClubStandByTask::onUserMessage(int sender, const uint8_t* data, size_t length, void* context)
{
    if (context) static_cast<Room*>(context)->receiveUserMessage(sender, data, length);
}

// Takes greetings and status messages from another member. Once the room is leaving, only
// greetings are still shown and the marks are no longer touched.
void InternetClubStandByTask::receiveUserMessage(int32_t sender, const uint8_t* data, size_t length)
{
    // Outside input: only a well-formed message from another player's panel is read.
    if (!standby::senderValid(sender, localIndex, playerCount) || !member(sender)) return;
    standby::Message message;
    if (!standby::readMessage(data, length, message)) return;
    Member* panel = member(sender);
    const int32_t greeting = static_cast<int32_t>(message.second - 1);
    if (leaveReason != kStaying) {
        if (message.second == 0) return;
        showGreeting(sender, greeting);
        panel->setState(Member::kGreeting, false);
        return;
    }
    // This value of `first` marks a status message. A 1 in byte 1 or byte 2 switches the ready or
    // league mark off and other values switch it on; the greeting is played only if the panel does
    // not show that one already.
    if (message.first == 0xFFFFFFFFu) {
        if (panel->isBusy()) return;
        panel->setReadyMark(message.bytes[1] != 1);
        panel->setLeagueMarkShown(message.bytes[2] != 1);
        if (message.second != 0 && greeting >= 0 && greeting != panel->shownGreeting) {
            showGreeting(sender, greeting);
            panel->setState(Member::kGreeting, false);
        }
        return;
    }
    if (message.second == 0) return;
    showGreeting(sender, greeting);
    panel->setState(Member::kGreeting, false);
}

void InternetClubStandByTask::onMemberEvent(int32_t kind, int32_t slot, const MatchProfile& profile, void* context)
{
    if (context) static_cast<Room*>(context)->receiveMemberEvent(kind, slot, profile);
}

// Applies a member event now, or queues it while the panel concerned is moving. Kind 3 does both:
// the layout is renewed at once, and the queued copy repeats it when the panels are at rest.
void InternetClubStandByTask::receiveMemberEvent(int32_t kind, int32_t slot, const MatchProfile& profile)
{
    // Outside input: a slot at or past the count has no panel.
    if (kind < 0 || kind > 3 || slot < 0 || slot >= playerCount || slot >= kSlots) return;
    Member* panel = member(slot);
    if (queueOpen || (panel && panel->isBusy())) {
        queueEvent(kind, slot, profile);
        // A relayout cannot wait for the panels.
        if (kind != 3) return;
    }
    MatchProfile copy = profile;
    // The profile comes from another machine, so a copy is brought into range before it reaches a
    // panel or is used as an index.
    clampPeerProfile(copy);
    applyEvent({kind, slot, copy});
}

// Keeps one event per slot, the newest: if a member joins and leaves slot 1 while the panels move,
// only the leaving is left to apply.
void InternetClubStandByTask::queueEvent(int32_t kind, int32_t slot, const MatchProfile& profile)
{
    MatchProfile copy = profile;
    clampPeerProfile(copy);
    for (int32_t i = 0; i < eventCount; ++i)
        if (events[i].slot == slot) {
            events[i] = {kind, slot, copy};
            return;
        }
    // The slot is checked against the count, so at most four entries are ever held.
    if (eventCount >= kEventQueue) return;
    events[eventCount++] = {kind, slot, copy};
}

void InternetClubStandByTask::processEvents()
{
    const int32_t count = eventCount;
    // Emptied before the events are applied, and also when the screen is already going out, where
    // the waiting events are dropped.
    eventCount = 0;
    if (lastPress == kPressOut) return;
    for (int32_t i = 0; i < count; ++i) applyEvent(events[i]);
}

// Kind 0 fills a slot, 1 empties it, 2 refreshes the panels and 3 refreshes panels and buttons.
// The joined sound depends on the matching's player count having grown since the last event, not
// on the kind.
void InternetClubStandByTask::applyEvent(const MemberEvent& event)
{
    if (lastPress == kPressOut) return;
    StandbyMatching* matching = standbyMatching();
    Member* panel = member(event.slot);
    switch (event.kind) {
    case 0:
        if (panel) {
            panel->setState(Member::kOccupied, false);
            fillMember(event.slot, event.profile);
        }
        // Whoever has just come does not know the own ready mark, so it is sent again.
        readySendRequest = 1;
        readyToSend = ownReady ? 1 : 0;
        break;
    case 1:
        // Keeps the lowest changed slot when several members leave before the refresh. The panels
        // from the event's slot on are emptied, because the members behind move up: if slot 1 of
        // three leaves, slots 1 and 2 both go out and are filled anew.
        firstChangedSlot = firstChangedSlot < 0 ? event.slot : (event.slot < firstChangedSlot ? event.slot : firstChangedSlot);
        for (int32_t slot = event.slot; slot < playerCount; ++slot)
            if (Member* left = member(slot)) left->setState(Member::kEmpty, false);
        if (pageCursor[0] == kButtonStart) pageCursor[0] = kButtonReady;
        leaveFlags |= 1;
        roomState = kMemberLeft;
        break;
    case 2: refreshMembers(false); break;
    case 3: refreshMembers(true); break;
    default: break;
    }
    if (matching && matching->playerCount() > previousPlayerCount) soundPlaySe(kRoomSeJoined);
    if (matching) previousPlayerCount = matching->playerCount();
}

void InternetClubStandByTask::clearHandlers()
{
    if (StandbyMatching* matching = standbyMatching()) {
        matching->setMemberCallback(nullptr, nullptr);
        matching->setReceiveCallback(nullptr, nullptr);
    }
}

// -- Greetings ----------------------------------------------------------------------------------

int32_t InternetClubStandByTask::textureSlot(const char* name) const
{
    return project ? project->findTextureIndex(name) : -1;
}

// Loads the balloon picture for a slot and remembers its id, but does not open the balloon; the
// callers do that by setting kGreeting afterwards.
void InternetClubStandByTask::showGreeting(int32_t slot, int32_t greetingId)
{
    Member* panel = member(slot);
    if (!panel) return;
    panel->shownGreeting = greetingId;
    const char* path = Internet::Greeting::greetingBalloonPath(static_cast<uint32_t>(greetingId));
    char resolved[512];
    if (!std::strstr(path, "/text/")) path = ResolveName_ArchiveFile(path, resolved, 0);
    ResTex* texture = new ResTex(this, path);
    const int32_t index = textureSlot("greeting_01_bc3");
    // The balloon textures are addressed as a run that starts at "greeting_01_bc3", so slot 2 uses
    // that index plus 2. The override is replaced before the old texture is deleted, so the scene
    // does not point at freed memory in between.
    if (scenePlayer && index >= 0) scenePlayer->setTextureOverride(index + slot, texture, false);
    delete greetingTextures[slot];
    greetingTextures[slot] = texture;
    // The upper 16 bits of the id are the category: 0x00030005 gives 3. A category other than 0
    // hides the panel's character while the greeting list is ready.
    const uint32_t category = static_cast<uint32_t>(greetingId) >> 16;
    panel->setCharacterHidden(greetingList && greetingList->ready && category != 0);
}

// Moves between buttons and greeting strip in two halves, with an animation to wait for between
// them. Leaving plays the strip out, and kPressGreetingLeft then calls the second half, which
// brings the buttons in. A repeated first half returns early, as greetingMode already has the
// wanted value.
void InternetClubStandByTask::setGreetingMode(bool enter, bool secondPhase)
{
    if (enter && !secondPhase) {
        if (greetingMode) return;
        greetingMode = true;
        page = 1;
        Flitmark::LayerHandle container = buttonContainer();
        popupPlay(container, "out");
        busy = true;
        queueLayerPress(container, kPressGreetingOpen);
        return;
    }
    if (enter) {
        for (int32_t i = 0; i < shownButtonCount; ++i)
            popupPlay(buttonLayers[i], i == pageCursor[page] ? "in_on" : "in_off");
        if (shownButtonCount > 0) queueButtonPress(shownButtonCount - 1, kPressStripIn);
        loadThumbnails();
        return;
    }
    if (!secondPhase) {
        if (!greetingMode) return;
        greetingMode = false;
        const int32_t stripCursor = pageCursor[1];
        page = 0;
        for (int32_t i = 0; i < shownButtonCount; ++i)
            popupPlay(buttonLayers[i], i == stripCursor ? "out_on" : "out_off");
        queueButtonPress(0, kPressGreetingLeft);
        return;
    }
    popupPlay(buttonContainer(), "in");
    busy = true;
    queueLayerPress(buttonContainer(), kPressContainerIn);
}

void InternetClubStandByTask::hideThumbnails()
{
    char name[24];
    for (int32_t i = 0; i < kThumbnails; ++i) {
        std::snprintf(name, sizeof name, "greeting_tmb%d", static_cast<int>(i + 1));
        if (Flitmark::LayerHandle layer = popupFindLayer(scenePlayer, name)) layer->setHidden(true);
    }
}

// Loads the textures of the visible page, starting at firstThumbnail and wrapping at the end of
// the list: with 7 greetings and a page start of 6 the strip shows 6, 0 and 1.
void InternetClubStandByTask::loadThumbnails()
{
    const int32_t listCount = greetingList ? static_cast<int32_t>(greetingList->listCount()) : 0;
    const int32_t index = textureSlot("greeting_tmb_01_bc3");
    for (int32_t i = 0; i < kThumbnails; ++i) {
        delete thumbnailTextures[i];
        thumbnailTextures[i] = nullptr;
        // An empty list has no strip: nothing to divide by.
        const int32_t g = greetingCount > 0 ? (firstThumbnail + i) % greetingCount : -1;
        const Internet::Greeting::InternetGreetingEntry* entry =
            g >= 0 && g < listCount ? greetingList->entry(static_cast<uint32_t>(g)) : nullptr;
        const char* path = entry ? Internet::Greeting::greetingThumbnailPath(entry->category, entry->thumbnail) : nullptr;
        char resolved[512];
        if (path && !std::strstr(path, "/text/")) path = ResolveName_ArchiveFile(path, resolved, 0);
        thumbnailTextures[i] = new ResTex(this, path ? path : "");
        setThumbnailFrame(i, !entry || entry->category == 0);
        if (scenePlayer && index >= 0) scenePlayer->setTextureOverride(index + i, thumbnailTextures[i], false);
    }
}

// Chooses between the plain set of casts and the character set, showing one and hiding the other.
// Both coloured frames get the local slot's colour, so the choice of set does not matter for it.
void InternetClubStandByTask::setThumbnailFrame(int32_t thumbnail, bool plain)
{
    if (thumbnail < 0 || thumbnail >= kThumbnails) return;
    static const char* const kPlain[] = {"greeting_frame0_tmb%d", "greeting_frame0_shadow_tmb%d", "greeting_frame_tmb%d",
                                         "greeting_frame_shadow_tmb%d", "greeting_panel_tmb%d"};
    static const char* const kChara[] = {"greeting_chara_frame0_tmb%d", "greeting_chara_frame0_shadow_tmb%d",
                                         "greeting_chara_frame_tmb%d", "greeting_chara_frame_shadow_tmb%d",
                                         "greeting_chara_panel_tmb%d", "greeting_chara_tmb%d",
                                         "greeting_chara_shadow2_tmb%d"};
    char name[40];
    std::snprintf(name, sizeof name, "greeting_tmb%d", static_cast<int>(thumbnail + 1));
    Flitmark::LayerHandle layer = popupFindLayer(scenePlayer, name);
    if (!layer) return;
    // The slot colour has no alpha, so it is moved up a byte and a full one is added: 0x112233
    // becomes 0x112233FF.
    const uint32_t colour = flitCastColorFromRgba((standby::slotColour(localIndex) << 8) | 0xFFu);
    for (const char* pattern : kPlain) {
        std::snprintf(name, sizeof name, pattern, static_cast<int>(thumbnail + 1));
        if (Flitmark::CastHandle cast = flitFindCast(layer, name)) cast->setHidden(plain ? 0 : 1);
    }
    for (const char* pattern : kChara) {
        std::snprintf(name, sizeof name, pattern, static_cast<int>(thumbnail + 1));
        if (Flitmark::CastHandle cast = flitFindCast(layer, name)) cast->setHidden(plain ? 1 : 0);
    }
    std::snprintf(name, sizeof name, "greeting_frame_tmb%d", static_cast<int>(thumbnail + 1));
    if (Flitmark::CastHandle cast = flitFindCast(layer, name)) cast->setColor(colour);
    std::snprintf(name, sizeof name, "greeting_chara_frame_tmb%d", static_cast<int>(thumbnail + 1));
    if (Flitmark::CastHandle cast = flitFindCast(layer, name)) cast->setColor(colour);
}

// Moves the strip by `step` and reloads it. The last page starts at count - 3: with 10 greetings
// and a step of 3, going right from 6 gives 9, which is past 7, and returns to 0; going left from
// 0 gives -3 and lands on 7.
void InternetClubStandByTask::scrollThumbnails(bool right, int32_t step)
{
    Flitmark::LayerHandle arrow = popupFindLayer(scenePlayer, "greeting_tmb_arrow");
    popupPlay(arrow, "off");
    // The "off" pose is applied before the press begins, so a second scroll in quick succession
    // starts the arrow from rest.
    popupApplyPose(scenePlayer);
    popupPlay(arrow, right ? "press_r" : "press_l");
    queueLayerPress(arrow, kPressArrow);
    const int32_t count = greetingCount;
    if (right) {
        firstThumbnail += step;
        if (step > 1 && firstThumbnail > count - step) firstThumbnail = 0;
        if (firstThumbnail > count - 3) {
            pageCursor[page] = 0;
            highlightButton(false);
            firstThumbnail = 0;
        }
    } else {
        firstThumbnail -= step;
        if (step > 1 && firstThumbnail < 0) firstThumbnail = count - 3;
        if (firstThumbnail < 0) {
            pageCursor[page] = 0;
            highlightButton(false);
            firstThumbnail = count - 3;
        }
    }
    // With fewer than three greetings count - 3 is negative, so the page start is brought back to
    // 0 before the thumbnails are loaded.
    if (firstThumbnail < 0) firstThumbnail = 0;
    loadThumbnails();
}

void InternetClubStandByTask::showCountdown(int32_t seconds)
{
    if (timeLayer) timeLayer->setHidden(false);
    popupPlay(timeLayer, "in");
    countdownSeconds = seconds;
    countdownFrames = 0;
    countdownShown = true;
}

// Acts only on a change, so it can be called each frame without restarting the animation.
void InternetClubStandByTask::showWaitSign(bool shown)
{
    if (shown == waitSignShown) return;
    waitSignShown = shown;
    if (shown && waitLayer) waitLayer->setHidden(false);
    popupPlay(waitLayer, shown ? "in" : "out");
}

// -- The match ----------------------------------------------------------------------------------

void InternetClubStandByTask::setupMatch()
{
    // Hands the room's result over to the match. This runs in kMatchSetup, after the screen has
    // gone out and the matching's manager is free, and the slot and player count given here are
    // those the panels showed.
    matchSetupOnline(playerCount, localIndex);
    joinedRoomRecord = roomRecord;
    const bool blaze = roomRecord.bytes[kRoomFamilyOffset] == 1;
    matchSettings.rule = blaze ? 0 : 1;
    const int32_t result = blaze ? kResultBlaze : kResultClassic;
    presenceStatus.setKind(blaze ? kRoomPresenceBlaze : kRoomPresenceClassic);
    // Presence is marked unsent only if one of its values differs, so the same state is not
    // announced twice because of this. The check has to come before the values are overwritten.
    if (presenceStatus.value1 != playerCount || presenceStatus.value2 != -1 || presenceStatus.value3 != -1)
        presenceStatus.sent = false;
    presenceStatus.value1 = playerCount;
    presenceStatus.value2 = -1;
    presenceStatus.value3 = -1;
    clearHandlers();
    greetingStripPosition = firstThumbnail + pageCursor[1];
    // Inside the menu sequence the next screen is asked for by its result, one for each rule
    // family. Outside it there is no sequence to ask, and the screen just closes.
    if (inSequencer) {
        state = kStateLeave;
        if (MainMenuSeq* sequence = mainMenuSeq) sequence->requestScreen(result);
        return;
    }
    requestBack();
}
