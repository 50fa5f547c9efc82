/*
 * Runs the trail by stepping it at each update and ending it on arrival. The channel goes back in
 * the destructor, so a trail killed early frees it too.
 */
#include "presentation/FireEffectTask.h"

#include "presentation/Effect2P.h"

#include <algorithm>

namespace Nubi::P2P {

FireEffectTask::~FireEffectTask()
{
    if (effect2P) effect2P->releaseFire(slot, channel);
}

TailEffectTask::Launch FireEffectTask::attackLaunch(float startX, float startY, float endX, float endY, int frames,
                                                    int count, float scale, int channel, uint8_t view)
{
    Launch l;
    l.startX = startX;
    l.startY = startY;
    l.endX = endX;
    l.endY = endY;
    l.countMinusOne = std::min(std::max(count, 0) + 4, kPoints - 1);
    l.frames = frames;
    l.scale = scale;
    l.channel = channel;
    l.view = view;
    // One sixteenth of a turn per channel: channel 0 gives 4096, channel 2 gives 12288, and
    // channel 15 wraps to 0.
    l.angle = static_cast<uint16_t>((channel * 4096 + 4096) & 0xFFFF);
    l.headLayer = 40;
    l.endDepthLayer = 60;
    l.midDepthLayer = 20;
    l.ribbon = true;
    return l;
}

void FireEffectTask::update()
{
    if (step()) TaskBase::kill(this);
}

} // namespace Nubi::P2P
