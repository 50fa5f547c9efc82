#pragma once

#include <cstdint>

// Credits, continue, lives and the play timer of an arcade play while a match runs. The
// cabinet's platform library is reached through `ArcadePlatform`; the credit dialog and the
// life-and-timer display are kept as the few states this logic reads and writes.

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
};

// The cabinet's platform library.
class VynArcadePlatform : public ArcadePlatform {
public:
    explicit VynArcadePlatform(uint8_t play = 0) : playByte(play) {}
    bool isFreePlay() override;
    bool isGameCostEnough(int32_t plays) override;
    int32_t credit() override;
    int32_t remain() override;
    int32_t coinToCredit() override;
    bool timeToClosing(uint32_t* seconds) override;
    bool continuePlay() override;

private:
    uint8_t playByte;  // the play byte of the game settings
};

// New plays are refused near closing time: with the online services up, when the platform
// reports a time to closing of at most the margin.
bool closingTimeRefuses(ArcadePlatform& platform, bool onlineServices, uint32_t marginMinutes);
// The same over the platform library, the online-service manager and its game settings.
bool closingTimeRefusesNow();

struct ArcadeSettings {
    int32_t minutesPerLife = 3;
    int32_t livesPerContinue = 3;
    bool continuesAllowed = true;
    uint32_t closingMarginMinutes = 10;
    bool onlineServices = true;   // the closing-time check only applies with the online services
};

class ArcadeRules {
public:
    static constexpr float kTimerCap = 356400.0f;

    enum class Event { None, LifeLost, ContinueOffered, Continued, GameOver };

    ArcadeRules(ArcadePlatform& platform, const ArcadeSettings& settings);

    // A life's play time in frames, at most kTimerCap.
    static float lifeFrames(int32_t minutesPerLife);

    // New plays are refused near closing time.
    bool closingRefuses() const;

    // Start of a play: lives and a full timer.
    void beginPlay(int32_t lives);

    // One frame: the timer runs by `speed` while `running`; on expiry a life is lost and,
    // with none left, a continue is offered or the play ends.
    Event step(float speed, bool running);

    // Opens the continue question; false when it cannot open.
    bool openContinueDialog();
    // Watches the credits while the question is open (pays when the credit is there).
    void creditStep();
    // The player's answer. Yes is taken only when the continue was paid for and the platform
    // accepted it; otherwise the question stays open, waiting for coins.
    Event answer(bool yes);
    // The countdown of the question ran out: the answer is no.
    Event countdownExpired() { return answer(false); }

    int32_t lives = 0;
    float playTimer = 0.0f;
    bool timeUp = false;
    bool playOver = false;
    bool dialogOpen = false;
    bool creditsPaid = false;
    bool mayContinue = false;
    bool waitingForCoins = false;
    int32_t coinsMissing = -1;      // shown while waiting, when 9 or fewer
    int32_t continueCount = 0;
    int32_t livesLostToTimer = 0;

private:
    ArcadePlatform& platform_;
    ArcadeSettings settings_;
    int32_t creditsSeen_ = 0;
    int32_t remainSeen_ = 0;
};

} // namespace Nubi::Main
