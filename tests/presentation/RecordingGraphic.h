/*
 * Replaces the drawing calls of Graphic_if with bookkeeping. The transform calls change the top
 * entry of a small stack, the colour and texture calls set current values, and each vertex or
 * rectangle is stored with the position, colour and texture in force when it arrives. A test
 * draws, reads the public vectors and counters, and calls reset() before the next measurement,
 * since they otherwise keep growing.
 */
#pragma once

// A renderer that draws nothing and records what the match presentation asked of it: every
// vertex and rectangle in screen pixels (y down) through the current translation and scale,
// the textures, depth tests and colours, and the matrix depth. Rotations are not followed
// (the views under test draw unturned).

#include "graphic/Graphic.h"

#include <vector>

class RecordingGraphic final : public Graphic_if {
public:
    struct Vertex {
        float x, y, z, u, v;
        float r, g, b, a;
        ResTex* texture;
    };
    // The position and size are scaled to the screen, while u, v, uw and vh stay as the caller
    // gave them.
    struct Rect {
        float x, y, z, w, h;
        float u, v, uw, vh;
        float r, g, b, a;
        ResTex* texture;
        bool textured;
    };
    struct DepthTest {
        bool enable, write;
        int function;
    };

    RecordingGraphic()
    {
        currentDisplay_ = &display_;
        // Room for 32 levels up front; deeper nesting still works but allocates.
        stack_.reserve(32);
    }

    void waitFrame(int, int) override {}
    void beginFrame() override {}
    void selectTarget(int, bool) override {}
    void selectDisplay(Display*) override {}
    void endScene() override {}
    void present(int) override {}
    void lock() override {}
    void unlock() override {}
    void clear(unsigned) override {}
    Display* getDisplay(int) override { return &display_; }
    // Binding the texture that is already current counts too, so textureBinds shows calls, not
    // changes.
    void setTexture(ResTex* texture) override { texture_ = texture; ++textureBinds; }
    void loadShaders() override {}
    void releaseShaders() override {}
    void setBlendEnable(bool) override {}
    // A fixed answer: setBlendEnable() has no effect on it.
    bool isBlending() const override { return true; }
    void setBlendMode(int mode) override { blendMode_ = mode; }
    void setAlphaTest(bool, uint8_t) override {}
    void setDepthTest(bool enable, bool write, int function) override
    {
        if (!countOnly) depthTests.push_back({enable, write, function});
    }
    void setDepthWrite(bool) override {}
    bool getDepthWrite() const override { return false; }
    void setStencil(int, uint8_t, uint8_t, uint8_t, int, int, int) override {}
    void setColorWriteMask(bool, bool, bool, bool) override {}
    void setColorMode(int mode) override { colorMode = mode; }
    void setViewOffset(float, float) override {}
    void resetMatrices() override {}
    void setLayerDepth(float) override {}
    void setScissorInset(int, int, int, int) override {}
    void setScissorFull() override {}
    void copyMemory(const void*, void*, size_t) override {}
    void clearFlag() override {}
    void setDirtyBits(uint32_t) override {}
    void resetRenderState() override {}
    void bindTarget(int, bool) override {}

    // Resets the current level only; the levels pushed beneath it keep their transforms.
    void loadIdentity() override { top() = {}; }
    void loadMatrix(const Matrix44&) override {}
    void storeMatrix(int) override {}
    void restoreMatrix(int) override {}
    void pushMatrix() override
    {
        // The stack keeps its room, so a steady frame does not allocate.
        stack_.push_back(top());
    }
    void popMatrix(int count) override
    {
        // The base level is never popped. With one level pushed, popMatrix(3) removes it, counts a
        // single underflow and drops the rest of the request.
        for (int i = 0; i < count; ++i) {
            if (stack_.size() <= 1) {
                ++popUnderflows;
                return;
            }
            stack_.pop_back();
        }
    }
    void multMatrix(const Matrix44&) override {}
    void scale(float x, float y, float) override
    {
        top().sx *= x;
        top().sy *= y;
    }
    void translate(float x, float y, float z) override
    {
        // The offset goes through the scale already set, so the order of calls matters: after
        // scale(2, 2), translate(10, 0, 0) moves by 20, while before it the move is 10. Depth is
        // added unscaled.
        top().tx += top().sx * x;
        top().ty += top().sy * y;
        top().tz += z;
    }
    void rotateX(float) override {}
    void rotateY(float) override {}
    void rotateZ(float) override {}
    void begin(int kind) override
    {
        ++begins;
        batchKind = kind;
        // Texture coordinates that no vertex took must not pass to the first vertices of the next
        // batch.
        pendingUv_.clear();
    }
    void end() override { ++drawCalls; }
    void setAlpha(float a) override { a_ = a; }
    void setColor(float r, float g, float b) override { r_ = r, g_ = g, b_ = b; }
    void vertex(float x, float y, float z) override
    {
        ++vertexCount;
        if (countOnly) return;
        const size_t k = vertexInBatch_++;
        float u = 0, v = 0;
        // Coordinates are taken oldest first, one pair per vertex, so texCoord() has to come
        // before its vertex(). A pair is not held for later vertices: one without its own gets 0,
        // 0.
        if (!pendingUv_.empty()) {
            u = pendingUv_.front().first;
            v = pendingUv_.front().second;
            pendingUv_.erase(pendingUv_.begin());
        }
        (void)k;
        // The presentation negates y for the renderer; the record gives it back downwards.
        vertices.push_back({top().tx + top().sx * x, -(top().ty + top().sy * y), top().tz + z, u, v, r_, g_, b_, a_,
                            texture_});
    }
    void texCoord(float u, float v) override
    {
        if (!countOnly) pendingUv_.push_back({u, v});
    }
    void texCoordNormalized(float u, float v) override { texCoord(u, v); }
    void drawRect(float x, float y, float z, float w, float h) override
    {
        if (countOnly) {
            ++drawCalls;
            return;
        }
        // The bound texture is stored even though this rectangle does not use it; the false at the
        // end tells the two kinds apart.
        rects.push_back({screenX(x), screenY(y), top().tz + z, w * top().sx, h * top().sy, 0, 0, 0, 0, r_, g_, b_, a_,
                         texture_, false});
        ++drawCalls;
    }
    void drawTexRect(float x, float y, float z, float u, float v, float w, float h) override
    {
        if (countOnly) {
            ++drawCalls;
            return;
        }
        // The unscaled w and h also serve as the texture extent: at scale 2 a width of 64 is
        // recorded as w 128 and uw 64.
        rects.push_back({screenX(x), screenY(y), top().tz + z, w * top().sx, h * top().sy, u, v, w, h, r_, g_, b_, a_,
                         texture_, true});
        ++drawCalls;
    }
    void drawTexRectCorners(float left, float top_, float right, float bottom, float z, float u, float v, float uw,
                            float vh) override
    {
        if (countOnly) {
            ++drawCalls;
            return;
        }
        // The size comes from the corners, so left 10 and right 74 at scale 0.5 give a width of
        // 32; swapped corners give a negative one.
        rects.push_back({screenX(left), screenY(top_), top().tz + z, (right - left) * top().sx,
                         (bottom - top_) * top().sy, u, v, uw, vh, r_, g_, b_, a_, texture_, true});
        ++drawCalls;
    }
    void drawTexRectCornersNormalized(float left, float top_, float right, float bottom, float z, float u, float v,
                                      float uw, float vh) override
    {
        // The record does not mark these coordinates as normalized; a test has to know which call
        // was made.
        drawTexRectCorners(left, top_, right, bottom, z, u, v, uw, vh);
    }
    void beginRectBatch() override
    {
        ++begins;
        batchKind = 3;
        pendingUv_.clear();
    }
    void flush() override { ++drawCalls; }
    void rectBatchVertex(float x, float y, float z) override { vertex(x, y, z); }
    void rectBatchTexCoord(float u, float v) override { texCoord(u, v); }
    void rectBatchTexCoordNormalized(float u, float v) override { texCoord(u, v); }

    // Starts a new measurement. Colour, texture, modes and countOnly carry over, and the vectors
    // keep their capacity, so later frames can reuse it.
    void reset()
    {
        vertices.clear();
        rects.clear();
        depthTests.clear();
        drawCalls = begins = textureBinds = 0;
        vertexCount = 0;
        popUnderflows = 0;
        stack_.assign(1, Transform{});
    }
    // The base level is not counted: 0 means that pushes and pops balance.
    int matrixDepth() const { return static_cast<int>(stack_.size()) - 1; }

    // Only count the calls (no records kept): the benchmark's form, which allocates nothing.
    bool countOnly = false;
    // Counted in both modes, unlike the vectors below, which stay unfilled while countOnly is set.
    long vertexCount = 0;
    std::vector<Vertex> vertices;
    std::vector<Rect> rects;
    std::vector<DepthTest> depthTests;
    int drawCalls = 0;
    int begins = 0;
    int textureBinds = 0;
    int popUnderflows = 0;
    int batchKind = 0;
    int colorMode = 0;

private:
    // Maps a point p to t + s * p on each axis; the defaults leave it unchanged.
    struct Transform {
        float tx = 0, ty = 0, tz = 0, sx = 1, sy = 1;
    };
    Transform& top()
    {
        if (stack_.empty()) stack_.push_back({});
        return stack_.back();
    }
    float screenX(float x) { return top().tx + top().sx * x; }
    // Rectangles pass y downwards already, so only the translation is negated. With ty -100 and sy
    // 2, a rectangle at y 10 lands at 120, the same place as a vertex at y -10.
    float screenY(float y) { return -top().ty + top().sy * y; }

    std::vector<Transform> stack_{Transform{}};
    std::vector<std::pair<float, float>> pendingUv_;
    size_t vertexInBatch_ = 0;
    ResTex* texture_ = nullptr;
    float r_ = 1, g_ = 1, b_ = 1, a_ = 1;
    Display display_;
};
