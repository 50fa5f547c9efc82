/*
 * Animates a chain count through an appearing state, where it grows and its bounce settles, and a
 * rising state, where it lifts and fades until the task kills itself. Each update advances the
 * state first and then copies the results to the draw object. The big-chain check is separate and
 * runs only when called.
 */
#include "presentation/ChainFontTask.h"

#include "presentation/ChainFontDraw.h"
#include "presentation/Effect2P.h"
#include "presentation/EffectBigChain.h"
#include "presentation/NubiField2P.h"
#include "runtime/ParameterEditor.h"

#include <cmath>

namespace Nubi::P2P {

ChainFontTask::ChainFontTask(TaskBase* player, NubiField2P* view, float fontX, float fontY, int drawStyle, int number)
    : TaskBase(6, player), x(fontX), y(fontY), count(static_cast<uint8_t>(number < 0 ? 0 : (number > 255 ? 255 : number)))
{
    ResTex* texture = effect2P ? effect2P->getEffectTexture(0) : nullptr;
    draw = new ChainFontDraw(this, view, texture, drawStyle, count);
    if (draw) baseLayer = draw->layer;
}

void ChainFontTask::positionOf(const NubiField2P& view, float column, float row, float* outX, float* outY)
{
    // Only the horizontal position is clamped, to keep the text off the field edges: with size.x =
    // 200, a result of 190 becomes 180 and one of 10 becomes 24.
    float px = view.scale.x * view.cellSize.x * column;
    const float right = view.size.x - 20.0f;
    if (px < 24.0f) px = 24.0f;
    else if (px > right) px = right;
    *outX = px;
    *outY = view.scale.y * view.cellSize.y * row;
}

int ChainFontTask::bigChainVariant(int number)
{
    static const char* const kNames[3] = {"chainEffectFirst", "chainEffectSecond", "chainEffectThird"};
    // The thresholds are read from the parameters on each call, and if two are equal the earlier
    // variant wins.
    for (int i = 0; i < 3; ++i)
        if (number == paramGetInt(kNames[i])) return i;
    return -1;
}

void ChainFontTask::checkBigChain(TaskBase* parent, NubiField2P* view)
{
    const int variant = bigChainVariant(count);
    if (variant < 0 || !view) return;
    const Vec2f origin = view->getOrigin();
    // The effect starts from the resting position, without the current bounce.
    new EffectBigChain(parent, variant, x + origin.x, y + origin.y);
}

void ChainFontTask::update()
{
    step();
    // The step may have killed this task, so the draw object is left alone in that case.
    if ((flags & kFlagKilled) || !draw) return;
    draw->x = x;
    draw->y = y + bounce;
    draw->scaleX = scaleX;
    draw->scaleY = scaleY;
    // Clamping comes first because converting an out-of-range float to uint8_t is undefined.
    draw->alpha = static_cast<uint8_t>(alpha < 0.0f ? 0.0f : (alpha > 255.0f ? 255.0f : alpha));
}

void ChainFontTask::setState(int index)
{
    stateIndex = index;
    if (index == kRise) enterRise();
}

void ChainFontTask::step()
{
    switch (stateIndex) {
    case kAppear: stepAppear(); break;
    case kRise: stepRise(); break;
    default: break;
    }
}

void ChainFontTask::stepAppear()
{
    const float s = Effect2P::speedFactor();
    grow += 0.125f * s;
    if (grow >= 1.0f) {
        grow = 1.0f;
        // This counts updates at full size, not scaled time, and stops at 255 to avoid wrapping.
        // Every six of them raise the draw layer by one.
        if (fullFrames < 255) ++fullFrames;
    }
    scaleX = scaleY = grow;
    if (draw) draw->layer = static_cast<uint8_t>(baseLayer + fullFrames / 6);
    elapsed += s;
    if (elapsed >= kAppearFrames) {
        if (draw) draw->layer = static_cast<uint8_t>(baseLayer + fullFrames / 6 + 1);
        setState(stateIndex + 1);
        return;
    }
    if (bounce != 0.0f) {
        // The decay is computed from the start value: a bounceStart of 32 would be about 1.8 after
        // 19 time units and snap to 0.
        bounce = bounceStart * std::pow(0.859375f, elapsed);
        if (bounce <= 2.0f) bounce = 0.0f;
    }
}

void ChainFontTask::enterRise()
{
    riseSpeed = 0.0f;
    // The clock restarts because the appearing state has already run it up to its limit.
    elapsed = 0.0f;
}

void ChainFontTask::stepRise()
{
    const float s = Effect2P::speedFactor();
    // Moving before accelerating makes the first step 0, then 0.25, then 0.5 at speed factor 1.
    // The fade takes 21.25 per update, so the text is gone after 12 updates, 16.5 higher.
    bounce -= riseSpeed * s;
    riseSpeed += 0.25f * s;
    alpha -= 255.0f * s / 12.0f;
    if (alpha <= 0.0f) TaskBase::kill(this);
}

} // namespace Nubi::P2P
