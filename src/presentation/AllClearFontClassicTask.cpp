/*
 * Runs the classic all-clear font as a chain of states: drop, wait for the field, swell, settle,
 * spin away. The sprite's position stays fixed; the movement is in its offset, which `step` reads
 * back at the start and writes at the end. Scales are the field's local scale times the factors,
 * so the font fits its field's size.
 */
#include "presentation/AllClearFontClassicTask.h"

#include "graphic/Sprite.h"
#include "presentation/AllClearFontTask.h"
#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceDraw.h"
#include "rules/NubiFieldBase.h"

#include <cmath>

namespace Nubi::P2P {

AllClearFontClassicTask::AllClearFontClassicTask(Effect2P& effects, TaskBase* player, int slot)
    : TaskBase(6, player), player_(player), slot_(slot)
{
    float y = 0.0f;
    sprite_ = makeAllClearFont(this, effects, slot, 31.0f, kLayer, localX_, localY_, y);
    if (!sprite_) return;
    sprite_->scale = {localX_, localY_};
    // It starts a screen's height above its place and drops in.
    startOffset_ = -(localY_ * 1103.0f - y);
    sprite_->offset = {0.0f, startOffset_};
}

bool AllClearFontClassicTask::fieldResolving() const
{
    // A missing view or field counts as not resolving, so the font cannot wait forever for a field
    // that is gone.
    NubiField2P* view = effect2P ? effect2P->fieldView(slot_) : nullptr;
    const Field::NubiFieldBase* field = view ? view->getField() : nullptr;
    return field && field->isAllClearFlag() && field->getFieldState() <= 8;
}

void AllClearFontClassicTask::update() { step(Effect2P::speedFactor()); }

void AllClearFontClassicTask::step(float a)
{
    if (!sprite_) {
        TaskBase::kill(this);
        return;
    }
    float offset = sprite_->offset.y;
    switch (state_) {
    case 0:
        timer_ += a;
        // The power never reaches zero, so the drop snaps into place once within two scaled units.
        // From -800 at scale 1 that takes 27 frames at normal speed.
        offset = std::pow(0.8f, timer_) * startOffset_;
        if (std::fabs(offset) < 2.0f * localY_) {
            offset = 0.0f;
            state_ = 1;
        }
        break;
    case 1:
        if (fieldResolving()) break;
        if (effect2P)
            effect2P->allClearStar(player_, sprite_->position.x, sprite_->position.y, sprite_->mode,
                                   static_cast<uint8_t>(kLayer - 1));
        state_ = 2;
        timer_ = 0.0f;
        break;
    case 2:
        timer_ += a;
        // Eight frames of 3 / 80 swell the factor from 1.0 to 1.3, and thirteen of 3 / 130 in the
        // next state bring it back. Setting the exact end value removes the overshoot of uneven
        // steps.
        factorX_ += 3.0f * a / 80.0f;
        if (timer_ >= 8.0f) {
            factorX_ = 1.3f;
            state_ = 3;
            timer_ = 0.0f;
        }
        factorY_ = factorX_;
        break;
    case 3:
        timer_ += a;
        factorX_ -= 3.0f * a / 130.0f;
        if (timer_ >= 13.0f) {
            factorX_ = 1.0f;
            state_ = 4;
        }
        factorY_ = factorX_;
        break;
    case 4: {
        // A full turn every 8 frames, seen edge-on: the width follows the cosine.
        spin_ = static_cast<uint16_t>(spin_ + static_cast<int32_t>(std::lround(2.0f * a * 4096.0f)));
        float sine = 0.0f, cosine = 1.0f;
        sinCos4096(spin_, &sine, &cosine);
        factorX_ = cosine;
        // The rise itself grows, so the font speeds up: at scale 1 and normal speed it moves 0.5,
        // then 1.0, then 1.5 units, and passes 64 at frame 16, after two full turns.
        rise_ += 0.5f * localY_ * a;
        offset -= rise_;
        if (offset < -64.0f * localY_) {
            TaskBase::kill(this);
            return;
        }
        break;
    }
    default: break;
    }
    sprite_->offset = {0.0f, offset};
    sprite_->scale = {localX_ * factorX_, localY_ * factorY_};
}

} // namespace Nubi::P2P
