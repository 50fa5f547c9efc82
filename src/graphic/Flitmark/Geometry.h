#pragma once

#include <cstdint>

// The small vector, matrix and colour helpers of the UI library. Matrices are row-major
// affine transforms whose last column is the translation: 2 rows of 3 floats in 2D, 3 rows
// of 4 floats in 3D (the implicit last row is 0 … 0 1).

namespace Flitmark {

// The single-precision pi the library converts angles with: 65536 angle units per turn.
constexpr float kPi = 3.1415927f;
constexpr float kRadiansPerAngleUnit = kPi / 32768.0f;

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Matrix2D {
    float m[2][3];
};

struct Matrix3D {
    float m[3][4];
};

Matrix2D identity2D();
Matrix2D scale2D(float sx, float sy);
Matrix2D translation2D(float tx, float ty);
// (cos, sin, 0; -sin, cos, 0) for an angle in radians.
Matrix2D rotation2D(float angle);
// The affine product a × b (b applied first).
Matrix2D multiply(const Matrix2D& a, const Matrix2D& b);
// The affine inverse; all six values 0 when the determinant is exactly 0.
Matrix2D inverse(const Matrix2D& a);
Vec2 transformPoint(const Matrix2D& a, Vec2 p);
Vec2 transformVector(const Matrix2D& a, Vec2 v);
inline Vec2 translationOf(const Matrix2D& a) { return {a.m[0][2], a.m[1][2]}; }
float length(Vec2 v);
float distanceSquared(Vec2 a, Vec2 b);

Matrix3D identity3D();
Matrix3D scale3D(float sx, float sy, float sz);
Matrix3D multiply(const Matrix3D& a, const Matrix3D& b);
Vec3 transformPoint(const Matrix3D& a, Vec3 p);
Vec3 transformVector(const Matrix3D& a, Vec3 v);
inline Vec3 translationOf(const Matrix3D& a) { return {a.m[0][3], a.m[1][3], a.m[2][3]}; }
Vec3 cross(Vec3 a, Vec3 b);
float dot(Vec3 a, Vec3 b);
float length(Vec3 v);
float distanceSquared(Vec3 a, Vec3 b);
// Divides by the length when it is above 1e-6, else leaves the vector; returns the length.
float normalise(Vec3& v);

// Colours are four 8-bit channels, red in the lowest byte and alpha in the highest.
// Per channel a × b / 255 (integer division).
uint32_t multiplyColor(uint32_t a, uint32_t b);
// Per channel min(a + b, 255).
uint32_t addColorSaturated(uint32_t a, uint32_t b);
// Per channel a when a equals b, else the integer part of (1 - t) × a + t × b.
uint32_t blendColor(uint32_t a, uint32_t b, float t);

} // namespace Flitmark
