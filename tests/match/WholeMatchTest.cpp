#include "match/HeadlessMatch.h"
#include "match/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace whole_match_test {

namespace {

using Nubi::HeadlessMatch;

// Slot 0 spreads its pieces over the columns and drops them; the other slots leave their
// pieces to fall into the spawn column, so they top out first.
const char kSpreadScript[] =
    "0 0 L\n20 0 D\n60 0 R\n80 0 D\n120 0 L\n124 0 -\n130 0 D\n180 0 R\n184 0 -\n190 0 D\n";

HeadlessMatch::Config spreadConfig(int players, int rule = 1)
{
    HeadlessMatch::Config config;
    config.rule = rule;
    config.players = players;
    config.seed = 5;
    config.gamesPerSet = 2;
    config.scriptPeriod = 240;
    config.frameLimit = 60000;
    std::string error;
    EXPECT_TRUE(HeadlessMatch::parseScript(kSpreadScript, config.script, error)) << error;
    return config;
}

const HeadlessMatch::PlayerResult* resultOf(const HeadlessMatch::Result& r, int slot)
{
    for (const HeadlessMatch::PlayerResult& p : r.players)
        if (p.slot == slot) return &p;
    return nullptr;
}

TEST(WholeMatch, TwoPlayersPlayASetToItsResult)
{
    const HeadlessMatch::Result r = HeadlessMatch::run(spreadConfig(2));
    ASSERT_TRUE(r.finished) << HeadlessMatch::describe(r);
    EXPECT_EQ(r.draws, 0);
    EXPECT_EQ(r.winnerTeam, 0);
    const HeadlessMatch::PlayerResult* winner = resultOf(r, 0);
    const HeadlessMatch::PlayerResult* loser = resultOf(r, 1);
    ASSERT_TRUE(winner && loser);
    EXPECT_EQ(winner->gameWins, 2);
    EXPECT_EQ(winner->setWins, 1);
    EXPECT_FALSE(winner->lost);
    EXPECT_TRUE(loser->lost);
    // The stacking slot may take a game off the spreader, never the set.
    EXPECT_LT(loser->gameWins, 2);
    EXPECT_EQ(r.games, winner->gameWins + loser->gameWins);
    EXPECT_GT(winner->objects, 6) << "the pieces were moved, turned into the field and locked";
}

// The chain pass every field starts the match with moves nothing: an empty field at the
// start is no all clear, so no score and no garbage (both rule families).
TEST(WholeMatch, EveryScoreIsZeroAtTheStart)
{
    for (int rule : {0, 1}) {
        for (uint32_t frames : {1u, 30u}) {
            HeadlessMatch::Config config;
            config.rule = rule;
            config.players = 2;
            config.seed = 1;
            config.frameLimit = frames;
            const HeadlessMatch::Result r = HeadlessMatch::run(config);
            ASSERT_EQ(r.players.size(), 2u);
            for (const HeadlessMatch::PlayerResult& p : r.players) {
                EXPECT_EQ(p.score, 0u) << "rule " << rule << " frames " << frames << " slot " << p.slot;
                // At most the first piece's blobs: no all-clear garbage (30 blobs) fell.
                EXPECT_LE(p.objects, 4) << "rule " << rule << " frames " << frames << " slot " << p.slot;
            }
        }
    }
}

TEST(WholeMatch, FourPlayersPlayASetToItsResult)
{
    const HeadlessMatch::Result r = HeadlessMatch::run(spreadConfig(4));
    ASSERT_TRUE(r.finished) << HeadlessMatch::describe(r);
    EXPECT_EQ(r.winnerTeam, 0);
    ASSERT_EQ(r.players.size(), 4u);
    for (int slot = 1; slot < 4; ++slot) EXPECT_TRUE(resultOf(r, slot)->lost) << slot;
    EXPECT_EQ(resultOf(r, 0)->gameWins, 2);
}

TEST(WholeMatch, IdenticalIdlePlayersDrawEveryGame)
{
    HeadlessMatch::Config config;
    config.players = 2;
    config.seed = 9;
    config.frameLimit = 9000;
    const HeadlessMatch::Result r = HeadlessMatch::run(config);
    EXPECT_FALSE(r.finished) << "draws never decide a set";
    EXPECT_GE(r.games, 2);
    EXPECT_EQ(r.draws, r.games);
}

TEST(WholeMatch, TheSameSeedAndInputsGiveTheSameMatchTickByTick)
{
    const HeadlessMatch::Config config = spreadConfig(2);
    const HeadlessMatch::Result a = HeadlessMatch::run(config, true);
    const HeadlessMatch::Result b = HeadlessMatch::run(config, true);
    ASSERT_EQ(a.frameHashes.size(), b.frameHashes.size());
    for (size_t i = 0; i < a.frameHashes.size(); ++i) ASSERT_EQ(a.frameHashes[i], b.frameHashes[i]) << "frame " << i;
    EXPECT_EQ(a.hash, b.hash);

    HeadlessMatch::Config other = config;
    other.seed = 6;
    EXPECT_NE(HeadlessMatch::run(other).hash, a.hash) << "the seed shapes the match";
}

TEST(WholeMatch, HalfSpeedRunsTheSameTicksOverTwiceTheFrames)
{
    HeadlessMatch::Config full = spreadConfig(2);
    full.gamesPerSet = 1;
    // At half speed a scripted frame lasts two frames: the script is stretched to match.
    HeadlessMatch::Config half = full;
    half.speedFactor = 0.5f;
    half.scriptPeriod = full.scriptPeriod * 2;
    for (HeadlessMatch::ScriptEvent& e : half.script) e.frame *= 2;
    const HeadlessMatch::Result a = HeadlessMatch::run(full, true);
    const HeadlessMatch::Result b = HeadlessMatch::run(half, true);
    ASSERT_TRUE(a.finished && b.finished);
    // The first half-speed frame runs no tick: it shows the state before the first tick.
    std::vector<uint64_t> ticks;
    for (size_t i = 1; i < b.frameHashes.size(); ++i)
        if (b.frameHashes[i] != b.frameHashes[i - 1]) ticks.push_back(b.frameHashes[i]);
    EXPECT_EQ(ticks, a.frameHashes);
    EXPECT_EQ(b.winnerTeam, a.winnerTeam);
}

TEST(WholeMatch, BlazeAndComputerMatchesReachAResult)
{
    const HeadlessMatch::Result blaze = HeadlessMatch::run(spreadConfig(2, 0));
    EXPECT_TRUE(blaze.finished) << HeadlessMatch::describe(blaze);
    EXPECT_TRUE(blaze.winnerTeam == 0 || blaze.winnerTeam == 1);
    EXPECT_GE(blaze.games, 2);

    HeadlessMatch::Config computers = spreadConfig(3);
    computers.computers = 2;
    const HeadlessMatch::Result r = HeadlessMatch::run(computers);
    EXPECT_TRUE(r.finished) << HeadlessMatch::describe(r);
    // The computers play: any of the three may win, but someone does.
    EXPECT_TRUE(r.winnerTeam >= 0 && r.winnerTeam <= 2) << HeadlessMatch::describe(r);
}

TEST(MatchScript, ButtonLettersMapToTheCommandsTheyName)
{
    for (uint8_t command : {Nubi::Input::kCommandLeft, Nubi::Input::kCommandRight, Nubi::Input::kCommandDown,
                            Nubi::Input::kCommandTurnLeft, Nubi::Input::kCommandTurnRight}) {
        const uint16_t word = HeadlessMatch::buttonsFor(command);
        ASSERT_NE(word, 0) << int(command);
        EXPECT_EQ(Nubi::Input::mapButtonWord(word, 0, false), command);
    }
    std::vector<HeadlessMatch::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(HeadlessMatch::parseScript("# comment\n\n5 1 LB  # left and turn\n9 3 0x00f0\n12 1 -\n", events, error));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].frame, 5u);
    EXPECT_EQ(events[0].slot, 1);
    EXPECT_EQ(Nubi::Input::mapButtonWord(events[0].buttons, 0, false),
              Nubi::Input::kCommandLeft | Nubi::Input::kCommandTurnRight);
    EXPECT_EQ(events[1].buttons, 0x00F0);
    EXPECT_EQ(events[2].buttons, 0);
}

TEST(MatchScript, BadLinesAreRefusedWithTheirLineNumber)
{
    const char* bad[] = {
        "1 0",             // missing buttons
        "1 4 L",           // slot out of range
        "1 -1 L",
        "x 0 L",           // frame not a number
        "-3 0 L",
        "99999999999 0 L", // frame too large
        "1 0 Q",           // unknown letter
        "1 0 0x",          // empty hex
        "1 0 0x12345",     // more than 16 bits
        "1 0 0xZZ",
        "1 0 L extra",
    };
    for (const char* line : bad) {
        std::vector<HeadlessMatch::ScriptEvent> events;
        std::string error;
        const std::string text = std::string("0 0 L\n") + line + "\n";
        EXPECT_FALSE(HeadlessMatch::parseScript(text, events, error)) << line;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

} // namespace

} // namespace whole_match_test
