/*
 * Runs the games of a match from the creation of the players to the counted win. setupMatch resets
 * the per-game state and creates the players, start sets their frame counters to zero and lets the
 * game run, and update turns the speed factor into ticks. Each tick first moves the state on from
 * running through decided and settling to stopped, then steps the players, so a decision judges
 * what earlier ticks played. endMatch removes the players and writes the handicap raises for the
 * next game. While the message exchange runs, questions about another player are answered for a
 * frame the lead earlier, so that the cabinets agree.
 */
#include "match/NubiManager.h"

#include "match/NetPlay.h"

#include "match/InGameScene.h"
#include "match/Player.h"
#include "match/PlayerFactory.h"
#include "match/ReplayPlayer.h"
#include "match/ReplayRecord.h"
#include "online/ArcadePlayState.h"
#include "online/MatchSettings.h"
#include "rules/ColorBuf.h"
#include "rules/GameMode.h"
#include "rules/NubiFieldClassic.h"
#include "rules/IObjField.h"
#include "rules/OjamaGauge.h"
#include "rules/PlayerInterface.h"
#include "rules/RuleOptions.h"
#include "rules/Score.h"
#include "runtime/Input.h"
#include "runtime/ParameterEditor.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "runtime/Stats.h"

#include <cmath>

namespace Nubi {

// The first pointer is set at the start of the constructor, the second only at its end and cleared
// first in the destructor. Code that needs a completely built manager must therefore go by
// managerReadyInstance.
Manager* managerInstance = nullptr;
Manager* managerReadyInstance = nullptr;

namespace {

bool validSlot(int slot) { return slot >= 0 && slot < kMaxPlayers; }

// The in-match flag of the input service (the stick needs a firmer push for up).
void setInMatchFlag(bool on)
{
    if (::Input::InputPf* input = ::Input::InputPf::instance()) input->setUpThresholdMode(on ? 1 : 0);
}

// Whether a field shows garbage at its top: in the rows above the first visible row and in
// it, the rows an attack that ends a game fills.
bool showsTopGarbage(Field::NubiFieldBase* field)
{
    if (!field) return false;
    // Row 0 and the outermost stored columns are left out. With a stored width of 8 the loop reads
    // columns 1 to 6, from row 1 down to and including the spawn row.
    for (int row = 1; row <= field->getSpawnRow(); ++row) {
        for (int column = 1; column + 1 < field->getStoredWidth(); ++column) {
            const FieldCell* cell = field->cellAt(column, row);
            if (cell && (cell->kind == kKindOjama || cell->kind == kKindHardOjama)) return true;
        }
    }
    return false;
}

} // namespace

int ticksForFrame(float& accumulator, float speedFactor)
{
    float factor = speedFactor;
    if (!(factor > 0.0f)) factor = 0.0f;  // negative and NaN run no tick
    if (factor > static_cast<float>(kMaxTicksPerFrame)) factor = static_cast<float>(kMaxTicksPerFrame);
    // Written as a negated comparison so that NaN is caught too: NaN fails every ordered
    // comparison and would otherwise stay in the accumulator for good.
    if (!(accumulator >= 0.0f) || accumulator >= 1.0f) accumulator = 0.0f;
    accumulator += factor;
    int ticks = 0;
    while (accumulator >= 1.0f && ticks < kMaxTicksPerFrame) {
        accumulator -= 1.0f;
        ++ticks;
    }
    // The sum is below the cap plus one, but float rounding can lift it to exactly that. The loop
    // then stops at the cap with a whole tick left, which is dropped here to keep the accumulator
    // below one.
    if (accumulator >= 1.0f) accumulator = 0.0f;
    return ticks;
}

// [SECTION] ReserveOjama

static_assert(sizeof(ReserveOjama) <= Obj::NubiObjPool::kObjectBytes, "a reserved drop fits a slot of its field's pool");

ReserveOjama::ReserveOjama(TaskBase* host, Player::NubiPlayerBase* targetPlayer, uint32_t frame, int32_t n)
    : PooledWork(host), target(targetPlayer), fireFrame(frame), amount(n)
{
}

// Waits on the target's own frame counter, not on ticks, so a stalled target delays the drop. When
// it fires, the active gauge is emptied and refilled with the reserved amount, entered under the
// target's own slot. An amount of zero or less only empties the gauge.
void ReserveOjama::update()
{
    if (!target || target->getFrame() < fireFrame) return;
    if (OjamaGauge::NubiOjamaGaugeBase* gauge = target->getGauge(target->getActiveGauge())) {
        gauge->clear();
        if (amount > 0) gauge->addFalling(target->getSlot(), static_cast<uint32_t>(amount));
    }
    // The job fires once, and it is used up even when the target has no active gauge. No member
    // may be touched after this line.
    delete this;
}

// [SECTION] construction

Manager::Manager(TaskBase* parent, int ruleValue, int count) : ManagerBase(1, parent), rule(ruleValue)
{
    managerInstance = this;
    setMatchContext(this);
    playerCount = count < 1 ? 1 : (count > kMaxPlayers ? kMaxPlayers : count);
    sceneKind = matchSettings.sceneKind;
    matchKind = matchSettings.matchKind;
    localSlot = matchSettings.localSlot < kMaxPlayers ? matchSettings.localSlot : 0;
    if (playerTable.count > 0) profileOption = (playerTable.entries[0].game.profileFlags >> 11) & 1;

    // playerCount is no valid slot of this match, so it marks a position that nobody holds.
    // getSlotAtPosition gives the same answer for a position out of range.
    for (int p = 0; p < kMaxPlayers; ++p) slotAtPosition[p] = static_cast<uint8_t>(playerCount);
    for (int slot = 0; slot < playerCount; ++slot) {
        const uint32_t position = initialPosition(slot, playerCount, localSlot);
        positionOfSlot[slot] = static_cast<uint8_t>(position);
        slotAtPosition[position] = static_cast<uint8_t>(slot);
    }

    if (sceneKind == SceneKind::Single || sceneKind == SceneKind::Endless) {
        winSoundFlag = 1;
        if (playerCount <= 2) teamMusicOption = 1;
    }
    if (sceneKind == SceneKind::Single || sceneKind == SceneKind::Versus || sceneKind == SceneKind::AttractDemo ||
        sceneKind == SceneKind::Roster)
        setsFlag = 1;
    // With zero games per set, the test in decide (wins + 1 >= gamesPerSet) holds for any declared
    // winner, so the first game won closes the set.
    if (sceneKind == SceneKind::Endless) gamesPerSet = 0;
    if (sceneKind == SceneKind::AttractDemo) gamesPerSet = 2;

    // An editor that already exists is used and left alone. ownEditor is filled only when this
    // manager creates one, and the destructor deletes just that one, clearing the shared pointer
    // first.
    if (!ParamEdit::editorInstance) {
        ownEditor = new (std::nothrow) ParamEdit::ParameterEditor();
        if (ownEditor) {
            ownEditor->build();
            ParamEdit::editorInstance = ownEditor;
        }
    }
    managerReadyInstance = this;
}

Manager::~Manager()
{
    managerReadyInstance = nullptr;
    if (ownEditor) {
        if (ParamEdit::editorInstance == ownEditor) ParamEdit::editorInstance = nullptr;
        delete ownEditor;
    }
    setInMatchFlag(false);
    // The comparison keeps a manager that registered itself later from being unregistered when
    // this one goes. The match context below is treated the same way.
    if (managerInstance == this) managerInstance = nullptr;
    if (matchContext() == this) setMatchContext(nullptr);
}

// [SECTION] lifecycle

void Manager::setupRuleRecord()
{
    if (GameMode::Base* mode = GameMode::currentMode()) mode->fillRuleRecord(ruleRecord, true);
    // These values are written after fillRuleRecord so that the mode's own values cannot replace
    // them.
    if (sceneKind == SceneKind::Endless) {
        ruleRecord.marginTime = -1;
        ruleRecord.flag28 = 1;
    }
    // The Blaze field objects and display assume at most four fields.
    if (playerCount > 4) ruleRecord.flags &= ~kRuleBlazeObjects;
}

// Resets what belongs to a single game. Game wins, longest chains and the record counters are left
// standing because they run through the set and are cleared in beginSet. The players are created
// last, when the state, the colour buffers and the displays have been reset.
void Manager::setupMatch()
{
    setupRuleRecord();
    GameMode::Base* mode = GameMode::currentMode();
    if (mode) mode->setupStep();

    for (int32_t& level : stickyLevels) level = 0;
    state = kStateSetUp;
    settleCountdown = 0;
    musicStopped = 0;
    fadeNesting = 0;
    trackHoldOff = 0;
    winnerTeam = -1;
    frameCount = 0;
    decisionFrame = 0;
    haltState = kHaltNone;
    haltFrame = 0;
    for (uint8_t& noted : endNoted) noted = 0;
    speedAccumulator = 0.0f;
    holdFlag = 0;
    holdReached = 0;
    for (uint8_t& r : voiceRequests) r = 0;
    soundSerial = -1;
    winSoundPlayed = 0;
    finishKind = 0;
    finishChain = -1;

    resetColourBuffers();
    if (effectDispatcher) effectDispatcher->reset();
    if (cutInDisplay) {
        cutInDisplay->onMatchReset();
        cutInDisplay->prepareAll();
    }

    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        syncPhases[slot] = 0;
        leadMasks[slot] = 0;
    }
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        syncPhases[slot] = 2;
        createPlayer(slot);
    }
}

// Works only from the set-up state. A second call during play must do nothing, since it would set
// every player's frame counter back to zero in the middle of the game.
void Manager::start()
{
    if (state != kStateSetUp) return;
    for (Player::NubiPlayerBase* player : matchPlayers) {
        if (!player) continue;
        // Players run from their creation, but the frames before the start call ends are the
        // scene's: their number differs between cabinets and between a match and its replay
        // (a start call, a handicap menu, a link that waits). Frames played count from here,
        // so that everything keyed on a player's frame (target points, the peers' frame
        // numbers, a replay's halt frame) falls on the same frame of the game everywhere.
        player->thinkThroughStartCall();
        player->setFrame(0);
        player->setConfirmedFrame(0);
        startPlayer(player);
    }
    playFrames = 0;
    state = kStateRunning;
    setInMatchFlag(true);
}

void Manager::startPlayer(Player::NubiPlayerBase* player)
{
    if (!player) return;
    player->start();
    // The first turn of every field begins with its chain machine on the empty (or
    // prepared) field, which hands the field to its piece machine.
    if (Field::NubiFieldBase* field = player->getField())
        if (field->isPlaying() && !field->isPieceMachineEnabled()) field->beginChainPhase(false);
}

void Manager::stop()
{
    if (state == kStateStopped) return;
    for (Player::NubiPlayerBase* player : matchPlayers)
        if (player && player->getField()) player->getField()->requestStop();
    state = kStateStopped;
    setInMatchFlag(false);
}

// Ends a game without a result. The state goes straight to stopped, where tick has nothing to do,
// so neither a winner is declared nor a win counted. A game already decided is left to settle by
// the normal path.
void Manager::finishMatch()
{
    if (isDecided()) return;
    for (Player::NubiPlayerBase* player : matchPlayers)
        if (player && player->getField()) player->getField()->finishPlay();
    stop();
}

// Clears what is counted over the games of a set but leaves setWins, which span the sets.
// updateMatchPoint comes last and judges the new set by those wins.
void Manager::beginSet()
{
    setDecided = 0;
    totalPlaySeconds = 0;
    speedFactor = 1.0f;
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        longestChain[slot] = 0;
        gameWins[slot] = 0;
        allClearTotal[slot] = 0;
        spareBytes[slot] = 0;
    }
    clearGameRecordA();
    clearGameRecordsBC();
    halted = 0;
    gameHash = 0;
    if (cutInDisplay) cutInDisplay->setStart();
    updateMatchPoint();
}

void Manager::endMatch()
{
    for (int slot = 0; slot < kMaxPlayers; ++slot) removePlayer(slot);
    // An announcement still running belongs to the players just removed: were it left, the
    // next game's announcement would wait behind it.
    if (effectDispatcher) {
        effectDispatcher->reset();
        effectDispatcher->clearStartEffects();
    }
    if (cutInDisplay) cutInDisplay->resetAll();
    // countGameWin only marks the raises. They reach the match entries here, once the players of
    // the finished game are gone, so that the next game is the first to see them.
    applyHandicapRaises();
    if (GameMode::Base* mode = GameMode::currentMode()) mode->resetForNextGame();
}

void Manager::applyHandicapRaises()
{
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        if (!handicapRaise[slot]) continue;
        MatchEntry& entry = matchSettings.entries[slot];
        // The raised level replaces the old one inside the option bits and leaves the rest alone:
        // level 2 becomes 3. countGameWin marks nobody above level 4, so the result is at most 5.
        const int level = entryHandicap(entry) + 1;
        entry.options = static_cast<uint16_t>((entry.options & ~kOptionHandicapMask) |
                                              ((level << kOptionHandicapShift) & kOptionHandicapMask));
        handicapRaise[slot] = 0;
    }
}

bool Manager::isPlayTimerHeld()
{
    return Main::inGameScene && Main::inGameScene->isPlayFrozen();
}

void Manager::forwardToCutIn()
{
    if (cutInDisplay) cutInDisplay->matchRestart();
}

// The link step comes before the tick count is taken, so a speed it sets would already hold for
// this frame. Music and voices advance once per call however many ticks ran; with a speed factor
// of 0 the game stands still and they go on.
void Manager::update()
{
    if (isInternetMatch()) {
        if (NetPlay::exchangeInstance()) netPlayHaltStep();
        else netThrottle();
    }
    const int ticks = ticksForFrame(speedAccumulator, speedFactor);
    for (int i = 0; i < ticks; ++i) tick();
    selectMusic();
    stepVoiceQueue();
    stepVoiceSequences();
    stepChannelCountdowns();
}

// [SECTION] the tick

void Manager::tick()
{
    // The state is handled before the pause test further down, so a pause holds the game mode and
    // the players but not the frame count, the decision or the settling countdown.
    ++frameCount;
    switch (state) {
    case kStateRunning:
        // The time a pause menu stands over the match is not play time.
        if (playFrames < kPlayFramesCap && !isPlayTimerHeld()) ++playFrames;
        // This block runs once per game, since leaving the running state ends the calls. decide
        // must come first, because the finish kind and the statistics both read the winnerTeam it
        // has just set.
        if (decide(false)) {
            computeFinishKind();
            totalPlaySeconds += static_cast<int32_t>(getPlaySeconds());
            recordGameStatistics();
            sealGameHash();
            state = kStateDecided;
        }
        break;
    case kStateDecided:
        // The win is counted only when the fields have come to rest, not at the decision, so
        // gameWins still holds the old count while a decided game plays out.
        if (areAllPlayersSettled()) {
            countGameWin();
            settleCountdown = kSettleFrames;
            state = kStateSettling;
        }
        break;
    case kStateSettling:
        // The countdown is a minimum wait. Once at zero it stays there, and the state waits on
        // until isResultReady also agrees.
        if (settleCountdown > 0) --settleCountdown;
        if (settleCountdown == 0 && isResultReady()) state = kStateStopped;
        break;
    default:
        break;
    }
    // A paused play group holds the game mode and the players with it; so does a match whose
    // statistics record is suspended (a question or a notice stands over the play).
    if (taskPauseCounts[0][2] != 0 || statsMatchState().paused) return;
    if (GameMode::Base* mode = GameMode::currentMode()) mode->tickHook();
    stepPlayers();
}

// Called before a player's step, so the game halts with the player standing on the recorded frame
// instead of one past it. A stopFrame of zero means that the replay has no halt.
void Manager::haltAtReplayStopFrame(const Player::NubiPlayerBase* player)
{
    Replay::Player* replay = Replay::replayPlayer;
    // Before the start the frame counter counts the scene's frames, not the game's.
    if (state == kStateSetUp) return;
    if (!replay || !replay->valid || replay->stopFrame == 0 || player->getFrame() < replay->stopFrame) return;
    // Cleared before the halt, because the other players and later passes come through here too
    // and would trigger it again.
    replay->stopFrame = 0;
    haltAtAgreedFrame();
}

void Manager::stepOnePlayer(Player::NubiPlayerBase* player, int slot, bool* again)
{
    haltAtReplayStopFrame(player);
    if (holdFlag) {
        player->setGarbageSuppressed(true);
        // Bit 0x80 is kept apart from bit 1, which means that the player advanced. Only slots 0
        // and 1 are noted, since the hold counts as reached when both of them carry the bit.
        if (player->isSuppressionSettled() && slot < 2) advancedThisTick[slot] |= 0x80;
    }
    const bool more = player->stepFrame();
    if (again) *again = more;
    if (!player->isStalled()) {
        advancedThisTick[slot] |= 1;
        // A player out of the game is kept as it stood on the frame it went out.
        const Field::NubiFieldBase* field = player->getField();
        if (player->hasLost() || (field && field->isOverRequested())) noteEndState(player, slot);
    }
}

// Gives every player its step for this tick and then marks as stalled those that no pass moved on.
// With the exchange running, the number of catch-up passes comes from it; otherwise the loop below
// goes on while some player asks for more.
void Manager::stepPlayers()
{
    for (uint8_t& a : advancedThisTick) a = 0;
    if (NetPlay::Exchange* exchange = NetPlay::exchangeInstance()) {
        stepPlayersWithExchange(exchange->catchUpCount());
        for (int slot = 0; slot < kMaxPlayers; ++slot) {
            Player::NubiPlayerBase* player = matchPlayers[slot];
            if (!player) continue;
            player->setStalled((advancedThisTick[slot] & 1) == 0);
            player->watchSilence();
        }
        return;
    }
    // A slot that wants no further pass is left out of the rest, so that one player catching up
    // does not give the others extra frames in the same tick.
    bool done[kMaxPlayers] = {};
    // A player asks for another pass while it has remote input to catch up with; the passes
    // are bounded so that a player that always asks cannot hold the tick.
    constexpr int kMaxPasses = 64;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        bool anyAgain = false;
        for (int slot = 0; slot < kMaxPlayers; ++slot) {
            Player::NubiPlayerBase* player = matchPlayers[slot];
            if (!player || done[slot]) continue;
            bool again = false;
            stepOnePlayer(player, slot, &again);
            if (again) anyAgain = true;
            else done[slot] = true;
        }
        if (holdFlag && (advancedThisTick[0] & 0x80) && (advancedThisTick[1] & 0x80)) holdReached = 1;
        if (!anyAgain) break;
    }
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        Player::NubiPlayerBase* player = matchPlayers[slot];
        if (!player) continue;
        // Judged over all passes of the tick: a player that moved in the first pass and had to
        // wait in the second still counts as having advanced.
        player->setStalled((advancedThisTick[slot] & 1) == 0);
        player->watchSilence();
    }
}

// Decides whether the game is over once at most one team is left in play. Called with probe false
// it has lasting effects: it fixes the decision frame, declares the winners and counts draws. With
// probe true it skips the waiting conditions and answers only whether a survivor's win would
// complete the set. Both kinds of call rewrite winnerTeam.
bool Manager::decide(bool probe)
{
    winnerTeam = -1;
    uint32_t teamMask = 0;  // teams reach 18, so the mask is 32 bits wide
    uint32_t maxLoseFrame = 0;
    int present = 0;
    for (Player::NubiPlayerBase* player : matchPlayers) {
        if (!player) continue;
        ++present;
        Field::NubiFieldBase* field = player->getField();
        const bool out = player->hasLost() || (field && field->isOverRequested());
        if (out) {
            if (player->getLoseFrame() > maxLoseFrame) maxLoseFrame = player->getLoseFrame();
        } else {
            teamMask |= player->teamBit();
        }
    }
    int teamsInPlay = 0;
    // Each round clears the lowest set bit, so the loop runs once per team: a mask of binary 101
    // gives 2. Team-mates share a bit and count once.
    for (uint32_t m = teamMask; m; m &= m - 1) ++teamsInPlay;

    if (sceneKind != SceneKind::Endless) {
        // A player alone in the match has nobody to beat, so the game goes on until that player is
        // out.
        if (present == 1 && teamsInPlay > 0) return false;
    } else {
        const uint32_t localBit = localSlot < 32 ? 1u << localSlot : 0;
        if ((teamMask & localBit) || teamsInPlay == 0) return false;
        // The local player is out: the wins a versus play carried over its waiting games end
        // with it (a single play keeps its count for its record).
        if (!arcadePlayState.hasFlag(ArcadePlayState::kSingleMode)) arcadePlayState.waitingWins = 0;
    }
    if (teamsInPlay > 1) return false;
    // Fixed on the first tick that finds at most one team left, from the latest loss known by
    // then. Later calls must not move it, because the survivors' margin is measured from it.
    if (!probe && decisionFrame == 0) decisionFrame = maxLoseFrame;

    bool declared = false;
    bool notYet = false;
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        Player::NubiPlayerBase* player = matchPlayers[slot];
        if (!player) continue;
        Field::NubiFieldBase* field = player->getField();
        const bool out = player->hasLost() || (field && field->isOverRequested());
        if (out || player->isHalted()) continue;
        // The survivor must have played past the last loss by the decision margin.
        if (!probe && teamsInPlay > 0 && player->getNetworkFrame() < decisionFrame + kDecisionMargin) {
            // The loop goes on after this, so a team-mate who is already past the margin can be
            // declared now. The game stays undecided as long as one survivor is not ready, and the
            // next tick goes through all of them again.
            notYet = true;
            continue;
        }
        // A survivor run on another cabinet is declared where its owner declared it.
        if (!probe && !isDeclaredHere(slot, player)) {
            notYet = true;
            continue;
        }
        winnerTeam = static_cast<int8_t>(player->getTeam());
        if (!probe) {
            player->declareWinner();
            noteEndState(player, slot);
        }
        declared = true;
        // This game's win is not in gameWins yet, since countGameWin adds it after settling. With
        // two games per set and one already won, 1 + 1 reaches 2 and the set is decided.
        if (static_cast<uint32_t>(gameWins[slot]) + 1 >= gamesPerSet) {
            if (probe) return true;
            setDecided = 1;
        }
    }
    if (probe) return false;
    if (teamsInPlay == 0) {
        if (gamesPerSet == 0) setDecided = 1;
        if (setDecided) {
            musicStop();
            if (!winSoundPlayed) playWinSound();
        }
    }
    if (notYet) return false;
    // Nobody was declared because every player was out or halted, which counts as a draw. The
    // counter stops at its largest value instead of wrapping to zero.
    if (!declared && drawCount < 0xFFFF) ++drawCount;
    return true;
}

bool Manager::areAllPlayersSettled() const
{
    for (Player::NubiPlayerBase* player : matchPlayers) {
        if (!player) continue;
        if (!player->isFieldFinished() && !player->hasWon()) return false;
    }
    // Over the exchange records a peer's frames arrive as its confirmations: this cabinet
    // settles the game only once every remote person's inputs have come up to the deciding
    // frame (a survivor's up to the five frames past it that decided it), so that a slow
    // peer still gets the frames it needs to reach the same decision.
    if (!isInternetMatch() || NetPlay::exchangeInstance() || decisionFrame == 0) return true;
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        const Player::NubiPlayerBase* player = matchPlayers[slot];
        if (!player || slot == localSlot || player->isComputer()) continue;
        // With a decision on frame 1200 a remote loser must be confirmed up to 1200 and a remote
        // survivor up to 1200 + kDecisionMargin. The sum is taken in 64 bits so that it cannot
        // wrap.
        const uint64_t needed = uint64_t{decisionFrame} + (player->hasLost() ? 0 : kDecisionMargin);
        if (player->getConfirmedFrame() < needed) return false;
    }
    return true;
}

// Stricter than areAllPlayersSettled: the voices of the slots in use must have ended and the voice
// queue must be empty before the game gives way to its result.
bool Manager::isResultReady() const
{
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        Player::NubiPlayerBase* player = matchPlayers[slot];
        if (!player) continue;
        if (isSlotVoiceBusy(slot)) return false;
        if (!player->isFieldFinished() && !player->isFieldWinner()) return false;
    }
    return voiceQueueCount == 0;
}

bool Manager::isOnWinnerTeam(const Player::NubiPlayerBase* player) const
{
    return player && winnerTeam >= 0 && player->getTeam() == winnerTeam;
}

// Looks for the loss that ended the game, the latest one outside the winning team. With losses on
// frames 900 and 1200 it is the one on 1200; on equal frames the lower slot stays, because only a
// later frame replaces it. It relies on winnerTeam, so decide must have run. An entry may be
// returned with byAttack false, and callers have to check both.
Manager::Decider Manager::findDecider() const
{
    Decider d;
    uint32_t best = 0;
    for (Player::NubiPlayerBase* player : matchPlayers) {
        if (!player || !player->hasLost() || isOnWinnerTeam(player)) continue;
        if (!d.loser || player->getLoseFrame() > best) {
            d.loser = player;
            best = player->getLoseFrame();
        }
    }
    if (!d.loser) return d;
    const OjamaGauge::NubiOjamaGaugeBase* gauge = d.loser->getGauge(d.loser->getActiveGauge());
    const AttackHistory::Entry* entry = d.loser->attackHistory().decidingEntry(gauge ? gauge->getShownTotal() : 0);
    d.entry = entry;
    // An attack gets the credit only when its sender is on the winning team and the loser's field
    // shows garbage at the top. After a draw no team has won, so this is never met.
    if (entry && validSlot(entry->sender) && isOnWinnerTeam(matchPlayers[entry->sender]) &&
        showsTopGarbage(d.loser->getField()))
        d.byAttack = true;
    return d;
}

// Sorts the ending into kinds: 0 when there is no survivor or no loser outside the winning team, 4
// when no attack decided it, and 1 to 3 by the flags of the deciding attack. The second flag byte
// is tested first, so 0x0101 gives 2 just as 0x0100 does, while 0x0001 gives 3. Only kind 1
// carries the chain length; the others leave it at -1.
void Manager::computeFinishKind()
{
    finishKind = 0;
    finishChain = -1;
    bool anyInPlay = false;
    bool anyLoserOutsideWinners = false;
    for (Player::NubiPlayerBase* player : matchPlayers) {
        if (!player) continue;
        if (!player->hasLost() && !player->isHalted()) anyInPlay = true;
        if (player->hasLost() && !isOnWinnerTeam(player)) anyLoserOutsideWinners = true;
    }
    if (!anyInPlay || !anyLoserOutsideWinners) return;
    const Decider d = findDecider();
    const auto* entry = static_cast<const AttackHistory::Entry*>(d.entry);
    if (!d.byAttack || !entry) {
        finishKind = 4;
        return;
    }
    if ((entry->flags >> 8) & 0xFF) finishKind = 2;
    else if (entry->flags & 0xFF) finishKind = 3;
    else {
        finishKind = 1;
        finishChain = entry->chain;
    }
}

// Adds the finished game to the records of the set. Longest chain, all clears and record A are
// kept for every player with a field, computers included; records B and C only for the counted
// ones. It must run once per game, since most of the values are sums.
void Manager::recordGameStatistics()
{
    const Decider d = findDecider();
    const auto* entry = static_cast<const AttackHistory::Entry*>(d.entry);
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        Player::NubiPlayerBase* player = matchPlayers[slot];
        if (!player) continue;
        Field::NubiFieldBase* field = player->getField();
        if (!field) continue;
        const int maxChain = field->getMaxChain();
        if (maxChain > longestChain[slot]) longestChain[slot] = static_cast<uint8_t>(maxChain);
        allClearTotal[slot] = static_cast<uint16_t>(allClearTotal[slot] + field->getAllClearCount());
        if (field->getMaxPerStep() > recordA[slot].maxPerStep) recordA[slot].maxPerStep = static_cast<uint8_t>(field->getMaxPerStep());
        if (maxChain > recordA[slot].maxChain) recordA[slot].maxChain = static_cast<uint8_t>(maxChain);

        // Computers are never counted. Elsewhere only the local person is, while a roster scene
        // and an ordinary versus match count every person.
        const bool counted = !player->isComputer() &&
                             (slot == localSlot || sceneKind == SceneKind::Roster ||
                              (sceneKind == SceneKind::Versus && matchKind == MatchKind::Ordinary));
        if (!counted) continue;
        bool byAttack = false;
        bool chainOne = false, fieldFlag = false, blazeFlag = false;
        // The marks go to any counted player who has not lost, so a surviving team-mate of the
        // attacker gets them as well.
        if (!player->hasLost() && d.byAttack && entry) {
            byAttack = true;
            chainOne = entry->chain == 1;
            fieldFlag = (entry->flags & 0xFF) != 0;
            blazeFlag = ((entry->flags >> 8) & 0xFF) != 0;
        }
        // The field keeps sixteen game counters: the first eleven go to record B, the other
        // five to record C.
        const Field::NubiFieldBase::Stats& s = field->getStats();
        const uint32_t counters[16] = {
            s.totalErased, s.twoColourLinks, s.threeColourLinks, s.fourColourLinks,
            s.chainsAtLeast[0], s.chainsAtLeast[1], s.chainsAtLeast[2], s.chainsAtLeast[3], s.chainsAtLeast[4],
            s.firstLinkColour[0], s.firstLinkColour[1], s.firstLinkColour[2], s.firstLinkColour[3],
            s.firstLinkColour[4], s.allClears, s.thresholdLinks,
        };
        GameRecordB& b = recordB[slot];
        for (int i = 0; i < 11; ++i) b.counters[i] += counters[i];
        b.counters[11] += chainOne ? 1 : 0;
        b.counters[12] += byAttack ? 1 : 0;
        b.counters[13] += fieldFlag ? 1 : 0;
        b.counters[14] += blazeFlag ? 1 : 0;
        GameRecordC& c = recordC[slot];
        // The split falls inside the first-link colours: colours 0 and 1 are counters 9 and 10 in
        // record B, and colours 2 to 4 open record C. All clears, counter 14, therefore land in
        // c.counters[3].
        for (int i = 0; i < 5; ++i) c.counters[i] += counters[11 + i];
        // Unlike the sums above, counters 6 and 9 keep the best value of the set: games with 5, 3
        // and 4 leave 5.
        if (static_cast<uint32_t>(field->getMaxPerStep()) > c.counters[6]) c.counters[6] = static_cast<uint32_t>(field->getMaxPerStep());
        c.played = 1;
        if (rule == 1 && static_cast<uint32_t>(maxChain) > c.counters[9]) c.counters[9] = static_cast<uint32_t>(maxChain);
    }
}

// Runs once per game, when tick leaves the decided state. Everyone on the winning team gets the
// win, which is copied to the match entries along with the set wins. A winner's handicap is
// cleared, while a loser's raise is only marked for endMatch to apply.
void Manager::countGameWin()
{
    const bool adjust = rule == 1 ? classicRuleOptions.option15 != 0 : blazeRuleOptions.option11 != 0;
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        Player::NubiPlayerBase* player = matchPlayers[slot];
        if (!player) continue;
        MatchEntry& entry = matchSettings.entries[slot];
        if (isOnWinnerTeam(player)) {
            if (gameWins[slot] < 0xFFFF) ++gameWins[slot];
            if (gameWins[slot] >= gamesPerSet && setWins[slot] < kSetWinsCap) ++setWins[slot];
            entry.gameWins = gameWins[slot];
            entry.setWins = setWins[slot];
            entry.options = static_cast<uint16_t>(entry.options & ~kOptionHandicapMask);
            if (sceneKind != SceneKind::Endless && effectDispatcher) {
                effectDispatcher->winFont(slot);
                effectDispatcher->addWinPoint(slot);
            }
        } else if (winnerTeam >= 0 && adjust && entryComputerNumber(entry) == 0 && entryHandicap(entry) + 1 < 6) {
            // Needs a winning team, so a draw raises nobody. A loser at level 4 passes the test, 4
            // + 1 being below 6, and goes to 5; one at level 5 stays there.
            handicapRaise[slot] = 1;
        }
    }
}

void Manager::announceIfDecided()
{
    for (Player::NubiPlayerBase* player : matchPlayers)
        if (player && player->hasLost() && player->getField()) player->getField()->loseByAttack();
    // The probe skips the decision margin, so music and win sound can change here before tick
    // reaches its own decision. winSoundPlayed is tested both here and in decide to keep the sound
    // from playing twice.
    if (decide(true)) {
        musicStop();
        if (!winSoundPlayed) playWinSound();
    }
}

// [SECTION] random source

uint32_t Manager::random(uint32_t n)
{
    // The sequence depends on nothing but the seed, so one draw more or less shifts every later
    // value. Copies of a game that must agree have to draw equally often and in the same order.
    seed = seed * 1566083941u + 2531011u;
    const uint32_t r = seed >> 16;
    // The upper 16 bits are scaled into 0 to n - 1: n = 6 with r = 32768 gives 196608 >> 16 = 3.
    // Only the low 16 bits of n count, and when they are zero the raw 16-bit value is returned.
    const uint32_t range = n & 0xFFFF;
    return range != 0 ? (range * r) >> 16 : r;
}

void Manager::setPlaySeconds(uint32_t s)
{
    // Multiplied in 64 bits so that a large number of seconds meets the cap instead of wrapping to
    // a small frame count.
    const uint64_t frames = uint64_t{s} * 60;
    playFrames = frames > kPlayFramesCap ? kPlayFramesCap : static_cast<uint32_t>(frames);
}

// [SECTION] players

int Manager::countPlayersInPlay() const
{
    int n = 0;
    for (Player::IPlayer* player : players)
        if (player && !player->hasLost()) ++n;
    return n;
}

int Manager::countPlayersInPlayAt(int slot, uint32_t frame) const
{
    if (!NetPlay::isExchangeRunning() || !validSlot(slot)) return countPlayersInPlay();
    // Read the way otherFieldAt reads the other field: a remote copy may trail the local
    // players by up to the lead, so whether it has gone out by now depends on when its
    // owner's inputs came, and the garbage a chain sends would differ between cabinets.
    const uint32_t lead = NetPlay::leadLimit();
    const uint32_t at = frame > lead ? frame - lead : 0;
    int n = 0;
    for (int other = 0; other < kMaxPlayers; ++other) {
        const Player::IPlayer* player = players[other];
        if (!player) continue;
        const Player::NubiPlayerBase* copy = matchPlayers[other];
        if (other == slot || !copy) {
            if (!player->hasLost()) ++n;
            continue;
        }
        // With a lead of 8 and frame 100, slot 1 sees slot 0 as of frame 92 and slot 2 as of 91. A
        // loss on frame 92 therefore already removes slot 0 from the count but not yet slot 2.
        const uint32_t seen = other < slot ? at : (at > 0 ? at - 1 : 0);
        if (!copy->hasLost() || copy->getLoseFrame() > seen) ++n;
    }
    return n;
}

// Does nothing for a slot beyond the player count, an empty entry or a missing game mode, and the
// slot then stays without a player. The player is attached before it is set up, so that set-up
// code asking the manager for this slot finds it.
void Manager::createPlayer(int slot)
{
    if (!validSlot(slot)) return;
    if (slot >= playerCount || entryIsEmpty(matchSettings.entries[slot])) return;
    GameMode::Base* mode = GameMode::currentMode();
    if (!mode) return;
    Player::NubiPlayerBase* player = mode->createPlayer(slot);
    if (!player) return;
    attachMatchPlayer(slot, player);
    player->setPosition(positionOfSlot[slot]);
    player->setSeed(seed);
    player->setupForMatch();
    player->applyHandicap(matchSettings.entries[slot].slotFlags & kSlotKindMask, false);
    player->start();
    stickyLevels[slot] = 0;
    if (slot == localSlot) localTeam = static_cast<uint8_t>(player->getTeam());
}

// Fills a slot with a player that has a field and a gauge but, unlike one from createPlayer, is
// given no seed, position, handicap or start.
void Manager::createDummyPlayer(int slot)
{
    if (!validSlot(slot)) return;
    TaskBase* owner = GameMode::currentMode() ? static_cast<TaskBase*>(GameMode::currentMode()) : this;
    auto* dummy = new Player::Dummy(owner, slot);
    if (!dummy) return;
    auto* field = new Field::NubiFieldClassic(dummy, dummy, 6, 12);
    if (field) dummy->setField(field);
    dummy->setGauge(0, new OjamaGauge::NubiOjamaGaugeBase(dummy, dummy, true, 0));
    attachMatchPlayer(slot, dummy);
}

void Manager::removePlayer(int slot)
{
    if (!validSlot(slot)) return;
    if (matchPlayers[slot]) TaskBase::kill(matchPlayers[slot]);
    matchPlayers[slot] = nullptr;
    players[slot] = nullptr;
    stickyLevels[slot] = 0;
}

Player::IPlayer* Manager::getPlayer(int slot) const { return validSlot(slot) ? players[slot] : nullptr; }

Player::NubiPlayerBase* Manager::getMatchPlayer(int slot) const { return validSlot(slot) ? matchPlayers[slot] : nullptr; }

// A player attached this way is visible to getPlayer and countPlayersInPlay, but its matchPlayers
// entry is null, so the loops that step players and decide the game pass it by.
void Manager::attachPlayer(int slot, Player::IPlayer* player)
{
    if (!validSlot(slot)) return;
    players[slot] = player;
    matchPlayers[slot] = nullptr;
}

void Manager::attachMatchPlayer(int slot, Player::NubiPlayerBase* player)
{
    if (!validSlot(slot)) return;
    players[slot] = player;
    matchPlayers[slot] = player;
}

uint32_t Manager::getPosition(int slot) const { return validSlot(slot) ? positionOfSlot[slot] : 0; }

// With fewer than three players the local one takes position 0: for local slot 1, slot 1 goes to 0
// and slot 0 to 1. From three players on, the position is the slot number.
uint32_t Manager::initialPosition(int slot, int players, int localSlot)
{
    int position = slot;
    if (players < 3) {
        // The local slot first; the others after it in slot order.
        position = 1;
        for (int other = 0; other < slot; ++other)
            if (other != localSlot) ++position;
        if (slot == localSlot) position = 0;
    }
    return static_cast<uint32_t>(position >= kMaxPlayers ? kMaxPlayers - 1 : position);
}

// Updates both directions of the map for this slot only; the slot that held the position before
// keeps its old entry. Swapping two slots therefore takes a call for each.
void Manager::setPosition(int slot, uint32_t position)
{
    if (!validSlot(slot) || position >= kMaxPlayers) return;
    positionOfSlot[slot] = static_cast<uint8_t>(position);
    slotAtPosition[position] = static_cast<uint8_t>(slot);
}

int Manager::getSlotAtPosition(int position) const
{
    return position >= 0 && position < kMaxPlayers ? slotAtPosition[position] : playerCount;
}

int Manager::getPeerState(int slot) const { return validSlot(slot) ? peerStates[slot] : 0; }

void Manager::setPeerState(int slot, int value)
{
    if (validSlot(slot)) peerStates[slot] = value;
}

// [SECTION] games and sets

uint16_t Manager::getGameWins(int slot) const { return validSlot(slot) ? gameWins[slot] : 0; }
uint16_t Manager::getSetWins(int slot) const { return validSlot(slot) ? setWins[slot] : 0; }

void Manager::setSetWins(int slot, uint16_t n)
{
    if (validSlot(slot)) setWins[slot] = n > kSetWinsCap ? kSetWinsCap : n;
}

// Answers the local player's score, or zero when there is no such player or it keeps no score.
uint32_t Manager::queryLocalPlayer() const
{
    Player::IPlayer* player = getPlayer(localSlot);
    if (!player) return 0;
    Score::IBase* score = player->getScore();
    return score ? score->getScore() : 0;
}

// True when the slot's player is still in and everyone left in play is on its team. At least two
// players must be present, so a lone player is never the last team, nor is the local slot of an
// endless scene.
bool Manager::isLastTeam(int slot) const
{
    if (sceneKind == SceneKind::Endless && slot == localSlot) return false;
    const Player::NubiPlayerBase* self = getMatchPlayer(slot);
    if (!self || self->hasLost()) return false;
    int present = 0;
    for (Player::NubiPlayerBase* player : matchPlayers) {
        if (!player) continue;
        ++present;
        if (!player->hasLost() && player->getTeam() != self->getTeam()) return false;
    }
    return present > 1;
}

bool Manager::areLosersSettled() const
{
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        Player::NubiPlayerBase* player = matchPlayers[slot];
        if (!player || !player->hasLost()) continue;
        if (!player->isFieldFinished()) return false;
        if (isSlotVoiceBusy(slot)) return false;
    }
    return true;
}

void Manager::updateMatchPoint()
{
    for (uint8_t& m : matchPoint) m = 0;
    matchPointContested = 0;
    if (setsToWin < 2) return;
    // The scene's set counter knows the sides (teams) and the set wins carried over scene
    // rebuilds; without one, any two players one set short make the match point.
    if (Main::setCounterInstance) {
        matchPointContested = Main::setCounterInstance->isMatchPointContested(matchPoint) ? 1 : 0;
        return;
    }
    int near = 0;
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        // With three sets to win, a player holding two is at match point, since 2 + 1 reaches 3.
        // The point is contested when more than one slot gets there.
        if (setWins[slot] + 1 >= setsToWin) {
            matchPoint[slot] = 1;
            ++near;
        }
    }
    matchPointContested = near > 1 ? 1 : 0;
}

void Manager::applySlotKinds()
{
    for (int slot = 0; slot < kMaxPlayers; ++slot)
        if (Player::NubiPlayerBase* player = matchPlayers[slot])
            player->applyHandicap(matchSettings.entries[slot].slotFlags & kSlotKindMask, true);
}

void Manager::endLocalTeam()
{
    for (Player::NubiPlayerBase* player : matchPlayers)
        if (player && !player->hasLost() && player->getTeam() == localTeam) player->requestFieldOver();
}

void Manager::wakeThinkAll()
{
    for (Player::NubiPlayerBase* player : matchPlayers)
        if (player) player->wakeThink();
}

bool Manager::areAllPlayersReady() const
{
    for (Player::NubiPlayerBase* player : matchPlayers)
        if (player && !player->isReady()) return false;
    return true;
}

void Manager::reserveOjama(int slot, int32_t amount, uint32_t delay)
{
    Player::NubiPlayerBase* player = getMatchPlayer(slot);
    if (!player || !player->getField()) return;
    TaskBase* host = player->getField()->getWorkTask(0);
    if (!host) return;
    // The due frame is counted on the player's own frame counter: at frame 300 with a delay of 60
    // the drop fires once frame 360 is reached. The job lives in the pool of that player's field,
    // which bounds its size (see the assertion above ReserveOjama).
    new (player->getField()->getWorkPool()) ReserveOjama(host, player, player->getFrame() + delay, amount);
}

// [SECTION] statistics

const Manager::GameRecordA* Manager::getGameRecordA(int slot) const { return validSlot(slot) ? &recordA[slot] : nullptr; }
const Manager::GameRecordB* Manager::getGameRecordB(int slot) const { return validSlot(slot) ? &recordB[slot] : nullptr; }
const Manager::GameRecordC* Manager::getGameRecordC(int slot) const { return validSlot(slot) ? &recordC[slot] : nullptr; }

void Manager::clearGameRecordA()
{
    for (GameRecordA& a : recordA) a = GameRecordA{};
}

void Manager::clearGameRecordsBC()
{
    for (GameRecordB& b : recordB) b = GameRecordB{};
    for (GameRecordC& c : recordC) c = GameRecordC{};
}

uint8_t Manager::getLongestChain(int slot) const { return validSlot(slot) ? longestChain[slot] : 0; }
uint8_t Manager::getAllClearTotal(int slot) const { return validSlot(slot) ? static_cast<uint8_t>(allClearTotal[slot] & 0xFF) : 0; }
uint8_t Manager::getSpareByte(int slot) const { return validSlot(slot) ? spareBytes[slot] : 0; }

// [SECTION] services

void Manager::setColourBuffer(int index, ColorBuf::Base* buffer)
{
    if (index >= 0 && index < 2) colourBuffers[index] = buffer;
}

GameMode::PlayerFactory* Manager::getPlayerFactory() const { return &GameMode::matchPlayerFactory(); }

ColorBuf::Base* Manager::getColourBuffer(int index) const { return index >= 0 && index < 2 ? colourBuffers[index] : nullptr; }

void Manager::resetColourBuffers()
{
    for (ColorBuf::Base* buffer : colourBuffers) {
        if (!buffer) continue;
        buffer->resetColourIds();
        buffer->generateAll(false);
    }
}

// [SECTION] network synchronisation

void Manager::setSyncPhase(int slot, int phase)
{
    // The message exchange keeps the players together by its own lead; the phases the
    // fields report are for the matches without it.
    if (validSlot(slot) && !NetPlay::exchangeInstance()) syncPhases[slot] = phase;
}

int Manager::getSyncPhase(int slot) const { return validSlot(slot) ? syncPhases[slot] : 0; }

void Manager::setStickyLevel(int slot, int level)
{
    if (!validSlot(slot)) return;
    // From 6 upwards a level can change only to another one of at least 6: 6 to 7 is taken, 6 to 3
    // is ignored, 5 to 2 is taken. Only a new set-up or the creation or removal of the slot's
    // player brings it back to 0.
    if (stickyLevels[slot] >= 6 && level <= 5) return;
    stickyLevels[slot] = level;
}

int Manager::getStickyLevel(int slot) const { return validSlot(slot) ? stickyLevels[slot] : 0; }

// A player may not act while its opponent's field has the offset flag up; matches of other than
// two players have no such limit. During a network match the question goes to mayActAt, and its
// "not known yet" counts as no.
bool Manager::mayAct(int slot) const
{
    if (playerCount != 2 || slot < 0 || slot > 1) return true;
    if (NetPlay::isExchangeRunning()) {
        const Player::IPlayer* self = getPlayer(slot);
        return !self || mayActAt(slot, self->getFrame()) == 1;
    }
    Player::IPlayer* other = getPlayer(1 - slot);
    if (!other || other->hasLost()) return true;
    Field::IAttackField* field = other->getField();
    return !(field && field->getOffsetFlag());
}

// Answers 1 for may act, 0 for may not, and -1 when the other player's copy has not reached the
// frame in question, so that the caller can tell a refusal from a need to wait.
int Manager::mayActAt(int slot, uint32_t frame) const
{
    if (playerCount != 2 || slot < 0 || slot > 1) return 1;
    // mayAct calls back into this method only while the exchange is running, and this line calls
    // mayAct only while it is not, so the two cannot call each other in a circle.
    if (!NetPlay::isExchangeRunning()) return mayAct(slot) ? 1 : 0;
    Field::SharedFieldState state;
    const int seen = otherFieldAt(slot, frame, &state);
    if (seen < 0) return -1;
    return seen == 0 || !state.offsetFlag ? 1 : 0;
}

// Answers 1 with the state filled in, 0 when there is no other field to consider, and -1 when the
// state for that frame cannot be had yet. With a lead of 8 and frame 100, slot 1 reads slot 0 as
// of frame 92 and slot 0 reads slot 1 as of 91. Frames smaller than the lead read frame 0.
int Manager::otherFieldAt(int slot, uint32_t frame, Field::SharedFieldState* state) const
{
    if (playerCount != 2 || slot < 0 || slot > 1 || !state) return 0;
    const int otherSlot = 1 - slot;
    Player::NubiPlayerBase* other = matchPlayers[otherSlot];
    if (!other) return 0;
    // On a single cabinet the players step in slot order, so a later slot sees the other's
    // state after the same frame, an earlier one the state after the frame before. A network
    // match reads it the lead earlier: no player in play runs more than the lead ahead of
    // another, so every cabinet's copy has played that far and nobody waits for it.
    const uint32_t lead = NetPlay::isExchangeRunning() ? NetPlay::leadLimit() : 0;
    const uint32_t at = frame > lead ? frame - lead : 0;
    const uint32_t seen = otherSlot < slot ? at : (at > 0 ? at - 1 : 0);
    if (other->getFrame() < seen) return -1;
    // A loss counts only from its own frame on. If the other player went out after the frame
    // looked at, its field is still reported as it stood then, as a cabinet that has not seen the
    // loss would report it.
    if (other->hasLost() && other->getLoseFrame() <= seen) return 0;
    Field::IAttackField* field = other->getField();
    if (!field) return 0;
    return field->sharedStateAsOf(seen, state) ? 1 : -1;
}

bool Manager::isWithinLead(int slot, int margin, bool sameTeamOnly) const
{
    const Player::IPlayer* self = getPlayer(slot);
    if (!self) return true;
    return isWithinLeadOf(slot, self->getFrame(), margin, sameTeamOnly);
}

// Tells whether the slot's player, judged at the given frame or at its own if that is lower, is at
// most the margin ahead of every other player still in. Players who have lost are left out, since
// their frames would otherwise hold the rest back.
bool Manager::isWithinLeadOf(int slot, uint32_t frame, int margin, bool sameTeamOnly) const
{
    if (!NetPlay::isExchangeRunning()) return true;
    const Player::IPlayer* self = getPlayer(slot);
    if (!self) return true;
    const uint64_t own = self->getFrame() < frame ? self->getFrame() : frame;
    const bool ofFrame = frame != self->getFrame();
    for (int other = 0; other < kMaxPlayers; ++other) {
        const Player::IPlayer* player = getPlayer(other);
        if (!player || other == slot || player->hasLost()) continue;
        if (sameTeamOnly && player->getTeam() != self->getTeam()) continue;
        // One frame of allowance covers the order in which slots step. At the player's current
        // frame it goes to later slots, which have not had their turn yet; for another frame it
        // goes to earlier ones. With margin 8 and own frame 109, a later slot at 100 reaches 100 +
        // 8 + 1 = 109 and passes, while an earlier one at 100 reaches only 108 and fails.
        const uint32_t extra = ofFrame ? (other < slot ? 1u : 0u) : (other > slot ? 1u : 0u);
        const uint64_t reach = uint64_t{player->getFrame()} + static_cast<uint64_t>(margin < 0 ? 0 : margin) + extra;
        if (reach < own) return false;
    }
    return true;
}

void Manager::haltAtAgreedFrame() { haltComputerPlayers(false); }

void Manager::flagPlayerVoice(int slot)
{
    if (validSlot(slot)) voiceRequests[slot] = 1;
}

bool Manager::isPlayerVoiceFlagged(int slot) const { return validSlot(slot) && voiceRequests[slot] != 0; }

} // namespace Nubi
