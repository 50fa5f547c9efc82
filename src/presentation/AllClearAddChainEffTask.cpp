/*
 * Ends a flying trail with a burst at its target. `start` keeps the target and view before the
 * base launches the trail. `update` then advances it, fires the burst once, and kills the task
 * when the base's `step` reports arrival.
 */
#include "presentation/AllClearAddChainEffTask.h"

#include "graphic/Sprite.h"
#include "presentation/AllClearAddChainHitEffTask1.h"
#include "presentation/AllClearAddChainHitEffTask2.h"
#include "presentation/Effect2P.h"
#include "rules/MatchServices.h"
#include "rules/VoiceGate.h"
#include "runtime/Random.h"

namespace Nubi::P2P {

AllClearAddChainEffTask::AllClearAddChainEffTask(TaskBase* player) : TailEffectTask(player, 0), player_(player) {}

void AllClearAddChainEffTask::start(const Launch& launch)
{
    targetX_ = launch.endX;
    targetY_ = launch.endY;
    view_ = launch.view;
    TailEffectTask::start(launch);
}

void AllClearAddChainEffTask::update()
{
    const bool arrived = step();
    // A missing head counts like a hidden one, so the burst still comes without it; the flag set
    // in `startHit` keeps later updates from repeating it.
    if (!hitStarted_ && (!head || head->isHidden())) startHit();
    if (arrived) TaskBase::kill(this);
}

void AllClearAddChainEffTask::startHit()
{
    hitStarted_ = 1;
    ResTex* texture = effect2P ? effect2P->getEffectTexture(1) : nullptr;
    // The flash and sparks are the player's, like the trail.
    TaskBase* owner = player_;
    new AllClearAddChainHitEffTask1(owner, texture, targetX_, targetY_, view_);
    for (int i = 0; i < kSparks; ++i) {
        // 5461 is a twelfth of a 16-bit turn (65536 / 12), so the sparks are spread around the
        // circle before the random part is added: spark 3 is offset by 16383, a quarter turn.
        const uint16_t angle = static_cast<uint16_t>((randNext(0) >> 3) + static_cast<uint32_t>(i) * 5461u);
        const float speed = static_cast<float>(randNext(40) + 40);
        const float base = static_cast<float>(randNext(2) + 1);
        new AllClearAddChainHitEffTask2(owner, texture, targetX_, targetY_, view_, angle, speed, base);
    }
    // Replays and the attract demo sound it whatever the player's setting, as every voice.
    if (voiceIsEnabled()) soundGate().playSe(kBonusSound);
}

} // namespace Nubi::P2P
