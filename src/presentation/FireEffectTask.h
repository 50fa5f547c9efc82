#pragma once

#include "presentation/TailEffectTask.h"

// The attack trail: a ribbon from the attacking field to the top of the target field in the
// colour of one attack channel. It hands its channel back to the dispatcher when it dies.

namespace Nubi::P2P {

class FireEffectTask : public TailEffectTask {
public:
    FireEffectTask(TaskBase* attacker, int slot, int channel, int trailKind)
        : TailEffectTask(attacker, trailKind), channel(channel), slot(static_cast<uint8_t>(slot))
    {
    }
    ~FireEffectTask() override;

    void update() override;

    // The launch of an attack trail: 5 points for a count of 0, 11 from a count of 6; the
    // angle turns with the channel.
    static Launch attackLaunch(float startX, float startY, float endX, float endY, int frames, int count,
                               float scale, int channel, uint8_t view);

    int channel;
    uint8_t slot;
};

} // namespace Nubi::P2P
