// Leaving endless play with the reasons that end the scene restores a lone player.

#include "solo/EndlessSceneFixture.h"

#include <gtest/gtest.h>

namespace endless_scene_exit_test {

namespace {

using EndlessSceneExitTest = endless_scene_fixture::EndlessSceneFixture;

} // namespace

TEST_F(EndlessSceneExitTest, LeavingWithReasonsOneTwoAndSixLeavesALonePlayer)
{
    setUpRun(1);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Endless));
    ASSERT_TRUE(runUntilScene(SceneId::Endless, 10));
    // The null check comes first because loader() returns null until the scene has a loader child,
    // and the >= also accepts a state past kWaitMatch.
    ASSERT_TRUE(runUntil([] { return loader() && loader()->getState() >= Nubi::P2P::TokoPlayerLoadAsync::kWaitMatch; }, 600));
    // Kept by value, since the loop empties the live entry.
    const MatchEntry opponent = matchSettings.entries[1];
    ASSERT_FALSE(entryIsEmpty(opponent)) << "an opponent stands in entry 1";
    struct Case {
        int reason;
        bool lone;
    } cases[] = {{3, false}, {1, true}, {2, true}, {6, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.reason);
        // Entry and count are put back before each exit; otherwise reason 2 would pass on what
        // reason 1 left behind.
        matchSettings.entries[1] = opponent;
        matchSettings.playerCount = 2;
        scene()->exitMatch(k.reason);
        // Comparing with k.lone tests both ways: reason 3 must keep the opponent and a count other
        // than 1.
        EXPECT_EQ(matchSettings.playerCount == 1, k.lone);
        EXPECT_EQ(entryIsEmpty(matchSettings.entries[1]), k.lone);
        // Owner bits 4-6 cleared, bit 3 set.
        if (k.lone) { EXPECT_EQ(matchSettings.entries[1].slotFlags & 0x78, 0x08); }
    }
}

} // namespace endless_scene_exit_test
