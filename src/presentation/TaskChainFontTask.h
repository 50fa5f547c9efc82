#pragma once

#include "presentation/ChainFontTask.h"

// The chain font the field raises: with its shrink flag set it shrinks away sideways after
// the pop-in instead of rising.

namespace Nubi::P2P {

class TaskChainFontTask : public ChainFontTask {
public:
    TaskChainFontTask(TaskBase* player, NubiField2P* view, float x, float y, int drawStyle, int count, int shrink)
        : ChainFontTask(player, view, x, y, drawStyle, count), shrink(static_cast<uint8_t>(shrink != 0))
    {
    }

    uint8_t shrink;

protected:
    void step() override;
    void enterRise() override;
};

} // namespace Nubi::P2P
