#pragma once

#include "menu/CommonMenuTask.h"

// The screen of a menu screen id whose screen is not built yet (the multi-player select,
// the my-data, online lobby, ranking and replay screens): it asks the sequencer to go back
// on its first frame and leaves, so that the sequence returns to the screen before it.
class MenuScreenPlaceholder : public CommonMenuTask {
public:
    MenuScreenPlaceholder(TaskBase* parent, int32_t screenId);

    void update() override;
    bool canLeave() override { return state == kStateLeave; }

    int32_t screenId;
    uint8_t requested = 0;
};
