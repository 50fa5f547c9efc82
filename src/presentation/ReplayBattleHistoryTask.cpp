/*
 * Runs the battle history over a replay as a small state machine: it rebuilds the data for the
 * game being played, shows and hides the timeline, and turns key words into cursor moves and a
 * jump. Each update goes through setShown, input and stepDisplay in that order. Requests to open
 * or close are left in nextState, which stepDisplay picks up only while displayState is kIdle. A
 * jump is noted by input and carried out once closing has finished.
 */
#include "presentation/ReplayBattleHistoryTask.h"

#include "match/NubiManager.h"
#include "match/Player.h"
#include "match/ReplayPlayer.h"
#include "online/ReplayFormat.h"
#include "presentation/BattleHistoryTimecountDraw.h"
#include "presentation/BattleHistoryTimeline.h"
#include "presentation/cNubi2P.h"
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"

namespace Nubi::P2P {

ReplayBattleHistoryTask* battleHistory = nullptr;

namespace {

constexpr int kSoundDecide = 72;
constexpr int kSoundCursor = 75;

} // namespace

ReplayBattleHistoryTask::ReplayBattleHistoryTask(TaskBase* scene, ResTex* digitSheet) : TaskBase(3, scene)
{
    battleHistory = this;
    Replay::battleHistoryControl = this;
    timecount = new BattleHistoryTimecountDraw(this);
    if (timecount) timecount->texture = digitSheet;
    timeline = new BattleHistoryTimeline(this);
    history.build(nullptr, 0, 0);
}

ReplayBattleHistoryTask::~ReplayBattleHistoryTask()
{
    // Another task may have taken the pointers over since, so each is cleared only while it still
    // names this one.
    if (battleHistory == this) battleHistory = nullptr;
    if (Replay::battleHistoryControl == this) Replay::battleHistoryControl = nullptr;
}

void ReplayBattleHistoryTask::closeWithoutJump()
{
    nextState = kClosing;
    lastGiven = 0;
}

void ReplayBattleHistoryTask::clearFrom(const uint8_t* region, size_t length, int players)
{
    history.build(region, length, players);
    playerCount = players < 0 ? 0 : (players > ReplayBattleHistory::kPlayers ? ReplayBattleHistory::kPlayers : players);
    selected = previousSelected = -1;
}

void ReplayBattleHistoryTask::clear()
{
    const Replay::Player* p = Replay::replayPlayer;
    // Anything short of a valid game under way gives no events: just start rows for the player
    // count, or nothing at all without a player.
    if (!p || !p->valid || !p->playing || p->gameIndex < 0 || p->gameIndex >= p->gameCount) {
        clearFrom(nullptr, 0, p ? p->playerCount : 0);
        return;
    }
    // The player checked the whole block when it started it.
    const auto* block = reinterpret_cast<const Replay::ReplayBlock*>(p->playing);
    const Replay::ReplayEventRegion r = Replay::replayEventRegion(*block, p->gameIndex);
    clearFrom(block->gameArea + r.offset, r.length, p->playerCount);
}

void ReplayBattleHistoryTask::setShown(bool on, int32_t localFrame)
{
    // update passes the flag every frame, so only a change acts. The column nearest the local
    // frame is chosen at that moment and not followed afterwards.
    if ((lastGiven != 0) == on) return;
    lastGiven = on ? 1 : 0;
    if (!on) {
        nextState = kClosing;
        return;
    }
    const int column = history.nearestColumn(localFrame);
    selected = previousSelected = column;
    if (column >= 0) history.scrollPosition = history.columns()[static_cast<size_t>(column)].x;
    shown = 1;
    moved = 0;
    soundPlaySe(kSoundDecide);
    nextState = kOpening;
}

void ReplayBattleHistoryTask::stopFollowing()
{
    // Drops to idle without the closing animation and cancels a pending jump and scroll; the built
    // history and the selection stay.
    if (timeline) timeline->closeNow();
    shown = 0;
    lastGiven = 0;
    jumpRequested = 0;
    moved = 0;
    displayState = nextState = kIdle;
    history.scrollLeft = 0;
    history.scrollStepSize = 0;
}

void ReplayBattleHistoryTask::input(uint32_t repeat, uint32_t trigger, uint32_t held)
{
    // Keys count only at rest: an opening, a scroll or a closing under way ignores them.
    if (displayState != kIdle || !shown) return;
    // The first move of an opening takes a fresh press; later ones repeat.
    const uint32_t direction = moved ? repeat : trigger;
    bool wrapped = false;
    if (history.moveCursor(direction, held, &wrapped)) {
        moved = 1;
        previousSelected = selected;
        selected = history.cursor;
        const int32_t fromX = history.scrollPosition;
        const int32_t toX = history.columns()[static_cast<size_t>(selected)].x;
        // A fresh press glides to the column, while key repeat and a wrap round the end set the
        // position directly.
        const bool fresh = (trigger & direction & (ReplayBattleHistory::kRight | ReplayBattleHistory::kLeft |
                                                   ReplayBattleHistory::kPageForward | ReplayBattleHistory::kPageBack)) != 0;
        if (fresh && !wrapped) {
            history.startScroll(fromX, toX);
            displayState = kScrolling;
            if (timeline) timeline->layout(history, selected, previousSelected);
        } else {
            history.scrollPosition = toX;
            if (timeline) timeline->layout(history, selected, previousSelected);
        }
        soundPlaySe(kSoundCursor);
        return;
    }
    // A cursor move returns above, so a decide press in the same frame is not taken.
    if (selected >= 0 && (trigger & kDecide)) {
        soundPlaySe(kSoundDecide);
        jumpRequested = 1;
        nextState = kClosing;
    }
}

void ReplayBattleHistoryTask::stepDisplay(Replay::Player* player)
{
    switch (displayState) {
    case kIdle:
        displayState = nextState;
        nextState = kIdle;
        break;
    case kOpening:
        if (history.columnCount > 0 && selected >= 0) {
            // Hands the column chosen by setShown to the cursor and disarms both wraps.
            history.resetCursor(selected);
            previousSelected = selected;
        }
        if (timeline) timeline->open(history, selected, playerCount);
        displayState = kOpened;
        break;
    case kOpened:
        if (timeline && !timeline->phaseEnded()) break;
        if (timeline) timeline->playPhase(BattleHistoryTimeline::kPhaseLoop);
        displayState = nextState = kIdle;
        break;
    case kClosing:
        if (timeline) timeline->playPhase(BattleHistoryTimeline::kPhaseOut);
        displayState = kClosed;
        break;
    case kClosed:
        if (timeline) {
            timeline->stepClosing();
            // The jump waits until the timeline's scene is gone; without a timeline it happens on
            // this call.
            if (timeline->hasScene()) break;
        }
        shown = 0;
        displayState = nextState = kIdle;
        lastGiven = 0;
        if (jumpRequested) {
            jumpRequested = 0;
            jumpTarget = history.jumpFrame(selected);
            if (player) {
                player->requestSeek(static_cast<uint32_t>(jumpTarget), 0);
                // lastGiven is already 0, so a flag left on would open the history again on the
                // next update.
                player->setBattleHistoryShown(false);
            }
            if (Manager* m = managerInstance) {
                m->setSpeedFactor(0.0f);
                m->musicStopAll(true);
            }
        }
        break;
    case kScrolling:
        // input has taken the first step and the same update takes the second here, so a distance
        // of 350, in ten steps, is back at idle on the tenth update.
        if (!history.scrollStep()) {
            previousSelected = selected;
            displayState = kIdle;
        } else if (timeline) {
            timeline->layout(history, selected, previousSelected);
        }
        break;
    default:
        displayState = kIdle;
        break;
    }
}

void ReplayBattleHistoryTask::update()
{
    Replay::Player* player = Replay::replayPlayer;
    Manager* manager = managerInstance;
    if (player) {
        // The replay player opens and closes the history (page keys, button 2).
        const Player::NubiPlayerBase* local = manager ? manager->getMatchPlayer(manager->getLocalSlot()) : nullptr;
        setShown(player->battleHistoryShown != 0, local ? static_cast<int32_t>(local->getFrame()) : 0);
    }
    const bool hiddenByPause = nubi2PScene && nubi2PScene->isFieldHiddenByPause();
    // Only the keys depend on the pause and the running match; stepDisplay below goes on either
    // way, so an opening or closing still proceeds.
    if (!hiddenByPause && manager && manager->isRunning()) {
        const int p = ::menuInputPlayer;
        if (p >= 0 && p < ::Input::kPlayerCount) {
            const ::Input::InputPlayerState& in = ::Input::inputPlayerStates[p];
            input(in.repeat, in.trigger, in.held);
        }
    }
    stepDisplay(player);
}

} // namespace Nubi::P2P
