// The battle history drawn by the real renderer from the game's generated layout: opening
// shows the band, the boxes of the cursor's column in their lanes with their texts, and the
// dimmed match behind; closing removes the scene and its texts. The screen of the opened
// history is kept in the build folder ("battle_history.png") for people to look at.
#include "support/HeadlessUiScreenTest.h"
#include "support/ScreenPng.h"

#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Transform.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/TextWriter.h"
#include "match/MatchSetup.h"
#include "presentation/BattleHistoryTimeline.h"
#include "presentation/ReplayBattleHistoryTask.h"
#include "runtime/FileArchive.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace battle_history_timeline_test {
namespace {

using Task = Nubi::P2P::ReplayBattleHistoryTask;

// 8-byte entries stored downward below the count and the tag 7.
std::vector<uint8_t> regionOf(const std::vector<uint64_t>& entries)
{
    std::vector<uint8_t> region(entries.size() * 8 + 4);
    for (size_t i = 0; i < entries.size(); ++i)
        for (int k = 0; k < 8; ++k) region[region.size() - 4 - 8 * (i + 1) + size_t(k)] = uint8_t(entries[i] >> (8 * k));
    region[region.size() - 4] = uint8_t(entries.size());
    region[region.size() - 2] = 7;
    return region;
}

uint64_t entry(uint32_t delta, uint32_t a, uint32_t kind, uint32_t player, uint32_t b = 0, uint32_t c = 0)
{
    return uint64_t(delta) | uint64_t(a) << 13 | uint64_t(kind) << 27 | uint64_t(player) << 30 | uint64_t(b) << 32 |
           uint64_t(c) << 39;
}

class BattleHistoryTimelineDraw : public HeadlessUiScreenTest {
protected:
    void SetUp() override
    {
        HeadlessUiScreenTest::SetUp();
        matchSetupSolo(1, 2);
    }
    std::vector<int> at(const std::vector<uint8_t>& pixels, int x, int y) const
    {
        const uint8_t* p = &pixels[(size_t(y) * size_t(width_) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }

    int width_ = 0, height_ = 0;
};

TEST_F(BattleHistoryTimelineDraw, OpeningDrawsTheBoxesOfTheCursorsColumnAndClosingRemovesThem)
{
    auto* owner = new TaskBase(1, nullptr);
    auto* task = new Task(owner, nullptr);
    ASSERT_NE(task->timeline, nullptr);
    // Player 1: a 3-chain at frame 600; player 2: a hit of 40 at frame 600; then player 1
    // starts Blaze at frame 900.
    const std::vector<uint8_t> region =
        regionOf({entry(600, 12, 1, 0, 3, 0x5), entry(600, 40, 4, 1), entry(300, 0, 5, 0)});
    task->clearFrom(region.data(), region.size(), 2);
    ASSERT_EQ(task->history.columns().size(), 3u);
    task->setShown(true, 600);
    ASSERT_EQ(task->selected, 1);
    for (int f = 0; f < 40; ++f) frame();
    ASSERT_TRUE(task->timeline->hasScene()) << "the generated layout is drawn";
    EXPECT_EQ(task->displayState, Task::kIdle) << "the opening animation ended";

    const Nubi::P2P::BattleHistoryLayout& placed = task->timeline->placement();
    ASSERT_EQ(placed.used, 5) << "two start boxes, the two boxes at frame 600 and the Blaze box";
    EXPECT_EQ(task->timeline->usedTexts(), 5);
    // The selected column's boxes are at the centre; the texts are the event's time.
    const MessageManager* time = nullptr;
    for (int i = 0; i < placed.used; ++i)
        if (placed.placed[i].selected) {
            EXPECT_EQ(placed.placed[i].shownX, 960);
            time = task->timeline->timeText(i);
        }
    ASSERT_NE(time, nullptr);
    EXPECT_TRUE(time->visible);

    const std::vector<uint8_t> pixels = screenReadTopDown(&width_, &height_);
    ASSERT_EQ(width_, 1920);
    ASSERT_EQ(height_, 1080);
    const std::string shot = std::filesystem::current_path().string() + "/battle_history.png";
    EXPECT_TRUE(screenPngWrite(shot, width_, height_, pixels)) << shot;
    // Right of the centre box's texts, inside the box: the chain box's colour (blue) in the
    // first lane and the hit box's colour (red) in the second.
    const std::vector<int> chain = at(pixels, 960 + 95, 440 - 10);
    const std::vector<int> hit = at(pixels, 960 + 95, 660 - 10);
    EXPECT_GT(chain[2], chain[0] + 60) << chain[0] << "," << chain[1] << "," << chain[2];
    EXPECT_GT(hit[0], hit[2] + 60) << hit[0] << "," << hit[1] << "," << hit[2];

    // A joined group of player 2 running past the right edge, and player 1's last box there:
    // a box beyond the edge stays beyond it rather than stopping at the edge.
    const std::vector<uint8_t> longer = regionOf({entry(600, 12, 1, 0, 3, 0x5), entry(600, 40, 4, 1), entry(300, 0, 5, 0),
                                                  entry(100, 0, 0, 1), entry(20, 5, 2, 1, 2, 3),
                                                  entry(200, 9, 3, 1, 3, 7), entry(200, 0, 7, 0)});
    task->clearFrom(longer.data(), longer.size(), 2);
    task->history.scrollPosition = 350;
    task->timeline->layout(task->history, 1, 1);
    for (int f = 0; f < 2; ++f) frame();
    const std::vector<uint8_t> second = screenReadTopDown(&width_, &height_);
    EXPECT_TRUE(screenPngWrite(std::filesystem::current_path().string() + "/battle_history_groups.png", width_, height_,
                               second));
    // Player 2's chain box at frame 920 stands at x 2010: only its left part shows, from 1895.
    const std::vector<int> cut = at(second, 1900, 660 - 10);
    EXPECT_GT(cut[2], cut[0] + 60) << cut[0] << "," << cut[1] << "," << cut[2];
    const std::vector<int> beforeIt = at(second, 1880, 660 - 10);
    EXPECT_LT(beforeIt[2], 120) << "the lane between the boxes";

    task->setShown(false, 0);
    for (int f = 0; f < 40; ++f) frame();
    EXPECT_FALSE(task->timeline->hasScene());
    EXPECT_EQ(task->shown, 0);
    EXPECT_FALSE(time->visible) << "the texts go with the scene";
    EXPECT_EQ(task->timeline->usedTexts(), 0);
}

TEST_F(BattleHistoryTimelineDraw, TheTimelinePosePlacesBoxesBeyondBothEdgesOnTheSameLine)
{
    // The box's place follows the screen at 19.2 pixels a frame (1920 over frames 0-100),
    // also at the frames of boxes off screen: down to about -56 (x' = -1075) and up to about
    // 109 (x 2094).
    const uint32_t archive = fileOpenArchive("nubi/replay/replay_info.narc", 0, true);
    ASSERT_NE(archive, kArchiveHandleNone);
    auto* owner = new TaskBase(1, nullptr);
    auto* project = new ResFlitmarkProject(owner, archive, 0, 1);
    fileCloseArchive(archive);
    auto* player = new FlitmarkScenePlayer(owner, project, "battle_history");
    Flitmark::LayerHandle row = player->findLayer("ref_btn");
    ASSERT_TRUE(row);
    Flitmark::CastHandle place = flitFindCast(row, "pos_timeline");
    ASSERT_TRUE(place);
    for (float frame : {-56.0f, -20.0f, 0.0f, 50.0f, 100.0f, 104.5f, 109.0f}) {
        FlitmarkScenePlayer::applyPoseToLayer(row, "length_timeline", frame);
        const float x = static_cast<Flitmark::Cast2D*>(place.get())->transform2D()->getPosition().x;
        EXPECT_NEAR(x, 19.2f * frame, 0.01f) << frame;
    }
}

} // namespace
} // namespace battle_history_timeline_test
