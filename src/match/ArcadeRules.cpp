#include "match/ArcadeRules.h"

#include "online/BackupRecords.h"
#include "online/KestoManager.h"
#include "platform/vyn/Vyn.h"

#include <algorithm>
#include <cstdint>

namespace Nubi::Main {

bool VynArcadePlatform::isFreePlay() { return Credit_isFreePlay(); }
bool VynArcadePlatform::isGameCostEnough(int32_t plays) { return Credit_isGameCostEnough(plays); }
int32_t VynArcadePlatform::credit() { return Credit_getCredit(); }
int32_t VynArcadePlatform::remain() { return Credit_getRemain(); }
int32_t VynArcadePlatform::coinToCredit() { return Credit_getCoinToCredit(); }
bool VynArcadePlatform::timeToClosing(uint32_t* seconds) { return VynSystemSetting_getTimeToClosingTime(seconds); }
bool VynArcadePlatform::isEmoneyWindowOpen() { return Emoney_isOpenMainWindow(); }
bool VynArcadePlatform::continuePlay()
{
    const uint8_t play = playByte >= 0 ? static_cast<uint8_t>(playByte) : currentGameSettings().platformAccounting;
    const VynPlayKind kind{play, 101};
    const VynPlayRecord record{kind, 1};
    return Sequence_continuePlay(kind, &record, nullptr, 1);
}

ArcadeSettings ArcadeSettings::current()
{
    ArcadeSettings s;
    // The stored operator values are read as they come: any size gives a timer the display
    // can hold (lifeFrames caps it) and one to three lives, as at the start of a play.
    s.minutesPerLife = int32_t(std::min<uint32_t>(operatorSettings.playMinutes, INT32_MAX));
    s.livesPerContinue = int32_t(std::clamp<uint32_t>(operatorSettings.livesOnContinue, 1, ArcadePlayState::kMaxLives));
    s.continuesAllowed = operatorSettings.continueEnabled != 0;
    const GameSettings& game = currentGameSettings();
    s.closingMarginMinutes = uint32_t(game.closeMinutesPlay < 0 ? 0 : game.closeMinutesPlay);
    s.onlineServices = kestoManager != nullptr;
    s.matchCountLimit = getMatchCountLimit();
    return s;
}

ArcadeRules::ArcadeRules(ArcadePlatform& platform, const ArcadeSettings& settings, ArcadePlayState& playState)
    : play(playState), lives(playState.lives), playTimer(playState.playTimer),
      livesLostToTimer(playState.stats.playCounters[0]), livesLostByDefeat(playState.stats.playCounters[1]),
      livesLostToDrawLimit(playState.stats.playCounters[2]), streaksAtLimit(playState.stats.playCounters[3]),
      playsQuit(playState.stats.playCounters[4]), bestScore(playState.saBestScore), bestCount(playState.saBestWins),
      currentScore(playState.saScore), currentCount(playState.saWins), winStreak(playState.winStreak),
      rematchRating(playState.onlineResultValue), rule(playState.rule), entry(playState.savedEntry),
      platform_(platform), settings_(settings)
{
    creditsSeen_ = platform_.credit();
    remainSeen_ = platform_.remain();
}

float ArcadeRules::lifeFrames(int32_t minutesPerLife)
{
    if (minutesPerLife <= 0) return 0.0f;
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
    const GameSettings& settings = currentGameSettings();
    return closingTimeRefuses(platform, kestoManager != nullptr,
                              static_cast<uint32_t>(settings.closeMinutesPlay < 0 ? 0 : settings.closeMinutesPlay));
}

bool ArcadeRules::closingRefuses() const
{
    return closingTimeRefuses(platform_, settings_.onlineServices, settings_.closingMarginMinutes);
}

uint8_t ArcadeRules::modeCode() const
{
    const uint8_t code = mode_ == Mode::Single ? 6 : (mode_ == Mode::InShop ? 4 : 2);
    return static_cast<uint8_t>(code + (rule == 1 ? 0 : 1));
}

void ArcadeRules::beginPlay(int32_t startLives, Mode mode)
{
    mode_ = mode;
    lives = startLives < 0 ? 0 : startLives;
    playTimer = mode == Mode::Single ? kSingleModeFrames : lifeFrames(settings_.minutesPerLife);
    matching = mode != Mode::Single;
    timeUp = false;
    playOver = false;
    continueBought = false;
}

ArcadeRules::Event ArcadeRules::checkTimer()
{
    if (playOver || playTimer > 0.0f || timeUp) return Event::None;
    timeUp = true;
    // The single mode's time is the whole play: the scene finishes the game.
    if (mode_ == Mode::Single) return Event::TimeUp;
    if (lives > 0) --lives;
    ++livesLostToTimer;
    if (lives > 0) {
        playTimer = lifeFrames(settings_.minutesPerLife);
        timeUp = false;
        // The server hears that the card player still plays.
        if (kestoManager) kestoManager->sendHeartbeat(play.cardPlayer);
        return Event::LifeLost;
    }
    // A question already up keeps the play as it is.
    if (dialogOpen) return Event::LifeLost;
    matching = false;
    if (settings_.continuesAllowed && !closingRefuses() && openContinueDialog()) return Event::ContinueOffered;
    playOver = true;
    return Event::GameOver;
}

void ArcadeRules::countTimer(float speed, bool running)
{
    if (running && playTimer > 0.0f) play.setFlag(ArcadePlayState::kTimerRunning, true);
    if (play.hasFlag(ArcadePlayState::kTimerRunning) && !play.hasFlag(ArcadePlayState::kTimerHeld)) {
        playTimer -= speed;
        if (playTimer <= 0.0f) playTimer = 0.0f;
    }
    play.setFlag(ArcadePlayState::kTimerRunning, false);
    play.setFlag(ArcadePlayState::kTimerHeld, false);
}

bool ArcadeRules::openContinueDialog()
{
    if (dialogOpen) return false;
    dialogOpen = true;
    dialogKind = mode_ == Mode::Single ? 1 : 0;
    dialogVisible = true;
    countdown = kCountdownFrames;
    if (clock) clock->restart(kCountdownSeconds);
    pendingAnswer_ = kAnswerNone;
    creditsPaid = false;
    if ((platform_.isFreePlay() || platform_.isGameCostEnough(1)) && !closingRefuses()) {
        mayContinue = true;
        waitingForCoins = false;
        creditsPaid = true;
    } else {
        mayContinue = false;
        waitingForCoins = !closingRefuses();
    }
    creditsSeen_ = platform_.credit();
    remainSeen_ = platform_.remain();
    return true;
}

ArcadeRules::Event ArcadeRules::creditStep()
{
    if (!dialogOpen) return Event::None;
    const int32_t credits = platform_.credit();
    const int32_t remain = platform_.remain();
    if (credits != creditsSeen_ || remain != remainSeen_) {
        // A coin gives the player the full countdown again.
        countdown = kCountdownFrames;
        if (clock) clock->restart(kCountdownSeconds);
        creditsSeen_ = credits;
        remainSeen_ = remain;
    }
    if (!creditsPaid) {
        if (closingRefuses()) {
            waitingForCoins = false;
            mayContinue = false;
        } else if (platform_.isFreePlay() || platform_.isGameCostEnough(1)) {
            mayContinue = true;
            waitingForCoins = false;
            creditsPaid = true;
            coinsMissing = -1;
        } else {
            mayContinue = false;
            // Unsigned, as the count is shown only for small positive numbers.
            const uint32_t missing = static_cast<uint32_t>(platform_.coinToCredit()) - static_cast<uint32_t>(remain);
            coinsMissing = missing <= 9 ? static_cast<int32_t>(missing) : -1;
        }
    }
    if (platform_.isEmoneyWindowOpen()) {
        // The window covers the question: no answer is taken and the countdown waits.
        dialogVisible = false;
        if (clock) clock->setPaused(true);
        return Event::None;
    }
    dialogVisible = true;
    bool timeUp = false;
    if (clock) {
        clock->setPaused(false);
        timeUp = clock->isTimeUp();
        if (timeUp) countdown = 0;
    } else if (countdown > 0) {
        timeUp = --countdown == 0;
    }
    // The player answered in time: the answer stands, whatever the countdown shows now.
    if (pendingAnswer_ != kAnswerNone) {
        const bool yes = pendingAnswer_ == kAnswerYes;
        pendingAnswer_ = kAnswerNone;
        const Event taken = answer(yes);
        if (!dialogOpen) return taken;
    }
    if (!timeUp) return Event::None;
    waitingForCoins = false;
    // The window says no as a player would; its answer comes back on a later frame.
    if (clock && clock->chooseNo()) return Event::None;
    countdown = -1;
    return countdownExpired();
}

ArcadeRules::Event ArcadeRules::answer(bool yes)
{
    if (!dialogOpen) return Event::None;
    if (!yes) {
        waitingForCoins = false;
        dialogOpen = false;
        countdown = -1;
        if (clock) clock->close();
        playOver = true;
        return Event::GameOver;
    }
    if (!creditsPaid || !mayContinue) return Event::None;
    if (!platform_.continuePlay()) {
        // Not booked: the credit was not taken, so the question waits for coins again. It is
        // asked afresh, and its countdown, taken away as the answer closed it, with it.
        creditsPaid = false;
        mayContinue = false;
        waitingForCoins = !closingRefuses();
        countdown = kCountdownFrames;
        if (clock) clock->restart(kCountdownSeconds);
        return Event::None;
    }
    dialogOpen = false;
    countdown = -1;
    if (clock) clock->close();
    // The card player's data goes up with every booked continue (a refused booking sends
    // nothing: the play did not go on).
    if (kestoManager && play.cardPlayer.playerId != 0) kestoManager->uploadSavedataContinue(play.cardPlayer);
    bookContinue();
    if (dialogKind == 1) {
        markContinued();
        return Event::SingleContinued;
    }
    continueBought = true;
    return Event::Continued;
}

void ArcadeRules::giveContinue()
{
    if (!continueBought) return;
    continueBought = false;
    lives = settings_.livesPerContinue;
    keepBest();
    currentScore = currentCount = 0;
    winStreak = 0;
    playTimer = lifeFrames(settings_.minutesPerLife);
    markContinued();
    matching = true;
    timeUp = false;
    ++continueCount;
}

void ArcadeRules::bookContinue()
{
    // The part of the play before this continue is counted as it stood: a first continue
    // counts a play that was not continued (with its card bonus), later ones continued plays.
    backupSaveRecords(!play.hasFlag(ArcadePlayState::kContinued));
}

void ArcadeRules::markContinued()
{
    play.setFlag(ArcadePlayState::kPlayActive, true);
    play.setFlag(ArcadePlayState::kContinued, true);
    play.setFlag(ArcadePlayState::kCardBonus, false);
    ++play.cardPlayer.credits;
}

void ArcadeRules::keepBest() { play.keepBestScoreAttack(); }

void ArcadeRules::restartSingle()
{
    lives = kSingleModeLives;
    keepBest();
    currentScore = currentCount = 0;
    winStreak = 0;
    playTimer = kSingleModeFrames;
    timeUp = false;
    ++continueCount;
}

void ArcadeRules::loseSingleGame()
{
    if (lives > 0) --lives;
    ++livesLostByDefeat;
}

void ArcadeRules::setCurrent(uint32_t score, uint32_t count)
{
    currentScore = score > kScoreCap ? kScoreCap : score;
    currentCount = count > kCountCap ? kCountCap : count;
}

void ArcadeRules::drawLimitReached()
{
    if (lives > 0) --lives;
    ++livesLostToDrawLimit;
    playTimer = lifeFrames(settings_.minutesPerLife);
}

bool ArcadeRules::networkSetDecided(bool won)
{
    const int32_t limit = settings_.matchCountLimit;
    if (won) {
        if (winStreak < 255) ++winStreak;
        if (limit <= 0 || winStreak < static_cast<uint32_t>(limit)) return true;
    }
    if (lives > 0) {
        --lives;
        if (!won) ++livesLostByDefeat;
        if (limit > 0 && winStreak >= static_cast<uint32_t>(limit)) ++streaksAtLimit;
        winStreak = 0;
    }
    return false;
}

ArcadeRules::Event ArcadeRules::quitStep(bool playTimeRunning, bool holdConfirmed)
{
    if (!playTimeRunning || quitDialogOpen || !holdConfirmed) return Event::None;
    quitDialogOpen = true;
    return Event::QuitAsked;
}

ArcadeRules::Event ArcadeRules::answerQuit(bool yes)
{
    if (!quitDialogOpen) return Event::None;
    quitDialogOpen = false;
    if (!yes) return Event::None;
    ++playsQuit;
    playOver = true;
    return Event::GameOver;
}

} // namespace Nubi::Main
