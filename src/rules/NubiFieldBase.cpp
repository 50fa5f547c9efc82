#include "rules/NubiFieldBase.h"
#include "rules/ScriptHook.h"


#include "rules/ChainSeed.h"
#include "rules/ChainSimulate.h"
#include "rules/FieldTasks.h"
#include "rules/MatchContext.h"
#include "rules/MatchServices.h"
#include "rules/Next.h"
#include "rules/NubiFieldListener.h"
#include "rules/NubiObjBase.h"
#include "rules/RuleRecord.h"
#include "rules/Score.h"
#include "runtime/ParameterEditor.h"
#include "runtime/Random.h"
#include "runtime/SceneId.h"

#include <algorithm>

namespace Nubi::Field {

namespace {

// Base fall speed by level, in 1/256 cells a tick.
constexpr uint16_t kLevelSpeeds[100] = {
    8,   8,   9,   9,   10,  10,  12,  12,  16,   16,   10,   10,   11,   11,   12,   12,   14,  14,  32,  32,
    16,  16,  32,  32,  52,  52,  64,  64,  96,   96,   32,   32,   48,   48,   64,   64,   96,  96,  128, 128,
    64,  64,  96,  96,  128, 128, 144, 144, 160,  160,  96,   96,   128,  128,  160,  160,  192, 192, 224, 224,
    128, 128, 160, 160, 192, 192, 224, 224, 256,  256,  160,  160,  192,  192,  224,  224,  256, 256, 1024, 1024,
    192, 192, 224, 224, 256, 256, 1024, 1024, 1536, 1536, 512, 512, 1024, 1024, 1536, 1536, 2048, 2048, 3072, 3072,
};

constexpr uint32_t kRuleTwoSpawnColumns = kRulePerCharacter;

} // namespace

WorkExecTask::WorkExecTask(TaskBase* parent) : TaskBase(3, parent) { flags |= kFlagNoWorks; }

// ---------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------

NubiFieldBase::NubiFieldBase(TaskBase* parent, Player::IPlayer* owner, int visibleWidth, int visibleHeight)
    : TaskBase(3, parent), player(owner)
{
    // The grid is held in place: a field never grows past 6 x 12 visible cells.
    visibleWidth = std::clamp(visibleWidth, 1, kMaxWidth - 2);
    visibleHeight = std::clamp(visibleHeight, 1, kMaxHeight - 4);
    storedWidth = static_cast<uint8_t>(visibleWidth + 2);
    storedHeight = static_cast<uint8_t>(visibleHeight + 4);
    visibleRows = static_cast<uint8_t>(visibleHeight);
    playingRows = static_cast<uint8_t>(storedHeight - 2);
    // Room for a full field and as many objects again falling above it.
    objectPool.reserve(2 * storedWidth * storedHeight);
    workPool.reserve(kWorkSlots);
    for (WorkExecTask*& host : workTasks) host = new WorkExecTask(this);
    recomputeSpeed();
    applyLevel(5);
    initSpawnColumns();
    clearStats();
    resetCells();
}

NubiFieldBase::~NubiFieldBase()
{
    for (int i = 0; i < listenerCount; ++i) listeners[i]->onFieldDestroyed();
    for (int c = 0; c < storedWidth; ++c)
        while (Obj::NubiObjBase* object = heads[c]) releaseObject(object);
    listenerCount = 0;
}

void NubiFieldBase::initSpawnColumns()
{
    for (uint8_t& flag : spawnColumns) flag = 0;
    spawnColumns[3] = 1;
    if (ruleFlags() & kRuleTwoSpawnColumns) spawnColumns[4] = 1;
}

bool NubiFieldBase::isSpawnColumn(int column) const
{
    return column >= 0 && column < storedWidth && spawnColumns[column];
}

uint32_t NubiFieldBase::ruleFlags() { return player ? player->getRuleRecord().flags : 0; }

int NubiFieldBase::playerSlot() { return player ? player->getSlot() : 0; }

Effect::Base* NubiFieldBase::effects() { return matchContext() ? matchContext()->getEffectDispatcher() : nullptr; }

int NubiFieldBase::random(int n)
{
    return player ? static_cast<int>(player->random(static_cast<uint32_t>(n < 0 ? 0 : n))) : 0;
}

void NubiFieldBase::requestVibration(int pattern)
{
    if (player) player->requestVibration(pattern);
}

// ---------------------------------------------------------------------------------------
// The tick
// ---------------------------------------------------------------------------------------

bool NubiFieldBase::tick()
{
    savedChainWait = chainWait;
    savedPieceWait = pieceWait;
    ++tickCounter;
    waitTicks = 0;
    tickActive = 1;
    stepIdleSprite();
    const uint32_t frame = player ? player->getFrame() : tickCounter;
    if (sharedCount == 0) recordSharedState(frame > 0 ? frame - 1 : 0);
    if (!lockstepReady()) rollbackTick();
    if (tickActive && !lostWaitReady()) rollbackTick();
    // A chain effect waiting to show its link (and send its attack) waits for a player
    // further behind than the lead with the whole tick, so the link comes on the same frame
    // of this player on every cabinet however far the others are.
    if (tickActive && NetPlay::isExchangeRunning() && isEffectWaitingForOthers() && !lockstepChainGate())
        rollbackTick();
    if (tickActive && isChainMachineActive()) stepChainMachine();
    // A rolled-back tick leaves no trace: the next tick repeats it whole. Only a network
    // match rolls ticks back.
    if (!tickActive) return fieldState == kFieldFinished;
    runAllWorks();
    readFieldTuning();
    if (tickActive && isPlaying()) {
        if (player && player->hasWon()) {
            requestStop();
            pieceMachineEnabled = 0;
            chainMachineEnabled = 0;
        } else if (isPieceMachineActive()) {
            stepPieceMachine();
        }
    }
    stepFieldState();
    if (tickActive) {
        scanColumns();
        placePiece();
        switch (fieldState) {
        case kFieldSettling:
        case kFieldBlownAway: stepSettle(); break;
        case kFieldState7: stepStateSeven(); break;
        case kFieldResultShown:
        case kFieldFinished: break;
        case kFieldCollapsing: stepCollapse(); break;
        default: stepShakes(); break;
        }
    }
    if (tickActive) recordSharedState(frame);
    return fieldState == kFieldFinished;
}

void NubiFieldBase::recordSharedState(uint32_t frame)
{
    const uint8_t chain = static_cast<uint8_t>(lastChain);
    if (sharedCount > 0) {
        const SharedStateEntry& newest = sharedStates[sharedHead];
        if (newest.offsetFlag == offsetFlag && newest.lastChain == chain) return;
        // A second change on one frame replaces the first: only the state after the frame counts.
        if (newest.frame != frame) sharedHead = static_cast<uint8_t>((sharedHead + 1) % kSharedStates);
    }
    sharedStates[sharedHead] = {frame, offsetFlag, chain};
    if (sharedCount < kSharedStates) ++sharedCount;
}

bool NubiFieldBase::sharedStateAsOf(uint32_t frame, SharedFieldState* out)
{
    if (!out) return false;
    if (player && player->getFrame() < frame) return false;
    if (sharedCount == 0) return IAttackField::sharedStateAsOf(frame, out);
    // The newest change on or before the frame; older than everything kept, the oldest kept.
    int at = sharedHead;
    for (int i = 0; i < sharedCount; ++i) {
        at = (sharedHead - i + kSharedStates) % kSharedStates;
        if (sharedStates[at].frame <= frame) break;
    }
    out->offsetFlag = sharedStates[at].offsetFlag != 0;
    out->lastChain = sharedStates[at].lastChain;
    return true;
}

bool NubiFieldBase::lostWaitReady()
{
    if (fieldState != kFieldLostWaiting || !NetPlay::isExchangeRunning() || !matchContext() || !player) return true;
    if (!lostDecisionPending && matchContext()->getSceneKind() != SceneKind::Endless) return true;
    const uint32_t frame = lostDecisionPending ? lostFrame : player->getFrame();
    return matchContext()->mayActAt(player->getSlot(), frame) >= 0;
}

NetPlay::IMessageExchange* NubiFieldBase::networkExchange() const
{
    if (!NetPlay::isExchangeRunning() || !player) return nullptr;
    NetPlay::IMessageExchange* exchange = NetPlay::messageExchange();
    return exchange && !exchange->isSlotEmpty(player->getSlot()) ? exchange : nullptr;
}

bool NubiFieldBase::isEffectWaitingForOthers() const
{
    const WorkExecTask* host = workTasks[0];
    for (const TaskBase::Work* work = host ? host->firstWork : nullptr; work;
         work = static_cast<const TaskBase::Work*>(work->nextLink)) {
        const auto* effect = dynamic_cast<const ChainEffectTask*>(work);
        if (effect && effect->phase == ChainEffectTask::kPhaseWaitForOthers) return true;
    }
    return false;
}

bool NubiFieldBase::lockstepReady()
{
    // A tick that moves a falling piece in a network match carries one command byte. The
    // field of a player run on another machine waits for the owner's byte (unless its input
    // has ended); the owner's field waits while its channel cannot take another byte because
    // a peer confirmed nothing for a long time, so a silent peer stalls the play (and the
    // silence watchdog ends it) instead of losing frames. A tick that waits is undone before
    // any of it runs.
    if (!NetPlay::isExchangeRunning() || !player) return true;
    NetPlay::IMessageExchange* exchange = NetPlay::messageExchange();
    if (!exchange) return true;
    const int slot = player->getSlot();
    if (exchange->isSlotEmpty(slot)) return true;
    if (!isPlaying() || !isPieceMachineActive() || pieceWait >= 1 || piecePhase != kPieceFalling) return true;
    if (exchange->isOwnedHere(slot)) return exchange->hasRoomForInput(slot);
    // Every byte the owner's piece used is replayed, also after its input ended: the owner
    // pushes none past the frame its field stopped on, so none is ever missing for good.
    return exchange->hasUnreadInput(slot);
}

void NubiFieldBase::rollbackTick()
{
    if (!tickActive) return;
    if (player) {
        const uint32_t frame = player->getFrame();
        player->setFrame(frame > 0 ? frame - 1 : 0);
        player->setStalled(true);
    }
    tickActive = 0;
    if (tickCounter > 0) --tickCounter;
    chainWait = savedChainWait;
    pieceWait = savedPieceWait;
}

void NubiFieldBase::stepFieldState()
{
    switch (fieldState) {
    case kFieldOverRequested:
        if (NetPlay::IMessageExchange* exchange = networkExchange()) {
            const int slot = player->getSlot();
            if (exchange->isOwnedHere(slot)) {
                // The other machines end this field on the same frame. A full send ring undoes
                // the tick, so the message still names this frame when it goes next tick.
                if (!exchange->sendPlayerEnd(slot, player->getFrame(), false, true)) {
                    rollbackTick();
                    break;
                }
            } else if (isChainMachineActive() &&
                       !(matchContext() && player->getFrame() >= matchContext()->getHaltFrame())) {
                break;
            }
        }
        over();
        break;
    case kFieldStopRequested:
        if (NetPlay::IMessageExchange* exchange = networkExchange()) {
            const int slot = player->getSlot();
            // The owner's input ends here. The message names the frame on which the player
            // was declared the winner, so the other machines declare their copy on the same
            // frame and replay its bytes up to there.
            const uint32_t declared = player->getDeclaredFrame();
            if (exchange->isOwnedHere(slot) && !exchange->hasSentEnd(slot) &&
                !exchange->sendPlayerEnd(slot, declared ? declared : player->getFrame(), true, false)) {
                rollbackTick();
                break;
            }
        }
        finishPlay();
        break;
    case kFieldLostWaiting:
        if (lostDecisionPending) {
            // Network play: the decision a single cabinet takes at the loss, taken on the
            // other player's state as of the loss frame (see lose), always on the tick after
            // the loss, whose start waited if ever that state was not known here.
            if (!player || player->getFrame() <= lostFrame) break;
            lostDecisionPending = 0;
            if (matchContext() && player && matchContext()->mayActAt(player->getSlot(), lostFrame) == 0)
                matchContext()->setStickyLevel(player->getSlot(), 6);
            else
                collapse();
            break;
        }
        if (matchContext() && matchContext()->getSceneKind() == SceneKind::Endless && player && matchContext()->mayAct(player->getSlot()))
            loseByAttack();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Field state requests
// ---------------------------------------------------------------------------------------

void NubiFieldBase::start()
{
    if (fieldState == kFieldBuilt) fieldState = kFieldPlaying;
}

void NubiFieldBase::finishPlay()
{
    if (fieldState == kFieldPlaying || fieldState == kFieldStopRequested) {
        if (isPieceMachineActive()) endChainBookkeeping();
        fieldState = kFieldStopped;
        if (player) {
            player->markFinishFrame();
            if (matchContext()) matchContext()->setSyncPhase(player->getSlot(), 2);
        }
    }
    for (int i = 0; i < listenerCount; ++i) listeners[i]->onFieldStopped();
}

void NubiFieldBase::requestStop()
{
    if (fieldState == kFieldPlaying) fieldState = kFieldStopRequested;
}

void NubiFieldBase::requestOver()
{
    if (fieldState < kFieldCollapsing) fieldState = kFieldOverRequested;
}

void NubiFieldBase::finish()
{
    fieldState = kFieldFinished;
    visible = 0;
}

void NubiFieldBase::lose()
{
    if (fieldState > kFieldResultShown) return;
    if (player) player->markLoseFrame();
    chainCount = 0;
    endChainBookkeeping();
    if (player) {
        player->setChainThreshold(false);
        if (Score::IBase* score = player->getScore()) score->splitScoreDigits();
        if (matchContext()) matchContext()->setSyncPhase(player->getSlot(), 2);
    }
    // The listeners hear of the loss before the collapse or the lost wait begins.
    for (int i = 0; i < listenerCount; ++i) listeners[i]->onFieldLost();
    // In network play the choice reads the other player as it stood a lead before this frame
    // (see Manager::otherFieldAt), which every cabinet's copy has played, on the tick after
    // the loss (a tick whose start waited if ever the copy had not played that far).
    if (NetPlay::isExchangeRunning() && matchContext() && player && matchContext()->getPlayerCount() == 2) {
        lostDecisionPending = 1;
        lostFrame = player->getFrame();
        fieldState = kFieldLostWaiting;
        return;
    }
    if (!matchContext() || !player || matchContext()->mayAct(player->getSlot())) {
        collapse();
    } else {
        matchContext()->setStickyLevel(player->getSlot(), 6);
        fieldState = kFieldLostWaiting;
    }
}

void NubiFieldBase::over()
{
    if (player) player->markLoseFrame();
    chainCount = 0;
    endChainBookkeeping();
    if (player) {
        player->setChainThreshold(false);
        if (Score::IBase* score = player->getScore()) score->splitScoreDigits();
        if (matchContext()) matchContext()->setSyncPhase(player->getSlot(), 2);
    }
    collapse();
}

void NubiFieldBase::collapse()
{
    if (fieldState == kFieldCollapsing || fieldState == kFieldBlownAway || fieldState == kFieldFinished) return;
    pieceMachineEnabled = 0;
    chainMachineEnabled = 0;
    if (matchContext() && player) matchContext()->setStickyLevel(player->getSlot(), 7);
    resetShakes();
    releaseBigGarbage();
    // The delays 0, 2, ... 10 are dealt to the columns in a random order of the process
    // generator: the collapse is only shown, it changes no play.
    int pool[6] = {0, 2, 4, 6, 8, 10};
    int remaining = 6;
    for (int c = 0; c < 6; ++c) {
        const int pick = static_cast<int>(randNext(static_cast<uint16_t>(remaining)));
        collapseDelays[c] = -pool[pick];
        for (int k = pick; k + 1 < remaining; ++k) pool[k] = pool[k + 1];
        --remaining;
        collapseOffsets[c] = 0.0f;
        collapseSpeeds[c] = 0.0f;
    }
    requestVibration(18);
    fieldState = kFieldCollapsing;
    collapseSpeed = 0.0f;
    collapseProgress = 0.0f;
    collapseTiltSpeed = 0;
    hideChainHint();
    if (matchContext() && player) matchContext()->flagPlayerVoice(player->getSlot());
}

void NubiFieldBase::stepCollapse()
{
    for (int c = 0; c < 6; ++c) {
        if (collapseDelays[c] < 0) {
            ++collapseDelays[c];
            continue;
        }
        collapseOffsets[c] += collapseSpeeds[c];
        collapseSpeeds[c] = std::min(collapseSpeeds[c] + 0.04f, 0.5f);
    }
    tilt = static_cast<int16_t>(std::min(tilt + 64, 4096));
    collapseProgress += collapseSpeed;
    collapseSpeed += 0.02f;
    if (collapseProgress > 4.0f * 1.0f) {
        collapseProgress = 4.0f;
        fieldState = kFieldFinished;
        visible = 0;
        reset();
    }
}

void NubiFieldBase::loseByAttack()
{
    if (fieldState == kFieldCollapsing || fieldState == kFieldBlownAway || fieldState == kFieldFinished) return;
    Player::IPlayer* opponent = nullptr;
    if (matchContext() && matchContext()->getPlayerCount() == 2 && player) {
        opponent = matchContext()->getPlayer(1 - player->getSlot());
    }
    NubiFieldBase* other = nullptr;
    if (opponent) other = dynamic_cast<NubiFieldBase*>(opponent->getField());
    // A network loss is decided on its loss frame, never on the frame this player has reached:
    // the winner's declaration, which calls this, comes before this field's decision tick on
    // one cabinet and after it on the other, and how far a lost player has played on by then
    // differs between them. So the decision of the tick after the loss (see stepFieldState)
    // is taken first when it is still due, and the opponent is read as of the loss frame.
    const bool networkLoss = NetPlay::isExchangeRunning() && fieldState == kFieldLostWaiting && opponent;
    if (networkLoss && lostDecisionPending) {
        lostDecisionPending = 0;
        if (matchContext()->mayActAt(player->getSlot(), lostFrame) != 0) {
            collapse();
            return;
        }
        matchContext()->setStickyLevel(player->getSlot(), 6);
    }
    int otherLastChain = other ? other->getLastChain() : 0;
    // Network play: the opponent as every cabinet knows it on that frame (see otherFieldAt).
    SharedFieldState otherState;
    const uint32_t frame = networkLoss ? lostFrame : player->getFrame();
    if (other && NetPlay::isExchangeRunning() && matchContext()->otherFieldAt(player->getSlot(), frame, &otherState) > 0)
        otherLastChain = otherState.lastChain;
    if (!other || otherLastChain <= 1) {
        collapse();
        return;
    }
    pieceMachineEnabled = 0;
    chainMachineEnabled = 0;
    matchContext()->setStickyLevel(player->getSlot(), 7);
    resetShakes();
    releaseBigGarbage();
    for (int c = firstColumn; c < storedWidth - 1; ++c)
        for (Obj::NubiObjBase* object = heads[c]; object; object = object->getNextInColumn())
            if (object->isFieldPiece()) object->setState(kStateScatter);
    fieldState = kFieldBlownAway;
    tiltSpeed = 60160;
    settleWait = 60;
    hideChainHint();
    matchContext()->flagPlayerVoice(player->getSlot());
    if (Effect::Base* effect = effects()) effect->loseByAttack(playerSlot(), 60.0f);
}

void NubiFieldBase::stepSettle()
{
    const uint16_t old = static_cast<uint16_t>(tilt);
    const uint16_t now = static_cast<uint16_t>(old + tiltSpeed);
    tilt = static_cast<int16_t>(now);
    if (settleWait > 0) --settleWait;
    if (settleWait <= 30 && now > 32767) tiltSpeed = tiltSpeed < 427 ? 384 : static_cast<uint16_t>(tiltSpeed * 9 / 10);
    const bool wrapped = old > 32768 && now < 32768;
    if (settleWait == 0 && (now == 0 || wrapped)) {
        tilt = 0;
        tiltSpeed = 0;
        if (fieldState == kFieldBlownAway) {
            // A field blown away by an attack has lost: it finishes like a collapse. Back in
            // play with its machines off it would never finish, its player would never lose and
            // the game would never end.
            fieldState = kFieldFinished;
            visible = 0;
            reset();
            return;
        }
        fieldState = kFieldPlaying;
    }
}

void NubiFieldBase::stepStateSeven()
{
    stateSevenA = static_cast<uint16_t>(std::min(stateSevenA + 682, 16384));
    if (stateSevenA > 12288) stateSevenB = static_cast<uint16_t>(std::min(stateSevenB + 682, 16384));
    if (stateSevenA >= 16384 && stateSevenB >= 16384) {
        visible = 0;
        fieldState = kFieldResultShown;
    }
}

void NubiFieldBase::scatterAll()
{
    if (fieldState == kFieldPlaying) {
        releaseBigGarbage();
        for (int c = firstColumn; c < storedWidth - 1; ++c)
            for (Obj::NubiObjBase* object = heads[c]; object; object = object->getNextInColumn())
                if (object->isFieldPiece()) object->setState(kStateScatter);
        if (player) player->setChainThreshold(false);
        beginChainPhase(false);
        fieldState = kFieldSettling;
        settleWait = 0;
        tilt = 0;
    }
    chainPhase = kChainGarbageLanded;
}

void NubiFieldBase::stepIdleSprite()
{
    if (!idleAnimating) {
        if (idleCountdown > 0) {
            --idleCountdown;
        } else if (randNext(120) == 0) {
            idleAnimating = 1;
            idleCounter = 0;
            idleSprite = 161;
        }
        return;
    }
    static constexpr uint8_t kFrames[5] = {1, 2, 2, 1, 0};
    ++idleCounter;
    const int step = idleCounter / 4;
    idleSprite = 160 + (step < 5 ? kFrames[step] : 0);
    if (idleSprite == 160) {
        idleAnimating = 0;
        idleCountdown = 120;
    }
}

// ---------------------------------------------------------------------------------------
// The piece machine
// ---------------------------------------------------------------------------------------

void NubiFieldBase::beginChainPhase(bool giveBack)
{
    chainPhase = kChainFallStart;
    piecePhase = kPieceNext;
    if (fieldState >= kFieldStopped) {
        chainMachineEnabled = 0;
        pieceMachineEnabled = 0;
        dropping = 0;
        return;
    }
    if (giveBack) {
        // Whatever was dropped in has landed and settled: the turn is the player's again.
        dropping = 0;
        chainMachineEnabled = 0;
        pieceMachineEnabled = 1;
        pieceWait = controllWaitFrame;
    } else {
        chainMachineEnabled = 1;
        pieceMachineEnabled = 0;
    }
}

void NubiFieldBase::stepPieceMachine()
{
    if (pieceWait >= 1) {
        --pieceWait;
        return;
    }
    for (int guard = 0; guard < 8; ++guard) {
        const int before = piecePhase;
        int next;
        switch (piecePhase) {
        case kPieceNext: nextPiece(); next = kPieceSpawn; break;
        case kPieceSpawn: spawnPiece(); next = kPieceStart; break;
        case kPieceStart: startPiece(); next = kPieceFalling; break;
        case kPieceFalling: stepPiece(); next = kPieceLanded; break;
        case kPieceLanded: pieceLanded(); next = kPieceHintCheck; break;
        case kPieceHintCheck:
            piecePhase = kPieceLanding;
            if (chainHintShown && chainHintSize >= chainHintThreshold) {
                for (int i = 0; i < listenerCount; ++i) listeners[i]->onHideChainHint();
            }
            landing();
            return;
        case kPieceLanding: landing(); return;
        default: return;
        }
        if (piecePhase == before || piecePhase != next || pieceWait >= 1 || !tickActive || !isPieceMachineActive())
            return;
    }
}

bool NubiFieldBase::isTurnEnded() const
{
    return isPlaying() && pieceMachineEnabled && !chainMachineEnabled && piecePhase == kPieceNext && !turnGranted;
}

bool NubiFieldBase::grantNextTurn()
{
    if (!tutorial) return true;
    if (!isTurnEnded()) return false;
    turnGranted = 1;
    return true;
}

bool NubiFieldBase::dropSeedPattern(int length)
{
    ChainSeed::NubiChainSeedBase* seed = player && fieldState < kFieldStopped ? player->getChainSeed() : nullptr;
    if (!seed || !seed->prepare(length, -1) || !seed->drop()) return false;
    dropping = 1;
    beginChainPhase(false);
    if (Operate::IOperator* op = player->getOperator()) op->setActive(false);
    return true;
}

void NubiFieldBase::nextPiece()
{
    if (pausePiece) return;
    // A lesson's field waits between turns until the script grants the next one.
    if (tutorial && !turnGranted) return;
    turnGranted = 0;
    piecePhase = kPieceSpawn;
    if (player) player->pieceEnd();
    if (pieceWait < 1 && matchContext() && player) matchContext()->setSyncPhase(player->getSlot(), 0);
}

bool NubiFieldBase::isSpawnBlocked()
{
    if (fieldState == kFieldSettling || fieldState == kFieldStopRequested || isStopped()) return false;
    if (isOver()) return true;
    for (int c = 0; c < storedWidth; ++c) {
        if (!spawnColumns[c]) continue;
        const FieldCell* cell = cellAt(c, getSpawnRow());
        if (cell && cell->kind != kKindEmpty) return true;
    }
    return false;
}

void NubiFieldBase::spawnPiece()
{
    if (isSpawnBlocked()) {
        toppedOut = 1;
        if (erasingPresent || fieldChanged || !areShakesDone()) return;
        if (NetPlay::IMessageExchange* exchange = networkExchange()) {
            const int slot = player->getSlot();
            if (exchange->isOwnedHere(slot)) {
                // The loss goes to the other machines first; a full send ring undoes the tick
                // and tries again on the next one.
                if (!exchange->sendPlayerEnd(slot, player->getFrame(), false, false)) {
                    rollbackTick();
                    return;
                }
            } else if (!exchange->applyPlayerEnd(slot, false)) {
                // A field run elsewhere loses on the frame its owner reports.
                rollbackTick();
                return;
            }
        }
        lose();
        return;
    }
    // An idle think starts on the piece to come.
    if (Think::IThink* think = player && player->isComputer() ? player->getThink() : nullptr)
        if (!think->isThinking()) think->startThink(0);
    refreshChainSimulator();
    if (player)
        if (Next::IBase* queue = player->getNextQueue()) queue->advance(false);
    piecePhase = kPieceStart;
    if (pieceWait < 1 && matchContext() && player) matchContext()->setSyncPhase(player->getSlot(), 1);
}

void NubiFieldBase::startPiece()
{
    Operate::IOperator* op = player ? player->getOperator() : nullptr;
    if (op) op->bufferInput();
    if (player)
        if (Next::IBase* queue = player->getNextQueue(); queue && queue->isShifting()) return;
    if (!computerPieceMayEnter()) return;
    if (Think::IThink* think = player && player->isComputer() ? player->getThink() : nullptr) {
        // A computer player's piece enters once its think has decided; the think then works
        // on the following piece with this one taken as lying at its target.
        if (!think->hasDecision()) {
            if (!think->isThinking()) think->startThink(0);
            // Each frame the computer keeps its piece waiting is one wait byte in its channel,
            // so the other cabinets keep their copy waiting on the same frames.
            if (NetPlay::IMessageExchange* exchange = networkExchange())
                if (exchange->isOwnedHere(player->getSlot())) exchange->pushComputerWait(player->getSlot());
            return;
        }
        think->takeDecision();
        think->startThink(1);
    }
    showSearchHint();
    if (op) op->newPiece();
    if (player) player->setChainThreshold(false);
    scriptHook("phase_fall_start");
    piecePhase = kPieceFalling;
    pieceStartTick = player ? player->getFrame() : tickCounter;
}

void NubiFieldBase::showSearchHint()
{
    ChainSimulate::Entertainment* search = player ? player->getEntertainment() : nullptr;
    if (!search) return;
    // The best chain the search found since the last landing goes up as the new piece
    // starts; its length is the size a landing must reach to take the hint down again.
    const uint8_t* map = search->hintMap();
    chainHintThreshold = map[ChainSimulate::NubiChainSimulateBase::kMaxCells];
    chainHintShown = chainHintThreshold > 1 ? 1 : 0;
    for (int i = 0; i < listenerCount; ++i) listeners[i]->onChainHint(map);
}

bool NubiFieldBase::computerPieceMayEnter()
{
    NetPlay::IMessageExchange* exchange = player && player->isComputer() ? networkExchange() : nullptr;
    if (!exchange) return true;
    const int slot = player->getSlot();
    if (exchange->isOwnedHere(slot)) {
        // The owner writes a byte (a wait byte or the piece's first command) on this frame:
        // it waits while the channel has no room for it.
        if (exchange->hasRoomForInput(slot)) return true;
        rollbackTick();
        return false;
    }
    // A copy of a computer run elsewhere follows its owner's channel: a wait byte keeps the
    // piece waiting this frame, any other byte is the piece's first command (read by the
    // operator), and no byte yet means waiting for the owner.
    uint8_t next = 0;
    if (!exchange->peekInput(slot, &next)) {
        rollbackTick();
        return false;
    }
    if (next != NetPlay::IMessageExchange::kComputerWaitByte) return true;
    exchange->readInput(slot, &next);
    return false;
}

void NubiFieldBase::stepPiece()
{
    Operate::IOperator* op = player ? player->getOperator() : nullptr;
    // A player without an operator has no piece to wait for: the turn lands at once.
    if (!op || op->step()) piecePhase = kPieceLanded;
}

void NubiFieldBase::restartThink(int type)
{
    Think::IThink* think = player && player->isComputer() ? player->getThink() : nullptr;
    if (!think) return;
    think->stopThink();
    think->startThink(type);
}

void NubiFieldBase::refreshChainSimulator()
{
    if (ChainSimulate::NubiChainSimulateBase* sim = player ? player->getChainSimulator() : nullptr)
        sim->copyFromField(this);
}

void NubiFieldBase::pieceLanded()
{
    // A piece that landed before the output steered it to its target leaves a field the
    // think did not plan for.
    if (Think::IThink* think = player && player->isComputer() ? player->getThink() : nullptr)
        if (!think->getFinishedFlag()) restartThink(0);
    refreshChainSimulator();
    refreshChainHint();
    piecePhase = kPieceHintCheck;
    if (matchContext() && player) matchContext()->setSyncPhase(player->getSlot(), 0);
}

void NubiFieldBase::landing()
{
    if (erasingPresent || fieldChanged) return;
    scriptHook("phase_landing");
    droppedThisPass = 1;
    beginChainPhase(false);
    setWait(1.0f);
    if (piecePhase != kPieceLanding && matchContext() && player) matchContext()->setSyncPhase(player->getSlot(), 2);
}

// ---------------------------------------------------------------------------------------
// Speed
// ---------------------------------------------------------------------------------------

void NubiFieldBase::applyLevel(int lv)
{
    if (lv > 99) {
        levelOverflow = levelOverflow >= 99 ? 90 : levelOverflow + 1;
        lv = 99;
    }
    if (lv < 0) lv = 0;
    float x = kLevelSpeeds[lv];
    if (x > 512.0f) {
        lockDelay = static_cast<uint8_t>(static_cast<int>((280.0f - (3072.0f - x) * 28.0f / 256.0f) / 10.0f) + 32);
        const int rowsBelowTop = playingRows - kBaseTopRow;
        if (rowsBelowTop > 12) x = x * static_cast<float>(rowsBelowTop) / 12.0f;
    } else {
        lockDelay = 32;
    }
    fallSpeed = x / 256.0f;
    setLevelBoost(levelOverflow);
    levelCounter = 0;
}

void NubiFieldBase::levelUp()
{
    if (levelRaw < 99) ++levelRaw;
    const int c = level;
    if (c < 99 && (c + 1) % 10 == 0) playVoice(26);
    level = static_cast<uint8_t>(std::min(c + 1, 99));
    applyLevel(c + 1);
}

void NubiFieldBase::setLevel(int n)
{
    n = std::clamp(n, 0, 99);
    levelRaw = static_cast<uint8_t>(n);
    level = static_cast<uint8_t>(n);
    applyLevel(n);
}

void NubiFieldBase::setLevelBoost(int n)
{
    levelOverflow = std::min(n, 99);
    if (ruleFlags() & kRuleChainSpeed) {
        speedBase = std::min(levelOverflow * 8 + 256, 1024);
        recomputeSpeed();
    }
}

void NubiFieldBase::setSpeedMultiplier(float m)
{
    speedMultiplier = m;
    speedBase = 256;
    recomputeSpeed();
}

void NubiFieldBase::recomputeSpeed()
{
    speedFactor = speedMultiplier * static_cast<float>(speedBase) / 256.0f;
    speedFactorCopy = speedFactor;
}

// ---------------------------------------------------------------------------------------
// Tuning and Work hosts
// ---------------------------------------------------------------------------------------

void NubiFieldBase::readFieldTuning()
{
    // A missing value leaves the previous copy; waits never go negative.
    int value;
    if (paramLookupInt("SeWaitFrame", &value)) seWaitFrame = std::max(value, 0);
    if (paramLookupInt("FireWaitFrame", &value)) fireWaitFrame = std::max(value, 0);
    if (paramLookupInt("EffectWaitFrame", &value)) effectWaitFrame = std::max(value, 0);
    if (paramLookupInt("ControllWaitFrame", &value)) controllWaitFrame = std::max(value, 0);
    float ratio;
    if (paramLookupFloat("OjamaFallPowerRatio", &ratio) && ratio > 0.0f) ojamaFallPowerRatio = ratio;
}

void NubiFieldBase::runWorks(int host)
{
    WorkExecTask* task = getWorkTask(host);
    if (!task) return;
    // A landing projectile asks its target to run the host's items while that host's pass
    // may already be running them (the projectile is one of them); the running pass goes on
    // and the nested request is dropped, or the projectile would land again and again.
    const uint8_t bit = static_cast<uint8_t>(1u << host);
    if (worksRunning & bit) return;
    worksRunning |= bit;
    // The next link is read first: an item may delete itself in its update.
    for (TaskBase::Work* work = task->firstWork; work;) {
        TaskBase::Work* next = static_cast<TaskBase::Work*>(work->nextLink);
        work->update();
        work = next;
    }
    worksRunning &= static_cast<uint8_t>(~bit);
}

void NubiFieldBase::runAllWorks()
{
    for (int host = 0; host < 3; ++host) runWorks(host);
}

} // namespace Nubi::Field
