#include "PlayerHarness.h"

#include "online/NetworkManager.h"
#include "support/RecordingNetworkManager.h"
#include "rules/BlazeGauge.h"
#include "rules/MatchServices.h"
#include "rules/RuleOptions.h"
#include "runtime/FrameState.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "support/ScopedNetworkManager.h"

#include <array>

namespace player_test {

using Nubi::Player::NubiPlayer;
using Nubi::Player::NubiPlayerBase;
namespace P = Nubi::Player;

namespace {

class Player : public PlayerHarness {};

// A four-slot match.
class FourPlayers : public PlayerHarness {
protected:
    FourPlayers() { matchPlayers = 4; }
};

} // namespace

// ---------------------------------------------------------------------------------------
// Identity
// ---------------------------------------------------------------------------------------

TEST_F(Player, TeamlessPlayersKeepTheirSlotAndTeamsCountFromFour)
{
    NubiPlayer* teamless = addPlayer(2);
    NubiPlayer* teamed = addPlayer(1, 1);
    NubiPlayer* last = addPlayer(3, 15);
    EXPECT_EQ(teamless->getTeam(), 2);
    EXPECT_EQ(teamed->getTeam(), 4);
    EXPECT_EQ(last->getTeam(), 18);
    // The team masks have room for team 18.
    EXPECT_EQ(last->teamBit(), 1u << 18);
    EXPECT_NE(last->teamBit() & ~0xFFFFu, 0u);
}

// A queue that notes the colour count its pieces are made with at a reset.
class CountNotingQueue : public Nubi::Next::Normal {
public:
    using Normal::Normal;
    void reset() override
    {
        countAtReset = getColourCount();
        Normal::reset();
    }
    int countAtReset = -1;
};

TEST_F(Player, TheFirstTwoPiecesOfAGameAreMadeWithTheBaseColourCount)
{
    NubiPlayer* p = addPlayer(0);
    auto* queue = new CountNotingQueue(p, p);
    p->setNextQueue(queue);
    ASSERT_NE(queue->colourBuffer(), nullptr);
    queue->setColourCount(5);  // a handicap row's five colours
    manager->resetColourBuffers();
    p->setupForMatch();
    EXPECT_EQ(queue->countAtReset, queue->colourBuffer()->getBaseCount());
    EXPECT_EQ(queue->countAtReset, 3);
    EXPECT_EQ(queue->getColourCount(), 5) << "the player's own count again for the pieces that follow";
}

TEST_F(Player, RandomFollowsTheMatchGenerator)
{
    NubiPlayer* p = addPlayer(0);
    p->setSeed(12345);
    uint32_t s = 12345;
    for (const uint32_t n : {0u, 6u, 1u, 65536u + 10u, 100u}) {
        s = randStep(s);
        const uint32_t r = s >> 16;
        const uint32_t expected = (n & 0xFFFF) ? ((n & 0xFFFF) * r) >> 16 : r;
        EXPECT_EQ(p->random(n), expected) << n;
    }
}

TEST_F(Player, ChainPowerPastTheTableGrowsByTheStep)
{
    NubiPlayer* p = addPlayer(0);
    p->setupForMatch();
    p->chainPowerStep = 32;
    EXPECT_EQ(p->chainPower(0), Nubi::GameMode::classicChainPower()[0] * 32u);
    EXPECT_EQ(p->chainPower(23), p->chainPowerTable[23]);
    EXPECT_EQ(p->chainPower(30), p->chainPowerTable[23] + 7u * 1024u);
}

TEST_F(Player, ClassicChainPowerIgnoresThePercent)
{
    NubiPlayer* p = addPlayer(0);
    p->setupForMatch();
    const uint32_t before = p->chainPower(3);
    p->scaleChainPower(50);
    EXPECT_EQ(p->chainPower(3), before);
    EXPECT_EQ(p->getChainPowerPercent(), 100u);
}

TEST_F(Player, ComputerSubstituteBitIsWrittenIntoTheEntry)
{
    NubiPlayer* p = addPlayer(0);
    uint16_t variant = 0x0005;
    p->bindEntry({nullptr, &variant, nullptr});
    EXPECT_EQ(p->setComputerSubstitute(true), 0x0005);
    EXPECT_EQ(variant, 0x0007);
    EXPECT_EQ(p->setComputerSubstitute(false), 0x0005);
    EXPECT_EQ(variant, 0x0005);
}

// ---------------------------------------------------------------------------------------
// Target points over time
// ---------------------------------------------------------------------------------------

struct TargetCase {
    int16_t margin;
    bool slow;
    uint32_t seconds;
    uint16_t expected;
};

class TargetPoints : public Player, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TargetPoints, FallInStepsAfterTheMargin)
{
    const TargetCase& c = GetParam();
    NubiPlayer* p = addPlayer(0);
    RuleRecord record = p->getRuleRecord();
    record.targetPoints = 70;
    record.marginTime = c.margin;
    record.flags = c.slow ? static_cast<uint32_t>(kRuleSlowMargin) : 0u;
    p->setRuleRecord(record);
    manager->start();
    p->setFrame(c.seconds * 60);
    EXPECT_EQ(p->getTargetPoints(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    OverTime, TargetPoints,
    ::testing::Values(TargetCase{30, false, 0, 70}, TargetCase{30, false, 29, 70},
                      // At the margin the first step (192/256) applies.
                      TargetCase{30, false, 30, 70 * 192 / 256}, TargetCase{30, false, 47, 70 * 128 / 256},
                      TargetCase{30, false, 30 + 26 * 8, 70 * 2 / 256 == 0 ? 1 : 70 * 2 / 256},
                      TargetCase{30, false, 5000, 1}, TargetCase{30, true, 47, 70 * 192 / 256},
                      TargetCase{30, true, 62, 70 * 128 / 256}, TargetCase{-1, false, 5000, 70},
                      TargetCase{0, false, 0, 70 * 192 / 256}));

TEST_F(Player, TargetPointsStayWhileTheManagerIsIdle)
{
    NubiPlayer* p = addPlayer(0);
    RuleRecord record = p->getRuleRecord();
    record.targetPoints = 120;
    record.marginTime = 0;
    p->setRuleRecord(record);
    p->setFrame(600 * 60);
    EXPECT_EQ(p->getTargetPoints(), p->targetPoints);
    p->updateTargetPoints();
    EXPECT_EQ(p->getTargetPoints(), 1u);
    record.targetPoints = 2000;
    p->setRuleRecord(record);
    p->updateTargetPoints();
    EXPECT_EQ(p->getTargetPoints(), 2000u * 2 / 256);
}

TEST_F(FourPlayers, ClassicScalesTargetPointsByPlayersInPlay)
{
    NubiPlayer* players[4];
    for (int s = 0; s < 4; ++s) players[s] = addPlayer(s);
    for (NubiPlayer* p : players) p->targetPoints = 70;
    EXPECT_EQ(players[0]->getTargetPoints(), 70u * 4 / 3);
    // Two of them lose.
    players[2]->getField()->fieldState = Nubi::Field::kFieldFinished;
    players[3]->getField()->fieldState = Nubi::Field::kFieldFinished;
    EXPECT_EQ(players[0]->getTargetPoints(), 70u * 2 / 3);
    players[1]->getField()->fieldState = Nubi::Field::kFieldFinished;
    EXPECT_EQ(players[0]->getTargetPoints(), 70u);
}

// ---------------------------------------------------------------------------------------
// Phases
// ---------------------------------------------------------------------------------------

TEST_F(Player, DeclaredWinnerSettlesThroughPhaseThreeAndLoserReachesSevenAfterSixtyFrames)
{
    NubiPlayer* winner = addPlayer(0);
    NubiPlayer* loser = addPlayer(1);
    startAll();
    EXPECT_EQ(winner->getPhase(), P::kPhasePlaying);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(winner->getFrame(), 5u);

    loser->lose();
    EXPECT_EQ(loser->getPhase(), P::kPhaseLost);
    winner->declareWinner();
    EXPECT_EQ(winner->getPhase(), P::kPhaseDeclaredWinner);
    // Hold the winner's field so that it cannot settle yet.
    winner->getField()->setHold(true);
    frame();
    EXPECT_EQ(winner->getPhase(), P::kPhaseWinSettling);
    EXPECT_TRUE(winner->hasWon());
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(winner->getPhase(), P::kPhaseWinSettling) << "stays until its field settles";
    winner->getField()->setHold(false);

    int lostFrames = 11;
    while (loser->getPhase() == P::kPhaseLost && lostFrames < 200) {
        frame();
        ++lostFrames;
    }
    EXPECT_EQ(loser->getPhase(), P::kPhaseLostFinal);
    EXPECT_EQ(lostFrames, 60);
    EXPECT_EQ(manager->getStickyLevel(0), 4);
    EXPECT_EQ(winner->getPhase(), P::kPhaseWonFinal) << "no loser is left unsettled";
}

TEST_F(Player, StartActsOnlyOnce)
{
    NubiPlayer* p = addPlayer(0);
    startAll();
    frame();
    p->lose();
    p->start();
    EXPECT_EQ(p->getPhase(), P::kPhaseLost);
}

TEST_F(Player, CreatedPlayerDoesNotCountFrames)
{
    NubiPlayer* p = addPlayer(0);
    manager->start();
    for (int i = 0; i < 3; ++i) p->stepFrame();
    EXPECT_EQ(p->getFrame(), 0u);
    EXPECT_EQ(p->getPhase(), P::kPhaseCreated);
}

TEST_F(Player, SuspendedPlayerStandsStill)
{
    NubiPlayer* p = addPlayer(0);
    startAll();
    p->setSuspended(true);
    frame();
    EXPECT_EQ(p->getFrame(), 0u);
    p->setSuspended(false);
    p->setStepEnabled(false);
    frame();
    EXPECT_EQ(p->getFrame(), 0u);
    p->setStepEnabled(true);
    frame();
    EXPECT_EQ(p->getFrame(), 1u);
}

TEST_F(Player, ComputerOrOwnedSlotConfirmsItsOwnFrames)
{
    NubiPlayer* human = addPlayer(0);
    NubiPlayer* computer = addPlayer(1);
    uint16_t flags = 1u << 3;
    computer->bindEntry({&flags, nullptr, nullptr});
    startAll();
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(computer->getConfirmedFrame(), 4u);
    EXPECT_EQ(human->getConfirmedFrame(), 0u);
}

// ---------------------------------------------------------------------------------------
// Garbage shared among opponents
// ---------------------------------------------------------------------------------------

TEST_F(FourPlayers, OffsetIsSharedAmongTheSendersFromARotatingStart)
{
    NubiPlayer* p = addPlayer(0);
    for (int s = 1; s < 4; ++s) addPlayer(s);
    auto* gauge = p->getGauge(0);
    for (int s = 1; s < 4; ++s) gauge->addFalling(s, 100);
    EXPECT_EQ(p->offsetPending(10), 10u);
    EXPECT_EQ(p->pendingFrom(1, 0), 96u);
    EXPECT_EQ(p->pendingFrom(2, 0), 97u);
    EXPECT_EQ(p->pendingFrom(3, 0), 97u);
    // The start moved on: the spare blob now comes from the next sender.
    EXPECT_EQ(p->offsetPending(10), 10u);
    EXPECT_EQ(p->pendingFrom(1, 0), 92u);
    EXPECT_EQ(p->pendingFrom(2, 0), 94u);
    EXPECT_EQ(p->pendingFrom(3, 0), 94u);
    EXPECT_EQ(p->pendingTotal(), 280u);
    // Never more than is pending.
    EXPECT_EQ(p->offsetPending(1000), 280u);
    EXPECT_EQ(p->pendingTotal(), 0u);
    EXPECT_EQ(p->offsetPending(5), 0u);
}

TEST_F(Player, OffsetMovesOnToTheOtherGaugeWhenTheActiveOneIsEmpty)
{
    NubiPlayer* p = addPlayer(0);
    addPlayer(1);
    auto* second = new Nubi::OjamaGauge::NubiOjamaGaugeBase(p, p, true, 0);
    p->setGauge(1, second);
    second->addFalling(1, 8);
    EXPECT_EQ(p->offsetPending(5), 5u);
    EXPECT_EQ(p->pendingFrom(1, 1), 3u);
    EXPECT_EQ(p->pendingFrom(1, -1), 3u);
}

TEST_F(FourPlayers, DroppedGarbageIsTakenFromEverySenderInTurn)
{
    NubiPlayer* p = addPlayer(0);
    for (int s = 1; s < 4; ++s) addPlayer(s);
    auto* gauge = p->getGauge(0);
    gauge->addFalling(1, 10);
    gauge->addFalling(3, 2);
    uint8_t perSlot[4] = {9, 9, 9, 9};
    EXPECT_EQ(p->takeFalling(7, perSlot), 7u);
    EXPECT_EQ(perSlot[0], 0);
    EXPECT_EQ(perSlot[2], 0);
    EXPECT_EQ(perSlot[1] + perSlot[3], 7);
    EXPECT_EQ(perSlot[3], 2) << "the small sender is emptied, the rest from the big one";
    EXPECT_EQ(p->activeFallingTotal(), 5u);
    EXPECT_EQ(p->takeFalling(50, perSlot), 5u);
    EXPECT_EQ(p->takeFalling(50, perSlot), 0u);
}

TEST_F(Player, OffsetFlagsTellTheSendersOnce)
{
    NubiPlayer* p = addPlayer(0);
    addPlayer(1);
    p->getGauge(0)->addFalling(1, 4);
    p->offsetPending(2);
    EXPECT_EQ(p->offsetFlags[1], 1);
    p->afterOffset();
    EXPECT_EQ(p->offsetFlags[1], 0);
}

TEST_F(Player, HoldAndReleaseReachTheTargetsGauge)
{
    NubiPlayer* attacker = addPlayer(0);
    NubiPlayer* target = addPlayer(1);
    attacker->holdAt(1);
    EXPECT_EQ(target->getGauge(0)->sources[0].hold, 1);
    attacker->setSourceBlocked(1, true);
    attacker->releaseAll();
    EXPECT_EQ(target->getGauge(0)->sources[0].hold, 1) << "a blocked target stays held";
    attacker->setSourceBlocked(1, false);
    attacker->releaseAll();
    EXPECT_EQ(target->getGauge(0)->sources[0].hold, 0);
}

// In network play each cabinet makes a chain's end item on the target's list when its copy
// of the source plays that frame, so with three sources the items due on one frame of the
// target stand in a different order on each cabinet. Each item releases only its own
// source's garbage, so every order must give the same gauge, frame by frame: each source's
// garbage falls the network delay plus the handicap delay after its chain ended.
class ChainEndOrder : public FourPlayers, public ::testing::WithParamInterface<std::array<int, 3>> {};

TEST_P(ChainEndOrder, ReleasesTheSameGarbageOnTheSameFramesWhicheverSourceEndedFirstHere)
{
    Nubi::NetPlay::setExchangeRunning(true);
    Nubi::NetPlay::setLeadLimit(12);
    NubiPlayer* players[4];
    for (int s = 0; s < 4; ++s) players[s] = addPlayer(s, s);
    NubiPlayer* target = players[0];
    Nubi::OjamaGauge::NubiOjamaGaugeBase* gauge = target->getGauge(0);
    gauge->delayLevel = 2;
    const uint32_t amounts[4] = {0, 5, 7, 11};
    for (int s = 1; s < 4; ++s) {
        players[s]->holdAt(0);
        gauge->addIncoming(s, amounts[s]);
        gauge->settleIncoming(s, true);
    }
    // Sources 1 and 2 end their chains on frame 40, source 3 on frame 41; the target is at
    // frame 40 on this cabinet when the copies of the sources play those frames.
    const uint32_t ends[4] = {0, 40, 40, 41};
    target->setFrame(40);
    for (int s : GetParam()) players[s]->endChainFor(0, ends[s]);
    const uint32_t wait = Nubi::NetPlay::effectDelay() + Nubi::OjamaGauge::releaseDelay(2);
    uint32_t fellOn[4] = {};
    for (uint32_t f = 40; f <= 41 + wait + 1; ++f) {
        target->setFrame(f);
        target->getField()->runWorks(1);
        gauge->checkDue();
        for (int s = 1; s < 4; ++s)
            if (!fellOn[s] && gauge->sources[s].falling) fellOn[s] = f;
    }
    for (int s = 1; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(fellOn[s], ends[s] + wait);
        EXPECT_EQ(gauge->sources[s].falling, amounts[s]);
        EXPECT_EQ(gauge->sources[s].waiting, 0u);
        EXPECT_EQ(gauge->sources[s].hold, 0);
    }
    Nubi::NetPlay::setLeadLimit(0);
    Nubi::NetPlay::setExchangeRunning(false);
}

INSTANTIATE_TEST_SUITE_P(EveryCreationOrder, ChainEndOrder,
                         ::testing::Values(std::array<int, 3>{1, 2, 3}, std::array<int, 3>{2, 1, 3},
                                           std::array<int, 3>{3, 1, 2}, std::array<int, 3>{3, 2, 1}));

// ---------------------------------------------------------------------------------------
// Danger
// ---------------------------------------------------------------------------------------

TEST_F(Player, HeightDangerHasHysteresis)
{
    NubiPlayer* p = addPlayer(0);
    // Free cells minus waiting garbage: below 24 sets, above 36 clears, between keeps.
    struct Step {
        int freeCells;
        bool expected;
    };
    const Step steps[] = {{40, false}, {24, false}, {23, true}, {30, true}, {36, true},
                          {37, false}, {30, false}, {10, true}};
    for (const Step& s : steps) {
        p->freeCells = s.freeCells;
        EXPECT_EQ(p->updateHeightDanger(), s.expected) << s.freeCells;
    }
    // Waiting garbage counts against the free cells.
    p->freeCells = 40;
    p->heightDanger = 0;
    p->getGauge(0)->addFalling(1, 20);
    EXPECT_TRUE(p->updateHeightDanger());
}

TEST_F(Player, GarbageDangerSetsOnHalfTheFieldAndClearsAfterAHoldOfSixtyFrames)
{
    NubiPlayer* p = addPlayer(0);
    auto* gauge = p->getGauge(0);
    // E 6, H 16: F 72, half 36, two thirds 48; R = 78 - G - steps.
    p->freeCells = 70;
    gauge->addFalling(1, 10);
    EXPECT_FALSE(p->updateGarbageDanger());
    p->getField()->stepCount = 32;  // R = 36
    EXPECT_TRUE(p->updateGarbageDanger());
    // Garbage at least the free cells less a row keeps it and restarts the hold.
    p->getField()->stepCount = 0;
    p->freeCells = 16;
    EXPECT_TRUE(p->updateGarbageDanger());
    EXPECT_EQ(p->garbageDangerHold, 0);
    p->freeCells = 70;
    for (int i = 0; i < 60; ++i) EXPECT_TRUE(p->updateGarbageDanger()) << i;
    EXPECT_FALSE(p->updateGarbageDanger()) << "the 61st calm frame clears it";
    // Much garbage on a roomy field also sets it.
    gauge->addFalling(1, 70);
    p->freeCells = 70;
    EXPECT_TRUE(p->updateGarbageDanger());
}

TEST_F(Player, DangerOnsetsCountEntriesNotFrames)
{
    NubiPlayer* p = addPlayer(0);
    p->freeCells = 10;
    p->updateDanger();
    p->updateDanger();
    EXPECT_EQ(p->getDangerOnsets(), 1u);
    p->freeCells = 70;
    p->heightDanger = 0;
    p->updateDanger();
    p->freeCells = 10;
    p->updateDanger();
    EXPECT_EQ(p->getDangerOnsets(), 2u);
}

TEST_F(Player, LoudDangerLatchesOnTheFieldsStepCount)
{
    NubiPlayer* p = addPlayer(0);
    p->getField()->stepCount = 30;
    p->updateLoudDanger();
    EXPECT_TRUE(p->isLoudDanger());
    EXPECT_FALSE(p->isVeryLoudDanger());
    p->getField()->stepCount = 0;
    p->updateLoudDanger();
    EXPECT_TRUE(p->isLoudDanger()) << "latched";
    p->getField()->stepCount = 42;
    p->updateLoudDanger();
    EXPECT_TRUE(p->isVeryLoudDanger());
}

TEST_F(Player, DangerLevelFollowsTheOtherPlayerWithTwoPlayers)
{
    NubiPlayer* a = addPlayer(0);
    NubiPlayer* b = addPlayer(1);
    startAll();
    a->freeCells = b->freeCells = 70;
    a->updateDangerLevel();
    EXPECT_EQ(a->getDangerLevel(), 0);
    b->dangerLevel = 3;
    a->updateDangerLevel();
    EXPECT_EQ(a->getDangerLevel(), 1);
    a->freeCells = 10;
    a->updateDangerLevel();
    EXPECT_EQ(a->getDangerLevel(), 3);
    manager->stop();
    a->updateDangerLevel();
    EXPECT_EQ(a->getDangerLevel(), 0) << "nothing while the manager does not run";
}

// ---------------------------------------------------------------------------------------
// The silence watchdog
// ---------------------------------------------------------------------------------------

TEST_F(Player, SilentPlayerAbortsTheInternetMatchOnceOnItsSixHundredthStalledFrame)
{
    support::RecordingNetworkManager net;
    net.connectionOpen = 1;
    net.connectionKind = NetworkManager::kConnectionInternet;
    support::ScopedNetworkManager installed(&net);
    NubiPlayer* p = addPlayer(1);

    p->setStalled(true);
    for (int i = 0; i < 300; ++i) p->watchSilence();
    p->setStalled(false);
    p->watchSilence();
    EXPECT_EQ(p->silenceCounter, 0u) << "a frame with input starts the count over";
    p->setStalled(true);
    for (int i = 0; i < 599; ++i) p->watchSilence();
    EXPECT_EQ(net.abortCalls, 0u);
    p->watchSilence();
    EXPECT_EQ(net.abortCalls, 1u);
    for (int i = 0; i < 1000; ++i) p->watchSilence();
    EXPECT_EQ(net.abortCalls, 1u) << "latched: one abort";

    // Outside internet matches the watchdog sleeps.
    net.connectionKind = NetworkManager::kConnectionLocal;
    NubiPlayer* q = addPlayer(2);
    q->setStalled(true);
    for (int i = 0; i < 700; ++i) q->watchSilence();
    EXPECT_EQ(q->silenceCounter, 0u);
}

// The peer's turns as the link brings them while this cabinet's player stalls: the frame
// loop's watchdog finds the link ready (its count 0) on a frame a turn came for, and counts
// up on the frames between. Put back to a ready link at the end.
struct PeerTurns {
    explicit PeerTurns(uint32_t every) : every(every) {}
    ~PeerTurns() { netWatchdogFrames = 0; }
    // Frame f (from 0) of the stall brings a turn when f is a multiple of `every` (0: never).
    void at(uint32_t f) { netWatchdogFrames = every != 0 && f % every == 0 ? 0 : netWatchdogFrames + 1; }
    uint32_t every;
};

// A stalled player counts silence in the turns its peer could have sent: a peer whose turns
// come at its own pace (a cabinet at a quarter of this one's frame rate, showing its start
// call four times as long) is waited for through its 600 turns, a peer that keeps the link
// alive every frame without playing on is ended on the 600th, and no pace of turns holds a
// stall longer than eight times the limit.
TEST_F(Player, AStalledPlayerCountsSilenceInThePeersTurns)
{
    struct Case {
        const char* pace;
        uint32_t turnEvery;   // frames between two of the peer's turns (0: the link is silent)
        uint32_t abortFrame;  // the stalled frame (from 1) that aborts the match
    };
    const Case cases[] = {
        {"a turn every frame", 1, 600},
        {"a turn every second frame", 2, 2 * 599 + 1},
        {"a quarter of the frame rate", 4, 4 * 599 + 1},
        {"an eighth of the frame rate", 8, 8 * 599 + 1},
        {"a turn every 100 frames", 100, 4800},
        {"nothing from the link", 0, 4800},
    };
    NubiPlayer* p = addPlayer(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pace);
        support::RecordingNetworkManager net;
        net.connectionOpen = 1;
        net.connectionKind = NetworkManager::kConnectionInternet;
        support::ScopedNetworkManager installed(&net);
        PeerTurns turns(c.turnEvery);
        p->silenceAborted = 0;  // a new match
        p->setStalled(true);
        uint32_t frame = 0;
        for (; frame + 1 < c.abortFrame; ++frame) {
            turns.at(frame);
            p->watchSilence();
        }
        EXPECT_EQ(net.abortCalls, 0u) << "before stalled frame " << c.abortFrame;
        turns.at(frame++);
        p->watchSilence();
        EXPECT_EQ(net.abortCalls, 1u) << "on stalled frame " << c.abortFrame;
        // A frame the player advances starts both counts over.
        p->setStalled(false);
        p->watchSilence();
        EXPECT_EQ(p->silenceCounter, 0u);
        EXPECT_EQ(p->stalledFrames, 0u);
    }
}

TEST_F(Player, PlayersStallingTogetherOnASilentLinkAbortTheMatchOnce)
{
    support::RecordingNetworkManager net;
    net.connectionOpen = 1;
    net.connectionKind = NetworkManager::kConnectionInternet;
    support::ScopedNetworkManager installed(&net);
    NubiPlayer* copy = addPlayer(0);
    NubiPlayer* local = addPlayer(1);
    copy->setStalled(true);
    local->setStalled(true);
    for (int i = 0; i < 700; ++i) {
        copy->watchSilence();
        local->watchSilence();
    }
    EXPECT_EQ(net.abortCalls, 1u);
    EXPECT_TRUE(copy->silenceAborted && local->silenceAborted);
}

// The frame loop's watchdog may end the match before a player's does; its result still
// waits to be reported, so the player's watchdog does not abort a second time.
TEST_F(Player, APlayerDoesNotAbortAgainWhileTheFrameLoopsAbortWaitsToBeReported)
{
    support::RecordingNetworkManager net;
    net.connectionOpen = 1;
    net.connectionKind = NetworkManager::kConnectionInternet;
    support::ScopedNetworkManager installed(&net);
    // What the frame loop's abort queued (the queue asks for the error scene; the switcher is
    // put back afterwards).
    const int32_t nextScene = nextSceneId;
    const SceneSwitchState switchState = sceneSwitchState;
    net.freshResults().push(-11, 2);
    nextSceneId = nextScene;
    sceneSwitchState = switchState;
    NubiPlayer* p = addPlayer(1);
    p->setStalled(true);
    for (int i = 0; i < 700; ++i) p->watchSilence();
    EXPECT_EQ(net.abortCalls, 0u);
    EXPECT_TRUE(p->silenceAborted);
}

TEST_F(Player, StalledFlagFollowsStepEnabledInInternetMatches)
{
    support::RecordingNetworkManager net;
    net.connectionOpen = 1;
    net.connectionKind = NetworkManager::kConnectionInternet;
    support::ScopedNetworkManager installed(&net);
    NubiPlayer* p = addPlayer(0);
    startAll();
    p->setStepEnabled(false);
    EXPECT_FALSE(p->stepFrame());
    EXPECT_TRUE(p->isStalled());
    p->setStepEnabled(true);
    EXPECT_FALSE(p->stepFrame());
    EXPECT_FALSE(p->isStalled());
}

// ---------------------------------------------------------------------------------------
// Dummy and Blaze players
// ---------------------------------------------------------------------------------------

TEST_F(Player, DummyFollowsTheLocalPlayersFrameAndStaysCreated)
{
    NubiPlayer* local = addPlayer(0);
    auto* dummy = addPlayer<Nubi::Operate::NubiOperateBase, P::Dummy>(1, 0, false);
    startAll();
    for (int i = 0; i < 7; ++i) frame();
    EXPECT_EQ(dummy->getFrame(), local->getFrame());
    EXPECT_EQ(dummy->getPhase(), P::kPhaseCreated);
    EXPECT_FALSE(dummy->hasLost());
    EXPECT_FALSE(dummy->isFieldFinished());
    dummy->lose();
    EXPECT_EQ(dummy->getPhase(), P::kPhaseCreated);
}

// The opponent offset this player's garbage: the time flies over and lands in the gauge's
// store once this player's frame reaches the offsetter's frame plus the flight; a running
// phase ends that much later, a frozen gauge gains nothing.
TEST_F(Player, OffsetTimeFliesIntoTheGaugeStore)
{
    manager->setRule(0);
    auto* p = addPlayer<Nubi::Operate::NubiOperateBase, P::BlazePlayer>(0);
    NubiPlayer* offsetter = addPlayer(1);
    Nubi::BlazeGauge gauge(nullptr, p);
    p->setBlazeGauge(&gauge);
    p->ruleByte = 0;
    gauge.time = 1830;
    gauge.counting = 1;
    gauge.endFrame = 3000;
    offsetter->frameCounter = 200;
    p->frameCounter = 200;
    p->onOffsetBy(offsetter);
    for (int f = 0; f < 40; ++f) {
        p->frameCounter = 200u + static_cast<uint32_t>(f);
        p->getField()->runWorks(1);
        if (f < 32) {
            EXPECT_EQ(gauge.time, 1830u) << f;
        }
    }
    EXPECT_EQ(gauge.time, 1860u) << "capped at the maximum";
    EXPECT_EQ(gauge.endFrame, 3030u);

    // Already past the landing frame: added at once; frozen: nothing.
    gauge.time = 100;
    p->frameCounter = 500;
    p->onOffsetBy(offsetter);
    EXPECT_EQ(gauge.time, 160u);
    gauge.frozen = 1;
    p->onOffsetBy(offsetter);
    EXPECT_EQ(gauge.time, 160u);
    // In the Blaze phase, and from itself, no time is sent.
    gauge.frozen = 0;
    p->setInBlazePhase(true);
    p->onOffsetBy(offsetter);
    p->setInBlazePhase(false);
    p->onOffsetBy(p);
    EXPECT_EQ(gauge.time, 160u);
    // A player that has already lost still takes the time an opponent's offset sends.
    p->getField()->fieldState = Nubi::Field::kFieldFinished;
    ASSERT_TRUE(p->hasLost());
    p->onOffsetBy(offsetter);
    EXPECT_EQ(gauge.time, 220u);
    p->setBlazeGauge(nullptr);
}

TEST_F(Player, BlazeGainLandsWhenThePlayersFrameReachesIt)
{
    manager->setRule(0);
    const uint8_t savedGain = blazeRuleOptions.blazeGaugeGain;
    blazeRuleOptions.blazeGaugeGain = 1;
    auto* p = addPlayer<Nubi::Operate::NubiOperateBase, P::BlazePlayer>(0);
    addPlayer(1);
    Nubi::BlazeGauge gauge(nullptr, p);
    p->setBlazeGauge(&gauge);
    p->ruleByte = 0;
    p->frameCounter = 100;
    p->raiseBlazeLevel();
    EXPECT_EQ(gauge.pendingLevel, 1) << "the launch counts the gain as pending";
    p->offsetFlags[1] = 1;
    p->offsetReturned();
    p->afterOffset();
    EXPECT_EQ(gauge.level, 0);
    // The field's Work items carry the gain; it lands 32 frames later at speed 1.
    for (int f = 0; f < 40; ++f) {
        p->frameCounter = 100u + static_cast<uint32_t>(f);
        p->getField()->runWorks(1);
        if (f < 32) {
            EXPECT_EQ(gauge.level, 0) << f;
        }
    }
    EXPECT_EQ(gauge.level, 1);
    p->setBlazeGauge(nullptr);
    blazeRuleOptions.blazeGaugeGain = savedGain;
}

TEST_F(Player, BlazeTimeSoftensTheDangerLevel)
{
    manager->setRule(0);
    auto* p = addPlayer<Nubi::Operate::NubiOperateBase, P::BlazePlayer>(0);
    addPlayer(1);
    startAll();
    p->freeCells = 10;
    p->updateDangerLevel();
    EXPECT_EQ(p->getDangerLevel(), 3);
    p->setInBlazeTime(true);
    p->heightDanger = 0;
    p->updateDangerLevel();
    // In Blaze time height danger is off, and whatever is left reads as 1 (or 2 for 3).
    EXPECT_FALSE(p->getHeightDanger());
    EXPECT_EQ(p->getDangerLevel(), 1);
    EXPECT_EQ(p->getWarningLevel(), 1);
}

TEST_F(Player, RemoteInputIsPendingOnlyForARemoteHumanWithAPeer)
{
    support::RecordingNetworkManager net;
    net.connectionOpen = 1;
    net.connectionKind = NetworkManager::kConnectionInternet;
    support::ScopedNetworkManager installed(&net);
    manager->setLocalSlot(0);
    NubiPlayer* local = addPlayer(0);
    NubiPlayer* remote = addPlayer(1);
    auto* wireless = new Nubi::Input::Wireless(remote, 1);
    remote->setInput(wireless);
    manager->setPeerState(1, 0);
    EXPECT_FALSE(remote->hasRemoteInputPending()) << "no peer";
    manager->setPeerState(1, 1);
    EXPECT_TRUE(remote->hasRemoteInputPending()) << "the three empty frames wait";
    EXPECT_FALSE(local->hasRemoteInputPending()) << "the local slot";
    remote->setComputer(true);
    EXPECT_FALSE(remote->hasRemoteInputPending()) << "a computer player";
    remote->setComputer(false);
    net.connectionKind = NetworkManager::kConnectionLocal;
    EXPECT_FALSE(remote->hasRemoteInputPending()) << "not an internet match";
}

} // namespace player_test
