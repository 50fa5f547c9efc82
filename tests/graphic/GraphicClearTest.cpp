// A frame clears the back buffer once: beginning the frame clears it, and selecting it with
// clearing right after (as the frame loop does) clears again only when something was drawn
// since, the clear colour changed, or the buffer was presented.

#include "support/HeadlessGraphics.h"

#include "graphic/Graphic.h"
#include "graphic/GraphicShared.h"

#include <gtest/gtest.h>

namespace graphic_clear_test {

namespace {

class GraphicClearTest : public HeadlessRendererTest {};

} // namespace

TEST_F(GraphicClearTest, SelectingTheBackBufferRightAfterBeginningTheFrameDoesNotClearItAgain)
{
    if (noRenderer()) return;
    const uint32_t before = graphic->clearsIssued();
    graphic->beginFrame();
    graphic->selectTarget(0, true);
    EXPECT_EQ(graphic->clearsIssued() - before, 1u);
    // Selecting without clearing never clears.
    graphic->selectTarget(0, false);
    EXPECT_EQ(graphic->clearsIssued() - before, 1u);
}

TEST_F(GraphicClearTest, ADrawSinceTheClearIsClearedAway)
{
    if (noRenderer()) return;
    graphicShared.clearColor[0] = graphicShared.clearColor[1] = graphicShared.clearColor[2] = 0;
    graphic->beginFrame();
    headlessDrawRect(0, 0, 16, 16, 0, headlessRgba(255, 0, 0, 255));
    ASSERT_EQ(headlessPixelAt(4, 4), headlessRgba(255, 0, 0, 255));
    const uint32_t before = graphic->clearsIssued();
    graphic->selectTarget(0, true);
    EXPECT_EQ(graphic->clearsIssued() - before, 1u);
    EXPECT_EQ(headlessPixelAt(4, 4), headlessRgba(0, 0, 0, 255));
}

TEST_F(GraphicClearTest, ANewClearColourOrAPresentedBufferIsClearedAgain)
{
    if (noRenderer()) return;
    graphicShared.clearColor[0] = graphicShared.clearColor[1] = graphicShared.clearColor[2] = 0;
    graphic->beginFrame();
    graphicShared.clearColor[2] = 200;
    uint32_t before = graphic->clearsIssued();
    graphic->selectTarget(0, true);
    EXPECT_EQ(graphic->clearsIssued() - before, 1u);
    EXPECT_EQ(headlessPixelAt(8, 8), headlessRgba(0, 0, 200, 255));

    graphic->present(0);
    before = graphic->clearsIssued();
    graphic->selectTarget(0, true);
    EXPECT_EQ(graphic->clearsIssued() - before, 1u) << "after a swap the back buffer holds anything";
    graphicShared.clearColor[2] = 0;
}

} // namespace graphic_clear_test
