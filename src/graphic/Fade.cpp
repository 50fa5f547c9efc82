/*
 * Steps one signed fade level and draws it as a rectangle over the screen, and unpacks 15-bit
 * colours and 5-bit alphas for the renderer. The step functions change fadeLevel; fadeDraw only
 * reads it, taking the sign as white or black and the magnitude as opacity. The level stays where
 * the last step left it.
 */
#include "graphic/Fade.h"

#include "graphic/Graphic.h"

#include <cfloat>
#include <cmath>

float fadeLevel = 0.0f;

namespace {

constexpr float kFadeFull = 16.0f;

float component555(uint16_t rgb555, int shift)
{
    return static_cast<float>((rgb555 >> shift) & 31) / 31.0f;
}

} // namespace

bool fadeStepIn(uint16_t frames)
{
    if (frames == 0) {
        fadeLevel = 0.0f;
    } else {
        // The step is a share of the full range, not of the current level: from 8 with 16 frames
        // the fade ends after 8 calls. Stopping at 0 keeps a step from crossing into the other
        // colour.
        const float step = kFadeFull / static_cast<float>(frames);
        if (fadeLevel > 0.0f)
            fadeLevel = fadeLevel - step > 0.0f ? fadeLevel - step : 0.0f;
        else if (fadeLevel < 0.0f)
            fadeLevel = fadeLevel + step < 0.0f ? fadeLevel + step : 0.0f;
    }
    return std::fabs(fadeLevel) <= FLT_EPSILON;
}

bool fadeStep(float delta)
{
    const float sum = fadeLevel + delta;
    // A delta of 0 takes the lower branch, so it reports true only at -16.
    if (delta > 0.0f) {
        fadeLevel = sum < kFadeFull ? sum : kFadeFull;
        return sum >= kFadeFull;
    }
    fadeLevel = sum > -kFadeFull ? sum : -kFadeFull;
    return sum <= -kFadeFull;
}

bool fadeStepOut(uint16_t frames)
{
    if (frames == 0) {
        fadeLevel = -kFadeFull;
        return true;
    }
    return fadeStep(-kFadeFull / static_cast<float>(frames));
}

void fadeDraw(int)
{
    if (!graphic || std::fabs(fadeLevel) <= FLT_EPSILON) return;
    const bool white = fadeLevel > 0.0f;
    const float alpha = white ? fadeLevel / kFadeFull : -fadeLevel / kFadeFull;
    const float shade = white ? 1.0f : 0.0f;
    graphic->setAlpha(alpha);
    graphic->setColor(shade, shade, shade);
    Display* display = graphic->getCurrentDisplay();
    if (!display) return;
    // With the camera at 0 and a width of 1920 the rectangle spans x from -960 to 2880; vertically
    // it has no margin.
    const float* camera = display->getCameraXY();
    const float width = static_cast<float>(display->getWidth());
    const float height = static_cast<float>(display->getHeight());
    graphic->pushMatrix();
    graphic->setBlendMode(1);
    graphic->loadIdentity();
    graphic->setTexture(nullptr);
    // Twice as wide as the screen and half a screen to the left: camera moves stay covered.
    graphic->drawRect(-camera[0] - width / 2.0f, -camera[1], 0.0f, 2.0f * width, height);
    graphic->popMatrix(1);
}

void gfxSetClearColor555(int, uint16_t rgb555)
{
    if (!graphic || !graphic->getDisplay(0)) return;
    graphic->getDisplay(0)->setClearColor(component555(rgb555, 0), component555(rgb555, 5), component555(rgb555, 10));
}

void gfxSetColor555(uint16_t rgb555)
{
    if (graphic) graphic->setColor(component555(rgb555, 0), component555(rgb555, 5), component555(rgb555, 10));
}

void gfxSetAlpha31(uint32_t a)
{
    // The mask comes first: 0x100 gives alpha 0, while 62 passes 2.0 on to the renderer.
    if (graphic) graphic->setAlpha(static_cast<float>(a & 0xff) / 31.0f);
}
