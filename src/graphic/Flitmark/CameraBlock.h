#pragma once

#include <cstdint>

// A camera as scenes keep it: the 64-byte camera record followed by its view axes.

namespace Flitmark {

struct CameraBlock {
    uint8_t record[64] = {};
    // Rows x, y, z of the look-at basis, each with its translation -dot(eye, axis) last.
    float axes[3][4] = {};

    float eye(int i) const;
    float target(int i) const;
};

// Copy a camera record and compute its view axes from eye, up (0, 1, 0) and target:
// z = normalise(eye - target), x = normalise(up × z), y = z × x. A degenerate camera (eye
// on the target, or looking straight up or down) gets the unit axes instead of NaNs.
void buildCameraBlock(CameraBlock& block, const uint8_t* cameraRecord);

} // namespace Flitmark
