#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

#include "graphic/Flitmark/Handle.h"

class FlitmarkScenePlayer;
class ResFlitmarkProject;
struct ArcadePlayState;

namespace vyn3GameDisp {

// The arcade overlay of a match: the play's lives, the play timer (with a warning under
// ten seconds), the matching icon, the single play's score, the result screen's lives with
// the win-streak mark and the hold-to-quit gauge. Lives and the timer follow the play
// record every frame; the in-game scene starts, stops and polls the rest.
//
// Operations need the layouts they use and do nothing without them, except the
// hold-to-quit gauge, which counts its hold all the same so that a play can always be
// quit; a missing layer or animation counts as finished, so nothing waits on it.
class LifeTimerDisp : public TaskBase {
public:
    static constexpr float kWarningFrames = 600.0f;  // ten seconds
    static constexpr float kRollFrames = 300.0f;     // how far the shown timer moves a frame
    static constexpr float kHoldFrames = 60.0f;      // the quit key held this long confirms quitting
    static constexpr uint32_t kScoreCap = 99999999;
    static constexpr int32_t kSeCountUp = 154;
    static constexpr int32_t kSeWarning = 155;
    static constexpr int32_t kSeCountDown = 156;

    enum Trend : int32_t { kTrendFalling = 0, kTrendWarning = 1, kTrendRising = 2, kTrendSteady = 3 };

    // The lives panel: shown at a count, "in" and its end, then it follows the play's
    // lives (a changed count is animated the next frame), "out" and its end, hidden.
    enum class LifeState : int32_t {
        Hidden = 0, Show = 1, In = 2, Entering = 3, Steady = 4, CountChanged = 5, Close = 6, Closing = 7,
        Open = Steady,  // where the panel goes once it has come in
    };
    // The result screen's lives: the same opening and closing, then one life a step toward
    // the target count until it is reached.
    enum class ResultState : int32_t {
        Hidden = 0, Show = 1, In = 2, Entering = 3, Counting = 4, Counted = 5, Close = 6, Closing = 7,
        Open = Counting,  // where the panel goes once it has come in
    };
    // The hold-to-quit help: "in", its loop, the hold gauge while the quit key is held (back
    // to the loop when let go), confirmed once held long enough, "out", hidden.
    enum class TerminationState : int32_t {
        Hidden = 0, In = 1, Entering = 2, Loop = 3, Hold = 4, Holding = 5, Confirmed = 6, Close = 7, Closing = 8,
    };

    // A root task of group 3 over the play record (the score-attack layout for a single
    // play).
    explicit LifeTimerDisp(bool scoreAttack, ArcadePlayState* play = nullptr);
    // Stops the warning sound.
    ~LifeTimerDisp() override;

    void update() override;

    // Lives: shown at the current count, back in from the result's count (continue),
    // closed.
    void showLife();
    void restartLife();
    void closeLife();

    // The result screen's lives from `fromCount` to `toCount` (0-3 each), one life a step,
    // with the streak mark when the life went to the win-streak limit. False without the
    // layout or with a count above 3.
    bool showWinStreak(uint32_t fromCount, uint32_t toCount, bool streakMark);
    void closeResultLife();
    bool isResultLifeBusy() const { return resultState_ >= ResultState::Show && resultState_ <= ResultState::Counting; }

    // The single play's best score (eight digits, at most 99999999; 0 hides it).
    void setScore(uint32_t score);
    void showBestScore();
    // The single play's new-record banner (hidden again by setScore).
    void showNewRecord();
    bool isNewRecordShown() const;

    void enableTimer() { timerActive_ = true; }
    // Show the timer panel (the single play's).
    void showTimer();
    void enableMatchIcon() { matchIconActive_ = true; }
    void enableTermination() { terminationActive_ = true; }

    // Hold-to-quit: opened while play time runs, held a frame at a time, confirmed once
    // the hold time reaches 60 frames, closed.
    void openTermination();
    void holdTermination(float frames);
    bool isTerminationConfirmed() const { return terminationState_ == TerminationState::Confirmed; }
    void closeTermination();

    // For tests and the scene: the states and what is shown.
    bool hasLayouts() const { return main_ && result_ && termination_; }
    LifeState lifeState() const { return lifeState_; }
    ResultState resultState() const { return resultState_; }
    int32_t resultShownCount() const { return resultShown_; }
    TerminationState terminationState() const { return terminationState_; }
    // The help is up and not closing.
    bool isTerminationOpen() const
    {
        return terminationState_ >= TerminationState::In && terminationState_ <= TerminationState::Confirmed;
    }
    float holdTime() const { return holdTime_; }
    float shownTimer() const { return shownTimer_; }
    int32_t trend() const { return trend_; }
    int32_t warningSound() const { return warningSe_; }
    // Minutes and seconds the timer digits show.
    int32_t shownMinutes() const { return shownMinutes_; }
    int32_t shownSeconds() const { return shownSeconds_; }
    const char* scoreText() const { return scoreText_; }
    FlitmarkScenePlayer* mainPlayer() const { return main_; }
    FlitmarkScenePlayer* resultPlayer() const { return result_; }
    FlitmarkScenePlayer* terminationPlayer() const { return termination_; }

private:
    void stepLife();
    void stepResult();
    void stepTimer();
    void stepMatchIcon();
    void stepTermination();
    void stopWarningSound();
    // Show the help's picture of the device the menu player last played with.
    void followInputDevice();

    ArcadePlayState& play_;
    ResFlitmarkProject* project_ = nullptr;
    FlitmarkScenePlayer* main_ = nullptr;
    FlitmarkScenePlayer* result_ = nullptr;
    FlitmarkScenePlayer* termination_ = nullptr;
    Flitmark::LayerHandle life_;
    Flitmark::LayerHandle resultLife_;
    Flitmark::LayerHandle timer_;
    Flitmark::CastHandle digits_[4];  // seconds units, seconds tens, minutes units, minutes tens
    Flitmark::LayerHandle matchIcon_;
    Flitmark::LayerHandle matchStop_;
    Flitmark::LayerHandle help_;
    Flitmark::CastHandle helpPad_;
    Flitmark::CastHandle helpKeys_;
    uint8_t helpKeysShown_ = 2;  // 1 the keyboard's picture, 0 the pad's, 2 before the first choice
    Flitmark::LayerHandle bestScore_;
    Flitmark::LayerHandle newRecord_;

    LifeState lifeState_ = LifeState::In;
    ResultState resultState_ = ResultState::Hidden;
    int32_t resultStart_ = 0;
    int32_t resultTarget_ = 0;
    int32_t resultShown_ = 0;
    int32_t trend_ = kTrendSteady;
    int32_t previousTrend_ = kTrendSteady;
    TerminationState terminationState_ = TerminationState::Hidden;
    float holdTime_ = 0.0f;
    bool holding_ = false;
    int32_t lives_ = 0;
    int32_t previousLives_ = 0;
    float timerValue_ = 0.0f;
    float previousTimer_ = 0.0f;
    float shownTimer_ = 0.0f;
    bool lifeActive_ = false;
    bool timerActive_ = false;
    bool matchIconActive_ = false;
    bool terminationActive_ = false;
    int32_t warningSe_ = -1;
    int32_t shownMinutes_ = 0;
    int32_t shownSeconds_ = 0;
    char scoreText_[16] = {};
};

} // namespace vyn3GameDisp

