#pragma once

#include "menu/OutgameTask.h"

// An out-of-game screen that may run inside the menu sequencer, which marks every screen it
// builds.
class CommonMenuTask : public OutgameTask {
public:
    explicit CommonMenuTask(TaskBase* parent) : OutgameTask(parent) {}

    uint8_t inSequencer = 0;
};
