/*
 * Steps two layout players through one state variable: update() moves on when play runs, when an
 * animation has ended or when the player confirms, while showScore() jumps to kScoreIn from
 * whatever state it finds. The owner polls isConfirmed() and removes the display itself.
 */
#include "solo/VsRecordDisp.h"

#include "graphic/FlitmarkScenePlayer.h"
#include "match/NubiManager.h"
#include "presentation/cNubi2P.h"
#include "solo/EndlessLayout.h"

namespace Nubi::Endless {

VsRecordDisp::VsRecordDisp(TaskBase* scene, ResFlitmarkProject* project) : TaskBase(3, scene)
{
    best_ = makeLayoutPlayer(this, project, "Best_score", 40, false);
    score_ = makeLayoutPlayer(this, project, "Score", 18, false);
}

VsRecordDisp::~VsRecordDisp() { releaseLayouts(); }

void VsRecordDisp::releaseLayouts()
{
    // Both pointers are cleared because the destructor calls this again after an earlier explicit
    // release; the second delete then meets null and does nothing.
    delete best_;
    best_ = nullptr;
    delete score_;
    score_ = nullptr;
}

void VsRecordDisp::update()
{
    switch (state) {
    case kStart:
        if (managerInstance && managerInstance->isRunning()) {
            if (best_) best_->playAnimationAllByName("out", true);
            state = kBestLeaving;
        }
        break;
    case kBestLeaving:
        if (layoutAnimationDone(best_)) {
            if (best_) best_->setVisible(false);
            state = kWaiting;
        }
        break;
    case kScoreIn:
        if (layoutAnimationDone(score_)) {
            if (score_) score_->playAnimationAllByName("loop", true);
            state = kScoreShown;
        }
        break;
    case kScoreShown:
        if (P2P::cNubi2P::resultConfirmPressed()) state = kConfirmed;
        break;
    default:
        break;
    }
}

void VsRecordDisp::showScore(int wins)
{
    if (score_) {
        showLayoutNumber(score_, "score_anime", "num_score", wins);
        score_->setVisible(true);
        score_->playAnimationAllByName("in", true);
    }
    // Set even without a score layout, so the run's end still leaves kWaiting.
    state = kScoreIn;
}

} // namespace Nubi::Endless
