#pragma once

#include <cstdint>

// The screen fade: one program-wide level from -16 (black) through 0 (none) to 16 (white),
// drawn by the draw pass over layers 127..1 and under layer 0. Scenes step it once a frame
// and test the results to know when a fade has finished. The level is kept between scenes.
extern float fadeLevel;

// Move the level toward 0 by 16 / frames (0 frames: at once); true once it is 0.
bool fadeStepIn(uint16_t frames);
// Add delta, clamped at 16 (delta > 0) or -16; true when the sum reached the bound.
bool fadeStep(float delta);
// Toward black by 16 / frames (0 frames: black at once, true); true once it is -16.
bool fadeStepOut(uint16_t frames);
// Draw the overlay of fade `index` (0, the one level): white or black at |level| / 16.
void fadeDraw(int index);

// Colours of the older screen code: 15-bit (5 bits each, red lowest) and 5-bit alphas.
// Clear colour of target 0's display.
void gfxSetClearColor555(int ignored, uint16_t rgb555);
// The renderer's vertex colour.
void gfxSetColor555(uint16_t rgb555);
// The renderer's alpha from the low byte of a; values above 31 are clamped to full alpha.
void gfxSetAlpha31(uint32_t a);
