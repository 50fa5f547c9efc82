#pragma once

// The save icon as the save-data code sees it: shown while data is being saved. The
// loading-time thread draws its visible sprites and keeps frames running while it is shown;
// in normal frames the draw list draws them. The icon itself is graphic/SaveIcon.h.

#include "runtime/TaskBase.h"

class SaveIconBase : public TaskBase {
public:
    // A root task of group 0.
    SaveIconBase();
    // Hides the icon with the task.
    ~SaveIconBase() override;
    void update() override {}

    // Show or hide both sprites.
    virtual void setSpritesShown(bool shown) = 0;
    // Draw the sprites that are not hidden (loading frames).
    virtual void drawSprites() = 0;
};

// Whether the save icon exists and is shown. The loading-time thread reads this while the
// main thread changes it, so it is one atomic flag rather than a walk to the task.
bool saveIconShown();
// Show or hide the save icon of the global handle (nothing when it does not exist).
void saveIconSetShown(bool shown);
