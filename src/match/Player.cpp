#include "match/Player.h"

#include "rules/ColorBuf.h"
#include "rules/ScriptHook.h"

#include "match/NubiManager.h"
#include "rules/ChainSimulate.h"
#include "online/NetworkManager.h"
#include "rules/GameMode.h"
#include "rules/MatchServices.h"
#include "rules/Next.h"
#include "rules/OjamaGauge.h"
#include "rules/Score.h"
#include "rules/VoiceGate.h"
#include "runtime/FrameState.h"
#include "runtime/Random.h"
#include "runtime/SceneId.h"

#include <cstring>

namespace Nubi::Player {

namespace {

// Target points by overtime step (1/256 units).
constexpr uint16_t kSpeedSteps[27] = {192, 192, 128, 128, 96, 96, 64, 64, 48, 48, 32, 32, 24, 16,
                                      16,  16,  12,  8,   8,  8,  6,  6,  4,  4,  3,  3,  2};

bool managerRuns() { return managerInstance && managerInstance->isRunning(); }

} // namespace

// ---------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------

NubiPlayerBase::NubiPlayerBase(TaskBase* parent, int slotNumber, int teamNumber, int characterId)
    : TaskBase(2, parent), slot(static_cast<uint8_t>(slotNumber & 3)), character(characterId), ruleRecord{}
{
    // The player steps its parts itself, in match ticks; the task manager must not run its
    // Work items a second time per frame.
    flags |= kFlagNoWorks;
    if (managerInstance) ruleRecord = managerInstance->getRuleRecord();
    // A team number counts from 3 so that it never meets a teamless player's own slot.
    team = static_cast<uint8_t>(teamNumber != 0 ? teamNumber + 3 : slot);
    ruleConstant = managerInstance && managerInstance->getRule() == 1 ? 7 : 10;
    targetPoints = ruleRecord.targetPoints;
    entry = EntryLink{&ownSlotFlags, &ownVariant, &ownKeyLayout};
}

NubiPlayerBase::~NubiPlayerBase()
{
    // The parts are Work items of this task: they go before the player's own fields do.
    while (firstWork) delete firstWork;
}

void NubiPlayerBase::bindEntry(const EntryLink& link)
{
    entry.slotFlags = link.slotFlags ? link.slotFlags : &ownSlotFlags;
    entry.variant = link.variant ? link.variant : &ownVariant;
    entry.keyLayout = link.keyLayout ? link.keyLayout : &ownKeyLayout;
}

NubiPlayerBase* NubiPlayerBase::playerAt(int slotNumber)
{
    if (!managerInstance) return nullptr;
    return dynamic_cast<NubiPlayerBase*>(managerInstance->getPlayer(slotNumber));
}

bool NubiPlayerBase::internetConnected()
{
    return networkManager && networkManager->connectionOpen &&
           networkManager->connectionKind == NetworkManager::kConnectionInternet;
}

// ---------------------------------------------------------------------------------------
// Set-up and phases
// ---------------------------------------------------------------------------------------

void NubiPlayerBase::setupForMatch()
{
    GameMode::Base* mode = GameMode::currentMode();
    if (mode) {
        if (const uint16_t* table = mode->chainPowerTable(*this))
            for (int i = 0; i < kChainPowerLinks; ++i) chainPowerTable[i] = table[i] * 32u;
        if (auto* queue = dynamic_cast<Next::Base*>(nextQueue))
            if (const uint32_t* shapes = mode->pieceShapeTable(*this)) queue->setShapeList(shapes);
    }
    // A scripted match may change the pieces once the rule's own are in place.
    scriptHook("phase_player_init");
    if (nextQueue) {
        // Every game opens with pieces of the fewest colours, whatever the player's handicap.
        const int count = nextQueue->getColourCount();
        if (const ColorBuf::Base* buffer = nextQueue->colourBuffer()) nextQueue->setColourCount(buffer->getBaseCount());
        nextQueue->reset();
        nextQueue->setColourCount(count);
    }
}

void NubiPlayerBase::start()
{
    if (phase != kPhaseCreated) return;
    if (field) field->start();
    phase = kPhasePlaying;
}

void NubiPlayerBase::declareWinner()
{
    if (field && (field->isStopped() || field->isOverRequested())) return;
    if (field) field->requestStop();
    phase = kPhaseDeclaredWinner;
    declaredFrame = frameCounter;
}

bool NubiPlayerBase::hasWon() const
{
    return phase == kPhaseWinSettling || phase == kPhaseWon || phase == kPhaseWonFinal;
}

bool NubiPlayerBase::isFieldWinner() const { return field && field->isWinShown(); }
void NubiPlayerBase::loseField()
{
    if (field) field->lose();
}
void NubiPlayerBase::requestFieldOver()
{
    if (field) field->requestOver();
}
bool NubiPlayerBase::hasLost() const { return field && field->isOver(); }
bool NubiPlayerBase::isFieldFinished() const { return field && field->isFinished(); }

void NubiPlayerBase::setRuleFlag(bool on)
{
    if (on) ruleRecord.flags |= 0x1u;
    else ruleRecord.flags &= ~0x3u;
}

// ---------------------------------------------------------------------------------------
// Chain power, target points, random
// ---------------------------------------------------------------------------------------

uint32_t NubiPlayerBase::chainPower(uint32_t link) const
{
    if (link < kChainPowerLinks) return chainPowerTable[link];
    return chainPowerTable[kChainPowerLinks - 1] + (link - 23) * chainPowerStep * 32;
}

uint16_t NubiPlayerBase::speedStepValue(int step)
{
    if (step < 0) step = 0;
    if (step > 26) step = 26;
    return kSpeedSteps[step];
}

void NubiPlayerBase::updateTargetPoints()
{
    const uint16_t base = ruleRecord.targetPoints;
    const float seconds = static_cast<float>(frameCounter) / 60.0f;
    const float margin = static_cast<float>(ruleRecord.marginTime);
    if (ruleRecord.marginTime < 0 || margin > seconds) {
        targetPoints = base;
        return;
    }
    const float period = (ruleRecord.flags & kRuleSlowMargin) ? 16.0f : 8.0f;
    int step = static_cast<int>((seconds - margin) / period);
    if (step > 26) step = 26;
    const uint32_t value = (uint32_t{base} * speedStepValue(step)) >> 8;
    targetPoints = static_cast<uint16_t>(value == 0 ? 1 : value);
}

uint32_t NubiPlayerBase::getTargetPoints() const
{
    uint32_t points = targetPoints;
    if (managerInstance && managerInstance->getPlayerCount() == 4 && ruleConstant == 7) {
        const int inPlay = managerInstance->countPlayersInPlayAt(slot, frameCounter);
        if (inPlay == 2) points = points * 2 / 3;
        else if (inPlay == 4) points = points * 4 / 3;
    }
    return points == 0 ? 1 : points;
}

uint32_t NubiPlayerBase::random(uint32_t n)
{
    seed = randStep(seed);
    const uint32_t r = seed >> 16;
    const uint32_t range = n & 0xFFFF;
    return range != 0 ? (range * r) >> 16 : r;
}

void NubiPlayerBase::setFrame(uint32_t frame)
{
    frameCounter = frame;
    if (managerRuns()) updateTargetPoints();
}

void NubiPlayerBase::scaleChainPower(uint32_t percent)
{
    const uint32_t c = ruleConstant == 7 ? 100 : percent;
    for (uint32_t& entryValue : chainPowerTable)
        entryValue = static_cast<uint32_t>(uint64_t{c} * entryValue / 100);
    chainPowerPercent = c;
}

// ---------------------------------------------------------------------------------------
// Parts
// ---------------------------------------------------------------------------------------

void NubiPlayerBase::setGauge(int index, OjamaGauge::NubiOjamaGaugeBase* gauge)
{
    if (index == 0 || index == 1) gauges[index] = gauge;
}

OjamaGauge::NubiOjamaGaugeBase* NubiPlayerBase::getGauge(int index)
{
    return index == 0 || index == 1 ? gauges[index] : nullptr;
}

// ---------------------------------------------------------------------------------------
// Handicap, marks, computer
// ---------------------------------------------------------------------------------------

void NubiPlayerBase::applyHandicap(int level, bool full)
{
    GameMode::Base* mode = GameMode::currentMode();
    if (!mode) return;
    const auto& row = mode->handicapRow(level);
    if (nextQueue) nextQueue->setColourCount(row.colourCount);
    const int scene = managerInstance ? managerInstance->getSceneKind() : 0;
    if (scene != SceneKind::Endless && gauges[0]) {
        gauges[0]->clear();
        if (row.startGarbage) gauges[0]->addFalling(slot, row.startGarbage);
    }
    if (full) scaleChainPower(row.powerPercent);
    if (field) field->setLevelFromRecord(row.speedLevel);
    // The game mode turns a substituted human into a computer player once its operators
    // exist; the request is kept here for it.
    if (full && (entryVariant() & kEntryComputerSubstitute) && !computer && !Replay::replayPlaying())
        substituteRequested = 1;
}

uint16_t NubiPlayerBase::setComputerSubstitute(bool on)
{
    const uint16_t old = *entry.variant;
    *entry.variant = static_cast<uint16_t>(on ? (old | kEntryComputerSubstitute) : (old & ~kEntryComputerSubstitute));
    return static_cast<uint16_t>(old & ~kEntryComputerSubstitute);
}

void NubiPlayerBase::seedKeyDropped(int column, int row, int chainLength)
{
    if (think) think->setChainKey(column, row, chainLength);
}

void NubiPlayerBase::wakeThink()
{
    if (computer && think && !think->isThinking()) think->startThink(0);
}

void NubiPlayerBase::stepThink()
{
    if (!think) return;
    if (managerInstance && managerInstance->isIdle()) {
        if (!think->isBusy() || thinkFramesBeforeStart >= kThinkFramesBeforeStart) return;
        ++thinkFramesBeforeStart;
    }
    think->step();
}

void NubiPlayerBase::thinkThroughStartCall()
{
    while (think && think->isBusy() && thinkFramesBeforeStart < kThinkFramesBeforeStart) {
        ++thinkFramesBeforeStart;
        think->step();
    }
}

void NubiPlayerBase::scriptEventA()
{
    if (field) field->setHold(true);
}

void NubiPlayerBase::scriptEventB()
{
    if (field) field->setHold(true);
}

bool NubiPlayerBase::isSettled() const { return field && !field->getHold() && !field->isChainMachineActive(); }

void NubiPlayerBase::setGarbageSuppressed(bool on)
{
    if (field) field->setGarbageSuppressed(on);
    garbageSuppressed = on ? 1 : 0;
}

bool NubiPlayerBase::isSuppressionSettled() const
{
    if (!garbageSuppressed || !field) return false;
    return field->getChainPhase() == Field::kChainGarbageLanded || field->getFieldState() == Field::kFieldResultShown ||
           field->getFieldState() == Field::kFieldFinished;
}

// ---------------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------------

bool NubiPlayerBase::stepFrame()
{
    stalled = 0;
    if (field) field->recomputeSpeed();
    stepPhase();
    NetPlay::IMessageExchange* exchange = NetPlay::messageExchange();
    if (exchange) exchange->processPlayerMessages(slot);
    if (canStep() && hasRemoteInputPending()) return true;
    if (!exchange && internetConnected()) stalled = stepEnabled ? 0 : 1;
    return false;
}

void NubiPlayerBase::stepPhase()
{
    if (input) input->step();
    if (!canStep()) return;
    if ((phase == kPhaseLost || phase == kPhaseLostFinal) && !mayAdvanceAfterLoss()) return;
    if (phase > kPhaseCreated) {
        ++frameCounter;
        if (entrySlotFlags() & kEntryComputerMask) confirmedFrame = frameCounter;
        if (managerRuns()) updateTargetPoints();
    }
    stepThink();
    if (entertainment) entertainment->searchStep();

    switch (phase) {
    case kPhaseCreated: stepIdle(); break;
    case kPhasePlaying: stepStarted(); break;
    case kPhaseDeclaredWinner:
        if (field) field->tick();
        // A tick the field rolled back (network play) is repeated whole, phase included.
        if (stalled) break;
        offsetPendingFlag = field && field->getOffsetFlag() ? 1 : 0;
        if (!offsetPendingFlag && managerInstance) managerInstance->announceIfDecided();
        phase = kPhaseWinSettling;
        break;
    case kPhaseWinSettling:
        if (field) field->tick();
        if (stalled) break;
        if (offsetPendingFlag && field && !field->getOffsetFlag()) {
            if (managerInstance) managerInstance->announceIfDecided();
            offsetPendingFlag = 0;
        }
        if (isSettled()) {
            if (managerInstance) managerInstance->setStickyLevel(slot, 4);
            if (offsetPendingFlag) {
                if (managerInstance) managerInstance->announceIfDecided();
                offsetPendingFlag = 0;
            }
            if (field) field->showWin();
            phase = kPhaseWon;
        }
        break;
    case kPhaseWon:
        if (managerInstance) managerInstance->setStickyLevel(slot, 4);
        if (field) field->tick();
        if (!managerInstance || managerInstance->areLosersSettled()) {
            playWinVoice();
            phase = kPhaseWonFinal;
        }
        break;
    case kPhaseWonFinal:
        if (field) field->tick();
        if (managerInstance) managerInstance->setStickyLevel(slot, 4);
        break;
    case kPhaseLost:
        if (field) field->tick();
        if (stalled) break;
        if (++phaseTimer > 59) phase = kPhaseLostFinal;
        break;
    case kPhaseLostFinal:
        if (field) field->tick();
        break;
    default: break;
    }
    // A tick the field rolled back (network play) is repeated whole on the next update:
    // nothing of the frame runs now (the Blaze time, the gauges' releases and animations
    // would count it twice).
    if (stalled) return;

    if (nextQueue) nextQueue->updateShift();
    if (!garbageSuppressed) stepBlazeGauge();
    for (OjamaGauge::NubiOjamaGaugeBase* gauge : gauges)
        if (gauge) gauge->step();

    if (field) {
        const int w = field->getStoredWidth();
        const int h = field->getStoredHeight();
        int free = (w - 2) * (h - 3);
        for (int c = 1; c <= w - 2; ++c) free -= field->getColumnHeight(c);
        freeCells = free;
    }
    updateDangerLevel();
}

void NubiPlayerBase::stepStarted()
{
    if (field && field->tick()) lose();
}

void NubiPlayerBase::lose()
{
    playLoseVoice();
    if (field) field->showLose();
    phase = kPhaseLost;
    phaseTimer = 0;
}

void NubiPlayerBase::playWinVoice() { voicePlayCharacter(slot, 32); }
void NubiPlayerBase::playLoseVoice() { voicePlayCharacter(slot, 33); }

bool NubiPlayerBase::isVoiceBusy() const { return managerInstance && managerInstance->isSlotVoiceBusy(slot); }

bool NubiPlayerBase::mayAdvanceAfterLoss() const
{
    // A player that has lost plays out its fall no further ahead of the others than a player
    // in play may run: waiting for them to reach its very frame would stall it on every line
    // slower than a frame, and nothing it does after the loss reaches another player.
    return !managerInstance || managerInstance->isWithinLead(slot, static_cast<int>(NetPlay::leadLimit()), false);
}

void NubiPlayerBase::watchSilence()
{
    if (!internetConnected()) return;
    if (!stalled) {
        silenceCounter = 0;
        stalledFrames = 0;
        return;
    }
    // Silence is counted in the peer's time: a stalled frame counts when the link brought the
    // peer's turn for it (the frame loop's watchdog found the link ready this frame). A peer
    // at a quarter of this cabinet's frame rate brings a turn every fourth frame, so its long
    // start call is waited for as long as it would last on a cabinet of its own pace, while
    // a pair that can no longer step (each waiting for the other's input, both links alive)
    // counts every frame and ends as before. Frames the link brings nothing are the frame
    // loop's watchdog's to count; it ends a link fallen silent. A peer whose turns come
    // further apart than kSlowPeerFactor frames is ended by the stall's length alone, so no
    // trickle of turns can hold the match for ever.
    if (netWatchdogFrames == 0) ++silenceCounter;
    ++stalledFrames;
    const bool silent = silenceCounter >= static_cast<uint32_t>(kSilenceLimit) ||
                        stalledFrames >= static_cast<uint32_t>(kSilenceLimit) * kSlowPeerFactor;
    // One abort per match: a peer that stays silent after the abort must not queue another
    // every frame.
    if (silent && !silenceAborted) {
        silenceAborted = 1;
        // Several players stall together on a silent link (the copy waits for its owner,
        // the local player waits for the copy): the first one to time out ends the match.
        bool already = false;
        for (int s = 0; s < kMaxSlots && managerInstance; ++s) {
            const NubiPlayerBase* other = playerAt(s);
            if (other && other != this && other->silenceAborted) already = true;
        }
        // The frame loop's watchdog may have ended the match first (its result still waits
        // to be reported): one abort is enough.
        const NetworkResult* pending = networkManager->results;
        if (pending && !pending->empty()) already = true;
        if (!already) networkManager->abortMatch();
    }
}

bool NubiPlayerBase::isRemote() const
{
    if (NetPlay::isExchangeRunning()) {
        const NetPlay::IMessageExchange* exchange = NetPlay::messageExchange();
        return exchange && !exchange->isSlotEmpty(slot) && !exchange->isOwnedHere(slot);
    }
    return dynamic_cast<const Input::Wireless*>(input) && managerInstance && managerInstance->getLocalSlot() != slot;
}

bool NubiPlayerBase::hasRemoteInputPending() const
{
    if (NetPlay::messageExchange() || Replay::replayExists()) return false;
    if (!internetConnected() || computer) return false;
    if (managerInstance && managerInstance->getLocalSlot() == slot) return false;
    if (!managerInstance || managerInstance->getPeerState(slot) != 1) return false;
    const auto* wireless = dynamic_cast<const Input::Wireless*>(input);
    return wireless && wireless->hasPending();
}

uint32_t NubiPlayerBase::getNetworkFrame() const
{
    NetPlay::IMessageExchange* exchange = NetPlay::messageExchange();
    if (!exchange) return frameCounter;
    if (exchange->isStateSyncMode() && pieceOperator && pieceOperator->isActive() &&
        (exchange->isSlotEmpty(slot) || !exchange->isOwnedHere(slot))) {
        if (const auto* network = dynamic_cast<const Operate::Network*>(pieceOperator))
            return network->getRemoteFrame();
    }
    return frameCounter;
}

void NubiPlayerBase::syncOperatorFrame(uint32_t frame)
{
    if (pieceOperator) pieceOperator->setRemoteFrame(frame);
}

int NubiPlayerBase::opponentChainHint()
{
    // Head to head, an opponent whose landed field now runs exactly the chain it was hinted
    // is the hint that matters; otherwise the chain this field's own cells would run.
    if (managerInstance && managerInstance->getPlayerCount() == 2 && slot <= 1) {
        const NubiPlayerBase* other = playerAt(1 - slot);
        const Field::NubiFieldBase* otherField = other ? other->field : nullptr;
        if (otherField && otherField->chainHintSize != 0 && otherField->chainHintSize == otherField->chainHintThreshold)
            return otherField->chainHintSize;
    }
    return field ? field->chainHintSize : 0;
}

// ---------------------------------------------------------------------------------------
// Danger
// ---------------------------------------------------------------------------------------

int NubiPlayerBase::playableWidth() const { return field ? field->getStoredWidth() - 2 : 6; }
int NubiPlayerBase::storedHeight() const { return field ? field->getStoredHeight() : 16; }

uint32_t NubiPlayerBase::dangerGarbage()
{
    OjamaGauge::NubiOjamaGaugeBase* gauge = getGauge(activeGauge);
    uint32_t g = gauge ? gauge->allSettled() : 0;
    const uint32_t estimate = field && field->getChainHintSize() != 0 ? chainHintEstimate() : 0;
    return g > estimate ? g - estimate : 0;
}

void NubiPlayerBase::updateDangerLevel()
{
    if (!managerRuns()) {
        dangerLevel = 0;
        return;
    }
    if (hasWon()) dangerLevel = 1;
    else if (isFieldFinished()) dangerLevel = 2;
    else if (hasLost() || (field && field->getFieldState() == Field::kFieldLostWaiting) || updateDanger())
        dangerLevel = 3;
    else {
        dangerLevel = 0;
        if (managerInstance->getPlayerCount() == 2) {
            const NubiPlayerBase* other = playerAt(1 - slot);
            if (slot <= 1 && other && other->dangerLevel > 1) dangerLevel = 1;
        }
    }
}

bool NubiPlayerBase::updateDanger()
{
    const bool height = updateHeightDanger();
    const bool garbage = updateGarbageDanger();
    const bool result = height || garbage;
    if (result) {
        if (!dangerLatch) ++dangerOnsets;
        updateLoudDanger();
    }
    dangerLatch = result ? 1 : 0;
    return result;
}

bool NubiPlayerBase::updateHeightDanger()
{
    const int e = playableWidth();
    if (e < 6) return heightDanger != 0;
    const int64_t d = int64_t{freeCells} - int64_t{dangerGarbage()};
    if (!heightDanger) {
        if (d < 4 * e) heightDanger = 1;
    } else if (d > 6 * e) {
        heightDanger = 0;
    }
    return heightDanger != 0;
}

bool NubiPlayerBase::updateGarbageDanger()
{
    const int64_t e = playableWidth();
    const int64_t h = storedHeight();
    const int64_t f = e * (h - 4);
    const int64_t half = f / 2;
    const int64_t twoThirds = 8 * f / 12;
    const int64_t g = dangerGarbage();
    const int64_t steps = field ? field->getStepCount() : 0;
    const int64_t r = (h - 3) * e - g - steps;
    const int64_t free = freeCells;
    if (garbageDanger) {
        if (free - e > 0 && g >= free - e) {
            garbageDangerHold = 0;
        } else if (++garbageDangerHold > 60 && r >= twoThirds) {
            garbageDanger = 0;
        }
    } else if (r <= half || (g >= 2 * e && g >= free)) {
        garbageDanger = 1;
        garbageDangerHold = 0;
    }
    return garbageDanger != 0;
}

void NubiPlayerBase::updateLoudDanger()
{
    const int steps = field ? field->getStepCount() : 0;
    if (steps > 41) loudDanger[1] = 1;
    else if (steps > 29) loudDanger[0] = 1;
}

bool NubiPlayerBase::updateTimeWarning()
{
    if (fieldClockKind() != 2) return garbageDanger != 0;
    const int32_t remaining = fieldRemainingTime();
    if (!garbageDanger) {
        if (remaining <= 600) garbageDanger = 1;
    } else if (remaining >= 900) {
        garbageDanger = 0;
    }
    return garbageDanger != 0;
}

int NubiPlayerBase::getWarningLevel() const
{
    const int scene = managerInstance ? managerInstance->getSceneKind() : 0;
    if (scene != SceneKind::Versus && managerRuns() && (heightDanger || garbageDanger)) return 2;
    return 0;
}

} // namespace Nubi::Player
