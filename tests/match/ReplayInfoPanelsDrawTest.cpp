// The replay's profile panels drawn by the real renderer from the game's generated layout:
// each player's panel under its field in the player's colours, with its texts over it. The
// screen is kept in the build folder ("replay_info_panels.png") for people to look at.
#include "runtime/SceneId.h"
#include "support/HeadlessUiScreenTest.h"
#include "support/ScreenPng.h"

#include "graphic/TextWriter.h"
#include "match/ReplayInfoDisp.h"
#include "match/MatchSetup.h"
#include "online/ReplayFormat.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace replay_info_panels_draw_test {
namespace {

namespace Replay = Nubi::Replay;

class ReplayInfoPanelsDraw : public HeadlessUiScreenTest {
protected:
    void SetUp() override
    {
        HeadlessUiScreenTest::SetUp();
        matchSetupLocal(1, 2, 0);
    }
};

TEST_F(ReplayInfoPanelsDraw, EachPlayersPanelSitsUnderItsFieldInItsColours)
{
    Replay::ReplayHeader h{};
    h.magic = Replay::kReplayMagic;
    h.version = Replay::kReplayVersion;
    h.sceneKind = SceneKind::Versus;
    h.playerCount = 2;
    for (int i = 0; i < 2; ++i) {
        h.players[i].rating = static_cast<uint16_t>(1200 + 300 * i);
        h.players[i].homeRegion = static_cast<uint8_t>(3 + i);
        h.players[i].league = 2;
        h.players[i].rankingA = 40u + i;
        h.players[i].rankingB = 7u + i;
    }
    auto* owner = new TaskBase(1, nullptr);
    auto* d = new Replay::InfoDispTask(owner);
    d->setup(reinterpret_cast<const uint8_t*>(&h), nullptr);
    ASSERT_NE(d->project, nullptr);
    ASSERT_TRUE(d->controls[0]->isBound()) << "the generated layout has the panel layer";
    ASSERT_NE(d->font, nullptr) << "the network popups' font";
    d->show(true);
    for (int f = 0; f < 30; ++f) frame();
    EXPECT_EQ(d->controls[0]->animState, Replay::LayerControlReplayInfo::kLooping);

    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = screenReadTopDown(&width, &height);
    ASSERT_EQ(width, 1920);
    ASSERT_EQ(height, 1080);
    EXPECT_TRUE(screenPngWrite(std::filesystem::current_path().string() + "/replay_info_panels.png", width, height,
                               pixels));
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // Player 1's panel is centred at (378, 792), player 2's at (1354, 792). Left in each
    // panel's first cell, clear of its label and text: the frame colour of the player
    // (blue for player 1, rose for player 2).
    const std::vector<int> first = at(378 - 117, 792 - 10);
    const std::vector<int> second = at(1354 - 117, 792 - 10);
    EXPECT_GT(first[2], first[0] + 60) << first[0] << "," << first[1] << "," << first[2];
    EXPECT_GT(second[0], second[2] + 40) << second[0] << "," << second[1] << "," << second[2];
    // The rating text is centred on its cast and drawn in the cast's ink, over the panel.
    const Replay::LayerControlReplayInfo& panel = *d->controls[0];
    EXPECT_EQ(panel.texts[1].alignH, 1);
    EXPECT_EQ(panel.texts[1].color, 0x1C2133FFu);
    EXPECT_FALSE(panel.writers[1]->isHidden());
}

} // namespace
} // namespace replay_info_panels_draw_test
