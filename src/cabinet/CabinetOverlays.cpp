#include "cabinet/CabinetOverlays.h"

#include "cabinet/LifeTimerDisp.h"
#include "cabinet/Vyn3SystemDialog.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "match/ArcadeSystemDisplay.h"
#include "match/InGameScene.h"
#include "menu/PopupLayer.h"
#include "runtime/SoundSystemXAudio2.h"

namespace Nubi::Main {

namespace {

constexpr char kDialogFont[] = "vost/text/vyn3/vyn3_dialog_F0Japanese.narc";
constexpr char kDialogText[] = "vost/text/vyn3/vyn3_dialogJapanese.mtx";

// The system display when its countdown can be shown (else the rules count frames).
ArcadeSystemDisplay* countdownDisplay()
{
    ArcadeSystemDisplay* display = arcadeSystemDisplay;
    return display && display->hasCountdown() ? display : nullptr;
}

} // namespace

CabinetOverlays::~CabinetOverlays() { release(); }

std::unique_ptr<ArcadeOverlays> CabinetOverlays::make() { return std::make_unique<CabinetOverlays>(); }

void CabinetOverlays::create(Base* scene, ArcadeRules& rules, bool singleMode)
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
    continueChoice_ = ArcadeRules::kAnswerNone;
}

void CabinetOverlays::release()
{
    if (rules_ && rules_->clock == this) rules_->clock = nullptr;
    rules_ = nullptr;
    scene_ = nullptr;
    continue_ = quit_ = nullptr;
    continueChoice_ = ArcadeRules::kAnswerNone;
}

vyn3GameDisp::LifeTimerDisp* CabinetOverlays::display() const
{
    TaskBase* task = lifeTimerDispTask.get();
    return TaskBase::isValid(task) ? static_cast<vyn3GameDisp::LifeTimerDisp*>(task) : nullptr;
}

ArcadeRules::Event CabinetOverlays::quitStep(bool playTimeRunning, bool startHeld, float speed)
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
            quit_->open(kQuit.firstText, kQuit.secondText, kQuit.kind);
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

void CabinetOverlays::continueStep()
{
    if (!rules_ || !continue_) return;
    ArcadeRules& a = *rules_;
    if (a.dialogOpen) {
        if (continue_->isIdle()) {
            if (continueChoice_ != ArcadeRules::kAnswerNone) {
                // The window has closed on the choice: the rules take it on their next step.
                a.select(continueChoice_ == ArcadeRules::kAnswerYes);
                continueChoice_ = ArcadeRules::kAnswerNone;
            } else {
                // A question opening, or asked afresh after a continue the platform refused.
                const Question& q = a.dialogKind == 1 ? kSingleContinue : kLivesContinue;
                continue_->open(q.firstText, q.secondText, q.kind);
                continue_->start();
                continue_->setResultHandler({continueAnswered, this});
            }
        }
        // Without credit YES is refused where it stands (the refusal sound, the cursor
        // kept); the coin that pays for it lets it through.
        continue_->setButtonEnabled(0, a.mayContinue);
        continue_->setAcceptedPlayers(a.dialogVisible ? 1u : 0u);
    } else {
        continueChoice_ = ArcadeRules::kAnswerNone;
        if (!continue_->isIdle()) {
            continue_->setResultHandler({});
            continue_->close();
        }
    }
    // The balloon stands under the window: it goes out with the window a choice closes.
    const bool windowUp = !continue_->isIdle() && continueChoice_ == ArcadeRules::kAnswerNone;
    const bool wantBalloon = a.dialogOpen && a.waitingForCoins && windowUp;
    if (wantBalloon && !balloonOpen_) continue_->openBalloon();
    if (!wantBalloon && balloonOpen_) continue_->closeBalloon();
    balloonOpen_ = wantBalloon;
    if (wantBalloon && a.coinsMissing >= 0)
        popupSetImageCell(flitFindCast(continue_->balloonLayer(), "count"), a.coinsMissing);
}

void CabinetOverlays::showResultLives(int32_t from, int32_t to, bool streakLimit)
{
    vyn3GameDisp::LifeTimerDisp* lives = display();
    if (!lives || from < 0 || to < 0) return;
    // Counts above three have no picture; the display refuses them.
    lives->showWinStreak(static_cast<uint32_t>(from), static_cast<uint32_t>(to), streakLimit);
}

void CabinetOverlays::closeResultLives()
{
    vyn3GameDisp::LifeTimerDisp* lives = display();
    if (lives && lives->resultState() != vyn3GameDisp::LifeTimerDisp::ResultState::Hidden) lives->closeResultLife();
}

void CabinetOverlays::continueLives(int32_t lives)
{
    showResultLives(0, lives, false);
    closeLives();
}

bool CabinetOverlays::continueLivesCounting() const
{
    const vyn3GameDisp::LifeTimerDisp* lives = display();
    return lives && lives->isResultLifeBusy();
}

void CabinetOverlays::bringLivesBack()
{
    vyn3GameDisp::LifeTimerDisp* lives = display();
    if (!lives) return;
    closeResultLives();
    lives->restartLife();
}

void CabinetOverlays::closeLives()
{
    if (vyn3GameDisp::LifeTimerDisp* lives = display()) lives->closeLife();
}

void CabinetOverlays::showScore(uint32_t best)
{
    vyn3GameDisp::LifeTimerDisp* lives = display();
    if (!lives) return;
    lives->setScore(best);
    lives->showBestScore();
}

void CabinetOverlays::showNewRecord()
{
    if (vyn3GameDisp::LifeTimerDisp* lives = display()) lives->showNewRecord();
    soundPlaySe(kSeNewRecord);
}

void CabinetOverlays::showChallenger()
{
    if (ArcadeSystemDisplay* display = arcadeSystemDisplay) display->showNewChallenger(kChallengerHoldFrames);
}

bool CabinetOverlays::challengerShown() const
{
    ArcadeSystemDisplay* display = arcadeSystemDisplay;
    return display && display->isNewChallengerShown();
}

void CabinetOverlays::continueAnswered(void* self)
{
    auto* o = static_cast<CabinetOverlays*>(self);
    if (!o->continue_) return;
    o->close();
    o->continueChoice_ = o->continue_->getChoice() == 0 ? ArcadeRules::kAnswerYes : ArcadeRules::kAnswerNo;
}

bool CabinetOverlays::continueChosen() const
{
    if (continueChoice_ != ArcadeRules::kAnswerNone) return true;
    // Pressed: the button plays its press, then the window closes and calls the handler.
    const int32_t state = continue_ ? continue_->getState() : vyn3SystemDlg::Vyn3SystemDialog::kIdle;
    return state == vyn3SystemDlg::Vyn3SystemDialog::kChosen || state == vyn3SystemDlg::Vyn3SystemDialog::kClosing;
}

void CabinetOverlays::quitAnswered(void* self)
{
    auto* o = static_cast<CabinetOverlays*>(self);
    if (o->scene_ && o->quit_) o->scene_->answerQuit(o->quit_->getChoice() == 0);
}

// [SECTION] The continue countdown on the system display

void CabinetOverlays::restart(int32_t seconds)
{
    // A coin after the choice does not bring back the countdown its answer took away.
    if (continueChosen()) return;
    if (ArcadeSystemDisplay* display = countdownDisplay()) display->startTimer(seconds, kCountdownAnchor);
}

void CabinetOverlays::setPaused(bool paused)
{
    if (ArcadeSystemDisplay* display = countdownDisplay()) display->setTimerPaused(paused);
}

bool CabinetOverlays::isTimeUp() const
{
    if (continueChosen()) return false;
    // Without the display nothing would ever end the question: time is up at once then.
    ArcadeSystemDisplay* display = countdownDisplay();
    return !display || display->isTimeUp();
}

void CabinetOverlays::close()
{
    if (ArcadeSystemDisplay* display = countdownDisplay()) display->closeTimer();
}

bool CabinetOverlays::chooseNo()
{
    // Only a question waiting for a choice can be answered (a dialog still opening cannot).
    return continue_ && continue_->cancel();
}

} // namespace Nubi::Main
