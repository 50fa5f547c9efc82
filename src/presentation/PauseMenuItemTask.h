#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

// One panel of the pause menu (or, with index -1, the header that opens and closes the whole
// menu): it plays the panel's animations as the cursor comes and goes, the press when the
// item is decided, and the way out; the header reports the decided item once the menu has
// closed.

namespace Nubi {

class PauseMenu;
class PauseMenuFlitmarkScenePlayer;

class PauseMenuItemTask : public TaskBase {
public:
    static constexpr int kUpdateGroup = 9;

    PauseMenuItemTask(PauseMenu* menu, int index, int itemId, PauseMenuFlitmarkScenePlayer* mainPlayer,
                      PauseMenuFlitmarkScenePlayer* overlay);

    void update() override;
    // Back to the start for a reopened network menu (the unavailable set is kept).
    void reset(int itemId);
    // The item's animation of the current set ("in_on" or "in_on2", ...).
    void play(const char* name);

    int32_t state = 0;
    int32_t index = -1;
    uint8_t selected = 0;
    uint8_t owner = 0;
    uint8_t pointerPressed = 0;
    uint8_t replayItem = 0;
    int32_t animationSet = 0;
    int32_t itemId = 0;

private:
    void updateHeader();
    void updateItem();
    void pointerStep();

    PauseMenu* menu_;
    PauseMenuFlitmarkScenePlayer* main_;
    PauseMenuFlitmarkScenePlayer* overlay_;
};

} // namespace Nubi
