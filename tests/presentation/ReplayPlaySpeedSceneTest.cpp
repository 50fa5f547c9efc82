// The replay play-speed display inside the drawn 2-player scene: it draws only while the match
// scene, the scene's effect dispatcher and the replay player all exist.
#include "DrawnSceneFixture.h"

#include "match/ReplayPlayer.h"
#include "presentation/ReplayPlaySpeed2P.h"

#include <gtest/gtest.h>

namespace replay_play_speed_scene_test {
namespace {

namespace Replay = Nubi::Replay;
using Nubi::P2P::ReplayPlaySpeed2P;

class ReplayPlaySpeedInScene : public DrawnSceneFixture {};

TEST_F(ReplayPlaySpeedInScene, DrawsOnlyWithTheSceneItsEffectDispatcherAndTheReplayPlayer)
{
    startDrawnMatch(2);
    Nubi::Manager* manager = scene->getManager();
    ASSERT_NE(manager, nullptr);
    Nubi::Effect::Base* dispatcher = manager->getEffectDispatcher();
    ASSERT_NE(dispatcher, nullptr);
    // An idle replay player (no replay started) is enough for the display to read its speed.
    auto* player = new Replay::Player(scene, kArchiveHandleNone);
    ASSERT_EQ(Replay::replayPlayer, player);
    auto* display = new ReplayPlaySpeed2P(scene);

    struct Case {
        const char* what;
        bool scene, dispatcher, player;
        bool drawn;
    };
    const Case cases[] = {
        {"all three", true, true, true, true},
        {"no effect dispatcher", true, false, true, false},
        {"no replay player", true, true, false, false},
        {"no match scene", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Nubi::P2P::nubi2PScene = c.scene ? scene : nullptr;
        manager->setEffectDispatcher(c.dispatcher ? dispatcher : nullptr);
        Replay::replayPlayer = c.player ? player : nullptr;
        // A banner at full alpha is drawn whether the match runs or not.
        display->bannerAlpha = ReplayPlaySpeed2P::kFull;
        g.rects.clear();
        display->draw();
        Nubi::P2P::nubi2PScene = scene;
        manager->setEffectDispatcher(dispatcher);
        Replay::replayPlayer = player;
        if (c.drawn) EXPECT_FALSE(g.rects.empty());
        else EXPECT_TRUE(g.rects.empty());
    }
}

} // namespace
} // namespace replay_play_speed_scene_test
