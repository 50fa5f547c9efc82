// ctest shards: 2
// How much of the screen each match scene covers a frame, drawn by the real renderer with the
// build's assets: a software rasteriser's time goes with the pixels it fills, depth-only
// passes included. Each scene runs twice, drawn whole and with what is not seen left out
// (and what does not change copied back): the pictures must not differ by a pixel. Both figures are printed, and the last measured frame
// is kept in the build folder ("fill_<scene>.png").
#include "RendererSceneFixture.h"
#include "graphic/Flitmark/Allocator.h"
#include "graphic/FillMeter.h"
#include "graphic/Graphic.h"
#include "graphic/RenderStates.h"
#include "match/MatchSetup.h"
#include "runtime/SceneId.h"
#include "support/ScreenPng.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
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
        PixelRect clip = {0, 0, 200, 100};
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
        // The 40 x 30 rectangle through a scissor from x 30 and down to y 20: 20 x 10 stay.
        {"scissored", {at(10, -10), at(50, -10), at(10, -40), at(50, -40)}, kTopologyTriangleStrip, 200.0, {30, 0, 200, 20}},
        {"scissored away", {at(10, -10), at(50, -10), at(10, -40), at(50, -40)}, kTopologyTriangleStrip, 0.0, {60, 0, 200, 100}},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FillMeter::coveredPixels(c.vertices.data(), static_cast<uint32_t>(c.vertices.size()),
                                             c.topology, m, 200.0f, 100.0f, c.clip),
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

    struct Run {
        double screens = 0.0;
        double draws = 0.0;
        std::vector<uint8_t> picture;
        int width = 0, height = 0;
    };

    // The scene from its start: the screens filled a frame, averaged over a second of play
    // after it has settled, and the last frame's picture.
    Run run(int sceneId)
    {
        Run r;
        EXPECT_TRUE(sceneSwitchStart(sceneId));
        // Four seconds into the scene and the 16 frames the first game takes to come in from
        // the fade the scene was built behind, the match is in play; those frames need not be
        // drawn.
        for (int f = 0; f < 256; ++f) {
            frame();
            drawListClearHeads();
        }
        constexpr int kMeasured = 60;
        FillMeter::start();
        for (int f = 0; f < kMeasured; ++f) gameFrame();
        FillMeter::stop();
        r.picture = screenReadTopDown(&r.width, &r.height);
        const FillMeter::Totals t = FillMeter::totals();
        r.screens = t.pixels / kScreen / kMeasured;
        r.draws = static_cast<double>(t.draws) / kMeasured;
        return r;
    }

    // The scene run twice from its start (`setUp` makes its match), drawn without and with
    // the cuts around the opaque covers: both pictures must be the same to the last pixel,
    // and every promised cover must draw as promised. Returns the screens a frame with the
    // cuts; both figures are printed and the picture is kept.
    double screensPerFrame(const char* scene, const char* file, int sceneId, const std::function<void()>& setUp)
    {
        Run runs[2];
        for (int cut = 0; cut < 2; ++cut) {
            if (cut == 1) {
                stopSystems();
                startSystems();
            }
            // Both runs read the same script from its first frame.
            frame_ = 0;
            setUp();
            graphic->setCutsEnabled(cut == 1);
            const uint32_t faults = graphic->coverFaults();
            runs[cut] = run(sceneId);
            EXPECT_EQ(graphic->coverFaults(), faults) << scene << ": a cover did not draw as promised";
        }
        graphic->setCutsEnabled(true);
        long changed = 0;
        EXPECT_EQ(runs[0].picture.size(), runs[1].picture.size()) << scene;
        for (size_t i = 0; i + 3 < runs[0].picture.size() && i + 3 < runs[1].picture.size(); i += 4)
            changed += std::memcmp(&runs[0].picture[i], &runs[1].picture[i], 3) != 0;
        EXPECT_EQ(changed, 0) << scene << ": pixels the cuts changed";
        const std::string shot = std::filesystem::current_path().string() + "/fill_" + file + ".png";
        EXPECT_TRUE(screenPngWrite(shot, runs[1].width, runs[1].height, runs[1].picture)) << shot;
        std::printf("[fill] %-18s %.2f screens a frame in %.0f draws (%.2f without the cuts)\n", scene,
                    runs[1].screens, runs[1].draws, runs[0].screens);
        RecordProperty(scene, std::to_string(runs[1].screens));
        return runs[1].screens;
    }

    Flitmark::MemoryAllocator* previousAllocator_ = nullptr;
};

// Both 2-player rules: the stage background, the fields and their windows, the frame. The
// fields' pieces are cut out without passes over the depth buffer, the stage background is
// left out under the fields' opaque pictures, and the fields' mostly clear decorations are
// drawn over their marked columns alone (1.89 and 2.00 screens with nothing left out).
TEST_F(SceneFill, TwoPlayerMatchCutsOutItsFieldsWithoutDepthPasses)
{
    struct Case {
        const char* scene;
        const char* file;
        int rule;
        double most;
    };
    for (const Case c : {Case{"2-player classic", "classic", 1, 1.45}, Case{"2-player Blaze", "blaze", 0, 1.55}}) {
        const auto setUp = [&] {
            matchSetupSolo(c.rule, 2);
            scriptHumans();
        };
        EXPECT_LE(screensPerFrame(c.scene, c.file, SceneId::Match2P, setUp), c.most) << c.scene;
        stopSystems();
        startSystems();
    }
}

// Four players: each one's next window resets the depth only where its pieces can reach,
// not over the whole display, and the stage background and frame are left out under the
// fields' pictures (3.22 screens with nothing left out). The fields' pictures with their
// bevels and panels do not change in play: they are kept and copied back as rows of
// memory, which is no fill (2.21 screens when they were drawn every frame).
TEST_F(SceneFill, EightPlayerSceneResetsDepthOnlyUnderItsWindows)
{
    const uint32_t copies = graphic ? graphic->retainedCopies() : 0;
    EXPECT_LE(screensPerFrame("8-player", "8p", SceneId::Match8P, [&] { matchSetupLocal(1, 4, 4); }), 1.35);
    // Four fields copied back in nearly every measured frame.
    if (graphic) {
        EXPECT_GE(graphic->retainedCopies() - copies, 4u * 50u);
    }
}

} // namespace

} // namespace scene_fill_test
