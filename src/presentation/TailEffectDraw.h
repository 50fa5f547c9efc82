#pragma once

#include "graphic/DrawList.h"

#include <cstdint>

// The ribbon of a flying trail: a strip of quads from the head through the trail's active
// points, as wide as the head, its texture running along the strip, drawn additively in the
// colour of the trail's channel.

namespace Nubi::P2P {

class TailEffectTask;

class TailEffectDraw : public DrawList::Obj {
public:
    TailEffectDraw(TailEffectTask* tail, int channel, float scale, int trailKind, uint8_t view, uint8_t layer);

    void draw() override;

    TailEffectTask* tail;
    int channel;
    float scale;
    int trailKind;
};

} // namespace Nubi::P2P
