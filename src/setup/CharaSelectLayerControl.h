#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/SystemTextControl.h"
#include "setup/CharaSelectMessageTextControl.h"

class ResText;
class TaskBase;

// The small controllers that animate the layers of the character select screen. Each holds
// a pointer to one handle of the screen's layer table, a state and a frame counter; every
// operation does nothing without a layer, a cast or an animation of the name it asks for.
// A hold state of the controllers with a `pending` value waits one frame, then applies
// `pending`.
namespace CharaSelect {

// The states of each controller; their numbers are fixed.

enum class TimerState : int32_t {
    Idle = 0,
    In = 1,       // "in" plays
    Out = 2,      // "out" plays
    Settled = 3,  // the last animation has ended
    Hold = 4,     // one frame, then `pending`
};

enum class TeamBgState : int32_t {
    In = 0,     // "in" plays
    Shown = 2,  // the "in" has ended
};

enum class OkMarkState : int32_t {
    Shown = 0,
    Out = 1,     // "out" plays
    Hidden = 2,  // the "out" has ended and the layer is hidden
};

enum class KeyLayoutState : int32_t {
    Closed = 0,
    Opening = 1,  // "in" plays
    Ready = 2,    // left and right move the layout
    Closing = 3,  // "out" plays
};

enum class CharaTextState : int32_t {
    Idle = 0,
    Closing = 2,  // "out" plays; then hidden and the text cleared
};

enum class IconState : int32_t {
    Idle = 0,
    In = 1,    // "in" plays
    Out = 2,   // "out" plays
    Loop = 3,  // "loop" plays
    Hold = 4,  // one frame, then `pending`
};

enum class CursorState : int32_t {
    Active = 0,
    HiddenLook = 1,  // both layers hidden
    Decided = 2,     // main layer hidden, the label's "loop_off"
    LabelHold = 3,   // a new label animation shows for one frame, then `pending`
    Hold = 4,        // the family's hold, which counts as LabelHold
};

enum class TeamCursorState : int32_t {
    Active = 0,    // "loop_on", arrows looping
    Inactive = 1,  // "loop_off", arrows hidden
    Pressed = 2,   // "press", arrows hidden
    Hold = 3,      // one frame, then `pending`
};

// Play a named animation on a layer unless it is already the current one; false without a
// layer or such an animation.
bool playLayerAnimation(Flitmark::LayerHandle* layer, const char* name);
// Whether the layer's animation has ended (true without a layer).
bool layerAnimationEnded(const Flitmark::LayerHandle* layer);
// Image index of a named cast; a negative frame hides it, other frames show it. A frame
// outside the cast's range leaves its image.
void setLayerCastFrame(Flitmark::LayerHandle* layer, const char* cast, int32_t frame);
void setLayerCastShown(Flitmark::LayerHandle* layer, const char* cast, bool shown);
// Position of a named cast (layout coordinates); false, and (0, 0), when there is none.
bool layerCastPosition(const Flitmark::LayerHandle* layer, const char* cast, float* x, float* y);
void moveLayerCast(Flitmark::LayerHandle* layer, const char* cast, float x, float y);

class LayerControlBase {
public:
    virtual ~LayerControlBase() = default;
    // Once a frame.
    virtual void update() {}
    virtual void setLayer(Flitmark::LayerHandle* handle) { layer = handle; }
    // Store the flag and hide or show the layer.
    virtual void setHidden(int32_t flag);

    bool hasLayer() const { return layer && *layer; }
    // Play a named animation on the bound layer.
    bool play(const char* name) { return playLayerAnimation(layer, name); }
    bool ended() const { return layerAnimationEnded(layer); }

    Flitmark::LayerHandle* layer = nullptr;
    int32_t hidden = 0;
    int32_t frames = 0;
};

// A controller whose state is one of the enum `State`.
template <typename State>
class LayerControlMachine : public LayerControlBase {
public:
    // Every change of the state goes through here.
    void setState(State next) { state = next; }

    State state = State{};
};

// A controller with a state applied after a one-frame hold.
template <typename State>
class LayerControlPending : public LayerControlMachine<State> {
public:
    // Count a frame of the hold; true from its second frame, when `pending` applies.
    bool holdElapsed() { return ++this->frames >= 2; }

    State pending = State{};
};

// A held controller whose states include In, Out and Hold (timer and grid).
template <typename State>
class LayerControlInOut : public LayerControlPending<State> {
public:
    // Play "in" (or, in a hold, make In the pending state).
    void playIn() { playOr(State::In, "in"); }
    // Play "out" (or, in a hold, make Out the pending state).
    void playOut() { playOr(State::Out, "out"); }
    // Hold for one frame, then apply `next`.
    void holdThen(State next)
    {
        this->setState(State::Hold);
        this->pending = next;
        this->frames = 0;
    }

private:
    void playOr(State next, const char* animation)
    {
        if (this->state == State::Hold) {
            this->pending = next;
            return;
        }
        this->setState(next);
        this->play(animation);
    }
};

class LayerControlMenuTitle : public LayerControlBase {};

class LayerControlTimer : public LayerControlInOut<TimerState> {
public:
    void update() override;
    // Seconds shown as two digits, clamped to 0-99.
    void setTime(int32_t seconds);
};

class LayerControlTeamBg : public LayerControlMachine<TeamBgState> {
public:
    void update() override;
};

class LayerControlCharaOk : public LayerControlMachine<OkMarkState> {
public:
    void update() override;
    void show();
    void hide();
    void setPosition(float px, float py);

    float x = 0.0f, y = 0.0f;
};

class LayerControlControlSelect : public LayerControlMachine<KeyLayoutState> {
public:
    void update() override;
    // Only when Ready: right raises the layout (8 wraps to 0), left lowers it.
    void move(bool right);
    void showKeyLayout();

    int32_t keyLayout = 0;
    uint8_t decided = 0;
};

// Eight are made and kept; the screen neither binds nor updates them.
class LayerControlStyleSelect : public LayerControlBase {
public:
    int32_t style = 0;
};

// The description window of the one-player layout and the text in it.
class LayerControlCharaText : public LayerControlMachine<CharaTextState> {
public:
    void update() override;
    void setHidden(int32_t flag) override;
    // Binds the layer and gives the text the window's cast "sysfont".
    void setLayer(Flitmark::LayerHandle* handle) override;
    void playOut();

    MessageTextControl message;
};

class LayerControlCharaIcon : public LayerControlInOut<IconState> {
public:
    void update() override;
    void setLock(int32_t cell, bool locked);

    uint32_t enabled = 0;
    uint32_t locked = 0;
};

class LayerControlCharaCursor : public LayerControlPending<CursorState> {
public:
    void update() override;
    void setHidden(int32_t flag) override;
    void setActive(bool show);
    void setHiddenLook();
    void setDecided();
    void setPosition(float px, float py);
    void showOwnLabel();
    void showComputerLabel(int32_t ordinal);
    // The combined label of the cursors sharing this one's cell (bit per slot).
    void setOverlap(int32_t mask);
    // Either hold.
    bool isHeld() const { return state == CursorState::LabelHold || state == CursorState::Hold; }
    // Active, or a hold that returns to Active.
    bool isActive() const { return state == CursorState::Active || (isHeld() && pending == CursorState::Active); }

    float x = 0.0f, y = 0.0f, targetX = 0.0f, targetY = 0.0f;
    int32_t overlapMask = 0;
    uint8_t cell = 0xFF;
    uint8_t slot = 0;
    Flitmark::LayerHandle* label = nullptr;
};

class LayerControlTeamCursor : public LayerControlPending<TeamCursorState> {
public:
    void update() override;
    void setHidden(int32_t flag) override;
    void setActive();
    void press();
    void setTeamIcon(int32_t cell);
    void showOwnLabel();
    void showComputerLabel(int32_t ordinal);
    void showRightArrow(bool shown);
    void showLeftArrow(bool shown);
    void setPosition(float px, float py);

    Flitmark::LayerHandle* arrows = nullptr;
    uint8_t slot = 0;
    uint8_t rightShown = 1, leftShown = 1;
    float x = 0.0f, y = 0.0f;
    uint8_t team = 0;
};

// The per-player info panel: pictures, names, key layouts and team marks of each slot.
class LayerControlCharaInfo : public LayerControlBase {
public:
    static constexpr int kSlots = 8;

    void update() override;
    void setHidden(int32_t flag) override;
    void setLayer(Flitmark::LayerHandle* handle) override;
    void setCastFrame(int32_t slot, const char* name, int32_t frame);
    void setCastShown(int32_t slot, const char* name, bool shown);
    void setCharacter(int32_t slot, int32_t cell);
    void setPanelHidden(int32_t slot, bool hide);
    void setPictureDim(int32_t slot, bool dim);
    void setVoiceMark(int32_t slot, bool on);
    void okMarkPosition(int32_t slot, float* px, float* py) const;
    void keyLayoutPosition(int32_t slot, float* px, float* py) const;
    // The name of slot n shown from a player name (stripped of control codes and bounded).
    void showName(TaskBase* owner, int32_t slot, const char16_t* name);
    void hideName(int32_t slot);
    // Two-player kind: load the grade names (the network popup table) and bind the rank
    // and rating texts of players 1 and 2; once, later calls keep what was loaded.
    void bindRankTexts(TaskBase* owner);
    // Two-player kind, after bindRankTexts: each player's grade name (message 210 + rank of
    // the rating) and the rating in decimal.
    void setRatings(uint16_t first, uint16_t second);

    static constexpr int kRatedSlots = 2;
    static constexpr int kGradeMessageBase = 210;
    static constexpr uint8_t kRankDrawLayer = 79;

    int32_t layoutKind = 0;
    uint8_t voiceMask = 0;
    uint8_t absentMask = 0;
    SystemTextControl names[kSlots];
    char16_t nameText[kSlots][18] = {};
    ResText* gradeNames = nullptr;  // a work item of the owner task; null when not loaded
    uint16_t ratings[kRatedSlots] = {};
    char16_t ratingStrings[kRatedSlots][8] = {};
    char16_t rankStrings[kRatedSlots][32] = {};
    SystemTextControl rankTexts[kRatedSlots];
    SystemTextControl ratingTexts[kRatedSlots];
    TaskBase* textOwner = nullptr;

private:
    int32_t seatCount() const;
    // The cast name of a slot ("name" or "name_%dp"); false for a slot that has no cast.
    bool slotCastName(int32_t slot, const char* name, char* out, int capacity) const;
};

} // namespace CharaSelect
