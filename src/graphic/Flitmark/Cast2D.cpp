/*
 * Gives casts of 2D layers their matrix work: composing a world matrix from the parent's or
 * reference's, and answering position, scale and size queries. Setters write into the bound
 * transform and only mark its matrix stale; updateTransform later does the composing and passes
 * the mark on to the children. Queries for world values therefore call refreshTransform first,
 * while local ones read the transform directly. Without a 2D transform, setters change nothing but
 * the cast flags, and scale queries answer 1.
 */
#include "graphic/Flitmark/Cast2D.h"

#include <new>

#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/Transform.h"

namespace Flitmark {

namespace {

// The is3D test is what makes the static_cast valid; a 3D transform yields null, just as a missing
// one does.
Transform2D* as2D(Transform* t) { return t && !t->is3D() ? static_cast<Transform2D*>(t) : nullptr; }

} // namespace

Transform* Cast2D::transformAt(Transform* transforms) const
{
    // Only an array of this family with an element for this cast is used; anything else
    // falls back to the cast's own transform.
    Transform* element = familyElement<Transform2D>(transforms, value);
    return element ? element : transform;
}

Transform2D* Cast2D::transform2D() const { return as2D(transform); }

// Allocates and constructs exactly a Cast2D, so a subclass with fields of its own has to override
// this.
Cast* Cast2D::newCopy() const
{
    void* block = allocateMemory(sizeof(Cast2D));
    return block ? new (block) Cast2D(*this) : nullptr;
}

void Cast2D::updateTransform(Cast* reference, Transform* transforms, void*)
{
    Transform2D* t = as2D(transformAt(transforms));
    if (!t)
        return;
    // Must come before the stale test below, because a reference cast marks all of this transform
    // stale.
    Transform* base = baseTransformFor(reference, *t);
    Transform2D* base2D = as2D(base);

    if (t->isStale(stale::kMatrix)) {
        t->compose(base2D ? &base2D->world : nullptr, parentAnchorOffset(), getScene());
        // A child's matrix builds on this one, so every child is marked, whatever its flags.
        markChildren(stale::kMatrix, 0, transforms);
        t->clearStale(stale::kMatrix);
        t->setStale(stale::kCellPositions);
        if (base2D && getParentMode() != 0) {
            // Keep the world position but drop what the base adds in rotation and scale.
            const Vec2 position = translationOf(t->world);
            t->world = multiply(inverse(base2D->world), t->world);
            t->world.m[0][2] = position.x;
            t->world.m[1][2] = position.y;
        }
    }
    // Runs even when the matrix was current, since colours and display go stale separately.
    updateColors(*t, base, transforms);
}

Vec2 Cast2D::getScale() const
{
    Transform2D* t = transform2D();
    return t ? t->getScale() : Vec2{1.0f, 1.0f};
}

void Cast2D::setPosition(float x, float y)
{
    // Cleared before the early returns, so the flag drops even with no transform bound or an equal
    // position.
    flags &= ~castflag::kPositionUnchanged;
    Transform2D* t = transform2D();
    if (!t || !t->castData)
        return;
    const Vec2 now = t->getPosition();
    // An exact match leaves the matrix current and spares recomposing the whole subtree.
    if (now.x == x && now.y == y)
        return;
    t->setPosition(x, y);
    t->setStale(stale::kMatrix);
}

void Cast2D::setScale(float x, float y)
{
    // Clearing the no-scale flag changes the matrix even when the values stay.
    const bool wasUnscaled = (flags & castflag::kNoScale) != 0;
    flags &= ~castflag::kNoScale;
    Transform2D* t = transform2D();
    if (!t || !t->castData)
        return;
    const Vec2 now = t->getScale();
    if (now.x == x && now.y == y && !wasUnscaled)
        return;
    t->setScale(x, y);
    t->setStale(stale::kMatrix);
}

Vec2 Cast2D::getWorldPosition()
{
    refreshTransform();
    Transform2D* t = transform2D();
    return t ? t->getWorldPosition() : Vec2{};
}

Vec2 Cast2D::getWorldScale()
{
    refreshTransform();
    Transform2D* t = transform2D();
    if (!t)
        return {1.0f, 1.0f};
    Vec2 scale = t->getWorldScale();
    // The aspect ratio only ever enlarges one axis: 2 doubles x, 0.5 doubles y, and 1, 0 or a
    // negative ratio changes neither.
    const float a = getAspectRatio();
    if (a > 1.0f)
        scale.x *= a;
    else if (a > 0.0f && a < 1.0f) // a factor of 0 has no inverse to undo
        scale.y *= 1.0f / a;
    return scale;
}

Vec2 Cast2D::getScreenFitScale()
{
    Transform2D* t = transform2D();
    if (!layer || !t)
        return {1.0f, 1.0f};
    return t->getScreenFitScale(getScene());
}

Vec2 Cast2D::worldSizeOf(float width, float height)
{
    refreshTransform();
    Transform2D* t = transform2D();
    // Reads the transform's own world scale, so the aspect ratio factor of Cast2D::getWorldScale
    // stays out. With scale 2, width 100 and fit 0.5 the result is 100.
    const Vec2 scale = t ? t->getWorldScale() : Vec2{1.0f, 1.0f};
    const Vec2 fit = getScreenFitScale();
    return {scale.x * width * fit.x, scale.y * height * fit.y};
}

// Neither local nor world scale enters here, only the screen fit, so no refresh comes first.
Vec2 Cast2D::sizeOf(float width, float height)
{
    const Vec2 fit = getScreenFitScale();
    return {width * fit.x, height * fit.y};
}

} // namespace Flitmark
