/*
 * Runs the cabinet's panels for lives, play timer, match icon, result lives and hold-to-quit help.
 * The constructor finds the layers by name and hides them; after that, most operations only set a
 * state, and update() carries it on by one step a frame, waiting for an animation to end where the
 * next state depends on it. Lives and timer are read from play_ and compared with the last frame's
 * values to choose what plays. The result count is shared: the life panel reopens with the number
 * the result panel last showed.
 */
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
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"

#include <cstdio>

namespace vyn3GameDisp {

namespace {

constexpr char kArchive[] = "nubi/vyn3_life_and_timer/vyn3_life_and_timer.narc";

// A missing layer counts as finished, so the state machines move on instead of waiting for an
// animation that cannot end.
bool done(const Flitmark::LayerHandle& layer) { return !layer || menuLayerPlayDone(*layer); }

void hide(const Flitmark::LayerHandle& layer, bool hidden)
{
    if (layer) layer->setHidden(hidden);
}

// "life_N" and "life_NtoM" (counts 0-3).
void playCount(const Flitmark::LayerHandle& layer, int32_t count)
{
    char name[24];
    std::snprintf(name, sizeof name, "life_%d", count);
    popupPlayUnlessCurrent(layer, name);
}

void playChange(const Flitmark::LayerHandle& layer, int32_t from, int32_t to)
{
    // Holds two int32_t values of any size: 5 + 11 + 2 + 11 characters and the terminator make 30.
    char name[32];
    std::snprintf(name, sizeof name, "life_%dto%d", from, to);
    popupPlayUnlessCurrent(layer, name);
}

} // namespace

// Without a play of its own the display follows the global arcadePlayState. The score attack uses
// another scene of the same project, and only there are the best-score and new-record layers
// looked up; otherwise their handles stay empty and hide() passes over them.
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
    if (help_) {
        helpPad_ = flitFindCast(help_, "help");
        helpKeys_ = flitFindCast(help_, "help_keys");
    }
    for (const Flitmark::LayerHandle* layer : {&life_, &timer_, &matchIcon_, &matchStop_, &resultLife_, &help_,
                                               &bestScore_, &newRecord_})
        hide(*layer, true);

    // Current and previous values start equal, so the first step reports a change only if the play
    // has moved on since. The shown timer starts on the value too, with no roll up from zero.
    lives_ = previousLives_ = play_.lives;
    const float timer = play_.playTimer < 0.0f ? 0.0f : play_.playTimer;
    timerValue_ = previousTimer_ = shownTimer_ = timer;
}

LifeTimerDisp::~LifeTimerDisp()
{
    // The warning sound is stopped first, as its handle goes with this object. The layer and cast
    // handles are let go before the players they were found in, and the project the players were
    // made from is deleted last.
    stopWarningSound();
    for (Flitmark::LayerHandle* layer : {&life_, &timer_, &matchIcon_, &matchStop_, &resultLife_, &help_,
                                         &bestScore_, &newRecord_})
        layer->reset();
    for (Flitmark::CastHandle& digit : digits_) digit.reset();
    helpPad_.reset();
    helpKeys_.reset();
    delete main_;
    delete result_;
    delete termination_;
    delete project_;
}

void LifeTimerDisp::followInputDevice()
{
    // The device is asked every frame, but the pictures are touched only when the answer differs
    // from the one last applied.
    const uint8_t keys = ::Input::menuPlayerDevice() == ::Input::InputDevice::Keys ? 1 : 0;
    if (keys == helpKeysShown_ || !helpPad_ || !helpKeys_) return;
    // Both pictures follow the help's animations; only the one of the device is seen.
    helpPad_->setHidden(keys);
    helpKeys_->setHidden(keys ? 0u : 1u);
    helpKeysShown_ = keys;
}

void LifeTimerDisp::stopWarningSound()
{
    // -1 means that no warning is playing, which makes repeated calls harmless: stepTimer calls
    // this on each frame outside the warning.
    if (warningSe_ != -1 && soundSystem) soundSystem->stopSe(warningSe_);
    warningSe_ = -1;
}

// [SECTION] Per frame

void LifeTimerDisp::update()
{
    // The hold-to-quit gauge runs even without its layout: quitting must stay possible.
    if (terminationActive_) stepTermination();
    // A hold counts for one update only. The caller must call holdTermination again before the
    // next one, or the gauge falls back to its loop.
    holding_ = false;
    if (!hasLayouts()) return;
    main_->updateScene();
    result_->updateScene();
    termination_->updateScene();
    followInputDevice();
    if (lifeActive_) stepLife();
    stepResult();
    if (timerActive_) stepTimer();
    if (matchIconActive_) stepMatchIcon();
}

// The opening and closing steps the life and result layers share: shown at `count`, "in",
// until it ends (then the panel's own work), "out", until it ends (then hidden).
// False for the other states, which are the caller's.
template <typename State>
static bool stepInOut(const Flitmark::LayerHandle& layer, State& state, int32_t count)
{
    // One state is handled per call, so going from Show to Open takes at least three calls: the
    // count, the start of "in", and the wait for its end.
    switch (state) {
    case State::Show:
        hide(layer, false);
        playCount(layer, count);
        state = State::In;
        return true;
    case State::In:
        popupPlayUnlessCurrent(layer, "in");
        state = State::Entering;
        return true;
    case State::Entering:
        if (done(layer)) state = State::Open;
        return true;
    case State::Close:
        popupPlayUnlessCurrent(layer, "out");
        state = State::Closing;
        return true;
    case State::Closing:
        if (!done(layer)) return true;
        hide(layer, true);
        state = State::Hidden;
        return true;
    default:
        return false;
    }
}

void LifeTimerDisp::stepLife()
{
    previousLives_ = lives_;
    lives_ = play_.lives;
    // Only a steady panel reacts to a change. One that comes during the opening is not animated,
    // because previousLives_ moves on every step; the steady state then shows the current count.
    if (lifeState_ == LifeState::Steady && lives_ != previousLives_) lifeState_ = LifeState::CountChanged;
    // The panel opens on the result's count, so lives brought back after a result carry on from
    // the number seen there.
    if (stepInOut(life_, lifeState_, resultShown_)) return;
    if (lifeState_ == LifeState::Steady) {
        if (done(life_)) playCount(life_, lives_);
    } else if (lifeState_ == LifeState::CountChanged) {
        // A loss has its own transition, a gain does not: 3 to 2 plays "life_3to2" and, once that
        // ends, "life_2", while 2 to 3 plays "life_3" at once.
        if (lives_ > previousLives_) playCount(life_, lives_);
        else if (lives_ < previousLives_) playChange(life_, previousLives_, lives_);
        lifeState_ = LifeState::Steady;
    }
}

void LifeTimerDisp::stepResult()
{
    if (stepInOut(resultLife_, resultState_, resultShown_)) return;
    // One life a step, each when the last change has ended, until the target is reached.
    if (resultState_ != ResultState::Counting || !done(resultLife_)) return;
    // Equal counts end here without a sound or a change.
    if (resultShown_ == resultTarget_) {
        resultState_ = ResultState::Counted;
        return;
    }
    // From 3 to 1 this plays "life_3to2", then "life_2to1", each with the count-down sound; the
    // step after the last animation finds the target reached.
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
    // The trend compares this frame with the last, so the warning needs a timer that is falling as
    // well as low. A timer that stands still or gains time drops out of it, even below
    // kWarningFrames.
    if (timerValue_ == previousTimer_) trend_ = kTrendSteady;
    else if (timerValue_ < previousTimer_) trend_ = timerValue_ < kWarningFrames ? kTrendWarning : kTrendFalling;
    else trend_ = kTrendRising;

    if (trend_ == kTrendWarning) {
        // The sound starts only on the frame that enters the warning, and its handle is kept so
        // that leaving the warning can stop it.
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
        // Upward the roll stops at the value and does not pass it.
        shownTimer_ = shownTimer_ + kRollFrames > timerValue_ ? timerValue_ : shownTimer_ + kRollFrames;
    }

    // Sixty timer units make a second: 5400 gives 90 seconds, shown as 01:30, with the digits
    // stored from the right as 0, 3, 1, 0.
    const uint32_t seconds = static_cast<uint32_t>(shownTimer_) / 60u;
    // Minutes stop at 99, from 5940 seconds on, because there are only two digits for them.
    shownMinutes_ = seconds >= 5940u ? 99 : static_cast<int32_t>(seconds / 60u);
    shownSeconds_ = static_cast<int32_t>(seconds % 60u);
    popupSetImageCell(digits_[0], shownSeconds_ % 10);
    popupSetImageCell(digits_[1], shownSeconds_ / 10);
    popupSetImageCell(digits_[2], shownMinutes_ % 10);
    popupSetImageCell(digits_[3], shownMinutes_ / 10);
}

void LifeTimerDisp::stepMatchIcon()
{
    // Exactly one of the two icons is visible. The active one needs a running play that is not
    // single mode and a network manager that has left its idle phase.
    const bool active = play_.hasFlag(ArcadePlayState::kPlayActive) && !play_.hasFlag(ArcadePlayState::kSingleMode) &&
                        networkManager && networkManager->phase != NetworkManager::kPhaseIdle;
    hide(matchIcon_, !active);
    hide(matchStop_, active);
    popupPlayUnlessCurrent(active ? matchIcon_ : matchStop_, "loop");
}

void LifeTimerDisp::stepTermination()
{
    // Tested before the switch, so letting go leaves the hold in the same step. A confirmed hold
    // is not undone by it.
    if ((terminationState_ == TerminationState::Hold || terminationState_ == TerminationState::Holding) && !holding_)
        terminationState_ = TerminationState::Loop;
    switch (terminationState_) {
    case TerminationState::In:
        popupPlayUnlessCurrent(help_, "in");
        hide(help_, false);
        terminationState_ = TerminationState::Entering;
        break;
    case TerminationState::Entering:
        if (done(help_)) terminationState_ = TerminationState::Loop;
        break;
    case TerminationState::Loop:
        popupPlayUnlessCurrent(help_, "loop");
        if (holding_) terminationState_ = TerminationState::Hold;
        break;
    case TerminationState::Hold:
        popupPlayUnlessCurrent(help_, "hold");
        terminationState_ = TerminationState::Holding;
        break;
    case TerminationState::Holding:
        if (help_) {
            const float end = help_->endFrame();
            // The help's animation serves as the gauge: its frame follows the hold time, so half
            // of kHoldFrames shows the middle of the animation, and a longer hold stays on the
            // last frame.
            const float frame = end * holdTime_ / kHoldFrames;
            help_->setFrame(frame < end ? frame : end);
        }
        if (holdTime_ >= kHoldFrames) terminationState_ = TerminationState::Confirmed;
        break;
    // Stays confirmed until closeTermination, so the caller can read it on a later frame.
    case TerminationState::Confirmed:
        break;
    case TerminationState::Close:
        popupPlayUnlessCurrent(help_, "out");
        terminationState_ = TerminationState::Closing;
        break;
    case TerminationState::Closing:
        if (!done(help_)) break;
        hide(help_, true);
        terminationState_ = TerminationState::Hidden;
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
    lifeState_ = LifeState::Steady;
}

void LifeTimerDisp::restartLife()
{
    if (!main_) return;
    // Takes effect in stepLife, which runs only once showLife has made the panel active.
    lifeState_ = LifeState::Show;
}

void LifeTimerDisp::closeLife()
{
    if (!main_) return;
    lifeState_ = LifeState::Close;
}

bool LifeTimerDisp::showWinStreak(uint32_t fromCount, uint32_t toCount, bool streakMark)
{
    // A refused call leaves a count already under way as it was.
    if (!result_ || fromCount > 3 || toCount > 3) return false;
    resultStart_ = resultShown_ = static_cast<int32_t>(fromCount);
    resultTarget_ = static_cast<int32_t>(toCount);
    if (resultLife_)
        if (Flitmark::CastHandle mark = flitFindCast(resultLife_, "Rensho")) mark->setHidden(streakMark ? 0u : 1u);
    resultState_ = ResultState::Show;
    return true;
}

void LifeTimerDisp::closeResultLife()
{
    if (!result_) return;
    resultState_ = ResultState::Close;
}

void LifeTimerDisp::setScore(uint32_t score)
{
    if (!main_) return;
    // The score is capped before it is printed with leading zeros: 1250 becomes "00001250".
    const uint32_t shown = score > kScoreCap ? kScoreCap : score;
    std::snprintf(scoreText_, sizeof scoreText_, "%08u", shown);
    if (bestScore_)
        if (Flitmark::CastHandle text = flitFindCast(bestScore_, "text"))
            if (Flitmark::ImageCast* image = Flitmark::asImageCast(text.get())) image->setText(scoreText_);
    hide(bestScore_, score == 0);
    // Each new score puts out the new-record mark, so showNewRecord has to come after setScore.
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
    // This only makes the layer visible; the digits and the warning move only while timerActive_
    // is set.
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
    // The cabinet calls this on each frame in which quitting is possible. Starting over each time
    // would replay "in" and set the hold time back to zero.
    if (isTerminationOpen()) return;
    terminationState_ = TerminationState::In;
    holdTime_ = 0.0f;
}

void LifeTimerDisp::holdTermination(float frames)
{
    // The caller gives the frames passed, so the hold lasts as long at any frame rate.
    holdTime_ += frames;
    holding_ = true;
}

void LifeTimerDisp::closeTermination()
{
    // The next step plays "out", and the help is hidden once that has ended.
    terminationState_ = TerminationState::Close;
    holdTime_ = 0.0f;
}

} // namespace vyn3GameDisp
