// Scene 9 drawn by the real renderer under Mesa: pixels of both fields read back, and
// screenshots of frames 120 and 600 kept in the build folder ("scene9_frame120.png",
// "scene9_frame600.png") for people to look at; they are not compared. Only those two frames
// are drawn: the others run every step up to the rasteriser (the device leaves out their
// pixels), as six hundred 1920x1080 frames on the software renderer took most of the test's time.
#include "PresentTextures.h"
#include "RendererSceneFixture.h"
#include "match/MatchSetup.h"
#include "support/HeadlessGraphics.h"
#include "formats/DdsWriter.h"
#include "formats/NarcWriter.h"
#include "graphic/DrawList.h"
#include "graphic/Graphic.h"
#include "graphic/GraphicDevice.h"
#include "graphic/VramAllocator.h"
#include "match/InGameSceneFixture.h"
#include "platform/vyn/VynTest.h"
#include "presentation/cNubi2P.h"
#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"
#include "rules/BlazeField.h"
#include "presentation/PieceCellTable.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"
#include "support/ScreenPng.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace scene9_read_back_test {

namespace {

using namespace Formats;
using Bytes = std::vector<uint8_t>;

class PresentScene9ReadBack : public RendererSceneFixture {
protected:
    void SetUp() override
    {
        RendererSceneFixture::SetUp();
        buildFolder_ = std::filesystem::current_path().string();
    }

    void TearDown() override
    {
        VynTest::setDrawSkipped(false);
        RendererSceneFixture::TearDown();
    }

    Bytes screen() { return screenReadTopDown(&width_, &height_); }

    std::string buildFolder_;
    int width_ = 0, height_ = 0;
};

TEST_F(PresentScene9ReadBack, BothFieldsShowTheirPicturesAndScreenshotsAreKept)
{
    TempAssetRoot root;
    const Bytes bg = presentSolidDds(400, 720, 40, 160, 90);
    std::vector<Bytes> main(51, presentSolidDds(8, 8, 255, 255, 255));
    // Frames and windows of another colour: they must not cover the field picture.
    main[48] = main[49] = presentSolidDds(1024, 512, 30, 40, 70);
    main[37] = main[38] = presentSolidDds(1024, 512, 60, 70, 100);
    // A decoration that is clear everywhere.
    main[50] = presentSolidDds(512, 512, 0, 0, 0, 0);
    root.write("nubi/nubi2P/nubi2P.narc", presentArchiveOf(main));
    root.write("nubi/nubi2P/nubi_tide.dat",
               presentSolidDds(PieceCellTable::kAtlasWidth, PieceCellTable::kAtlasHeight, 230, 80, 60));
    for (int c = 1; c <= 24; ++c) {
        char name[64];
        std::snprintf(name, sizeof name, "nubi/field_bg2p/field_bg2p_k%02d.narc", c);
        root.write(name, presentArchiveOf({bg}));
    }
    matchSetupSolo(1, 2);
    scriptHumans();
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    for (int f = 1; f <= 600; ++f) {
        const bool lookedAt = f == 120 || f == 600;
        VynTest::setDrawSkipped(!lookedAt);
        gameFrame();
        if (!lookedAt) continue;
        const Bytes pixels = screen();
        ASSERT_EQ(width_, 1920);
        ASSERT_EQ(height_, 1080);
        const std::string shot = buildFolder_ + "/scene9_frame" + std::to_string(f) + ".png";
        EXPECT_TRUE(screenPngWrite(shot, width_, height_, pixels)) << shot;
        auto at = [&](int x, int y) {
            const uint8_t* p = &pixels[(size_t(y) * width_ + x) * 4];
            return std::vector<int>{p[0], p[1], p[2]};
        };
        if (f == 120) {
            // High in each field, above any piece: the field picture; between the fields (above
            // the win-point bar at the bottom centre) the black of the display.
            EXPECT_EQ(at(300, 230), (std::vector<int>{40, 160, 90}));
            EXPECT_EQ(at(1600, 230), (std::vector<int>{40, 160, 90}));
            EXPECT_EQ(at(960, 700), (std::vector<int>{0, 0, 0}));
            // The win-point bar (a plain white sheet here) stands at the bottom centre.
            EXPECT_EQ(at(960, 1000), (std::vector<int>{255, 255, 255}));
            // The frame's top bar above the left field.
            EXPECT_EQ(at(300, 130), (std::vector<int>{30, 40, 70}));
        }
    }
    ASSERT_NE(Nubi::P2P::nubi2PScene, nullptr);
}


// The match screen clears to black and its camera looks straight at it whatever the screen
// before left, and leaving the match puts the camera back at the origin.
TEST_F(PresentScene9ReadBack, TheMatchClearsToBlackWithTheCameraAtTheOrigin)
{
    Display* display = graphic->getDisplay(0);
    ASSERT_NE(display, nullptr);
    const float away[2] = {12.0f, -7.0f};
    display->setCameraXY(away);
    display->setClearColor(1.0f, 1.0f, 1.0f);
    matchSetupLocal(1, 2, 2);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntil([] { return Nubi::Main::inGameScene != nullptr; }, 5));
    float r = -1, g = -1, b = -1;
    display->getClearColor(&r, &g, &b);
    EXPECT_EQ((std::vector<float>{r, g, b}), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ((std::vector<float>{display->getCameraXY()[0], display->getCameraXY()[1]}),
              (std::vector<float>{0.0f, 0.0f}));
    ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 600));
    display->setCameraXY(away);
    TaskBase::kill(Nubi::Main::inGameScene);
    frame();
    EXPECT_EQ(Nubi::P2P::nubi2PScene, nullptr);
    EXPECT_EQ((std::vector<float>{display->getCameraXY()[0], display->getCameraXY()[1]}),
              (std::vector<float>{0.0f, 0.0f}));
}

// A field in its Blaze state shows the ring tunnel over its Blaze colour (on the generated
// assets): near the field's corner the outer ring's background tints the fill, and the field's
// own picture, which is not drawn then, promises no cover that would cut away the rings and
// the pieces drawn over it.
class BlazeFieldReadBack : public PresentScene9ReadBack {
protected:
    void blazeFieldShowsItsRings(int32_t scene, int players)
    {
        matchSetupLocal(0, players, players);
        ASSERT_TRUE(sceneSwitchStart(scene));
        ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 600));
        for (int slot = 0; slot < players; ++slot)
            if (auto* p = Nubi::managerInstance->getMatchPlayer(slot)) p->setHalted(true);
        Nubi::P2P::Effect2P* fx = Nubi::P2P::nubi2PScene ? Nubi::P2P::nubi2PScene->getEffects() : nullptr;
        ASSERT_NE(fx, nullptr);
        Nubi::P2P::NubiField2P* view = fx->fieldView(0);
        ASSERT_NE(view, nullptr);
        auto* blaze = dynamic_cast<Nubi::Field::BlazeField*>(view->getField());
        ASSERT_NE(blaze, nullptr);
        blaze->inBlazeView = 1;
        blaze->turnAngle = 0;
        blaze->colourStep = 0;  // colour 0: fill (160, 160, 255)
        const uint32_t faults = graphic->coverFaults();
        VynTest::setDrawSkipped(false);
        gameFrame();
        gameFrame();
        EXPECT_EQ(graphic->coverFaults(), faults) << "a promised cover did not draw";
        const Bytes pixels = screen();
        ASSERT_EQ(width_, 1920);
        const int x = int(view->origin.x) + 20, y = int(view->origin.y) + 200;
        const uint8_t* p = &pixels[(size_t(y) * width_ + x) * 4];
        EXPECT_NE((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{160, 160, 255})) << "only the plain fill";
    }
};

TEST_F(BlazeFieldReadBack, TwoPlayerLayout) { blazeFieldShowsItsRings(SceneId::Match2P, 2); }

TEST_F(BlazeFieldReadBack, EightPlayerLayout) { blazeFieldShowsItsRings(SceneId::Match8P, 4); }

} // namespace

} // namespace scene9_read_back_test
