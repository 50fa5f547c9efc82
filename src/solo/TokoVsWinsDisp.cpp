/*
 * Plays one win number of an endless run from its entry to its exit and then ends its own task.
 * The scene's counter and end flag are read through pointers on each update, and a change in
 * either starts the matching exit. kLeave and kLose last a single update that starts the
 * animation; kLeaving and kLosing wait for it to finish.
 */
#include "solo/TokoVsWinsDisp.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "rules/VoiceGate.h"
#include "solo/EndlessLayout.h"

namespace Nubi::Endless {

TokoVsWinsDisp::TokoVsWinsDisp(TaskBase* scene, ResFlitmarkProject* project, int count, const int32_t* wins,
                               const uint8_t* ended)
    : TaskBase(4, scene), shown(count), wins_(wins), ended_(ended)
{
    player_ = makeLayoutPlayer(this, project, "Opener", 80, true);
    if (player_) {
        player_->playAnimationAllByName("in", true);
        player_->rewindAll();
        showLayoutNumber(player_, "opener_anime", "num_opener", count);
    }
}

TokoVsWinsDisp::~TokoVsWinsDisp()
{
    delete player_;
    player_ = nullptr;
}

void TokoVsWinsDisp::update()
{
    // Just kIn and kShown watch the pointers, so an exit that has begun is not restarted; a new
    // count wins when both change in the same frame.
    if (state < kLeave) {
        if (wins_ && *wins_ != shown) state = kLeave;
        else if (ended_ && *ended_) state = kLose;
    }
    switch (state) {
    case kIn:
        if (layoutAnimationDone(player_)) state = kShown;
        break;
    case kLeave:
        if (player_) player_->playAnimationAllByName("out", true);
        state = kLeaving;
        break;
    case kLeaving: {
        Flitmark::LayerHandle layer = player_ ? player_->findLayer("opener_anime") : Flitmark::LayerHandle();
        if (!callPlayed && layer && layer->frame() > static_cast<float>(kCallFrame)) {
            callPlayed = 1;
            if (voiceIsEnabled()) voicePlayGated(kCallVoice);
        }
        if (layoutAnimationDone(player_)) kill(this);
        break;
    }
    case kLose:
        if (player_) player_->playAnimationAllByName("lose", true);
        state = kLosing;
        break;
    case kLosing:
        if (layoutAnimationDone(player_)) kill(this);
        break;
    default:
        break;
    }
}

} // namespace Nubi::Endless
