/*
 * Builds and applies the affine transforms of the UI library and mixes its packed colours.
 * Matrices are made by the scale, translation and rotation builders, combined with multiply, then
 * applied to points or to directions. Points go through transformVector first and gain the
 * translation afterwards, so the linear part is written once per dimension. The colour functions
 * take a 32-bit word apart channel by channel and pack the result again. Nothing here keeps state.
 */
#include "graphic/Flitmark/Geometry.h"

#include <cmath>

namespace Flitmark {

Matrix2D identity2D() { return scale2D(1.0f, 1.0f); }

Matrix2D scale2D(float sx, float sy) { return {{{sx, 0.0f, 0.0f}, {0.0f, sy, 0.0f}}}; }

Matrix2D translation2D(float tx, float ty) { return {{{1.0f, 0.0f, tx}, {0.0f, 1.0f, ty}}}; }

// With row 0 (c, s) and row 1 (-s, c), a quarter turn sends (1, 0) to (0, -1) and (0, 1) to (1,
// 0).
Matrix2D rotation2D(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {{{c, s, 0.0f}, {-s, c, 0.0f}}};
}

// Order matters: translation by (10, 0) times scale by 2 sends (1, 1) to (12, 2), while the
// swapped product sends it to (22, 2).
Matrix2D multiply(const Matrix2D& a, const Matrix2D& b)
{
    Matrix2D r;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j];
        // The implicit last row of b is 0 0 1, so a's own translation enters the last column only,
        // once the loop has rotated and scaled b's.
        r.m[i][2] += a.m[i][2];
    }
    return r;
}

Matrix2D inverse(const Matrix2D& a)
{
    const float det = a.m[0][0] * a.m[1][1] - a.m[0][1] * a.m[1][0];
    if (det == 0.0f)
        return {{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}};
    const float inv = 1.0f / det;
    Matrix2D r;
    r.m[0][0] = a.m[1][1] * inv;
    r.m[0][1] = -a.m[0][1] * inv;
    r.m[1][0] = -a.m[1][0] * inv;
    r.m[1][1] = a.m[0][0] * inv;
    // The translation is the new linear part applied to the negated old one, so the four values
    // above must be written first. Scale 2 with translation 10 inverts to scale 0.5 with
    // translation -5.
    r.m[0][2] = -(r.m[0][0] * a.m[0][2] + r.m[0][1] * a.m[1][2]);
    r.m[1][2] = -(r.m[1][0] * a.m[0][2] + r.m[1][1] * a.m[1][2]);
    return r;
}

Vec2 transformPoint(const Matrix2D& a, Vec2 p)
{
    Vec2 v = transformVector(a, p);
    return {v.x + a.m[0][2], v.y + a.m[1][2]};
}

Vec2 transformVector(const Matrix2D& a, Vec2 v)
{
    return {a.m[0][0] * v.x + a.m[0][1] * v.y, a.m[1][0] * v.x + a.m[1][1] * v.y};
}

float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

float distanceSquared(Vec2 a, Vec2 b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

Matrix3D identity3D() { return scale3D(1.0f, 1.0f, 1.0f); }

Matrix3D scale3D(float sx, float sy, float sz)
{
    return {{{sx, 0.0f, 0.0f, 0.0f}, {0.0f, sy, 0.0f, 0.0f}, {0.0f, 0.0f, sz, 0.0f}}};
}

Matrix3D multiply(const Matrix3D& a, const Matrix3D& b)
{
    Matrix3D r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        r.m[i][3] += a.m[i][3];
    }
    return r;
}

Vec3 transformPoint(const Matrix3D& a, Vec3 p)
{
    Vec3 v = transformVector(a, p);
    return {v.x + a.m[0][3], v.y + a.m[1][3], v.z + a.m[2][3]};
}

Vec3 transformVector(const Matrix3D& a, Vec3 v)
{
    return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z, a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
            a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}

Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float length(Vec3 v) { return std::sqrt(dot(v, v)); }

float distanceSquared(Vec3 a, Vec3 b)
{
    const Vec3 d{a.x - b.x, a.y - b.y, a.z - b.z};
    return dot(d, d);
}

// The returned length is the one before the division, so a caller can tell from it whether the
// vector was scaled to unit length or left as it was.
float normalise(Vec3& v)
{
    const float l = length(v);
    if (l > 1e-6f) {
        v.x /= l;
        v.y /= l;
        v.z /= l;
    }
    return l;
}

namespace {

uint32_t channelOf(uint32_t color, int c) { return (color >> (8 * c)) & 0xffu; }

} // namespace

uint32_t multiplyColor(uint32_t a, uint32_t b)
{
    // 255 is neutral and 0 clears the channel; 128 with 128 gives 16384 / 255 = 64.
    uint32_t r = 0;
    for (int c = 0; c < 4; ++c)
        r |= (channelOf(a, c) * channelOf(b, c) / 255u) << (8 * c);
    return r;
}

uint32_t addColorSaturated(uint32_t a, uint32_t b)
{
    uint32_t r = 0;
    for (int c = 0; c < 4; ++c) {
        const uint32_t sum = channelOf(a, c) + channelOf(b, c);
        r |= (sum > 255u ? 255u : sum) << (8 * c);
    }
    return r;
}

uint32_t blendColor(uint32_t a, uint32_t b, float t)
{
    uint32_t r = 0;
    for (int c = 0; c < 4; ++c) {
        const uint32_t x = channelOf(a, c), y = channelOf(b, c);
        uint32_t v = x;
        // Equal channels skip the float sum, whose rounding could land just under x and be cut to
        // x - 1.
        if (x != y) {
            // The fraction is cut, not rounded: 0 and 255 at t = 0.5 give 127. With t = 2, 100 and
            // 200 give 300, which is held at 255. The negated test also sends NaN to 0, before a
            // cast that is undefined for it.
            const float mixed = (1.0f - t) * static_cast<float>(x) + t * static_cast<float>(y);
            // Out-of-range blend factors saturate the channel instead of wrapping it.
            v = !(mixed > 0.0f) ? 0u : mixed >= 255.0f ? 255u : static_cast<uint32_t>(mixed);
        }
        r |= v << (8 * c);
    }
    return r;
}

} // namespace Flitmark
