// Immediate-mode drawing: blend modes, the matrix stack, batches and rectangles, checked on
// pixels read back from the offscreen framebuffer.
#include "support/HeadlessGraphics.h"

#include "graphic/GraphicDevice.h"
#include "graphic/GraphicShared.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace immediate_draw_test {

namespace {

struct Rgba {
    float r, g, b, a;
};

uint8_t channel(uint32_t pixel, int index) { return uint8_t(pixel >> (8 * index)); }

// Expect a pixel within `tolerance` of a colour given in 0..1 per channel.
void expectPixel(int x, int y, Rgba want, int tolerance = 2)
{
    const uint32_t pixel = headlessPixelAt(x, y);
    const float values[4] = {want.r, want.g, want.b, want.a};
    for (int i = 0; i < 4; ++i) {
        const int expected = int(std::lround(std::clamp(values[i], 0.0f, 1.0f) * 255.0f));
        EXPECT_NEAR(channel(pixel, i), expected, tolerance) << "channel " << i << " at " << x << "," << y;
    }
}

// Factors of the blend equations, written out here rather than taken from the renderer.
enum class F { Zero, One, SrcAlpha, InvSrcAlpha, DstAlpha, InvDstAlpha, SrcColor, DstColor };
enum class Op { Add, RevSub };

struct BlendRow {
    int mode;
    F src, dst;
    Op op;
    F srcA, dstA;
    bool writeRgb, writeA;
};

const BlendRow kBlendRows[] = {
    {0, F::SrcAlpha, F::InvSrcAlpha, Op::Add, F::One, F::Zero, true, true},
    {1, F::SrcAlpha, F::InvSrcAlpha, Op::Add, F::One, F::Zero, true, true},
    {2, F::SrcAlpha, F::One, Op::Add, F::One, F::Zero, true, true},
    {3, F::SrcAlpha, F::One, Op::RevSub, F::One, F::Zero, true, true},
    {4, F::DstAlpha, F::InvDstAlpha, Op::Add, F::One, F::Zero, true, true},
    {5, F::SrcAlpha, F::InvSrcAlpha, Op::Add, F::One, F::Zero, true, false},
    {6, F::One, F::Zero, Op::Add, F::One, F::Zero, true, true},
    {7, F::SrcColor, F::Zero, Op::Add, F::Zero, F::DstAlpha, true, true},
    {8, F::Zero, F::DstColor, Op::Add, F::SrcAlpha, F::Zero, true, true},
    {9, F::SrcAlpha, F::InvSrcAlpha, Op::Add, F::One, F::Zero, true, true},
    {10, F::SrcAlpha, F::One, Op::Add, F::One, F::Zero, true, true},
    {11, F::SrcAlpha, F::One, Op::RevSub, F::One, F::Zero, true, true},
    {12, F::Zero, F::SrcColor, Op::Add, F::One, F::Zero, true, true},
    {13, F::One, F::Zero, Op::Add, F::One, F::Zero, false, false},
};

float factor(F f, int channelIndex, const float* s, const float* d)
{
    switch (f) {
    case F::Zero: return 0.0f;
    case F::One: return 1.0f;
    case F::SrcAlpha: return s[3];
    case F::InvSrcAlpha: return 1.0f - s[3];
    case F::DstAlpha: return d[3];
    case F::InvDstAlpha: return 1.0f - d[3];
    case F::SrcColor: return s[channelIndex];
    case F::DstColor: return d[channelIndex];
    }
    return 0.0f;
}

Rgba blend(const BlendRow& row, Rgba source, Rgba destination)
{
    const float s[4] = {source.r, source.g, source.b, source.a};
    const float d[4] = {destination.r, destination.g, destination.b, destination.a};
    float out[4];
    for (int i = 0; i < 4; ++i) {
        const bool isAlpha = i == 3;
        const F sf = isAlpha ? row.srcA : row.src;
        const F df = isAlpha ? row.dstA : row.dst;
        const Op op = isAlpha ? Op::Add : row.op;
        const float a = s[i] * factor(sf, i, s, d);
        const float b = d[i] * factor(df, i, s, d);
        float value = op == Op::Add ? a + b : b - a;
        const bool written = isAlpha ? row.writeA : row.writeRgb;
        out[i] = written ? std::clamp(value, 0.0f, 1.0f) : d[i];
    }
    return {out[0], out[1], out[2], out[3]};
}

// Bytes as the renderer stores them: value * 255 truncated.
float quantised(float value) { return float(int(value * 255.0f)) / 255.0f; }
Rgba quantised(Rgba c) { return {quantised(c.r), quantised(c.g), quantised(c.b), quantised(c.a)}; }

class ImmediateDrawTest : public SharedRendererTest {
protected:
    void fill(float x, float y, float w, float h, Rgba c)
    {
        graphic->setColor(c.r, c.g, c.b);
        graphic->setAlpha(c.a);
        graphic->drawRect(x, y, 0.0f, w, h);
    }
};

TEST_F(ImmediateDrawTest, EveryBlendModeFollowsItsEquations)
{
    // Two source colours over two destinations, so that every factor shows.
    const Rgba destinations[] = {{0.2f, 0.6f, 0.9f, 0.6f}, {0.8f, 0.3f, 0.1f, 0.25f}};
    const Rgba sources[] = {{0.9f, 0.4f, 0.2f, 0.4f}, {0.1f, 0.7f, 0.5f, 0.8f}};
    for (const BlendRow& row : kBlendRows) {
        for (int d = 0; d < 2; ++d) {
            for (int s = 0; s < 2; ++s) {
                SCOPED_TRACE(testing::Message() << "mode " << row.mode << " source " << s << " destination " << d);
                const float x = 40.0f * float(row.mode);
                const float y = 100.0f + 40.0f * float(d * 2 + s);
                // The destination is written as it is (mode 6: one, zero) with its own alpha.
                graphic->setBlendMode(6);
                fill(x, y, 30, 30, destinations[d]);
                graphic->setBlendMode(row.mode);
                EXPECT_EQ(graphic->getBlendMode(), row.mode);
                fill(x + 5, y + 5, 20, 20, sources[s]);
                const Rgba want = blend(row, quantised(sources[s]), quantised(destinations[d]));
                expectPixel(int(x) + 15, int(y) + 15, want);
                // Outside the source the destination stays as written.
                expectPixel(int(x) + 2, int(y) + 2, quantised(destinations[d]));
            }
        }
    }
}

// Frames that are drawn and read back but never presented (a picture taken of a screen) each
// begin with the whole vertex buffer: what such a frame draws last still reaches the target.
TEST_F(ImmediateDrawTest, FramesThatWereNeverPresentedLeaveTheVertexBufferFree)
{
    graphic->setBlendMode(6);
    for (int frame = 0; frame < 3; ++frame) {
        graphic->beginFrame();
        // At least half of the buffer's vertices, whatever a rectangle takes.
        for (uint32_t i = 0; i < kVertexBufferVertices / 8; ++i) fill(0, 0, 2, 2, {0, 0, 1, 1});
    }
    graphic->beginFrame();
    fill(50, 50, 20, 20, {1, 0, 0, 1});
    expectPixel(60, 60, {1, 0, 0, 1});
}

TEST_F(ImmediateDrawTest, BlendModeStateChanges)
{
    EXPECT_TRUE(graphic->isBlending());
    graphic->setBlendEnable(true);
    EXPECT_EQ(graphic->getBlendMode(), 1);
    graphic->setBlendEnable(false);
    EXPECT_EQ(graphic->getBlendMode(), 0);
    EXPECT_FALSE(graphic->isBlending());

    // While colour writes are off a blend-mode change is lost and nothing is drawn.
    graphic->setBlendMode(1);
    graphic->setColorWriteMask(true, false, true, true);
    graphic->setBlendMode(2);
    EXPECT_EQ(graphic->getBlendMode(), 1);
    fill(10, 10, 20, 20, {1, 1, 1, 1});
    expectPixel(15, 15, {0, 0, 0, 1});
    graphic->setColorWriteMask(true, true, true, true);
    fill(10, 10, 20, 20, {1, 1, 1, 1});
    expectPixel(15, 15, {1, 1, 1, 1});
}

TEST_F(ImmediateDrawTest, ColourBytesAreTruncatedAndClamped)
{
    graphic->setColor(0.5f, 1.5f, -0.25f);
    graphic->setAlpha(std::nanf(""));
    EXPECT_EQ(graphic->vertexColor()[0], 127);
    EXPECT_EQ(graphic->vertexColor()[1], 255);
    EXPECT_EQ(graphic->vertexColor()[2], 0);
    EXPECT_EQ(graphic->vertexColor()[3], 0);
    graphic->setAlpha(2.0f);
    EXPECT_EQ(graphic->vertexColor()[3], 255);
}

TEST_F(ImmediateDrawTest, RectanglesLandOnScreenPixels)
{
    fill(100, 50, 30, 20, {1, 0, 0, 1});
    expectPixel(100, 50, {1, 0, 0, 1});
    expectPixel(129, 69, {1, 0, 0, 1});
    expectPixel(99, 50, {0, 0, 0, 1});
    expectPixel(130, 60, {0, 0, 0, 1});
    expectPixel(110, 70, {0, 0, 0, 1});
    expectPixel(110, 49, {0, 0, 0, 1});
}

TEST_F(ImmediateDrawTest, MatrixStackMovesWhatIsDrawn)
{
    // y is negated by the rectangle operations: a translation down the screen is negative.
    graphic->pushMatrix();
    graphic->translate(200.0f, -100.0f, 0.0f);
    fill(0, 0, 10, 10, {0, 1, 0, 1});
    graphic->popMatrix(1);
    expectPixel(205, 105, {0, 1, 0, 1});
    expectPixel(5, 5, {0, 0, 0, 1});

    // Scale first, then translate: the translation is not scaled (row vectors, M x current).
    graphic->loadIdentity();
    graphic->translate(300.0f, -300.0f, 0.0f);
    graphic->scale(2.0f, 2.0f, 1.0f);
    fill(0, 0, 10, 10, {0, 0, 1, 1});
    expectPixel(319, 319, {0, 0, 1, 1});
    expectPixel(321, 321, {0, 0, 0, 1});

    // A quarter turn about z turns screen x into screen y (the renderer's y is up).
    graphic->loadIdentity();
    graphic->translate(500.0f, -500.0f, 0.0f);
    graphic->rotateZ(-1.5707963f);
    fill(0, 0, 40, 10, {1, 1, 0, 1});
    expectPixel(495, 530, {1, 1, 0, 1});
    expectPixel(530, 505, {0, 0, 0, 1});
}

TEST_F(ImmediateDrawTest, MatrixOperationsComposeAsRowVectors)
{
    graphic->resetMatrices();
    graphic->translate(1, 2, 3);
    graphic->scale(2, 3, 4);
    // current = S x T: the scale applies to a point first.
    const Matrix44& m = graphic->currentMatrix();
    EXPECT_FLOAT_EQ(m.m[0][0], 2);
    EXPECT_FLOAT_EQ(m.m[1][1], 3);
    EXPECT_FLOAT_EQ(m.m[2][2], 4);
    EXPECT_FLOAT_EQ(m.m[3][0], 1);
    EXPECT_FLOAT_EQ(m.m[3][1], 2);
    EXPECT_FLOAT_EQ(m.m[3][2], 3);
    EXPECT_NE(graphic->dirtyBits() & Graphic::kDirtyMatrix, 0u);

    graphic->storeMatrix(5);
    graphic->loadIdentity();
    graphic->restoreMatrix(5);
    EXPECT_FLOAT_EQ(graphic->currentMatrix().m[3][2], 3);

    float s = 0, c = 0;
    for (float a : {0.0f, 0.5f, 1.2f, 2.0f, 3.1f, -2.5f, 7.0f, -40.0f}) {
        matrixSinCos(a, &s, &c);
        EXPECT_NEAR(s, std::sin(a), 2e-6) << a;
        EXPECT_NEAR(c, std::cos(a), 2e-6) << a;
    }
    graphic->resetMatrices();
    graphic->rotateX(0.5f);
    EXPECT_NEAR(graphic->currentMatrix().m[1][2], std::sin(0.5f), 1e-6);
    EXPECT_NEAR(graphic->currentMatrix().m[2][1], -std::sin(0.5f), 1e-6);
    graphic->resetMatrices();
    graphic->rotateY(0.5f);
    EXPECT_NEAR(graphic->currentMatrix().m[0][2], -std::sin(0.5f), 1e-6);
    EXPECT_NEAR(graphic->currentMatrix().m[2][0], std::sin(0.5f), 1e-6);
}

TEST_F(ImmediateDrawTest, MatrixIndicesOutsideTheStackAreClamped)
{
    graphic->resetMatrices();
    graphic->translate(7, 0, 0);
    for (int i = 0; i < 40; ++i) graphic->pushMatrix();
    EXPECT_EQ(graphic->matrixDepth(), Graphic::kSavedMatrices);
    graphic->storeMatrix(1000);
    EXPECT_FLOAT_EQ(graphic->savedMatrix(31).m[3][0], 7);
    graphic->loadIdentity();
    graphic->restoreMatrix(-3);
    EXPECT_FLOAT_EQ(graphic->currentMatrix().m[3][0], 7);
    graphic->popMatrix(100);
    EXPECT_EQ(graphic->matrixDepth(), 0);
    graphic->popMatrix(-100);
    EXPECT_EQ(graphic->matrixDepth(), Graphic::kSavedMatrices);
}

TEST_F(ImmediateDrawTest, BatchesDrawWhatWasWritten)
{
    // An empty batch draws nothing.
    const uint32_t used = graphicShared.vertexUsed;
    graphic->begin(0);
    graphic->end();
    EXPECT_EQ(graphicShared.vertexUsed, used);

    // vertex() takes y as given: the caller negates it.
    graphic->setColor(1, 0, 1);
    graphic->setAlpha(1);
    graphic->begin(0);
    graphic->vertex(10, -300, 0);
    graphic->vertex(50, -300, 0);
    graphic->vertex(10, -340, 0);
    graphic->vertex(50, -340, 0);
    graphic->end();
    EXPECT_EQ(graphicShared.vertexUsed, used + 4);
    expectPixel(30, 320, {1, 0, 1, 1});

    // A triangle list of one triangle.
    graphic->begin(2);
    EXPECT_EQ(graphic->topology(), kTopologyTriangleList);
    graphic->vertex(100, -300, 0);
    graphic->vertex(160, -300, 0);
    graphic->vertex(100, -360, 0);
    graphic->end();
    expectPixel(105, 305, {1, 0, 1, 1});
    expectPixel(155, 355, {0, 0, 0, 1});
    // A second end has nothing left to draw.
    const uint32_t afterList = graphicShared.vertexUsed;
    graphic->end();
    EXPECT_EQ(graphicShared.vertexUsed, afterList);
}

TEST_F(ImmediateDrawTest, RectangleBatchMakesTwoTrianglesPerRectangle)
{
    const uint32_t used = graphicShared.vertexUsed;
    graphic->setColor(0, 1, 1);
    graphic->setAlpha(1);
    graphic->beginRectBatch();
    const float rects[2][4] = {{600, 100, 640, 140}, {700, 100, 720, 160}};
    for (const auto& r : rects) {
        graphic->rectBatchVertex(r[0], -r[1], 0);
        graphic->rectBatchVertex(r[2], -r[1], 0);
        graphic->rectBatchVertex(r[0], -r[3], 0);
        graphic->rectBatchVertex(r[2], -r[3], 0);
    }
    EXPECT_EQ(graphic->batchVertexCount(), 12u);
    graphic->flush();
    EXPECT_EQ(graphicShared.vertexUsed, used + 12);
    for (const auto& r : rects) {
        expectPixel(int(r[0]) + 1, int(r[1]) + 1, {0, 1, 1, 1});
        expectPixel(int(r[2]) - 1, int(r[3]) - 1, {0, 1, 1, 1});
    }
    expectPixel(660, 120, {0, 0, 0, 1});
}

TEST_F(ImmediateDrawTest, AFullVertexBufferDropsTheRestOfTheFrame)
{
    graphicShared.vertexUsed = kVertexBufferVertices - 2;
    fill(10, 400, 20, 20, {1, 1, 1, 1});
    EXPECT_EQ(graphicShared.vertexUsed, kVertexBufferVertices - 2);
    expectPixel(15, 405, {0, 0, 0, 1});

    // Vertices that still fit are drawn, the rest dropped.
    graphic->begin(0);
    for (int i = 0; i < 4; ++i) graphic->vertex(float(i), 0, 0);
    EXPECT_EQ(graphic->batchVertexCount(), 2u);
    graphic->end();
    EXPECT_EQ(graphicShared.vertexUsed, kVertexBufferVertices);
    EXPECT_EQ(graphic->reserveVertices(0, 1), nullptr);

    // The next frame's buffer starts empty again.
    graphic->beginFrame();
    graphic->present(2);
    EXPECT_EQ(graphicShared.vertexUsed, 0u);
    EXPECT_NE(graphic->reserveVertices(0, kVertexBufferVertices), nullptr);
    EXPECT_EQ(graphic->reserveVertices(1, kVertexBufferVertices), nullptr);
}

TEST_F(ImmediateDrawTest, ScissorInsetClipsAndAnInvertedOneClipsEverything)
{
    graphic->setScissorInset(100, 100, 200, 200);
    // left = 1920 - 200 - 100, top = 1080 - 200 - 100, right = 300, bottom = 300: inverted.
    fill(0, 0, 1920, 1080, {1, 1, 1, 1});
    expectPixel(250, 250, {0, 0, 0, 1});
    expectPixel(1700, 900, {0, 0, 0, 1});
    graphic->setScissorFull();
    fill(0, 0, 10, 10, {1, 1, 1, 1});
    expectPixel(5, 5, {1, 1, 1, 1});
}

} // namespace

} // namespace immediate_draw_test
