/*
 * Runs a layer through opening, loop and closing animations. The phase is not stored: step works
 * it out by comparing the layer's current animation id with the three ids kept here. play shows
 * the layer, step moves on when an animation ends or the hold count runs out, and close starts the
 * way out. While the layer is hidden, step and close do nothing.
 */
#include "graphic/FlitmarkInOutAnim.h"

#include "graphic/Flitmark/Layer.h"

FlitmarkInOutAnim::FlitmarkInOutAnim(Flitmark::LayerHandle& layer, const char* inName, const char* loopName,
                                     const char* outName)
    : layer_(static_cast<Flitmark::LayerHandle&&>(layer))
{
    if (!layer_)
        return;
    inId_ = layer_->getAnimationId(inName ? inName : "in");
    loopId_ = layer_->getAnimationId(loopName ? loopName : "loop");
    outId_ = layer_->getAnimationId(outName ? outName : "out");
    if (loopId_ >= 0 && !layer_->isHidden())
        playUnlessCurrent(loopId_);
    layer_->setHidden(true);
}

// Leaving a running animation alone means that a second close does not restart the out animation.
// Callers check layer_ first.
void FlitmarkInOutAnim::playUnlessCurrent(int32_t id)
{
    if (layer_->getCurrentAnimationId() != id)
        layer_->playAnimationById(static_cast<uint32_t>(id));
}

void FlitmarkInOutAnim::play(int32_t hold)
{
    if (!layer_)
        return;
    layer_->setHidden(false);
    playUnlessCurrent(inId_ >= 1 ? inId_ : loopId_);
    hold_ = hold;
}

void FlitmarkInOutAnim::step()
{
    if (!layer_ || layer_->isHidden())
        return;
    if (layer_->getCurrentAnimationId() != loopId_) {
        if (!layer_->ended())
            return;
        // Neither loop nor in, so the ended animation is taken as the closing one.
        if (layer_->getCurrentAnimationId() != inId_) {
            layer_->setHidden(true); // the out animation has ended
            return;
        }
        if (hold_ == 0) {
            close(false);
            return;
        }
        if (loopId_ >= 0)
            playUnlessCurrent(loopId_);
        return;
    }
    // A negative hold never counts down, so the loop runs until close is called.
    if (hold_ < 1)
        return;
    // With a hold of 3, the third step spent in the loop closes.
    if (--hold_ == 0)
        close(false);
}

void FlitmarkInOutAnim::close(bool immediate)
{
    if (!layer_ || layer_->isHidden())
        return;
    if (immediate || outId_ < 1) {
        layer_->setHidden(true);
        return;
    }
    playUnlessCurrent(outId_);
}

void FlitmarkInOutAnim::setPhaseAnimation(int phase, const char* name)
{
    if (!layer_)
        return;
    const int32_t id = layer_->getAnimationId(name);
    switch (phase) {
    case 0:
        inId_ = id;
        break;
    case 1:
        loopId_ = id;
        if (id >= 0 && !layer_->isHidden())
            playUnlessCurrent(id);
        break;
    case 2:
        outId_ = id;
        break;
    default:
        break;
    }
}
