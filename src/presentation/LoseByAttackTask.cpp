#include "presentation/LoseByAttackTask.h"

#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"
#include "rules/NubiFieldBase.h"

namespace Nubi::P2P {

LoseByAttackTask::LoseByAttackTask(NubiField2P* view, float frames) : TaskBase(6, view)
{
    view_.set(view);
    if (view) field_.set(view->getField());
    // A throw of no length (or a negative one) would divide by zero: the field stays put.
    if (!view || !(frames >= 1.0f)) {
        remaining_ = -1.0f;
        return;
    }
    // One screen width beyond the edge of its own side.
    const float targetX = (view->getPosition() & 1) ? 3840.0f : -1920.0f;
    velocityX_ = (targetX - view->getOrigin().x) / frames;
    const float half = frames / 2.0f;
    velocityY_ = -(view->size.y * 0.25f / half) - half * 0.5f * 0.5f;
    remaining_ = frames;
}

LoseByAttackTask::~LoseByAttackTask()
{
    if (NubiField2P* v = view()) v->offset = {0.0f, 0.0f};
}

NubiField2P* LoseByAttackTask::view() const { return static_cast<NubiField2P*>(view_.get()); }

Field::NubiFieldBase* LoseByAttackTask::field() const { return static_cast<Field::NubiFieldBase*>(field_.get()); }

void LoseByAttackTask::update()
{
    const float s = Effect2P::speedFactor();
    const float oldX = velocityX_;
    const float oldY = velocityY_;
    velocityX_ += accelerationX_ * s;
    velocityY_ += gravity_ * s;
    remaining_ -= s;
    NubiField2P* v = view();
    if (remaining_ >= 0.0f) {
        if (v) {
            v->offset.x += oldX * s;
            v->offset.y += oldY * s;
        }
        return;
    }
    // The field is out of sight: it finishes here, hidden before its view comes back to its
    // place. Left to its own settling it would still be shown for the frames that takes,
    // spinning empty at home with its next pieces. A field no longer blown away has finished
    // already (or is not the one thrown) and is left alone.
    if (Field::NubiFieldBase* f = field(); f && f->getFieldState() == Field::kFieldBlownAway) f->finish();
    if (v) v->offset = {0.0f, 0.0f};
    TaskBase::kill(this);
}

} // namespace Nubi::P2P
