/*
 * Owns the renderer's device objects and render state and runs the frame. The single instance
 * comes from create and goes with destroy; its constructor builds the shaders, buffers, states and
 * the display. A frame starts with beginFrame, draws to the target picked by selectTarget or
 * selectDisplay, and ends with present, which swaps to the other vertex buffer. The state setters
 * change a kept description and then apply it as a whole. Covers are rectangles promised before
 * they are drawn: promiseCover records one, beginCover and endCover frame its drawing, and
 * endScene reports promises left open.
 */
#include "graphic/Graphic.h"

#include "graphic/GraphicDevice.h"
#include "graphic/GraphicShared.h"
#include "graphic/clsBasicShader.h"
#include "platform/MainWindow.h"
#include "runtime/Memory.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <new>

// Null before create and after destroy, so users test it before drawing.
Graphic* graphic = nullptr;
// Lives outside the object, but the constructor fills it and the destructor releases the buffers
// it names.
GraphicShared graphicShared;

namespace {

constexpr const char* kBasicShaderPath = ".\\gameAsset\\ps4\\gameAsset\\basic.fx";
constexpr const char* kUiShaderPath = ".\\gameAsset\\ps4\\gameAsset\\basic_fm.fx";

constexpr unsigned kClearColor = 1;
constexpr unsigned kClearDepth = 2;
constexpr unsigned kClearStencil = 4;
// The three bits together: 1 + 2 + 4.
constexpr unsigned kClearAll = 7;

// The screen: x 0..1920 to the right, y -1080..0 upward, z -1000..1000.
constexpr Matrix44 kScreenProjection = Matrix44::orthoOffCenterLH(0.0f, 1920.0f, -1080.0f, 0.0f, -1000.0f, 1000.0f);

// Kept apart from the renderer object, so a hook set before create or left after destroy stays in
// place.
Graphic::WaitFrameHook waitFrameHook = nullptr;

// Marks the current texture as unknown, so that the next "no texture" really empties the
// slot: the address of this byte is no texture's.
char unknownTextureMarker;
ResTex* const kUnknownTexture = reinterpret_cast<ResTex*>(&unknownTextureMarker);

} // namespace

Graphic* Graphic::create()
{
    if (graphic) return graphic;
    // The device must exist before this call; a failure here leaves the global null, and create
    // can be tried again.
    if (!d3dDevice || !GraphicDevice::open()) return nullptr;
    // The heap aligns exactly as asked, and Graphic is 64-byte aligned.
    void* memory = memAlloc(sizeof(Graphic), kHeapThreadDefault, alignof(Graphic) > 16 ? alignof(Graphic) : 16, 1);
    if (!memory) return nullptr;
    // The global is assigned only when the constructor has finished, so code that runs during
    // construction still sees null.
    graphic = new (memory) Graphic;
    return graphic;
}

void Graphic::destroy()
{
    if (!graphic) return;
    Graphic* old = graphic;
    // Cleared before the destructor runs, so code reached during the teardown that tests the
    // global finds no renderer.
    graphic = nullptr;
    // The object was built by placement new in memAlloc memory, so it is destroyed by hand and
    // freed with memFree, not with delete.
    old->~Graphic();
    memFree(old);
}

void Graphic::setWaitFrameHook(WaitFrameHook hook)
{
    waitFrameHook = hook;
}

Graphic::Graphic()
{
    for (Matrix44& saved : saved_) saved = Matrix44::identity();
    GraphicDevice::open();

    // Both targets look at the screen through the same projection.
    projections_[0] = kScreenProjection;
    projections_[1] = kScreenProjection;
    // The shared projection is a copy of the selected slot; selectTarget replaces it, so a change
    // to projections_ alone has no effect until then.
    graphicShared.projection = projections_[0];
    graphicShared.currentShader = nullptr;
    graphicShared.currentShaderIndex = 0;
    graphicShared.textureFlag = 0;
    graphicShared.viewOffsetX = 0.0f;
    graphicShared.viewOffsetY = 0.0f;

    // The shaders; neither is current until the first resetRenderState.
    basicShader.compile(clsBasicShader::kKindBasic, kBasicShaderPath);
    basicShader.setMatrix(graphicShared.projection);
    basicShader.updateTextureFlag();
    basicShaderFM.compile(clsBasicShader::kKindUi, kUiShaderPath);

    createBuffers();
    createTargetsAndStates();

    void* memory = memAlloc(sizeof(Display), kHeapThreadDefault, alignof(Display), 1);
    Display* display = memory ? new (memory) Display : nullptr;
    // One display serves both slots. If its allocation fails all three pointers are null, which is
    // why the scissor and viewport code tests currentDisplay_.
    displays_[0] = display;
    displays_[1] = display;
    currentDisplay_ = display;

    GraphicDevice::present();
}

Graphic::~Graphic()
{
    releaseRetained();
    basicShader.release();
    basicShaderFM.release();
    graphicShared.currentShader = nullptr;
    // The sampler was bound to slots 0 and 1, so both are emptied before it is released.
    GraphicDevice::bindSampler(0, 0);
    GraphicDevice::bindSampler(1, 0);
    GraphicDevice::releaseSampler(sampler_);
    sampler_ = 0;
    for (uint32_t& buffer : graphicShared.vertexBuffers) {
        GraphicDevice::releaseBuffer(buffer);
        buffer = 0;
    }
    GraphicDevice::releaseBuffer(graphicShared.indexBuffer);
    graphicShared.indexBuffer = 0;
    memFree(staging_);
    staging_ = nullptr;
    GraphicDevice::close();

    // Both slots hold the same display, so it is destroyed through the first one only; doing it
    // for each slot would free it twice.
    if (displays_[0]) {
        displays_[0]->~Display();
        memFree(displays_[0]);
    }
    displays_[0] = displays_[1] = currentDisplay_ = nullptr;
}

void Graphic::createBuffers()
{
    // Two buffers of equal size are used in turn, one per presented frame; present does the
    // switch.
    graphicShared.vertexBuffers[0] = GraphicDevice::createVertexBuffer(kVertexBufferBytes);
    graphicShared.vertexBuffers[1] = GraphicDevice::createVertexBuffer(kVertexBufferBytes);
    graphicShared.vertexBufferIndex = 0;
    graphicShared.vertexUsed = 0;
    staging_ = static_cast<GraphicVertex*>(memAlloc(kVertexBufferBytes, kHeapThreadDefault, 16, 1));

    // Every batch draws a range of the identity sequence starting at its first vertex.
    uint32_t* indices = static_cast<uint32_t*>(memAlloc(kIndexBufferIndices * sizeof(uint32_t), kHeapThreadDefault, 16, 0));
    if (indices) {
        // With indices[i] = i, a batch of 6 vertices that starts at vertex 12 reads indices 12 to
        // 17 and so gets vertices 12 to 17.
        for (uint32_t i = 0; i < kIndexBufferIndices; ++i) indices[i] = i;
        graphicShared.indexBuffer = GraphicDevice::createIndexBuffer(indices, kIndexBufferIndices);
        memFree(indices);
    }
    // Buffer 0 is bound to agree with vertexBufferIndex, which was set to 0 above.
    GraphicDevice::bindVertexBuffer(graphicShared.vertexBuffers[0], kVertexStride, 0);
    GraphicDevice::bindIndexBuffer(graphicShared.indexBuffer);
}

void Graphic::createTargetsAndStates()
{
    GraphicDevice::bindBackBuffer();
    GraphicDevice::backBufferSize(&targetWidth_, &targetHeight_);
    GraphicDevice::setViewport(0.0f, 0.0f, static_cast<float>(targetWidth_), static_cast<float>(targetHeight_), 0.0f, 1.0f);

    rasterizer_ = rasterizerDescInitial();
    GraphicDevice::applyRasterizer(rasterizer_);

    depthStencil_ = depthStencilDescInitial();
    // The reference is not part of the description but is applied along with it, so it has to be
    // set before the call below.
    stencilReference_ = 0;
    applyDepthStencilState();

    blend_ = blendDescInitial();
    applyBlendState();

    samplerDesc_ = samplerDescInitial(d3dFeatureLevel);
    sampler_ = GraphicDevice::createSampler(samplerDesc_);
    GraphicDevice::bindSampler(0, sampler_);
    GraphicDevice::bindSampler(1, sampler_);
}

void Graphic::applyBlendState()
{
    GraphicDevice::applyBlend(blend_, blendFactor_, sampleMask_);
}

void Graphic::applyDepthStencilState()
{
    GraphicDevice::applyDepthStencil(depthStencil_, stencilReference_);
}

void Graphic::waitFrame(int frameMode, int flag)
{
    // Without a hook there is no wait, and present returns right after the swap.
    if (waitFrameHook) waitFrameHook(frameMode, flag);
}

void Graphic::beginFrame()
{
    frameBegun_ = true;
    // A frame writes its vertices from the start of the buffer even when the last one was
    // never presented (a read-back, a skipped swap): left to run on, the buffer fills and
    // whatever is drawn last in a frame (popups, text) silently drops out.
    graphicShared.vertexUsed = 0;
    abandonRetained();
    cuts_.clear();
    coverOwner_ = nullptr;
    clear(kClearAll);
    // The clear went to the target that was selected at this moment, so the back buffer counts as
    // fresh only if that was index 0.
    backBufferFresh_ = targetIndex_ == 0;
    // The draw count and the clear colour are noted so that bindTarget can tell whether anything
    // changed. If the count is 500 here and still 500 there, with the same colour, the second
    // clear is skipped; one draw makes it 501 and the clear is done.
    drawsAtFreshClear_ = GraphicDevice::drawsIssued();
    std::memcpy(freshColour_, graphicShared.clearColor, sizeof freshColour_);
}

void Graphic::selectTarget(int index, bool clearTarget)
{
    // Index 1 has its own slot and any other index uses slot 0, while targetIndex_ keeps the
    // number as given.
    const int slot = index == 1 ? 1 : 0;
    targetIndex_ = index;
    currentDisplay_ = displays_[slot];
    graphicShared.projection = projections_[slot];
    // Comes last because bindTarget takes the scissor and viewport from the display chosen above.
    bindTarget(index, clearTarget);
}

void Graphic::selectDisplay(Display* display)
{
    currentDisplay_ = display;
    // Index 2 makes bindTarget set only the scissor, viewport and view: nothing is cleared and the
    // render state stays. It also makes promiseCover refuse until target 0 is selected again.
    targetIndex_ = 2;
    bindTarget(2, false);
}

void Graphic::present(int frameMode)
{
    // A second present without a new beginFrame does nothing, so the buffers are switched once per
    // frame.
    if (!frameBegun_) return;
    GraphicDevice::present();
    // After the swap the back buffer holds whatever it held; only a new clear makes it fresh.
    backBufferFresh_ = false;
    // The buffer written next frame is not the one the GPU may still be reading.
    graphicShared.vertexBufferIndex ^= 1;
    graphicShared.vertexUsed = 0;
    GraphicDevice::bindVertexBuffer(graphicShared.vertexBuffers[graphicShared.vertexBufferIndex], kVertexStride, 0);
    waitFrame(frameMode, 0);
    frameBegun_ = false;
}

void Graphic::lock()
{
    lock_.enter();
}

void Graphic::unlock()
{
    lock_.leave();
}

void Graphic::clear(unsigned flags)
{
    ++clears_;
    // The colour is kept on a 0 to 255 scale, so 51 becomes 0.2; alpha is cleared to 1 whatever
    // the colour.
    const float color[4] = {graphicShared.clearColor[0] / 255.0f, graphicShared.clearColor[1] / 255.0f,
                            graphicShared.clearColor[2] / 255.0f, 1.0f};
    // Only the parts named by the flags are cleared: flags 6 resets depth to 1 and stencil to 0
    // and keeps the colour.
    GraphicDevice::clear((flags & kClearColor) != 0, color, (flags & kClearDepth) != 0, 1.0f,
                         (flags & kClearStencil) != 0, 0);
}

Display* Graphic::getDisplay(int index)
{
    return displays_[index == 1 ? 1 : 0];
}

void Graphic::loadShaders()
{
    basicShader.compile(clsBasicShader::kKindBasic, kBasicShaderPath);
    basicShaderFM.compile(clsBasicShader::kKindUi, kUiShaderPath);
}

void Graphic::releaseShaders()
{
    basicShader.release();
    basicShaderFM.release();
}

void Graphic::setBlendEnable(bool enable)
{
    if (!enable) setBlendMode(0);
}

void Graphic::setBlendMode(int mode)
{
    // While colour writes are off a mode change is dropped, not deferred.
    if (mode == blendMode_ || colorWriteOverride_) return;
    // The mode is remembered because setColorWriteMask needs it to rebuild the blend state when
    // writes come back.
    blendMode_ = mode;
    blendDescApplyMode(&blend_, mode);
    applyBlendState();
}

void Graphic::setColorWriteMask(bool r, bool g, bool b, bool a)
{
    // The mask is all or nothing here: refusing alpha alone takes the same path as refusing all
    // four channels. Until a call allows all four, setBlendMode drops its changes; that call then
    // restores the last accepted mode.
    if (r && g && b && a) {
        colorWriteOverride_ = false;
        blendDescApplyMode(&blend_, blendMode_);
    } else {
        colorWriteOverride_ = true;
        blendDescApplyWritesOff(&blend_);
    }
    applyBlendState();
}

void Graphic::setAlphaTest(bool enable, uint8_t reference)
{
    // The reference is raised by one step before scaling: 127 gives 128 / 255, about 0.502, and 0
    // gives 1 / 255. Turned off, the value is 0. Both shaders get it, so a change of shader keeps
    // the test.
    const float value = enable ? (static_cast<float>(reference) + 1.0f) / 255.0f : 0.0f;
    basicShader.setAlphaRef(value);
    basicShaderFM.setAlphaRef(value);
}

void Graphic::setDepthTest(bool enable, bool write, int function)
{
    depthStencil_.depthEnable = enable;
    depthStencil_.depthWrite = write;
    depthStencil_.depthFunc = depthComparisonFromIndex(function);
    applyDepthStencilState();
}

void Graphic::setDepthWrite(bool write)
{
    depthWrite_ = write;
    depthStencil_.depthWrite = write;
    applyDepthStencilState();
}

void Graphic::setStencil(int function, uint8_t reference, uint8_t readMask, uint8_t writeMask,
                         int failOp, int depthFailOp, int passOp)
{
    depthStencil_.stencilReadMask = readMask;
    depthStencil_.stencilWriteMask = writeMask;
    const StencilFace face{stencilOpFromIndex(failOp), stencilOpFromIndex(depthFailOp),
                           stencilOpFromIndex(passOp), stencilComparisonFromIndex(function)};
    // Both faces share one setting, so the winding of a triangle does not matter to the stencil.
    depthStencil_.front = face;
    depthStencil_.back = face;
    // The stencil-enable flag is left as it is.
    stencilReference_ = reference;
    applyDepthStencilState();
}

void Graphic::setStencilEnable(bool enable)
{
    // Unlike the other depth and stencil setters, this one skips the device call when nothing
    // changes.
    if (depthStencil_.stencilEnable == enable) return;
    depthStencil_.stencilEnable = enable;
    applyDepthStencilState();
}

void Graphic::setColorMode(int mode)
{
    if (graphicShared.currentShaderIndex == 1) {
        // With shader index 1 no colour is set and the mode is forgotten, so the next call under
        // the other shader cannot be taken for a repeat and skipped.
        colorMode_ = kColorModeNone;
        return;
    }
    if (mode == colorMode_) return;
    if (mode == 0 || mode == 3)
        basicShader.setColor(0.0f, 0.0f, 0.0f, 0.0f);
    else if (mode == 1)
        basicShader.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Modes other than 0, 1 and 3 are recorded but leave the shader's colour as it was.
    colorMode_ = mode;
}

void Graphic::setViewOffset(float x, float y)
{
    if (x == graphicShared.viewOffsetX && y == graphicShared.viewOffsetY) return;
    graphicShared.viewOffsetX = x;
    graphicShared.viewOffsetY = y;
    if (!currentDisplay_) return;
    // Pixels become clip units, of which there are two across the display: 960 on a width of 1920
    // gives 2 * 960 / 1920 = 1, half a screen.
    const float clipX = 2.0f * x / static_cast<float>(currentDisplay_->getWidth());
    const float clipY = 2.0f * y / static_cast<float>(currentDisplay_->getHeight());
    basicShader.setOffset(clipX, clipY);
    basicShaderFM.setOffset(clipX, clipY);
}

void Graphic::resetMatrices()
{
    current_ = Matrix44::identity();
    // The whole stack is reset with its depth, so a push made before this must not be popped
    // afterwards.
    for (Matrix44& saved : saved_) saved = Matrix44::identity();
    depth_ = 0;
}

void Graphic::applyScissor(const PixelRect& rect)
{
    // The kept copy and the device change together, so scissor changes should go through this
    // method.
    scissor_ = rect;
    GraphicDevice::setScissorRect(rect.left, rect.top, rect.right, rect.bottom);
}

void Graphic::setScissorInset(int a, int b, int c, int d)
{
    if (!currentDisplay_) return;
    const int x = currentDisplay_->getX();
    const int y = currentDisplay_->getY();
    const int width = static_cast<int>(currentDisplay_->getWidth());
    const int height = static_cast<int>(currentDisplay_->getHeight());
    applyScissor({width - c - (a + x), height - d - (b + y), a + x + c, b + y + d});
}

void Graphic::setScissorFull()
{
    if (!currentDisplay_) return;
    const int x = currentDisplay_->getX();
    const int y = currentDisplay_->getY();
    applyScissor({x, y, x + static_cast<int>(currentDisplay_->getWidth()), y + static_cast<int>(currentDisplay_->getHeight())});
}

bool Graphic::frameRectPixels(float x, float y, float w, float h, PixelRect* out, bool surely) const
{
    if (!currentDisplay_) return false;
    // Uses the same chain as a draw, local frame, view, projection, but not the shader's view
    // offset, which promiseCover has to rule out for itself.
    Matrix44 modelView, m;
    matrixMultiply(&modelView, current_, view_);
    matrixMultiply(&m, modelView, graphicShared.projection);
    // Only a frame that keeps the rectangle upright and flat maps it onto a pixel rectangle.
    if (m.m[0][1] != 0.0f || m.m[1][0] != 0.0f || m.m[0][3] != 0.0f || m.m[1][3] != 0.0f || m.m[2][3] != 0.0f ||
        m.m[3][3] != 1.0f)
        return false;
    const float width = static_cast<float>(currentDisplay_->getWidth());
    const float height = static_cast<float>(currentDisplay_->getHeight());
    // Corner (px, py) of the frame in target pixels, y down (z does not move it).
    auto toPixel = [&](float px, float py, float* outX, float* outY) {
        *outX = (px * m.m[0][0] + m.m[3][0] + 1.0f) * 0.5f * width;
        *outY = (1.0f - (py * m.m[1][1] + m.m[3][1])) * 0.5f * height;
    };
    float x0, y0, x1, y1;
    // The rectangle is given with y down and the frame has y up, hence the minus signs. With
    // identity matrices and the screen projection on a 1920 by 1080 display, (100, 50) lands on
    // pixel position (100, 50).
    toPixel(x, -y, &x0, &y0);
    toPixel(x + w, -y - h, &x1, &y1);
    // A mirroring scale swaps the edges; they are put back in order because the rounding below
    // treats left and right differently.
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    // A draw covers the pixels whose centres lie inside, the left and top edges included;
    // surely covered are those whose centres lie clear of every edge (kSureMargin).
    int left, right, top, bottom;
    // Right and bottom are exclusive. Edges at 10.5 and 20.5 give 10 to 20 in the plain case, as
    // pixel 10 has its centre exactly on the left edge. With a small margin the sure case gives 11
    // to 20, dropping that pixel.
    if (surely) {
        left = static_cast<int>(std::floor(x0 + kSureMargin - 0.5f)) + 1;
        right = static_cast<int>(std::ceil(x1 - kSureMargin - 0.5f));
        top = static_cast<int>(std::floor(y0 + kSureMargin - 0.5f)) + 1;
        bottom = static_cast<int>(std::ceil(y1 - kSureMargin - 0.5f));
    } else {
        left = static_cast<int>(std::ceil(x0 - 0.5f));
        right = static_cast<int>(std::ceil(x1 - 0.5f));
        top = static_cast<int>(std::ceil(y0 - 0.5f));
        bottom = static_cast<int>(std::ceil(y1 - 0.5f));
    }
    const int dx = currentDisplay_->getX(), dy = currentDisplay_->getY();
    // Limits are relative to the display and its origin is added afterwards. A rectangle wholly
    // off the left side becomes 0 to 0: empty, yet still a success.
    const auto clamp = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    const int iw = static_cast<int>(width), ih = static_cast<int>(height);
    *out = {dx + clamp(left, iw), dy + clamp(top, ih), dx + clamp(right, iw), dy + clamp(bottom, ih)};
    return true;
}

bool Graphic::clipToRect(float x, float y, float w, float h)
{
    PixelRect r;
    // For a rotated or tilted frame the scissor stays as it was, and the caller learns it from the
    // false result.
    if (!frameRectPixels(x, y, w, h, &r)) return false;
    applyScissor(r);
    return true;
}

bool Graphic::promiseCover(const void* owner, float x, float y, float w, float h)
{
    // Cuts are made on the screen's target alone, in the frame's draw pass.
    if (!cutsEnabled_ || !frameBegun_ || targetIndex_ != 0 || coverOwner_) return false;
    // The view offset moves drawing in the shader, where frameRectPixels does not see it, so the
    // promised rectangle would lie in the wrong place.
    if (graphicShared.viewOffsetX != 0.0f || graphicShared.viewOffsetY != 0.0f) return false;
    PixelRect r;
    // Asks for the surely covered pixels: a cut wider than what the cover paints would leave a gap
    // at its edge.
    return frameRectPixels(x, y, w, h, &r, true) && cuts_.add(owner, r);
}

void Graphic::beginCover(const void* owner)
{
    // Covers do not nest: a begin inside an open cover, or for an owner without a promise, changes
    // nothing.
    const PixelRect* promised = coverOwner_ ? nullptr : cuts_.find(owner);
    if (!promised) return;
    // The cover itself is not cut by its own promise (those of covers still to come, yes).
    coverOwner_ = owner;
    // Copied before the removal below, since the pointer comes from the list that is about to
    // change.
    coverRect_ = *promised;
    coverKept_ = false;
    cuts_.remove(owner);
}

void Graphic::endCover()
{
    if (!coverOwner_) return;
    coverOwner_ = nullptr;
    // The flag was set to false by beginCover and must have become true by now, or the cover did
    // not keep its promise.
    if (!coverKept_) coverFault("a cover drew otherwise than promised");
}

void Graphic::endScene()
{
    abandonRetained();
    // beginCover takes its entry off the list, so whatever remains belongs to covers that never
    // began.
    if (cuts_.count() > 0) coverFault("a promised cover did not draw");
    cuts_.clear();
    coverOwner_ = nullptr;
}

void Graphic::coverFault(const char* why)
{
    // Each fault is counted but only the first is printed, so one that recurs every frame does not
    // flood the output.
    if (coverFaults_++ == 0)
        std::fprintf(stderr, "renderer: %s; what was drawn under it before is missing there this frame\n", why);
}

void Graphic::copyMemory(const void* source, void* destination, size_t bytes)
{
    // A length of 0 may come with null pointers, which memcpy does not allow even then.
    if (bytes) std::memcpy(destination, source, bytes);
}

void Graphic::applyTextureNone()
{
    // A repeat costs nothing. resetRenderState gets past this test by storing the unknown marker
    // first.
    if (!texture_) return;
    setColorMode(3);
    graphicShared.textureFlag = 0;
    GraphicDevice::unbindTexture(0);
    texture_ = nullptr;
}

void Graphic::resetRenderState()
{
    // Forgetting the mode keeps the next call from returning early as a repeat, so the shader's
    // colour is really written.
    colorMode_ = kColorModeNone;
    setColorMode(3);
    texture_ = kUnknownTexture;
    applyTextureNone();
    // The topology is marked as changed only if it differs, so a reset alone does not force it to
    // be set again.
    if (topology_ != kTopologyTriangleStrip) dirtyBits_ |= kDirtyTopology;
    primitiveKind_ = 0;
    topology_ = kTopologyTriangleStrip;
    resetMatrices();
    graphicShared.currentShader = nullptr;
    // The choice of shader survives the reset: index 1 stays with entry 1, and anything else takes
    // entry 0.
    useShader(shaderTable[graphicShared.currentShaderIndex == 1 ? 1 : 0]);
    setViewOffset(0.0f, 0.0f);
    color_[0] = color_[1] = color_[2] = color_[3] = 255;
}

void Graphic::bindTarget(int index, bool clearTarget)
{
    setScissorFull();
    if (currentDisplay_) {
        GraphicDevice::setViewport(static_cast<float>(currentDisplay_->getX()), static_cast<float>(currentDisplay_->getY()),
                                   static_cast<float>(currentDisplay_->getWidth()),
                                   static_cast<float>(currentDisplay_->getHeight()), 0.0f, 1.0f);
    }
    view_ = Matrix44::identity();
    if (index == 0) {
        // The frame loop begins a frame (which clears) and then selects the back buffer with
        // clearing; a second full clear of a buffer nothing was drawn to since costs a whole
        // pass over it on a software renderer and changes no pixel.
        const bool fresh = backBufferFresh_ && drawsAtFreshClear_ == GraphicDevice::drawsIssued() &&
                           std::memcmp(freshColour_, graphicShared.clearColor, sizeof freshColour_) == 0;
        // clearTarget counts for index 0 only. After a clear here the marks are taken again, so
        // selecting the back buffer twice in a row clears it once.
        if (clearTarget && !fresh) {
            clear(kClearAll);
            backBufferFresh_ = true;
            drawsAtFreshClear_ = GraphicDevice::drawsIssued();
            std::memcpy(freshColour_, graphicShared.clearColor, sizeof freshColour_);
        }
        // Other targets keep the matrices, colour and texture in use, so only a return to the back
        // buffer starts from known state.
        resetRenderState();
    }
}
