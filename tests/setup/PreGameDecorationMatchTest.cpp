// From the pre-game settings screen into the match: the stage, skin and music that the
// decoration page drew for its random choices, showed and played are what the 2-player
// match then shows and plays, whether the player set the rows to random on the page or the
// screen drew them on its load.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphic/Fade.h"
#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "presentation/Bg2P.h"
#include "presentation/cNubi2P.h"
#include "rules/RuleOptions.h"
#include "runtime/Clock.h"
#include "runtime/PlayerTable.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "setup/PreGameSettingBg.h"
#include "setup/PreGameSettingTask.h"
#include "setup/RuleResetRequest.h"
#include "support/MenuHarness.h"

namespace pre_game_decoration_match_test {
namespace {

constexpr uint32_t kDecide = 0x1, kStart = 0x8, kRight = 0x10, kLeft = 0x20, kDown = 0x80;
constexpr uint8_t kAllRandom = kDecorationRandomBackground | kDecorationRandomSkin | kDecorationRandomMusic;

struct Case {
    const char* what;
    bool randomBeforeLoad;  // the record is random already; else the page's rows are set to random
    uint32_t seed;
};

class PreGameDecorationMatch : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        savedTable = playerTable;
        savedSystem = soundSystem;
        // Never started: it only keeps the stream the match prepares.
        soundSystem = new SoundSystemXAudio2;
        std::memset(&matchSettings, 0, sizeof matchSettings);
        std::memset(&matchRoster, 0, sizeof matchRoster);
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.count = 1;
        resetRuleOptions(classicRuleOptions);
        resetRuleOptions(blazeRuleOptions);
        ruleResetRequest = 0;
        Nubi::Main::matchReturnSceneId = kSceneNone;
        // Two computers: the match runs to its play without anybody's input.
        matchSetupLocal(1, 2, 2);
    }
    void TearDown() override
    {
        delete soundSystem;
        soundSystem = savedSystem;
        playerTable = savedTable;
        matchSettings = MatchSettings{};
        Nubi::Main::matchReturnSceneId = kSceneNone;
    }

    PlayerTable savedTable{};
    SoundSystemXAudio2* savedSystem = nullptr;
};

TEST_P(PreGameDecorationMatch, TheMatchShowsAndPlaysWhatThePageDrew)
{
    const Case& c = GetParam();
    DecorationSetting& record = playerTable.entries[0].game.decoration[1];
    record.enabled = 1;
    record.voicesOn = 1;
    if (c.randomBeforeLoad) {
        record.flags = kAllRandom;
        record.fieldPattern = record.pieceSkin = -1;
        record.background = -1;
    } else {
        record.flags = 0;
        record.fieldPattern = 3;  // the first stage of the list
        record.pieceSkin = 0;
        record.background = 6;
    }
    record.drawnBackground = record.drawnSkin = -1;
    record.alternate = -1;
    randSeed(c.seed);

    MenuHarness h(SceneId::PreGameSettings, SceneId::CharacterSelect);
    h.createScenes = true;
    sceneHistory.reset(SceneId::MainMenu);
    fadeLevel = -16.0f;
    auto* screen = new PreGameSettingTask(nullptr);
    h.adopt(screen);
    const auto press = [&](uint32_t bits) {
        h.hold(0, bits);
        h.frame();
        h.release(0, bits);
        h.frame();
    };
    const auto step = [&](uint32_t bits) {
        h.pulse(0, bits);
        h.frame();
    };
    const auto onPage = [&](int32_t page) {
        return h.runUntil([&] { return screen->page == page && screen->state == PreGameSettingTask::kInput; }, 200);
    };
    ASSERT_TRUE(onPage(PreGameSettingTask::kMainPage));

    if (!c.randomBeforeLoad) {
        // The decoration button, then each of stage, skin and music stepped left to random.
        for (int n = 0; n < 5 && screen->cursor != 4; ++n) step(kRight);
        ASSERT_EQ(screen->cursor, 4);
        press(kDecide);
        ASSERT_TRUE(onPage(PreGameSettingTask::kDecorationPage));
        for (int item = 0; item < 3; ++item) {
            step(kDown);
            ASSERT_EQ(screen->cursor, item);
            for (int n = 0; n < 60 && screen->decoSelection[item] != -1; ++n) step(kLeft);
            ASSERT_EQ(screen->decoSelection[item], -1) << "row " << item << " shows random";
        }
        press(kStart);
        ASSERT_TRUE(onPage(PreGameSettingTask::kMainPage));
        EXPECT_EQ(record.flags & kAllRandom, kAllRandom);
    }
    // What the page shows behind it once its cover is gone, and what it plays.
    ASSERT_NE(screen->background, nullptr);
    ASSERT_TRUE(h.runUntil([&] { return screen->background->state == PreGameSettingBg::kIdle; }, 200));
    const int shownStage = screen->background->current;
    ASSERT_FALSE(h.music.empty());
    const int32_t playedMusic = h.music.back();
    const int drawnSkin = record.drawnSkin;
    ASSERT_GE(drawnSkin, 0);
    ASSERT_GT(playedMusic, 0) << "a random music is never the no-music entry";

    press(kStart);
    ASSERT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 200));
    ASSERT_EQ(h.sceneRequests.front().scene, SceneId::Match2P);
    // The match scene reads its pictures on the reader threads: a generous limit in time.
    const uint64_t start = msClock();
    bool playing = false;
    while (!playing && msClock() - start < 60000) {
        h.frame();
        playing = Nubi::Main::inGameScene && Nubi::Main::inGameScene->state == Nubi::Main::SceneState::Play;
    }
    ASSERT_TRUE(playing) << "the match did not reach its play";
    auto* scene = dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getSkinId(), drawnSkin);
    ASSERT_NE(Nubi::P2P::bg2P, nullptr);
    EXPECT_EQ(Nubi::P2P::bg2P->index(), shownStage);
    EXPECT_EQ(soundSystem->streams[0].preparedId, playedMusic);
}

const Case kCases[] = {
    {"rows set to random on the page", false, 7},
    {"rows set to random on the page, another draw", false, 4242},
    {"random before the screen loads", true, 7},
    {"random before the screen loads, another draw", true, 4242},
};

INSTANTIATE_TEST_SUITE_P(Picks, PreGameDecorationMatch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.randomBeforeLoad ? "BeforeLoad" : "OnPage") +
                                    std::to_string(info.param.seed);
                         });

} // namespace
} // namespace pre_game_decoration_match_test
