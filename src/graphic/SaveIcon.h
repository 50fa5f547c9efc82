#pragma once

// The save icon: two sprites (a disc and the caption) cut from entry 43 of
// "nubi/nubi2P/nubi2P.narc"; both start hidden. Without the archive they have no texture
// and draw plain rectangles, never anything worse.

#include "runtime/SaveIconBase.h"

class ResTex;
class Sprite;

class SaveIcon final : public SaveIconBase {
public:
    static constexpr int kTextureEntry = 43;
    static constexpr uint8_t kDrawLayer = 1;

    SaveIcon();

    void setSpritesShown(bool shown) override;
    void drawSprites() override;

    ResTex* texture = nullptr;
    Sprite* sprites[2] = {nullptr, nullptr};
};
