/*
 * Drives the animated layers and texts of the pre-game setup screens. Each control holds a layer
 * handle and a small state: its play methods start a named animation and set the state, and
 * update, called repeatedly, notices the end and moves on, hiding the layer after an out
 * animation. Texts are drawn by message managers of their own and not by the layer, so controls
 * with text must switch both. A text control needs createManagers, then setFont and bind, before a
 * message can appear; after that its update follows the cast's parameters.
 */
#include "setup/PreGameLayerControl.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "menu/ButtonGuide.h"
#include "setup/CharaSelectLayerControl.h"

namespace PreGameSetting {

namespace {

// Message groups of the setup text.
constexpr int16_t kGroupCommon = 0;
constexpr int16_t kGroupBackgrounds = 6;
constexpr int16_t kGroupSkins = 7;

// Display kind per setting id: 0 a number, 1 off/on, 2 and 3 three-way choices.
constexpr uint8_t kSettingDisplayKinds[24] = {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1,
                                              1, 0, 1, 1, 2, 2, 0, 2, 3, 1, 0, 1};

// The value text of a rule item: a message of group 0, or a number (`number` true).
void showRuleValue(MessageTextControl& text, int32_t kind, int32_t value)
{
    // These two values are tested before the kind, so they show the same messages for every kind
    // of setting.
    if (value == -1) return text.showMessage(kGroupCommon, 1);
    if (value == -2) return text.showMessage(kGroupCommon, 5);
    switch (kind) {
    case 0: return text.showNumber(value);
    case 1: return text.showMessage(kGroupCommon, value == 0 ? 3 : value == 1 ? 2 : 0);
    // Three consecutive messages from 4 on: value 1 shows message 5. Kind 3 does the same from 7,
    // and values outside 0 to 2 fall back to message 0.
    case 2: return text.showMessage(kGroupCommon, value >= 0 && value <= 2 ? static_cast<int16_t>(4 + value) : 0);
    case 3: return text.showMessage(kGroupCommon, value >= 0 && value <= 2 ? static_cast<int16_t>(7 + value) : 0);
    default: return text.showNumber(value);
    }
}

} // namespace

// [SECTION] Layer helpers

bool playAnimation(const Flitmark::LayerHandle& layer, const char* name, bool force)
{
    if (!layer) return false;
    const char* current = layer->getCurrentAnimationName();
    // Asking again for the current animation counts as success but does not restart it, which lets
    // callers repeat a request freely. Pass force to start it over, as the press animations do.
    if (!force && current && std::strcmp(current, name) == 0) return true;
    const int32_t id = layer->getAnimationId(name);
    // An unknown name gives a negative id; the call then returns false and the running animation
    // goes on.
    return id >= 0 && layer->playAnimationById(static_cast<uint32_t>(id));
}

// A missing layer counts as ended, so a control without one still leaves its state instead of
// waiting forever.
bool animationEnded(const Flitmark::LayerHandle& layer) { return !layer || layer->ended(); }

void setCastPattern(const Flitmark::LayerHandle& layer, const char* cast, int32_t index)
{
    // Only the picture changes: a cast hidden on purpose (a level with no handicap shown)
    // stays hidden when its value is updated.
    if (!layer || index < 0) return;
    Flitmark::CastHandle c = layer->findCast(cast);
    // A cast that is missing or is not an image is passed over silently, so callers may name casts
    // that only some layouts have.
    if (Flitmark::ImageCast* image = c ? Flitmark::asImageCast(c.get()) : nullptr) image->setCropIndex(index);
}

void setCastShown(const Flitmark::LayerHandle& layer, const char* cast, bool on)
{
    // The helper takes a pointer to a non-const handle, hence the local copy.
    Flitmark::LayerHandle copy = layer;
    CharaSelect::setLayerCastShown(&copy, cast, on);
}

bool castPosition(const Flitmark::LayerHandle& layer, const char* cast, float* x, float* y)
{
    return CharaSelect::layerCastPosition(&layer, cast, x, y);
}

void moveCast(const Flitmark::LayerHandle& layer, const char* cast, float x, float y)
{
    Flitmark::LayerHandle copy = layer;
    CharaSelect::moveLayerCast(&copy, cast, x, y);
}

// [SECTION] Message text

MessageTextControl::~MessageTextControl() = default;

// Managers that already exist are kept, so a repeated call creates nothing new. The destructor
// here does not delete them.
void MessageTextControl::createManagers(TaskBase* owner)
{
    for (MessageManager*& manager : managers)
        if (!manager) manager = new MessageManager(owner, 1, 0);
}

// Does nothing before createManagers: the table is not stored either, and messages would stay
// empty. Both fonts share one table, so the last call decides which is used.
void MessageTextControl::setFont(int manager, const char* fontName, const ResText* table)
{
    if (manager < 0 || manager >= kFonts || !managers[manager]) return;
    MessageManager* m = managers[manager];
    m->layer = kDrawLayer;
    m->setFont(fontName);
    if (m->writer()) m->writer()->layer = kDrawLayer;
    table_ = table;
}

// Only looks up the cast and reads its parameters; nothing is drawn until a show method or a
// parameter change in update calls present. A cast that is not found leaves update idle.
void MessageTextControl::bind(const Flitmark::LayerHandle& layerHandle, const char* castName)
{
    layer = layerHandle;
    cast = layer ? layer->findCast(castName) : Flitmark::CastHandle();
    parameter.displayIndex = fontByte;
    parameter.readFromCast(cast);
    bound = 1;
}

// Lays out the stored message or number with the manager for the cast's font type; type 1 uses the
// second manager and every other type the first.
void MessageTextControl::present()
{
    const int font = parameter.fontType == 1 ? 1 : 0;
    MessageManager* manager = managers[font];
    if (!manager) return;
    // Both managers are emptied first, otherwise a change of font type would leave the old text
    // standing in the other one.
    for (MessageManager* m : managers) {
        if (!m) continue;
        m->setMessageText(nullptr, nullptr);
        if (m->writer()) m->writer()->reset();
    }
    if (mode == 1) {
        // A message outside the table shows nothing.
        const char16_t* message = table_ ? table_->message(group, index) : nullptr;
        if (message) manager->setMessageText(message, table_->textEnd());
    } else {
        manager->setMessageText(buffer, buffer + kBufferUnits);
    }
    if (manager->writer()) manager->writer()->reset();
    parameter.applyTo(manager);
    manager->anchorTo(cast);
}

// Keeps the group and index, not the text, so update can lay out the same message again when the
// cast's parameters change.
void MessageTextControl::showMessage(int16_t messageGroup, int16_t messageIndex)
{
    if (cast) {
        parameter.displayIndex = fontByte;
        parameter.readFromCast(cast);
    }
    group = messageGroup;
    index = messageIndex;
    mode = 1;
    bound = 1;
    present();
}

void MessageTextControl::showNumber(int32_t value)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
    size_t n = 0;
    // Stops one unit short of the buffer to leave room for the closing zero: -12 becomes three
    // units and the zero.
    for (; digits[n] && n + 1 < kBufferUnits; ++n) buffer[n] = static_cast<char16_t>(digits[n]);
    buffer[n] = 0;
    if (cast) {
        parameter.displayIndex = fontByte;
        parameter.readFromCast(cast);
    }
    // Makes present read the buffer instead of the message table.
    mode = 0;
    bound = 1;
    present();
}

// Follows changes in the cast's parameters, such as those an animation makes. A cleared text or
// one without a cast is skipped.
void MessageTextControl::update()
{
    if (!bound || !cast) return;
    TextCastParameter fresh;
    fresh.displayIndex = fontByte;
    fresh.readFromCast(cast);
    // Unchanged parameters keep the laid-out text: no work on a still frame.
    if (fresh.sameAs(parameter)) return;
    parameter = fresh;
    present();
}

void MessageTextControl::clear()
{
    for (MessageManager* m : managers) {
        if (!m) continue;
        m->setMessageText(nullptr, nullptr);
        if (m->writer()) m->writer()->reset();
    }
    // Without this, update could lay the old text out again; the next show call or bind sets it
    // back.
    bound = 0;
}

void MessageTextControl::setVisibleText(bool on)
{
    for (MessageManager* m : managers)
        if (m) m->setTextVisible(on);
}

// [SECTION] Base

LayerControlBase::~LayerControlBase() = default;

void LayerControlBase::setLayer(const Flitmark::LayerHandle& handle) { layer = handle; }

bool LayerControlBase::shown() const { return layer && !layer->isHidden(); }

// Only kOut leads anywhere here: when its animation ends the layer is hidden. kIn simply stays
// until another call changes it.
void LayerControlBase::update()
{
    if (state == kOut && ended()) {
        if (layer) layer->setHidden(true);
        state = kIdle;
    }
}

// Does not unhide the layer, so callers use setVisible(true) first.
void LayerControlBase::playIn()
{
    play("in");
    state = kIn;
}

void LayerControlBase::playOut()
{
    // A hidden or missing layer has nothing to play out, which lets callers send playOut to
    // controls without checking them.
    if (!shown()) return;
    play("out");
    state = kOut;
}

void LayerControlBase::setCastPattern(const char* cast, int32_t index) { PreGameSetting::setCastPattern(layer, cast, index); }

void LayerControlBase::setCastVisible(const char* cast, bool on) { setCastShown(layer, cast, on); }

// Leaves the state alone: a layer made visible while in kOut is still hidden when that animation
// ends, unless playIn changes the state first.
void LayerControlBase::setVisible(bool on)
{
    if (layer) layer->setHidden(!on);
}

void LayerControlTextBase::update()
{
    if (state == kOut && ended()) {
        if (layer) layer->setHidden(true);
        // The text is not part of the layer and would remain on screen after the layer is hidden.
        text.setVisibleText(false);
        state = kIdle;
    }
    text.update();
}

void LayerControlTextBase::setLayer(const Flitmark::LayerHandle& handle)
{
    layer = handle;
    if (layer) text.bind(layer, "sysfont");
}

void LayerControlTextBase::setVisible(bool on)
{
    LayerControlBase::setVisible(on);
    text.setVisibleText(on);
}

void LayerControlTextBase::setUserValue(int32_t value)
{
    userValue = value;
    // Only the low byte is kept, so 256 becomes 0. The text uses it the next time it reads its
    // cast.
    text.fontByte = static_cast<uint8_t>(value);
}

// [SECTION] Items

void LayerControlMainItem::setSettingId(int32_t id)
{
    settingId = id;
    // A negative id marks an empty row: it gets its own style, no text, and keeps its old
    // displayKind.
    if (id < 0) {
        play("style_not");
        text.setVisibleText(false);
        presentItem = 0;
        return;
    }
    setCastPattern("set_name", id);
    // Must be set before setValue, which formats by it. Id 20 has kind 3, so value 2 then shows
    // message 9; ids from 24 on are shown as plain numbers.
    displayKind = id < 24 ? kSettingDisplayKinds[id] : 0;
}

void LayerControlMainItem::setValue(int32_t value)
{
    shownValue = value;
    showRuleValue(text, displayKind, value);
}

void LayerControlGameItem::setHighlight(bool on)
{
    // Zero marks an item that takes no highlight and is never changed here; the others switch
    // between 1 for on and 2 for off.
    if (highlight == 0) return;
    highlight = on ? 1 : 2;
    play(on ? "style_exist_on" : "style_exist_off", true);
}

// Unhides the layer itself, unlike the base version.
void LayerControlMainSetText::playIn()
{
    setVisible(true);
    play("in");
    state = kIdle;
}

void LayerControlMainSetText::playOut()
{
    play("out");
    state = kIn;
}

void LayerControlMainSetText::showText(int32_t ruleMode, int32_t item)
{
    if (ruleMode < 0 || item < 0) {
        text.setVisibleText(false);
        return;
    }
    text.setVisibleText(true);
    // Group 0 holds the common messages, so the rule modes start at group 1: mode 2, item 5 shows
    // message 5 of group 3.
    text.showMessage(static_cast<int16_t>(ruleMode + 1), static_cast<int16_t>(item));
}

void LayerControlGameSet::showText(int32_t ruleMode, int32_t item)
{
    if (ruleMode < 0 || item < 0) {
        text.setVisibleText(false);
        return;
    }
    text.setVisibleText(true);
    // These two items read the common group, so their text is the same in every rule mode.
    if (item == 17 || item == 18) text.showMessage(kGroupCommon, static_cast<int16_t>(item));
    else text.showMessage(static_cast<int16_t>(ruleMode + 1), static_cast<int16_t>(item));
}

void LayerControlOptionSet::setStyle(int32_t kind)
{
    style = kind;
    static const char* const kStyles[4] = {"style_nothing", "style_bg", "style_nubi", "style_bgm_se"};
    // Kinds start at -1, hence the shift by one: -1 plays style_nothing and 1 plays style_nubi.
    // Other values are stored but keep the current animation.
    if (kind >= -1 && kind <= 2) play(kStyles[kind + 1]);
}

// The base update knows nothing of the texts, so both are refreshed here.
void LayerControlOptionItem::update()
{
    LayerControlBase::update();
    text.update();
    secondText.update();
}

void LayerControlOptionItem::setLayer(const Flitmark::LayerHandle& handle)
{
    layer = handle;
    if (!layer) return;
    text.bind(layer, "sysfont");
    secondText.bind(layer, "sysfont");
}

void LayerControlOptionItem::setVisible(bool on)
{
    LayerControlBase::setVisible(on);
    text.setVisibleText(on);
    // The second text sits on the same cast as the first and appears only when the item's own flag
    // also allows it.
    secondText.setVisibleText(on && secondTextVisible);
}

void LayerControlOptionItem::setUserValue(int32_t value)
{
    userValue = value;
    text.fontByte = secondText.fontByte = static_cast<uint8_t>(value);
}

void LayerControlOptionItem::setValue(int32_t value)
{
    shownValue = value;
    switch (kind) {
    // Each kind has its own message for a negative value; here it is 41, for skins 15.
    case 0: text.showMessage(kGroupBackgrounds, static_cast<int16_t>(value < 0 ? 41 : value)); break;
    case 1: text.showMessage(kGroupSkins, static_cast<int16_t>(value < 0 ? 15 : value)); break;
    // The number shown is one higher than the value: 1 appears as 2. Zero shows message 3 and a
    // negative value message 16.
    case 2:
        if (value < 0) text.showMessage(kGroupCommon, 16);
        else if (value == 0) text.showMessage(kGroupCommon, 3);
        else text.showNumber(value + 1);
        break;
    case 3: text.showMessage(kGroupCommon, value == 1 ? 2 : 3); break;
    default: break;
    }
}

// [SECTION] Buttons

void LayerControlMainButton::run(int32_t action)
{
    switch (action) {
    case kOut: playOut(); break;
    case kPress: press(); break;
    case kOn: select(); break;
    case kOff: deselect(); break;
    default: break;
    }
}

// Runs the button's queue of one request: when an animation ends, the action stored in pending
// starts. After an out animation the layer is only hidden and nothing pending is run.
void LayerControlMainButton::update()
{
    if (state == kOut) {
        if (ended()) {
            if (layer) layer->setHidden(true);
            state = kIdle;
        }
        return;
    }
    if (state != kIdle && ended()) {
        // The state must be idle before run, because each action would otherwise just queue itself
        // again. pending is copied and cleared first, since the action may store a new one.
        state = kIdle;
        const int32_t action = pending;
        pending = 0;
        run(action);
    }
}

// Starts at once, whatever is playing, and drops any waiting request.
void LayerControlMainButton::playIn()
{
    play(selected ? "in_on" : "in_off");
    state = kIn;
    pending = 0;
}

void LayerControlMainButton::playOut()
{
    if (state != kIdle) {
        // There is a single slot, so this replaces an earlier request that has not started yet.
        pending = kOut;
        return;
    }
    play(selected ? "out_on" : "out_off");
    state = kOut;
    pending = 0;
}

void LayerControlMainButton::press()
{
    if (state != kIdle) {
        pending = kPress;
        return;
    }
    play("press", true);
    state = kPress;
    // Queues the selection to follow the press: update ends the press and runs select. A playOut
    // arriving in between replaces it, and the button then leaves without being selected by this
    // press.
    pending = kOn;
}

void LayerControlMainButton::select()
{
    // Recorded at once even when the animation has to wait, so a later in or out animation picks
    // the matching variant.
    selected = 1;
    if (state != kIdle) {
        pending = kOn;
        return;
    }
    play("on");
    state = kOn;
    pending = 0;
}

void LayerControlMainButton::deselect()
{
    selected = 0;
    if (state != kIdle) {
        pending = kOff;
        return;
    }
    play("off");
    state = kOff;
    pending = 0;
}

// Items count from 0 and casts from 1: item 0 sits at pos_top_set1.
bool LayerControlMainSet::itemPosition(int item, float* x, float* y) const
{
    char cast[24];
    std::snprintf(cast, sizeof cast, "pos_top_set%d", item + 1);
    return castAt(cast, x, y);
}

// [SECTION] Arrows

void LayerControlArrow::update()
{
    if (!ended()) return;
    // Both the entrance and a press fall back to the loop when they end.
    if (state == kArrowIn || state == kPressA || state == kPressB) {
        state = kLoop;
        play("loop");
    } else if (state == kArrowOut) {
        if (layer) layer->setHidden(true);
        // Leaves kArrowOut after hiding, so the arrow accepts presses again once it is brought
        // back.
        state = kLoop;
    }
}

void LayerControlArrow::playIn()
{
    state = kArrowIn;
    play("in");
}

// Starts regardless of whether the arrow is shown, unlike the base version.
void LayerControlArrow::playOut()
{
    state = kArrowOut;
    play("out");
}

void LayerControlArrow::pressAnimation(const char* name, int32_t pressState)
{
    // A press is dropped while the arrow is moving, so it cannot cut that animation short or
    // overwrite its state.
    if (moving()) return;
    play(name, true);
    state = pressState;
}

// State 0 is coming in, 1 going out and 3 at rest or looping. State 2 lets its current animation
// finish and then goes out.
void LayerControlMainUpArrow::update()
{
    if (!ended()) return;
    if (state == 0) {
        state = 3;
        play("loop");
    } else if (state == 1) {
        if (layer) layer->setHidden(true);
        state = 3;
    } else if (state == 2) {
        playOut();
    }
}

void LayerControlMainUpArrow::playIn()
{
    state = 0;
    setVisible(true);
    play("in");
}

void LayerControlMainUpArrow::playOut()
{
    state = 1;
    play("out");
}

// [SECTION] Handicap

void LayerControlHandiSet::setLayoutPosition(int layoutKind)
{
    // The chosen animation places the slot casts, so it has to be played before slotPosition is
    // asked for them. Layout 2 plays pos_hand_4p, and an unknown layout keeps the current one.
    static const char* const kPositions[4] = {"pos_hand_1p", "pos_hand_2p", "pos_hand_4p", "pos_hand_8p"};
    if (layoutKind >= 0 && layoutKind < 4) play(kPositions[layoutKind]);
}

bool LayerControlHandiSet::slotPosition(int player, float* x, float* y) const
{
    char cast[24];
    std::snprintf(cast, sizeof cast, "pos_hand%dp", player + 1);
    return castAt(cast, x, y);
}

void LayerControlHandiBalloon::setLevel(int value)
{
    // Values outside 0 to 4 are refused and the old level stays, whereas the player panel clamps
    // them.
    if (value < 0 || value > 4) return;
    level = static_cast<uint8_t>(value);
    for (const char* cast : {"lv_bg", "lv_bg01", "lv_bg02", "lv_mg"}) setCastPattern(cast, value);
}

// [SECTION] Player panel

void LayerControlPlayerInfo::update()
{
    LayerControlBase::update();
    if (layoutKind != 3)
        for (SystemTextControl& name : nameTexts) name.update();
}

// layoutKind has to be set before this call, because layout 3 has no name texts to attach. Names
// whose cast is missing stay unattached, and showName checks for that.
void LayerControlPlayerInfo::setLayer(const Flitmark::LayerHandle& handle)
{
    layer = handle;
    if (!layer || layoutKind == 3) return;
    for (int n = 0; n < kNames; ++n) {
        char cast[24];
        std::snprintf(cast, sizeof cast, "sysfont_%dp", n + 1);
        if (layer->findCast(cast)) nameTexts[n].attach(layer, cast, 0);
    }
}

void LayerControlPlayerInfo::playIn()
{
    play(layoutKind == 0 ? "in_style_1p" : layoutKind == 1 ? "in_style_2p" : "in");
    state = kIn;
}

void LayerControlPlayerInfo::playOut()
{
    play(layoutKind == 0 ? "out_style_1p" : layoutKind == 1 ? "out_style_2p" : "out");
    state = kOut;
}

void LayerControlPlayerInfo::setVisible(bool on)
{
    LayerControlBase::setVisible(on);
    if (layoutKind == 3) return;
    // The names are drawn by their own controls, so hiding the layer alone would leave them
    // visible.
    for (SystemTextControl& name : nameTexts) name.visible = on ? 1 : 0;
}

// Builds a player's cast name, counting from 1: player 2 with chara gives chara_3p. For a player
// without a seat it returns false and leaves an empty string, so the callers do nothing.
bool LayerControlPlayerInfo::playerCast(int player, const char* name, char* out, int capacity) const
{
    out[0] = 0;
    if (player < 0 || player >= seats || player >= kPlayers) return false;
    std::snprintf(out, static_cast<size_t>(capacity), "%s_%dp", name, player + 1);
    return true;
}

void LayerControlPlayerInfo::setPlayerCastPattern(int player, const char* name, int32_t index)
{
    char cast[40];
    if (playerCast(player, name, cast, sizeof cast)) setCastPattern(cast, index);
}

void LayerControlPlayerInfo::setPlayerCastVisible(int player, const char* name, bool on)
{
    char cast[40];
    if (playerCast(player, name, cast, sizeof cast)) setCastVisible(cast, on);
}

void LayerControlPlayerInfo::setUserNameVisible(int player, bool on) { setPlayerCastVisible(player, "user_name", on); }

void LayerControlPlayerInfo::setLevelVisible(int player, bool on)
{
    if (player < 0 || player >= seats) return;
    setPlayerCastVisible(player, "lv_bg", on);
    setPlayerCastVisible(player, "lv_mg", on);
    char cast[40];
    // The player number stands inside this name, as in lv_bg_1p01 for player 0, so playerCast
    // cannot build it.
    std::snprintf(cast, sizeof cast, "lv_bg_%dp01", player + 1);
    setCastVisible(cast, on);
}

void LayerControlPlayerInfo::setLevel(int player, int level)
{
    // A player past the panel's seats has no level to keep (the layout always has a seat
    // for every player of the match).
    if (player < 0 || player >= seats || player >= kPlayers) return;
    // Clamped to the pictures that exist: 7 becomes 4 and -1 becomes 0. The stored level is what
    // the handicap page writes to the entries on confirmation.
    if (level > 4) level = 4;
    if (level < 0) level = 0;
    levels[player] = static_cast<uint8_t>(level);
    char cast[40];
    setPlayerCastPattern(player, "lv_bg", level);
    setPlayerCastPattern(player, "lv_mg", level);
    std::snprintf(cast, sizeof cast, "lv_bg_%dp01", player + 1);
    setCastPattern(cast, level);
}

// Switches all parts of one player's slot. Layout 3 is skipped for the background, name and line
// casts, and the team cast is used only in layout 2.
void LayerControlPlayerInfo::setSlotVisible(int player, bool on)
{
    if (player < 0 || player >= seats) return;
    for (const char* name : {"chara", "chara_name", "player"}) setPlayerCastVisible(player, name, on);
    if (layoutKind != 3)
        for (const char* name : {"bg", "user_name", "line"}) setPlayerCastVisible(player, name, on);
    setLevelVisible(player, on);
    if (layoutKind == 2) setPlayerCastVisible(player, "team", on);
}

// Returns false with 0, 0 for a player without a seat, so callers that ignore the result still
// read defined values.
bool LayerControlPlayerInfo::okMarkPosition(int player, float* x, float* y) const
{
    *x = *y = 0.0f;
    if (player < 0 || player >= seats) return false;
    char cast[32];
    std::snprintf(cast, sizeof cast, "pos_mark_ok_%dp", player + 1);
    return castAt(cast, x, y);
}

void LayerControlPlayerInfo::showName(int player, const char16_t* name)
{
    if (player < 0 || player >= kNames || layoutKind == 3) return;
    // The panel keeps its own copy, made even when there is no owner or cast to draw with; the
    // text is then simply not set.
    buttonGuideCopyName(names[player], name);
    if (owner && nameTexts[player].cast) nameTexts[player].setString(owner, names[player], 1.0f, 0);
}

} // namespace PreGameSetting
