// The renderer object: creation, frames, targets and the state operations.
#include "support/HeadlessGraphics.h"

#include "graphic/GraphicDevice.h"
#include "platform/MainWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace graphic_test {

namespace {

// Slots are four floats wide, so slot 4 starts at float 16. The tests below read slot 4 as the
// colour constant and slot 5 as the view offset.
const float* vec4(const clsBasicShader& shader, int slot) { return shader.constants() + slot * 4; }

const Matrix44 kIdentity = Matrix44::identity();

// Pairs of frame mode and flag, in call order, so a test can check both how often the pacing ran
// and with what.
struct HookCalls {
    std::vector<std::pair<int, int>> calls;
};
HookCalls hookCalls;
// Has the plain function shape that setWaitFrameHook is given, with no object to write to, which
// is why the record is a namespace-level variable.
void recordWait(int frameMode, int flag) { hookCalls.calls.push_back({frameMode, flag}); }

class GraphicTest : public HeadlessRendererTest {
protected:
    void SetUp() override
    {
        // The record outlives a single test, so it is emptied first; otherwise counts such as
        // "exactly one call" would include calls from earlier tests.
        hookCalls = HookCalls{};
        HeadlessRendererTest::SetUp();
    }
};

TEST_F(GraphicTest, OneRendererWithTheScreenProjectionAndItsStates)
{
    // A second create hands back the existing renderer instead of building another.
    EXPECT_EQ(Graphic::create(), graphic);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(graphic) % 16, 0u);

    // The matrix is laid out for row vectors: scale on the diagonal, translation in row 3. With x
    // = 1920 the result is 1920 * 2/1920 - 1 = 1.
    const Matrix44& p = graphic->projection(0);
    EXPECT_FLOAT_EQ(p.m[0][0], 2.0f / 1920.0f);
    EXPECT_FLOAT_EQ(p.m[1][1], 2.0f / 1080.0f);
    EXPECT_FLOAT_EQ(p.m[2][2], 1.0f / 2000.0f);
    EXPECT_FLOAT_EQ(p.m[3][0], -1.0f);
    EXPECT_FLOAT_EQ(p.m[3][1], 1.0f);
    EXPECT_FLOAT_EQ(p.m[3][2], 0.5f);
    EXPECT_FLOAT_EQ(p.m[3][3], 1.0f);
    // The comparison is bytewise, so both targets and the shared copy must hold exactly the same
    // matrix, not merely a close one.
    EXPECT_EQ(std::memcmp(&graphic->projection(1), &p, sizeof(p)), 0);
    EXPECT_EQ(std::memcmp(&graphicShared.projection, &p, sizeof(p)), 0);

    // Both targets share the one display.
    EXPECT_EQ(graphic->getDisplay(0), graphic->getDisplay(1));
    EXPECT_EQ(graphic->getCurrentDisplay(), graphic->getDisplay(0));
    EXPECT_EQ(graphic->getDisplay(0)->getWidth(), 1920u);
    EXPECT_EQ(graphic->backBufferWidth(), 1920u);
    EXPECT_EQ(graphic->backBufferHeight(), 1080u);

    // Device states as the renderer made them.
    EXPECT_EQ(std::memcmp(&GraphicDevice::appliedBlend(), &graphic->blendDesc(), sizeof(BlendDesc)), 0);
    EXPECT_TRUE(GraphicDevice::appliedRasterizer().scissor);
    EXPECT_EQ(GraphicDevice::appliedDepthStencil().depthFunc, Comparison::Always);
    EXPECT_FALSE(GraphicDevice::appliedDepthStencil().stencilEnable);
    EXPECT_GE(d3dFeatureLevel, kFeatureLevel9_3);
    EXPECT_EQ(graphic->samplerDesc().filter, Filter::Anisotropic);
    EXPECT_EQ(graphic->samplerDesc().maxAnisotropy, 16u);
    EXPECT_TRUE(GraphicDevice::hasClipControl()) << GraphicDevice::rendererName();

    EXPECT_NE(graphicShared.vertexBuffers[0], 0u);
    EXPECT_NE(graphicShared.vertexBuffers[1], 0u);
    // The two vertex buffers must be distinct objects, because present alternates between them.
    EXPECT_NE(graphicShared.vertexBuffers[0], graphicShared.vertexBuffers[1]);
    EXPECT_NE(graphicShared.indexBuffer, 0u);
}

TEST_F(GraphicTest, ProjectionMapsTheScreenBoxOntoClipSpace)
{
    const Matrix44& p = graphic->projection(0);
    // Multiplies a row vector by one column of the matrix, with w taken as 1 and no division
    // afterwards.
    auto transform = [&](float x, float y, float z, int axis) {
        return x * p.m[0][axis] + y * p.m[1][axis] + z * p.m[2][axis] + p.m[3][axis];
    };
    EXPECT_FLOAT_EQ(transform(0, 0, -1000, 0), -1.0f);
    EXPECT_FLOAT_EQ(transform(0, 0, -1000, 1), 1.0f);
    EXPECT_FLOAT_EQ(transform(0, 0, -1000, 2), 0.0f);
    // The screen's y runs downwards as negative values here: -1080 * 2/1080 + 1 = -1. Depth goes
    // from -1000..1000 to 0..1, so z = 1000 gives 1000/2000 + 0.5 = 1.
    EXPECT_FLOAT_EQ(transform(1920, -1080, 1000, 0), 1.0f);
    EXPECT_FLOAT_EQ(transform(1920, -1080, 1000, 1), -1.0f);
    EXPECT_FLOAT_EQ(transform(1920, -1080, 1000, 2), 1.0f);
}

TEST_F(GraphicTest, PresentWithoutABegunFrameDoesNothing)
{
    Graphic::setWaitFrameHook(recordWait);
    // A non-zero count makes a wrongly executed present visible, since a real one sets it back to
    // 0.
    graphicShared.vertexUsed = 8;
    graphic->present(2);
    EXPECT_TRUE(hookCalls.calls.empty());
    EXPECT_EQ(graphicShared.vertexBufferIndex, 0);
    EXPECT_EQ(graphicShared.vertexUsed, 8u);
}

// Presenting a begun frame ends it, calls the hook once, switches to the other vertex buffer and
// restarts its fill count. Ending the frame is what makes a repeated present harmless: without
// that, the second call would pace again and flip back to buffer 0.
TEST_F(GraphicTest, PresentShowsFlipsBuffersAndPacesOnce)
{
    Graphic::setWaitFrameHook(recordWait);
    graphic->beginFrame();
    graphicShared.vertexUsed = 8;
    graphic->present(5);
    ASSERT_EQ(hookCalls.calls.size(), 1u);
    // The argument of present arrives as the frame mode; the flag is 0.
    EXPECT_EQ(hookCalls.calls[0], (std::pair<int, int>{5, 0}));
    EXPECT_EQ(graphicShared.vertexBufferIndex, 1);
    EXPECT_EQ(graphicShared.vertexUsed, 0u);
    EXPECT_FALSE(graphic->isFrameBegun());

    // A second present of the same frame does nothing.
    graphic->present(5);
    EXPECT_EQ(hookCalls.calls.size(), 1u);
    EXPECT_EQ(graphicShared.vertexBufferIndex, 1);

    // The next frame draws from the other buffer.
    graphic->beginFrame();
    // Mode 6 writes the source colour unchanged, so the pixel read back can be compared exactly.
    graphic->setBlendMode(6);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(7, 7, 7, 255));
    EXPECT_EQ(headlessPixelAt(5, 5), headlessRgba(7, 7, 7, 255));
    graphic->present(0);
    // With two buffers the index runs 0, 1, 0, so the second completed frame returns to the first
    // buffer.
    EXPECT_EQ(graphicShared.vertexBufferIndex, 0);
    EXPECT_EQ(hookCalls.calls.size(), 2u);
}

TEST_F(GraphicTest, WaitFrameRunsTheInstalledPacing)
{
    // With no hook installed the wait records nothing. This holds only while no earlier test's
    // hook is still in place.
    graphic->waitFrame(1, 1);
    EXPECT_TRUE(hookCalls.calls.empty());
    Graphic::setWaitFrameHook(recordWait);
    // Calling waitFrame directly passes both arguments through, unlike present, which supplies 0
    // as the flag.
    graphic->waitFrame(1, 3);
    EXPECT_EQ(hookCalls.calls, (std::vector<std::pair<int, int>>{{1, 3}}));
}

TEST_F(GraphicTest, SelectTarget1BindsWithoutClearingOrResetting)
{
    graphic->setBlendMode(6);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(255, 0, 0, 255));
    // Colour mode 1 and the offset differ from what a reset leaves (mode 3 and offset 0), so an
    // unwanted reset would show.
    graphic->setColorMode(1);
    graphic->setDirtyBits(Graphic::kDirtyMatrix);
    graphic->setViewOffset(10, 10);

    // The clear flag is true on purpose: target 1 ignores it and keeps the red pixel.
    graphic->selectTarget(1, true);
    EXPECT_EQ(graphic->getTargetIndex(), 1);
    EXPECT_EQ(graphic->getCurrentDisplay(), graphic->getDisplay(1));
    EXPECT_EQ(headlessPixelAt(5, 5), headlessRgba(255, 0, 0, 255));
    EXPECT_EQ(graphic->colorMode(), 1);
    EXPECT_EQ(graphicShared.viewOffsetX, 10.0f);
}

TEST_F(GraphicTest, SelectTarget0ClearsAndResetsTheRenderState)
{
    graphic->setBlendMode(6);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(255, 0, 0, 255));
    graphic->setColorMode(1);
    graphic->setViewOffset(10, 10);
    // Moves away from the basic shader so that the reset has to bring it back.
    useShader(&basicShaderFM);

    graphic->selectTarget(0, true);
    EXPECT_EQ(headlessPixelAt(5, 5), headlessRgba(0, 0, 0, 255));
    EXPECT_EQ(graphic->getTargetIndex(), 0);
    EXPECT_EQ(graphic->colorMode(), 3);
    // Mode 1 had filled this constant with 1, so 0 shows that the reset updated the shader as well
    // as the stored mode.
    EXPECT_EQ(vec4(basicShader, 4)[0], 0.0f);
    EXPECT_EQ(graphic->currentTexture(), nullptr);
    EXPECT_EQ(graphicShared.textureFlag, 0);
    EXPECT_EQ(graphic->primitiveKind(), 0);
    EXPECT_EQ(graphic->topology(), kTopologyTriangleStrip);
    EXPECT_EQ(graphicShared.currentShader, &basicShader);
    EXPECT_EQ(graphicShared.viewOffsetX, 0.0f);
    EXPECT_EQ(graphicShared.viewOffsetY, 0.0f);
    EXPECT_EQ(vec4(basicShader, 5)[0], 0.0f);
    const uint8_t* color = graphic->vertexColor();
    EXPECT_EQ(color[0], 255);
    EXPECT_EQ(color[3], 255);
    EXPECT_EQ(graphic->matrixDepth(), 0);
    EXPECT_EQ(std::memcmp(&graphic->currentMatrix(), &kIdentity, sizeof(Matrix44)), 0);
    // The blend mode survives a reset.
    EXPECT_EQ(graphic->getBlendMode(), 6);

    // Without the clear flag target 0 keeps its pixels but is still reset.
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(255, 0, 0, 255));
    graphic->setColorMode(1);
    // Clearing depends on the flag, but the reset does not: mode 1 goes back to 3 while the red
    // pixel stays.
    graphic->selectTarget(0, false);
    EXPECT_EQ(headlessPixelAt(5, 5), headlessRgba(255, 0, 0, 255));
    EXPECT_EQ(graphic->colorMode(), 3);
}

// The renderer is rebuilt so that the test sees it before any reset has given it a topology.
TEST_F(GraphicTest, FirstResetMarksTheTopologyChange)
{
    // The constructor leaves no topology; the first reset sets the strip and its dirty bit.
    Graphic::destroy();
    ASSERT_NE(Graphic::create(), nullptr);
    EXPECT_EQ(graphic->dirtyBits(), 0u);
    graphic->resetRenderState();
    EXPECT_EQ(graphic->dirtyBits(), Graphic::kDirtyTopology);
    // New bits are added to those already set, so the topology bit from the reset survives this
    // call.
    graphic->setDirtyBits(Graphic::kDirtyTexture | Graphic::kDirtyMatrix);
    EXPECT_EQ(graphic->dirtyBits(), Graphic::kDirtyTexture | Graphic::kDirtyTopology | Graphic::kDirtyMatrix);
}

TEST_F(GraphicTest, SetViewOffsetWithTheCurrentOffsetLeavesTheShadersAlone)
{
    useShader(&basicShaderFM);
    // The shader constant is the offset divided by half the frame size: 96 / 960 = 0.1 and 54 /
    // 540 = 0.1. Both shaders receive it.
    graphic->setViewOffset(96, 54);
    EXPECT_FLOAT_EQ(vec4(basicShader, 5)[0], 0.1f);
    EXPECT_FLOAT_EQ(vec4(basicShader, 5)[1], 0.1f);
    EXPECT_FLOAT_EQ(vec4(basicShaderFM, 5)[0], 0.1f);
    EXPECT_FLOAT_EQ(vec4(basicShaderFM, 5)[1], 0.1f);

    // Writes the constant behind the renderer's back. If the next call sent the unchanged offset
    // again, 0.5 would be overwritten.
    basicShader.setOffset(0.5f, 0.5f);
    graphic->setViewOffset(96, 54);
    EXPECT_EQ(vec4(basicShader, 5)[0], 0.5f);

    // A change in one axis is enough to send both: x goes from 0.5 to 0, and y returns from 0.5 to
    // 0.1.
    graphic->setViewOffset(0, 54);
    EXPECT_EQ(vec4(basicShader, 5)[0], 0.0f);
    EXPECT_FLOAT_EQ(vec4(basicShader, 5)[1], 0.1f);
}

struct DepthCase {
    int function;
    Comparison comparison;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DepthCase. It makes failures name the function number instead of dumping bytes.
void PrintTo(const DepthCase& c, std::ostream* out) { *out << "function " << c.function; }

class DepthFunctions : public GraphicTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthFunctions, SetDepthTestKeepsStencilAndWriteFlag)
{
    // Gives the stencil a recognisable reference (9) and read mask (0xFF), to show that
    // setDepthTest changes neither.
    graphic->setStencil(7, 9, 0xFF, 0, 0, 0, 0);
    graphic->setDepthTest(true, false, GetParam().function);
    const DepthStencilDesc& desc = GraphicDevice::appliedDepthStencil();
    EXPECT_TRUE(desc.depthEnable);
    EXPECT_FALSE(desc.depthWrite);
    EXPECT_EQ(desc.depthFunc, GetParam().comparison);
    EXPECT_EQ(GraphicDevice::appliedStencilReference(), 9u);
    EXPECT_EQ(desc.stencilReadMask, 0xFF);
    // setDepthTest does not record the depth-write flag.
    EXPECT_FALSE(graphic->getDepthWrite());
}

// Covers function numbers 0 to 7. This numbering is for depth only: setStencil uses another, where
// 5 means NotEqual, while here 5 is LessEqual and NotEqual is 3.
INSTANTIATE_TEST_SUITE_P(Table, DepthFunctions,
                         ::testing::Values(DepthCase{0, Comparison::Never}, DepthCase{1, Comparison::Always},
                                           DepthCase{2, Comparison::Equal}, DepthCase{3, Comparison::NotEqual},
                                           DepthCase{4, Comparison::Less}, DepthCase{5, Comparison::LessEqual},
                                           DepthCase{6, Comparison::Greater}, DepthCase{7, Comparison::GreaterEqual}));

TEST_F(GraphicTest, SetDepthWriteChangesOnlyTheWriteMask)
{
    // Starts with the test off, writes off and Less, so that the later checks can tell a changed
    // write mask from a rebuilt state.
    graphic->setDepthTest(false, false, 4);
    graphic->setDepthWrite(true);
    EXPECT_TRUE(graphic->getDepthWrite());
    const DepthStencilDesc& desc = GraphicDevice::appliedDepthStencil();
    EXPECT_TRUE(desc.depthWrite);
    EXPECT_FALSE(desc.depthEnable);
    EXPECT_EQ(desc.depthFunc, Comparison::Less);
}

TEST_F(GraphicTest, SetStencilSetsBothFacesButLeavesTheTestOff)
{
    // The arguments are function, reference, read mask, write mask, then the operations for
    // stencil fail, depth fail and pass. Operations 0, 1 and 2 are Keep, Zero and Replace.
    graphic->setStencil(5, 0x80, 0x0F, 0xF0, 0, 1, 2);
    const DepthStencilDesc& desc = GraphicDevice::appliedDepthStencil();
    EXPECT_EQ(desc.stencilReadMask, 0x0F);
    EXPECT_EQ(desc.stencilWriteMask, 0xF0);
    for (const StencilFace& face : {desc.front, desc.back}) {
        EXPECT_EQ(face.func, Comparison::NotEqual);
        EXPECT_EQ(face.failOp, StencilOp::Keep);
        EXPECT_EQ(face.depthFailOp, StencilOp::Zero);
        EXPECT_EQ(face.passOp, StencilOp::Replace);
    }
    EXPECT_EQ(GraphicDevice::appliedStencilReference(), 0x80u);
    // Setting the stencil only stores its values in the applied state; it does not switch the test
    // on.
    EXPECT_FALSE(desc.stencilEnable);
    // Depth settings are untouched.
    EXPECT_TRUE(desc.depthEnable);
    EXPECT_EQ(desc.depthFunc, Comparison::Always);
}

TEST_F(GraphicTest, BlendModesAndTheColourWriteOverride)
{
    EXPECT_FALSE(graphic->isBlending());
    graphic->setBlendMode(2);
    EXPECT_EQ(graphic->getBlendMode(), 2);
    EXPECT_TRUE(graphic->isBlending());
    EXPECT_EQ(GraphicDevice::appliedBlend().destination, BlendFactor::One);
    // Enabling while a blending mode is active keeps that mode rather than falling back to a
    // default.
    graphic->setBlendEnable(true);
    EXPECT_EQ(graphic->getBlendMode(), 2);
    // Disabling selects mode 0, which still has source alpha and inverse source alpha as its
    // factors. An opaque colour therefore replaces the target, but a translucent one would mix.
    graphic->setBlendEnable(false);
    EXPECT_EQ(graphic->getBlendMode(), 0);
    EXPECT_EQ(GraphicDevice::appliedBlend().destination, BlendFactor::InverseSourceAlpha);

    // With colour writes off nothing is drawn and a mode change is lost.
    graphic->setColorWriteMask(true, true, false, true);
    EXPECT_TRUE(graphic->colorWriteOverride());
    EXPECT_EQ(GraphicDevice::appliedBlend().writeMask, 0);
    EXPECT_FALSE(GraphicDevice::appliedBlend().blendEnable);
    // The request is dropped, not postponed: once writes return, the factors are those of mode 0,
    // not of mode 3.
    graphic->setBlendMode(3);
    EXPECT_EQ(graphic->getBlendMode(), 0);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(255, 255, 255, 255));
    EXPECT_EQ(headlessPixelAt(5, 5), headlessRgba(0, 0, 0, 255));

    graphic->setColorWriteMask(true, true, true, true);
    EXPECT_FALSE(graphic->colorWriteOverride());
    EXPECT_EQ(GraphicDevice::appliedBlend().writeMask, kColorWriteAll);
    EXPECT_TRUE(GraphicDevice::appliedBlend().blendEnable);
    EXPECT_EQ(GraphicDevice::appliedBlend().source, BlendFactor::SourceAlpha);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(255, 255, 255, 255));
    EXPECT_EQ(headlessPixelAt(5, 5), headlessRgba(255, 255, 255, 255));
}

TEST_F(GraphicTest, BlendModeReachesTheFramebuffer)
{
    // Additive: source times its alpha plus the target.
    graphic->setBlendMode(6);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(100, 100, 100, 255));
    graphic->setBlendMode(2);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(100, 0, 200, 255));
    // The source alpha is 1, so the sums are 100 + 100 = 200, 0 + 100 = 100 and 200 + 100 = 300,
    // which is clamped to 255.
    EXPECT_EQ(headlessPixelAt(5, 5), headlessRgba(200, 100, 255, 255));
    // Reverse subtract: target minus source.
    graphic->setBlendMode(3);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(50, 50, 50, 255));
    // Works on the previous result: 200 - 50 = 150, 100 - 50 = 50 and 255 - 50 = 205, while alpha
    // stays 255.
    EXPECT_EQ(headlessPixelAt(5, 5), headlessRgba(150, 50, 205, 255));
}

TEST_F(GraphicTest, ColourModesSetTheBasicShaderColourConstant)
{
    graphic->setColorMode(1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vec4(basicShader, 4)[i], 1.0f);
    graphic->setColorMode(4);  // no constant of its own
    EXPECT_EQ(graphic->colorMode(), 4);
    // Still 1 from mode 1, since mode 4 changes the stored mode and leaves the constant alone.
    EXPECT_EQ(vec4(basicShader, 4)[0], 1.0f);
    graphic->setColorMode(0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vec4(basicShader, 4)[i], 0.0f);

    // While the UI shader is the current index, the mode only becomes "none".
    graphicShared.currentShaderIndex = 1;
    graphic->setColorMode(1);
    EXPECT_EQ(graphic->colorMode(), Graphic::kColorModeNone);
    // Mode 1 would have written 1 here; the 0 left by mode 0 shows that the shader was not
    // touched.
    EXPECT_EQ(vec4(basicShader, 4)[0], 0.0f);
    // The index lives in shared state, not in the test, so it is put back by hand.
    graphicShared.currentShaderIndex = 0;
}

TEST_F(GraphicTest, MatricesResetToIdentity)
{
    graphic->resetMatrices();
    EXPECT_EQ(graphic->matrixDepth(), 0);
    // Every saved slot is checked, because a depth of 0 alone would not reveal an old matrix left
    // further up the stack.
    for (int i = 0; i < Graphic::kSavedMatrices; ++i)
        EXPECT_EQ(std::memcmp(&graphic->savedMatrix(i), &kIdentity, sizeof(Matrix44)), 0) << i;
    EXPECT_EQ(std::memcmp(&graphic->viewMatrix(), &kIdentity, sizeof(Matrix44)), 0);
}

TEST_F(GraphicTest, LockIsReentrantAndSharedWithOtherThreads)
{
    graphic->lock();
    graphic->lock();
    EXPECT_EQ(graphic->lockNesting(), 2);
    // Each lock needs its own unlock. Were one missing, the thread below would wait forever and
    // the join would never return.
    graphic->unlock();
    graphic->unlock();
    EXPECT_EQ(graphic->lockNesting(), 0);

    // Stays -1 if the thread never gets to read the nesting, which cannot be mistaken for a real
    // count.
    int nestingSeen = -1;
    std::thread other([&] {
        graphic->lock();
        // Read while holding the lock; the new owner starts at 1, with nothing carried over from
        // this thread's two levels.
        nestingSeen = graphic->lockNesting();
        graphic->unlock();
    });
    other.join();
    EXPECT_EQ(nestingSeen, 1);
}

TEST_F(GraphicTest, TheDeviceCanBeHandedToAnotherThreadAndBack)
{
    // Held until the device is back, so the loader must not take the lock itself: this thread
    // waits in join and could not release it.
    graphic->lock();
    // A GL context can be current on only one thread at a time, so it has to be released here
    // before the loader can acquire it.
    graphicsDeviceReleaseCurrent();
    bool drew = false;
    std::thread loader([&] {
        if (!graphicsDeviceAcquire()) return;
        graphic->setBlendMode(6);
        headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(3, 4, 5, 255));
        // Waits for the drawing to complete before the context changes threads, so the pixel read
        // after the hand-back sees it.
        GraphicDevice::finish();
        graphicsDeviceReleaseCurrent();
        drew = true;
    });
    loader.join();
    // The device is taken back before the unlock, so the next owner of the lock does not find it
    // between threads.
    ASSERT_TRUE(graphicsDeviceAcquire());
    graphic->unlock();
    EXPECT_TRUE(drew);
    EXPECT_EQ(headlessPixelAt(5, 5), headlessRgba(3, 4, 5, 255));
}

TEST_F(GraphicTest, CopyMemoryCopies)
{
    const char source[6] = "abcde";
    char destination[6] = {};
    // The source comes first, the reverse of memcpy. Six bytes include the terminator that the
    // string comparison needs.
    graphic->copyMemory(source, destination, 6);
    EXPECT_STREQ(destination, "abcde");
    // A length of zero must be accepted even with null pointers.
    graphic->copyMemory(nullptr, nullptr, 0);
}

TEST_F(GraphicTest, DestroyAndCreateAgain)
{
    Graphic::destroy();
    EXPECT_EQ(graphic, nullptr);
    // Destroying the renderer also drops the compiled shaders, so create has to compile them
    // again.
    EXPECT_FALSE(basicShader.isCompiled());
    ASSERT_NE(Graphic::create(), nullptr);
    EXPECT_TRUE(basicShader.isCompiled());
    graphic->selectTarget(0, true);
    // The recompiled shader is given the projection again before drawing, as the rectangle is
    // placed in screen coordinates.
    basicShader.setMatrix(graphicShared.projection);
    graphic->setBlendMode(6);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(1, 1, 1, 255));
    EXPECT_EQ(headlessPixelAt(5, 5), headlessRgba(1, 1, 1, 255));
}

// Uses no fixture, because the fixture would set up a device. The first assertion guards that
// precondition: with a device present, the rest would prove nothing.
TEST(GraphicWithoutDevice, CreateNeedsTheWindowLayersDevice)
{
    ASSERT_EQ(d3dDevice, nullptr);
    EXPECT_EQ(Graphic::create(), nullptr);
    EXPECT_EQ(graphic, nullptr);
}

} // namespace

} // namespace graphic_test
