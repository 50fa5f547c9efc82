// Sprites: textured or plain rectangles placed by position, offset and pivot, scaled,
// flipped, turned and tinted, drawn by the draw pass and read back.
#include "support/HeadlessGraphics.h"

#include "formats/DdsWriter.h"
#include "graphic/DrawList.h"
#include "graphic/Fade.h"
#include "graphic/ResTex.h"
#include "graphic/Sprite.h"
#include "runtime/ResDat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace sprite_test {

using namespace Formats;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint32_t kBlack = headlessRgba(0, 0, 0, 255);

// Red depends on the column alone and green on the row alone, so no two texels of the 4x4 texture
// are alike and a wrong one shows up. The largest values, 210 and 230, still fit in a byte.
uint32_t texelAt(int x, int y)
{
    return headlessRgba(uint8_t(30 + x * 60), uint8_t(20 + y * 70), uint8_t(250 - x * 20 - y * 30), 255);
}

// The smallest task that can own sprites; it adds no behaviour to TaskBase.
class Owner : public TaskBase {
public:
    Owner() : TaskBase(0, nullptr) {}
};

// Builds a 4x4 texture through the same route as a file: pixels are written as DDS bytes, wrapped
// in a resource record and turned into a ResTex. Tests place sprites on a cleared black target and
// compare pixels exactly.
class SpriteTest : public SharedRendererTest {
protected:
    void SetUp() override
    {
        SharedRendererTest::SetUp();
        if (noRenderer()) return;
        resDatSystemInit();
        drawListInit();
        RgbaImage image = makeImage(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const uint32_t texel = texelAt(x, y);
                std::memcpy(image.at(x, y), &texel, 4);
            }
        DdsImage dds;
        dds.format = 28;
        dds.width = dds.height = 4;
        dds.surfaces = {image};
        // Kept in a member because the record below points into these bytes and does not own them.
        // They must stay in place and unchanged while the record is in use.
        file_ = ddsWrite(dds);
        ResDat* record = resDatCreate(0);
        record->data = file_.data();
        record->size = uint32_t(file_.size());
        record->owns = 0;
        texture_ = ResTex::ResTexFromRecord(nullptr, record, 3);
        // With this filter a sprite at double size is expected to show each texel as a plain 2x2
        // block, which lets the tests compare exact colours.
        texture_->setFilter(0);
        graphic->clear(1);
    }
    void TearDown() override
    {
        // The renderer must let go of the texture before it is deleted. Without a renderer graphic
        // may be null, and deleting the null texture_ is harmless.
        if (graphic) graphic->setTexture(nullptr);
        delete texture_;
        texture_ = nullptr;
        resDatSystemTerm();
        drawListInit();
        SharedRendererTest::TearDown();
    }
    // A sprite showing the whole 4x4 texture with its top-left at the position.
    void place(Sprite& s, float x, float y)
    {
        s.width = 4;
        s.height = 4;
        // Has to follow the size, because the corners are computed here and do not track later
        // changes to the fields.
        s.updateQuad();
        s.setPosition({x, y});
    }
    // Every pixel of a 4x4 square from (left, top) against the texel the mapping names.
    template <typename Mapping>
    void expectSquare(int left, int top, Mapping texelOf)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                int tx = 0, ty = 0;
                texelOf(x, y, &tx, &ty);
                EXPECT_EQ(headlessPixelAt(left + x, top + y), texelAt(tx, ty)) << "pixel " << x << "," << y;
            }
    }
    Bytes file_;
    ResTex* texture_ = nullptr;
};

TEST_F(SpriteTest, DefaultsAndTheCornerCache)
{
    Sprite s(nullptr, texture_);
    EXPECT_EQ(s.scale.x, 1.0f);
    EXPECT_EQ(s.alpha, 255);
    EXPECT_EQ(s.blendMode, 1);
    EXPECT_EQ(s.color555, 0x7fff);
    EXPECT_EQ(s.red, 255);
    s.u = 8;
    s.v = 2;
    s.width = 16;
    s.height = 4;
    EXPECT_EQ(s.corners[3].u, 0.0f);  // the cache follows only updateQuad
    s.updateQuad();
    // The corners run top-left, top-right, bottom-left, bottom-right: u goes from 8 to 8 + 16 and
    // v from 2 to 2 + 4.
    const float want[4][2] = {{8, 2}, {24, 2}, {8, 6}, {24, 6}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.corners[i].u, want[i][0]) << i;
        EXPECT_EQ(s.corners[i].v, want[i][1]) << i;
    }
}

TEST_F(SpriteTest, TexturedSpriteDrawsItsRegionTexelForTexel)
{
    Sprite s(nullptr, texture_);
    place(s, 20, 30);
    s.draw();
    // With no scale, flip or turn, screen pixels and texels match one to one.
    expectSquare(20, 30, [](int x, int y, int* tx, int* ty) { *tx = x, *ty = y; });
    EXPECT_EQ(headlessPixelAt(19, 30), kBlack);
    EXPECT_EQ(headlessPixelAt(24, 33), kBlack);
    // A sub-region, placed by offset and pivot: the pivot texel lands on position + offset.
    graphic->clear(1);
    s.u = 1;
    s.v = 2;
    s.width = 2;
    s.height = 2;
    s.updateQuad();
    s.setOffset({5, 0});
    s.setPivot({1, 1});
    s.draw();
    // Position (20, 30) plus offset (5, 0) minus pivot (1, 1) puts the top-left at (24, 29). The
    // 2x2 region therefore ends at (25, 30), and column 26 is already outside.
    EXPECT_EQ(headlessPixelAt(24, 29), texelAt(1, 2));
    EXPECT_EQ(headlessPixelAt(25, 30), texelAt(2, 3));
    EXPECT_EQ(headlessPixelAt(26, 30), kBlack);
}

TEST_F(SpriteTest, ScaleAndFlipsMirrorAboutTheAnchor)
{
    Sprite s(nullptr, texture_);
    place(s, 40, 40);
    // Scaling grows away from the pivot, which is the top-left corner here, so the sprite covers
    // 40 to 47 on both axes.
    s.setScale({2, 2});
    s.draw();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(headlessPixelAt(40 + x, 40 + y), texelAt(x / 2, y / 2)) << x << "," << y;

    // The pivot is at the corner, so a flip folds the sprite over to the other side of x = 40 or y
    // = 40: it then starts at 36 instead. The texels run backwards on that axis.
    const struct {
        bool flipX, flipY;
        int left, top;
    } cases[] = {{true, false, 36, 40}, {false, true, 40, 36}, {true, true, 36, 36}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flipX << c.flipY);
        graphic->clear(1);
        Sprite f(nullptr, texture_);
        place(f, 40, 40);
        f.setFlipX(c.flipX);
        f.setFlipY(c.flipY);
        EXPECT_EQ(f.isFlipX(), c.flipX);
        EXPECT_EQ(f.isFlipY(), c.flipY);
        f.draw();
        expectSquare(c.left, c.top, [&](int x, int y, int* tx, int* ty) {
            *tx = c.flipX ? 3 - x : x;
            *ty = c.flipY ? 3 - y : y;
        });
    }
}

TEST_F(SpriteTest, AQuarterTurnAboutTheCentreKeepsTheCentre)
{
    Sprite s(nullptr, texture_);
    place(s, 50, 50);
    s.setPivot({2, 2});
    // A full turn is 65536, so 16384 is a quarter of it.
    s.setRotation(16384);
    EXPECT_EQ(s.getRotation(), 16384);
    s.draw();
    // The rectangle stays on the same 4x4 pixels; a texel at (dx, dy) from the centre moves
    // to (-dy, dx) on screen.
    expectSquare(48, 48, [](int x, int y, int* tx, int* ty) {
        *tx = y;
        *ty = 3 - x;
    });
    EXPECT_EQ(headlessPixelAt(47, 50), kBlack);
    EXPECT_EQ(headlessPixelAt(52, 50), kBlack);
}

TEST_F(SpriteTest, TintAlphaAndColourModes)
{
    Sprite s(nullptr, texture_);
    place(s, 10, 10);
    s.setColor555(0x001f);  // red only
    EXPECT_EQ(s.red, 255);
    EXPECT_EQ(s.green, 0);
    s.draw();
    // The tint multiplies the texel, so red stays as it is while green and blue become 0.
    EXPECT_EQ(headlessPixelAt(10, 10), headlessRgba(texelAt(0, 0) & 0xff, 0, 0, 255));

    graphic->clear(1);
    s.setColor555(0x7fff);
    s.alpha = 128;
    s.draw();
    const uint32_t texel = texelAt(0, 0);
    const uint32_t pixel = headlessPixelAt(10, 10);
    for (int c = 0; c < 3; ++c) {
        // Over black, blending leaves the texel times alpha: the red of 30 becomes 30 * 128 / 255,
        // about 15.
        const int want = int(((texel >> (8 * c)) & 0xff) * 128 / 255);
        EXPECT_NEAR(int((pixel >> (8 * c)) & 0xff), want, 2) << c;
    }

    // colorModeIndex is an index and not the renderer's mode itself: 2 stands for mode 4. The mode
    // is compared after draw(), which applies it.
    const int modes[3] = {0, 1, 4};
    for (int index = 0; index < 3; ++index) {
        s.colorModeIndex = index;
        s.draw();
        EXPECT_EQ(graphic->colorMode(), modes[index]);
    }
    // Colour mode 1 keeps the vertex colour and takes the texel's alpha only.
    graphic->clear(1);
    s.colorModeIndex = 1;
    s.alpha = 255;
    // The middle five bits are green. The texel's red and blue must not show, as the colour comes
    // from the vertex alone.
    s.setColor555(0x03e0);
    s.draw();
    EXPECT_EQ(headlessPixelAt(11, 11), headlessRgba(0, 255, 0, 255));
}

TEST_F(SpriteTest, SetColor555TruncatesEachComponent)
{
    Sprite s(nullptr, nullptr);
    // Five bits are stretched to a byte by 255 / 31 with the fraction cut off: 15 gives 123.4, 1
    // gives 8.2 and 30 gives 246.8. Rounding would make the last one 247.
    s.setColor555(uint16_t(15 | 1 << 5 | 30 << 10));
    EXPECT_EQ(s.color555, uint16_t(15 | 1 << 5 | 30 << 10));
    EXPECT_EQ(s.red, 123);
    EXPECT_EQ(s.green, 8);
    EXPECT_EQ(s.blue, 246);
}

TEST_F(SpriteTest, WithoutATextureTheRectangleTakesTheSpriteColour)
{
    // A texture is set first to show that drawing a sprite without one clears it, instead of using
    // whatever was left bound.
    graphic->setTexture(texture_);
    Sprite s(nullptr, nullptr);
    s.width = 6;
    s.height = 3;
    s.updateQuad();
    s.setPosition({60, 10});
    s.setColor555(0x7c00);
    s.draw();
    EXPECT_EQ(graphic->currentTexture(), nullptr);
    EXPECT_EQ(headlessPixelAt(60, 10), headlessRgba(0, 0, 255, 255));
    EXPECT_EQ(headlessPixelAt(65, 12), headlessRgba(0, 0, 255, 255));
    EXPECT_EQ(headlessPixelAt(66, 12), kBlack);
}

TEST_F(SpriteTest, AlphaZeroAndAnEmptyRegionShowNothing)
{
    // Blend mode 0 differs from the sprite's default of 1, and the texture from the sprite's own,
    // so any state the hidden sprite set would be noticed.
    graphic->setBlendMode(0);
    graphic->setTexture(nullptr);
    const uint32_t used = graphicShared.vertexUsed;
    Sprite hidden(nullptr, texture_);
    place(hidden, 10, 10);
    hidden.alpha = 0;
    hidden.draw();
    // No renderer state at all: blend mode, texture and the vertex buffer as they were.
    EXPECT_EQ(graphic->getBlendMode(), 0);
    EXPECT_EQ(graphic->currentTexture(), nullptr);
    EXPECT_EQ(graphicShared.vertexUsed, used);
    EXPECT_EQ(headlessPixelAt(11, 11), kBlack);

    // Its size was never set, so the region is empty and scaling by 3 still covers no pixel.
    // Unlike the hidden sprite it does go through draw, as the changed blend mode shows.
    Sprite empty(nullptr, texture_);
    empty.setPosition({10, 10});
    empty.setScale({3, 3});
    empty.draw();
    EXPECT_EQ(graphic->getBlendMode(), 1);
    for (int y = 8; y < 13; ++y)
        for (int x = 8; x < 13; ++x) EXPECT_EQ(headlessPixelAt(x, y), kBlack);
}

TEST_F(SpriteTest, TheDrawPassDrawsSpritesOfTheirOwnersLayers)
{
    taskSystemInit();
    Owner* owner = new Owner;
    Sprite* back = new Sprite(owner, nullptr);
    back->width = back->height = 8;
    back->updateQuad();
    back->setPosition({30, 30});
    back->setColor555(0x001f);
    // The higher layer lies further back: layer 5 is covered by layer 2 where the two overlap.
    back->layer = 5;
    Sprite* front = new Sprite(owner, texture_);
    front->width = front->height = 4;
    front->updateQuad();
    front->setPosition({32, 32});
    front->layer = 2;
    // No draw() is called by hand here. The task update comes first, then the frame begins, the
    // draw list is rendered and its heads are cleared.
    taskManagerUpdate();
    graphic->beginFrame();
    drawListRender();
    drawListClearHeads();
    EXPECT_EQ(headlessPixelAt(30, 30), headlessRgba(255, 0, 0, 255));
    // Both sprites cover this pixel. It is (1, 2) from the front one's corner at (32, 32), so that
    // texel has to win over the red.
    EXPECT_EQ(headlessPixelAt(33, 34), texelAt(1, 2));
    taskSystemTerm();
}

} // namespace

} // namespace sprite_test
