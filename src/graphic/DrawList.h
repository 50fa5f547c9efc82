#pragma once

#include <cstdint>

// The draw list: objects queue themselves on one of 128 layers during the frame, and the
// frame's draw pass draws the layers 127 down to 1, the fade, then layer 0. Until drawable
// objects exist nothing is ever queued, so the pass only selects and clears the target.

constexpr int kDrawListLayers = 128;

class DrawListObj;

// The first object queued on each layer this frame.
extern DrawListObj* drawListHeads[kDrawListLayers];
// The depth of each layer (four bytes a layer).
extern float drawListDepth[kDrawListLayers];

// Empty every layer (after each frame's draw).
void drawListClearHeads();
// Empty every layer and reset the depth table (system start-up).
void drawListInit();
// The frame's draw pass: target 0 cleared, layers 127..1, the fade, layer 0, then the
// loading screen's overlay when its holder exists.
void drawListRender();

// The full-screen fade overlay at the current fade level (0 black .. 16 full view).
void fadeDraw();
extern int32_t fadeLevel;
