/*
 * Measures how many target pixels triangle draws cover: vertices are projected to pixel
 * coordinates, each triangle is clipped to a rectangle, and the areas are summed, so overlapping
 * triangles count repeatedly. record adds to the shared totals only between start and stop; the
 * projection, area and bounds functions work at any time and leave the totals alone.
 */
#include "graphic/FillMeter.h"

#include "graphic/RenderStates.h"

#include <cmath>

namespace FillMeter {

namespace {

bool counting = false;
Totals counted;

struct Point {
    float x, y;
};

// Keep the part of a convex polygon on the inner side of one target edge (Sutherland-Hodgman).
// `axis` 0 clips x, 1 clips y; `limit` is the edge, `keepBelow` which side stays.
int clipEdge(const Point* in, int n, Point* out, int axis, float limit, bool keepBelow)
{
    // in and out must be different arrays, since corners are written while later ones are still
    // being read.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Point& a = in[i];
        const Point& b = in[(i + 1) % n];
        const float va = axis == 0 ? a.x : a.y;
        const float vb = axis == 0 ? b.x : b.y;
        const bool aIn = keepBelow ? va <= limit : va >= limit;
        const bool bIn = keepBelow ? vb <= limit : vb >= limit;
        if (aIn) out[m++] = a;
        if (aIn != bIn) {
            // The ends lie on different sides of the edge, so vb - va cannot be 0. Going from -10
            // to 30 with the limit at 0, t is 0.25.
            const float t = (limit - va) / (vb - va);
            out[m++] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        }
    }
    return m;
}

double clippedTriangleArea(const Point& a, const Point& b, const Point& c, const PixelRect& clip)
{
    // A triangle clipped by four edges has at most seven corners.
    Point first[9] = {a, b, c}, second[9];
    // The two buffers swap roles on each pass; after four passes the result is back in first.
    int n = clipEdge(first, 3, second, 0, static_cast<float>(clip.left), false);
    n = clipEdge(second, n, first, 0, static_cast<float>(clip.right), true);
    n = clipEdge(first, n, second, 1, static_cast<float>(clip.top), false);
    n = clipEdge(second, n, first, 1, static_cast<float>(clip.bottom), true);
    double twice = 0.0;
    for (int i = 0; i < n; ++i) {
        const Point& p = first[i];
        const Point& q = first[(i + 1) % n];
        twice += double(p.x) * q.y - double(q.x) * p.y;
    }
    // The shoelace sum is signed by winding; the absolute value makes both windings count alike. A
    // triangle clipped away entirely leaves n at 0 and gives 0.
    return std::fabs(twice) * 0.5;
}

// A position in target pixels; false behind the eye.
bool project(const GraphicVertex& v, const Matrix44& m, float width, float height, Point* out)
{
    const float x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
    const float y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
    const float w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
    // Rejecting w = 0 as well keeps the divisions below defined.
    if (w <= 0.0f) return false;
    out->x = (x / w + 1.0f) * 0.5f * width;
    // y is flipped because target rows grow downward: y / w = 1 lands on row 0, -1 on height.
    out->y = (1.0f - y / w) * 0.5f * height;
    return true;
}

} // namespace

// On false the three outputs are left untouched. The depth division reuses the w that project has
// already found to be above 0.
bool projectVertex(const GraphicVertex& v, const Matrix44& m, float width, float height, float* x, float* y,
                   float* depth)
{
    Point p;
    if (!project(v, m, width, height, &p)) return false;
    *x = p.x;
    *y = p.y;
    const float z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
    const float w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
    *depth = z / w;
    return true;
}

void start()
{
    counted = {};
    counting = true;
}

// The totals survive a stop and can still be read; the next start clears them.
void stop() { counting = false; }

bool active() { return counting; }

Totals totals() { return counted; }

void reset() { counted = {}; }

double coveredPixels(const GraphicVertex* vertices, uint32_t count, int topology, const Matrix44& transform,
                     float width, float height, const PixelRect& clip)
{
    if (clip.empty()) return 0.0;
    const bool list = topology == kTopologyTriangleList;
    double area = 0.0;
    // Six vertices make two triangles as a list, but four for any other topology, which is walked
    // as a strip. Leftover vertices are ignored, and i + 2 < count keeps counts below 3 from
    // wrapping round.
    for (uint32_t i = 0; i + 2 < count; i += list ? 3 : 1) {
        Point p[3];
        bool visible = true;
        for (int k = 0; k < 3; ++k) visible = visible && project(vertices[i + k], transform, width, height, &p[k]);
        // A triangle with even one corner behind the eye adds nothing, as it is not cut at the eye
        // plane.
        if (visible) area += clippedTriangleArea(p[0], p[1], p[2], clip);
    }
    return area;
}

// False means some vertex is behind the eye, so no bounds are known and out is unchanged; an empty
// batch succeeds with a default rectangle.
bool batchBounds(const GraphicVertex* vertices, uint32_t count, const Matrix44& transform, float width, float height,
                 PixelRect* out)
{
    if (count == 0) {
        *out = {};
        return true;
    }
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        Point p;
        if (!project(vertices[i], transform, width, height, &p)) return false;
        // The first vertex seeds all four bounds, so the initial zeros never widen them. An x
        // range of 10.2 to 20.5 ends as 9 to 22.
        x0 = i == 0 || p.x < x0 ? p.x : x0;
        x1 = i == 0 || p.x > x1 ? p.x : x1;
        y0 = i == 0 || p.y < y0 ? p.y : y0;
        y1 = i == 0 || p.y > y1 ? p.y : y1;
    }
    // A pixel is covered when its centre is: a pixel beyond the bounds is never, and one
    // more on every side leaves room for the rasteriser's rounding.
    *out = {static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1,
            static_cast<int>(std::ceil(x1)) + 1, static_cast<int>(std::ceil(y1)) + 1};
    return true;
}

void record(const GraphicVertex* vertices, uint32_t count, int topology, const Matrix44& transform, float width,
            float height, const PixelRect& clip)
{
    if (!counting) return;
    // A draw is counted even when it covers no pixels.
    ++counted.draws;
    counted.pixels += coveredPixels(vertices, count, topology, transform, width, height, clip);
}

} // namespace FillMeter
