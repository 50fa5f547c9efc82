// Whole matches between computer opponents, headless: a stronger level beats a weaker one,
// both rule families and four computers reach a result, and a seed replays the same match.

#include "MatchFixture.h"
#include "match/HeadlessMatch.h"
#include "match/MatchLinks.h"
#include "match/Think.h"

#include <gtest/gtest.h>

namespace com_match_test {

using Nubi::HeadlessMatch;

namespace {

HeadlessMatch::Config comConfig(int rule, int players, uint32_t seed)
{
    HeadlessMatch::Config c;
    c.rule = rule;
    c.players = players;
    c.computers = players;
    c.seed = seed;
    c.gamesPerSet = 1;
    c.frameLimit = 60 * 60 * 8;
    return c;
}

} // namespace

TEST(ComMatch, LevelNineBeatsLevelZeroInNineteenOfTwentySeeds)
{
    int wins = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        HeadlessMatch::Config c = comConfig(1, 2, seed * 7919u);
        // The strong side changes slots every other seed.
        const int strong = seed & 1;
        c.comLevels[strong] = 9;
        c.comLevels[1 - strong] = 0;
        const HeadlessMatch::Result r = HeadlessMatch::run(c);
        ASSERT_EQ(r.players.size(), 2u);
        // Every game ends, also when the loser is blown away by a chain (seed 8).
        EXPECT_TRUE(r.finished) << "seed " << seed;
        if (r.finished && r.winnerTeam == strong) ++wins;
    }
    EXPECT_GE(wins, 19);
}

TEST(ComMatch, EveryFamilyAndPlayerCountReachesAResultAndReplaysTheSame)
{
    struct Case {
        int rule, players, level;
    };
    const Case cases[] = {{1, 2, 5}, {0, 2, 9}, {0, 2, 2}, {1, 4, 7}, {0, 3, 8}};
    for (const Case& k : cases) {
        HeadlessMatch::Config c = comConfig(k.rule, k.players, 4242);
        for (int s = 0; s < k.players; ++s) c.comLevels[s] = (k.level + s * 3) % 10;
        const HeadlessMatch::Result a = HeadlessMatch::run(c);
        EXPECT_TRUE(a.finished) << k.rule << " " << k.players << "\n" << HeadlessMatch::describe(a);
        const HeadlessMatch::Result b = HeadlessMatch::run(c);
        EXPECT_EQ(a.hash, b.hash);
        EXPECT_EQ(a.frames, b.frames);
    }
}

TEST(ComMatch, StrongComputersBuildLongerChainsThanWeakOnes)
{
    int strongChains = 0, weakChains = 0;
    for (uint32_t seed = 100; seed < 104; ++seed) {
        HeadlessMatch::Config c = comConfig(1, 2, seed);
        c.comLevels[0] = 9;
        c.comLevels[1] = 1;
        const HeadlessMatch::Result r = HeadlessMatch::run(c);
        ASSERT_EQ(r.players.size(), 2u);
        strongChains += r.players[0].maxChain;
        weakChains += r.players[1].maxChain;
    }
    EXPECT_GT(strongChains, weakChains + 4 * 3);
}


namespace {

// An exchange that only answers that one runs.
class RunningExchange : public Nubi::NetPlay::IMessageExchange {
public:
    void processPlayerMessages(int) override {}
    bool isStateSyncMode() const override { return false; }
    int getMode() const override { return 1; }
    int getLinkSlot() const override { return 0; }
    bool isOwnedHere(int) const override { return true; }
    bool isSlotEmpty(int) const override { return false; }
    void pushInput(int, uint8_t) override {}
    bool readInput(int, uint8_t*) override { return false; }
    bool hasSentEnd(int) const override { return false; }
    void sendInputsNow() override {}
};

class ThinkSeed : public ManagerFixture {};

} // namespace

TEST_F(ThinkSeed, LocalPlayDrawsFromTheMatchSourceNetworkPlayLeavesItInStep)
{
    build(2);
    manager->setSeed(1000);
    const uint32_t next = (1000u * 1566083941u + 2531011u) >> 16;
    EXPECT_EQ(Nubi::Think::thinkSeedFor(1), next + 1);
    EXPECT_NE(manager->getSeed(), 1000u);  // drawn

    manager->setSeed(1000);
    RunningExchange exchange;
    Nubi::NetPlay::setMessageExchange(&exchange);
    // Only the owner creates a computer's think in a network match: the source is not drawn.
    EXPECT_EQ(Nubi::Think::thinkSeedFor(2), next + 2);
    EXPECT_EQ(manager->getSeed(), 1000u);
    Nubi::NetPlay::setMessageExchange(nullptr);
}

} // namespace com_match_test
