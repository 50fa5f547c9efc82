#pragma once

#include "graphic/CoverCuts.h"
#include "graphic/Display.h"
#include "graphic/GraphicShared.h"
#include "graphic/Matrix44.h"
#include "graphic/RenderStates.h"
#include "platform/CriticalSection.h"

#include <cstddef>
#include <cstdint>

class ResTex;

// The renderer's interface: frames, targets, pipeline state and the renderer's lock.
class Graphic_if {
public:
    virtual ~Graphic_if() = default;

    // Pace the frame (both arguments are ignored by the pacing itself).
    virtual void waitFrame(int frameMode, int flag) = 0;
    // Begin a drawing frame: mark it begun and clear colour, depth and stencil.
    virtual void beginFrame() = 0;
    // Select render target 0 or 1 (its display and projection) and bind it.
    virtual void selectTarget(int index, bool clear) = 0;
    // Draw to a caller's own display (target index 2).
    virtual void selectDisplay(Display* display) = 0;
    virtual void endScene() = 0;
    // Show a begun frame, switch vertex buffers and pace; nothing when no frame was begun.
    virtual void present(int frameMode) = 0;
    virtual bool isFrameBegun() const { return frameBegun_; }
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // Bit 0 colour to the clear colour (alpha 1), bit 1 depth to 1, bit 2 stencil to 0.
    virtual void clear(unsigned flags) = 0;
    virtual int getTargetIndex() const { return targetIndex_; }
    virtual Display* getDisplay(int index) = 0;
    virtual Display* getCurrentDisplay() { return currentDisplay_; }
    // Bind a texture for the next batches (none: draw untextured).
    virtual void setTexture(ResTex* texture) = 0;
    virtual void loadShaders() = 0;
    virtual void releaseShaders() = 0;
    virtual void setBlendEnable(bool enable) = 0;
    virtual bool isBlending() const = 0;
    virtual void setBlendMode(int mode) = 0;
    virtual int getBlendMode() const { return blendMode_; }
    virtual void setAlphaTest(bool enable, uint8_t reference) = 0;
    virtual void setDepthTest(bool enable, bool write, int function) = 0;
    virtual void setDepthWrite(bool write) = 0;
    virtual bool getDepthWrite() const = 0;
    virtual void setStencil(int function, uint8_t reference, uint8_t readMask, uint8_t writeMask,
                            int failOp, int depthFailOp, int passOp) = 0;
    virtual void setColorWriteMask(bool r, bool g, bool b, bool a) = 0;
    virtual void setColorMode(int mode) = 0;
    virtual void setViewOffset(float x, float y) = 0;
    virtual void resetMatrices() = 0;
    // The draw pass hands each layer's depth here; this renderer has no use for it.
    virtual void setLayerDepth(float depth) = 0;
    virtual void setScissorInset(int a, int b, int c, int d) = 0;
    virtual void setScissorFull() = 0;
    // Limit drawing to the pixels that a draw of this rectangle (left, top, width, height, y
    // down, in the current frame) would cover, until setScissorFull. False, and nothing
    // limited, where the frame turns or skews the rectangle (or the renderer cannot clip).
    virtual bool clipToRect(float, float, float, float) { return false; }
    // Promise that `owner` will cover the rectangle (left, top, width, height, y down, in the
    // current frame) with opaque pixels later in this frame, whatever lies under them: the
    // draws before its cover then leave those pixels out. The cover is drawn between
    // beginCover and endCover, which check it. False (nothing promised) where the frame turns
    // the rectangle or the renderer cannot cut.
    virtual bool promiseCover(const void*, float, float, float, float) { return false; }
    // Whether a drawer may leave out, by the scissor, pixels its draw would not change.
    virtual bool cutsEnabled() const { return false; }
    virtual void beginCover(const void*) {}
    virtual void endCover() {}
    // Keeping what does not change. A drawer whose rectangle (left, top, width, height, y
    // down, in the current frame) comes out of its own draws alone - the first covers the
    // whole rectangle with opaque pixels that replace the target's - and depends on nothing
    // but `key` (the bytes of everything its draws read, at most 64) brackets its draws
    // with beginRetained and endRetained. When the key and the frame were the same the last
    // two times, the renderer keeps the rectangle's pixels after the draws; from then on,
    // while they stay the same, it copies them back in one draw at beginRetained (true) and
    // leaves out whatever the draws put inside the rectangle (what reaches outside is drawn
    // as always). The owner's promised cover is kept by the copy. False: drawn as usual.
    virtual bool beginRetained(const void*, const void*, size_t, float, float, float, float) { return false; }
    // The end of the owner's draws begun by beginRetained.
    virtual void endRetained(const void*) {}
    // The owner's kept pixels are let go (it is going away).
    virtual void forgetRetained(const void*) {}
    virtual void copyMemory(const void* source, void* destination, size_t bytes) = 0;
    // A flag that nothing reads.
    virtual void setFlag() { flag_ = true; }
    virtual void clearFlag() = 0;
    virtual void setDirtyBits(uint32_t bits) = 0;
    virtual void resetRenderState() = 0;
    virtual void bindTarget(int index, bool clear) = 0;

    // Immediate-mode drawing: matrices, batches, rectangles (see Graphic).
    virtual void loadIdentity() = 0;
    virtual void loadMatrix(const Matrix44& matrix) = 0;
    virtual void storeMatrix(int index) = 0;
    virtual void restoreMatrix(int index) = 0;
    virtual void pushMatrix() = 0;
    virtual void popMatrix(int count) = 0;
    virtual void multMatrix(const Matrix44& matrix) = 0;
    virtual void scale(float x, float y, float z) = 0;
    virtual void translate(float x, float y, float z) = 0;
    virtual void rotateX(float radians) = 0;
    virtual void rotateY(float radians) = 0;
    virtual void rotateZ(float radians) = 0;
    virtual void begin(int kind) = 0;
    virtual void end() = 0;
    virtual void setAlpha(float a) = 0;
    virtual void setColor(float r, float g, float b) = 0;
    virtual void vertex(float x, float y, float z) = 0;
    virtual void texCoord(float u, float v) = 0;
    virtual void texCoordNormalized(float u, float v) = 0;
    virtual void drawRect(float x, float y, float z, float w, float h) = 0;
    virtual void drawTexRect(float x, float y, float z, float u, float v, float w, float h) = 0;
    virtual void drawTexRectCorners(float left, float top, float right, float bottom, float z,
                                    float u, float v, float uw, float vh) = 0;
    virtual void drawTexRectCornersNormalized(float left, float top, float right, float bottom, float z,
                                              float u, float v, float uw, float vh) = 0;
    virtual void beginRectBatch() = 0;
    virtual void flush() = 0;
    virtual void rectBatchVertex(float x, float y, float z) = 0;
    virtual void rectBatchTexCoord(float u, float v) = 0;
    virtual void rectBatchTexCoordNormalized(float u, float v) = 0;

protected:
    bool frameBegun_ = false;
    int targetIndex_ = 0;
    Display* currentDisplay_ = nullptr;
    int blendMode_ = 0;
    bool flag_ = false;
};

// The program's one renderer. The window layer makes the device first; the renderer owns
// the pipeline states, the vertex buffers, the frame and the lock that keeps the frame loop
// and the loading-time thread from drawing at once.
class Graphic : public Graphic_if {
public:
    // Dirty bits: set by the operations, read by whoever needs to know.
    static constexpr uint32_t kDirtyTexture = 1u << 0;
    static constexpr uint32_t kDirtyTopology = 1u << 2;
    static constexpr uint32_t kDirtyMatrix = 1u << 4;
    // The colour mode that stands for none (the next setColorMode applies its mode).
    static constexpr int kColorModeNone = 14;
    static constexpr int kSavedMatrices = 32;
    // How far inside a rectangle's edges a pixel centre must lie to be surely covered: the
    // rasteriser snaps corners to a grid of 1/256 pixel, and the frame's arithmetic is float.
    static constexpr float kSureMargin = 1.0f / 64.0f;

    // The pacing step run by waitFrame; the frame loop installs it.
    using WaitFrameHook = void (*)(int frameMode, int flag);

    Graphic();
    ~Graphic() override;

    Graphic(const Graphic&) = delete;
    Graphic& operator=(const Graphic&) = delete;

    // Make the one renderer when none exists (16-byte aligned, from the game's allocator);
    // null when the window layer has no device.
    static Graphic* create();
    // Delete the one renderer.
    static void destroy();
    // Install the pacing step (null: waitFrame does nothing).
    static void setWaitFrameHook(WaitFrameHook hook);

    void waitFrame(int frameMode, int flag) override;
    void beginFrame() override;
    void selectTarget(int index, bool clear) override;
    void selectDisplay(Display* display) override;
    // Promises of covers that never drew end here (each a fault, see coverFaults).
    void endScene() override;
    void present(int frameMode) override;
    void lock() override;
    void unlock() override;
    void clear(unsigned flags) override;
    Display* getDisplay(int index) override;
    // A texture given: nothing when it is current and unchanged; otherwise its reciprocal
    // size is kept, it binds itself to slot 0 and the colour mode follows its format (4 for
    // alpha-only images, else 0). None: colour mode 3 and the texture flag cleared.
    void setTexture(ResTex* texture) override;
    // The UI back end's form: colour mode 5 and the texture dirty bit whenever it binds or
    // unbinds; the texture flag is left alone.
    void setTextureForUi(ResTex* texture);
    void loadShaders() override;
    void releaseShaders() override;
    void setBlendEnable(bool enable) override;
    bool isBlending() const override { return blendMode_ != 0; }
    void setBlendMode(int mode) override;
    void setAlphaTest(bool enable, uint8_t reference) override;
    void setDepthTest(bool enable, bool write, int function) override;
    void setDepthWrite(bool write) override;
    bool getDepthWrite() const override { return depthWrite_; }
    void setStencil(int function, uint8_t reference, uint8_t readMask, uint8_t writeMask,
                    int failOp, int depthFailOp, int passOp) override;
    void setColorWriteMask(bool r, bool g, bool b, bool a) override;
    // Turn the stencil test on or off (setStencil leaves it as it is).
    void setStencilEnable(bool enable);
    void setColorMode(int mode) override;
    void setViewOffset(float x, float y) override;
    void resetMatrices() override;
    void setLayerDepth(float) override {}
    void setScissorInset(int a, int b, int c, int d) override;
    void setScissorFull() override;
    bool clipToRect(float x, float y, float w, float h) override;
    bool promiseCover(const void* owner, float x, float y, float w, float h) override;
    void beginCover(const void* owner) override;
    void endCover() override;
    bool beginRetained(const void* owner, const void* key, size_t bytes, float x, float y, float w, float h) override;
    void endRetained(const void* owner) override;
    void forgetRetained(const void* owner) override;
    // Rectangles drawn from kept pixels, and rectangles kept, since the renderer was made (tests).
    uint32_t retainedCopies() const { return retainedCopies_; }
    uint32_t retainedKeeps() const { return retainedKeeps_; }
    // Batches left out since the renderer was made because they reach no pixel centre
    // through the scissor (tests).
    uint64_t zeroDrawsSkipped() const { return zeroDrawsSkipped_; }
    // Promised covers that did not draw opaquely over their whole rectangle, since the
    // renderer was made: each a frame whose picture lacks what was cut there. Reported on
    // stderr the first time.
    uint32_t coverFaults() const { return coverFaults_; }
    // Leave out what would not be seen (on from the start): tests compare pictures drawn
    // both ways. Off, promises are refused and drawers that cut their own draws draw them
    // whole (see cutsEnabled).
    void setCutsEnabled(bool on) { cutsEnabled_ = on; }
    bool cutsEnabled() const override { return cutsEnabled_; }
    // The scissor rectangle in target pixels.
    const PixelRect& scissorRect() const { return scissor_; }
    void copyMemory(const void* source, void* destination, size_t bytes) override;
    void clearFlag() override { flag_ = false; }
    void setDirtyBits(uint32_t bits) override { dirtyBits_ |= bits; }
    void resetRenderState() override;
    void bindTarget(int index, bool clear) override;

    // Matrices (row vectors; each operation marks the matrix dirty). Indices outside the 32
    // saved matrices are clamped to the stack.
    void loadIdentity() override;
    void loadMatrix(const Matrix44& matrix) override;
    void storeMatrix(int index) override;
    void restoreMatrix(int index) override;
    void pushMatrix() override;
    void popMatrix(int count) override;
    // current = matrix x current.
    void multMatrix(const Matrix44& matrix) override;
    void scale(float x, float y, float z) override;
    void translate(float x, float y, float z) override;
    void rotateX(float radians) override;
    void rotateY(float radians) override;
    void rotateZ(float radians) override;

    // Batches: begin (kind 2 triangle list, others strip), vertices and texture coordinates
    // in either order (the k-th of each meet in one vertex), end draws at once.
    void begin(int kind) override;
    void end() override { flush(); }
    // Colour of the vertices written from now on; values outside 0..1 are clamped.
    void setAlpha(float a) override;
    void setColor(float r, float g, float b) override;
    // A vertex as given (no y negation) in the current colour.
    void vertex(float x, float y, float z) override;
    // Texel coordinates, scaled by the current texture's reciprocal size.
    void texCoord(float u, float v) override;
    void texCoordNormalized(float u, float v) override;
    // Rectangles in screen pixels (y down): four corners as a strip, drawn at once.
    void drawRect(float x, float y, float z, float w, float h) override;
    void drawTexRect(float x, float y, float z, float u, float v, float w, float h) override;
    void drawTexRectCorners(float left, float top, float right, float bottom, float z,
                            float u, float v, float uw, float vh) override;
    void drawTexRectCornersNormalized(float left, float top, float right, float bottom, float z,
                                      float u, float v, float uw, float vh) override;
    // Many rectangles in one triangle-list draw: four corners a, b, c, d each give the
    // triangles (a, b, c) and (b, c, d).
    void beginRectBatch() override;
    // Draw the batch written so far with the basic shader.
    void flush() override;
    void rectBatchVertex(float x, float y, float z) override;
    void rectBatchTexCoord(float u, float v) override;
    void rectBatchTexCoordNormalized(float u, float v) override;

    // Room for n vertices at position k of the current batch (null when the frame's buffer
    // would overflow: the vertices are dropped). Writers fill the returned vertices.
    GraphicVertex* reserveVertices(uint32_t k, uint32_t n);
    // Draw the current batch's vertices with a topology and advance the frame's count.
    void drawBatch(int topology);
    // Vertices written in the current batch (the UI back end sets it after reserving).
    uint32_t batchVertexCount() const { return batchVertices_; }
    void setBatchVertexCount(uint32_t count) { batchVertices_ = count; }

    // State as the drawing operations and the tests read it.
    const Matrix44& currentMatrix() const { return current_; }
    const Matrix44& savedMatrix(int index) const { return saved_[index]; }
    int matrixDepth() const { return depth_; }
    const Matrix44& viewMatrix() const { return view_; }
    const Matrix44& projection(int target) const { return projections_[target]; }
    uint32_t dirtyBits() const { return dirtyBits_; }
    const uint8_t* vertexColor() const { return color_; }
    int primitiveKind() const { return primitiveKind_; }
    int topology() const { return topology_; }
    int colorMode() const { return colorMode_; }
    bool colorWriteOverride() const { return colorWriteOverride_; }
    ResTex* currentTexture() const { return texture_; }
    const BlendDesc& blendDesc() const { return blend_; }
    const DepthStencilDesc& depthStencilDesc() const { return depthStencil_; }
    uint32_t stencilReference() const { return stencilReference_; }
    const RasterizerDesc& rasterizerDesc() const { return rasterizer_; }
    const SamplerDesc& samplerDesc() const { return samplerDesc_; }
    uint32_t backBufferWidth() const { return targetWidth_; }
    uint32_t backBufferHeight() const { return targetHeight_; }
    // How deep the renderer's lock is held.
    int lockNesting() const { return lock_.nesting(); }
    // Clears sent to the device since the renderer was made.
    uint32_t clearsIssued() const { return clears_; }

protected:
    // setTexture with no texture: when one is current, colour mode 3, texture flag 0 and the
    // slot really emptied; nothing otherwise.
    void applyTextureNone();

private:
    void writeCorners(const float corners[4][2], float z, const float* texels, bool normalized);
    // Whether the batch's vertices from `first` come out of the current shader with alpha 1
    // at every pixel (vertex alphas 1, and an opaque texture where the case samples one).
    bool batchIsOpaque(uint32_t first, uint32_t count) const;
    // Whether every triangle of the batch maps the slot-0 texture's texels one to one onto
    // the target's pixels, upright or mirrored, at a whole-texel offset: each pixel centre
    // then reads a texel centre, where filtering gives the texel itself.
    bool batchTexelExact(int topology, uint32_t first, uint32_t count) const;
    // The target pixels a draw of the rectangle (as for clipToRect) covers, clamped to the
    // display; false where the frame turns or skews it.
    // `surely`: only the pixels whose centres lie inside by more than kSureMargin, which
    // every draw of the rectangle covers whichever way the rasteriser settles a centre on
    // or next to an edge, its corners rounded to its own grid (a cover or a kept rectangle
    // must not claim a row the draw may leave out).
    bool frameRectPixels(float x, float y, float w, float h, PixelRect* out, bool surely = false) const;
    void applyScissor(const PixelRect& rect);
    // Send the batch to the device through the scissor `clip` and count its fill.
    void sendBatch(int topology, uint32_t first, uint32_t count, bool opaque, bool texelExact, const PixelRect& clip);
    // Draw the batch in bands around the promised covers, within `reach` (batchPixelReach;
    // null: the display): false (nothing drawn) where it touches none or must be drawn whole
    // (it writes depth or stencil).
    bool sendAroundCovers(int topology, uint32_t first, uint32_t count, bool opaque, bool texelExact,
                          const PixelRect* reach);
    // The target pixels whose centres the batch's triangles could cover (its projected
    // bounds with the vertex stage's offsets, widened by kSureMargin): no pixel outside is
    // ever drawn. False where it cannot be told (a vertex behind the eye, no shader).
    bool batchPixelReach(uint32_t first, uint32_t count, PixelRect* out) const;
    // Whether the batch about to draw covers the open promise's rectangle with pixels that
    // replace the target's (opaque, written whole, no test that could fail).
    bool batchKeepsCover(int topology, uint32_t first, uint32_t count, bool opaque) const;
    void coverFault(const char* why);
    // Whether the batch about to draw covers `rect` with pixels that replace the target's
    // (opaque, written whole, no test that could fail).
    bool batchCovers(int topology, uint32_t first, uint32_t count, bool opaque, const PixelRect& rect) const;
    // The kept rectangles, the copy texture and the keep under way (GraphicRetained.cpp).
    struct Retained;
    void releaseRetained();
    // A bracket left open at the frame's end (or a new frame's beginning) is closed without
    // keeping anything, its cut taken away: the next frame starts with none.
    void abandonRetained();
    // Whether a rectangle's draws are under way for keeping.
    bool capturingRetained() const;
    // Whether the state now lets a retained rectangle be drawn, or kept: on the screen's
    // target in the frame's draw pass, no test that reads the depth or stencil buffer, no
    // write there, every colour channel written, nothing culled or moved.
    bool retainedStateUsable() const;
    // Note a batch of the rectangle being drawn for keeping: the keep is given up when the
    // first does not cover the rectangle or the state would not let the copy stand in.
    void noteRetainedBatch(int topology, uint32_t first, uint32_t count, bool opaque);
    void createBuffers();
    void createTargetsAndStates();
    void applyBlendState();
    void applyDepthStencilState();

    // The back buffer as beginFrame cleared it, nothing drawn since, in this clear colour:
    // selecting it with clearing then has nothing to clear.
    bool backBufferFresh_ = false;
    uint64_t drawsAtFreshClear_ = 0;
    uint8_t freshColour_[3] = {};
    uint32_t clears_ = 0;
    Matrix44 current_ = Matrix44::identity();
    Matrix44 saved_[kSavedMatrices];
    int depth_ = 0;
    Matrix44 view_ = Matrix44::identity();
    Matrix44 projections_[2];
    Display* displays_[2] = {nullptr, nullptr};
    uint32_t dirtyBits_ = 0;
    ResTex* texture_ = nullptr;
    float textureInvWidth_ = 0.0f;
    float textureInvHeight_ = 0.0f;
    uint8_t color_[4] = {0, 0, 0, 0};
    int primitiveKind_ = 0;
    int topology_ = 0;
    bool colorWriteOverride_ = false;
    int colorMode_ = kColorModeNone;
    bool depthWrite_ = false;
    CriticalSection::CriticalSectionObj lock_;

    // The current batch: vertices and texture coordinates written, and the last three corners
    // of the rectangle batch (positions with colours, texture coordinates).
    uint32_t batchVertices_ = 0;
    uint32_t batchTexCoords_ = 0;
    GraphicVertex rectPositionCache_[6] = {};
    GraphicVertex rectTexCoordCache_[6] = {};
    // The frame's vertices as written; each batch goes to the device's buffer when it draws.
    GraphicVertex* staging_ = nullptr;

    // Device objects and the descriptions of the bound states.
    uint32_t targetWidth_ = 0;
    uint32_t targetHeight_ = 0;
    RasterizerDesc rasterizer_{};
    DepthStencilDesc depthStencil_{};
    uint32_t stencilReference_ = 0;
    BlendDesc blend_{};
    float blendFactor_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t sampleMask_ = 0xFFFFFFFFu;
    SamplerDesc samplerDesc_{};
    uint32_t sampler_ = 0;

    PixelRect scissor_;
    CoverCuts cuts_;
    // The cover drawing now and the rectangle it promised.
    const void* coverOwner_ = nullptr;
    PixelRect coverRect_;
    bool coverKept_ = false;
    bool cutsEnabled_ = true;
    uint32_t coverFaults_ = 0;

    // Made at the first beginRetained, with the renderer.
    Retained* retained_ = nullptr;
    uint32_t retainedCopies_ = 0;
    uint32_t retainedKeeps_ = 0;
    uint64_t zeroDrawsSkipped_ = 0;
};

// The one renderer (null before SystemInit made it).
extern Graphic* graphic;

// out = a x b (row vectors: a is applied first). out may be a or b.
void matrixMultiply(Matrix44* out, const Matrix44& a, const Matrix44& b);
// The polynomial sine and cosine the rotations use (range reduced to +-pi/2).
void matrixSinCos(float radians, float* sine, float* cosine);
