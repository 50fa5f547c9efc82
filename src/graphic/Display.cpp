/*
 * Derives a perspective camera from the pixel size once, in the constructor, and keeps the clear
 * colour in graphicShared, so all displays share one.
 */
#include "graphic/Display.h"

#include "graphic/GraphicShared.h"
#include "runtime/SineTable.h"

#include <cmath>

Display::Display(uint32_t width, uint32_t height) : width_(width), height_(height)
{
    // 30 degrees is 256/12 of the table's turn; cotangent from the shared table so that every
    // machine computes the same camera.
    float sine = 0.0f, cosine = 0.0f;
    sineTable256SinCos(256.0f / 12.0f, &sine, &cosine);
    distance_ = static_cast<float>(width_) * 0.5f * (cosine / sine);
    // Needs distance_ from the line above: 1920 by 1080 gives about 960 * 1.732 = 1663, then 2 *
    // atan(540 / 1663), about 0.63 radians or 36 degrees.
    fov_ = 2.0f * std::atan((static_cast<float>(height_) * 0.5f) / distance_);
    aspect_ = static_cast<float>(width_) / static_cast<float>(height_);
}

void Display::setClearColor(float r, float g, float b)
{
    graphicShared.clearColor[0] = colorByte(r);
    graphicShared.clearColor[1] = colorByte(g);
    graphicShared.clearColor[2] = colorByte(b);
}

// Divides the stored bytes by 255, so colours come back in steps of 1/255.
void Display::getClearColor(float* r, float* g, float* b) const
{
    *r = graphicShared.clearColor[0] / 255.0f;
    *g = graphicShared.clearColor[1] / 255.0f;
    *b = graphicShared.clearColor[2] / 255.0f;
}

void Display::setCameraXY(const float* pair)
{
    cameraXY_[0] = pair[0];
    cameraXY_[1] = pair[1];
}
