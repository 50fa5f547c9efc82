#pragma once

// The cabinet's overlays of an arcade play (see ArcadeOverlays): the life-and-timer display,
// the continue and quit questions on the system dialog, the hold-to-quit gauge, and the
// countdown and new-challenger banner on the system display. The in-game scene owns one and
// steps it with the rules; the quit question answers through the scene, the continue
// question to the rules once its window has closed.

#include <cstdint>
#include <memory>

#include "match/ArcadeOverlays.h"

namespace vyn3GameDisp { class LifeTimerDisp; }
namespace vyn3SystemDlg { class Vyn3SystemDialog; }

namespace Nubi::Main {

class CabinetOverlays final : public ArcadeOverlays {
public:
    // The continue countdown's place on the screen (above the question's title).
    static constexpr int32_t kCountdownAnchor = 10;
    static constexpr int32_t kChallengerHoldFrames = 60;
    static constexpr uint8_t kWindowLayer = 11, kTextLayer = 10, kBalloonLayer = 9;
    // The questions: the columns of the question table for the first and the second button,
    // and the dialog kind (its row of the logo table). The continue question of a versus
    // play (lives) is kind 0, that of the single play kind 1.
    struct Question {
        uint16_t firstText;
        uint16_t secondText;
        int32_t kind;
    };
    static constexpr Question kLivesContinue{0, 1, 0}, kSingleContinue{2, 3, 1}, kQuit{6, 6, 5};
    static constexpr int32_t kSeNewRecord = 157;

    CabinetOverlays() = default;
    ~CabinetOverlays() override;
    CabinetOverlays(const CabinetOverlays&) = delete;
    CabinetOverlays& operator=(const CabinetOverlays&) = delete;

    // The maker the shell installs (setArcadeOverlaysMaker).
    static std::unique_ptr<ArcadeOverlays> make();

    void create(Base* scene, ArcadeRules& rules, bool singleMode) override;
    void release() override;
    ArcadeRules::Event quitStep(bool playTimeRunning, bool startHeld, float speed) override;
    void continueStep() override;
    void showResultLives(int32_t from, int32_t to, bool streakLimit) override;
    void closeResultLives() override;
    void continueLives(int32_t lives) override;
    bool continueLivesCounting() const override;
    void bringLivesBack() override;
    void closeLives() override;
    void showScore(uint32_t best) override;
    void showNewRecord() override;
    void showChallenger() override;
    bool challengerShown() const override;

    void restart(int32_t seconds) override;
    void setPaused(bool paused) override;
    bool isTimeUp() const override;
    void close() override;
    bool chooseNo() override;

    vyn3GameDisp::LifeTimerDisp* display() const;
    vyn3SystemDlg::Vyn3SystemDialog* continueDialog() const { return continue_; }
    vyn3SystemDlg::Vyn3SystemDialog* quitDialog() const { return quit_; }

private:
    // The continue question's result handler: the countdown goes out with the window, and
    // the choice waits for the window to close before the rules hear it (so that neither
    // is still on screen when an answer that ends the play fades the scene out).
    static void continueAnswered(void* self);
    static void quitAnswered(void* self);
    // A button of the continue question has been pressed and its answer is not yet with
    // the rules.
    bool continueChosen() const;

    Base* scene_ = nullptr;
    ArcadeRules* rules_ = nullptr;
    vyn3SystemDlg::Vyn3SystemDialog* continue_ = nullptr;
    vyn3SystemDlg::Vyn3SystemDialog* quit_ = nullptr;
    bool balloonOpen_ = false;
    // The continue question's choice (the dialog's cursor) on its way to the rules.
    int32_t continueChoice_ = ArcadeRules::kAnswerNone;
};

} // namespace Nubi::Main
