#pragma once

#include <cstddef>  // before the task header, which uses size_t
#include "runtime/TaskBase.h"

// The save icon: shown while data is being saved. The loading-time thread draws its visible
// sprites and keeps frames running while it is shown.
//
// Its two sprites are cut from entry 43 of "nubi/nubi2P/nubi2P.narc". Until the renderer's
// sprites and archive textures exist they are records with a hidden flag that draw nothing.
class SaveIconBase : public TaskBase {
public:
    // A root task of group 0.
    SaveIconBase();
    // Hides the icon with the task.
    ~SaveIconBase() override;
    void update() override {}

    struct IconSprite {
        bool hidden = true;
        float x = 0.0f;
        float y = 0.0f;
    };
    // Draw the sprites that are not hidden (loading frames).
    void drawSprites();

    IconSprite sprites[2];
};

class SaveIcon final : public SaveIconBase {
};

// Whether the save icon exists and is shown. The loading-time thread reads this while the
// main thread changes it, so it is one atomic flag rather than a walk to the task.
bool saveIconShown();
// Show or hide the save icon of the global handle (nothing when it does not exist).
void saveIconSetShown(bool shown);
