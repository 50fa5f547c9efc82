#pragma once

#include "presentation/FireEffectTask.h"

class Sprite;

// The attack trail that carries a small piece at its head, stretching along its flight.

namespace Nubi::P2P {

class FireEffectNubiTask : public FireEffectTask {
public:
    static constexpr int kStretchFrames = 300;

    FireEffectNubiTask(TaskBase* attacker, int slot, int channel, int trailKind)
        : FireEffectTask(attacker, slot, channel, trailKind)
    {
    }

    void start(const Launch& launch) override;
    bool step() override;

    Sprite* piece = nullptr;
    int frameCounter = 0;
};

} // namespace Nubi::P2P
