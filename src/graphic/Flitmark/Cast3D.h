#pragma once

#include <cstdint>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Geometry.h"

// The cast family of 3D layers: a plain (group) cast, and the base of the 3D kinds.
// Rotations are given in radians and stored in angle units of 65536 per turn.

namespace Flitmark {

class Transform3D;

class Cast3D : public Cast {
public:
    Cast3D() { is3D = true; }
    Cast3D(const uint8_t* castRecord, uint8_t* data, Cast* parentCast, Layer* owner, BinaryData* fileData)
        : Cast(castRecord, data, parentCast, owner, fileData, true)
    {
    }

    void updateTransform(Cast* reference, Transform* transforms, void* cells) override;
    Transform* transformAt(Transform* transforms) const override;
    Cast* newCopy() const override;

    Transform3D* transform3D() const;
    Vec3 getPosition() const;
    Vec3 getScale() const;
    Vec3 getRotation() const;
    // Clears the position-unchanged flag; marks the matrix stale when a value differs.
    void setPosition(float x, float y, float z);
    // Clears the no-scale flag; marks the matrix stale when a value differs.
    void setScale(float x, float y, float z);
    // Clears the no-rotation flag; always marks the matrix stale.
    void setRotation(float x, float y, float z);
    // World values, made current first.
    Vec3 getWorldPosition();
    Vec3 getWorldScale();
    Vec3 getWorldRotation();
    // A width × height rectangle of the cast in world units, made current first; and as
    // given (3D casts know no screen fit).
    Vec2 worldSizeOf(float width, float height);
    Vec2 sizeOf(float width, float height) const { return {width, height}; }

protected:
    Cast3D(const Cast3D& source) = default;
};

} // namespace Flitmark
