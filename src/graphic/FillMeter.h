#pragma once

// Counts the pixels each draw covers on its target (the fill a software rasteriser pays for),
// whatever the draw writes: a depth-only pass costs its area too. Off unless a measurement
// starts it; the renderer hands it every batch it sends to the device.

#include "graphic/GraphicShared.h"
#include "graphic/Matrix44.h"

#include <cstdint>

namespace FillMeter {

struct Totals {
    uint64_t draws = 0;
    // Covered pixels, each triangle clipped to the target.
    double pixels = 0.0;
};

// Start counting from zero.
void start();
// Stop counting; the totals stay readable.
void stop();
bool active();
// What was counted since start (or the last reset).
Totals totals();
void reset();

// The area in target pixels that a batch of `count` vertices covers: `topology` is a triangle
// list or strip (RenderStates.h), `transform` takes a position to clip space, the target is
// width x height pixels. Triangles are clipped to the target; a vertex behind the eye (w <= 0)
// drops its triangle.
double coveredPixels(const GraphicVertex* vertices, uint32_t count, int topology, const Matrix44& transform,
                     float width, float height);

// Count one batch (nothing unless started).
void record(const GraphicVertex* vertices, uint32_t count, int topology, const Matrix44& transform, float width,
            float height);

} // namespace FillMeter
