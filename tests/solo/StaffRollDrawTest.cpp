// The staff roll drawn by the real renderer from the game's generated assets, in its first
// section: the stage background behind, the character picture on its panel at the left. The
// screen is kept in the build folder ("staff_roll.png") for people to look at.
#include "support/HeadlessUiScreenTest.h"
#include "support/ScreenPng.h"
#include "support/StaffRollReads.h"

#include "graphic/Fade.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "runtime/FileArchive.h"
#include "runtime/Scene.h"
#include "runtime/shell/SceneTable.h"
#include "solo/AdventureStaffRoll.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace staff_roll_draw_test {
namespace {

using Adventure::StaffRoll::AdventureStaffRoll;
using Adventure::StaffRoll::staffRollInstance;

class StaffRollDraw : public HeadlessUiScreenTest {
protected:
    // One update as the frame loop runs it, without drawing; the reads under way are waited
    // for, as a frame at the game's pace would give them time.
    void step()
    {
        if (staffRollInstance) staffRollFinishReads(staffRollInstance->loader);
        filePumpRequests();
        taskManagerUpdate();
        taskDeleteDead();
        drawListClearHeads();
    }
    // The RGB of a screen pixel.
    static std::vector<int> at(const std::vector<uint8_t>& pixels, int width, int x, int y)
    {
        const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
};

TEST_F(StaffRollDraw, StaffRollFirstSectionShowsItsBackgroundAndPicture)
{
    currentSceneId = SceneId::StaffRoll;
    sceneHistory.reset(SceneId::Notice);
    sceneHistory.push(SceneId::Title);
    TaskBase* roll = sceneTable[10].factory(nullptr);
    ASSERT_NE(roll, nullptr);
    AdventureStaffRoll* r = staffRollInstance;
    for (int i = 0; i < 30 && r->state != AdventureStaffRoll::kStateShow; ++i) step();
    ASSERT_EQ(r->state, AdventureStaffRoll::kStateShow);
    // Section 0 once its character picture has slid in: the opening fade has gone.
    const int32_t shown = r->timeline.pictureIn[0] + 60;
    while (r->frame < shown) step();
    ASSERT_EQ(r->section, 0);
    ASSERT_NE(r->backgroundPlayer, nullptr);
    frame();
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = screenReadTopDown(&width, &height);
    ASSERT_EQ(width, 1920);
    ASSERT_EQ(height, 1080);
    EXPECT_TRUE(screenPngWrite(std::filesystem::current_path().string() + "/staff_roll.png", width, height, pixels));
    EXPECT_EQ(fadeLevel, 0.0f);
    // The clear colour is black: a background and a picture make both halves of the screen
    // anything but black. The picture panel stands at the left (centre x 480).
    auto lit = [&](int x, int y) {
        const std::vector<int> c = at(pixels, width, x, y);
        return c[0] + c[1] + c[2] > 60;
    };
    int litLeft = 0, litRight = 0;
    for (int y = 300; y < 800; y += 50) {
        litLeft += lit(480, y) ? 1 : 0;
        litRight += lit(1700, y) ? 1 : 0;
    }
    EXPECT_GE(litLeft, 5) << "the character picture";
    EXPECT_GE(litRight, 5) << "the stage background";
    TaskBase::kill(roll);
    step();
}

} // namespace
} // namespace staff_roll_draw_test
