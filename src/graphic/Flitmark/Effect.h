#pragma once

#include <cstdint>

#include "graphic/Flitmark/Allocator.h"

// The effects an image or slice cast can carry: a blur, which leaves a fading trail of
// earlier copies of the cast's cells behind a moving cast, and a reflection, which draws
// mirrored, tinted copies of them. Both are counted like casts and hold as many cells per
// copy as their owner has.

namespace Flitmark {

class Cast;
class DrawInterface;
class TextureList;

namespace effectflag {
constexpr uint32_t kBlendMask = 0xf;
constexpr uint32_t kDisabled = 0x1000;
constexpr uint32_t kHidden = 0x2;
constexpr uint32_t kMirrorHorizontal = 0x10; // reflection direction 1: across y = -m
} // namespace effectflag

class Blur : public Base {
public:
    virtual ~Blur();
    Blur& operator=(const Blur&) = delete;

    // Sample the owner's cells (cells-per-copy of them) after a time step in seconds.
    virtual void recordCells(const void* ownerCells, float timeStep, bool cellsChanged) = 0;
    virtual void drawTrail(DrawInterface& drawInterface, TextureList* const* textureLists) = 0;
    virtual void clearTrail() = 0;

    void setHidden(bool hidden);
    bool isOff() const { return offFlags_ != 0; }
    void addRef() { ++refCount_; }
    void release();

    uint32_t trailLength() const { return trailLength_; }
    uint32_t cellsPerCopy() const { return cellsPerCopy_; }
    float frameTime() const { return frameTime_; }
    float fadeStep() const { return fadeStep_; }

protected:
    Blur(const uint8_t* data, Cast* owner);
    Blur(const Blur& source, Cast* owner);

    const uint8_t* data_ = nullptr;
    Cast* owner_ = nullptr;
    float frameTime_ = 1.0f / 60.0f;
    float countdown_ = 0.0f;
    float fadeStep_ = 0.0f;
    int32_t refCount_ = 0;
    uint32_t cellsPerCopy_ = 0;
    uint32_t trailLength_ = 0;
    uint32_t blendMode_ = 0;
    uint32_t offFlags_ = 0;
    bool ownsData_ = false;
};

class Reflect : public Base {
public:
    virtual ~Reflect();
    Reflect& operator=(const Reflect&) = delete;

    // Mirror and tint a copy of the owner's cells.
    virtual void rebuildCells(const void* ownerCells) = 0;
    virtual void drawReflection(DrawInterface& drawInterface, TextureList* const* textureLists) = 0;

    void setHidden(bool hidden);
    bool isOff() const { return offFlags_ != 0; }
    void addRef() { ++refCount_; }
    void release();

    const float* region() const { return region_; }
    float mirror() const { return mirror_; }
    uint32_t cellsPerCopy() const { return cellsPerCopy_; }

protected:
    Reflect(const uint8_t* data, Cast* owner, bool is3D);
    Reflect(const Reflect& source, Cast* owner);

    const uint8_t* data_ = nullptr;
    Cast* owner_ = nullptr;
    float region_[8] = {};
    float mirror_ = 0.0f;
    float tint_[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // alpha, red, green, blue
    int32_t refCount_ = 0;
    uint32_t cellsPerCopy_ = 0;
    uint32_t blendMode_ = 0;
    uint32_t offFlags_ = 0;
    bool horizontal_ = false;
    bool ownsData_ = false;
};

// The two families. Histories and mirrored copies are allocated once, with the effect.
template <typename Cell>
class BlurOf final : public Blur {
public:
    BlurOf(const uint8_t* data, Cast* owner);
    BlurOf(const BlurOf& source, Cast* owner);
    ~BlurOf() override;

    void recordCells(const void* ownerCells, float timeStep, bool cellsChanged) override;
    void drawTrail(DrawInterface& drawInterface, TextureList* const* textureLists) override;
    void clearTrail() override;

    // Entry i of the recorded or the drawn history (0 the newest); null when out of range.
    const Cell* recorded(uint32_t i) const;
    const Cell* drawn(uint32_t i) const;
    bool recordedValid(uint32_t i) const { return i < trailLength_ && valid_ && valid_[i]; }
    bool drawnValid(uint32_t i) const { return i < trailLength_ && valid_ && valid_[trailLength_ + i]; }

private:
    void allocate();

    Cell* cells_ = nullptr;    // recorded entries, then drawn entries
    uint8_t* valid_ = nullptr; // likewise
};

template <typename Cell>
class ReflectOf final : public Reflect {
public:
    ReflectOf(const uint8_t* data, Cast* owner);
    ReflectOf(const ReflectOf& source, Cast* owner);
    ~ReflectOf() override;

    void rebuildCells(const void* ownerCells) override;
    void drawReflection(DrawInterface& drawInterface, TextureList* const* textureLists) override;

    const Cell* cells() const { return cells_; }

private:
    Cell* cells_ = nullptr;
};

struct FMS_CELL2D;
struct FMS_CELL3D;
using Blur2D = BlurOf<FMS_CELL2D>;
using Blur3D = BlurOf<FMS_CELL3D>;
using Reflect2D = ReflectOf<FMS_CELL2D>;
using Reflect3D = ReflectOf<FMS_CELL3D>;

// Build the effect that an effect word names for `owner` (its cells must be countable
// already) and install it, replacing the owner's effect of that sort; kinds other than
// blur and reflection install nothing.
void createEffect(Cast& owner, uint32_t effectWord, const uint8_t* effectData);
// Give a cast copy copies of the source's effects (settings and a private copy of the
// data; empty histories).
void copyEffects(const Cast& source, Cast& copy);

} // namespace Flitmark
