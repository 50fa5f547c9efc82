// A match of computers only, recorded as the attract mode and the replay tools record one:
// both rule families end with a menu and a replay block. A Blaze match of computers once
// never ended: a player whose offset came back with nothing to offset had its gauge's
// pending level raised but never its level, and its field waited for the level for ever.

#include "match/InGameScene.h"
#include "match/ReplayRecord.h"
#include "match/MatchSetup.h"
#include "online/ReplayFormat.h"
#include "runtime/Input.h"
#include "runtime/Random.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace blaze_computer_replay_test {

namespace {

// Record a match of two computers of a strength; the frames it took (limit when it did not
// end) and the replay block.
int recordComputerMatch(int rule, int strength, uint32_t seed, int limit, std::vector<uint8_t>& block)
{
    taskSystemInit();
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    matchSetupLocal(rule, 2, 2);
    for (int slot = 0; slot < 2; ++slot) {
        MatchEntry& e = matchSettings.entries[slot];
        e.slotFlags = static_cast<uint16_t>((e.slotFlags & ~kSlotKindMask) | 2);
        e.comFlags = static_cast<uint16_t>(strength * 4);
    }
    matchSettings.matchKind = MatchKind::Ordinary;
    matchSettings.entryScreen = 1;
    randSeed(seed);
    auto* scene = new Nubi::Main::HeadlessScene(nullptr);
    int frames = 0;
    for (; frames < limit && !(scene->state == Nubi::Main::SceneState::Menu && scene->menu.open); ++frames) {
        taskManagerUpdate();
        taskDeleteDead();
    }
    block.clear();
    if (Nubi::Replay::Record* r = Nubi::Replay::Record::instance(); r && r->replayData())
        block.assign(r->replayData(), r->replayData() + r->replaySize());
    taskSystemTerm();
    matchSettings = MatchSettings{};
    return frames;
}

} // namespace

TEST(BlazeComputerReplay, ComputerMatchesOfBothFamiliesEndAndRecord)
{
    struct Case {
        int rule;
        int strength;
        uint32_t seed;
    };
    const Case cases[] = {{0, 3, 4242}, {0, 7, 4242}, {0, 1, 47}, {1, 3, 4242}};
    for (const Case& c : cases) {
        std::vector<uint8_t> block;
        const int limit = 200000;
        const int frames = recordComputerMatch(c.rule, c.strength, c.seed, limit, block);
        EXPECT_LT(frames, limit) << "rule " << c.rule << " strength " << c.strength;
        ASSERT_EQ(block.size(), Nubi::Replay::kReplayBytes) << "rule " << c.rule << " strength " << c.strength;
        EXPECT_EQ(Nubi::Replay::validateReplay(block.data(), block.size()), Nubi::Replay::ReplayCheck::Ok);
    }
}

} // namespace blaze_computer_replay_test
