#pragma once

#include <cstdint>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Geometry.h"

// The cast family of 2D layers: a plain (group) cast, and the base of the 2D kinds.

namespace Flitmark {

class Transform2D;

class Cast2D : public Cast {
public:
    // An unbound cast without record or data (for casts that screens build themselves).
    Cast2D() = default;
    Cast2D(const uint8_t* castRecord, uint8_t* data, Cast* parentCast, Layer* owner, BinaryData* fileData)
        : Cast(castRecord, data, parentCast, owner, fileData, false)
    {
    }

    void updateTransform(Cast* reference, Transform* transforms, void* cells) override;
    Transform* transformAt(Transform* transforms) const override;
    Cast* newCopy() const override;

    Transform2D* transform2D() const;
    Vec2 getScale() const;
    // Clears the position-unchanged flag; marks the matrix stale when a value differs.
    void setPosition(float x, float y);
    // Clears the no-scale flag; marks the matrix stale when a value differs.
    void setScale(float x, float y);
    // World values, made current first.
    Vec2 getWorldPosition();
    // The lengths of the world matrix's columns, with the aspect squeeze taken out again.
    Vec2 getWorldScale();
    // The screen-fit scale of this cast in its scene; (1, 1) without a layer.
    Vec2 getScreenFitScale();
    // A width × height rectangle of the cast in world units (world scale and screen fit,
    // made current first), and with the screen fit alone.
    Vec2 worldSizeOf(float width, float height);
    Vec2 sizeOf(float width, float height);

protected:
    Cast2D(const Cast2D& source) = default;
};

} // namespace Flitmark
