// The replay play-speed display inside the drawn 2-player scene: it draws only while the match
// scene, the scene's effect dispatcher and the replay player all exist, and a watched game's
// end neither brings its banner back nor takes its marks away.
#include "DrawnSceneFixture.h"

#include "match/HeadlessMatch.h"
#include "match/InGameScene.h"
#include "match/NubiManager.h"
#include "match/ReplayPlayer.h"
#include "match/ReplayRecord.h"
#include "online/ReplayFormat.h"
#include "presentation/ReplayPlaySpeed2P.h"
#include "rules/RuleOptions.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

#include <gtest/gtest.h>

#include <vector>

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

// A watched set: the display the scene made is drawn once after every frame. At the frame a
// game is decided the viewer picks another speed: its marks fade in and are held through the
// game's end (decided, settling, stopped: the match has started all the while) and the
// banner, faded out since the start, stays away. Only a match being set up (run state 0)
// brings it back.
class ReplayPlaySpeedOfAWatchedSet : public WatchedSetFixture {
protected:
    static ReplayPlaySpeed2P* sceneDisplay()
    {
        TaskBase* s = Nubi::Main::inGameScene;
        for (TaskBase::Work* w = s ? s->firstWork : nullptr; w; w = static_cast<TaskBase::Work*>(w->nextLink))
            if (auto* d = dynamic_cast<ReplayPlaySpeed2P*>(w)) return d;
        return nullptr;
    }
    static Nubi::Manager* manager() { return Nubi::Main::inGameScene ? Nubi::Main::inGameScene->getManager() : nullptr; }
    bool bannerDrawn() const
    {
        for (const auto& r : g.rects)
            if (r.w == 1024 && r.h == 88) return true;
        return false;
    }
    // One frame of the scene, then the display's draw of it.
    void step(ReplayPlaySpeed2P* display)
    {
        frame();
        g.rects.clear();
        display->draw();
    }

};

TEST_F(ReplayPlaySpeedOfAWatchedSet, TheBannerStaysAwayAndNewMarksShowThroughAGamesEnd)
{
    const std::vector<uint8_t> block = recordScriptedSet(2, 71);
    ASSERT_EQ(Replay::validateReplay(block.data(), block.size()), Replay::ReplayCheck::Ok);
    matchSettings = MatchSettings{};
    matchSettings.matchKind = MatchKind::Replay;
    Replay::setReplayToPlay(block.data(), static_cast<uint32_t>(block.size()));
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 60 * 20));
    ReplayPlaySpeed2P* display = sceneDisplay();
    ASSERT_NE(display, nullptr);
    Replay::Player* player = Replay::replayPlayer;
    ASSERT_NE(player, nullptr);
    player->speedIndex = Replay::Player::kSpeedIndexMax;
    for (int f = 0; f < 40; ++f) step(display);
    ASSERT_FALSE(bannerDrawn()) << "faded out while the game runs";

    Nubi::Manager* m = manager();
    ASSERT_TRUE(m && m->isRunning());
    for (int f = 0; f < 60 * 60 * 10 && m->isRunning(); ++f) step(display);
    ASSERT_TRUE(m->isDecided()) << "the first game ends";
    player->speedIndex = 0;
    bool seen[Nubi::Manager::kStateStopped + 1] = {};
    // Per run state, the frames that drew the banner, and those of the fade-in and the hold
    // (31 + 60 frames) that showed no marks.
    int banner[Nubi::Manager::kStateStopped + 1] = {}, noMarks[Nubi::Manager::kStateStopped + 1] = {};
    for (int f = 0; f < 600 && Nubi::Main::inGameScene && manager() == m && m->isDecided(); ++f) {
        g.rects.clear();
        display->draw();
        const int state = m->getState();
        seen[state] = true;
        banner[state] += bannerDrawn() ? 1 : 0;
        noMarks[state] += f < 31 + 60 && display->labelAlpha == 0 ? 1 : 0;
        frame();
    }
    for (int state = Nubi::Manager::kStateDecided; state <= Nubi::Manager::kStateStopped; ++state) {
        EXPECT_EQ(banner[state], 0) << "frames of run state " << state << " with the banner";
        EXPECT_EQ(noMarks[state], 0) << "frames of run state " << state << " without the new marks";
    }
    EXPECT_TRUE(seen[Nubi::Manager::kStateDecided]);
    EXPECT_TRUE(seen[Nubi::Manager::kStateSettling]);
}

} // namespace
} // namespace replay_play_speed_scene_test
