// How much of the screen each match scene covers a frame, drawn by the real renderer with the
// build's assets: a software rasteriser's time goes with the pixels it fills, depth-only
// passes included. Each scene's figure is printed, and its last measured frame is kept in the
// build folder ("fill_<scene>.png") to compare pictures before and after a drawing change.
#include "RendererSceneFixture.h"
#include "graphic/Flitmark/Allocator.h"
#include "graphic/FillMeter.h"
#include "graphic/RenderStates.h"
#include "match/MatchSetup.h"
#include "runtime/SceneId.h"
#include "support/ScreenPng.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace scene_fill_test {

namespace {

GraphicVertex at(float x, float y)
{
    GraphicVertex v{};
    v.x = x;
    v.y = y;
    return v;
}

// Pixels straight through: clip space is the target's pixels scaled to -1..1, y up.
Matrix44 pixelsToClip(float width, float height)
{
    return Matrix44::orthoOffCenterLH(0.0f, width, -height, 0.0f, -1.0f, 1.0f);
}

TEST(FillMeterArea, TrianglesCountTheirAreaInsideTheTarget)
{
    const Matrix44 m = pixelsToClip(200.0f, 100.0f);
    struct Case {
        const char* what;
        std::vector<GraphicVertex> vertices;
        int topology;
        double pixels;
    };
    const Case cases[] = {
        // A 40 x 30 rectangle as a strip of two triangles.
        {"inside strip", {at(10, -10), at(50, -10), at(10, -40), at(50, -40)}, kTopologyTriangleStrip, 1200.0},
        // The same rectangle pushed half past the right edge: 20 x 30 stay.
        {"half outside", {at(180, -10), at(220, -10), at(180, -40), at(220, -40)}, kTopologyTriangleStrip, 600.0},
        // A rectangle larger than the target on every side covers the target once.
        {"over all", {at(-50, 50), at(300, 50), at(-50, -300), at(300, -300)}, kTopologyTriangleStrip, 20000.0},
        // A list triangle, legs 20 and 10 (100), and a second one wholly outside.
        {"list", {at(0, 0), at(20, 0), at(0, -10), at(300, 0), at(320, 0), at(300, -10)}, kTopologyTriangleList, 100.0},
        // A right triangle with legs 200 whose right angle lies 50 pixels above and left of
        // the top-left corner: inside stays the triangle with legs 100 (5000).
        {"corner", {at(-50, 50), at(150, 50), at(-50, -150)}, kTopologyTriangleList, 5000.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FillMeter::coveredPixels(c.vertices.data(), static_cast<uint32_t>(c.vertices.size()),
                                             c.topology, m, 200.0f, 100.0f),
                    c.pixels, 1e-3)
            << c.what;
}

class SceneFill : public RendererSceneFixture {
protected:
    static constexpr double kScreen = 1920.0 * 1080.0;

    void SetUp() override
    {
        RendererSceneFixture::SetUp();
        // The stage background and the windows are layouts: they need the game's allocator.
        if (opened_) previousAllocator_ = Flitmark::setAllocator(&Flitmark::gameMemAllocator());
    }
    void TearDown() override
    {
        FillMeter::stop();
        const bool opened = opened_;
        RendererSceneFixture::TearDown();
        if (opened) Flitmark::setAllocator(previousAllocator_);
    }

    // The screens filled a frame, averaged over a second of play after the scene has
    // settled; the figure is printed with the draws.
    double screensPerFrame(const char* scene, const char* file, int sceneId)
    {
        EXPECT_TRUE(sceneSwitchStart(sceneId));
        // Four seconds into the scene, the match is in play; those frames need not be drawn.
        for (int f = 0; f < 240; ++f) {
            frame();
            drawListClearHeads();
        }
        constexpr int kMeasured = 60;
        FillMeter::start();
        for (int f = 0; f < kMeasured; ++f) gameFrame();
        FillMeter::stop();
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = screenReadTopDown(&width, &height);
        const std::string shot = std::filesystem::current_path().string() + "/fill_" + file + ".png";
        EXPECT_TRUE(screenPngWrite(shot, width, height, pixels)) << shot;
        const FillMeter::Totals t = FillMeter::totals();
        const double screens = t.pixels / kScreen / kMeasured;
        std::printf("[fill] %-18s %.2f screens a frame in %.0f draws\n", scene, screens,
                    static_cast<double>(t.draws) / kMeasured);
        RecordProperty(scene, std::to_string(screens));
        return screens;
    }

    Flitmark::MemoryAllocator* previousAllocator_ = nullptr;
};

// Both 2-player rules: the stage background once, the fields and their windows, the frame.
// The fields are cut out without passes over the depth buffer; what stays above one screen is
// mostly the fields' pictures and decorations over the stage background.
TEST_F(SceneFill, TwoPlayerMatchCutsOutItsFieldsWithoutDepthPasses)
{
    struct Case {
        const char* scene;
        const char* file;
        int rule;
        double most;
    };
    for (const Case c : {Case{"2-player classic", "classic", 1, 1.9}, Case{"2-player Blaze", "blaze", 0, 2.05}}) {
        matchSetupSolo(c.rule, 2);
        scriptHumans();
        EXPECT_LE(screensPerFrame(c.scene, c.file, SceneId::Match2P), c.most) << c.scene;
        stopSystems();
        startSystems();
    }
}

// Four players: each one's next window resets the depth only where its pieces can reach,
// not over the whole display.
TEST_F(SceneFill, EightPlayerSceneResetsDepthOnlyUnderItsWindows)
{
    matchSetupLocal(1, 4, 4);
    EXPECT_LE(screensPerFrame("8-player", "8p", SceneId::Match8P), 3.5);
}

} // namespace

} // namespace scene_fill_test
