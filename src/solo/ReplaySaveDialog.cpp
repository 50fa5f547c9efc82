/*
 * Drives a message window through a state machine that update() advances. Opening only records the
 * request and sets kStateOpening; later updates play the window in, lay out its text, read keys
 * and pointer, and play it out again. A button press goes through kStatePressed and close()
 * through kStateClose, and both meet in startClosing(). `closed` is raised last, and from then on
 * chosenButton() reports the cursor. The constructor registers the object in two shared pointers
 * and the destructor withdraws it.
 */
#include "solo/ReplaySaveDialog.h"

#include "cabinet/OverlayLayout.h"
#include "graphic/Fade.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "menu/MenuText.h"
#include "menu/NetworkIndicator.h"
#include "menu/PopupLayer.h"
#include "runtime/AssetPath.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"

namespace ReplayDlg {

ReplaySaveDialog* replaySaveDialog = nullptr;

namespace {

constexpr char kArchive[] = "nubi/popup/sys_window02.narc";
constexpr char kScene[] = "sys_window02_popup";
constexpr char kFont[] = "vost/text/Replay/replaypop_F0Japanese.narc";
constexpr char kTable[] = "vost/text/Replay/replaypopJapanese.mtx";
constexpr char kShadow[] = "window02_button_shadow";
constexpr char kLogoOn[] = "window02_button_logo_on";
constexpr char kLogoOff[] = "window02_button_logo_off";
// Buttons 0, 1 and 2 stand on these casts of the window layer.
constexpr const char* kPlaces[3] = {"pos_window02_button2", "pos_window02_button1", "pos_window02_button3"};
constexpr float kBusyIconX = 960.0f;
constexpr float kBusyIconY = 725.0f;
// The text line (the count of saved replays) sits this far under the message; the layout
// keeps the message's cast high enough for the line to stay clear of the button below.
constexpr float kLineDrop = 200.0f;

// What one kind shows: which buttons are visible, where the cursor starts, and the window's three
// animation names.
struct KindRow {
    bool shown[3];
    int32_t cursor;
    const char* in;
    const char* loop;
    const char* out;
};

// Indexed by Kind, so the row order must follow that enum. kNoCursor is 3, one past the last
// button, so the range checks on the cursor skip button work for the kinds without buttons.
constexpr KindRow kKindRows[ReplaySaveDialog::kKinds] = {
    {{false, false, false}, ReplaySaveDialog::kNoCursor, "in2", "loop2", "out2"},
    {{false, false, true}, 2, "in", "loop", "out"},
    {{true, true, false}, 0, "in", "loop", "out"},
    {{true, true, false}, 1, "in", "loop", "out"},
    {{false, false, false}, ReplaySaveDialog::kNoCursor, "in", "loop", "out"},
};

// A missing layer or animation has ended: no state waits on what is not there.
bool ended(const Flitmark::LayerHandle& layer) { return !layer || menuLayerPlayDone(*layer); }

// Adapter that lets pointer.step() call the member hit test through a plain function and an
// untyped context, which must be the dialog itself.
int32_t hitButtons(const void* dialog, float x, float y)
{
    return static_cast<const ReplaySaveDialog*>(dialog)->hitTestButtons(x, y);
}

// Moves the button's shadow cast to the world position of a cast in the window. hitTestButtons()
// tests that same shadow, so the clickable area moves with it.
void placeOn(const Flitmark::LayerHandle& window, const Flitmark::LayerHandle& button, const char* place)
{
    if (!window || !button) return;
    Flitmark::CastHandle at = flitFindCast(window, place);
    Flitmark::CastHandle shadow = flitFindCast(button, kShadow);
    if (!at || !shadow) return;
    float position[2];
    popupCastWorldPosition(at, position);
    flitSetCastTransform(shadow, position, nullptr);
}

MessageManager* makeTextBox(TaskBase* owner)
{
    auto* box = new MessageManager(owner, 1, 0);
    if (!box) return nullptr;
    box->setFont(kFont);
    if (box->table()) box->table()->load(kTable);
    box->layer = 1;
    if (TextWriter* writer = box->writer()) writer->layer = 1;
    return box;
}

void clearTextBox(MessageManager* box)
{
    if (!box) return;
    if (TextWriter* writer = box->writer()) writer->reset();
    box->setMessageText(nullptr, nullptr);
}

} // namespace

ReplaySaveDialog::ReplaySaveDialog(TaskBase* owner) : TaskBase(0, owner)
{
    replaySaveDialog = this;
    matchDialog = this;
    project = overlayProject(this, kArchive);
    player = overlayPlayer(this, project, kScene, 2, false, false);
    if (player) window = player->findLayer("window_popup_bg");
    messageBox = makeTextBox(this);
    lineBox = makeTextBox(this);
    busyIcon = new NetworkIndicator(this, 1);
}

// The new object is not lost: its constructor stores it in both dialog pointers, and dismiss()
// ends it.
void ReplaySaveDialog::make(TaskBase* owner) { new ReplaySaveDialog(owner); }

void ReplaySaveDialog::readAhead()
{
    // Not held: each stays in the cache until the dialog opens it. The font is named as its
    // load names it, in the current language.
    fileLoadArchiveAsync(kArchive, 0, true, false);
    char resolved[512];
    if (const char* font = ResolveName_TextFile(kFont, resolved, 0)) fileLoadArchiveAsync(font, 0, true, false);
    NetworkIndicator::readAhead();
}

ReplaySaveDialog::~ReplaySaveDialog()
{
    // A newer dialog may have registered itself since, so each pointer is cleared only while it
    // still names this one.
    if (replaySaveDialog == this) replaySaveDialog = nullptr;
    if (matchDialog == this) matchDialog = nullptr;
    // The layer handles come from the player. As members they would otherwise be destroyed only
    // after this body, when the player is already gone.
    window.reset();
    for (Flitmark::LayerHandle& b : buttons) b.reset();
    delete player;
    delete project;
}

void ReplaySaveDialog::open(int newMessage, int buttonSet, const char16_t* newText, int length)
{
    // The button set is tested before the message, so kBusyMessage gets its icon only when no
    // buttons are asked for; with two buttons it opens as kKindTwoOnNo.
    int newKind = kKindNotice;
    if (buttonSet == kButtonsOne) newKind = kKindOneButton;
    else if (buttonSet == kButtonsTwo) newKind = kKindTwoOnNo;
    else if (newMessage == kBusyMessage) newKind = kKindBusy;
    openKind(newMessage, newKind, newText, length);
}

bool ReplaySaveDialog::openKind(int newMessage, int newKind, const char16_t* newText, int length)
{
    // Checked before anything is written, so a refused call leaves the dialog as it was. The
    // message limit is what the 16-bit field can hold.
    if (newKind < 0 || newKind >= kKinds || newMessage < 0 || newMessage > 0xFFFF) return false;
    kind = newKind;
    // The line keeps what fits in front of its terminator and stops at one the owner passed.
    int keep = length - 1;
    // A length of 5 keeps at most 4 units; a length of 0 gives -1, and the loop below copies
    // nothing.
    if (keep > kTextUnits - 1) keep = kTextUnits - 1;
    textLength = 0;
    while (newText && textLength < keep && newText[textLength]) {
        text[textLength] = newText[textLength];
        ++textLength;
    }
    // Clears what a longer earlier line left behind. At least one zero follows the text, which
    // layoutMessage() passes on without its length.
    for (int i = textLength; i < kTextUnits; ++i) text[i] = 0;
    prepareButtons();
    // Both start equal, so refreshButtons() sees no cursor move and neither plays the cursor sound
    // nor replaces the buttons' opening animations.
    cursor = shownCursor = kKindRows[kind].cursor;
    messageGroup = 0;
    message = static_cast<uint16_t>(newMessage);
    closed = 0;
    ++opened;
    inputPlayer = ::menuInputPlayer;
    pointer.reset();
    state = kStateOpening;
    return true;
}

// Only requests the closing; the next update carries it out. No button is pressed, so the cursor
// stays where it stood and chosenButton() later reports that value, which is 3 for a kind without
// buttons.
void ReplaySaveDialog::close()
{
    if (isOpen()) state = kStateClose;
}

bool ReplaySaveDialog::isOpen() const
{
    return state == kStateOpening || state == kStateOpenAnim || state == kStateInput || state == kStateNoInput;
}

void ReplaySaveDialog::answer(int chosen)
{
    if (state != kStateInput) return;
    if (kind == kKindOneButton) press(2, false);
    else press(chosen == kResultYes ? 0 : 1, false);
}

bool ReplaySaveDialog::buttonShown(int i) const { return buttons[i] && !buttons[i]->isHidden(); }

int32_t ReplaySaveDialog::hitTestButtons(float x, float y) const
{
    // Screen pixels run from the top left with y down; the layout has its origin at the centre
    // with y up. The pixel (1000, 500) becomes (40, 40).
    const float point[2] = {x - 960.0f, 540.0f - y};
    for (int i = 0; i < 3; ++i) {
        if (!buttonShown(i)) continue;
        if (flitHitTestCast(flitFindCast(buttons[i], kShadow), point)) return i;
    }
    return -1;
}

// [SECTION] Buttons and text

void ReplaySaveDialog::prepareButtons()
{
    // Runs until the layer is found, then never again: later openings reuse the same three layers
    // instead of appending more copies.
    if (!buttons[0] && player) {
        buttons[0] = player->findLayer("window02__button");
        if (buttons[0]) {
            buttons[1] = player->appendLayerCopy(buttons[0]);
            buttons[2] = player->appendLayerCopy(buttons[0]);
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (!buttons[i]) continue;
        // Hidden until refreshButtons() shows those of the current kind, so no button of the
        // previous message appears while the window waits to open.
        buttons[i]->setHidden(true);
        popupSetImageCell(flitFindCast(buttons[i], kLogoOn), i);
        popupSetImageCell(flitFindCast(buttons[i], kLogoOff), i);
        placeOn(window, buttons[i], kPlaces[i]);
    }
}

void ReplaySaveDialog::refreshButtons()
{
    for (int i = 0; i < 3; ++i) {
        if (!buttons[i]) continue;
        // Repeated on each call because the window's animation may move the casts the buttons
        // stand on.
        placeOn(window, buttons[i], kPlaces[i]);
        buttons[i]->setHidden(!kKindRows[kind].shown[i]);
    }
    if (cursor == shownCursor) return;
    // Only buttons 0 and 1 form a pair; for any other cursor value, 1 - cursor would index outside
    // the array.
    if (cursor == 0 || cursor == 1) {
        popupPlay(buttons[cursor], "on");
        popupPlay(buttons[1 - cursor], "off");
        soundPlaySe(kSeCursor);  // silent in attract scenes with their sound off
    }
    shownCursor = cursor;
}

// Called once the window's opening animation has ended. It writes the line only when there is
// text, and relies on startClosing() having emptied the box of the previous message.
void ReplaySaveDialog::layoutMessage()
{
    if (!window) return;
    const char* castName = kind == kKindNotice ? "sysfont2" : "sysfont1";
    Flitmark::CastHandle cast = flitFindCast(window, castName);
    if (!cast) return;
    menuTextPutMessage(messageBox, cast, 0, messageGroup, message);
    if (textLength > 0) {
        Flitmark::CastHandle lineCast = flitFindCast(window, castName);
        const float drop[2] = {0.0f, -kLineDrop};  // layout y runs up
        menuTextPutString(lineBox, lineCast, 0, text, drop);
    }
}

void ReplaySaveDialog::press(int button, bool cancelled)
{
    // The cursor becomes the answer that chosenButton() returns. Refreshing first lets the on and
    // off animations of a cursor move start before the press animation replaces one of them.
    cursor = button;
    refreshButtons();
    if (button >= 0 && button < 3) popupPlay(buttons[button], "press");
    // Marks button 0 as unselected, so startClosing() plays its "out_off".
    if (cancelled) popupPlay(buttons[0], "loop_off");
    soundPlaySe(cancelled || button == 1 ? kSeCancel : kSeDecide);
    state = kStatePressed;
}

void ReplaySaveDialog::startClosing()
{
    const KindRow& row = kKindRows[kind];
    popupPlay(window, row.out);
    if (window) window->setHidden(false);
    if (kind >= kKindOneButton && kind <= kKindTwoOnNo) {
        for (const Flitmark::LayerHandle& b : buttons) {
            // An unselected button can be in any of three animations: "in_off" if the cursor never
            // moved, "off" after a move, "loop_off" after a cancel. For example, accepting at once
            // in kKindTwoOnYes leaves button 1 on "in_off", so it closes with "out_off" and button
            // 0 with "out_on".
            const bool off = popupIsCurrent(b, "loop_off") || popupIsCurrent(b, "in_off") || popupIsCurrent(b, "off");
            popupPlay(b, off ? "out_off" : "out_on");
        }
    }
    if (kind == kKindBusy && busyIcon) busyIcon->hide();
    // The texts go as the closing starts, so they do not stay on screen while the window animates
    // out.
    clearTextBox(messageBox);
    clearTextBox(lineBox);
    state = kStateClosing;
}

// [SECTION] Per frame

void ReplaySaveDialog::update()
{
    const KindRow& row = kKindRows[kind];
    switch (state) {
    case kStateCreated:
        state = kStateIdle;
        break;
    case kStateOpening:
        // A fade still on the screen clears first, so the window is never opened unseen.
        if (!fadeStepIn(16)) break;
        if (player) player->setVisible(true);
        popupPlay(window, row.in);
        if (window) window->setHidden(false);
        // The buttons start their animations while still hidden; refreshButtons() reveals them on
        // the next update.
        if (kind == kKindOneButton) popupPlay(buttons[2], "in_on");
        if (kind == kKindTwoOnYes || kind == kKindTwoOnNo) {
            popupPlay(buttons[0], kind == kKindTwoOnYes ? "in_on" : "in_off");
            popupPlay(buttons[1], kind == kKindTwoOnYes ? "in_off" : "in_on");
        }
        if (kind == kKindBusy && busyIcon) busyIcon->show(kBusyIconX, kBusyIconY);
        state = kStateOpenAnim;
        break;
    case kStateOpenAnim:
        refreshButtons();
        if (!ended(window)) break;
        popupPlay(window, row.loop);
        layoutMessage();
        state = kStateInput;
        break;
    case kStateInput: {
        // A kind without buttons spends one update here, then rests in kStateNoInput, where
        // update() does nothing until close() or a state written by the owner.
        if (kind == kKindNotice || kind == kKindBusy) {
            state = kStateNoInput;
            break;
        }
        // A player number outside the table falls back to player 0.
        const int input = inputPlayer >= 0 && inputPlayer < ::Input::kPlayerCount ? inputPlayer : 0;
        const int p = input;
        const ::Input::InputPlayerState& in = ::Input::inputPlayerStates[input];
        if (kind != kKindOneButton && (in.trigger & (::Input::kButtonLeft | ::Input::kButtonRight))) {
            // With two buttons, left and right both just swap. The swap comes before the decide
            // test, so a direction and a decide key in the same frame press the newly selected
            // button.
            cursor = cursor == 0 ? 1 : 0;
            refreshButtons();
        }
        // Decide is tested before cancel, and either one skips the pointer, so one update never
        // presses twice.
        if (in.trigger & (::Input::kButtonKey0 | ::Input::kButtonKey7)) {
            press(cursor, false);
            break;
        }
        if (in.trigger & ::Input::kButtonKey1) {
            press(kind == kKindOneButton ? 2 : 1, true);
            break;
        }
        const ::Input::InputPlayerState& menu = ::Input::inputPlayerStates[p];
        // There may be fewer pointers than players; a player without one shares pointer 0.
        const int pointerIndex = p < ::Input::kPointerCount ? p : 0;
        const ::Input::InputPointer& at = ::Input::inputPointers[pointerIndex];
        const int32_t pressed =
            pointer.step(menu.trigger, menu.held, menu.prevHeld, at.x, at.y, hitButtons, this, cursor);
        refreshButtons();
        if (pressed >= 0) press(pressed, false);
        break;
    }
    case kStatePressed:
        // Lets the press animation finish before the window leaves. A missing button counts as
        // finished.
        if (cursor >= 0 && cursor < 3 && !ended(buttons[cursor])) break;
        startClosing();
        break;
    case kStateClose:
        startClosing();
        break;
    case kStateClosing:
        // Keeps the buttons on their places while the window animates out.
        refreshButtons();
        if (!ended(window)) break;
        popupStepAndHide(player);
        state = kStateClosed;
        break;
    case kStateClosed:
        if (player) player->setVisible(false);
        // Raised one update after the closing animation has ended, with the player already hidden.
        // The cursor keeps the answer until the next opening resets both.
        closed = 1;
        state = kStateIdle;
        break;
    default:
        break;
    }
}

} // namespace ReplayDlg
