// The result waits of a match scene: who may cut them short with decide or start, and the
// sound the skip makes.

#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "online/MatchSettings.h"
#include "platform/AssetReport.h"
#include "runtime/Input.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <cstring>

namespace scene_wait_skip_test {

namespace {

using namespace Nubi::Main;

constexpr int kSeSkip = 72;

class SkipSounds : public AssetLookupRecorder {
public:
    SkipSounds() : previous_(assetLookupRecorder) { assetLookupRecorder = this; }
    ~SkipSounds() override { assetLookupRecorder = previous_; }
    void lookup(const AssetLookup& l) override
    {
        if (l.kind == AssetLookupKind::Sound && l.index == kSeSkip) ++times;
    }
    int times = 0;

private:
    AssetLookupRecorder* previous_;
};

struct SkipCase {
    const char* what;
    int sceneKind;
    int matchKind;
    int computers;      // of the two entries, the last ones are computers
    int menuPlayer;     // menuInputPlayer
    int pressedRecord;  // the input record whose trigger has decide (-1: none)
    uint8_t voicesOn;   // the local player's voices switch for the match's rule
    bool skips;
    bool sounds;
};

const SkipCase kCases[] = {
    {"the menu player skips a versus result", SceneKind::Versus, MatchKind::Ordinary, 0, 0, 0, 1, true, true},
    {"the other person of a versus does not", SceneKind::Versus, MatchKind::Ordinary, 0, 0, 1, 1, false, false},
    {"the voices switch off mutes the skip", SceneKind::Versus, MatchKind::Ordinary, 0, 0, 0, 0, true, false},
    {"a replay's skip always sounds", SceneKind::Versus, MatchKind::Replay, 0, 0, 0, 0, true, true},
    {"the attract demo's skip always sounds", SceneKind::AttractDemo, MatchKind::Ordinary, 2, 0, 0, 0, true, true},
    {"any person of the roster skips", SceneKind::Roster, MatchKind::Ordinary, 0, 0, 1, 1, true, true},
    {"a roster computer's record does not", SceneKind::Roster, MatchKind::Ordinary, 1, 0, 1, 1, false, false},
    {"a roster of computers: any record", SceneKind::Roster, MatchKind::Ordinary, 2, 0, 3, 1, true, true},
    {"a roster replay: the recorded local slot", SceneKind::Roster, MatchKind::Replay, 0, 0, 1, 1, true, true},
    {"a roster replay: not another record", SceneKind::Roster, MatchKind::Replay, 0, 0, 2, 1, false, false},
    {"nobody pressed", SceneKind::Roster, MatchKind::Ordinary, 0, 0, -1, 1, false, false},
};

class WaitOrSkip : public ::testing::TestWithParam<SkipCase> {
protected:
    void SetUp() override
    {
        taskSystemInit();
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
        savedVoices_[0] = playerTable.entries[0].game.decoration[0].voicesOn;
        savedVoices_[1] = playerTable.entries[0].game.decoration[1].voicesOn;
    }
    void TearDown() override
    {
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
        playerTable.entries[0].game.decoration[0].voicesOn = savedVoices_[0];
        playerTable.entries[0].game.decoration[1].voicesOn = savedVoices_[1];
        menuInputPlayer = 0;
        taskSystemInit();
    }
    uint8_t savedVoices_[2] = {};
};

TEST_P(WaitOrSkip, DecideCutsTheWaitShortForThePlayersItBelongsTo)
{
    const SkipCase& c = GetParam();
    matchSetupLocal(1, 2, c.computers);
    // The records are not the slots: the person of slot 1 plays on record 1, the local slot is 1.
    matchSettings.entries[0].inputSlot = 0;
    matchSettings.entries[1].inputSlot = 1;
    matchSettings.localSlot = 1;
    matchSettings.sceneKind = c.sceneKind;
    playerTable.entries[0].game.decoration[decorationRecordOfRule(matchSettings.rule)].voicesOn = c.voicesOn;
    menuInputPlayer = c.menuPlayer;
    auto* scene = new HeadlessScene(nullptr);
    // A replay's kind is the scene's own (the replay to play is not needed for the wait).
    scene->matchKind = c.matchKind;
    scene->waitFrames = 50;
    if (c.pressedRecord >= 0) ::Input::inputPlayerStates[c.pressedRecord].trigger = 0x0001;
    SkipSounds sounds;
    EXPECT_EQ(scene->waitOrSkip(), c.skips) << c.what;
    EXPECT_EQ(sounds.times, c.sounds ? 1 : 0) << c.what;
    EXPECT_EQ(scene->waitFrames, 49) << "the wait counts down either way";
    // Start (key 7) skips as decide does; with the games skipped nothing does.
    if (c.skips) {
        ::Input::inputPlayerStates[c.pressedRecord].trigger = 0x0008;
        EXPECT_TRUE(scene->waitOrSkip()) << c.what;
        scene->skipGames = 1;
        EXPECT_FALSE(scene->waitOrSkip()) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitOrSkip, ::testing::ValuesIn(kCases));

TEST(WaitOrSkipEnd, TheWaitEndsOnTheFrameItReachesZero)
{
    taskSystemInit();
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    matchSetupLocal(1, 2, 0);
    auto* scene = new HeadlessScene(nullptr);
    scene->waitFrames = 2;
    EXPECT_FALSE(scene->waitOrSkip());
    EXPECT_TRUE(scene->waitOrSkip());
    EXPECT_EQ(scene->waitFrames, 0);
    taskSystemInit();
}

} // namespace

} // namespace scene_wait_skip_test
