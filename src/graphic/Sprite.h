#pragma once

#include "graphic/DrawList.h"

#include <cstdint>

class ResTex;

// A pair of floats as sprites take and give positions, offsets, pivots and scales.
struct SprPair {
    float x = 0.0f;
    float y = 0.0f;
};

// The interface of a drawn rectangle: placement, scale, rotation, flips and colour.
class SprBase : public DrawList::Obj {
public:
    SprBase(TaskBase* owner, uint8_t mode) : DrawList::Obj(owner, mode) {}

    virtual void setPosition(const SprPair& position) = 0;
    virtual const SprPair* getPosition() const = 0;
    virtual void setOffset(const SprPair& offset) = 0;
    virtual const SprPair* getOffset() const = 0;
    virtual void setPivot(const SprPair& pivot) = 0;
    virtual const SprPair* getPivot() const = 0;
    virtual void setScale(const SprPair& scale) = 0;
    virtual const SprPair* getScale() const = 0;
    virtual void setRotation(uint16_t angle) = 0;
    virtual uint16_t getRotation() const = 0;
    virtual void setFlipX(bool flip) = 0;
    virtual bool isFlipX() const = 0;
    virtual void setFlipY(bool flip) = 0;
    virtual bool isFlipY() const = 0;
    // A 15-bit colour: red in bits 0-4, green 5-9, blue 10-14.
    virtual void setColor555(uint16_t color) = 0;
};

// One textured (or plain coloured) rectangle from a region of a texture: placed so that the
// pivot (texels of the region) lands on position + offset, scaled, flipped and turned about
// that point, tinted and drawn in its blend mode at its depth.
class Sprite : public SprBase {
public:
    static constexpr uint8_t kFlipX = 1u << 0;
    static constexpr uint8_t kFlipY = 1u << 1;

    // One corner of the drawn rectangle: screen position and texel coordinates.
    struct Corner {
        float x, y, u, v;
    };

    Sprite(TaskBase* owner, ResTex* texture);

    void draw() override;

    void setPosition(const SprPair& value) override { position = value; }
    const SprPair* getPosition() const override { return &position; }
    void setOffset(const SprPair& value) override { offset = value; }
    const SprPair* getOffset() const override { return &offset; }
    void setPivot(const SprPair& value) override { pivot = value; }
    const SprPair* getPivot() const override { return &pivot; }
    void setScale(const SprPair& value) override { scale = value; }
    const SprPair* getScale() const override { return &scale; }
    void setRotation(uint16_t angle) override { rotation = angle; }
    uint16_t getRotation() const override { return rotation; }
    void setFlipX(bool flip) override;
    bool isFlipX() const override { return (flipFlags & kFlipX) != 0; }
    void setFlipY(bool flip) override;
    bool isFlipY() const override { return (flipFlags & kFlipY) != 0; }
    void setColor555(uint16_t color) override;

    // Take the source region into the cache and set the corners' texel coordinates (top-left,
    // top-right, bottom-left, bottom-right). Call it after changing the region.
    void updateQuad();

    SprPair position;
    SprPair offset;
    SprPair pivot;
    SprPair scale{1.0f, 1.0f};
    uint16_t rotation = 0;
    uint16_t color555 = 0x7fff;
    uint8_t red = 255, green = 255, blue = 255;
    ResTex* texture = nullptr;
    // Source region in texels.
    float u = 0.0f, v = 0.0f, width = 0.0f, height = 0.0f;
    uint8_t flipFlags = 0;
    // 0 is not drawn.
    uint8_t alpha = 255;
    float z = 0.0f;
    int blendMode = 1;
    // 0 colour mode 0, 1 colour mode 1, 2 colour mode 4.
    int colorModeIndex = 0;

    // The region as last taken by updateQuad, and the corners drawn.
    float cachedRegion[4] = {};
    Corner corners[4] = {};
};
