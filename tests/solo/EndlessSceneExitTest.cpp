// Leaving endless play with the reasons that end the scene restores a lone player.

#include "solo/EndlessSceneFixture.h"

#include <gtest/gtest.h>

namespace endless_scene_exit_test {

namespace {

using EndlessSceneExitTest = endless_scene_fixture::EndlessSceneFixture;

} // namespace

TEST_F(EndlessSceneExitTest, LeavingWithReasonsOneTwoAndSixLeavesALonePlayer)
{
    struct Case {
        int reason;
        bool lone;
    } cases[] = {{1, true}, {2, true}, {6, true}, {3, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.reason);
        setUpRun(1);
        ASSERT_TRUE(sceneSwitchStart(6));
        ASSERT_TRUE(runUntilScene(6, 10));
        ASSERT_TRUE(runUntil([] { return loader() && loader()->getState() >= Nubi::P2P::TokoPlayerLoadAsync::kWaitMatch; }, 600));
        ASSERT_FALSE(entryIsEmpty(matchSettings.entries[1])) << "an opponent stands in entry 1";
        scene()->exitMatch(k.reason);
        EXPECT_EQ(matchSettings.playerCount == 1, k.lone);
        EXPECT_EQ(entryIsEmpty(matchSettings.entries[1]), k.lone);
        if (k.lone) {
            // Owner bits 4-6 cleared, bit 3 set.
            EXPECT_EQ(matchSettings.entries[1].slotFlags & 0x78, 0x08);
        }
        stopSystems();
        startSystems();
        beforeTasks = [] { drawListClearHeads(); };
    }
}

} // namespace endless_scene_exit_test
