// The replay's button hints: three textures of the replay player's archive drawn over the
// match, the first two fading with the match, the third while a hint is chosen. Drawn by the
// headless renderer and read back.
#include "support/HeadlessGraphics.h"
#include "support/TempAssetRoot.h"

#include "formats/DdsWriter.h"
#include "formats/NarcWriter.h"
#include "graphic/DrawList.h"
#include "graphic/ResTex.h"
#include "match/ReplayInfoDisp.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace replay_info_button_test {

using namespace Formats;
using Bytes = std::vector<uint8_t>;
namespace Replay = Nubi::Replay;

namespace {

constexpr uint32_t kBlack = headlessRgba(0, 0, 0, 255);
constexpr uint32_t kToggleColor = headlessRgba(200, 40, 40, 255);
constexpr uint32_t kSpeedColor = headlessRgba(40, 200, 40, 255);
constexpr uint32_t kCornerColor = headlessRgba(40, 40, 200, 255);

Bytes solidDds(uint32_t rgba)
{
    RgbaImage image = makeImage(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) std::memcpy(image.at(x, y), &rgba, 4);
    DdsImage dds;
    dds.format = 28;
    dds.width = dds.height = 4;
    dds.surfaces = {image};
    return ddsWrite(dds);
}

class InfoButtonDraw : public SharedRendererTest {
protected:
    void SetUp() override
    {
        SharedRendererTest::SetUp();
        if (noRenderer()) return;
        taskSystemInit();
        fileSystemInit();
        resDatSystemInit();
        drawListInit();
        owner_ = new TaskBase(1, nullptr);
        graphic->clear(1);
    }
    void TearDown() override
    {
        if (graphic) graphic->setTexture(nullptr);
        if (archive_ != kArchiveHandleNone) fileCloseArchive(archive_);
        taskSystemTerm();
        resDatSystemTerm();
        fileSystemTerm();
        drawListInit();
        SharedRendererTest::TearDown();
    }
    // An archive of `members` entries: 44 the corner hint, 45 the toggle hint, 46 the speed
    // hint (when present), every other entry a plain block of bytes.
    void openArchive(TempAssetRoot& root, size_t members)
    {
        NarcWriter narc;
        for (size_t i = 0; i < members; ++i) {
            if (i == 44) narc.add(solidDds(kCornerColor));
            else if (i == 45) narc.add(solidDds(kToggleColor));
            else if (i == 46) narc.add(solidDds(kSpeedColor), true);
            else narc.add(patternBytes(8, uint32_t(i)));
        }
        root.write("replay/hints.narc", narc.build());
        archive_ = fileOpenArchive("replay/hints.narc", 0, true);
        ASSERT_NE(archive_, kArchiveHandleNone);
    }

    TaskBase* owner_ = nullptr;
    uint32_t archive_ = kArchiveHandleNone;
};

TEST_F(InfoButtonDraw, HintsOfTheArchiveAreDrawnInTheirRectangles)
{
    TempAssetRoot root;
    openArchive(root, 47);
    auto* hints = new Replay::InfoButtonDisp(owner_, archive_);
    for (ResTex* hint : hints->hints) {
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->width, 4);
    }

    // No manager runs: the first two hints are drawn fully, the third not (no hint chosen).
    hints->draw();
    EXPECT_EQ(hints->fade, Replay::InfoButtonDisp::kFadeFrames);
    struct Probe {
        int x, y;
        uint32_t want;
    };
    const Probe firstDraw[] = {
        {0, 70, kToggleColor},    {405, 118, kToggleColor}, {406, 90, kBlack},   {200, 69, kBlack},
        {200, 119, kBlack},       {0, 130, kSpeedColor},    {405, 178, kSpeedColor}, {200, 179, kBlack},
        {1600, 100, kBlack},
    };
    for (const Probe& p : firstDraw) EXPECT_EQ(headlessPixelAt(p.x, p.y), p.want) << p.x << "," << p.y;

    // A chosen hint adds the third one at the right edge.
    graphic->clear(1);
    hints->hintIndex = 1;
    hints->draw();
    const Probe secondDraw[] = {
        {1514, 70, kCornerColor}, {1919, 175, kCornerColor}, {1513, 100, kBlack}, {1600, 176, kBlack},
        {0, 70, kToggleColor},
    };
    for (const Probe& p : secondDraw) EXPECT_EQ(headlessPixelAt(p.x, p.y), p.want) << p.x << "," << p.y;
    delete hints;
    EXPECT_EQ(Replay::infoButtonDisp, nullptr);
}

TEST_F(InfoButtonDraw, MissingArchiveOrMembersDrawNothing)
{
    // No archive: no textures, nothing drawn.
    auto* none = new Replay::InfoButtonDisp(owner_, kArchiveHandleNone);
    for (ResTex* hint : none->hints) EXPECT_EQ(hint, nullptr);
    none->hintIndex = 1;
    none->draw();
    delete none;

    // An archive that ends before the hints: the textures stay empty and are not drawn.
    TempAssetRoot root;
    openArchive(root, 44);
    auto* shortOne = new Replay::InfoButtonDisp(owner_, archive_);
    shortOne->hintIndex = 1;
    shortOne->draw();
    delete shortOne;
    EXPECT_EQ(headlessPixelAt(0, 70), kBlack);
    EXPECT_EQ(headlessPixelAt(1514, 70), kBlack);
    EXPECT_EQ(headlessPixelAt(0, 130), kBlack);
}

} // namespace

} // namespace replay_info_button_test
