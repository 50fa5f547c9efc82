// A single arcade play in the endless scene: how each way a game of it ends goes on - a new
// game, or the finish before the result - with the finish cut-in and the sounds each way
// takes (a life lost, the time up, the finish's fanfare).

#include "graphic/Flitmark/Allocator.h"
#include "match/ArcadeRules.h"
#include "presentation/CutIn2P.h"
#include "solo/EndlessSceneFixture.h"

#include "platform/AssetReport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace single_play_ending_test {

namespace {

using Nubi::Main::ArcadePlatform;
using Nubi::Main::ArcadeRules;
using Nubi::Main::ArcadeSettings;
using Nubi::Main::SceneState;

constexpr int kSeLifeDown = 156;
constexpr int kSeTimeUp = 158;
constexpr int kSeFinish = 58;
constexpr float kPlentyOfTime = ArcadeRules::kSingleModeFrames;
// Runs out well inside the 120 frames a lost game waits.
constexpr float kAlmostNoTime = 30.0f;

// Free play that never closes: a continue would be offered at once.
struct FreePlay : ArcadePlatform {
    bool isFreePlay() override { return true; }
    bool isGameCostEnough(int32_t) override { return true; }
    int32_t credit() override { return 0; }
    int32_t remain() override { return 0; }
    int32_t coinToCredit() override { return 1; }
    bool timeToClosing(uint32_t*) override { return false; }
    bool continuePlay() override { return true; }
};

// The sound effects asked for while it is installed.
class SoundCount : public AssetLookupRecorder {
public:
    SoundCount() : previous_(assetLookupRecorder) { assetLookupRecorder = this; }
    ~SoundCount() override { assetLookupRecorder = previous_; }
    void lookup(const AssetLookup& l) override
    {
        if (l.kind == AssetLookupKind::Sound) ids_.push_back(l.index);
    }
    int times(int id) const
    {
        int n = 0;
        for (int i : ids_) n += i == id;
        return n;
    }

private:
    AssetLookupRecorder* previous_;
    std::vector<int> ids_;
};

// How a game of the play ends.
enum class End {
    LostWithLivesAndTime,  // the player's field tops out, lives and time are left
    LostTheLastLife,       // the player's field tops out on the last life
    LostAsTheTimeRunsOut,  // the player's field tops out and the time runs out meanwhile
    TimeUpInPlay,          // the time runs out while the game is played
};

struct Ending {
    const char* name;
    End end;
    int lives;          // lives when the game ends
    int finishCutIns;   // finish cut-ins shown
    int lifeDown;       // sound 156: a life is lost
    int timeUp;         // sound 158: the time is up
    int finish;         // sound 58: the finish's fanfare
    bool newGame;       // a new endless game follows in the scene (else the finish state)
};

const Ending kEndings[] = {
    {"LostWithLivesAndTime", End::LostWithLivesAndTime, 3, 0, 1, 0, 0, true},
    {"LostTheLastLife", End::LostTheLastLife, 1, 1, 1, 0, 0, false},
    {"LostAsTheTimeRunsOut", End::LostAsTheTimeRunsOut, 3, 1, 1, 1, 1, false},
    {"TimeUpInPlay", End::TimeUpInPlay, 3, 1, 0, 1, 1, false},
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class SinglePlayEnding : public endless_scene_fixture::EndlessSceneFixture,
                         public ::testing::WithParamInterface<Ending> {
protected:
    void SetUp() override
    {
        // The cut-in layouts are made with the game's own UI allocator, as at start-up.
        previousAllocator_ = Flitmark::setAllocator(&Flitmark::gameMemAllocator());
        EndlessSceneFixture::SetUp();
    }
    void TearDown() override
    {
        Nubi::Main::arcadePlay = nullptr;
        EndlessSceneFixture::TearDown();
        Flitmark::setAllocator(previousAllocator_);
    }

    // A paid single play of the classic rule in its first game, played.
    bool startPlay(int lives)
    {
        setUpRun(1);
        settings_.minutesPerLife = 1;
        settings_.livesPerContinue = 3;
        rules_.emplace(platform_, settings_);
        rules_->beginPlay(lives, ArcadeRules::Mode::Single);
        Nubi::Main::arcadePlay = &*rules_;
        if (!sceneSwitchStart(SceneId::Endless)) return false;
        if (!runUntil([] { return scene() && scene()->state == SceneState::Play && scene()->getManager() &&
                                  scene()->getManager()->getMatchPlayer(0) &&
                                  scene()->getManager()->getMatchPlayer(0)->isPlaying(); },
                      60 * 20))
            return false;
        return true;
    }

    // Frames until `done`, counting the finish cut-ins that come up meanwhile (a new one
    // replaces a running one).
    bool watch(const std::function<bool()>& done, int limit)
    {
        return runUntil(
            [&] {
                Nubi::P2P::CutIn2P* cutIns = Nubi::P2P::cutIn2PInstance;
                TaskBase* task = cutIns ? cutIns->finishTask() : nullptr;
                if (task && task != lastFinish_) ++finishCutIns_;
                lastFinish_ = task;
                return done();
            },
            limit);
    }

    Flitmark::MemoryAllocator* previousAllocator_ = nullptr;
    FreePlay platform_;
    ArcadeSettings settings_;
    std::optional<ArcadeRules> rules_;
    int finishCutIns_ = 0;
    TaskBase* lastFinish_ = nullptr;
};

} // namespace

TEST_P(SinglePlayEnding, GoesOnWithTheCutInAndSoundsOfItsWay)
{
    const Ending& c = GetParam();
    ASSERT_TRUE(startPlay(c.lives));
    Nubi::Main::Base* s = scene();
    const int sets = s->setsStarted;
    ASSERT_NE(Nubi::P2P::cutIn2PInstance, nullptr);
    SoundCount sounds;

    if (c.end == End::TimeUpInPlay) {
        rules_->playTimer = kAlmostNoTime;
    } else {
        rules_->playTimer = kPlentyOfTime;
        s->getManager()->getMatchPlayer(0)->loseField();
        ASSERT_TRUE(watch([s] { return s->state == SceneState::SingleLossWait; }, 60 * 20));
        if (c.end == End::LostAsTheTimeRunsOut) rules_->playTimer = kAlmostNoTime;
    }

    if (c.newGame) {
        // A new endless game in the same scene.
        ASSERT_TRUE(watch([&] { return s->state == SceneState::Leaving || s->state == SceneState::Finish; }, 60 * 20));
        EXPECT_EQ(s->state, SceneState::Leaving);
        EXPECT_EQ(s->exitReason, 0);
        ASSERT_TRUE(watch([&] { return s->setsStarted == sets + 1 && s->state == SceneState::Play; }, 60 * 20));
        EXPECT_EQ(scene(), s);
        EXPECT_EQ(rules_->lives, c.lives - 1);
    } else {
        ASSERT_TRUE(watch([&] { return s->state == SceneState::Finish; }, 60 * 20));
        // The finish stands for its wait (nobody presses), then the result follows.
        ASSERT_TRUE(watch([&] { return s->state != SceneState::Finish; }, 60 * 10));
        EXPECT_EQ(s->setsStarted, sets) << "no new game";
        EXPECT_EQ(rules_->lives, c.lifeDown ? c.lives - 1 : c.lives);
    }
    EXPECT_EQ(finishCutIns_, c.finishCutIns);
    EXPECT_EQ(sounds.times(kSeLifeDown), c.lifeDown);
    EXPECT_EQ(sounds.times(kSeTimeUp), c.timeUp);
    EXPECT_EQ(sounds.times(kSeFinish), c.finish);
}

INSTANTIATE_TEST_SUITE_P(Endings, SinglePlayEnding, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& i) { return std::string(i.param.name); });

} // namespace single_play_ending_test
