/*
 * Runs a banner as a state machine: idle, coming in, showing, going out, and idle again. show()
 * sets the message column and starts the in animation, and update() makes the later steps. The
 * text is typed only once the in animation has ended, and it is hidden as the out animation
 * starts. The layout belongs to this task while the text box is borrowed, and the states still
 * advance when either is absent.
 */
#include "cabinet/TrickDisp.h"

#include "cabinet/OverlayLayout.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "menu/PopupLayer.h"
#include "menu/TextCastParameter.h"
#include "runtime/FileArchive.h"
#include "runtime/SystemTasks.h"

namespace {

constexpr char kArchive[] = "common/info_command.narc";
constexpr char kScene[] = "info_command";
constexpr char kFontPath[] = "vost/text/system/system_trickJapanese.narc";
constexpr char kTextPath[] = "vost/text/system/system_trickJapanese.mtx";

void showBox(MessageManager* box, bool shown)
{
    if (!box) return;
    if (TextWriter* writer = box->writer()) writer->setVisible(shown);
    box->visible = shown;
}

} // namespace

TrickDisp* trickDisp()
{
    TaskBase* task = trickDispTask.get();
    return TaskBase::isValid(task) ? static_cast<TrickDisp*>(task) : nullptr;
}

TrickDisp::TrickDisp(MessageManager* textBox) : TaskBase(0, nullptr), box_(textBox)
{
    project_ = overlayProject(this, kArchive);
    // Made hidden and self-updated, because update() advances the scene itself after its state
    // step.
    player_ = overlayPlayer(this, project_, kScene, 0, true, false);
    if (player_) layer_ = player_->findLayer(kScene);
    if (box_) {
        box_->setFont(kFontPath);
        if (box_->table()) box_->table()->load(kTextPath);
        box_->layer = 0;
        box_->typingOff = true;
        if (TextWriter* writer = box_->writer()) writer->layer = 0;
        box_->lineStartX = box_->lineStartY = 0.0f;
        box_->cursorX = box_->cursorY = 0.0f;
        showBox(box_, false);
    }
}

TrickDisp::~TrickDisp()
{
    // The layer handle is dropped before the player and project it came from. The borrowed box is
    // only hidden.
    layer_.reset();
    delete player_;
    player_ = nullptr;
    delete project_;
    project_ = nullptr;
    showBox(box_, false);
}

bool TrickDisp::animationDone() const { return !layer_ || menuLayerPlayDone(*layer_); }

// Works from any state: the old text disappears at once, and the new one waits for the in
// animation to end again.
void TrickDisp::show()
{
    column_ = kServerFailedMessage;
    if (player_) player_->setVisible(true);
    popupPlay(layer_, "in");
    showBox(box_, false);
    state_ = kComingIn;
}

void TrickDisp::update()
{
    switch (state_) {
    case kIdle:
        if (column_ == -1) break;
        if (player_) player_->setVisible(true);
        popupPlayUnlessCurrent(layer_, "in");
        state_ = kComingIn;
        break;
    case kComingIn:
        if (!animationDone()) break;
        popupPlay(layer_, "loop");
        if (box_) {
            showBox(box_, true);
            if (TextWriter* writer = box_->writer()) writer->reset();
            box_->setMessage(0, column_);
            TextCastParameter parameter;
            // The layout's cast places the text, then it moves 10 right and narrows to 0.8: a cast
            // at x 100 with scale 1 gives 110 and 0.8. Without the cast the box keeps its own
            // placement.
            if (layer_) parameter.readFromCast(flitFindCast(layer_, "sysfont"));
            if (layer_ && flitFindCast(layer_, "sysfont")) {
                parameter.x += 10.0f;
                parameter.scaleX *= 0.8f;
                parameter.applyTo(box_);
            }
            box_->wait = 0.0f;
            box_->typeText();
        }
        framesLeft_ = kShowFrames;
        state_ = kShowing;
        break;
    case kShowing:
        // The count drops before the test, so from 180 the 180th update in this state reaches 0
        // and starts the out animation.
        if (--framesLeft_ > 0) break;
        popupPlay(layer_, "out");
        showBox(box_, false);
        state_ = kGoingOut;
        break;
    case kGoingOut:
        if (!animationDone()) break;
        if (player_) player_->setVisible(false);
        // Left set, the column would make the idle state bring the banner in again on the next
        // update.
        column_ = -1;
        state_ = kIdle;
        break;
    default:
        state_ = kIdle;
        break;
    }
    if (state_ != kIdle && player_) player_->updateScene();
}

void TrickDisp::draw()
{
    if (player_ && !player_->isHidden()) player_->draw();
    if (box_ && box_->visible && box_->writer()) box_->writer()->draw();
}
