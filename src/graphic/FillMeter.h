#pragma once

// Counts the pixels each draw covers on its target (the fill a software rasteriser pays for),
// whatever the draw writes: a depth-only pass costs its area too. Off unless a measurement
// starts it; the renderer hands it every batch it sends to the device.

#include "graphic/CoverCuts.h"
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
// width x height pixels. Triangles are clipped to `clip` (pixels of the target, as the scissor
// cuts them); a vertex behind the eye (w <= 0) drops its triangle.
double coveredPixels(const GraphicVertex* vertices, uint32_t count, int topology, const Matrix44& transform,
                     float width, float height, const PixelRect& clip);

// Where a vertex lands on a width x height target, in pixels (y down), and its depth as a
// fraction of w (what the depth clip keeps: 0..1); false when it lies behind the eye.
bool projectVertex(const GraphicVertex& v, const Matrix44& transform, float width, float height, float* x, float* y,
                   float* depth);

// The pixel rectangle of a width x height target that holds every pixel the batch can cover
// (rounded outwards); false when a vertex lies behind the eye.
bool batchBounds(const GraphicVertex* vertices, uint32_t count, const Matrix44& transform, float width, float height,
                 PixelRect* out);

// Count one batch drawn through the scissor `clip` (nothing unless started).
void record(const GraphicVertex* vertices, uint32_t count, int topology, const Matrix44& transform, float width,
            float height, const PixelRect& clip);

} // namespace FillMeter
