/*
 * Builds the world matrix and colours of a 3D cast, and reads and writes its position, scale and
 * rotation. Setters store values in the bound transform and mark its matrix stale; updateTransform
 * later composes the world matrix on the parent's, passes the staleness to the children and then
 * updates the colours. The world getters call refreshTransform first, so they reflect earlier
 * setter calls, while the local getters read the stored values directly. Without a 3D transform
 * the getters answer zero, or one for scale.
 */
#include "graphic/Flitmark/Cast3D.h"

#include <new>

#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/Track.h"
#include "graphic/Flitmark/Transform.h"

namespace Flitmark {

namespace {

// The is3D test guards the static_cast: a null or 2D transform comes back as null, so callers need
// one check for both.
Transform3D* as3D(Transform* t) { return t && t->is3D() ? static_cast<Transform3D*>(t) : nullptr; }

constexpr uint32_t kFollowParentPosition = 5;

} // namespace

Transform* Cast3D::transformAt(Transform* transforms) const
{
    // An element found in the given array wins; otherwise the bound transform stands in.
    Transform* element = familyElement<Transform3D>(transforms, value);
    return element ? element : transform;
}

Transform3D* Cast3D::transform3D() const { return as3D(transform); }

Cast* Cast3D::newCopy() const
{
    // A null block is passed on as a null cast, so callers must check the result.
    void* block = allocateMemory(sizeof(Cast3D));
    return block ? new (block) Cast3D(*this) : nullptr;
}

void Cast3D::updateTransform(Cast* reference, Transform* transforms, void*)
{
    Transform3D* t = as3D(transformAt(transforms));
    if (!t)
        return;
    Transform* base = baseTransformFor(reference, *t);
    Transform3D* base3D = as3D(base);
    const uint32_t mode = getParentMode();

    // The matrix is rebuilt only when stale, but the steps after this block run either way.
    if (t->isStale(stale::kMatrix)) {
        const Vec2 offset = parentAnchorOffset();
        if (mode == kFollowParentPosition && parent) {
            // Rotation and scale of the grandparent, position of the parent.
            Transform* grand = parent->parent ? parent->parent->getTransform()
                                              : reference ? reference->getTransform() : nullptr;
            Transform3D* grand3D = as3D(grand);
            // Supplies the grandparent's rotation and scale; the translation is replaced below
            // when base3D exists.
            t->compose(grand3D ? &grand3D->world : nullptr, offset);
            if (base3D) {
                // The anchor offset is added with y flipped: position (10, 20, 0) and offset (3,
                // 4) give (13, 16, 0), which then goes through the base's full matrix. Writing
                // column 3 alone leaves rotation and scale as composed.
                Vec3 local = t->getPosition();
                local.x += offset.x;
                local.y -= offset.y;
                const Vec3 at = transformPoint(base3D->world, local);
                t->world.m[0][3] = at.x;
                t->world.m[1][3] = at.y;
                t->world.m[2][3] = at.z;
            }
        } else {
            t->compose(base3D ? &base3D->world : nullptr, offset);
        }
        // Children build on this matrix, so they go stale with it, and the cast's own cell
        // positions must be worked out again.
        markChildren(stale::kMatrix, 0, transforms);
        t->clearStale(stale::kMatrix);
        t->setStale(stale::kCellPositions);
    }
    // Repeating this on a current matrix changes nothing: the translation is read out before the
    // matrix is replaced by a plain scale, then put back. Rotation and the parent's scale are
    // dropped.
    if (base3D && (mode == 1 || mode == 6 || mode == 7)) {
        // Billboard-like casts: the world position only, with the cast's own scale.
        const Vec3 position = translationOf(t->world);
        const Vec3 s = t->getScale();
        t->world = scale3D(s.x, s.y, s.z);
        t->world.m[0][3] = position.x;
        t->world.m[1][3] = position.y;
        t->world.m[2][3] = position.z;
    }
    updateColors(*t, base, transforms);
}

Vec3 Cast3D::getPosition() const
{
    Transform3D* t = transform3D();
    return t ? t->getPosition() : Vec3{};
}

Vec3 Cast3D::getScale() const
{
    Transform3D* t = transform3D();
    return t ? t->getScale() : Vec3{1.0f, 1.0f, 1.0f};
}

Vec3 Cast3D::getRotation() const
{
    Transform3D* t = transform3D();
    int32_t r[3] = {0, 0, 0};
    if (t)
        t->getRotation(r);
    return {static_cast<float>(r[0]) * kRadiansPerAngleUnit, static_cast<float>(r[1]) * kRadiansPerAngleUnit,
            static_cast<float>(r[2]) * kRadiansPerAngleUnit};
}

void Cast3D::setPosition(float x, float y, float z)
{
    // The flag is cleared even when no transform is bound or the values turn out equal.
    flags &= ~castflag::kPositionUnchanged;
    Transform3D* t = transform3D();
    if (!t || !t->castData)
        return;
    const Vec3 now = t->getPosition();
    if (now.x == x && now.y == y && now.z == z)
        return;
    t->setPosition(x, y, z);
    t->setStale(stale::kMatrix);
}

void Cast3D::setScale(float x, float y, float z)
{
    // Clearing the no-scale flag changes the matrix even when the values stay.
    const bool wasUnscaled = (flags & castflag::kNoScale) != 0;
    flags &= ~castflag::kNoScale;
    Transform3D* t = transform3D();
    if (!t || !t->castData)
        return;
    const Vec3 now = t->getScale();
    if (now.x == x && now.y == y && now.z == z && !wasUnscaled)
        return;
    t->setScale(x, y, z);
    t->setStale(stale::kMatrix);
}

void Cast3D::setRotation(float x, float y, float z)
{
    flags &= ~castflag::kNoRotation;
    Transform3D* t = transform3D();
    if (!t || !t->castData)
        return;
    // Half a turn is 32768 units, so an angle of pi / 2 is stored as 16384.
    const float toUnits = 32768.0f / kPi;
    t->setRotation(floatToI32(x * toUnits), floatToI32(y * toUnits), floatToI32(z * toUnits));
    t->setStale(stale::kMatrix);
}

Vec3 Cast3D::getWorldPosition()
{
    refreshTransform();
    Transform3D* t = transform3D();
    return t ? t->getWorldPosition() : Vec3{};
}

Vec3 Cast3D::getWorldScale()
{
    refreshTransform();
    Transform3D* t = transform3D();
    return t ? t->getWorldScale() : Vec3{1.0f, 1.0f, 1.0f};
}

Vec3 Cast3D::getWorldRotation()
{
    refreshTransform();
    Transform3D* t = transform3D();
    int32_t r[3] = {0, 0, 0};
    if (t)
        t->getWorldRotation(r);
    return {static_cast<float>(r[0]) * kRadiansPerAngleUnit, static_cast<float>(r[1]) * kRadiansPerAngleUnit,
            static_cast<float>(r[2]) * kRadiansPerAngleUnit};
}

// Uses x and y of the world scale: 100 by 50 at scale (2, 3, 1) measures 200 by 150.
Vec2 Cast3D::worldSizeOf(float width, float height)
{
    refreshTransform();
    Transform3D* t = transform3D();
    const Vec3 scale = t ? t->getWorldScale() : Vec3{1.0f, 1.0f, 1.0f};
    return {scale.x * width, scale.y * height};
}

} // namespace Flitmark
