// Draws that lay a texture's texels one to one onto the pixels read the nearest texel instead
// of filtering (the same pixels, at a fraction of a software rasteriser's cost); every other
// draw keeps the filter its texture asked for.
#include "support/HeadlessGraphics.h"

#include "graphic/GraphicDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace texel_exact_draw_test {

namespace {

constexpr int kSide = 4;

// Texel (x, y) of the 4x4 image: neighbours differ by far more than a rounding step, so a
// filtered read shows.
uint8_t texelRed(int x, int y) { return uint8_t((x & 1) ? 230 - 10 * y : 20 + 10 * y); }
uint8_t texelGreen(int x, int y) { return uint8_t((y & 1) ? 200 - 20 * x : 30 + 20 * x); }
constexpr uint8_t kBlue = 77;

class TexelExactDrawTest : public SharedRendererTest {
protected:
    void SetUp() override
    {
        SharedRendererTest::SetUp();
        if (noRenderer()) return;
        static uint8_t image[kSide * kSide * 4];
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                uint8_t* t = &image[(y * kSide + x) * 4];
                t[0] = texelRed(x, y);
                t[1] = texelGreen(x, y);
                t[2] = kBlue;
                t[3] = 255;
            }
        GraphicDevice::TextureDesc desc;
        desc.width = desc.height = kSide;
        desc.format = 28;
        const GraphicDevice::SubresourceData level{image, kSide * 4, sizeof image};
        ASSERT_TRUE(GraphicDevice::createTexture(desc, &level, &texture_));
        // A game texture's sampler: filtered, clamped at the edges.
        SamplerDesc sampler = samplerDescInitial(0xB000);
        sampler.filter = Filter::MinMagMipLinear;
        sampler.maxAnisotropy = 1;
        sampler.addressU = sampler.addressV = AddressMode::Clamp;
        sampler_ = GraphicDevice::createSampler(sampler);
    }
    void TearDown() override
    {
        if (!noRenderer()) {
            GraphicDevice::bindSampler(0, 0);
            GraphicDevice::releaseSampler(sampler_);
            GraphicDevice::unbindTexture(0);
            GraphicDevice::releaseTexture(&texture_);
            graphicShared.textureFlag = 0;
            basicShader.updateTextureFlag();
        }
        SharedRendererTest::TearDown();
    }

    // Clear the corner of the target to black, then draw the texture's u, v, uw, vh part onto
    // the rectangle; returns how many draws went through the point twin.
    uint64_t draw(float left, float top, float right, float bottom, float u, float v, float uw, float vh)
    {
        graphic->setBlendMode(6);
        graphicShared.textureFlag = 0;
        basicShader.updateTextureFlag();
        graphic->setColor(0, 0, 0);
        graphic->setAlpha(1);
        graphic->drawRect(0, 0, 0, 40, 40);
        graphic->setBlendMode(1);
        GraphicDevice::bindTexture(0, texture_);
        GraphicDevice::bindSampler(0, sampler_);
        graphicShared.textureFlag = 1;
        basicShader.updateTextureFlag();
        graphic->setColor(1, 1, 1);
        const uint64_t before = GraphicDevice::pointTwinDraws();
        graphic->drawTexRectCornersNormalized(left, top, right, bottom, 0, u, v, uw, vh);
        return GraphicDevice::pointTwinDraws() - before;
    }

    GraphicDevice::Texture texture_;
    uint32_t sampler_ = 0;
};

uint8_t channel(uint32_t pixel, int index) { return uint8_t(pixel >> (8 * index)); }

TEST_F(TexelExactDrawTest, OneToOneDrawsReadTheTexelsThemselves)
{
    struct Case {
        const char* name;
        float left, top, right, bottom, u, v, uw, vh;
        // Texel read at pixel (10 + i, 10 + j): x = firstX + stepX * i, y = firstY + stepY * j.
        int firstX, stepX, firstY, stepY, columns, rows;
    };
    const Case cases[] = {
        {"upright", 10, 10, 14, 14, 0, 0, 1, 1, 0, 1, 0, 1, 4, 4},
        {"mirrored left to right", 10, 10, 14, 14, 1, 0, -1, 1, 3, -1, 0, 1, 4, 4},
        {"upside down", 10, 10, 14, 14, 0, 1, 1, -1, 0, 1, 3, -1, 4, 4},
        {"a whole texel in", 10, 10, 13, 12, 0.25f, 0.5f, 0.75f, 0.5f, 1, 1, 2, 1, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draw(c.left, c.top, c.right, c.bottom, c.u, c.v, c.uw, c.vh), 1u);
        for (int j = 0; j < c.rows; ++j)
            for (int i = 0; i < c.columns; ++i) {
                const int x = c.firstX + c.stepX * i, y = c.firstY + c.stepY * j;
                EXPECT_EQ(headlessPixelAt(10 + i, 10 + j), headlessRgba(texelRed(x, y), texelGreen(x, y), kBlue, 255))
                    << "pixel " << i << "," << j;
            }
        // Beside the rectangle the black stays.
        EXPECT_EQ(headlessPixelAt(9, 10), headlessRgba(0, 0, 0, 255));
    }
}

TEST_F(TexelExactDrawTest, DrawsBetweenTexelsOrScaledKeepTheirFilter)
{
    struct Case {
        const char* name;
        float left, top, right, bottom, u, v, uw, vh;
    };
    const Case cases[] = {
        {"half a pixel right", 10.5f, 10, 14.5f, 14, 0, 0, 1, 1},
        {"half a texel in", 10, 10, 14, 14, 0.125f, 0, 1, 1},
        {"twice the size", 10, 10, 18, 18, 0, 0, 1, 1},
        {"squeezed across", 10, 10, 12, 14, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draw(c.left, c.top, c.right, c.bottom, c.u, c.v, c.uw, c.vh), 0u);
    }
    // Half a pixel to the right: each pixel centre lies on the border of two texels of a
    // row, and the filter gives their mean (the first pixel's left one clamps to texel 0).
    draw(10.5f, 10, 14.5f, 14, 0, 0, 1, 1);
    for (int j = 0; j < kSide; ++j)
        for (int i = 1; i < kSide; ++i) {
            const uint32_t pixel = headlessPixelAt(10 + i, 10 + j);
            const double red = (texelRed(i - 1, j) + texelRed(i, j)) / 2.0;
            const double green = (texelGreen(i - 1, j) + texelGreen(i, j)) / 2.0;
            EXPECT_NEAR(channel(pixel, 0), red, 1.0) << "pixel " << i << "," << j;
            EXPECT_NEAR(channel(pixel, 1), green, 1.0) << "pixel " << i << "," << j;
        }
}

// The point twin serves the draw alone: the texture's own sampler is bound again for the next
// draw that filters.
TEST_F(TexelExactDrawTest, TheFilterComesBackAfterAnExactDraw)
{
    EXPECT_EQ(draw(10, 10, 14, 14, 0, 0, 1, 1), 1u);
    EXPECT_EQ(draw(10.5f, 10, 14.5f, 14, 0, 0, 1, 1), 0u);
    const uint32_t pixel = headlessPixelAt(11, 10);
    EXPECT_NEAR(channel(pixel, 0), (texelRed(0, 0) + texelRed(1, 0)) / 2.0, 1.0);
}

} // namespace

} // namespace texel_exact_draw_test
