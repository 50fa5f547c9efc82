#pragma once

#include <cstdint>

#include "match/ArcadePlay.h"

class TaskBase;

namespace vyn3GameDisp { class LifeTimerDisp; }
namespace vyn3SystemDlg { class Vyn3SystemDialog; }

namespace Nubi::Main {

class Base;

// What an arcade play shows over the match: the life-and-timer display, the continue
// question with its coin balloon and countdown, the quit question behind the hold-to-quit
// gauge, and the new-challenger banner. The in-game scene owns one and steps it with the
// rules; the overlays answer through the scene.
class ArcadeOverlays final : public ContinueClock {
public:
    // The continue countdown's place on the screen (over the question's window).
    static constexpr int32_t kCountdownAnchor = 10;
    static constexpr int32_t kChallengerHoldFrames = 60;
    static constexpr uint8_t kWindowLayer = 11, kTextLayer = 10, kBalloonLayer = 9;
    // Columns of the question table and rows of the logo table.
    static constexpr uint16_t kContinueYesText = 0, kContinueNoText = 1, kQuitYesText = 2, kQuitNoText = 3;
    static constexpr int32_t kContinueLogo = 2, kQuitLogo = 1;
    static constexpr int32_t kSeNewRecord = 157;

    ArcadeOverlays() = default;
    ~ArcadeOverlays() override;
    ArcadeOverlays(const ArcadeOverlays&) = delete;
    ArcadeOverlays& operator=(const ArcadeOverlays&) = delete;

    // Make the display (a previous scene's goes) and the two questions under the scene.
    void create(Base* scene, ArcadeRules& rules, bool singleMode);
    // Take the clock back from the rules; the tasks go with their owners.
    void release();

    // The hold-to-quit gauge while play time runs; QuitAsked when the hold was long enough
    // (the quit question is then open).
    ArcadeRules::Event quitStep(bool playTimeRunning, bool startHeld, float speed);
    // Open, follow and close the continue question, its balloon and its input.
    void continueStep();
    // The result screen's lives going from one count to another (with the win-streak mark
    // when the streak limit took the life), and their closing.
    void showResultLives(int32_t from, int32_t to, bool streakLimit);
    void closeResultLives();
    // The single play's best score, and the banner of a new one (with its sound).
    void showScore(uint32_t best);
    void showNewRecord();
    void showChallenger();
    // The banner is still up (false without the system display).
    bool challengerShown() const;

    void restart(int32_t seconds) override;
    void setPaused(bool paused) override;
    bool isTimeUp() const override;
    void close() override;

    vyn3GameDisp::LifeTimerDisp* display() const;
    vyn3SystemDlg::Vyn3SystemDialog* continueDialog() const { return continue_; }
    vyn3SystemDlg::Vyn3SystemDialog* quitDialog() const { return quit_; }

private:
    static void continueAnswered(void* self);
    static void quitAnswered(void* self);

    Base* scene_ = nullptr;
    ArcadeRules* rules_ = nullptr;
    vyn3SystemDlg::Vyn3SystemDialog* continue_ = nullptr;
    vyn3SystemDlg::Vyn3SystemDialog* quit_ = nullptr;
    bool balloonOpen_ = false;
};

} // namespace Nubi::Main
