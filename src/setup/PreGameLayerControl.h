#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/SystemTextControl.h"
#include "menu/TextCastParameter.h"

class MessageManager;
class ResText;
class TaskBase;

// The small controllers that drive the layers of the pre-game settings screen. Each holds one
// layer handle and a state, plays the layer's named animations and offers what its element
// needs; without a layer, cast or animation of the asked name every operation does nothing.
namespace PreGameSetting {

// Play a named animation unless it is already the layer's current one (`force`: even then).
bool playAnimation(const Flitmark::LayerHandle& layer, const char* name, bool force = false);
// The layer's animation has ended (true without a layer).
bool animationEnded(const Flitmark::LayerHandle& layer);
// An image cast shows pattern `index`.
void setCastPattern(const Flitmark::LayerHandle& layer, const char* cast, int32_t index);
void setCastShown(const Flitmark::LayerHandle& layer, const char* cast, bool on);
// A cast's position in layout coordinates; (0, 0) and false without it.
bool castPosition(const Flitmark::LayerHandle& layer, const char* cast, float* x, float* y);
void moveCast(const Flitmark::LayerHandle& layer, const char* cast, float x, float y);

// A text of the setup text table (or a number) shown at one text cast of a layer, laid out
// again only when the cast's parameters change. One manager per setup font.
class MessageTextControl {
public:
    static constexpr int kFonts = 2;
    static constexpr int kBufferUnits = 32;
    static constexpr uint8_t kDrawLayer = 40;

    virtual ~MessageTextControl();
    virtual void update();
    // Two managers, child tasks of the owner.
    virtual void createManagers(TaskBase* owner);
    // A manager gets a font archive (by name) and the shared text table.
    virtual void setFont(int manager, const char* fontName, const ResText* table);
    virtual void clear();
    virtual void setVisibleText(bool on);

    void bind(const Flitmark::LayerHandle& layerHandle, const char* castName);
    void showMessage(int16_t messageGroup, int16_t messageIndex);
    // The value as a decimal number.
    void showNumber(int32_t value);

    Flitmark::LayerHandle layer;
    Flitmark::CastHandle cast;
    TextCastParameter parameter;
    uint8_t fontByte = 0;
    MessageManager* managers[kFonts] = {};
    uint8_t bound = 0;
    char16_t buffer[kBufferUnits] = {};
    int16_t group = 0;
    int16_t index = 0;
    uint8_t mode = 0;  // 0 the buffer, 1 a message of the table

private:
    void present();
    const ResText* table_ = nullptr;
};

class LayerControlBase {
public:
    enum State : int32_t { kIdle = 0, kIn = 1, kOut = 2 };

    virtual ~LayerControlBase();
    virtual void update();
    virtual void setLayer(const Flitmark::LayerHandle& handle);
    virtual void playIn();
    virtual void playOut();
    virtual void setCastPattern(const char* cast, int32_t index);
    virtual void setCastVisible(const char* cast, bool on);
    virtual void setVisible(bool on);
    virtual void setUserValue(int32_t value) { userValue = value; }

    bool present() const { return layer.get() != nullptr; }
    bool shown() const;
    bool play(const char* name, bool force = false) { return playAnimation(layer, name, force); }
    bool ended() const { return animationEnded(layer); }
    // Position of one of the layer's casts (layout coordinates).
    bool castAt(const char* cast, float* x, float* y) const { return castPosition(layer, cast, x, y); }

    Flitmark::LayerHandle layer;
    int32_t state = kIdle;
    int32_t userValue = 0;
};

class LayerControlTextBase : public LayerControlBase {
public:
    void update() override;
    void setLayer(const Flitmark::LayerHandle& handle) override;
    void setVisible(bool on) override;
    void setUserValue(int32_t value) override;
    virtual void createText(TaskBase* owner) { text.createManagers(owner); }

    MessageTextControl text;
};

// A rule item: a setting name picture and its value.
class LayerControlMainItem : public LayerControlTextBase {
public:
    // -1: the empty style, value hidden, not present.
    void setSettingId(int32_t id);
    void setValue(int32_t value);
    void moveTo(float x, float y) { moveCast(layer, "null_set", x, y); }

    int32_t settingId = -1;
    int32_t displayKind = 0;
    int32_t shownValue = 0;
    uint8_t presentItem = 1;
};

class LayerControlGameItem : public LayerControlMainItem {
public:
    // 0 none, 1 on, 2 off.
    void setHighlight(bool on);

    uint8_t highlight = 0;
};

class LayerControlMainSetText : public LayerControlTextBase {
public:
    void playIn() override;
    void playOut() override;
    // Hidden for a negative mode or index, else message (mode + 1, index).
    void showText(int32_t ruleMode, int32_t item);
};

class LayerControlGameSet : public LayerControlTextBase {
public:
    // Index 17 and 18 are the page's own lines (group 0); negative: hidden.
    void showText(int32_t ruleMode, int32_t item);
};

class LayerControlOptionSet : public LayerControlTextBase {
public:
    void setStyle(int32_t kind);

    int32_t style = -1;
};

class LayerControlOptionItem : public LayerControlBase {
public:
    void update() override;
    void setLayer(const Flitmark::LayerHandle& handle) override;
    void setVisible(bool on) override;
    void setUserValue(int32_t value) override;
    // Shows a decoration value of the item's kind.
    void setValue(int32_t value);
    void moveTo(float x, float y) { moveCast(layer, "null_set", x, y); }

    int8_t kind = -1;
    int32_t shownValue = 0;
    uint8_t presentItem = 1;
    uint8_t secondTextVisible = 0;
    MessageTextControl text;
    MessageTextControl secondText;
};

// Buttons: states 0 idle, 1 in, 2 out, 3 press, 4 on, 5 off; `pending` runs when the current
// animation ends.
class LayerControlMainButton : public LayerControlBase {
public:
    enum ButtonState : int32_t { kPress = 3, kOn = 4, kOff = 5 };

    void update() override;
    void playIn() override;
    void playOut() override;
    void press();
    void select();
    void deselect();

    uint8_t selected = 0;
    int32_t pending = 0;

private:
    void run(int32_t action);
};

class LayerControlGameSetButton : public LayerControlMainButton {
public:
    void moveTo(float x, float y) { moveCast(layer, "null_btn_set", x, y); }
};

class LayerControlMainSet : public LayerControlBase {
public:
    bool itemPosition(int item, float* x, float* y) const;
};

// Arrows: 0 in, 1 out, 2 and 3 pressed, 4 looping.
class LayerControlArrow : public LayerControlBase {
public:
    enum ArrowState : int32_t { kArrowIn = 0, kArrowOut = 1, kPressA = 2, kPressB = 3, kLoop = 4 };

    void update() override;
    void playIn() override;
    void playOut() override;
    // A press animation, unless the arrow runs its "in" or "out".
    void pressAnimation(const char* name, int32_t pressState);
    // Whether "in" or "out" runs.
    bool moving() const { return state == kArrowIn || state == kArrowOut; }
};

class LayerControlMainArrow : public LayerControlArrow {
public:
    void moveTo(float x, float y) { moveCast(layer, "null_all", x, y); }
};

class LayerControlGameArrow : public LayerControlArrow {
public:
    void moveTo(float x, float y)
    {
        moveCast(layer, "null_tab_arrow_right", x, y);
        moveCast(layer, "null_tab_arrow_left", x, y);
    }
};

class LayerControlHandiArrow : public LayerControlArrow {
public:
    void moveTo(float x, float y)
    {
        moveCast(layer, "null_arrow_up_offset", x, y);
        moveCast(layer, "null_arrow_down_offset", x, y);
    }
};

// The arrow above the buttons that leads up into the rule list: 0 in, 1 out, 2 pressed,
// 3 looping.
class LayerControlMainUpArrow : public LayerControlBase {
public:
    void update() override;
    void playIn() override;
    void playOut() override;
};

class LayerControlHandiSet : public LayerControlBase {
public:
    void setLayoutPosition(int layoutKind);
    bool slotPosition(int player, float* x, float* y) const;
};

class LayerControlHandiBalloon : public LayerControlBase {
public:
    // Levels above 4 are ignored.
    void setLevel(int level);
    void moveTo(float x, float y) { moveCast(layer, "null_hand", x, y); }

    uint8_t shared = 0;
    uint8_t level = 0;
};

class LayerControlOkMark : public LayerControlBase {
public:
    void moveTo(float x, float y) { moveCast(layer, "mark_ok", x, y); }
};

// The player panel: per player character, label, name, level and team.
class LayerControlPlayerInfo : public LayerControlBase {
public:
    static constexpr int kPlayers = 8;
    static constexpr int kNames = 4;
    static constexpr uint8_t kNameDrawLayer = 92;

    void update() override;
    void setLayer(const Flitmark::LayerHandle& handle) override;
    void playIn() override;
    void playOut() override;
    void setVisible(bool on) override;

    // Cast "<name>_<player + 1>p" of a seated player; false (name empty) otherwise.
    bool playerCast(int player, const char* name, char* out, int capacity) const;
    void setPlayerCastPattern(int player, const char* name, int32_t index);
    void setPlayerCastVisible(int player, const char* name, bool on);
    void setUserNameVisible(int player, bool on);
    void setLevelVisible(int player, bool on);
    void setLevel(int player, int level);
    void setSlotVisible(int player, bool on);
    bool okMarkPosition(int player, float* x, float* y) const;
    // A seated player's name shown from an entry's name (stripped of control codes, bounded).
    void showName(int player, const char16_t* name);

    TaskBase* owner = nullptr;
    int32_t layoutKind = 0;
    uint8_t seats = 2;
    uint8_t levels[kPlayers] = {};
    SystemTextControl nameTexts[kNames];
    char16_t names[kNames][18] = {};
};

} // namespace PreGameSetting
