// A match's outcome follows from its seed and its inputs alone: a whole set of computers
// played in the drawn match scene (every effect, cut-in and idle sprite drawing from the
// process generator), the same set played by the headless match from the seed the drawn one
// recorded, and the drawn set's replay played back all end every game with the same state.
#include "DrawnSceneFixture.h"

#include "match/GameHash.h"
#include "match/HeadlessMatch.h"
#include "match/InGameScene.h"
#include "match/NubiManager.h"
#include "match/ReplayPlayer.h"
#include "match/ReplayRecord.h"
#include "online/ReplayFormat.h"
#include "rules/RuleOptions.h"
#include "runtime/SceneId.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace drawn_match_outcome_test {
namespace {

namespace Replay = Nubi::Replay;

struct Case {
    int rule;     // 0 Blaze, 1 classic
    int players;  // all computers
};

// Computers of unlike strength, so that games end soon and not always the same way.
constexpr int kLevels[4] = {8, 7, 9, 6};

std::string hex(const std::vector<uint64_t>& hashes)
{
    std::string s;
    for (uint64_t h : hashes) {
        char text[20];
        std::snprintf(text, sizeof text, " %016llx", static_cast<unsigned long long>(h));
        s += text;
    }
    return s;
}

// The entries HeadlessMatch makes of its levels: slot kind 2 and the level as the variant.
void setComputers(int rule, int players)
{
    matchSetupLocal(rule, players, players);
    for (int slot = 0; slot < players; ++slot) {
        MatchEntry& e = matchSettings.entries[slot];
        e.inputSlot = static_cast<uint8_t>(slot);
        e.slotFlags = static_cast<uint16_t>((e.slotFlags & ~kSlotKindMask) | 2);
        e.comFlags = static_cast<uint16_t>(kLevels[slot] * 4);
    }
    matchSettings.entryScreen = 1;
}

class DrawnMatchOutcome : public DrawnSceneFixture {
protected:
    void TearDown() override
    {
        DrawnSceneFixture::TearDown();
        blazeRuleOptions.gamesToWin = savedWins[0];
        classicRuleOptions.gamesToWin = savedWins[1];
    }

    // Frames of a scene until its set is decided and the result menu opens; each game's hash
    // is taken on the frame its manager stops.
    template <typename Frame>
    std::vector<uint64_t> playSet(Frame&& step, int limit)
    {
        std::vector<uint64_t> hashes;
        bool wasStopped = false;
        for (int f = 0; f < limit; ++f) {
            step(f);
            Nubi::Main::Base* scene = Nubi::Main::inGameScene;
            Nubi::Manager* manager = scene ? scene->getManager() : nullptr;
            const bool stopped = manager && manager->isStopped();
            if (stopped && !wasStopped) hashes.push_back(Nubi::hashGame(*manager));
            wasStopped = stopped;
            if (scene && scene->state == Nubi::Main::SceneState::Menu && scene->menu.open) {
                reachedMenu = true;
                break;
            }
        }
        return hashes;
    }

    bool reachedMenu = false;
    const uint8_t savedWins[2] = {blazeRuleOptions.gamesToWin, classicRuleOptions.gamesToWin};
};

TEST_F(DrawnMatchOutcome, ASetPlaysTheSameDrawnHeadlessAndInItsReplay)
{
    // Sets of three games at least: each game after the first starts where the one before left
    // the match, and the drawn form had shown its effects and result windows meanwhile.
    blazeRuleOptions.gamesToWin = 3;
    classicRuleOptions.gamesToWin = 3;
    const Case cases[] = {{1, 2}, {0, 2}, {1, 4}, {0, 4}};
    for (const Case& c : cases) {
        const std::string what = "rule " + std::to_string(c.rule) + ", " + std::to_string(c.players) + " players";
        SCOPED_TRACE(what);
        stopSystems();
        startSystems();
        setPresentGfx(&g);
        randSeed(0x5EED0000u + static_cast<uint32_t>(c.rule * 4 + c.players));
        setComputers(c.rule, c.players);
        ASSERT_TRUE(sceneSwitchStart(c.players > 2 ? SceneId::Match8P : SceneId::Match2P));

        // Drawn: the result windows are passed as a player would pass them.
        reachedMenu = false;
        const std::vector<uint64_t> drawn = playSet(
            [this](int f) {
                Nubi::Main::Base* scene = Nubi::Main::inGameScene;
                if (scene && scene->state == Nubi::Main::SceneState::ResultWindows && f % 30 == 0)
                    pressOnce(menuInputPlayer, ::Input::kButtonKey0);
                frame();
            },
            60 * 60 * 30);
        ASSERT_TRUE(reachedMenu) << "the drawn set ended";
        ASSERT_GE(drawn.size(), 3u) << "first to three wins";
        Replay::Record* record = Replay::Record::instance();
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->replayData(), nullptr);
        const std::vector<uint8_t> block(record->replayData(), record->replayData() + record->replaySize());
        ASSERT_EQ(Replay::validateReplay(block.data(), block.size()), Replay::ReplayCheck::Ok);
        const auto& replay = *reinterpret_cast<const Replay::ReplayBlock*>(block.data());
        ASSERT_EQ(replay.header.gameCount, drawn.size());

        // Headless, from the first game's seed.
        Nubi::HeadlessMatch::Config config;
        config.rule = c.rule;
        config.players = c.players;
        config.computers = c.players;
        config.seed = Replay::replayGameEntry(replay, 0).seed;
        config.frameLimit = 60 * 60 * 30;  // as long as the drawn set was given
        for (int slot = 0; slot < c.players; ++slot) config.comLevels[slot] = kLevels[slot];
        stopSystems();
        setPresentGfx(nullptr);
        setComputers(c.rule, c.players);
        const Nubi::HeadlessMatch::Result headless = Nubi::HeadlessMatch::run(config);
        EXPECT_TRUE(headless.finished);
        EXPECT_EQ(headless.gameHashes, drawn) << "drawn:   " << hex(drawn) << "\nheadless:" << hex(headless.gameHashes);

        // The drawn set's replay, played back.
        stopSystems();
        matchSettings.matchKind = MatchKind::Replay;
        Replay::setReplayToPlay(block.data(), static_cast<uint32_t>(block.size()));
        new Nubi::Main::HeadlessScene(nullptr);
        reachedMenu = false;
        const std::vector<uint64_t> played = playSet(
            [](int) {
                taskManagerUpdate();
                taskDeleteDead();
            },
            60 * 60 * 30);
        Replay::setReplayToPlay(nullptr, 0);
        matchSettings = MatchSettings{};
        EXPECT_TRUE(reachedMenu) << "the replay ended";
        EXPECT_EQ(played, drawn) << "drawn:   " << hex(drawn) << "\nreplayed:" << hex(played);
    }
}

} // namespace
} // namespace drawn_match_outcome_test
