/*
 * Runs a two-button popup over a chosen replay. onOpen plays the opening animations, onOpened
 * switches to the looping ones and shows the help line, and setCursor moves the focus and changes
 * that line. A decision stores the result at once and plays the press animation, whose end closes
 * the window; backing out closes it directly. While the window opens or closes, update carries the
 * buttons along with it, since they are separate layers.
 */
#include "ranking/ToukouPopupMenu.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr const char* kButtonLayer = "window03_button";
constexpr const char* kWindow = "window_popup_bg";
constexpr const char* kPopupFont = "vost/text/network/networkpop_F0Japanese.narc";
constexpr const char* kPopupTable = "vost/text/network/networkpopJapanese.mtx";
constexpr uint8_t kMessageDrawLayer = 1;
// Where each button sits on the window: button 0 on the second place, button 1 on the first.
constexpr const char* kButtonPlaces[ToukouPopupMenu::kButtons] = {"pos_window03_button_2", "pos_window03_button_1"};

constexpr CursorTableEntry kButtonEntries[ToukouPopupMenu::kButtons] = {
    {"toukou", -1, -1, 1, 1, 0, 0, 0, 0, 0},
    {"miru", -1, -1, 0, 0, 0, 0, 0, 0, 0},
};
constexpr CursorTable kButtonTable = {kButtonEntries, ToukouPopupMenu::kButtons};

void clearMessage(MessageManager* manager)
{
    if (!manager) return;
    manager->setMessageText(nullptr, nullptr);
    if (TextWriter* writer = manager->writer()) writer->reset();
}

} // namespace

const CursorTable& ToukouPopupMenu::cursorTableButtons() { return kButtonTable; }

ToukouPopupMenu::ToukouPopupMenu(TaskBase* owner, FlitmarkScenePlayer* player)
    : PopupController(player, &kButtonTable, 0, true)
{
    // Button index and result are the same number.
    results[0] = 0;
    results[1] = 1;
    resultCount = kButtons;

    message = new MessageManager(owner, 1, 0);
    message->setFont(kPopupFont);
    if (message->table()) message->table()->load(kPopupTable);
    message->layer = kMessageDrawLayer;
    if (TextWriter* writer = message->writer()) writer->layer = kMessageDrawLayer;

    buttons = new InternetFlitmarkExt(1);
    buttons->addList(scenePlayer, kButtonLayer, kButtons, nullptr);
    for (int32_t i = 0; i < kButtons; ++i) {
        Flitmark::LayerHandle button = buttons->getLayer(kButtonLayer, i);
        if (!button) continue;
        popupSetImageCell(button->findCast("window03_button_logo_on"), i);
        popupSetImageCell(button->findCast("window03_button_logo_off"), i);
        // Hidden until update has placed the button on the window for the first time.
        button->setHidden(true);
    }
}

ToukouPopupMenu::~ToukouPopupMenu()
{
    // The message is not deleted here because it is a child task of the owner.
    delete buttons;
    buttons = nullptr;
}

Flitmark::LayerHandle ToukouPopupMenu::windowLayer() const { return popupFindLayer(scenePlayer, kWindow); }

// Plays one animation set on the window and both buttons, with `at` as the focused button. A set
// outside 0-3 counts as the loop. The loop goes through popupPlayUnlessCurrent, so asking for it
// again does not restart one that is already running.
void ToukouPopupMenu::playButtons(int32_t set, int32_t at)
{
    static constexpr const char* kWindowNames[] = {"in", "loop", "blank", "out"};
    static constexpr const char* kOn[] = {"in_on", "loop_on", "on", "out_on"};
    static constexpr const char* kOff[] = {"in_off", "loop_off", "off", "out_off"};
    const int32_t s = set >= kSetIn && set <= kSetOut ? set : kSetLoop;
    if (s == kSetLoop)
        popupPlayUnlessCurrent(windowLayer(), kWindowNames[s]);
    else
        popupPlay(windowLayer(), kWindowNames[s]);
    for (int32_t i = 0; i < kButtons && buttons; ++i) {
        Flitmark::LayerHandle button = buttons->getLayer(kButtonLayer, i);
        if (!button) continue;
        const bool focused = i == at;
        if (s == kSetMove) {
            // The newly focused button plays "on" and is awaited; when that ends, onAnimationEnd
            // starts the loop set.
            if (focused) {
                popupPlay(button, "on");
                Flitmark::LayerHandle pending = button;
                startAnimation(pending, kActionMoved);
            } else if (popupIsCurrent(button, "in_on") || popupIsCurrent(button, "loop_on") || popupIsCurrent(button, "on")) {
                // Only a button that was lit goes dark; one already off is left undisturbed.
                popupPlay(button, "off");
            }
        } else if (s == kSetLoop) {
            popupPlayUnlessCurrent(button, focused ? kOn[s] : kOff[s]);
        } else {
            popupPlay(button, focused ? kOn[s] : kOff[s]);
        }
        popupSetImageCell(button->findCast("window03_button_panel"), focused ? 0 : 1);
    }
    // These two sets move the window, so update has to place the buttons again until it stops.
    if (s == kSetIn || s == kSetOut) layoutPending = true;
}

void ToukouPopupMenu::showMessage(int32_t button)
{
    Flitmark::LayerHandle window = windowLayer();
    if (!window || !message) return;
    Flitmark::CastHandle cast = window->findCast("sysfont1");
    menuTextPutMessageWrapped(message, cast, kMessageRow, kMessages[button == 1 ? 1 : 0], kMessageDrawLayer);
}

void ToukouPopupMenu::onOpen()
{
    focusedButton = 0;
    cursor = 0;
    playButtons(kSetIn, 0);
}

void ToukouPopupMenu::onOpened()
{
    playButtons(kSetLoop, focusedButton);
    showMessage(focusedButton);
}

bool ToukouPopupMenu::setCursor(int32_t at)
{
    // Any value but 1 focuses button 0.
    focusedButton = at == 1 ? 1 : 0;
    playButtons(kSetMove, focusedButton);
    showMessage(focusedButton);
    soundPlaySe(kSeCursor);
    return true;
}

void ToukouPopupMenu::onAnimationEnd(int32_t action)
{
    if (action == kActionPressed) {
        if (isOpen) {
            playWindow(false);
            onClose();
        }
    } else if (action == kActionMoved) {
        playButtons(kSetLoop, focusedButton);
    }
}

void ToukouPopupMenu::onButton(int32_t kind, int32_t at)
{
    if (kind == kButtonDecide) {
        const int32_t pressed = at == 1 ? 1 : 0;
        // The window waits for the press animation to end; a missing button would never finish
        // one, so that end is handled at once.
        if (Flitmark::LayerHandle button = buttons ? buttons->getLayer(kButtonLayer, pressed) : Flitmark::LayerHandle()) {
            popupPlay(button, "press");
            startAnimation(button, kActionPressed);
        } else {
            onAnimationEnd(kActionPressed);
        }
        focusedButton = pressed;
        result = pressed;
        resultState = kResultSet;
        soundPlaySe(kSeDecide);
    } else if (kind == kButtonBack) {
        if (isOpen) {
            playWindow(false);
            onClose();
        }
        result = -1;
        resultState = kResultSet;
        soundPlaySe(kSeCancel);
    }
}

void ToukouPopupMenu::onClose()
{
    // Playing the out set also sets layoutPending, so the buttons leave with the window.
    playButtons(kSetOut, focusedButton);
    clearMessage(message);
}

void ToukouPopupMenu::update()
{
    PopupController::update();
    if (!layoutPending) return;
    Flitmark::LayerHandle window = windowLayer();
    for (int32_t i = 0; i < kButtons && buttons && window; ++i) {
        Flitmark::LayerHandle button = buttons->getLayer(kButtonLayer, i);
        if (!button) continue;
        Flitmark::CastHandle place = window->findCast(kButtonPlaces[i]);
        float position[2], scale[2];
        // The button's shadow cast takes the world position and scale that the window's place has
        // in this frame.
        popupCastWorldPosition(place, position);
        popupCastWorldScale(place, scale);
        flitSetCastTransform(button->findCast("window03_button_shadow"), position, scale);
        button->setHidden(false);
    }
    // The test comes after the placing, so the frame in which the window stops still sets the
    // final position. Without a window there is nothing to wait for.
    if (!window || menuLayerPlayDone(*window)) layoutPending = false;
}
