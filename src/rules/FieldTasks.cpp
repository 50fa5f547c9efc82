/*
 * Delayed jobs of a field, each a pooled work item that checks a player's frame counter on every
 * update, acts when its time has come and then deletes itself. ChainEffectTask walks one chain
 * link through its voice, font and attack in phases. EndChainTask releases one player's hold on
 * another, AllClearExecTask adds gauge time, and VoicePlayTask waits for a free voice. After
 * delete this, an update must return without touching a member.
 */
#include "rules/FieldTasks.h"

#include "rules/BlazeGauge.h"
#include "rules/GameMode.h"
#include "rules/MatchContext.h"
#include "rules/NubiFieldBase.h"
#include "rules/NubiObjPool.h"
#include "rules/PlayerInterface.h"
#include "rules/VoiceGate.h"

#include <algorithm>

namespace Nubi::Field {

// Each item fits a slot of its field's pool (a larger kind would always miss it).
static_assert(sizeof(ChainEffectTask) <= Obj::NubiObjPool::kObjectBytes && sizeof(EndChainTask) <= Obj::NubiObjPool::kObjectBytes &&
              sizeof(AllClearExecTask) <= Obj::NubiObjPool::kObjectBytes && sizeof(VoicePlayTask) <= Obj::NubiObjPool::kObjectBytes);

namespace {

// Waits are divided by the field's speed; a speed that is not positive (paused or running
// backwards) counts as 1 so no wait divides by 0 or turns negative.
float positiveSpeed(float speed) { return speed > 0.0f ? speed : 1.0f; }

} // namespace

ChainEffectTask::ChainEffectTask(TaskBase* host, const Inputs& inputs) : PooledWork(host), in(inputs) {}

bool ChainEffectTask::reached(int32_t ticks) const
{
    const uint32_t now = in.player ? in.player->getFrame() : 0;
    // With start tick 100, a wait of 30 and speed 1.5, the due frame is 120.
    const float due = static_cast<float>(in.startTick) + static_cast<float>(ticks) / positiveSpeed(in.speed);
    return static_cast<float>(now) >= due;
}

void ChainEffectTask::update()
{
    Player::IPlayer* player = in.player;
    NubiFieldBase* field = in.field;
    if (!player || !field) {
        delete this;
        return;
    }
    // While the player cannot step, the phase stays as it is; the waits still compare against the
    // player's frame counter.
    if (!player->canStep()) return;
    if (player->getPhase() >= 4 || field->isOver()) {
        delete this;
        return;
    }
    const int chain = in.record.kind;
    switch (phase) {
    case 0:
        phase = 1;
        [[fallthrough]];
    case 1:
        if (!reached(in.seWait)) return;
        // The voice index stops at 6, so chains of 7 and more share one voice.
        if (chain >= 1) voicePlayGated(std::min(chain - 1, 6));
        if (!in.reversal) field->raiseChainVoice(chain, in.record.hintSize);
        phase = 2;
        return;
    case 2:
        if (reached(in.effectWait)) phase = 3;
        return;
    case 3:
        // The item stays in this phase until the gate opens, so the level count, reaction and font
        // happen once, together.
        if (!field->lockstepChainGateOpen()) return;
        field->countErasedForLevel();
        if (in.reversal) field->raiseReversalReaction();
        field->raiseChainFont(in.position, chain);
        phase = 4;
        return;
    case 4: {
        const int travel = static_cast<int>(24.0f / positiveSpeed(in.speed));
        // The travel time shrinks with speed but not below 4 ticks: speed 1 gives 24, while speed
        // 8 gives 3 and is raised to 4.
        field->onOffsetAttack(in.record, static_cast<uint32_t>(std::max(4, travel)));
        phase = 5;
        return;
    }
    default:
        // Every wait counts from startTick, not from the previous phase, so time spent at the gate
        // does not push this end back.
        if (!reached(in.fireWait + in.effectWait)) return;
        field->setEffectBusy(false);
        delete this;
        return;
    }
}

EndChainTask::EndChainTask(TaskBase* host, uint32_t endFrame, int sourceSlot, int targetSlot)
    : PooledWork(host), frame(endFrame), source(static_cast<uint8_t>(sourceSlot)), target(static_cast<uint8_t>(targetSlot))
{
}

void EndChainTask::update()
{
    // The players are looked up by slot on every update instead of being kept as pointers, so the
    // item ends itself if either one is gone.
    Player::IPlayer* from = matchContext() ? matchContext()->getPlayer(source) : nullptr;
    Player::IPlayer* to = matchContext() ? matchContext()->getPlayer(target) : nullptr;
    if (done || !from || !to) {
        delete this;
        return;
    }
    if (to->getFrame() < frame || from->isSourceBlocked(target)) return;
    to->setSourceDelayBase(source, frame);
    from->releaseAt(target);
    // The item survives this update and is deleted at the start of the next one.
    done = 1;
}

AllClearExecTask::AllClearExecTask(TaskBase* host, Player::IPlayer* owner, uint32_t now)
    : PooledWork(host), player(owner), frame(now)
{
}

void AllClearExecTask::update()
{
    if (!player) {
        delete this;
        return;
    }
    // Signed, so a counter that wraps still reaches the frame.
    if (static_cast<int32_t>(player->getFrame() - (frame + kDelay)) < 0) return;
    BlazeGauge* gauge = player->getBlazeGauge();
    // A frozen or empty gauge gains nothing, and the item still ends, so the bonus is not kept for
    // later.
    if (gauge && !gauge->frozen && gauge->time != 0) {
        gauge->addTime(kTimeGain);
        // The cast gives null in any other mode, or without one; the time is then added but not
        // shown.
        if (auto* mode = dynamic_cast<GameMode::BlazeMode*>(GameMode::currentMode()))
            mode->showTimeAdd(player->getSlot(), static_cast<int>(kTimeGain));
    }
    delete this;
}

VoicePlayTask::VoicePlayTask(TaskBase* host, Player::IPlayer* owner, int voiceIndex)
    : PooledWork(host), player(owner), voice(voiceIndex)
{
    const uint32_t now = player ? player->getFrame() : 0;
    firstFrame = now + 20;
    lastFrame = now + 240;
}

void VoicePlayTask::update()
{
    if (!player) {
        delete this;
        return;
    }
    const uint32_t now = player->getFrame();
    // The deadline is tested first, so a voice that stays busy is dropped. An item made at frame
    // 100 can play from frame 120 to 339.
    if (static_cast<int32_t>(now - lastFrame) >= 0) {
        delete this;
        return;
    }
    if (static_cast<int32_t>(now - firstFrame) < 0 || player->isVoiceBusy()) return;
    voicePlayCharacter(player->getSlot(), voice);
    delete this;
}

} // namespace Nubi::Field
