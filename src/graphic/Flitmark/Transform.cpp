/*
 * Computes how a cast appears on screen: its world matrix from position, rotation and scale, its
 * colour and illumination combined with the parent's, and in 2D the scale and position that fit
 * the design to the real screen. Everything is read from the cast data record attached by bind,
 * which is either someone else's memory or a private copy made by copyTransform. The compose
 * methods take the parent's matrix as given, so a parent has to be composed before its children.
 * Position, rotation and scale setters write to the record and mark nothing stale; the caller has
 * to see to the recompute.
 */
#include "graphic/Flitmark/Transform.h"

#include <cmath>
#include <cstring>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/Flitmark/Track.h"

namespace Flitmark {

using namespace rec::castdata;

Transform::~Transform() { freeDataCopy(); }

// castData still holds the old address afterwards, so a caller that goes on using the transform
// has to assign a new one at once, as bind does.
void Transform::freeDataCopy()
{
    if (ownsDataCopy)
        freeMemory(castData);
    ownsDataCopy = false;
}

size_t Transform::dataSize() const { return is3D_ ? rec::layer::kCastData3DSize : rec::layer::kCastData2DSize; }

void Transform::loadFromData()
{
    worldColor = getColor();
    worldDisplay = dataDisplayed() ? 1 : 0;
}

void Transform::bind(uint8_t* data, Cast* owner)
{
    // Binding the record already in use must keep a private copy alive, since loadFromData reads
    // from it just below.
    if (data != castData)
        freeDataCopy();
    castData = data;
    cast = owner;
    loadFromData();
    setAllStale();
}

uint8_t* Transform::copyTransform(const Transform& source, Cast* owner)
{
    // The 2D and 3D records differ in size and layout, so a copy across families is refused.
    if (!source.castData || source.is3D() != is3D())
        return nullptr;
    auto* copy = static_cast<uint8_t*>(allocateMemory(source.dataSize()));
    if (!copy)
        return nullptr;
    std::memcpy(copy, source.castData, source.dataSize());
    bind(copy, owner);
    // Set only after bind, which uses the flag to decide about the previous record and then clears
    // it. Set earlier, it would make bind free a record this transform does not own and then
    // forget the new copy.
    ownsDataCopy = true;
    return copy;
}

void Transform::setWorldColor(uint32_t parentColor)
{
    worldColor = multiplyColor(getColor(), parentColor);
    setStale(stale::kCellColor);
}

void Transform::resetWorldColor()
{
    worldColor = getColor();
    setStale(stale::kCellColor);
}

void Transform::setWorldIllumination(uint32_t parentIllumination)
{
    // Illumination is added to the parent's where colour is multiplied, so a parent can only raise
    // it, up to the saturation limit.
    worldIllumination = addColorSaturated(getIllumination(), parentIllumination);
    setStale(stale::kCellIllumination);
}

void Transform::resetWorldIllumination()
{
    worldIllumination = getIllumination();
    setStale(stale::kCellIllumination);
}

uint32_t Transform::getColor() const { return castData ? rec::u32(castData, kColor) : 0; }

uint32_t Transform::getIllumination() const { return castData ? rec::u32(castData, kIllumination) : 0; }

// Only the value 1 counts as displayed; any other byte, or missing data, does not.
bool Transform::dataDisplayed() const { return castData && rec::u8(castData, kDisplay) == 1; }

// ---------------------------------------------------------------------------------------
// 2D

namespace {

// The library aspect factor as the fit rules use it; a factor that is not positive would
// divide by zero or flip the screen, so it counts as 1.
float usableAspect()
{
    const float a = getAspectRatio();
    return a > 0.0f ? a : 1.0f;
}

// Gives null for a 3D parent too, in which case refreshWord falls back to the cast's own word.
Transform2D* transform2DOf(const Cast* cast)
{
    Transform* t = cast ? cast->getTransform() : nullptr;
    return t && !t->is3D() ? static_cast<Transform2D*>(t) : nullptr;
}

constexpr uint16_t kInheritWord = 0x8;

// Refresh one screen-fit word: from the parent's (refreshed first) when the data's word
// asks for it and there is a parent, else from the data; children that inherit their
// display follow the refresh.
template <typename Refresh>
uint16_t refreshWord(Transform2D& t, uint32_t bit, size_t dataOffset, uint16_t& word, Refresh parentWord)
{
    if (!t.isStale(bit))
        return word;
    const uint16_t own = t.castData ? rec::u16(t.castData, dataOffset) : 0;
    Transform2D* parent = (own & kInheritWord) && t.cast ? transform2DOf(t.cast->parent) : nullptr;
    // The parent refreshes its own word first, so the call climbs until it meets an ancestor that
    // is up to date or does not inherit.
    word = parent ? parentWord(*parent) : own;
    if (t.cast)
        for (Cast* child = t.cast->firstChild.get(); child; child = child->nextSibling.get())
            if ((child->flags & castflag::kInheritDisplay) && child->getTransform())
                child->getTransform()->setStale(bit);
    // Cleared last, because a parent refreshed above marks its children and may have set this same
    // bit on this transform again.
    t.clearStale(bit);
    return word;
}

} // namespace

void Transform2D::loadFromData()
{
    Transform::loadFromData();
    placement = castData ? rec::u16(castData, kPlacement) : 0;
    scaleFit = castData ? rec::u16(castData, kScaleFit) : 0;
}

uint16_t Transform2D::refreshPlacement()
{
    return refreshWord(*this, stale::kPlacement, kPlacement, placement,
                       [](Transform2D& parent) { return parent.refreshPlacement(); });
}

uint16_t Transform2D::refreshScaleFit()
{
    return refreshWord(*this, stale::kScaleFit, kScaleFit, scaleFit,
                       [](Transform2D& parent) { return parent.refreshScaleFit(); });
}

Vec2 Transform2D::getScreenFitScale(const Scene* scene)
{
    if (!scene || !scene->fit)
        return {1.0f, 1.0f};
    // Modes 2 to 4 use one factor for both axes and keep the proportions, while 5 stretches each
    // axis by its own. The values 0, 1, 6 and 7 leave the size alone.
    switch (refreshScaleFit() & 7) {
    case 2:
        return {scene->fitScale, scene->fitScale};
    case 3:
        return {scene->fitScaleX, scene->fitScaleX};
    case 4:
        return {scene->fitScaleY, scene->fitScaleY};
    case 5:
        return {scene->fitScaleX, scene->fitScaleY};
    default:
        return {1.0f, 1.0f};
    }
}

Vec2 Transform2D::getScreenPosition(const Scene* scene, Vec2 p)
{
    const uint16_t word = refreshPlacement();
    const uint32_t mode = word & 7;
    if (!scene || mode == 0)
        return p;
    if (mode != 1)
        return {p.x * scene->fitScaleX, p.y * scene->fitScaleY};

    // The anchor numbers a grid row by row: the remainder by 3 is the column and the quotient is
    // the row. Anchor 5 gives column 2 and row 1, the right edge at mid height.
    const uint32_t anchor = (word >> 4) & 0xf;
    if (anchor > 8) // outside the 3 × 3 grid: no anchor to move to
        return p;
    const float a = usableAspect();
    const uint64_t screen = getScreenSize();
    // The width sits in the low 32 bits of the packed size and the height in the high 32.
    const float screenW = static_cast<float>(static_cast<uint32_t>(screen));
    const float screenH = static_cast<float>(static_cast<uint32_t>(screen >> 32));
    const float designW = static_cast<float>(floatToI32(rec::f32(scene->record(), rec::scene::kDesignWidth)));
    const float designH = static_cast<float>(floatToI32(rec::f32(scene->record(), rec::scene::kDesignHeight)));
    // Only one axis is lengthened: an aspect of 1.5 gives wide 1.5 and tall 1, and 0.5 gives wide
    // 1 and tall 2.
    const float wide = a > 1.0f ? a : 1.0f;
    const float tall = a < 1.0f ? 1.0f / a : 1.0f;
    switch (anchor % 3) {
    case 1:
        // Keeps the distance from the centre. With a screen 1920 wide, a design 1280 wide and wide
        // 1, x = 700 lies 60 right of the design's centre and becomes 960 + 60 = 1020.
        p.x = screenW * 0.5f * wide - (designW * 0.5f - p.x);
        break;
    case 2:
        // Keeps the distance from the right edge: with the same sizes, x = 1200 is 80 short of
        // 1280 and becomes 1840.
        p.x = screenW * wide - (designW - p.x);
        break;
    default:
        break;
    }
    switch (anchor / 3) {
    case 1:
        p.y = screenH * 0.5f * tall - (designH * 0.5f - p.y);
        break;
    case 2:
        p.y = screenH * tall - (designH - p.y);
        break;
    default:
        break;
    }
    return p;
}

void Transform2D::compose(const Matrix2D* parent, Vec2 anchorOffset, const Scene* scene)
{
    Vec2 p = getPosition();
    if (scene && scene->fit && (refreshPlacement() & 7) != 0 && !parent) {
        // A root cast is placed on the screen; the anchor offset does not apply to it.
        p = getScreenPosition(scene, p);
    } else {
        p.x += anchorOffset.x;
        p.y += anchorOffset.y;
    }
    // Built as translation, rotation, scale from left to right, so a point is scaled first and
    // moved last, and the cast's own scale does not affect its position.
    Matrix2D m = translation2D(p.x, p.y);
    const int32_t rotation = getRotation();
    if (rotation != 0)
        m = multiply(m, rotation2D(static_cast<float>(rotation) * kRadiansPerAngleUnit));
    if (!cast || !(cast->flags & castflag::kNoScale)) {
        const Vec2 s = getScale();
        m = multiply(m, scale2D(s.x, s.y));
    }
    if (parent) {
        world = multiply(*parent, m);
    } else if (getAspectRatio() == 1.0f) {
        world = m;
    } else {
        // The aspect correction is applied to casts without a parent only. Children receive it
        // through the parent's matrix, and applying it again would compound it at each level.
        const AspectCorrection c = getAspectCorrection();
        world = multiply(scale2D(c.x, c.y), m);
    }
}

Vec2 Transform2D::getWorldScale() const
{
    // Rotation does not change the length of a matrix column, so the length is the scale along
    // that axis. The sign is lost: a scale of -2 reads as 2.
    return {length(Vec2{world.m[0][0], world.m[1][0]}), length(Vec2{world.m[0][1], world.m[1][1]})};
}

Vec2 Transform2D::getPosition() const
{
    return castData ? Vec2{rec::f32(castData, kPositionX), rec::f32(castData, kPositionY)} : Vec2{};
}

int32_t Transform2D::getRotation() const { return castData ? rec::s32(castData, kRotation2D) : 0; }

Vec2 Transform2D::getScale() const
{
    return castData ? Vec2{rec::f32(castData, kScaleX2D), rec::f32(castData, kScaleY2D)} : Vec2{1.0f, 1.0f};
}

// Writes into the bound record itself, which is shared memory unless ownsDataCopy is set.
void Transform2D::setPosition(float x, float y)
{
    if (!castData)
        return;
    rec::putF32(castData, kPositionX, x);
    rec::putF32(castData, kPositionY, y);
}

void Transform2D::setRotation(int32_t angle)
{
    if (castData)
        rec::putU32(castData, kRotation2D, static_cast<uint32_t>(angle));
}

void Transform2D::setScale(float x, float y)
{
    if (!castData)
        return;
    rec::putF32(castData, kScaleX2D, x);
    rec::putF32(castData, kScaleY2D, y);
}

// ---------------------------------------------------------------------------------------
// 3D

void Transform3D::compose(const Matrix3D* parent, Vec2 anchorOffset)
{
    Vec3 p = getPosition();
    p.x += anchorOffset.x;
    // The anchor offset counts y downwards while 3D space counts it upwards, hence the
    // subtraction.
    p.y -= anchorOffset.y;
    const bool noScale = cast && (cast->flags & castflag::kNoScale);
    const bool noRotation = cast && (cast->flags & castflag::kNoRotation);
    const Vec3 s = noScale ? Vec3{1.0f, 1.0f, 1.0f} : getScale();
    Matrix3D local = scale3D(s.x, s.y, s.z);
    // Without rotation the plain scale diagonal from scale3D stays; otherwise all nine elements
    // are overwritten below.
    if (!noRotation) {
        int32_t r[3];
        getRotation(r);
        const float a = static_cast<float>(r[0]) * kRadiansPerAngleUnit;
        const float b = static_cast<float>(r[1]) * kRadiansPerAngleUnit;
        const float g = static_cast<float>(r[2]) * kRadiansPerAngleUnit;
        const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        const float cg = std::cos(g), sg = std::sin(g);
        // Rz(g) × Ry(b) × Rx(a) × diag(s).
        local.m[0][0] = cg * cb * s.x;
        local.m[0][1] = (sb * sa * cg - sg * ca) * s.y;
        local.m[0][2] = (sb * ca * cg + sg * sa) * s.z;
        local.m[1][0] = sg * cb * s.x;
        local.m[1][1] = (sb * sa * sg + cg * ca) * s.y;
        local.m[1][2] = (sb * ca * sg - cg * sa) * s.z;
        local.m[2][0] = -sb * s.x;
        local.m[2][1] = cb * sa * s.y;
        local.m[2][2] = cb * ca * s.z;
    }
    local.m[0][3] = p.x;
    local.m[1][3] = p.y;
    local.m[2][3] = p.z;
    world = parent ? multiply(*parent, local) : local;
}

void Transform3D::getRotationAngles(const Matrix3D& matrix, int32_t angles[3])
{
    auto m = [&](int r, int c) { return matrix.m[r][c]; };
    // Both elements carry the same factor, cos(beta) times the x scale, which drops out of the
    // quotient.
    const float gamma = std::atan2(m(1, 0), m(0, 0));
    const float c = std::cos(gamma), s = std::sin(gamma);
    // atan2 of a negative x lands a half turn away; move beta back by pi toward 0.
    auto correct = [](float beta, float sign) {
        if (sign < 0.0f)
            beta = beta < 0.0f ? beta + kPi : beta - kPi;
        return beta;
    };
    float beta;
    // Takes the larger of the two elements as the divisor, so that beta stays accurate when gamma
    // is near a quarter turn and m(0, 0) is close to 0.
    if (std::fabs(m(0, 0)) > std::fabs(m(1, 0)))
        beta = correct(std::atan2(-m(2, 0) * c, m(0, 0)), c);
    else
        beta = correct(std::atan2(-m(2, 0) * s, m(1, 0)), s);
    // The gamma terms cancel and leave sin(alpha) times the z scale over cos(alpha) times the y
    // scale, so the angle relies on those two scales being equal.
    const float alpha = std::atan2(m(0, 2) * s - m(1, 2) * c, m(1, 1) * c - m(0, 1) * s);
    // A half turn is 32768 units, so 90 degrees comes out near 16384, with the fraction cut off.
    const float toUnits = 32768.0f / kPi;
    angles[0] = floatToI32(alpha * toUnits);
    angles[1] = floatToI32(beta * toUnits);
    angles[2] = floatToI32(gamma * toUnits);
}

Vec3 Transform3D::getWorldScale() const
{
    return {length(Vec3{world.m[0][0], world.m[1][0], world.m[2][0]}),
            length(Vec3{world.m[0][1], world.m[1][1], world.m[2][1]}),
            length(Vec3{world.m[0][2], world.m[1][2], world.m[2][2]})};
}

Vec3 Transform3D::getPosition() const
{
    if (!castData)
        return {};
    return {rec::f32(castData, kPositionX), rec::f32(castData, kPositionY), rec::f32(castData, kPositionZ)};
}

void Transform3D::getRotation(int32_t angles[3]) const
{
    for (size_t i = 0; i < 3; ++i)
        angles[i] = castData ? rec::s32(castData, kRotation3D + 4 * i) : 0;
}

Vec3 Transform3D::getScale() const
{
    // Scale falls back to 1 rather than 0, so that a transform without data does not collapse to a
    // point.
    if (!castData)
        return {1.0f, 1.0f, 1.0f};
    return {rec::f32(castData, kScale3D), rec::f32(castData, kScale3D + 4), rec::f32(castData, kScale3D + 8)};
}

void Transform3D::setPosition(float x, float y, float z)
{
    if (!castData)
        return;
    rec::putF32(castData, kPositionX, x);
    rec::putF32(castData, kPositionY, y);
    rec::putF32(castData, kPositionZ, z);
}

void Transform3D::setRotation(int32_t x, int32_t y, int32_t z)
{
    if (!castData)
        return;
    // The cast keeps the bit pattern, so a negative angle comes back unchanged when getRotation
    // reads it as signed.
    rec::putU32(castData, kRotation3D, static_cast<uint32_t>(x));
    rec::putU32(castData, kRotation3D + 4, static_cast<uint32_t>(y));
    rec::putU32(castData, kRotation3D + 8, static_cast<uint32_t>(z));
}

void Transform3D::setScale(float x, float y, float z)
{
    if (!castData)
        return;
    rec::putF32(castData, kScale3D, x);
    rec::putF32(castData, kScale3D + 4, y);
    rec::putF32(castData, kScale3D + 8, z);
}

} // namespace Flitmark
