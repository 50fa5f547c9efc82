#pragma once

// A 4x4 matrix of floats, row-major, used with row vectors (v' = v * M): the translation sits
// in the fourth row.
struct Matrix44 {
    float m[4][4];

    static constexpr Matrix44 identity()
    {
        return {{{1.0f, 0.0f, 0.0f, 0.0f},
                 {0.0f, 1.0f, 0.0f, 0.0f},
                 {0.0f, 0.0f, 1.0f, 0.0f},
                 {0.0f, 0.0f, 0.0f, 1.0f}}};
    }

    // The left-handed orthographic projection of the box left..right, bottom..top,
    // near..far onto clip x, y -1..1 and z 0..1.
    static constexpr Matrix44 orthoOffCenterLH(float left, float right, float bottom, float top,
                                               float nearZ, float farZ)
    {
        return {{{2.0f / (right - left), 0.0f, 0.0f, 0.0f},
                 {0.0f, 2.0f / (top - bottom), 0.0f, 0.0f},
                 {0.0f, 0.0f, 1.0f / (farZ - nearZ), 0.0f},
                 {(left + right) / (left - right), (top + bottom) / (bottom - top), nearZ / (nearZ - farZ), 1.0f}}};
    }
};
