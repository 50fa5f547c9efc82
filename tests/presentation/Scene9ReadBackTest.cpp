// Scene 9 drawn by the real renderer under Mesa: pixels of both fields read back, and
// screenshots of frames 120 and 600 kept in the build folder ("scene9_frame120.png",
// "scene9_frame600.png") for people to look at; they are not compared.
#include "PresentTextures.h"
#include "support/HeadlessGraphics.h"
#include "formats/DdsWriter.h"
#include "formats/NarcWriter.h"
#include "graphic/DrawList.h"
#include "graphic/Graphic.h"
#include "graphic/GraphicDevice.h"
#include "graphic/VramAllocator.h"
#include "match/InGameSceneFixture.h"
#include "presentation/Nubi2P.h"
#include "presentation/PieceCellTable.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Formats;
using Bytes = std::vector<uint8_t>;

// A PNG of RGBA rows, top row first (plain zlib stream, one filter byte a row).
bool writePng(const std::string& path, int width, int height, const Bytes& rgbaTopDown)
{
    auto be32 = [](Bytes& out, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
    };
    auto chunk = [&](Bytes& out, const char* type, const Bytes& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        Bytes body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        be32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    Bytes raw;
    raw.reserve(size_t(height) * (size_t(width) * 4 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const uint8_t* row = &rgbaTopDown[size_t(y) * width * 4];
        // The screen has no alpha of its own: every pixel is shown opaque.
        for (int x = 0; x < width; ++x) {
            raw.insert(raw.end(), row + 4 * x, row + 4 * x + 3);
            raw.push_back(255);
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
    packed.resize(packedSize);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    be32(header, static_cast<uint32_t>(width));
    be32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && ok;
}

class PresentScene9ReadBack : public ::testing::Test, protected SwitchedSceneFixture {
protected:
    void SetUp() override
    {
        headlessSelectOffscreenDriver();
        std::string reason;
        if (!headlessOpenDevice(&reason)) HEADLESS_GL_UNAVAILABLE(reason);
        // The renderer compiles its shaders from the build folder's asset root, before the
        // test moves into its own.
        if (!Graphic::create()) HEADLESS_GL_UNAVAILABLE("no renderer");
        buildFolder_ = std::filesystem::current_path().string();
        vramInit();
        fileSystemInit();
        resDatSystemInit();
        startSystems();
        opened_ = true;
    }
    void TearDown() override
    {
        if (!opened_) return;
        stopSystems();
        resDatSystemTerm();
        fileSystemTerm();
        Graphic::destroy();
        headlessCloseDevice();
    }

    // One frame as the frame loop runs it: present, update, draw.
    void gameFrame()
    {
        graphic->present(0);
        frame();
        graphic->beginFrame();
        drawListRender();
        drawListClearHeads();
    }

    Bytes screen()
    {
        uint32_t width = 0, height = 0;
        GraphicDevice::backBufferSize(&width, &height);
        Bytes bottomUp(size_t(width) * height * 4);
        GraphicDevice::readPixels(0, 0, int32_t(width), int32_t(height), bottomUp.data());
        Bytes topDown(bottomUp.size());
        for (uint32_t y = 0; y < height; ++y)
            std::copy_n(&bottomUp[size_t(height - 1 - y) * width * 4], size_t(width) * 4, &topDown[size_t(y) * width * 4]);
        width_ = int(width);
        height_ = int(height);
        return topDown;
    }

    std::string buildFolder_;
    bool opened_ = false;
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
    ASSERT_TRUE(sceneSwitchStart(9));
    for (int f = 1; f <= 600; ++f) {
        gameFrame();
        if (f != 120 && f != 600) continue;
        const Bytes pixels = screen();
        ASSERT_EQ(width_, 1920);
        ASSERT_EQ(height_, 1080);
        const std::string shot = buildFolder_ + "/scene9_frame" + std::to_string(f) + ".png";
        EXPECT_TRUE(writePng(shot, width_, height_, pixels)) << shot;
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

} // namespace
