#pragma once

#include "runtime/TaskBase.h"

// A task that the button-guide bar's change button belongs to: dismissing the button marks
// it. No screen of the game makes one yet; the bar holds it through a weak handle.
class PlayerChangeTask : public TaskBase {
public:
    using TaskBase::TaskBase;

    uint8_t dismissed = 0;
};
