#pragma once

#include "online/ArcadePlayState.h"
#include "online/MatchSettings.h"
#include "online/OperatorSettings.h"

#include <cstdint>

// Credits, continue, lives and the play timer of an arcade play while a match runs. The
// cabinet's platform library is reached through `ArcadePlatform`; the continue question's
// countdown through `ContinueClock` (the system display's countdown in the match); the
// questions themselves and the hold-to-quit gauge are the cabinet's overlays, which the
// in-game scene drives.

namespace Nubi::Main {

class ArcadePlatform {
public:
    virtual ~ArcadePlatform() = default;
    virtual bool isFreePlay() = 0;
    virtual bool isGameCostEnough(int32_t plays) = 0;
    virtual int32_t credit() = 0;
    virtual int32_t remain() = 0;
    virtual int32_t coinToCredit() = 0;
    // Seconds to the closing time of day; false when none is set.
    virtual bool timeToClosing(uint32_t* seconds) = 0;
    // Book and charge a continue; false when the platform refuses it.
    virtual bool continuePlay() = 0;
    // The electronic-money window covers the screen.
    virtual bool isEmoneyWindowOpen() { return false; }
};

// The cabinet's platform library. A continue is booked with the play byte given here, or
// without one with the play byte of the game settings in force.
class VynArcadePlatform : public ArcadePlatform {
public:
    VynArcadePlatform() = default;
    explicit VynArcadePlatform(uint8_t play) : playByte(play) {}
    bool isFreePlay() override;
    bool isGameCostEnough(int32_t plays) override;
    int32_t credit() override;
    int32_t remain() override;
    int32_t coinToCredit() override;
    bool timeToClosing(uint32_t* seconds) override;
    bool continuePlay() override;
    bool isEmoneyWindowOpen() override;

private:
    int32_t playByte = -1;  // -1: the game settings' play byte
};

// The countdown of the continue question. Without one the rules count frames themselves.
class ContinueClock {
public:
    virtual ~ContinueClock() = default;
    // Start (or start again) from `seconds`.
    virtual void restart(int32_t seconds) = 0;
    virtual void setPaused(bool paused) = 0;
    // The countdown has run out while the question still waits for a choice: a button
    // already pressed stands, even when its press ends on the last second.
    virtual bool isTimeUp() const = 0;
    // The question is gone: take the countdown away.
    virtual void close() = 0;
    // The countdown ran out: the question's window chooses no itself, as a player would,
    // and that answer comes back through `ArcadeRules::select`. False when no window can
    // (the rules then answer no at once).
    virtual bool chooseNo() = 0;
};

// New plays are refused near closing time: with the online services up, when the platform
// reports a time to closing of at most the margin.
bool closingTimeRefuses(ArcadePlatform& platform, bool onlineServices, uint32_t marginMinutes);
// The same over the platform library, the online-service manager and its game settings.
bool closingTimeRefusesNow();

// The operator's game assignments as the match uses them; the defaults are the operator
// settings' defaults.
struct ArcadeSettings {
    int32_t minutesPerLife = int32_t(OperatorSettings{}.playMinutes);
    int32_t livesPerContinue = int32_t(OperatorSettings{}.livesOnContinue);
    bool continuesAllowed = OperatorSettings{}.continueEnabled != 0;
    uint32_t closingMarginMinutes = 10;
    bool onlineServices = true;   // the closing-time check only applies with the online services
    int32_t matchCountLimit = 0;  // consecutive counted wins that cost a life (0: none)

    // The settings in force: the operator's record, the play's match-count limit and the
    // online services' closing margin.
    static ArcadeSettings current();
};

class ArcadeRules {
public:
    static constexpr float kTimerCap = 356400.0f;
    static constexpr float kSingleModeFrames = 21600.0f;  // six minutes
    static constexpr int32_t kSingleModeLives = 3;
    static constexpr int32_t kCountdownSeconds = 20;  // the continue question's countdown
    static constexpr int32_t kCountdownFrames = kCountdownSeconds * 60;
    static constexpr uint32_t kScoreCap = 99999999;
    static constexpr uint32_t kCountCap = 999;

    enum class Event { None, LifeLost, ContinueOffered, Continued, GameOver, TimeUp, SingleContinued, QuitAsked };

    // The modes a play is sold in.
    enum class Mode { Nationwide, InShop, Single };

    // The answer of a question (the dialog's own values).
    static constexpr int kAnswerYes = 0;
    static constexpr int kAnswerNo = 1;
    static constexpr int kAnswerNone = 3;

    // Rules over `play`, the one record of the play in progress (its lives, timer, score
    // pairs, win streak, rule, saved entry, play counters and flags live there).
    ArcadeRules(ArcadePlatform& platform, const ArcadeSettings& settings, ArcadePlayState& play = arcadePlayState);

    const ArcadeSettings& settings() const { return settings_; }

    // A life's play time in frames, at most kTimerCap.
    static float lifeFrames(int32_t minutesPerLife);

    // New plays are refused near closing time.
    bool closingRefuses() const;

    // Start of a play: lives and a full timer (single mode: its three lives and six minutes).
    void beginPlay(int32_t lives, Mode mode = Mode::Nationwide);
    bool singleMode() const { return mode_ == Mode::Single; }
    bool inShop() const { return mode_ == Mode::InShop; }
    // The mode code written into the card player's record at the first game of a scene.
    uint8_t modeCode() const;

    // The frame's look at the play timer, before it counts. Nationwide and in-shop: on
    // expiry a life is lost and, with none left, a continue is offered or the play ends.
    // Single mode: expiry reports TimeUp once.
    Event checkTimer();
    // The frame's count, after everything else the frame decided: the timer runs by `speed`
    // when `running` (and the play does not hold it), never below 0.
    void countTimer(float speed, bool running);
    // Both in a frame's order: an expiry is seen on the frame after the timer reached 0.
    Event step(float speed, bool running)
    {
        const Event e = checkTimer();
        countTimer(speed, running);
        return e;
    }

    // Opens the continue question; false when it cannot open.
    bool openContinueDialog();
    // One frame of the open question: watches the credits and the countdown, and takes a
    // selected answer unless the electronic-money window covers it. An answer selected by
    // the time the countdown runs out is taken before the countdown can answer no.
    Event creditStep();
    // The player picks an answer; it is taken by the next credit step.
    void select(bool yes) { pendingAnswer_ = yes ? kAnswerYes : kAnswerNo; }
    // The player's answer, taken at once. Yes is taken only when the continue was paid for
    // and the platform accepted it; otherwise the question stays open, waiting for coins
    // (after a booking the platform refused, with its countdown started again).
    // A continue of lives (Continued) is then bought but not yet given: the play stands
    // while the display counts the new lives up, and `giveContinue` hands them over after.
    Event answer(bool yes);
    // The bought continue of lives takes effect: its lives, a fresh timer, the best pair
    // kept, and the play marked continued and searching again.
    void giveContinue();
    // The countdown of the question ran out: the answer is no.
    Event countdownExpired() { return answer(false); }

    // The single-mode restart after a continue: fresh lives and timer, best pair kept.
    void restartSingle();
    // A game of the single mode was lost.
    void loseSingleGame();
    // Scores of the game that just ended (capped).
    void setCurrent(uint32_t score, uint32_t count);
    // The end of a network match: a draw-limit loss, or the set's result.
    void drawLimitReached();
    // Won: whether the play goes on without losing a life.
    bool networkSetDecided(bool won);

    // Hold-to-quit: QuitAsked once, when the gauge of the life-and-timer display has been
    // held long enough while play time runs and no question is open.
    Event quitStep(bool playTimeRunning, bool holdConfirmed);
    // The answer to the quit question (yes ends the play).
    Event answerQuit(bool yes);
    // The question is dropped without an answer.
    void closeQuit() { quitDialogOpen = false; }

    // The play record this play writes (see the constructor).
    ArcadePlayState& play;
    int32_t& lives;
    float& playTimer;
    bool timeUp = false;
    bool playOver = false;
    bool dialogOpen = false;
    int32_t dialogKind = 0;         // 0 a continue of lives, 1 a continue of the single mode
    bool creditsPaid = false;
    bool mayContinue = false;       // a yes would be taken now; without it the question refuses yes
    bool waitingForCoins = false;
    bool dialogVisible = true;      // false while the e-money window covers it
    int32_t countdown = -1;         // frames left of the question's countdown (-1: none)
    int32_t coinsMissing = -1;      // shown while waiting, when 9 or fewer
    int32_t continueCount = 0;
    // A continue of lives is bought and waits to be given (see `giveContinue`).
    bool continueBought = false;
    // The five play counters of the play's statistics.
    uint32_t& livesLostToTimer;
    uint32_t& livesLostByDefeat;
    uint32_t& livesLostToDrawLimit;
    uint32_t& streaksAtLimit;
    uint32_t& playsQuit;
    // The score-attack pairs: best of the play, and the current game's.
    uint32_t& bestScore;
    uint32_t& bestCount;
    uint32_t& currentScore;
    uint32_t& currentCount;
    uint32_t& winStreak;
    // The play's rating value that the operator's rematch limit bounds (a play again in the
    // same scene is refused above it, except in the in-shop mode).
    uint16_t& rematchRating;
    int32_t& rule;
    bool matching = false;          // the internet matching looks for an opponent
    MatchEntry& entry;              // the player's match entry, copied at the first game
    bool quitDialogOpen = false;
    // The continue question's countdown; null: frames counted here.
    ContinueClock* clock = nullptr;

private:
    void keepBest();
    // A continue was booked: the play so far is counted as it stood.
    void bookContinue();
    // The play is marked continued, with one more credit.
    void markContinued();

    ArcadePlatform& platform_;
    ArcadeSettings settings_;
    Mode mode_ = Mode::Nationwide;
    int32_t creditsSeen_ = 0;
    int32_t remainSeen_ = 0;
    int pendingAnswer_ = kAnswerNone;
};

} // namespace Nubi::Main
