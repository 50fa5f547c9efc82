/*
 * Checks the match manager end to end: ticks per frame, the random sequence, set-up and start,
 * decisions and win counts, music and voices, reserved garbage, sync phases and halt requests.
 * Fixtures derived from ManagerFixture build a match, usually by build(), and the tests then call
 * start() and either run whole updates or write loss frames and frame counters directly to reach
 * one exact state. Calling decide(), countGameWin() or a step function by hand isolates one stage
 * of what update() otherwise runs by itself. Sound requests are read back as text from a shared
 * log, so a test clears the log before the calls it judges. The rule options, match settings and
 * arcade state are globals that outlive a single build, which is why some tests put them back.
 */
#include "MatchFixture.h"
#include "match/MatchSetup.h"

#include "match/HeadlessMatch.h"
#include "match/NetPlay.h"
#include "match/Operate.h"
#include "online/ArcadePlayState.h"
#include "rules/OjamaGauge.h"
#include "rules/RuleOptions.h"
#include "rules/Score.h"

#include <cmath>
#include <limits>

namespace manager_test {

namespace {

using Nubi::Manager;
using Nubi::ticksForFrame;

// [SECTION] ticks per frame

TEST(TicksForFrame, SpeedFactorsGiveWholeTicksAndCarryTheFraction)
{
    // Each row lists the ticks expected on successive frames with one accumulator carried through
    // them. At 1.5 the first frame runs 1 tick and leaves 0.5, the second reaches 2.0 and runs 2,
    // and the pattern repeats.
    struct Case {
        float factor;
        std::vector<int> ticks;  // per frame, from an empty accumulator
    };
    // Zero, negative and NaN factors must give no ticks, while huge and infinite ones are capped
    // at kMaxTicksPerFrame. The second 1e30 frame shows that the cap holds again after the first
    // has been through the accumulator.
    const Case cases[] = {
        {1.0f, {1, 1, 1, 1}},
        {0.25f, {0, 0, 0, 1, 0, 0, 0, 1}},
        {0.5f, {0, 1, 0, 1}},
        {1.5f, {1, 2, 1, 2}},
        {2.0f, {2, 2, 2}},
        {0.0f, {0, 0, 0}},
        {-1.0f, {0, 0, 0}},
        {-1e30f, {0, 0}},
        {std::numeric_limits<float>::quiet_NaN(), {0, 0}},
        {1e30f, {Nubi::kMaxTicksPerFrame, Nubi::kMaxTicksPerFrame}},
        {std::numeric_limits<float>::infinity(), {Nubi::kMaxTicksPerFrame}},
    };
    for (const Case& c : cases) {
        float accumulator = 0.0f;
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            EXPECT_EQ(ticksForFrame(accumulator, c.factor), c.ticks[i]) << "factor " << c.factor << " frame " << i;
            // After each call the remainder lies in [0, 1), even for capped or NaN factors. Whole
            // ticks beyond the cap are therefore dropped, not saved up for later frames.
            EXPECT_GE(accumulator, 0.0f);
            EXPECT_LT(accumulator, 1.0f);
        }
    }
}

// A bad accumulator counts as empty, and the frame's own factor is still applied. NaN or -50 with
// factor 1 therefore gives exactly one tick.
TEST(TicksForFrame, ABrokenAccumulatorIsReset)
{
    float accumulator = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ticksForFrame(accumulator, 1.0f), 1);
    accumulator = -50.0f;
    EXPECT_EQ(ticksForFrame(accumulator, 1.0f), 1);
    // Treated as empty, the accumulator only reaches 0.5 here, so no tick runs. Had the large
    // value been kept, this frame would have produced a burst of ticks.
    accumulator = 1e9f;
    EXPECT_EQ(ticksForFrame(accumulator, 0.5f), 0);
}

// [SECTION] random source and construction

class ManagerBasics : public ManagerFixture {};

// Each draw first advances the seed by seed * 1566083941 + 2531011 modulo 2^32, then scales the
// upper 16 bits by the argument. An argument of 0 is a special case that returns those upper bits
// unscaled.
TEST_F(ManagerBasics, RandomFollowsTheSeedSequence)
{
    build(2);
    manager->setSeed(0);
    // From seed 0 the first step leaves just the increment, 2531011, and its upper half is 38.
    EXPECT_EQ(manager->random(0), 2531011u >> 16);
    EXPECT_EQ(manager->getSeed(), 2531011u);
    uint32_t seed = 2531011u;
    for (int i = 0; i < 100; ++i) {
        seed = seed * 1566083941u + 2531011u;
        // The arguments run from 3 to 96726, so from i = 68 on they pass 65535 and the 16-bit mask
        // matters: 66439 acts as 903.
        const uint32_t n = static_cast<uint32_t>(i * 977 + 3);
        EXPECT_EQ(manager->random(n), ((n & 0xFFFF) * (seed >> 16)) >> 16);
    }
    // With n = 1 the product is the 16-bit upper half itself, so shifting it down by 16 gives 0
    // whatever the seed.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(manager->random(1), 0u);
    for (int i = 0; i < 50; ++i) {
        // 0x10007 keeps only its low part, 7, so the result lies between 0 and 6. The seed is read
        // after the draw because the draw uses the already advanced value.
        const uint32_t r = manager->random(0x10007);
        EXPECT_EQ(r, (7u * (manager->getSeed() >> 16)) >> 16) << "only the low 16 bits of n count";
    }
}

TEST_F(ManagerBasics, PositionsPutTheLocalSlotFirstWithTwoPlayers)
{
    matchSetupLocal(1, 2, 0);
    // The local slot has to be set before the manager is constructed, since the positions are
    // asked for straight afterwards without a set-up call.
    matchSettings.localSlot = 1;
    scene = new SceneStandIn();
    manager = new Manager(scene, 1, 2);
    EXPECT_EQ(manager->getPosition(1), 0u);
    EXPECT_EQ(manager->getPosition(0), 1u);
    EXPECT_EQ(manager->getSlotAtPosition(0), 1);
    EXPECT_EQ(manager->getSlotAtPosition(2), 2) << "a position without a slot holds the player count";
    // The first manager is killed and its task deleted before a second is made on the same scene.
    TaskBase::kill(manager);
    taskDeleteDead();
    manager = new Manager(scene, 1, 4);
    // With four players the positions equal the slots although the local slot is still 1; the swap
    // belongs to the two-player case.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(manager->getPosition(s), static_cast<uint32_t>(s));
}

// Scene kind 2 is the one without sets and reports 0 games per set; kind 3 needs two games, and
// the others need one.
TEST_F(ManagerBasics, SceneKindsSetGamesPerSetAndFlags)
{
    struct Case {
        int scene;
        uint16_t games;
        bool sets;
    };
    scene = new SceneStandIn();
    for (const Case& c : {Case{0, 1, true}, Case{1, 1, true}, Case{2, 0, false}, Case{3, 2, true}, Case{4, 1, true}}) {
        matchSettings.sceneKind = c.scene;
        Manager* m = new Manager(scene, 1, 2);
        EXPECT_EQ(m->getGamesPerSet(), c.games) << c.scene;
        EXPECT_EQ(m->hasSets(), c.sets) << c.scene;
        EXPECT_EQ(Nubi::managerInstance, m);
        TaskBase::kill(m);
        // Each manager must be gone before the next is built, as the global instance pointer is
        // expected to name the new one and to be null once the last is deleted.
        taskManagerUpdate();
        taskDeleteDead();
    }
    EXPECT_EQ(Nubi::managerInstance, nullptr);
}

TEST_F(ManagerBasics, SpeedFactorAdvancesTheMatchInWholeTicks)
{
    build(2);
    manager->start();
    // Eight updates at a quarter speed add up to exactly 2 ticks, and the player's own frame
    // counter moves with the manager's.
    manager->setSpeedFactor(0.25f);
    for (int i = 0; i < 8; ++i) manager->update();
    EXPECT_EQ(manager->getFrameCount(), 2);
    EXPECT_EQ(player(0)->getFrame(), 2u);
    manager->setSpeedFactor(-3.0f);
    for (int i = 0; i < 8; ++i) manager->update();
    EXPECT_EQ(manager->getFrameCount(), 2) << "a negative factor runs no tick";
    // The negative factor left no debt behind: one update at factor 2 takes the count straight
    // from 2 to 4.
    manager->setSpeedFactor(2.0f);
    manager->update();
    EXPECT_EQ(manager->getFrameCount(), 4);
}

// A player is started as it is created: between the set-up and the start (the scene's start
// call) it plays in phase 1, its field started and its frame counter running, but no piece
// falls, the target points stay at the rule's and the danger level at 0. Frames played count
// from the start.
TEST_F(ManagerBasics, CreatedPlayersAreStartedAndCountFramesUntilTheMatchStarts)
{
    build(2);
    ASSERT_TRUE(manager->isIdle());
    // Kept per slot so that the later check compares each player with its own starting value
    // instead of a fixed number.
    uint32_t basePoints[2] = {};
    for (int slot = 0; slot < 2; ++slot) {
        Nubi::Player::NubiPlayerBase* p = player(slot);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getPhase(), Nubi::Player::kPhasePlaying) << slot;
        EXPECT_TRUE(p->isPlaying()) << slot;
        EXPECT_TRUE(p->getField()->isPlaying()) << "the field is started with its player";
        EXPECT_EQ(p->getFrame(), 0u);
        basePoints[slot] = p->getTargetPoints();
    }
    for (int i = 0; i < 7; ++i) manager->update();
    EXPECT_TRUE(manager->isIdle());
    for (int slot = 0; slot < 2; ++slot) {
        Nubi::Player::NubiPlayerBase* p = player(slot);
        EXPECT_EQ(p->getFrame(), 7u) << "the counter runs before the start";
        EXPECT_EQ(p->getPhase(), Nubi::Player::kPhasePlaying);
        EXPECT_FALSE(p->getOperator()->isActive()) << "no piece before the start";
        EXPECT_EQ(p->getTargetPoints(), basePoints[slot]);
        EXPECT_EQ(p->getDangerLevel(), 0);
    }
    manager->start();
    for (int slot = 0; slot < 2; ++slot) EXPECT_EQ(player(slot)->getFrame(), 0u) << "frames played count from the start";
    for (int i = 0; i < 5; ++i) manager->update();
    for (int slot = 0; slot < 2; ++slot) EXPECT_EQ(player(slot)->getFrame(), 5u);
}

// How long a match stands set up before it starts (a start call, a handicap menu, a link that
// waits) differs between cabinets and between a match and its replay: the game played after
// the start is the same. The target points fall from the first second on, so a frame counter
// that kept the frames before the start would change the garbage sent; and computers woken for
// the start call have thought as much when play starts however long they stood.
class PreStartFrames : public ManagerFixture {
protected:
    // Turns both entries into computer players, so a match can play itself to a decision without
    // input. The casts narrow the int results of the bit operations back to the field types.
    void adjustEntries() override
    {
        for (int slot = 0; slot < 2; ++slot) {
            MatchEntry& e = matchSettings.entries[slot];
            e.slotFlags = static_cast<decltype(e.slotFlags)>(e.slotFlags | (1u << kSlotComputerShift));
            e.slotFlags = static_cast<decltype(e.slotFlags)>((e.slotFlags & ~kSlotKindMask) | 2);
            // The two slots get different values, 28 and 20.
            e.comFlags = static_cast<decltype(e.comFlags)>((slot == 0 ? 7 : 5) * 4);
        }
    }
    // The margin time is a global option, so the value it had when this fixture was constructed is
    // written back even if an assertion ended the test early.
    void TearDown() override
    {
        classicRuleOptions.marginTime = savedMargin_;
        ManagerFixture::TearDown();
    }

    // What two runs are compared by: decision frame, frames and scores of both slots, game hash
    // and winner. The hash catches differences that leave the visible results equal.
    struct Outcome {
        uint32_t decisionFrame = 0;
        uint32_t frames[2] = {};
        uint32_t scores[2] = {};
        uint64_t hash = 0;
        int winnerTeam = -1;
        bool operator==(const Outcome& o) const
        {
            return decisionFrame == o.decisionFrame && frames[0] == o.frames[0] && frames[1] == o.frames[1] &&
                   scores[0] == o.scores[0] && scores[1] == o.scores[1] && hash == o.hash && winnerTeam == o.winnerTeam;
        }
    };

    // `wokenFirst`: the computers are woken before the frames, as the scene wakes them for
    // its start call; else as play starts.
    Outcome play(int preStartFrames, bool wokenFirst = false)
    {
        // Every run starts from a fresh task system and the same random seed. Without both, state
        // left by the previous run could make the outcomes differ for reasons unrelated to the
        // waiting frames.
        taskSystemTerm();
        taskSystemInit();
        randSeed(1);
        build(2);
        if (wokenFirst) manager->wakeThinkAll();
        for (int i = 0; i < preStartFrames; ++i) manager->update();
        // Frames played count from here, which is what makes the decision frames of runs with
        // different waits comparable.
        manager->start();
        // Called in both variants, so with wokenFirst the computers are woken a second time when
        // play starts.
        manager->wakeThinkAll();
        // The limit of 21600 updates, six minutes at 60 a second, keeps an undecided match from
        // looping forever.
        for (int f = 0; f < 60 * 60 * 6 && !manager->isDecided(); ++f) manager->update();
        Outcome o;
        // A non-fatal check, because the fatal kind returns without a value and cannot be used in
        // a function that returns an Outcome.
        EXPECT_TRUE(manager->isDecided()) << preStartFrames;
        o.decisionFrame = manager->getDecisionFrame();
        for (int slot = 0; slot < 2; ++slot) {
            o.frames[slot] = player(slot)->getFrame();
            o.scores[slot] = player(slot)->getScore() ? player(slot)->getScore()->getScore() : 0;
        }
        o.hash = manager->getGameHash();
        o.winnerTeam = manager->getWinnerTeam();
        return o;
    }

    // Initialised with the fixture, before the test body changes the option.
    uint16_t savedMargin_ = classicRuleOptions.marginTime;
};

TEST_F(PreStartFrames, TheGameAfterTheStartIsTheSameHoweverLongTheMatchStoodSetUp)
{
    // Makes the target points start falling early, so that a frame counter not restarted at the
    // start would show in the garbage and the scores.
    classicRuleOptions.marginTime = 1;
    // Each way of waking has its own direct run as reference. The two ways are not compared with
    // each other, just waits of 3, 214 and 600 frames against none.
    for (const bool wokenFirst : {false, true}) {
        SCOPED_TRACE(wokenFirst ? "woken for the start call" : "woken as play starts");
        const Outcome direct = play(0, wokenFirst);
        // Stops here if the reference has no decision frame, since equal but empty outcomes would
        // prove nothing.
        ASSERT_GT(direct.decisionFrame, 0u);
        for (int pre : {3, 214, 600}) {
            const Outcome later = play(pre, wokenFirst);
            EXPECT_TRUE(later == direct) << pre << " frames before the start: decided on " << later.decisionFrame
                                         << " (" << direct.decisionFrame << "), scores " << later.scores[0] << "/"
                                         << later.scores[1] << " (" << direct.scores[0] << "/" << direct.scores[1] << "), hash "
                                         << (later.hash == direct.hash ? "same" : "differs");
        }
    }
}

TEST_F(ManagerBasics, AnEmptySlotHasNoPlayerAndIsSkipped)
{
    matchSetupLocal(1, 3, 0);
    // Marked before setupMatch, after which slot 1 has no player. The slots behind it do not move
    // up: slot 2 keeps its number, and two players count as in play.
    matchSettings.entries[1].slotFlags |= kSlotEmpty;
    scene = new SceneStandIn();
    manager = new Manager(scene, 1, 3);
    new Nubi::GameMode::Nubi2Mode(scene);
    manager->setupMatch();
    EXPECT_NE(manager->getPlayer(0), nullptr);
    EXPECT_EQ(manager->getPlayer(1), nullptr);
    EXPECT_NE(manager->getPlayer(2), nullptr);
    // Slot 3 lies beyond the three players of this match and also answers with null.
    EXPECT_EQ(manager->getPlayer(3), nullptr);
    EXPECT_EQ(manager->countPlayersInPlay(), 2);
    manager->start();
    for (int i = 0; i < 5; ++i) manager->update();
    EXPECT_EQ(player(2)->getFrame(), 5u);
}

// [SECTION] decisions

class Decide : public ManagerFixture {};

// With nobody left there is no survivor to wait for, so the draw is decided at once, with winner
// team -1 and the shared loss frame as decision frame.
TEST_F(Decide, TwoPlayersLosingOnOneTickIsADraw)
{
    build(2);
    manager->start();
    lose(0, 50);
    lose(1, 50);
    EXPECT_TRUE(manager->decide(false));
    EXPECT_EQ(manager->getWinnerTeam(), -1);
    EXPECT_EQ(manager->getDrawCount(), 1);
    EXPECT_EQ(manager->getDecisionFrame(), 50u);
    EXPECT_FALSE(player(0)->hasWon());
    EXPECT_FALSE(player(1)->hasWon());
}

// The winner must have played at least five frames past the last loss: with a loss at 100, frame
// 104 is still open and 105 decides. The decision frame is recorded already during the wait.
TEST_F(Decide, TheSurvivorWinsOnlyFiveFramesPastTheLastLoss)
{
    build(2);
    manager->start();
    lose(1, 100);
    player(0)->frameCounter = 104;
    EXPECT_FALSE(manager->decide(false));
    EXPECT_EQ(manager->getDecisionFrame(), 100u);
    EXPECT_EQ(player(0)->getPhase(), Nubi::Player::kPhasePlaying);
    player(0)->frameCounter = 105;
    EXPECT_TRUE(manager->decide(false));
    EXPECT_EQ(manager->getWinnerTeam(), player(0)->getTeam());
    EXPECT_EQ(player(0)->getPhase(), Nubi::Player::kPhaseDeclaredWinner);
    EXPECT_TRUE(manager->isSetDecided()) << "one game per set";
    EXPECT_EQ(manager->getDrawCount(), 0);
}

// decide(true) answers who would win without committing to it. It skips the five-frame wait, here
// just one frame after the loss, and leaves the decision frame, the phase and the set flag alone.
TEST_F(Decide, ProbingChangesOnlyTheWinnerTeam)
{
    build(2);
    manager->start();
    lose(1, 100);
    player(0)->frameCounter = 101;
    EXPECT_TRUE(manager->decide(true)) << "the survivor's win decides the set";
    EXPECT_EQ(manager->getWinnerTeam(), player(0)->getTeam());
    EXPECT_EQ(manager->getDecisionFrame(), 0u);
    EXPECT_EQ(player(0)->getPhase(), Nubi::Player::kPhasePlaying);
    EXPECT_FALSE(manager->isSetDecided());
}

TEST_F(Decide, TeamsDecideTogetherAndTeamlessPlayersStandAlone)
{
    matchSetupLocal(1, 4, 0);
    // Slots 0 and 1 get team 1, slots 2 and 3 team 2, written before setupMatch.
    for (int s = 0; s < 4; ++s) matchSettings.entries[s].slotFlags |= static_cast<uint16_t>((s < 2 ? 1 : 2) << kSlotTeamShift);
    scene = new SceneStandIn();
    manager = new Manager(scene, 1, 4);
    new Nubi::GameMode::Nubi2Mode(scene);
    manager->setupMatch();
    manager->start();
    EXPECT_EQ(player(0)->getTeam(), player(1)->getTeam());
    EXPECT_NE(player(0)->getTeam(), player(2)->getTeam());
    lose(2, 10);
    EXPECT_FALSE(manager->decide(false)) << "slot 3 keeps team 2 in play";
    lose(3, 20);
    // Both survivors stand ten frames past the last loss at 20, so the five-frame wait is over,
    // and each member of the winning team is declared a winner.
    player(0)->frameCounter = player(1)->frameCounter = 30;
    EXPECT_TRUE(manager->decide(false));
    EXPECT_EQ(manager->getWinnerTeam(), player(0)->getTeam());
    EXPECT_EQ(player(0)->getPhase(), Nubi::Player::kPhaseDeclaredWinner);
    EXPECT_EQ(player(1)->getPhase(), Nubi::Player::kPhaseDeclaredWinner);
}

TEST_F(Decide, FourTeamlessPlayersGoOnWhileTwoRemain)
{
    build(4);
    manager->start();
    lose(0, 10);
    lose(2, 12);
    // Far past the earlier losses, so the false result comes from two opponents remaining and not
    // from the wait.
    for (int s : {1, 3}) player(s)->frameCounter = 100;
    EXPECT_FALSE(manager->decide(false));
    lose(3, 40);
    EXPECT_TRUE(manager->decide(false));
    EXPECT_EQ(manager->getWinnerTeam(), player(1)->getTeam());
    EXPECT_EQ(manager->getDecisionFrame(), 40u) << "the highest lose frame";
}

// decide() judges the set by the wins already counted plus the one just decided. At first 0 + 1
// falls short of 2; after countGameWin() the same loss gives 1 + 1 and decides the set.
TEST_F(Decide, GamesPerSetTwoNeedsTwoWins)
{
    build(2);
    manager->setGamesPerSet(2);
    manager->start();
    lose(1, 10);
    player(0)->frameCounter = 20;
    EXPECT_TRUE(manager->decide(false));
    EXPECT_FALSE(manager->isSetDecided());
    manager->countGameWin();
    EXPECT_EQ(manager->getGameWins(0), 1);
    EXPECT_EQ(manager->getSetWins(0), 0);
    // The counts are written through to the match settings as well, and both places must agree.
    EXPECT_EQ(matchSettings.entries[0].gameWins, 1);
    EXPECT_TRUE(manager->decide(false));
    EXPECT_TRUE(manager->isSetDecided());
    manager->countGameWin();
    EXPECT_EQ(manager->getGameWins(0), 2);
    EXPECT_EQ(manager->getSetWins(0), 1);
    EXPECT_EQ(matchSettings.entries[0].setWins, 1);
}

TEST_F(Decide, SetWinsStopAt999)
{
    build(2);
    manager->setSetWins(0, 998);
    manager->start();
    lose(1, 1);
    player(0)->frameCounter = 10;
    // The loss is set once and stays through beginSet(), so each round is won again by slot 0. The
    // first takes 998 to 999 and the next two leave it there.
    for (int game = 0; game < 3; ++game) {
        ASSERT_TRUE(manager->decide(false));
        manager->countGameWin();
        manager->beginSet();
    }
    EXPECT_EQ(manager->getSetWins(0), 999);
    // The setter applies the same limit as the counting does.
    manager->setSetWins(1, 5000);
    EXPECT_EQ(manager->getSetWins(1), 999);
}

// The two changes happen at different steps: countGameWin() clears the winner's handicap from 3 to
// 0, and endMatch() raises the loser's from 2 to 3.
TEST_F(Decide, HandicapRaisesForLosersWhenTheOptionIsOn)
{
    build(2);
    classicRuleOptions.option15 = 1;
    matchSettings.entries[0].options = 3 << kOptionHandicapShift;
    matchSettings.entries[1].options = 2 << kOptionHandicapShift;
    manager->start();
    lose(1, 1);
    player(0)->frameCounter = 10;
    ASSERT_TRUE(manager->decide(false));
    manager->countGameWin();
    EXPECT_EQ(entryHandicap(matchSettings.entries[0]), 0) << "the winner's handicap is cleared";
    manager->endMatch();
    EXPECT_EQ(entryHandicap(matchSettings.entries[1]), 3);
    // The option is global, so it is switched off again for the tests that follow.
    classicRuleOptions.option15 = 0;
}

// Here update() does the deciding and counting itself, and the match stops only after at least
// kSettleFrames updates. The bound of 2000 ends the loop if it never stops.
TEST_F(Decide, TheMatchStateRunsFromDecisionToStopped)
{
    build(2);
    manager->start();
    lose(1, 0);
    player(0)->frameCounter = 10;
    int frames = 0;
    while (!manager->isStopped() && frames < 2000) {
        manager->update();
        ++frames;
    }
    EXPECT_TRUE(manager->isStopped());
    EXPECT_EQ(manager->getGameWins(0), 1);
    EXPECT_GE(frames, Manager::kSettleFrames);
}

// [SECTION] voices and music

class MusicAndVoices : public ManagerFixture {};

TEST_F(MusicAndVoices, AFifthQueuedVoiceIsDropped)
{
    build(2);
    // The slots alternate, so the limit of four applies to the queue as a whole and not to each
    // slot.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(manager->queueVoice(i & 1, 40 + i));
    EXPECT_FALSE(manager->queueVoice(0, 99));
    EXPECT_FALSE(manager->queueVoice(-1, 1));
    EXPECT_FALSE(manager->queueVoice(7, 1));
    EXPECT_EQ(manager->getVoiceQueueCount(), 4);
}

// The head stays in the queue while it speaks. The next voice starts once the channel of the slot
// that spoke is silent and that slot's sequence record is back to 0.
TEST_F(MusicAndVoices, QueuedVoicesWaitForTheSlotThatSpokeBefore)
{
    build(2);
    // Cue numbers are (character + 1) * 1000 plus the voice: character 4 saying voice 32 gives
    // 5032.
    const int32_t base0 = (player(0)->getCharacter() + 1) * 1000;
    const int32_t base1 = (player(1)->getCharacter() + 1) * 1000;
    manager->queueVoice(0, 32);
    manager->queueVoice(1, 33);
    manager->stepVoiceQueue();
    EXPECT_EQ(sound.joined(), "voice0:" + std::to_string(base0 + 32));
    sound.log.clear();
    sound.voiceBusy[0] = true;
    manager->stepVoiceQueue();
    manager->stepVoiceQueue();
    EXPECT_TRUE(sound.log.empty()) << "slot 0 still speaks";
    sound.voiceBusy[0] = false;
    manager->voiceSequence(0)[0] = 3;  // a sequence of slot 0 waits
    manager->stepVoiceQueue();
    EXPECT_TRUE(sound.log.empty());
    manager->voiceSequence(0)[0] = 0;
    manager->stepVoiceQueue();
    EXPECT_EQ(sound.joined(), "voice1:" + std::to_string(base1 + 33));
    // One step removed the finished head and started the next voice, which still counts as queued.
    EXPECT_EQ(manager->getVoiceQueueCount(), 1);
}

// Only the outermost pair reaches the sound layer: the second fade-out just raises the nesting to
// 2, and the first fade-in lowers it to 1 without a request.
TEST_F(MusicAndVoices, NestedFadeOutsNeedAsManyFadeIns)
{
    build(2);
    manager->start();
    manager->update();
    EXPECT_EQ(manager->getCurrentTrack(), 0);
    sound.log.clear();
    manager->musicFadeOut(20);
    manager->musicFadeOut(20);
    EXPECT_EQ(sound.joined(), "fadeOut0:20");
    EXPECT_EQ(manager->getFadeNesting(), 2);
    manager->musicFadeIn(10);
    EXPECT_EQ(sound.joined(), "fadeOut0:20");
    // More steps than the fade's 20, so the countdown has run out.
    for (int i = 0; i < 25; ++i) manager->stepChannelCountdowns();
    EXPECT_TRUE(sound.paused[0]) << "the countdown pauses the channel";
    manager->musicFadeIn(10);
    // The fade-in is followed by three further log entries, hence the fourth from the end.
    EXPECT_EQ(sound.log[sound.log.size() - 4], "fadeIn0:10");
    EXPECT_EQ(manager->getFadeNesting(), 0);
    // A surplus fade-in leaves the nesting at 0; a negative value would upset the next pair.
    manager->musicFadeIn(10);
    EXPECT_EQ(manager->getFadeNesting(), 0);
}

TEST_F(MusicAndVoices, TrackChangesHoldOffThirtyFramesAndStopIsOneWay)
{
    build(2, 1, 0);
    manager->start();
    manager->update();
    EXPECT_EQ(manager->getCurrentTrack(), 0);
    sound.log.clear();
    // Height danger outside versus play makes the local team's player ask for track 2.
    player(0)->heightDanger = 1;
    manager->selectMusic();
    EXPECT_EQ(manager->getCurrentTrack(), 0) << "hold-off from the first selection";
    // Leaves as soon as the track changes, so the next 30-frame hold-off is counted from exactly
    // that call.
    for (int i = 0; i < 40 && manager->getCurrentTrack() != 2; ++i) manager->selectMusic();
    EXPECT_EQ(manager->getCurrentTrack(), 2);
    EXPECT_EQ(sound.joined(), "fadeOut0:16 play2");
    sound.log.clear();
    player(0)->heightDanger = 0;
    for (int i = 0; i < 29; ++i) manager->selectMusic();
    EXPECT_EQ(manager->getCurrentTrack(), 2) << "ignored for 30 frames after a change";
    for (int i = 0; i < 3; ++i) manager->selectMusic();
    EXPECT_EQ(manager->getCurrentTrack(), 0);
    // Track 0 had been faded out and not released, so it fades back in where track 2 is released.
    EXPECT_EQ(sound.joined(), "release2 fadeIn0:16");
    sound.log.clear();
    manager->musicStop();
    manager->musicStop();
    // The second stop adds nothing: each of the five channels is released once.
    EXPECT_EQ(sound.joined(), "release0 release4 release2 release3 release1");
    player(0)->heightDanger = 1;
    for (int i = 0; i < 40; ++i) manager->selectMusic();
    EXPECT_EQ(manager->getCurrentTrack(), 0) << "nothing changes once stopped";
}

TEST_F(MusicAndVoices, TheLocalTeamsWinPlaysTheWinSoundOnce)
{
    build(2, 1, 0);
    manager->start();
    lose(1, 1);
    player(0)->frameCounter = 10;
    sound.log.clear();
    ASSERT_TRUE(manager->decide(false));
    manager->announceIfDecided();
    manager->announceIfDecided();
    int wins = 0;
    for (const std::string& e : sound.log) wins += e == "se58";
    EXPECT_EQ(wins, 1);
}

TEST_F(MusicAndVoices, VoiceSequencesPlayTheirCountAtTheirInterval)
{
    build(2);
    uint8_t* record = manager->voiceSequence(1);
    // The first byte holds twice the number of voices plus one, so 7 asks for three, and it falls
    // to 0 when the sequence is done. The second byte is the voice, 22.
    record[0] = 2 * 3 + 1;
    record[1] = 22;
    record[2] = 2;
    record[3] = 4;
    gate.voices.clear();
    for (int i = 0; i < 12; ++i) manager->stepVoiceSequences();
    EXPECT_EQ(gate.voices, (std::vector<int>{122, 122, 122}));
    EXPECT_EQ(record[0], 0);
}

// Two players, each entry with its alternative-voice bit as a row gives it.
class AlternativeVoices : public ManagerFixture {
protected:
    // Sets or clears bit 0 of the options from the current row, leaving the other option bits as
    // they are.
    void adjustEntries() override
    {
        for (int slot = 0; slot < 2; ++slot) {
            MatchEntry& e = matchSettings.entries[slot];
            e.options = static_cast<uint16_t>(alternative[slot] ? (e.options | 1u) : (e.options & ~1u));
        }
    }
    bool alternative[2] = {};
};

// A character's voices are entries c (its own) and c + 24 (its alternative) of the table of
// cue bases, (n + 1) * 1000 for entry n; the bank loaded for the slot is the entry's half, so
// every voice path of the match asks for that half: the voice queue, the rules engine's
// character voices through the match's gate, and the voice sequences.
TEST_F(AlternativeVoices, EveryVoicePathTakesTheHalfOfTheEntrysVoiceBit)
{
    const bool rows[][2] = {{false, true}, {true, false}, {true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("alternative voices ") + (row[0] ? "1" : "0") + (row[1] ? "1" : "0"));
        taskSystemTerm();
        taskSystemInit();
        // The row must be stored before build(), since adjustEntries() turns it into entry bits.
        alternative[0] = row[0];
        alternative[1] = row[1];
        build(2);
        for (DecorationSetting& d : playerTable.entries[0].game.decoration) d.voicesOn = 1;
        Nubi::MatchSoundGate matchGate;
        Nubi::setSoundGate(&matchGate);
        for (int slot = 0; slot < 2; ++slot) {
            const int character = player(slot)->getCharacter();
            ASSERT_GE(character, 0);
            ASSERT_LT(character, 24);
            // For character 4 with the bit set this is (4 + 24 + 1) * 1000 = 29000, and without it
            // 5000. The range check above keeps the character inside its half of the table.
            const int base = (character + (row[slot] ? 24 : 0) + 1) * 1000;
            EXPECT_EQ(Nubi::entryVoiceBank(matchSettings.entries[slot]) + 1, base / 1000)
                << "the bank the scene loads for the slot answers these cues";
            sound.log.clear();
            manager->queueVoice(slot, 32);
            manager->stepVoiceQueue();
            matchGate.voicePlayCharacter(slot, 27);
            uint8_t* record = manager->voiceSequence(slot);
            record[0] = 2 * 1 + 1;
            record[1] = 28;
            record[2] = 1;
            record[3] = 1;
            manager->stepVoiceSequences();
            const std::string s = std::to_string(slot);
            EXPECT_EQ(sound.joined(), "voice" + s + ":" + std::to_string(base + 32) + " voice" + s + ":" +
                                          std::to_string(base + 27) + " voice" + s + ":" + std::to_string(base + 28))
                << "slot " << slot;
            // The queue's head is over once its channel is silent.
            manager->stepVoiceQueue();
            // The queue must be empty before the next slot's turn, or its voice would wait behind
            // this one.
            ASSERT_EQ(manager->getVoiceQueueCount(), 0);
        }
        // matchGate lives only for this row, so the fixture's gate is put back before it goes out
        // of scope.
        Nubi::setSoundGate(&gate);
    }
}

// [SECTION] reserved garbage

TEST_F(Decide, ReservedGarbageReplacesTheGaugeAtItsFrame)
{
    build(2);
    Nubi::Player::NubiPlayerBase* target = player(1);
    Nubi::OjamaGauge::NubiOjamaGaugeBase* gauge = target->getGauge(0);
    ASSERT_NE(gauge, nullptr);
    gauge->addFalling(0, 3);
    auto* item = new Nubi::ReserveOjama(nullptr, target, 10, 7);
    // One frame early, the update must leave the 3 units of source 0 untouched. At frame 10 they
    // are replaced by 7 under source 1, not added to.
    target->frameCounter = 9;
    item->update();
    EXPECT_EQ(gauge->allFalling(), 3u);
    target->frameCounter = 10;
    item->update();  // fires and deletes itself
    EXPECT_EQ(gauge->sourceFalling(0), 0u);
    EXPECT_EQ(gauge->sourceFalling(1), 7u);

    manager->reserveOjama(1, 5, 30);
    EXPECT_NE(target->getField()->getWorkTask(0)->firstWork, nullptr) << "attached to the field's first host";
    manager->reserveOjama(3, 5, 30);  // no player: nothing happens
}

// In endless play the local player going out decides the game; the wins a versus arcade
// play carried over its waiting games go with it, a single play's count stays for its
// record, and an opponent going out decides nothing.
TEST_F(Decide, TheLocalLossInEndlessPlayEndsTheCarriedWinsOfAVersusPlay)
{
    struct Row {
        const char* what;
        bool single;
        int loser;
        bool decided;
        uint32_t winsAfter;
    };
    const Row rows[] = {
        {"versus play, local loss", false, 0, true, 0},
        {"single play, local loss", true, 0, true, 7},
        {"versus play, opponent out", false, 1, false, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        taskSystemInit();
        build(2, 1, SceneKind::Endless);
        manager->start();
        // The arcade state is a global that a new build is not relied on to prepare, so the flag
        // and the wins are written for each row.
        arcadePlayState.setFlag(ArcadePlayState::kSingleMode, row.single);
        arcadePlayState.waitingWins = 7;
        lose(row.loser, 50);
        // The player still in stands 50 frames past the loss, so the five-frame wait cannot be why
        // the opponent's loss decides nothing.
        player(1 - row.loser)->frameCounter = 100;
        EXPECT_EQ(manager->decide(false), row.decided);
        EXPECT_EQ(arcadePlayState.waitingWins, row.winsAfter);
    }
    arcadePlayState.reset();
}

// The cut-in display hears of every set start and of the scene's restart of the match.
TEST_F(Decide, TheCutInDisplayHearsOfSetStartsAndRestarts)
{
    struct Counting : Nubi::CutIn::Null {
        void setStart() override { ++setStarts; }
        void matchRestart() override { ++restarts; }
        int setStarts = 0;
        int restarts = 0;
    } counting;
    build(2);
    manager->setCutInDisplay(&counting);
    manager->beginSet();
    manager->beginSet();
    EXPECT_EQ(counting.setStarts, 2);
    EXPECT_EQ(counting.restarts, 0);
    manager->forwardToCutIn();
    EXPECT_EQ(counting.restarts, 1);
    EXPECT_EQ(counting.setStarts, 2);
    // The counter is a local object, so the fixture's display is set again before it is destroyed
    // and the manager would be left with a dangling pointer.
    manager->setCutInDisplay(&cutIns);
}

// The sync phases the fields report count only without the message exchange.
TEST_F(Decide, SyncPhasesAreIgnoredWhileTheMessageExchangeExists)
{
    build(2);
    EXPECT_EQ(manager->getSyncPhase(0), 2) << "after set-up";
    manager->setSyncPhase(0, 1);
    EXPECT_EQ(manager->getSyncPhase(0), 1);
    {
        // The exchange exists only inside this block. While it does, both writes are dropped, and
        // the phases stay at 1 and 2; once it is destroyed, slot 1 accepts 0.
        Nubi::NetPlay::ExchangeConfig config;
        config.playerCount = 2;
        Nubi::NetPlay::Exchange exchange(nullptr, 0, config);
        manager->setSyncPhase(0, 0);
        manager->setSyncPhase(1, 1);
        EXPECT_EQ(manager->getSyncPhase(0), 1);
        EXPECT_EQ(manager->getSyncPhase(1), 2);
    }
    manager->setSyncPhase(1, 0);
    EXPECT_EQ(manager->getSyncPhase(1), 0);
}

// A match against a computer.
class AgainstComputer : public ManagerFixture {
protected:
    void adjustEntries() override
    {
        MatchEntry& e = matchSettings.entries[1];
        // The old computer number is masked out first, so the entry holds exactly 1 whatever stood
        // there.
        e.slotFlags = static_cast<uint16_t>((e.slotFlags & ~kSlotComputerMask) | (1u << kSlotComputerShift));
    }
};

// The halt of the computers is agreed only between the machines of an internet match: a
// request on a single cabinet leaves nothing pending (a pause is not held back by it).
TEST_F(AgainstComputer, AHaltRequestOutsideAnInternetMatchLeavesNothingPending)
{
    build(2);
    manager->start();
    ASSERT_EQ(entryComputerNumber(matchSettings.entries[1]), 1);
    // Shows that a request is allowed in this match, so the absence of a pending halt is not due
    // to a missing computer.
    ASSERT_TRUE(manager->mayRequestHalt()) << "a computer is in play";
    manager->requestHalt(true);
    EXPECT_FALSE(manager->isHaltPending());
    manager->requestHalt(false);
    EXPECT_FALSE(manager->isHaltPending());
}

} // namespace

} // namespace manager_test
