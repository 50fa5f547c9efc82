/*
 * Runs a popup in which two numbers are stepped with left and right and then confirmed on a
 * button. open() sets the ranges and the focus, and update() moves the state through opening, one
 * frame that shows the help, input, the button's press and closing. close() only starts the way
 * out, so its caller sets the result first. A changed value just marks its label dirty, and the
 * selector's step() writes the text once the window is at rest. The selectors are layer copies
 * that take their place, scale and colour from the window's casts each frame.
 */
#include "setup/PersonComDialog.h"

#include <algorithm>
#include <cstdio>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr int kDialogGroup = 1;
constexpr const char* kArchive = "arcade_select/person_com_select/person_com_select.narc";
constexpr const char* kScene = "person_com_select";
constexpr const char* kLabelTable = "vost/text/menu/person_com_selectJapanese.mtx";
constexpr const char* kLabelFont = "vost/text/menu/person_com_select_F0Japanese.narc";
constexpr const char* kHelpTable = "vost/text/menu/mainmenuJapanese.mtx";
constexpr const char* kHelpFont = "vost/text/menu/mainmenu_F0Japanese.narc";
// Two bits, 0x1 and 0x8: the test is for non-zero, so either of them decides.
constexpr uint32_t kMaskDecide = 0x9;
constexpr uint32_t kMaskBack = 0x2;
constexpr uint32_t kMaskRight = 0x10;
constexpr uint32_t kMaskLeft = 0x20;
constexpr uint32_t kMaskUp = 0x40;
constexpr uint32_t kMaskDown = 0x80;
// Help line by focus (selector 0, selector 1) and help mode; the button has none.
constexpr int32_t kHelpMessages[2][2] = {{48, 49}, {51, 52}};

// The text starts hidden. Manager and writer each have a layer and a visibility of their own, so
// both are set here and again in showText(), or the two would disagree.
MessageManager* makeText(TaskBase* owner, uint8_t layer, const char* font, const char* table)
{
    auto* text = new MessageManager(owner, 1, 0);
    text->layer = layer;
    text->setFont(font);
    if (text->table()) text->table()->load(table);
    if (text->writer()) text->writer()->layer = layer;
    text->visible = false;
    return text;
}

void showText(MessageManager* text, bool shown)
{
    if (!text) return;
    text->visible = shown;
    if (text->writer()) text->writer()->setVisible(shown);
}

// An empty handle counts as done, so a layout without the layer cannot hold update() in the
// opening or closing state.
bool layerDone(const Flitmark::LayerHandle& layer) { return !layer || menuLayerPlayDone(*layer); }

// A message placed from the box of the cast, wherever the cast's own point lies.
void putInBox(MessageManager* text, const Flitmark::LayerHandle& layer, const char* castName, int32_t message)
{
    // Without the layer or the cast, the message is still put, with an empty cast handle and a
    // zero offset.
    Flitmark::CastHandle cast = layer ? layer->findCast(castName) : Flitmark::CastHandle();
    float offset[2] = {};
    if (cast) {
        Flitmark::CastHandle measured = cast;  // the measure lets go of the handle it gets
        menuCastBoxOffset(offset, measured);
    }
    menuTextPutMessage(text, cast, 0, 0, message, offset);
}

} // namespace

// --- Selector -------------------------------------------------------------------------------

PersonComDialog::Selector::Selector(PersonComDialog* dialog, uint8_t selectorIndex)
    : owner(dialog), index(selectorIndex), labelBase(selectorIndex == 0 ? 0 : kLabelBaseComputers)
{
    // The window handle is taken once, so the dialog must have looked it up before it builds its
    // selectors.
    window = dialog->window;
    if (FlitmarkScenePlayer* player = dialog->player) {
        // Each selector plays its own copies, so one can show the focused pose while the other
        // shows the unfocused or disabled one.
        selector = player->appendLayerCopy(player->findLayer("selector"));
        arrow = player->appendLayerCopy(player->findLayer("arrow"));
    }
    const uint8_t layer = dialog->player ? static_cast<uint8_t>(dialog->player->layer - 1) : 0;
    label = makeText(dialog, layer, kLabelFont, kLabelTable);
    if (selector) popupSetImageCell(selector->findCast("set_name"), index);
    if (arrow) arrow->setHidden(true);
}

// The label manager is a child task of the dialog and goes with it.
PersonComDialog::Selector::~Selector() { label = nullptr; }

void PersonComDialog::Selector::setRange(int32_t low, int32_t high)
{
    // Clamping before the narrowing keeps a large bound from wrapping to a negative one. For low 5
    // and high 2, both bounds become 5, and setValue() then pulls the current value to 5 and marks
    // the label if that changed it.
    minimum = static_cast<int8_t>(std::clamp<int32_t>(low, INT8_MIN, INT8_MAX));
    maximum = static_cast<int8_t>(std::clamp<int32_t>(std::max(high, low), INT8_MIN, INT8_MAX));
    setValue(value);
}

bool PersonComDialog::Selector::setValue(int32_t next)
{
    const auto clamped = static_cast<int8_t>(std::clamp<int32_t>(next, minimum, maximum));
    // An unchanged value leaves the label alone and returns false, which inputStep() uses to keep
    // the arrow and the sound still at the end of a range.
    if (clamped == value) return false;
    value = clamped;
    labelDirty = 1;
    return true;
}

void PersonComDialog::Selector::place(const char* targetFormat, const Flitmark::LayerHandle& copy,
                                      const char* castName)
{
    if (!window || !copy) return;
    char name[32];
    // The cast names count from 1: selector 0 is placed at "null_selector1" and "null_arrow1".
    std::snprintf(name, sizeof name, targetFormat, index + 1);
    Flitmark::CastHandle target = window->findCast(name);
    Flitmark::CastHandle cast = copy->findCast(castName);
    if (!target || !cast) return;
    float position[2], scale[2];
    // The copies are layers apart from the window, so they follow its movement only because the
    // target's world transform is read anew here each frame.
    popupCastWorldPosition(target, position);
    popupCastWorldScale(target, scale);
    flitSetCastTransform(cast, position, scale);
    const uint32_t color = target->getWorldColor();
    cast->setColor(color);
    // The top byte of the colour is the alpha; it is also handed to the children so that they fade
    // together with the cast.
    flitSetCastAlphaChildren(cast->childrenBegin(), cast->childrenEnd(), static_cast<uint8_t>(color >> 24));
}

void PersonComDialog::Selector::step()
{
    // Set anew every frame, so the selector holds the first frame of its state's pose.
    const char* pose = !enabled ? "style_not" : focused ? "style_exist_on" : "style_exist_off";
    if (selector) popupPlay(selector, pose);
    // The arrow falls into its loop after its entrance or a press. "out" is not among the tested
    // animations, so a closing arrow is not sent back into the loop.
    if (arrow && (popupIsCurrent(arrow, "in") || popupIsCurrent(arrow, "press_l") || popupIsCurrent(arrow, "press_r")) &&
        menuLayerPlayDone(*arrow))
        popupPlay(arrow, "loop");
    place("null_selector%d", selector, "null_set");
    place("null_arrow%d", arrow, "null_all");
    // The label is measured from a box inside the window's layout, so it waits until the entrance
    // has finished. While "out" is current the flag simply stays set. Value 2 shows message 2 for
    // selector 0 and message 11 for selector 1, whose base is 9.
    if (labelDirty && window && popupIsCurrent(window, "in") && menuLayerPlayDone(*window)) {
        putInBox(label, selector, "sysfont", value + labelBase);
        showText(label, true);
        labelDirty = 0;
    }
}

// --- Button ---------------------------------------------------------------------------------

void PersonComDialog::Button::step()
{
    // close() clears the active flag, which keeps a finished "out" from being followed by a loop.
    if (!active || !layer || !menuLayerPlayDone(*layer)) return;
    if (selected && (popupIsCurrent(layer, "in_on") || popupIsCurrent(layer, "on"))) popupPlay(layer, "loop_on");
    else if (!selected && (popupIsCurrent(layer, "in_off") || popupIsCurrent(layer, "off"))) popupPlay(layer, "loop_off");
}

// --- Dialog ---------------------------------------------------------------------------------

PersonComDialog::PersonComDialog(TaskBase* parent, uint8_t drawLayer, ChangeCallback callback, void* context)
    : TaskBase(kDialogGroup, parent), changeCallback(callback), callbackContext(context)
{
    const uint32_t archive = fileOpenArchive(kArchive, 0, true);
    if (archive != kArchiveHandleNone) {
        project = new ResFlitmarkProject(this, archive, 0, 1);
        // The archive is closed as soon as the project has been built from it. If opening failed,
        // project and player stay null, and the code below has to cope with that.
        fileCloseArchive(archive);
        player = new FlitmarkScenePlayer(this, project, kScene);
        player->layer = drawLayer;
        player->mode = 0;
        player->setVisible(false);
    }
    // This comes before the selectors, whose constructor copies the handle.
    window = popupFindLayer(player, "window_mode_select");
    selectors[0] = new Selector(this, 0);
    selectors[1] = new Selector(this, 1);
    // The layout's own selector and arrow are only the models of the copies.
    if (Flitmark::LayerHandle model = popupFindLayer(player, "selector")) model->setHidden(true);
    if (Flitmark::LayerHandle model = popupFindLayer(player, "arrow")) model->setHidden(true);
    button.layer = popupFindLayer(player, "window02_button");
    help = makeText(this, static_cast<uint8_t>(drawLayer - 1), kHelpFont, kHelpTable);
}

PersonComDialog::~PersonComDialog()
{
    // The text managers are child tasks, killed with the dialog: by now they may be gone.
    help = nullptr;
    // Selectors and layer handles are let go before the player they came from, and the player
    // before the project it was built on.
    for (Selector*& s : selectors) {
        delete s;
        s = nullptr;
    }
    button.layer = Flitmark::LayerHandle();
    window = Flitmark::LayerHandle();
    delete player;
    player = nullptr;
    delete project;
    project = nullptr;
}

bool PersonComDialog::windowDone() const { return layerDone(window); }

void PersonComDialog::open(const Range& players, const Range& computers, int32_t mode)
{
    // Anything but 1 becomes 0, which keeps the row index into kHelpMessages within its two rows.
    helpMode = mode == 1 ? 1 : 0;
    if (player) player->setVisible(true);
    const Range* ranges[2] = {&players, &computers};
    for (int32_t i = 0; i < 2; ++i) {
        Selector* s = selectors[i];
        s->enabled = ranges[i]->enabled ? 1 : 0;
        s->setRange(ranges[i]->minimum, ranges[i]->maximum);
        // The range is set first, so that each opening starts at the new minimum rather than at
        // the value left from the last one.
        s->setValue(s->minimum);
    }
    if (selectors[0]->enabled) setFocus(kFocusPlayers);
    else if (selectors[1]->enabled) setFocus(kFocusComputers);
    popupPlay(window, "in");
    popupPlay(button.layer, button.selected ? "in_on" : "in_off");
    // Raised only after setFocus(), which therefore just recorded the selection without playing
    // "on" or "off" over the entrance chosen above.
    button.active = 1;
    for (Selector* s : selectors) {
        popupPlay(s->arrow, "in");
        // Forced, because a value equal to the last one leaves the flag unset in setValue() while
        // close() has hidden the text.
        s->labelDirty = 1;
    }
    // Both selectors already hold their ranges and values here, so the callback can narrow one by
    // the other before the first frame.
    if (changeCallback) changeCallback(this, callbackContext);
    state = kStateOpening;
}

void PersonComDialog::close()
{
    popupPlay(window, "out");
    popupPlay(button.layer, button.selected ? "out_on" : "out_off");
    button.active = 0;
    for (Selector* s : selectors) {
        popupPlay(s->arrow, "out");
        showText(s->label, false);
    }
    showText(help, false);
    state = kStateClosing;
}

void PersonComDialog::setFocus(int32_t f)
{
    const uint8_t selected = f == kFocusButton ? 1 : 0;
    if (selected != button.selected && button.active) popupPlay(button.layer, selected ? "on" : "off");
    button.selected = selected;
    for (Selector* s : selectors) {
        // The focus values 0 and 1 are the selectors' indices; the button's 2 matches neither, so
        // both arrows hide.
        const bool mine = s->index == f;
        if (s->arrow) s->arrow->setHidden(!mine);
        s->focused = mine ? 1 : 0;
    }
    focus = static_cast<int8_t>(f);
    refreshHelp();
}

void PersonComDialog::refreshHelp()
{
    if (!help) return;
    if (focus == kFocusButton) {
        help->setMessageText(nullptr, nullptr);
        return;
    }
    putInBox(help, window, "sysfont2", kHelpMessages[helpMode][focus]);
}

void PersonComDialog::moveFocus(int32_t direction)
{
    // Order 0, 1, button, wrapping; a disabled selector is no stop, the button always is.
    int32_t next = focus;
    for (int32_t tries = 0; tries < 3; ++tries) {
        // Adding 3 keeps the remainder from going negative: up from 0 gives (0 - 1 + 3) % 3 = 2,
        // the button. With selector 1 disabled, down from 0 passes 1 and also ends on 2.
        next = (next + direction + 3) % 3;
        if (next == kFocusButton || selectors[next]->enabled) break;
    }
    if (next != focus) setFocus(next);
}

void PersonComDialog::inputStep()
{
    const Input::InputPlayerState& in = Input::inputPlayerStates[0];
    if (in.trigger & kMaskUp) {
        moveFocus(-1);
        soundPlaySe(kSeCursor);
    } else if (in.trigger & kMaskDown) {
        moveFocus(1);
        soundPlaySe(kSeCursor);
    }
    if (focus == kFocusPlayers || focus == kFocusComputers) {
        // The focus is read after the vertical move, so left or right pressed in the same frame
        // acts on the newly focused selector.
        Selector* s = selectors[focus];
        int32_t next = s->value;
        const char* press = nullptr;
        // A fresh press steps even on a frame whose repeat word lacks it.
        const uint32_t steps = in.repeat | in.trigger;
        if (steps & kMaskLeft) {
            next = s->value - 1;
            // Only a fresh press wraps; a held key stops at the end. In a range of 1 to 4, a new
            // press of left at 1 gives 4, while a repeat gives 1 again and changes nothing.
            if (next < s->minimum) next = (in.trigger & kMaskLeft) ? s->maximum : s->minimum;
            press = "press_l";
        } else if (steps & kMaskRight) {
            next = s->value + 1;
            if (next > s->maximum) next = (in.trigger & kMaskRight) ? s->minimum : s->maximum;
            press = "press_r";
        }
        if (press && s->setValue(next)) {
            popupPlay(s->arrow, press);
            soundPlaySe(kSeCursor);
        }
    }
    // Deciding is tested first and wins when both keys come in one frame.
    if (!(in.trigger & kMaskDecide)) {
        if (in.trigger & kMaskBack) {
            result = kResultCancelled;
            soundPlaySe(kSeCancel);
            close();
        }
        return;
    }
    if (focus == kFocusButton) {
        result = kResultDecided;
        popupPlay(button.layer, "press");
        state = kStateOkPressed;
    } else {
        // Deciding on a number does not confirm the dialog; it moves on to the button, where a
        // second press does.
        setFocus(kFocusButton);
    }
    soundPlaySe(kSeDecide);
}

void PersonComDialog::update()
{
    switch (state) {
    case kStateOpening:
        if (windowDone()) state = kStateShowing;
        break;
    case kStateShowing:
        // The help text waits for this state because its place is measured from the window, which
        // has just come to rest.
        refreshHelp();
        showText(help, true);
        state = kStateActive;
        break;
    case kStateActive: {
        // The comparison is made once, after the input, so values that the callback itself changes
        // do not call it again.
        const int8_t before[2] = {selectors[0]->value, selectors[1]->value};
        inputStep();
        if (changeCallback && (selectors[0]->value != before[0] || selectors[1]->value != before[1]))
            changeCallback(this, callbackContext);
        break;
    }
    case kStateOkPressed:
        // A button that cannot play its press has nothing to wait for.
        if (!popupIsCurrent(button.layer, "press") || menuLayerPlayDone(*button.layer)) close();
        break;
    case kStateClosing:
        if (windowDone()) {
            if (player) player->setVisible(false);
            state = kStateClosed;
        }
        break;
    default: break;
    }
    // Stepped after the state switch, so a new focus or value reaches the poses in the same frame,
    // and the copies follow the window while it opens and closes.
    for (Selector* s : selectors) s->step();
    button.step();
}
