#pragma once

// A UI layout drawn through the whole chain (archive, project resource, scene player, draw
// back end, UI shader) into the headless renderer: the fixture writes the layout a test
// gives with a 4 × 2 texture (left half red, right half blue) into an archive, loads it as
// a project and plays its scene "main"; drawFrame draws one frame to read back.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "formats/DdsWriter.h"
#include "formats/NarcWriter.h"
#include "formats/SwifWriter.h"
#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/VramAllocator.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"
#include "support/FlitmarkTestAllocator.h"
#include "support/HeadlessGraphics.h"
#include "support/TempAssetRoot.h"
#include "support/UiDrawEnvironment.h"

namespace flitmark_readback {

constexpr uint32_t kRed = headlessRgba(255, 0, 0, 255);
constexpr uint32_t kBlue = headlessRgba(0, 0, 255, 255);
constexpr uint32_t kGreen = headlessRgba(0, 255, 0, 255);
constexpr uint32_t kBlack = headlessRgba(0, 0, 0, 255);

// The 4 × 2 texture: the left half red, the right half blue.
inline std::vector<uint8_t> halfAndHalf()
{
    Formats::RgbaImage image = Formats::makeImage(4, 2);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t texel = x < 2 ? kRed : kBlue;
            std::memcpy(image.at(x, y), &texel, 4);
        }
    Formats::DdsImage dds;
    dds.format = 28;
    dds.width = 4;
    dds.height = 2;
    dds.surfaces = {image};
    return Formats::ddsWrite(dds);
}

} // namespace flitmark_readback

class FlitmarkPlayerReadBack : public SharedRendererTest {
protected:
    // The resources and players here belong to no task: the fixture deletes them itself.
    static constexpr TaskBase* kNoOwner = nullptr;

    virtual swif::Layout layout() = 0;

    void SetUp() override
    {
        SharedRendererTest::SetUp();
        if (noRenderer())
            return;
        uiDrawEnvironmentUp();
        Formats::NarcWriter narc;
        narc.add(swif::writeSwif(layout()));
        narc.add(Formats::texturePackWrite({{"halves.dds", flitmark_readback::halfAndHalf()}}));
        root.write("ui/sample.narc", narc.build());
        archive = fileOpenArchive("ui/sample.narc", 0, true);
        ASSERT_NE(archive, kArchiveHandleNone);
        resource = new ResFlitmarkProject(kNoOwner, archive, 0, 1);
        ASSERT_TRUE(resource->project());
        player = new FlitmarkScenePlayer(kNoOwner, resource, "main");
        ASSERT_NE(player->scene(), nullptr);
    }
    void TearDown() override
    {
        delete player;
        delete resource;
        if (archive != kArchiveHandleNone)
            fileCloseArchive(archive);
        uiDrawEnvironmentDown();
        SharedRendererTest::TearDown();
    }
    void drawFrame()
    {
        graphic->selectTarget(0, true);
        player->updateScene();
        player->draw();
        GraphicDevice::finish();
    }

    TempAssetRoot root;
    uint32_t archive = kArchiveHandleNone;
    ResFlitmarkProject* resource = nullptr;
    FlitmarkScenePlayer* player = nullptr;
};
