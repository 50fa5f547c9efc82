/*
 * Runs a play's lives against a timer counted in frames and sells continues through the cabinet's
 * platform library. The step method counts the timer down; an expiry takes a life, and losing the
 * last one opens the continue question or ends the play. While dialogOpen is set, step does
 * nothing, and creditStep and answer carry the play until a yes is booked or a no sets playOver.
 * Call beginPlay before the first step, because lives and timer start at 0 and would count as
 * expired.
 */
#include "match/ArcadePlay.h"

#include "online/KestoManager.h"
#include "platform/vyn/Vyn.h"

namespace Nubi::Main {

bool VynArcadePlatform::isFreePlay() { return Credit_isFreePlay(); }
bool VynArcadePlatform::isGameCostEnough(int32_t plays) { return Credit_isGameCostEnough(plays); }
int32_t VynArcadePlatform::credit() { return Credit_getCredit(); }
int32_t VynArcadePlatform::remain() { return Credit_getRemain(); }
int32_t VynArcadePlatform::coinToCredit() { return Credit_getCoinToCredit(); }
bool VynArcadePlatform::timeToClosing(uint32_t* seconds) { return VynSystemSetting_getTimeToClosingTime(seconds); }
bool VynArcadePlatform::continuePlay()
{
    const VynPlayKind kind{playByte, 101};
    const VynPlayRecord record{kind, 1};
    return Sequence_continuePlay(kind, &record, nullptr, 1);
}

// The platform is held by reference and must outlive the rules; the settings are copied, so later
// changes to the caller's struct have no effect.
ArcadeRules::ArcadeRules(ArcadePlatform& platform, const ArcadeSettings& settings)
    : platform_(platform), settings_(settings)
{
    creditsSeen_ = platform_.credit();
    remainSeen_ = platform_.remain();
}

float ArcadeRules::lifeFrames(int32_t minutesPerLife)
{
    if (minutesPerLife <= 0) return 0.0f;
    // Widened before multiplying, since large minute counts overflow 32 bits. 3 minutes give 10800
    // frames; 100 give 360000 and are cut to 356400.
    const uint64_t frames = static_cast<uint64_t>(minutesPerLife) * 3600u;
    return frames > static_cast<uint64_t>(kTimerCap) ? kTimerCap : static_cast<float>(frames);
}

bool closingTimeRefuses(ArcadePlatform& platform, bool onlineServices, uint32_t marginMinutes)
{
    if (!onlineServices) return false;
    uint32_t seconds = 0;
    if (!platform.timeToClosing(&seconds)) return false;
    // In 64 bits: a large margin must not wrap round and let a play start at closing time.
    return static_cast<uint64_t>(seconds) <= static_cast<uint64_t>(marginMinutes) * 60u;
}

bool closingTimeRefusesNow()
{
    VynArcadePlatform platform;
    const GameSettings& settings = kestoGameSettings();
    // A negative margin cast straight to unsigned would become huge and refuse nearly every play,
    // so it counts as 0.
    return closingTimeRefuses(platform, kestoManager != nullptr,
                              static_cast<uint32_t>(settings.closingMarginMinutes < 0 ? 0 : settings.closingMarginMinutes));
}

bool ArcadeRules::closingRefuses() const
{
    return closingTimeRefuses(platform_, settings_.onlineServices, settings_.closingMarginMinutes);
}

void ArcadeRules::beginPlay(int32_t startLives)
{
    lives = startLives < 0 ? 0 : startLives;
    playTimer = lifeFrames(settings_.minutesPerLife);
    timeUp = false;
    playOver = false;
}

ArcadeRules::Event ArcadeRules::step(float speed, bool running)
{
    if (playOver || dialogOpen) return Event::None;
    if (running && playTimer > 0.0f) {
        playTimer -= speed;
        if (playTimer <= 0.0f) playTimer = 0.0f;
    }
    // timeUp makes one expiry count once. It stays set when the last life goes, until a booked
    // continue or beginPlay clears it.
    if (playTimer > 0.0f || timeUp) return Event::None;
    timeUp = true;
    if (lives > 0) --lives;
    ++livesLostToTimer;
    if (lives > 0) {
        playTimer = lifeFrames(settings_.minutesPerLife);
        timeUp = false;
        return Event::LifeLost;
    }
    // Opening the question changes state, so it comes last, after both refusals are ruled out.
    if (settings_.continuesAllowed && !closingRefuses() && openContinueDialog()) return Event::ContinueOffered;
    playOver = true;
    return Event::GameOver;
}

bool ArcadeRules::openContinueDialog()
{
    if (dialogOpen) return false;
    dialogOpen = true;
    creditsPaid = false;
    if ((platform_.isFreePlay() || platform_.isGameCostEnough(1)) && !closingRefuses()) {
        mayContinue = true;
        waitingForCoins = false;
        // Only records that the cost is covered; the charge is made by continuePlay in answer.
        creditsPaid = true;
    } else {
        mayContinue = false;
        waitingForCoins = !closingRefuses();
    }
    creditsSeen_ = platform_.credit();
    remainSeen_ = platform_.remain();
    return true;
}

void ArcadeRules::creditStep()
{
    if (!dialogOpen) return;
    creditsSeen_ = platform_.credit();
    remainSeen_ = platform_.remain();
    // Once covered, the offer stands even if closing time comes within the margin.
    if (creditsPaid) return;
    if (closingRefuses()) {
        waitingForCoins = false;
        mayContinue = false;
        return;
    }
    if (platform_.isFreePlay() || platform_.isGameCostEnough(1)) {
        mayContinue = true;
        waitingForCoins = false;
        creditsPaid = true;
        coinsMissing = -1;
        return;
    }
    mayContinue = false;
    // Unsigned, as the count is shown only for small positive numbers.
    const uint32_t missing = static_cast<uint32_t>(platform_.coinToCredit()) - static_cast<uint32_t>(remainSeen_);
    // With 3 coins per credit and 1 in, this gives 2; a remainder above the price wraps to a huge
    // number and gives -1.
    coinsMissing = missing <= 9 ? static_cast<int32_t>(missing) : -1;
}

ArcadeRules::Event ArcadeRules::answer(bool yes)
{
    if (!dialogOpen) return Event::None;
    if (!yes) {
        waitingForCoins = false;
        dialogOpen = false;
        playOver = true;
        return Event::GameOver;
    }
    if (!creditsPaid || !mayContinue) return Event::None;
    // Booked before lives or timer change, so a refusal leaves both untouched and a later
    // creditStep can offer the continue again.
    if (!platform_.continuePlay()) {
        // Not booked: the credit was not taken, so the question waits for coins again.
        creditsPaid = false;
        mayContinue = false;
        waitingForCoins = !closingRefuses();
        return Event::None;
    }
    dialogOpen = false;
    lives = settings_.livesPerContinue;
    playTimer = lifeFrames(settings_.minutesPerLife);
    timeUp = false;
    ++continueCount;
    return Event::Continued;
}

} // namespace Nubi::Main
