#pragma once

#include <cstddef>  // before the task header, which uses size_t
#include "runtime/TaskBase.h"

// The info overlay drawn over the loading frames. Start-up creates it; until the cabinet
// displays exist it draws nothing.
class TrickDisp : public TaskBase {
public:
    explicit TrickDisp(TaskBase* parent) : TaskBase(0, parent) {}
    // Draw the overlay (loading frames only).
    virtual void draw() {}
    // Slide the banner in. Least form until the cabinet overlays land: nothing to show.
    void show() {}
};
