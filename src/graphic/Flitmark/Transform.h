#pragma once

#include <cstddef>
#include <cstdint>

#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/Geometry.h"

// The world state of one cast: its world matrix, colour, illumination and display flag,
// computed from the cast's data block (and its parent's world state), and the stale word
// that says which of them must be recomputed. A layer keeps one transform per cast in an
// array indexed like its casts.

namespace Flitmark {

class Cast;
class Scene;

// Bits of the stale word: a set bit means the item must be recomputed.
namespace stale {
constexpr uint32_t kMatrix = 0x1;
constexpr uint32_t kColor = 0x2;
constexpr uint32_t kIllumination = 0x4;
constexpr uint32_t kPlacement = 0x10; // first screen-fit word
constexpr uint32_t kScaleFit = 0x20;  // second screen-fit word
constexpr uint32_t kCellPositions = 0x100;
constexpr uint32_t kCellVertexColors = 0x200;
constexpr uint32_t kCellColor = 0x400;
constexpr uint32_t kCellIllumination = 0x800;
constexpr uint32_t kCellTexture = 0x1000;
constexpr uint32_t kAll = 0x3F3F;
constexpr uint32_t kCells = 0x3F00;
} // namespace stale

class Transform : public Base {
public:
    virtual ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // Take the world colour and display flag (and, in 2D, the screen-fit words) from the data.
    virtual void loadFromData();
    // Bind to a cast data block and its cast, load from the data and mark everything stale.
    void bind(uint8_t* castData, Cast* cast);
    // Bind to a private copy of the source transform's cast data block (freed with this
    // transform); returns the copy, or null when it cannot be allocated (nothing changes).
    uint8_t* copyTransform(const Transform& source, Cast* cast);

    // World colour = own colour × the parent's; marks the cell colour stale.
    void setWorldColor(uint32_t parentColor);
    void resetWorldColor();
    // World illumination = own + the parent's, saturating; marks the cell illumination stale.
    void setWorldIllumination(uint32_t parentIllumination);
    void resetWorldIllumination();
    // The data block's values (0 without data).
    uint32_t getColor() const;
    uint32_t getIllumination() const;
    bool dataDisplayed() const;
    void setWorldDisplay(uint8_t display) { worldDisplay = display; }

    void clearAllStale() { stale = 0; }
    void setAllStale() { stale = stale::kAll; }
    void clearCellStale() { stale &= ~stale::kCells; }
    bool anyCellStale() const { return (stale & stale::kCells) != 0; }
    void setStale(uint32_t bit) { stale |= bit; }
    bool isStale(uint32_t bit) const { return (stale & bit) != 0; }
    void clearStale(uint32_t bit) { stale &= ~bit; }

    // Bytes of a cast data block of this family.
    size_t dataSize() const;
    bool is3D() const { return is3D_; }

    uint8_t* castData = nullptr;
    // The current animation's motion binding for this cast, -1 for none.
    int32_t motionBinding = -1;
    // The earliest first frame and the latest last frame of the binding's tracks, and
    // whether any of them repeats: when the layer's time has passed them all, no track of
    // the binding can be active and the binding is skipped whole.
    float motionFirst = 0.0f;
    float motionLast = 0.0f;
    bool motionRepeats = false;
    // True when every track of the binding is inactive between the two times.
    bool motionInactive(float time, float previousTime, bool reverse) const
    {
        if (reverse)
            return time <= motionFirst && previousTime <= motionFirst;
        return !motionRepeats && time >= motionLast && previousTime >= motionLast;
    }
    uint32_t worldColor = 0xFFFFFFFFu;
    uint32_t worldIllumination = 0xFF000000u;
    uint8_t worldDisplay = 1;
    uint32_t stale = 0;
    bool ownsDataCopy = false;
    Cast* cast = nullptr;

protected:
    explicit Transform(bool is3D) : is3D_(is3D) {}

private:
    void freeDataCopy();

    const bool is3D_;
};

class Transform2D final : public Transform {
public:
    static constexpr bool kIs3D = false;

    Transform2D() : Transform(false) {}

    void loadFromData() override;

    // The scale-fit word applied to the scene's fit values; (1, 1) without a scene or fit.
    Vec2 getScreenFitScale(const Scene* scene);
    // A root position placed on the screen by the placement word.
    Vec2 getScreenPosition(const Scene* scene, Vec2 position);
    // World matrix from the local values, the anchor offset, the parent's world matrix
    // (null for none) and the scene's screen fit (null for none).
    void compose(const Matrix2D* parent, Vec2 anchorOffset, const Scene* scene);

    // The words in force, refreshed from the data or the parent when stale.
    uint16_t refreshPlacement();
    uint16_t refreshScaleFit();

    Vec2 getWorldPosition() const { return translationOf(world); }
    Vec2 getWorldScale() const;

    // Local values in the cast data block.
    Vec2 getPosition() const;
    int32_t getRotation() const;
    Vec2 getScale() const;
    void setPosition(float x, float y);
    void setRotation(int32_t angle);
    void setScale(float x, float y);

    Matrix2D world = identity2D();
    uint16_t placement = 0;
    uint16_t scaleFit = 0;
};

class Transform3D final : public Transform {
public:
    static constexpr bool kIs3D = true;

    Transform3D() : Transform(true) {}

    // World matrix from the local values, the anchor offset and the parent's world matrix
    // (null for none). 3D casts know no screen fit and no aspect correction.
    void compose(const Matrix3D* parent, Vec2 anchorOffset);
    // The angles about x, y and z (angle units) of a rotation-and-scale matrix.
    static void getRotationAngles(const Matrix3D& matrix, int32_t angles[3]);

    Vec3 getWorldPosition() const { return translationOf(world); }
    Vec3 getWorldScale() const;
    void getWorldRotation(int32_t angles[3]) const { getRotationAngles(world, angles); }

    Vec3 getPosition() const;
    void getRotation(int32_t angles[3]) const;
    Vec3 getScale() const;
    void setPosition(float x, float y, float z);
    void setRotation(int32_t x, int32_t y, int32_t z);
    void setScale(float x, float y, float z);

    Matrix3D world = identity3D();
};

// Element `index` of a counted transform array when the array is of family T and that long;
// null otherwise.
template <typename T>
T* familyElement(Transform* transforms, int32_t index)
{
    if (!transforms || index < 0 || transforms->is3D() != T::kIs3D)
        return nullptr;
    auto* array = static_cast<T*>(transforms);
    return static_cast<size_t>(index) < countedArrayCount(array) ? array + index : nullptr;
}

} // namespace Flitmark
