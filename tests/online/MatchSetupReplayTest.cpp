// The match settings of a replay playback: kind, rule, player count and the two replay flags
// from a replay header, and the scene that plays it; headers without the replay magic or
// with an impossible player count change nothing.

#include <gtest/gtest.h>

#include "online/MatchSettings.h"
#include "online/ReplayFormat.h"

#include <cstring>

namespace match_setup_replay_test {

namespace {

using Nubi::Replay::ReplayHeader;

ReplayHeader header(uint8_t players, uint8_t sceneKind, uint8_t rule = 1)
{
    ReplayHeader h{};
    h.magic = Nubi::Replay::kReplayMagic;
    h.playerCount = players;
    h.sceneKind = sceneKind;
    h.rule = rule;
    return h;
}

class MatchSetupReplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = matchSettings;
        std::memset(&matchSettings, 0x33, sizeof matchSettings);
    }
    void TearDown() override { matchSettings = saved; }
    MatchSettings saved;
};

TEST_F(MatchSetupReplayTest, ScenesAndSettings)
{
    struct Case {
        uint8_t players, sceneKind;
        int scene;
    };
    for (const Case& c : {Case{2, 2, 6}, Case{3, 2, 23}, Case{4, 0, 20}, Case{1, 1, 9}, Case{1, 2, 6}, Case{4, 2, 23},
                          Case{2, 4, 9}, Case{3, 1, 20}}) {
        std::memset(&matchSettings, 0x33, sizeof matchSettings);
        EXPECT_EQ(matchSettings.matchSetupReplay(header(c.players, c.sceneKind, 0), 1, 0), c.scene)
            << int(c.players) << " players, scene kind " << int(c.sceneKind);
        EXPECT_EQ(matchSettings.matchKind, 3);
        EXPECT_EQ(matchSettings.rule, 0);
        EXPECT_EQ(matchSettings.playerCount, c.players);
        EXPECT_EQ(matchSettings.options[MatchSettings::kListPlaybackOption], 1);
        EXPECT_EQ(matchSettings.options[MatchSettings::kReplayCheckOption], 0);
        // Nothing else changes.
        EXPECT_EQ(matchSettings.sceneKind, 0x33333333);
        EXPECT_EQ(matchSettings.localSlot, 0x33);
        EXPECT_EQ(matchSettings.options[0], 0x33);
        EXPECT_EQ(matchSettings.entries[3].character, 0x33333333);
    }
    matchSettings.matchSetupReplay(header(2, 1, 1), 0, 1);
    EXPECT_EQ(matchSettings.rule, 1);
    EXPECT_EQ(matchSettings.options[MatchSettings::kListPlaybackOption], 0);
    EXPECT_EQ(matchSettings.options[MatchSettings::kReplayCheckOption], 1);
}

// Headers also come from downloads: one that is not a replay's is refused whole.
TEST_F(MatchSetupReplayTest, RefusedHeadersChangeNothing)
{
    ReplayHeader noMagic = header(2, 1);
    noMagic.magic = 0;
    const ReplayHeader cases[] = {noMagic, header(7, 1), header(0, 1), header(5, 2), header(255, 0)};
    for (const ReplayHeader& h : cases) {
        const MatchSettings before = matchSettings;
        EXPECT_EQ(matchSettings.matchSetupReplay(h, 1, 1), 29) << "players " << int(h.playerCount);
        EXPECT_EQ(std::memcmp(&before, &matchSettings, sizeof before), 0);
    }
}

} // namespace

} // namespace match_setup_replay_test
