// Draws the renderer sends without blending because their source is opaque: textures that
// know whether they are opaque, and the pixels of blended draws over a coloured target, which
// must come out as the blend equations say whether the shortcut was taken or not.
#include "support/HeadlessGraphics.h"

#include "graphic/GraphicDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace opaque_draw_test {

namespace {

constexpr uint32_t kTargetRed = headlessRgba(200, 0, 0, 255);

uint8_t channelOf(uint32_t pixel, int index) { return uint8_t(pixel >> (8 * index)); }

// A 2x2 RGBA8 image: texel k has the colour below and the alpha given.
struct Image {
    uint8_t bytes[16];
};

Image imageWithAlphas(uint8_t a0, uint8_t a1, uint8_t a2, uint8_t a3)
{
    const uint8_t alphas[4] = {a0, a1, a2, a3};
    Image image{};
    for (int k = 0; k < 4; ++k) {
        image.bytes[k * 4 + 0] = uint8_t(20 + 60 * k);
        image.bytes[k * 4 + 1] = uint8_t(240 - 50 * k);
        image.bytes[k * 4 + 2] = uint8_t(90 + 30 * k);
        image.bytes[k * 4 + 3] = alphas[k];
    }
    return image;
}

GraphicDevice::Texture makeTexture(const Image& image, uint32_t format = 28)
{
    GraphicDevice::TextureDesc desc;
    desc.width = desc.height = 2;
    desc.format = format;
    const GraphicDevice::SubresourceData level{image.bytes, 8, 16};
    GraphicDevice::Texture texture;
    EXPECT_TRUE(GraphicDevice::createTexture(desc, &level, &texture));
    return texture;
}

// The blend equations written out: colour source * factor + target * factor, channel by
// channel in 0..255, alpha taken from the source (modes 1 and 2 write source alpha).
uint32_t expectedBlend(int mode, const uint8_t texel[4], uint8_t vertexAlpha, uint32_t target)
{
    const double a = texel[3] / 255.0 * vertexAlpha / 255.0;
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const double s = texel[i], d = channelOf(target, i);
        double v = mode == 2 ? s * a + d : s * a + d * (1.0 - a);
        v = v > 255.0 ? 255.0 : v;
        out |= uint32_t(std::lround(v)) << (8 * i);
    }
    return out | uint32_t(std::lround(a * 255.0)) << 24;
}

void expectNear(uint32_t pixel, uint32_t want, const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(channelOf(pixel, i), channelOf(want, i), 1) << what << ", channel " << i;
}

// Point sampling, so that each pixel shows one texel.
void bindPointSampler()
{
    SamplerDesc desc = samplerDescInitial(0xB000);
    desc.filter = Filter::MinMagMipPoint;
    desc.maxAnisotropy = 1;
    desc.addressU = desc.addressV = AddressMode::Clamp;
    const uint32_t sampler = GraphicDevice::createSampler(desc);
    GraphicDevice::bindSampler(0, sampler);
    // Shared by description: it stays made for the next draw that binds it.
    GraphicDevice::releaseSampler(sampler);
}

class OpaqueDrawTest : public SharedRendererTest {
protected:
    void TearDown() override
    {
        if (!noRenderer()) {
            GraphicDevice::unbindTexture(0);
            graphicShared.textureFlag = 0;
            basicShader.updateTextureFlag();
            graphicShared.currentShaderIndex = 0;
            useShader(&basicShader);
            graphic->setBlendMode(1);
        }
        SharedRendererTest::TearDown();
    }
    // Fill the target's corner with red (200, 0, 0), written without blending.
    static void fillRed()
    {
        graphic->setBlendMode(6);
        graphicShared.textureFlag = 0;
        basicShader.updateTextureFlag();
        graphic->setColor(200 / 255.0f + 0.001f, 0, 0);
        graphic->setAlpha(1);
        graphic->drawRect(0, 0, 0, 32, 32);
    }
    // Fill the target with red, then draw the 2x2 texture texel for texel at (10, 10) through
    // the basic shader with a vertex alpha.
    static void drawBasic(const GraphicDevice::Texture& texture, int blendMode, uint8_t vertexAlpha)
    {
        fillRed();
        graphic->setBlendMode(blendMode);
        GraphicDevice::bindTexture(0, texture);
        bindPointSampler();
        graphicShared.textureFlag = 1;
        basicShader.updateTextureFlag();
        graphic->setColor(1, 1, 1);
        graphic->setAlpha(vertexAlpha / 255.0f + 0.001f);
        graphic->drawTexRectCornersNormalized(10, 10, 12, 12, 0, 0, 0, 1, 1);
        graphic->setAlpha(1);
    }
    // The same through the UI shader (crop 0, no layer mask) with a scene colour alpha.
    static void drawUi(const GraphicDevice::Texture& texture, float sceneAlpha, float layerMode)
    {
        fillRed();
        graphic->setBlendMode(1);
        GraphicDevice::bindTexture(0, texture);
        bindPointSampler();
        graphicShared.currentShaderIndex = 1;
        useShader(&basicShaderFM);
        basicShaderFM.setMatrix(graphicShared.projection);
        const float zero[4] = {0, 0, 0, 0};
        const float layer[4] = {layerMode, 0, 0, 0};
        basicShaderFM.setVectorA(zero);
        basicShaderFM.setVectorB(layer);
        basicShaderFM.setVectorC(zero);
        basicShaderFM.setFlag(0);
        basicShaderFM.setColor(1, 1, 1, sceneAlpha);
        GraphicVertex* v = graphic->reserveVertices(0, 4);
        ASSERT_NE(v, nullptr);
        const float corners[4][2] = {{10, 10}, {12, 10}, {10, 12}, {12, 12}};
        for (int k = 0; k < 4; ++k) {
            v[k] = GraphicVertex{};
            v[k].x = corners[k][0];
            v[k].y = -corners[k][1];
            for (uint8_t& c : v[k].color0) c = 255;
            v[k].tex[0] = (corners[k][0] - 10) / 2;
            v[k].tex[1] = (corners[k][1] - 10) / 2;
        }
        graphic->setBatchVertexCount(4);
        graphic->drawBatch(kTopologyTriangleStrip);
        basicShaderFM.setColor(1, 1, 1, 1);
        graphicShared.currentShaderIndex = 0;
        useShader(&basicShader);
    }
};

TEST_F(OpaqueDrawTest, TexturesKnowWhetherEveryTexelIsOpaqueOrClear)
{
    struct Case {
        const char* name;
        Image image;
        uint32_t format;
        bool opaque;
        bool clear;
    };
    const Case cases[] = {
        {"RGBA8 all 255", imageWithAlphas(255, 255, 255, 255), 28, true, false},
        {"RGBA8 one 254", imageWithAlphas(255, 255, 254, 255), 28, false, false},
        {"RGBA8 one 0", imageWithAlphas(0, 255, 255, 255), 28, false, false},
        {"RGBA8 all 0", imageWithAlphas(0, 0, 0, 0), 28, false, true},
        {"BGRA8 all 255", imageWithAlphas(255, 255, 255, 255), 87, true, false},
        {"BGRA8 last 7", imageWithAlphas(255, 255, 255, 7), 87, false, false},
        {"BGRA8 all 0 but one 1", imageWithAlphas(0, 0, 1, 0), 87, false, false},
        {"BGRA8 all 0", imageWithAlphas(0, 0, 0, 0), 87, false, true},
        {"BGRX8 whatever its fourth byte", imageWithAlphas(0, 1, 2, 3), 88, true, false},
        {"BGRX8 fourth bytes 0", imageWithAlphas(0, 0, 0, 0), 88, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicDevice::Texture texture = makeTexture(c.image, c.format);
        EXPECT_EQ(texture.opaque, c.opaque);
        EXPECT_EQ(texture.clear, c.clear);
        GraphicDevice::releaseTexture(&texture);
    }
    // A transparent texel in a smaller level is still sampled there.
    static const uint8_t level0[16] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    static const uint8_t level1[4] = {1, 2, 3, 128};
    GraphicDevice::TextureDesc desc;
    desc.width = desc.height = 2;
    desc.mipLevels = 2;
    desc.format = 28;
    const GraphicDevice::SubresourceData levels[2] = {{level0, 8, 16}, {level1, 4, 4}};
    GraphicDevice::Texture mipped;
    ASSERT_TRUE(GraphicDevice::createTexture(desc, levels, &mipped));
    EXPECT_FALSE(mipped.opaque);
    GraphicDevice::releaseTexture(&mipped);
}

TEST_F(OpaqueDrawTest, BlendedDrawsComeOutAsTheBlendEquationsSay)
{
    // Source-alpha and additive blending over red, with opaque and partly transparent
    // textures and vertex alphas: whether or not the draw was sent without blending, every
    // pixel is what the equation gives.
    struct Case {
        const char* name;
        Image image;
        int mode;
        uint8_t vertexAlpha;
    };
    const Case cases[] = {
        {"opaque, source over", imageWithAlphas(255, 255, 255, 255), 1, 255},
        {"opaque, vertex alpha 128", imageWithAlphas(255, 255, 255, 255), 1, 128},
        {"one clear texel", imageWithAlphas(255, 0, 255, 255), 1, 255},
        {"half texels", imageWithAlphas(255, 128, 64, 255), 0, 255},
        {"opaque, additive", imageWithAlphas(255, 255, 255, 255), 2, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicDevice::Texture texture = makeTexture(c.image);
        drawBasic(texture, c.mode, c.vertexAlpha);
        for (int k = 0; k < 4; ++k) {
            const uint32_t pixel = headlessPixelAt(10 + (k & 1), 10 + (k >> 1));
            expectNear(pixel, expectedBlend(c.mode, &c.image.bytes[k * 4], c.vertexAlpha, kTargetRed), "texel");
        }
        // Around the rectangle the target stays.
        EXPECT_EQ(headlessPixelAt(9, 10), kTargetRed);
        GraphicDevice::releaseTexture(&texture);
    }
}

TEST_F(OpaqueDrawTest, ReplacingBlendWritesTheSourceAsItIs)
{
    // Blend mode 6 (one, zero) writes a transparent texel's colour and alpha unchanged.
    const Image image = imageWithAlphas(255, 0, 40, 255);
    GraphicDevice::Texture texture = makeTexture(image);
    drawBasic(texture, 6, 255);
    for (int k = 0; k < 4; ++k) {
        const uint8_t* t = &image.bytes[k * 4];
        EXPECT_EQ(headlessPixelAt(10 + (k & 1), 10 + (k >> 1)), headlessRgba(t[0], t[1], t[2], t[3])) << "texel " << k;
    }
    GraphicDevice::releaseTexture(&texture);
}

TEST_F(OpaqueDrawTest, UiCellsBlendWithTheSceneAlphaAndTheLayerMask)
{
    const Image image = imageWithAlphas(255, 255, 255, 255);
    GraphicDevice::Texture texture = makeTexture(image);
    // Scene alpha 1: the opaque texture replaces the target.
    drawUi(texture, 1.0f, 0.0f);
    for (int k = 0; k < 4; ++k)
        expectNear(headlessPixelAt(10 + (k & 1), 10 + (k >> 1)), expectedBlend(1, &image.bytes[k * 4], 255, kTargetRed),
                   "scene alpha 1");
    // Scene alpha 0.5: half of each texel over the red.
    drawUi(texture, 0.5f, 0.0f);
    for (int k = 0; k < 4; ++k)
        expectNear(headlessPixelAt(10 + (k & 1), 10 + (k >> 1)), expectedBlend(1, &image.bytes[k * 4], 128, kTargetRed),
                   "scene alpha 0.5");
    // Layer mode 1 turns the colour's length into the alpha (texel 0: |(20,240,90)/255| is
    // about 1.0): texels whose alpha comes out under 0.5 are dropped, the rest blend with it.
    drawUi(texture, 1.0f, 1.0f);
    for (int k = 0; k < 4; ++k) {
        const uint8_t* t = &image.bytes[k * 4];
        const double length = std::sqrt(double(t[0]) * t[0] + double(t[1]) * t[1] + double(t[2]) * t[2]) / 255.0;
        const uint32_t pixel = headlessPixelAt(10 + (k & 1), 10 + (k >> 1));
        if (length < 0.5) {
            EXPECT_EQ(pixel, kTargetRed) << "texel " << k;
            continue;
        }
        const double a = length > 1.0 ? 1.0 : length;
        for (int i = 0; i < 3; ++i) {
            const double want = t[i] * a + channelOf(kTargetRed, i) * (1.0 - a);
            EXPECT_NEAR(channelOf(pixel, i), want, 2.0) << "texel " << k << ", channel " << i;
        }
    }
    GraphicDevice::releaseTexture(&texture);
}

} // namespace

} // namespace opaque_draw_test
