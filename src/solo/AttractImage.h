#pragma once

#include <cstdint>

class ResTex;
class Sprite;
class TaskBase;

// The full-screen pictures of the notice and logo scenes.

// A texture of an archive member (null when the member is missing or unreadable).
ResTex* attractImageTexture(TaskBase* owner, uint32_t archive, int entry);
// A sprite showing the texture's left `screenWidth` of 1920 screen pixels at full height,
// stretched over the screen from its top-left corner: draw mode 0, draw layer 120. Null
// without a texture.
Sprite* attractImageSprite(TaskBase* owner, ResTex* texture, float screenWidth);
