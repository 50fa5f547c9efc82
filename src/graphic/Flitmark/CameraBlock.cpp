/*
 * Turns a camera record into a right-handed set of view axes with translations, ready to take
 * world points into camera space. The record is copied into the block first, because eye() and
 * target() read from that copy.
 */
#include "graphic/Flitmark/CameraBlock.h"

#include <cmath>
#include <cstring>

#include "graphic/Flitmark/Records.h"

namespace Flitmark {

float CameraBlock::eye(int i) const { return rec::f32(record, rec::camera::kEye + 4 * static_cast<size_t>(i)); }
float CameraBlock::target(int i) const { return rec::f32(record, rec::camera::kTarget + 4 * static_cast<size_t>(i)); }

namespace {

bool normalise(float v[3])
{
    // The negated test rejects NaN as well as zero. On failure the vector is left unscaled.
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
    return true;
}

} // namespace

void buildCameraBlock(CameraBlock& block, const uint8_t* cameraRecord)
{
    std::memcpy(block.record, cameraRecord, sizeof(block.record));
    float eye[3], z[3], x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        eye[i] = block.eye(i);
        z[i] = eye[i] - block.target(i);
    }
    // x = up × z with up = (0, 1, 0).
    x[0] = z[2];
    x[1] = 0.0f;
    x[2] = -z[0];
    // The cross product leaves x at zero when the view is vertical, which is how that case is
    // caught here.
    if (!normalise(z) || !normalise(x)) {
        std::memset(z, 0, sizeof(z));
        std::memset(x, 0, sizeof(x));
        x[0] = 1.0f;
        z[2] = 1.0f;
    }
    // Since z and x are perpendicular unit vectors, y has unit length without normalising. An eye
    // at (0, 0, 5) looking at the origin gives x = (1, 0, 0), y = (0, 1, 0) and z = (0, 0, 1),
    // with a z translation of -5.
    y[0] = z[1] * x[2] - z[2] * x[1];
    y[1] = z[2] * x[0] - z[0] * x[2];
    y[2] = z[0] * x[1] - z[1] * x[0];
    const float* rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            block.axes[r][c] = rows[r][c];
        block.axes[r][3] = -(rows[r][0] * eye[0] + rows[r][1] * eye[1] + rows[r][2] * eye[2]);
    }
}

} // namespace Flitmark
