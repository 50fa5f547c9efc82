/*
 * Runs a cabinet popup and its coin balloon as two small state machines stepped once per update().
 * An owner calls prepare() or open() to fix buttons and messages, then setResultHandler(), then
 * start(); that order matters because prepare() clears the handlers. start(), close() and press()
 * mostly just set state_, and stepWindow() carries the window through opening, waiting, the chosen
 * button's animation and closing. Key and touch input meet in choose(), and cursor_ is the shared
 * record of the choice that text, sounds and handler selection read. Missing layers count as
 * finished animations, so the states still advance without them.
 */
#include "cabinet/Vyn3SystemDialog.h"

#include "cabinet/OverlayLayout.h"

#include "graphic/Fade.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/ResDatPrefetch.h"
#include "runtime/SoundSystemXAudio2.h"

#include <cmath>

namespace vyn3SystemDlg {

namespace {

constexpr char kArchive[] = "common/vyn3_window_popup.narc";
constexpr char kBalloonScene[] = "baloon_insert_coin";

// One row per kind: scene, the window casts the three buttons stand on (empty: not
// moved), the button layer and the casts inside each button.
struct PopupNames {
    const char* scene;
    // Indexed like buttons_: 0 and 1 are the pair of a two-button window, 2 is the lone button.
    const char* buttonPlace[3];
    const char* buttonLayer;
    const char* logoOn;
    const char* logoOff;
    // Covers a disabled button; update() hides it while the button is enabled.
    const char* mask;
    // The cast that placeButtons() moves and hitTestButtons() tests, so the touch area follows the
    // drawn button.
    const char* anchor;
};

// Indexed by kind_. Kind 0 has no place for button 1, which is why prepare() cuts two buttons to
// one there.
constexpr PopupNames kNames[3] = {
    {"window_popup", {"pos_01__button1", "", "pos_01__button1"}, "button", "button_logo_on", "button_logo_on",
     "button_mask", "offset"},
    {"window_popup", {"pos_02__button2", "pos_02__button1", ""}, "button", "button_logo_on", "button_logo_off",
     "button_mask", "offset"},
    {"window_and_title_popup", {"pos_02__button2", "pos_02__button1", ""}, "button", "button_logo_on",
     "button_logo_off", "button_mask", "offset"},
};

// Image patterns by logo row: the window's logo, button 0's and button 1's.
constexpr int kLogos[6][3] = {{0, 0, 1}, {0, 0, 1}, {2, 8, 9}, {3, 0, 0}, {4, 2, 0}, {5, 0, 1}};

// Which button layers show for 0, 1 and 2 buttons.
constexpr bool kShownByCount[3][3] = {{false, false, false}, {false, false, true}, {true, true, false}};

// Effect groups the dialog asks the sound service for; the constructor enters them in seGroups.
constexpr int kSoundGroups[] = {1, 2};

// Both the lit and the unlit logo get the same pattern, so the picture stays the same when the
// highlight moves.
void setLogoPattern(const Flitmark::LayerHandle& layer, const PopupNames& names, int pattern)
{
    if (!layer) return;
    popupSetImageCell(flitFindCast(layer, names.logoOn), pattern);
    popupSetImageCell(flitFindCast(layer, names.logoOff), pattern);
}

// An empty handle counts as ended; otherwise a state waiting for an absent layer would wait for
// good.
bool ended(const Flitmark::LayerHandle& layer) { return !layer || menuLayerPlayDone(*layer); }

// The pose of what was just chosen shows at once.
void updateOnce(FlitmarkScenePlayer* player)
{
    if (player) player->updateScene();
}

} // namespace

void Vyn3SystemDialog::prefetch(ResDatPrefetch& reads)
{
    reads.addMember(kArchive, 0);
    reads.addMember(kArchive, 1);
}

// A kind outside 0-2 becomes 0, since kind_ indexes kNames without further checks.
Vyn3SystemDialog::Vyn3SystemDialog(TaskBase* owner, int32_t kind, const char* fontPath, const char* messagePath,
                                   ResArchiveFont* font)
    : TaskBase(0, owner), kind_(kind < 0 || kind > 2 ? 0 : kind)
{
    if (soundSystem) {
        // Enters each needed group once, in the first free slot (-1). An empty list starts 1, 2; a
        // group already listed is left alone, and with no free slot the group is not entered.
        for (int group : kSoundGroups) {
            bool listed = false;
            for (int32_t g : soundSystem->seGroups) listed = listed || g == group;
            for (int32_t& g : soundSystem->seGroups)
                if (!listed && g == -1) {
                    g = group;
                    // Stops the loop from filling the remaining free slots with the same group.
                    listed = true;
                }
        }
    }
    const PopupNames& names = kNames[kind_];
    project_ = overlayProject(this, kArchive);
    window_ = overlayPlayer(this, project_, names.scene, 80, false, false);
    balloon_ = overlayPlayer(this, project_, kBalloonScene, 20, false, false);
    // The text box exists only when both paths are given, so box_ may stay null and each use of it
    // checks for that.
    if (fontPath && messagePath) {
        box_ = new MessageManager(this, 1, 0);
        if (box_) {
            if (font) box_->useFont(font);
            else box_->setFont(fontPath);
            if (box_->table()) box_->table()->load(messagePath);
            // The text box shows finished messages instead of typing them out letter by letter.
            box_->typingOff = true;
            if (TextWriter* writer = box_->writer()) writer->extraSpacing = 0.0f;
            box_->lineStartX = box_->lineStartY = 0.0f;
            box_->centerBoth();
        }
    }
    setDrawLayers(80, 20, 20);
    if (window_) {
        windowLayer_ = window_->findLayer("window");
        buttons_[0] = window_->findLayer(names.buttonLayer);
        if (buttons_[0]) {
            // The layout holds one button layer. Two copies give three layers that can be hidden,
            // posed and moved independently.
            buttons_[1] = window_->appendLayerCopy(buttons_[0]);
            buttons_[2] = window_->appendLayerCopy(buttons_[0]);
        }
    }
    if (balloon_) {
        balloonLayer_ = balloon_->findLayer("baloon");
        // The balloon is placed once, here, at button 0's place in the window; unlike the buttons
        // it is not moved again later.
        Flitmark::CastHandle place = windowCast(names.buttonPlace[0]);
        Flitmark::CastHandle offset = balloonLayer_ ? flitFindCast(balloonLayer_, "offset") : Flitmark::CastHandle();
        if (place && offset) {
            float at[2];
            popupCastWorldPosition(place, at);
            flitSetCastTransform(offset, at, nullptr);
        }
    }
}

// The layer handles are released before the players they came from, and the project goes after
// both players. The effect group list is emptied whole, including groups that something else
// entered.
Vyn3SystemDialog::~Vyn3SystemDialog()
{
    if (soundSystem)
        for (int32_t& g : soundSystem->seGroups) g = -1;
    windowLayer_.reset();
    balloonLayer_.reset();
    for (Flitmark::LayerHandle& b : buttons_) b.reset();
    delete window_;
    delete balloon_;
    delete project_;
}

Flitmark::CastHandle Vyn3SystemDialog::windowCast(const char* name) const
{
    // An empty name gives an empty handle, which is how buttons without a place in kNames are
    // skipped.
    if (!windowLayer_ || !name || !*name) return Flitmark::CastHandle();
    return flitFindCast(windowLayer_, name);
}

bool Vyn3SystemDialog::buttonVisible(int i) const { return buttons_[i] && !buttons_[i]->isHidden(); }

// [SECTION] Set-up

void Vyn3SystemDialog::prepare(uint16_t message, int32_t buttonCount)
{
    const PopupNames& names = kNames[kind_];
    // Clamped to 0-2 because the count indexes kShownByCount.
    buttonCount_ = buttonCount < 0 ? 0 : (buttonCount > 2 ? 2 : buttonCount);
    if (kind_ == 0 && buttonCount_ == 2) buttonCount_ = 1;
    for (int i = 0; i < 3; ++i) {
        setLogoPattern(buttons_[i], names, i);
        if (buttons_[i]) buttons_[i]->setHidden(!kShownByCount[buttonCount_][i]);
        handlers_[i] = Handler();
    }
    switch (buttonCount_) {
    case 0:
        cursor_ = kNoCursor;
        break;
    case 1:
        // The lone button is number 2, so getChoice() gives 2 for a one-button window, not 0.
        cursor_ = 2;
        popupPlay(buttons_[2], "on");
        setLogoPattern(buttons_[2], names, 2);
        break;
    default:
        // Two buttons start with the cursor on the second one, whose press plays the cancel sound.
        cursor_ = 1;
        popupPlay(buttons_[0], "off");
        popupPlay(buttons_[1], "on");
        setLogoPattern(buttons_[0], names, 0);
        setLogoPattern(buttons_[1], names, 1);
        placeButtons();
        break;
    }
    messageRow_ = 0;
    singleMessage_ = message;
}

void Vyn3SystemDialog::open(uint16_t firstMessage, uint16_t secondMessage, int32_t logo)
{
    // Must come first: prepare() sets the button logos to patterns 0 and 1, and selectLogos() then
    // replaces them with those of the row.
    prepare(0, 2);
    logo_ = logo < 0 || logo > 5 ? 0 : logo;
    firstMessage_ = firstMessage;
    secondMessage_ = secondMessage;
    selectLogos();
}

// One row of kLogos sets three pictures: row 2 gives the window pattern 2, button 0 pattern 8 and
// button 1 pattern 9.
void Vyn3SystemDialog::selectLogos()
{
    const PopupNames& names = kNames[kind_];
    popupSetImageCell(windowCast("window_logo"), kLogos[logo_][0]);
    setLogoPattern(buttons_[0], names, kLogos[logo_][1]);
    setLogoPattern(buttons_[1], names, kLogos[logo_][2]);
}

void Vyn3SystemDialog::start()
{
    shown_ = true;
    state_ = kOpening;
    // Forgets earlier touches. A finger already down when the window opens has no pressedButton_,
    // so lifting it chooses nothing.
    pressedButton_ = currentButton_ = lastHit_ = -1;
}

// Depends on buttonCount_, so call it after prepare() or open(), which also clear the handlers set
// before.
bool Vyn3SystemDialog::setResultHandler(Handler handler)
{
    if (buttonCount_ == 1) {
        handlers_[2] = handler;
        return true;
    }
    if (buttonCount_ == 2) {
        handlers_[0] = handlers_[1] = handler;
        return true;
    }
    return false;
}

// Goes straight to press() and not through choose(), so the second button is taken even when it is
// disabled.
bool Vyn3SystemDialog::cancel()
{
    if (state_ != kWaiting || buttonCount_ < 2) return false;
    cursor_ = 1;
    // In kind 2 the text depends on the cursor, which has just been moved.
    if (kind_ == 2) showText();
    popupPlay(buttons_[0], "to_off");
    popupPlay(buttons_[1], "to_on");
    press();
    return true;
}

// Does not check state_ itself; cancel() and choose() reach it from kWaiting. With no buttons
// there is no press animation to wait for, so the window goes straight to kClosing; otherwise
// kChosen lets the animation finish first.
void Vyn3SystemDialog::press()
{
    if (cursor_ >= 0 && cursor_ < 3) popupPlay(buttons_[cursor_], "press");
    soundPlaySe(cursor_ == 1 ? kSeCancel : kSeDecide);
    if (buttonCount_ == 0) state_ = kClosing;
    else if (cursor_ != kNoCursor) state_ = kChosen;
}

void Vyn3SystemDialog::close()
{
    // Only an open window can close; one already closing calls no second handler.
    switch (state_) {
    case kOpening:
    case kOpened:
    case kWaiting:
    case kChosen:
    case kNotice:
        // kClosing calls the handler that fits cursor_, so closing an open two-button question
        // this way reports the button the cursor rests on.
        state_ = kClosing;
        break;
    default:
        break;
    }
}

// The flag survives prepare(), so a button disabled for one question stays disabled for the next
// until it is enabled again. The mask follows at the next update().
void Vyn3SystemDialog::setButtonEnabled(int32_t index, bool enabled)
{
    if (index < 0 || index > 2) return;
    enabled_[index] = enabled;
}

void Vyn3SystemDialog::openBalloon()
{
    // Only records the request; stepBalloon() waits for an "out" animation still running before it
    // plays "in".
    balloonShown_ = true;
    balloonState_ = kBalloonOpening;
}

void Vyn3SystemDialog::closeBalloon()
{
    balloonShown_ = false;
    balloonState_ = kBalloonClosing;
}

void Vyn3SystemDialog::setDrawLayers(uint8_t window, uint8_t text, uint8_t balloonLayer)
{
    if (window_) window_->layer = window;
    if (box_) {
        box_->layer = text;
        // The writer has a layer of its own, which has to match the box's.
        if (TextWriter* writer = box_->writer()) writer->layer = text;
    }
    if (balloon_) balloon_->layer = balloonLayer;
}

// [SECTION] Placing, cursor and text

void Vyn3SystemDialog::placeButtons()
{
    const PopupNames& names = kNames[kind_];
    for (int i = 0; i < 3; ++i) {
        if (!buttons_[i]) continue;
        buttons_[i]->setHidden(!kShownByCount[buttonCount_][i]);
        Flitmark::CastHandle place = windowCast(names.buttonPlace[i]);
        Flitmark::CastHandle anchor = flitFindCast(buttons_[i], names.anchor);
        if (!place || !anchor) continue;
        float at[2];
        popupCastWorldPosition(place, at);
        flitSetCastTransform(anchor, at, nullptr);
    }
}

// Plays the change of highlight for the pair. A lone button (cursor 2) takes the default case and
// keeps its pose, but the cursor sound is played for it too.
void Vyn3SystemDialog::showCursor()
{
    switch (cursor_) {
    case 0:
        popupPlay(buttons_[0], "to_on");
        popupPlay(buttons_[1], "to_off");
        break;
    case 1:
        popupPlay(buttons_[0], "to_off");
        popupPlay(buttons_[1], "to_on");
        break;
    case kNoCursor:
        popupPlay(buttons_[0], "to_off");
        popupPlay(buttons_[1], "to_off");
        break;
    default:
        break;
    }
    // The attract scenes' sound switch is applied by the sound service.
    soundPlaySe(kSeCursor);
    if (kind_ == 2) showText();
}

// Fits the text box to the layout's text cast and writes the message there. Any missing part ends
// it early and leaves the box as it was.
void Vyn3SystemDialog::showText()
{
    if (!box_) return;
    Flitmark::CastHandle cast = windowCast("sysfont1");
    if (!cast) return;
    float topLeft[2] = {0.0f, 0.0f}, size[2] = {0.0f, 0.0f};
    if (!flitGetCastBounds(cast, topLeft, size)) return;
    if (TextWriter* writer = box_->writer()) writer->reset();
    const int32_t alignH = menuCastAlign(cast, "font_align_h");
    const int32_t alignV = menuCastAlign(cast, "font_align_v");
    const float left = topLeft[0], top = topLeft[1], width = size[0], height = size[1];
    // The layout has its origin at the centre with y upwards, the text box at the top left of a
    // 1920x1080 screen with y downwards. With left -300, width 600 and alignH 1, x is -300 + 960 +
    // 300 = 960. With top 100 and height 200, y is 440, 540 or 640 for alignV 0, 1 or 2.
    const float x = left + 960.0f + (alignH == 1 ? width / 2.0f : alignH == 2 ? width : 0.0f);
    const float y = alignV == 1 ? 540.0f - (top - height / 2.0f) : alignV == 2 ? 540.0f - (top - height) : 540.0f - top;
    // A cast without a width keeps the wrap width the box had.
    if (width > 0.0f) box_->wrapWidth = width;
    float scale[2];
    popupCastWorldScale(cast, scale);
    if (TextWriter* writer = box_->writer()) {
        writer->setScale(scale[0], scale[1]);
        writer->angle = cast->is3D ? static_cast<uint16_t>(menuAngleUnits(static_cast<Flitmark::Cast3D*>(cast.get())->getRotation().z)) : 0;
    }
    const uint32_t argb = cast->getColor();
    // Turns the cast's ARGB into RGBA and forces it opaque: 0x80112233 becomes 0x112233FF.
    box_->color = box_->defaultColor = ((argb & 0x00FFFFFFu) << 8) | 0xFFu;
    // With two buttons the message follows the cursor, and a cursor on neither button reads the
    // second message.
    const uint16_t column = buttonCount_ == 2 ? (cursor_ != 0 ? secondMessage_ : firstMessage_) : singleMessage_;
    box_->setMessage(messageRow_, column);
    box_->setAlignH(x, alignH);
    box_->setAlignV(y, alignV);
    box_->wait = 0.0f;
    box_->typeText();
}

int32_t Vyn3SystemDialog::hitTestButtons(float x, float y) const
{
    if (buttonCount_ < 1) return -1;
    // From top-left pixels to centred layout units: (960, 540) becomes (0, 0) and (0, 0) becomes
    // (-960, 540). This is the reverse of the shift in showText().
    const float point[2] = {x - 960.0f, 540.0f - y};
    const PopupNames& names = kNames[kind_];
    for (int i = 0; i < 3; ++i) {
        if (!buttonVisible(i)) continue;
        // Where two buttons overlap, the lower index wins.
        if (flitHitTestCast(flitFindCast(buttons_[i], names.anchor), point)) return i;
    }
    return -1;
}

// [SECTION] Per frame

void Vyn3SystemDialog::update()
{
    // This may call the owner's handler, and the lines below go on using the buttons, so a handler
    // must not delete the dialog.
    stepWindow();
    const PopupNames& names = kNames[kind_];
    for (int i = 0; i < 3; ++i)
        if (buttons_[i])
            if (Flitmark::CastHandle mask = flitFindCast(buttons_[i], names.mask)) mask->setHidden(enabled_[i] ? 1u : 0u);
    stepBalloon();
}

// A disabled button plays the refusal sound and leaves state_ at kWaiting, so the player can go on
// choosing.
void Vyn3SystemDialog::choose()
{
    const int32_t index = cursor_ >= 0 && cursor_ < 3 ? cursor_ : -1;
    if (index >= 0 && !enabled_[index]) {
        soundPlaySe(kSeRefused);
        return;
    }
    press();
}

// A touch chooses on release, and only if it went down on a button and stayed on it. Going down on
// 0 and sliding to 1 clears pressedButton_; sliding back to 0 does not restore it, so that touch
// chooses nothing. It reads the first player's state whatever acceptedPlayers_ says.
void Vyn3SystemDialog::pointerStep()
{
    const Input::InputPlayerState& p1 = Input::inputPlayerStates[0];
    const float x = Input::inputPointers[0].x, y = Input::inputPointers[0].y;
    if (p1.trigger & Input::kButtonPointer) {
        const int32_t hit = hitTestButtons(x, y);
        lastHit_ = hit;
        if (hit >= 0) {
            cursor_ = hit;
            pressedButton_ = hit;
            currentButton_ = hit;
        }
    } else if (p1.held & Input::kButtonPointer) {
        const int32_t hit = hitTestButtons(x, y);
        lastHit_ = hit;
        if (hit >= 0) {
            cursor_ = hit;
            currentButton_ = hit;
        }
        // Dragged off the button it went down on: the press is cancelled.
        if (hit != pressedButton_) pressedButton_ = -1;
    } else if (p1.prevHeld & Input::kButtonPointer) {
        const bool chosen = pressedButton_ >= 0 && pressedButton_ == currentButton_;
        pressedButton_ = currentButton_ = -1;
        if (chosen) choose();
    }
}

// Handles one state per call, so a new state set here is first acted on in the next frame. The
// exception to plain stepping is the handler, which may set state_ itself.
void Vyn3SystemDialog::stepWindow()
{
    switch (state_) {
    case kReset:
        state_ = kIdle;
        break;
    case kOpening:
        // A start() during the last closing animation waits here until the window is gone.
        if (shown_ && popupIsCurrent(windowLayer_, "out") && !ended(windowLayer_)) break;
        shown_ = true;
        // Asked again in each frame until it reports true; the window stays unshown until then.
        if (!fadeStepIn(16)) break;
        if (window_) window_->setVisible(true);
        for (int i = 0; i < 3; ++i)
            if (buttonVisible(i)) popupPlay(buttons_[i], "in_on");
        popupPlay(windowLayer_, "in");
        if (windowLayer_) windowLayer_->setHidden(false);
        // The scene is evaluated before placeButtons(), so the buttons are set against the first
        // pose of "in".
        updateOnce(window_);
        placeButtons();
        showCursor();
        state_ = kOpened;
        break;
    case kOpened:
        placeButtons();
        if (!ended(windowLayer_)) break;
        popupPlay(windowLayer_, "loop");
        if (windowLayer_) windowLayer_->setHidden(false);
        // Kinds 0 and 1 write their text here, once the window has come to rest; kind 2 already
        // did so through showCursor().
        showText();
        state_ = kWaiting;
        break;
    case kWaiting: {
        if (buttonCount_ == 0) {
            // Without buttons no input is read. The notice stays until the owner calls close() or
            // press().
            state_ = kNotice;
            break;
        }
        bool decided = false;
        if (buttonCount_ == 2) {
            if (cursor_ == kNoCursor) cursor_ = 1;
            for (int p = 0; p < 4; ++p) {
                if (!(acceptedPlayers_ & (1u << p))) continue;
                // Left and right both just swap the two buttons. The loop ends at the first
                // accepted player who pushed, so two players pushing in the same frame do not undo
                // each other's move.
                if (Input::inputPlayerStates[p].trigger & (Input::kButtonLeft | Input::kButtonRight)) {
                    cursor_ = cursor_ == 0 ? 1 : 0;
                    showCursor();
                    break;
                }
            }
        }
        placeButtons();
        // Runs after the cursor step: a direction and a decide in the same frame choose the button
        // just moved to. A decide also takes precedence over the touch.
        for (int p = 0; p < 4 && !decided; ++p)
            if ((acceptedPlayers_ & (1u << p)) &&
                (Input::inputPlayerStates[p].trigger & (Input::kButtonKey0 | Input::kButtonKey7)))
                decided = true;
        if (decided) choose();
        else pointerStep();
        break;
    }
    case kChosen:
        // Lets the press animation finish before the window leaves.
        if (cursor_ >= 0 && cursor_ < 3 && !ended(buttons_[cursor_])) break;
        state_ = kClosing;
        break;
    case kClosing: {
        popupPlay(windowLayer_, "out");
        if (windowLayer_) windowLayer_->setHidden(false);
        for (int i = 0; i < 3; ++i)
            if (buttonVisible(i)) popupPlay(buttons_[i], "out_on");
        if (box_) {
            // The text is removed before the window starts to move out, as it would not move with
            // it.
            if (TextWriter* writer = box_->writer()) writer->reset();
            box_->setMessageText(nullptr, nullptr);
        }
        state_ = kClosed;
        // Last: the handler may prepare and start the dialog again.
        const int32_t which = buttonCount_ == 1 ? 2 : (buttonCount_ == 2 && (cursor_ == 0 || cursor_ == 1) ? cursor_ : -1);
        // One button uses handler 2, two buttons use handler 0 or 1 by cursor, and a notice calls
        // nothing. state_ is already kClosed, so a start() inside the handler is not overwritten.
        if (which >= 0 && handlers_[which]) handlers_[which].call(handlers_[which].context);
        break;
    }
    case kClosed:
        // The buttons have to follow the window on its way out as well.
        placeButtons();
        if (!ended(windowLayer_)) break;
        updateOnce(window_);
        if (window_) window_->setVisible(false);
        state_ = kHiding;
        break;
    case kNotice:
        break;
    case kFadingOut:
        if (fadeStep(-1.0f)) state_ = kHiding;
        break;
    case kHiding:
        if (window_) window_->setVisible(false);
        // isShown() stays true through the whole closing animation and turns false here.
        shown_ = false;
        state_ = kIdle;
        break;
    case kIdle:
    default:
        break;
    }
}

// The balloon's own cycle, independent of the window's. After opening it rests in kBalloonIdle
// with "loop" playing; after closing it rests in kBalloonHidden until openBalloon() is called.
void Vyn3SystemDialog::stepBalloon()
{
    switch (balloonState_) {
    case kBalloonReset:
        balloonState_ = kBalloonIdle;
        break;
    case kBalloonOpening:
        // Reopened while "out" still plays: that animation ends first.
        if (balloonShown_ && popupIsCurrent(balloonLayer_, "out") && !ended(balloonLayer_)) break;
        if (!fadeStepIn(16)) break;
        if (balloon_) balloon_->setVisible(true);
        popupPlay(balloonLayer_, "in");
        if (balloonLayer_) balloonLayer_->setHidden(false);
        updateOnce(balloon_);
        balloonState_ = kBalloonOpened;
        break;
    case kBalloonOpened:
        if (!ended(balloonLayer_)) break;
        popupPlay(balloonLayer_, "loop");
        if (balloonLayer_) balloonLayer_->setHidden(false);
        balloonState_ = kBalloonIdle;
        break;
    case kBalloonClosing:
        popupPlay(balloonLayer_, "out");
        balloonState_ = kBalloonClosed;
        break;
    case kBalloonClosed:
        if (!ended(balloonLayer_)) break;
        updateOnce(balloon_);
        // Hidden only after "out" has ended, or the balloon would vanish in the middle of its
        // movement.
        if (balloon_) balloon_->setVisible(false);
        balloonState_ = kBalloonHidden;
        break;
    case kBalloonFadingOut:
        if (fadeStep(-1.0f)) balloonState_ = kBalloonHidden;
        break;
    case kBalloonHidden:
        if (balloon_) balloon_->setVisible(false);
        break;
    case kBalloonIdle:
    default:
        break;
    }
}

} // namespace vyn3SystemDlg
