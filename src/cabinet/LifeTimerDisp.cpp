#include "cabinet/LifeTimerDisp.h"

#include "cabinet/OverlayLayout.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/PopupLayer.h"
#include "online/ArcadePlayState.h"
#include "online/NetworkManager.h"
#include "runtime/FileArchive.h"
#include "runtime/SoundSystemXAudio2.h"

#include <cstdio>

namespace vyn3GameDisp {

namespace {

constexpr char kArchive[] = "nubi/vyn3_life_and_timer/vyn3_life_and_timer.narc";

bool done(const Flitmark::LayerHandle& layer) { return !layer || menuLayerPlayDone(*layer); }

void hide(const Flitmark::LayerHandle& layer, bool hidden)
{
    if (layer) layer->setHidden(hidden);
}

// "life_N" and "life_NtoM" (counts 0-3).
void playCount(const Flitmark::LayerHandle& layer, int32_t count)
{
    char name[16];
    std::snprintf(name, sizeof name, "life_%d", count);
    popupPlayUnlessCurrent(layer, name);
}

void playChange(const Flitmark::LayerHandle& layer, int32_t from, int32_t to)
{
    char name[24];
    std::snprintf(name, sizeof name, "life_%dto%d", from, to);
    popupPlayUnlessCurrent(layer, name);
}

} // namespace

LifeTimerDisp::LifeTimerDisp(bool scoreAttack, ArcadePlayState* play)
    : TaskBase(3, nullptr), play_(play ? *play : arcadePlayState)
{
    project_ = overlayProject(this, kArchive);
    main_ = overlayPlayer(this, project_, scoreAttack ? "vyn3_life_and_timer_score_attack" : "vyn3_life_and_timer", 20,
                          true, true);
    result_ = overlayPlayer(this, project_, "vyn3_result_life", 1, true, true);
    termination_ = overlayPlayer(this, project_, "vyn3_termination", 1, true, true);
    if (main_) {
        life_ = main_->findLayer("life");
        timer_ = main_->findLayer("timer_digital");
        matchIcon_ = main_->findLayer("match_icon");
        matchStop_ = main_->findLayer("match_stop");
        if (timer_) {
            digits_[0] = flitFindCast(timer_, "timer_sec_01");
            digits_[1] = flitFindCast(timer_, "timer_sec_10");
            digits_[2] = flitFindCast(timer_, "timer_min_01");
            digits_[3] = flitFindCast(timer_, "timer_min_10");
        }
        if (scoreAttack) {
            bestScore_ = main_->findLayer("best_score");
            newRecord_ = main_->findLayer("new_record");
        }
    }
    if (result_) resultLife_ = result_->findLayer("result_life");
    if (termination_) help_ = termination_->findLayer("termination_help");
    for (const Flitmark::LayerHandle* layer : {&life_, &timer_, &matchIcon_, &matchStop_, &resultLife_, &help_,
                                               &bestScore_, &newRecord_})
        hide(*layer, true);

    lives_ = previousLives_ = play_.lives;
    const float timer = play_.playTimer < 0.0f ? 0.0f : play_.playTimer;
    timerValue_ = previousTimer_ = shownTimer_ = timer;
}

LifeTimerDisp::~LifeTimerDisp()
{
    stopWarningSound();
    for (Flitmark::LayerHandle* layer : {&life_, &timer_, &matchIcon_, &matchStop_, &resultLife_, &help_,
                                         &bestScore_, &newRecord_})
        layer->reset();
    for (Flitmark::CastHandle& digit : digits_) digit.reset();
    delete main_;
    delete result_;
    delete termination_;
    delete project_;
}

void LifeTimerDisp::stopWarningSound()
{
    if (warningSe_ != -1 && soundSystem) soundSystem->stopSe(warningSe_);
    warningSe_ = -1;
}

// [SECTION] Per frame

void LifeTimerDisp::update()
{
    // The hold-to-quit gauge runs even without its layout: quitting must stay possible.
    if (terminationActive_) stepTermination();
    holding_ = false;
    if (!hasLayouts()) return;
    main_->updateScene();
    result_->updateScene();
    termination_->updateScene();
    if (lifeActive_) stepLife();
    stepResult();
    if (timerActive_) stepTimer();
    if (matchIconActive_) stepMatchIcon();
}

// The opening and closing steps the life and result layers share: 1 shown at `count`,
// 2 "in", 3 until it ends (then 4), 6 "out", 7 until it ends (then hidden, 0). False for
// the other states, which are the caller's.
static bool stepInOut(const Flitmark::LayerHandle& layer, int32_t& state, int32_t count)
{
    switch (state) {
    case 1:
        hide(layer, false);
        playCount(layer, count);
        state = 2;
        return true;
    case 2:
        popupPlayUnlessCurrent(layer, "in");
        state = 3;
        return true;
    case 3:
        if (done(layer)) state = 4;
        return true;
    case 6:
        popupPlayUnlessCurrent(layer, "out");
        state = 7;
        return true;
    case 7:
        if (!done(layer)) return true;
        hide(layer, true);
        state = 0;
        return true;
    default:
        return false;
    }
}

void LifeTimerDisp::stepLife()
{
    previousLives_ = lives_;
    lives_ = play_.lives;
    if (lifeState_ == 4 && lives_ != previousLives_) lifeState_ = 5;
    if (stepInOut(life_, lifeState_, resultShown_)) return;
    if (lifeState_ == 4) {
        if (done(life_)) playCount(life_, lives_);
    } else if (lifeState_ == 5) {
        if (lives_ > previousLives_) playCount(life_, lives_);
        else if (lives_ < previousLives_) playChange(life_, previousLives_, lives_);
        lifeState_ = 4;
    }
}

void LifeTimerDisp::stepResult()
{
    if (stepInOut(resultLife_, resultState_, resultShown_)) return;
    // 4: one life a step, each when the last change has ended; 5: the target reached.
    if (resultState_ != 4 || !done(resultLife_)) return;
    if (resultShown_ == resultTarget_) {
        resultState_ = 5;
        return;
    }
    const int32_t step = resultShown_ > resultTarget_ ? -1 : 1;
    soundPlaySe(step < 0 ? kSeCountDown : kSeCountUp);
    playChange(resultLife_, resultShown_, resultShown_ + step);
    resultShown_ += step;
}

void LifeTimerDisp::stepTimer()
{
    previousTimer_ = timerValue_;
    // A timer below zero shows as zero.
    timerValue_ = play_.playTimer < 0.0f ? 0.0f : play_.playTimer;
    previousTrend_ = trend_;
    if (timerValue_ == previousTimer_) trend_ = kTrendSteady;
    else if (timerValue_ < previousTimer_) trend_ = timerValue_ < kWarningFrames ? kTrendWarning : kTrendFalling;
    else trend_ = kTrendRising;

    if (trend_ == kTrendWarning) {
        if (previousTrend_ != kTrendWarning) {
            popupPlayUnlessCurrent(timer_, "warning");
            stopWarningSound();
            warningSe_ = soundPlaySe(kSeWarning);
        }
    } else {
        popupPlayUnlessCurrent(timer_, "loop");
        stopWarningSound();
    }

    const float gap = shownTimer_ - timerValue_;
    if (gap * gap <= kRollFrames) {
        shownTimer_ = timerValue_;
    } else if (gap > 0.0f) {
        // Downward it may pass the value by one step and come back to it next frame.
        shownTimer_ = shownTimer_ - kRollFrames < 0.0f ? 0.0f : shownTimer_ - kRollFrames;
    } else {
        shownTimer_ = shownTimer_ + kRollFrames > timerValue_ ? timerValue_ : shownTimer_ + kRollFrames;
    }

    const uint32_t seconds = static_cast<uint32_t>(shownTimer_) / 60u;
    shownMinutes_ = seconds >= 5940u ? 99 : static_cast<int32_t>(seconds / 60u);
    shownSeconds_ = static_cast<int32_t>(seconds % 60u);
    popupSetImageCell(digits_[0], shownSeconds_ % 10);
    popupSetImageCell(digits_[1], shownSeconds_ / 10);
    popupSetImageCell(digits_[2], shownMinutes_ % 10);
    popupSetImageCell(digits_[3], shownMinutes_ / 10);
}

void LifeTimerDisp::stepMatchIcon()
{
    const bool active = play_.hasFlag(ArcadePlayState::kPlayActive) && !play_.hasFlag(ArcadePlayState::kSingleMode) &&
                        networkManager && networkManager->phase != NetworkManager::kPhaseIdle;
    hide(matchIcon_, !active);
    hide(matchStop_, active);
    popupPlayUnlessCurrent(active ? matchIcon_ : matchStop_, "loop");
}

void LifeTimerDisp::stepTermination()
{
    if ((terminationState_ == 4 || terminationState_ == 5) && !holding_) terminationState_ = 3;
    switch (terminationState_) {
    case 1:
        popupPlayUnlessCurrent(help_, "in");
        hide(help_, false);
        terminationState_ = 2;
        break;
    case 2:
        if (done(help_)) terminationState_ = 3;
        break;
    case 3:
        popupPlayUnlessCurrent(help_, "loop");
        if (holding_) terminationState_ = 4;
        break;
    case 4:
        popupPlayUnlessCurrent(help_, "hold");
        terminationState_ = 5;
        break;
    case 5:
        if (help_) {
            const float end = help_->endFrame();
            const float frame = end * holdTime_ / kHoldFrames;
            help_->setFrame(frame < end ? frame : end);
        }
        if (holdTime_ >= kHoldFrames) terminationState_ = 6;
        break;
    case 6:
        break;
    case 7:
        popupPlayUnlessCurrent(help_, "out");
        terminationState_ = 8;
        break;
    case 8:
        if (!done(help_)) break;
        hide(help_, true);
        terminationState_ = 0;
        break;
    default:
        hide(help_, true);
        break;
    }
}

// [SECTION] Operations

void LifeTimerDisp::showLife()
{
    if (!main_) return;
    lifeActive_ = true;
    hide(life_, false);
    playCount(life_, lives_);
    lifeState_ = 4;
}

void LifeTimerDisp::restartLife()
{
    if (!main_) return;
    lifeState_ = 1;
}

void LifeTimerDisp::closeLife()
{
    if (!main_) return;
    lifeState_ = 6;
}

bool LifeTimerDisp::showWinStreak(uint32_t fromCount, uint32_t toCount, bool streakMark)
{
    if (!result_ || fromCount > 3 || toCount > 3) return false;
    resultStart_ = resultShown_ = static_cast<int32_t>(fromCount);
    resultTarget_ = static_cast<int32_t>(toCount);
    if (resultLife_)
        if (Flitmark::CastHandle mark = flitFindCast(resultLife_, "Rensho")) mark->setHidden(streakMark ? 0u : 1u);
    resultState_ = 1;
    return true;
}

void LifeTimerDisp::closeResultLife()
{
    if (!result_) return;
    resultState_ = 6;
}

void LifeTimerDisp::setScore(uint32_t score)
{
    if (!main_) return;
    const uint32_t shown = score > kScoreCap ? kScoreCap : score;
    std::snprintf(scoreText_, sizeof scoreText_, "%08u", shown);
    if (bestScore_)
        if (Flitmark::CastHandle text = flitFindCast(bestScore_, "text"))
            if (Flitmark::ImageCast* image = Flitmark::asImageCast(text.get())) image->setText(scoreText_);
    hide(bestScore_, score == 0);
    hide(newRecord_, true);
}

void LifeTimerDisp::showBestScore()
{
    if (!main_) return;
    popupPlayUnlessCurrent(bestScore_, "in");
    hide(bestScore_, false);
}

void LifeTimerDisp::showTimer()
{
    if (!main_) return;
    hide(timer_, false);
    popupPlayUnlessCurrent(timer_, "loop");
}

void LifeTimerDisp::showNewRecord()
{
    if (!main_) return;
    hide(newRecord_, false);
    popupPlayUnlessCurrent(newRecord_, "loop");
}

bool LifeTimerDisp::isNewRecordShown() const { return newRecord_ && !newRecord_->isHidden(); }

void LifeTimerDisp::openTermination()
{
    if (terminationState_ >= 1 && terminationState_ <= 6) return;
    terminationState_ = 1;
    holdTime_ = 0.0f;
}

void LifeTimerDisp::holdTermination(float frames)
{
    holdTime_ += frames;
    holding_ = true;
}

void LifeTimerDisp::closeTermination()
{
    terminationState_ = 7;
    holdTime_ = 0.0f;
}

} // namespace vyn3GameDisp
