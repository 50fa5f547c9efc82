// The staff roll drawn by the real renderer from the game's generated assets, in its first
// section: the stage background behind, the character picture on its panel at the left. The
// screen is kept in the build folder ("staff_roll.png") for people to look at.
#include "support/HeadlessUiScreenTest.h"
#include "support/ScreenPng.h"
#include "support/StaffRollReads.h"

#include "graphic/Fade.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "runtime/FileArchive.h"
#include "runtime/Scene.h"
#include "runtime/shell/SceneTable.h"
#include "solo/AdventureStaffRoll.h"
#include "solo/StaffRollNameManager.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Beside the credit lines the logo picture stays clear of the character picture.
TEST_F(StaffRollDraw, StaffRollLogoStandsClearOfTheCharacter)
{
    currentSceneId = SceneId::StaffRoll;
    sceneHistory.reset(SceneId::Notice);
    sceneHistory.push(SceneId::Title);
    ASSERT_NE(sceneTable[10].factory(nullptr), nullptr);
    AdventureStaffRoll* r = staffRollInstance;
    for (int i = 0; i < 30 && r->state != AdventureStaffRoll::kStateShow; ++i) step();
    ASSERT_EQ(r->state, AdventureStaffRoll::kStateShow);
    const int32_t first = r->timeline.plateInTime + r->timeline.namesDuration / 3;
    while (r->frame < first && staffRollInstance) step();
    ASSERT_EQ(staffRollInstance, r);
    Flitmark::CastHandle logo = r->layers[AdventureStaffRoll::kLogo]->findCast("ORLA_logo");
    Flitmark::CastHandle chara = r->layers[AdventureStaffRoll::kChara]->findCast("chara");
    ASSERT_TRUE(logo);
    ASSERT_TRUE(chara);
    float logoAt[2], logoSize[2], charaAt[2], charaSize[2];
    ASSERT_TRUE(flitGetCastBounds(logo, logoAt, logoSize));
    ASSERT_TRUE(flitGetCastBounds(chara, charaAt, charaSize));
    EXPECT_LE(charaAt[0] + charaSize[0], logoAt[0] + 1.0f) << "the logo stands over the character";
    TaskBase::kill(r);
    step();
}

// A heading rolls up the screen in yellow (0xFFDD33) inside a dark red-brown outline
// (0x993300 at alpha 0xCC: about (122, 41, 0) over the black screen), centred at x 1030;
// some frames later it stands higher by the scroll speed times the frames between.
TEST_F(StaffRollDraw, StaffRollHeadingIsOutlinedAndRollsUp)
{
    auto* owner = new TaskBase(2, nullptr);
    const char16_t* const lines[] = {u"", u"@@CREDITS", u""};
    StaffRollNameManager names(owner, lines, 3, nullptr, 1200);
    names.running = true;
    const auto runTo = [&](float position) {
        for (int n = 0; n < 4000 && names.position < position; ++n) {
            names.scroll();
            step();
        }
    };
    struct Seen {
        int yellowTop = -1, yellow = 0, outline = 0, outlineTop = -1;
        int left = 1920, right = -1;
    };
    const auto look = [&]() {
        frame();
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = screenReadTopDown(&width, &height);
        Seen seen;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::vector<int> c = at(pixels, width, x, y);
                if (c[0] > 240 && c[1] > 200 && c[1] < 240 && c[2] < 80) {
                    if (seen.yellowTop < 0) seen.yellowTop = y;
                    ++seen.yellow;
                    seen.left = std::min(seen.left, x);
                    seen.right = std::max(seen.right, x);
                } else if (c[0] > 100 && c[0] < 145 && c[1] > 25 && c[1] < 60 && c[2] < 20) {
                    if (seen.outlineTop < 0) seen.outlineTop = y;
                    ++seen.outline;
                }
            }
        return seen;
    };
    // Half-way up the screen.
    runTo(names.lines[1].start + 540.0f);
    const Seen before = look();
    ASSERT_GT(before.yellow, 50) << "no heading on the screen";
    EXPECT_GT(before.outline, before.yellow / 4) << "the heading has no outline";
    EXPECT_LT(before.outlineTop, before.yellowTop) << "the outline rings the letters";
    EXPECT_NEAR((before.left + before.right) / 2.0f, 1030.0f, 12.0f) << "centred on x 1030";
    const float from = names.position;
    runTo(from + 200.0f);
    const Seen after = look();
    ASSERT_GT(after.yellow, 50);
    EXPECT_NEAR(static_cast<float>(before.yellowTop - after.yellowTop), names.position - from, 3.0f);
    TaskBase::kill(owner);
    step();
}

} // namespace
} // namespace staff_roll_draw_test
