#pragma once

#include <cstddef>  // before the task header, which uses size_t
#include "runtime/TaskBase.h"

class ResTex;
class Sprite;

// The save icon: shown while data is being saved. The loading-time thread draws its visible
// sprites and keeps frames running while it is shown; in normal frames the draw list draws
// them.
//
// Its two sprites (a disc and the caption) are cut from entry 43 of
// "nubi/nubi2P/nubi2P.narc"; both start hidden. Without the archive they have no texture
// and draw plain rectangles, never anything worse.
class SaveIconBase : public TaskBase {
public:
    static constexpr int kTextureEntry = 43;
    static constexpr uint8_t kDrawLayer = 1;

    // A root task of group 0.
    SaveIconBase();
    // Hides the icon with the task.
    ~SaveIconBase() override;
    void update() override {}

    // Show or hide both sprites.
    void setSpritesShown(bool shown);
    // Draw the sprites that are not hidden (loading frames).
    void drawSprites();

    ResTex* texture = nullptr;
    Sprite* sprites[2] = {nullptr, nullptr};
};

class SaveIcon final : public SaveIconBase {
};

// Whether the save icon exists and is shown. The loading-time thread reads this while the
// main thread changes it, so it is one atomic flag rather than a walk to the task.
bool saveIconShown();
// Show or hide the save icon of the global handle (nothing when it does not exist).
void saveIconSetShown(bool shown);
