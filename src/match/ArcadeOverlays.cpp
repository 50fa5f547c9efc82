#include "match/ArcadeOverlays.h"

#include "cabinet/LifeTimerDisp.h"
#include "cabinet/Vyn3SystemDialog.h"
#include "cabinet/Vyn3SystemDisp.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "match/InGameScene.h"
#include "menu/PopupLayer.h"
#include "runtime/SoundSystemXAudio2.h"

namespace Nubi::Main {

namespace {

constexpr char kDialogFont[] = "vost/text/vyn3/vyn3_dialog_F0Japanese.narc";
constexpr char kDialogText[] = "vost/text/vyn3/vyn3_dialogJapanese.mtx";

// The system display when its countdown can be shown (else the rules count frames).
Vyn3SystemDisp* countdownDisplay()
{
    Vyn3SystemDisp* display = vyn3SystemDisp;
    return display && display->timerLayer() ? display : nullptr;
}

} // namespace

ArcadeOverlays::~ArcadeOverlays() { release(); }

void ArcadeOverlays::create(Base* scene, ArcadeRules& rules, bool singleMode)
{
    scene_ = scene;
    rules_ = &rules;
    if (TaskBase* previous = lifeTimerDispTask.get()) TaskBase::kill(previous);
    auto* display = new vyn3GameDisp::LifeTimerDisp(singleMode);
    lifeTimerDispTask.reset();
    lifeTimerDispTask.set(display);
    display->enableTimer();
    display->enableMatchIcon();
    display->enableTermination();
    display->showLife();
    if (singleMode) {
        // The single play is bought with time: its timer shows.
        display->showTimer();
        showScore(rules.bestScore);
    }

    continue_ = new vyn3SystemDlg::Vyn3SystemDialog(scene, 2, kDialogFont, kDialogText);
    quit_ = new vyn3SystemDlg::Vyn3SystemDialog(scene, 2, kDialogFont, kDialogText);
    for (vyn3SystemDlg::Vyn3SystemDialog* dialog : {continue_, quit_})
        dialog->setDrawLayers(kWindowLayer, kTextLayer, kBalloonLayer);
    // The countdown shows on the system display when it can; the rules read it there.
    rules.clock = countdownDisplay() ? this : nullptr;
}

void ArcadeOverlays::release()
{
    if (rules_ && rules_->clock == this) rules_->clock = nullptr;
    rules_ = nullptr;
    scene_ = nullptr;
    continue_ = quit_ = nullptr;
}

vyn3GameDisp::LifeTimerDisp* ArcadeOverlays::display() const
{
    TaskBase* task = lifeTimerDispTask.get();
    return TaskBase::isValid(task) ? static_cast<vyn3GameDisp::LifeTimerDisp*>(task) : nullptr;
}

ArcadeRules::Event ArcadeOverlays::quitStep(bool playTimeRunning, bool startHeld, float speed)
{
    if (!rules_) return ArcadeRules::Event::None;
    vyn3GameDisp::LifeTimerDisp* gauge = display();
    bool confirmed = false;
    if (gauge) {
        if (playTimeRunning && !rules_->quitDialogOpen) {
            gauge->openTermination();
            if (startHeld) gauge->holdTermination(speed);
            confirmed = gauge->isTerminationConfirmed();
        } else if (gauge->isTerminationOpen()) {
            gauge->closeTermination();
        }
    }
    const ArcadeRules::Event event = rules_->quitStep(playTimeRunning, confirmed);
    if (event == ArcadeRules::Event::QuitAsked) {
        if (gauge) gauge->closeTermination();
        if (quit_) {
            quit_->open(kQuitYesText, kQuitNoText, kQuitLogo);
            quit_->start();
            quit_->setResultHandler({quitAnswered, this});
        }
    }
    // The rules dropped the question (a continue, a challenger): the window goes too.
    if (!rules_->quitDialogOpen && quit_ && !quit_->isIdle()) {
        quit_->setResultHandler({});
        quit_->close();
    }
    return event;
}

void ArcadeOverlays::continueStep()
{
    if (!rules_ || !continue_) return;
    ArcadeRules& a = *rules_;
    if (a.dialogOpen) {
        // Reopened after an answer the rules could not take (no credit yet).
        if (continue_->isIdle()) {
            continue_->open(kContinueYesText, kContinueNoText, kContinueLogo);
            continue_->start();
            continue_->setResultHandler({continueAnswered, this});
        }
        continue_->setAcceptedPlayers(a.dialogVisible ? 1u : 0u);
    } else if (!continue_->isIdle()) {
        continue_->setResultHandler({});
        continue_->close();
    }
    const bool wantBalloon = a.dialogOpen && a.waitingForCoins;
    if (wantBalloon && !balloonOpen_) continue_->openBalloon();
    if (!wantBalloon && balloonOpen_) continue_->closeBalloon();
    balloonOpen_ = wantBalloon;
    if (wantBalloon && a.coinsMissing >= 0)
        popupSetImageCell(flitFindCast(continue_->balloonLayer(), "count"), a.coinsMissing);
}

void ArcadeOverlays::showResultLives(int32_t from, int32_t to, bool streakLimit)
{
    vyn3GameDisp::LifeTimerDisp* lives = display();
    if (!lives || from < 0 || to < 0) return;
    // Counts above three have no picture; the display refuses them.
    lives->showWinStreak(static_cast<uint32_t>(from), static_cast<uint32_t>(to), streakLimit);
}

void ArcadeOverlays::closeResultLives()
{
    vyn3GameDisp::LifeTimerDisp* lives = display();
    if (lives && lives->resultState() != vyn3GameDisp::LifeTimerDisp::ResultState::Hidden) lives->closeResultLife();
}

void ArcadeOverlays::showScore(uint32_t best)
{
    vyn3GameDisp::LifeTimerDisp* lives = display();
    if (!lives) return;
    lives->setScore(best);
    lives->showBestScore();
}

void ArcadeOverlays::showNewRecord()
{
    if (vyn3GameDisp::LifeTimerDisp* lives = display()) lives->showNewRecord();
    soundPlaySe(kSeNewRecord);
}

void ArcadeOverlays::showChallenger()
{
    if (Vyn3SystemDisp* display = vyn3SystemDisp) display->showNewChallenger(kChallengerHoldFrames);
}

bool ArcadeOverlays::challengerShown() const
{
    Vyn3SystemDisp* display = vyn3SystemDisp;
    return display && display->isNewChallengerShown();
}

void ArcadeOverlays::continueAnswered(void* self)
{
    auto* o = static_cast<ArcadeOverlays*>(self);
    if (o->scene_ && o->continue_) o->scene_->answerContinue(o->continue_->getChoice() == 0);
}

void ArcadeOverlays::quitAnswered(void* self)
{
    auto* o = static_cast<ArcadeOverlays*>(self);
    if (o->scene_ && o->quit_) o->scene_->answerQuit(o->quit_->getChoice() == 0);
}

// [SECTION] The continue countdown on the system display

void ArcadeOverlays::restart(int32_t seconds)
{
    if (Vyn3SystemDisp* display = countdownDisplay()) display->startTimer(seconds, kCountdownAnchor);
}

void ArcadeOverlays::setPaused(bool paused)
{
    if (Vyn3SystemDisp* display = countdownDisplay()) display->setTimerPaused(paused);
}

bool ArcadeOverlays::isTimeUp() const
{
    // Without the display nothing would ever end the question: time is up at once then.
    Vyn3SystemDisp* display = countdownDisplay();
    return !display || display->isTimeUp();
}

void ArcadeOverlays::close()
{
    if (Vyn3SystemDisp* display = countdownDisplay()) display->closeTimer();
}

} // namespace Nubi::Main
