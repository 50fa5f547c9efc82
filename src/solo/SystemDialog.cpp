#include "solo/SystemDialog.h"

#include "cabinet/OverlayLayout.h"
#include "graphic/Fade.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"


namespace SysDlg {

namespace {

constexpr char kFont[] = "vost/text/tournament/tournament_F0Japanese.narc";
constexpr char kTable[] = "vost/text/tournament/tournamentJapanese.mtx";

struct StyleNames {
    const char* archive;
    const char* scene;
    const char* places[3];  // casts of "window_popup_bg" the buttons stand on (null: not moved)
    const char* button;
    const char* logoOn;
    const char* logoOff;
    const char* shadow;
};

constexpr StyleNames kStyles[2] = {
    // One label cast serves both looks of the OK button.
    {"menu/window01_popup.narc", "window01_popup", {nullptr, nullptr, nullptr}, "ok_button", "ok_button_logo",
     "ok_button_logo", "ok_button_shadow"},
    // Shared with the menus' yes/no window, whose second locator is the right one: "Yes" (the
    // first button) stands on the right, "No" on the left; left and right both go to the other.
    {"menu/window02_popup.narc", "window02_popup", {"pos_window02__button2", "pos_window02__button1", nullptr},
     "window02__button", "window02_button_logo_on", "window02_button_logo_off", "window02_button_shadow"},
};

// The label sheet of the two-button window holds "Yes" in cell 0 and "No" in cell 1: each
// button shows the cell of its own index, so its label says what pressing it answers (button 0
// yes, button 1 no).
int labelCell(int button) { return button; }

constexpr bool kShownByKind[3][3] = {{false, false, false}, {false, false, true}, {true, true, false}};

// A missing layer or animation has ended: no state waits on what is not there.
bool ended(const Flitmark::LayerHandle& layer) { return !layer || menuLayerPlayDone(*layer); }

// The opening highlight is played and set at its last frame at once: the buttons' "in" takes
// over before the layer is next updated, and the highlight (the buttons' scale) is what it
// leaves alone.
void playSettled(const Flitmark::LayerHandle& button, const char* animation)
{
    popupPlay(button, animation);
    if (!button || !popupIsCurrent(button, animation)) return;
    button->setFrame(button->endFrame());
    button->update(0.0f);
}

int32_t hitButtons(const void* dialog, float x, float y)
{
    return static_cast<const SystemDialog*>(dialog)->hitTestButtons(x, y);
}

uint32_t maskedTrigger(uint32_t mask, uint32_t bits)
{
    for (int p = 0; p < ::Input::kPlayerCount; ++p)
        if ((mask & (1u << p)) && (::Input::inputPlayerStates[p].trigger & bits)) return ::Input::inputPlayerStates[p].trigger;
    return 0;
}

} // namespace

SystemDialog::SystemDialog(TaskBase* owner, int32_t newStyle, uint8_t windowLayer, uint8_t textLayer)
    : TaskBase(0, owner), style(newStyle == 1 ? 1 : 0)
{
    const StyleNames& names = kStyles[style];
    project = overlayProject(this, names.archive);
    player = overlayPlayer(this, project, names.scene, windowLayer, false, false);
    if (player) {
        window = player->findLayer("window_popup_bg");
        buttons[0] = player->findLayer(names.button);
        if (buttons[0]) {
            buttons[1] = player->appendLayerCopy(buttons[0]);
            buttons[2] = player->appendLayerCopy(buttons[0]);
        }
    }
    messageBox = new MessageManager(this, 1, 0);
    if (messageBox) {
        messageBox->setFont(kFont);
        if (messageBox->table()) messageBox->table()->load(kTable);
        messageBox->layer = textLayer;
        if (TextWriter* writer = messageBox->writer()) writer->layer = textLayer;
    }
}

SystemDialog::~SystemDialog()
{
    if (soundSystem)
        for (int32_t& g : soundSystem->seGroups) g = -1;
    window.reset();
    for (Flitmark::LayerHandle& b : buttons) b.reset();
    delete player;
    delete project;
}

bool SystemDialog::buttonShown(int i) const { return buttons[i] && !buttons[i]->isHidden(); }

void SystemDialog::open(uint16_t newMessage)
{
    const StyleNames& names = kStyles[style];
    kind = style == 1 ? kKindTwo : kKindOne;
    for (int i = 0; i < 3; ++i) {
        if (!buttons[i]) continue;
        if (names.logoOn) popupSetImageCell(flitFindCast(buttons[i], names.logoOn), labelCell(i));
        if (names.logoOff) popupSetImageCell(flitFindCast(buttons[i], names.logoOff), labelCell(i));
        buttons[i]->setHidden(!kShownByKind[kind][i]);
    }
    if (kind == kKindOne) {
        cursor = 2;
        playSettled(buttons[2], "on");
    } else {
        cursor = 1;
        playSettled(buttons[0], "off");
        playSettled(buttons[1], "on");
    }
    placeButtons();
    messageGroup = 0;
    message = newMessage;
    pointer.reset();
}

int32_t SystemDialog::hitTestButtons(float x, float y) const
{
    if (kind == kKindNone) return -1;
    const float point[2] = {x - 960.0f, 540.0f - y};
    for (int i = 0; i < 3; ++i) {
        if (!buttonShown(i)) continue;
        if (flitHitTestCast(flitFindCast(buttons[i], kStyles[style].shadow), point)) return i;
    }
    return -1;
}

void SystemDialog::placeButtons()
{
    if (style != 1) return;
    const StyleNames& names = kStyles[style];
    for (int i = 0; i < 3; ++i) {
        if (!buttons[i]) continue;
        buttons[i]->setHidden(!kShownByKind[kind][i]);
        if (!names.places[i] || !window) continue;
        Flitmark::CastHandle at = flitFindCast(window, names.places[i]);
        Flitmark::CastHandle shadow = flitFindCast(buttons[i], names.shadow);
        if (!at || !shadow) continue;
        float position[2];
        popupCastWorldPosition(at, position);
        flitSetCastTransform(shadow, position, nullptr);
    }
}

void SystemDialog::showCursor()
{
    if (cursor != 0 && cursor != 1) return;
    if (!popupIsCurrent(buttons[cursor], "on")) soundPlaySe(kSeCursor);
    popupPlay(buttons[cursor], "on");
    popupPlay(buttons[1 - cursor], "off");
}

void SystemDialog::layoutMessage()
{
    if (!window || !messageBox) return;
    Flitmark::CastHandle cast = flitFindCast(window, "sysfont1");
    if (!cast) return;
    float topLeft[2] = {0.0f, 0.0f}, size[2] = {0.0f, 0.0f};
    if (flitGetCastBounds(cast, topLeft, size) && size[0] > 0.0f) messageBox->wrapWidth = size[0];
    // The text stands on the cast's own point with its alignments; the layout puts the point
    // where the text is to start.
    menuTextPutMessage(messageBox, cast, 0, messageGroup, message);
}

void SystemDialog::press(int button)
{
    if (button < 0 || button > 2) return;
    cursor = button;
    popupPlay(buttons[button], "press");
    soundPlaySe(button == 1 ? kSeCancel : kSeDecide);
    state = kind == kKindNone ? kStateClose : kStatePressed;
}

// [SECTION] Per frame

void SystemDialog::update()
{
    switch (state) {
    case kStateCreated:
        state = kStateIdle;
        break;
    case kStateOpening:
        // Opened again while the last close still runs: that close ends first.
        if (busy && popupIsCurrent(window, "out") && !ended(window)) break;
        busy = 1;
        if (!fadeStepIn(16)) break;
        if (player) player->setVisible(true);
        for (int i = 0; i < 3; ++i)
            if (buttonShown(i)) popupPlay(buttons[i], "in");
        popupPlay(window, "in");
        if (window) window->setHidden(false);
        if (player) player->updateScene();
        placeButtons();
        state = kStateOpenAnim;
        break;
    case kStateOpenAnim:
        placeButtons();
        if (!ended(window)) break;
        popupPlay(window, "loop");
        layoutMessage();
        state = kStateInput;
        break;
    case kStateInput: {
        if (kind == kKindNone) {
            // Shown without input; its owner moves it on.
            state = kStateIdle;
            break;
        }
        if (kind == kKindTwo && maskedTrigger(playerMask, ::Input::kButtonLeft | ::Input::kButtonRight)) {
            cursor = cursor == 0 ? 1 : 0;
            showCursor();
        }
        placeButtons();
        if (maskedTrigger(playerMask, ::Input::kButtonKey0 | ::Input::kButtonKey7)) {
            press(cursor);
            break;
        }
        const ::Input::InputPlayerState& first = ::Input::inputPlayerStates[0];
        const ::Input::InputPointer& at = ::Input::inputPointers[0];
        const int32_t pressed =
            pointer.step(first.trigger, first.held, first.prevHeld, at.x, at.y, hitButtons, this, cursor);
        if (pressed >= 0) press(pressed);
        break;
    }
    case kStatePressed:
        if (cursor >= 0 && cursor < 3 && !ended(buttons[cursor])) break;
        state = kStateClose;
        break;
    case kStateClose:
        popupPlay(window, "out");
        if (window) window->setHidden(false);
        for (int i = 0; i < 3; ++i)
            if (buttonShown(i)) popupPlay(buttons[i], "out");
        if (messageBox) {
            if (TextWriter* writer = messageBox->writer()) writer->reset();
            messageBox->setMessageText(nullptr, nullptr);
        }
        state = kStateClosing;
        break;
    case kStateClosing:
        placeButtons();
        if (!ended(window)) break;
        popupStepAndHide(player);
        state = kStateClosed;
        break;
    case kStateFadeOut:
        if (fadeStep(-1.0f)) state = kStateClosed;
        break;
    case kStateClosed:
        if (player) player->setVisible(false);
        busy = 0;
        break;
    case kStateIdle:
    default:
        break;
    }
}

} // namespace SysDlg
