/*
 * Drives the animated layers of a character select screen: timer, team background, OK mark, key
 * layout, description window, icon grid, cursors and info panel. Free helpers look up casts by
 * name and quietly do nothing when the layer or cast is missing; the controls build those names
 * from zero-based slots and one-based player numbers. Where a control has states, its update waits
 * for an animation to end or a hold to run out, so it must keep being called for changes to
 * finish. The two cursors store a request that arrives during a hold in pending and carry it out
 * afterwards.
 */
#include "setup/CharaSelectLayerControl.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Transform.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/MessageManager.h"
#include "graphic/MessageText.h"
#include "graphic/ResText.h"
#include "menu/ButtonGuide.h"
#include "online/RankTable.h"

namespace CharaSelect {

namespace {

// Gives an empty handle for a null or empty layer, so callers have a single test for both a
// missing layer and a missing cast.
Flitmark::CastHandle castOf(const Flitmark::LayerHandle* layer, const char* name)
{
    if (!layer || !*layer) return {};
    return (*layer)->findCast(name);
}

// "%dp" filled with one to four player numbers, written with bounds.
void overlapName(char* out, size_t capacity, const int* players, int count)
{
    // Players 1 and 3 give "1_3p". A count outside 1 to 3 reads four entries, so the array must
    // hold four.
    switch (count) {
    case 1: std::snprintf(out, capacity, "%dp", players[0]); break;
    case 2: std::snprintf(out, capacity, "%d_%dp", players[0], players[1]); break;
    case 3: std::snprintf(out, capacity, "%d_%d_%dp", players[0], players[1], players[2]); break;
    default: std::snprintf(out, capacity, "%d_%d_%d_%dp", players[0], players[1], players[2], players[3]); break;
    }
}

// The cast "cursor%dp" of a label layer at a frame.
void setLabelFrame(Flitmark::LayerHandle* layer, const char* format, int32_t slot, int32_t frame)
{
    // Slots count from 0 and cast names from 1: slot 2 with "cursor%dp" gives "cursor3p". The
    // format must take exactly one int.
    char name[24];
    std::snprintf(name, sizeof name, format, slot + 1);
    setLayerCastFrame(layer, name, frame);
}

// The frame of a computer's label: slot 1 counts from 2, slots 2 and 3 from 1, slots 4-7
// show 1 (slot 0 is never a computer's label).
int32_t computerLabelFrame(int32_t slot, int32_t ordinal)
{
    // With ordinal 1, slot 1 gives frame 3, slot 3 gives frame 2 and slot 5 gives frame 1.
    if (slot == 1) return ordinal + 2;
    if (slot == 2 || slot == 3) return ordinal + 1;
    return 1;
}

} // namespace

// An animation whose name is already current is not restarted and counts as success, so repeated
// calls do not throw it back to its start. False means there is no layer, the name is unknown or
// the layer refused to play it.
bool playLayerAnimation(Flitmark::LayerHandle* layer, const char* name)
{
    if (!layer || !*layer) return false;
    const char* current = (*layer)->getCurrentAnimationName();
    if (current && std::strcmp(current, name) == 0) return true;
    const int32_t id = (*layer)->getAnimationId(name);
    return id >= 0 && (*layer)->playAnimationById(static_cast<uint32_t>(id));
}

// A missing layer counts as ended, so that a caller waiting for the end is not held up for good.
bool layerAnimationEnded(const Flitmark::LayerHandle* layer)
{
    return !layer || !*layer || (*layer)->ended();
}

// A negative frame hides the cast. Any other frame shows it again and, if it is an image, selects
// that crop; other kinds of cast are just shown.
void setLayerCastFrame(Flitmark::LayerHandle* layer, const char* cast, int32_t frame)
{
    Flitmark::CastHandle c = castOf(layer, cast);
    if (!c) return;
    if (frame < 0) {
        c->setHidden(1);
        return;
    }
    c->setHidden(0);
    if (Flitmark::ImageCast* image = Flitmark::asImageCast(c.get())) image->setCropIndex(frame);
}

void setLayerCastShown(Flitmark::LayerHandle* layer, const char* cast, bool shown)
{
    Flitmark::CastHandle c = castOf(layer, cast);
    if (c) c->setHidden(shown ? 0u : 1u);
}

// Both outputs are zeroed first, so they are defined even when the result is false.
bool layerCastPosition(const Flitmark::LayerHandle* layer, const char* cast, float* x, float* y)
{
    *x = *y = 0.0f;
    Flitmark::CastHandle c = castOf(layer, cast);
    if (!c) return false;
    // The position is kept in different places: a 3D cast holds its own, while any other cast has
    // it in a transform, read here as a 2D one.
    if (c->is3D) {
        const Flitmark::Vec3 p = static_cast<Flitmark::Cast3D*>(c.get())->getPosition();
        *x = p.x;
        *y = p.y;
    } else {
        const Flitmark::Transform* t = c->getTransform();
        if (!t) return false;
        const Flitmark::Vec2 p = static_cast<const Flitmark::Transform2D*>(t)->getPosition();
        *x = p.x;
        *y = p.y;
    }
    return true;
}

void moveLayerCast(Flitmark::LayerHandle* layer, const char* cast, float x, float y)
{
    Flitmark::CastHandle c = castOf(layer, cast);
    if (!c) return;
    const float position[2] = {x, y};
    flitSetCastTransform(c, position, nullptr);
}

// -- Base --------------------------------------------------------------------------------

void LayerControlBase::setHidden(int32_t flag)
{
    // The flag is remembered even without a layer, but only a layer present now is changed.
    hidden = flag;
    if (hasLayer()) (*layer)->setHidden(flag != 0);
}

// -- Timer, team background, OK mark ---------------------------------------------------------

void LayerControlTimer::update()
{
    // In and Out both come to rest in Settled when their animation ends. Hold waits first and then
    // starts the pending animation; a pending value other than In or Out settles at once.
    switch (state) {
    case TimerState::Idle: break;
    case TimerState::In:
    case TimerState::Out:
        if (ended()) setState(TimerState::Settled);
        break;
    case TimerState::Settled: break;
    case TimerState::Hold:
        if (!holdElapsed()) break;
        switch (pending) {
        case TimerState::In:
            setState(TimerState::In);
            play("in");
            break;
        case TimerState::Out:
            setState(TimerState::Out);
            play("out");
            break;
        default: setState(TimerState::Settled); break;
        }
        break;
    }
}

// Limited to two digits: 75 shows 7 and 5, 5 shows 0 and 5, and 120 shows as 99.
void LayerControlTimer::setTime(int32_t seconds)
{
    if (seconds < 0) seconds = 0;
    if (seconds > 99) seconds = 99;
    setLayerCastFrame(layer, "time_number0", seconds / 10);
    setLayerCastFrame(layer, "time_number1", seconds % 10);
}

void LayerControlTeamBg::update()
{
    switch (state) {
    case TeamBgState::In:
        // Shown is the resting state; nothing in this update leaves it.
        if (ended()) setState(TeamBgState::Shown);
        break;
    case TeamBgState::Shown: break;
    }
}

void LayerControlCharaOk::update()
{
    switch (state) {
    case OkMarkState::Shown: break;
    case OkMarkState::Out:
        // The mark must stay visible until its closing animation has ended, so hiding waits for
        // that.
        if (!ended()) break;
        setHidden(1);
        setState(OkMarkState::Hidden);
        break;
    case OkMarkState::Hidden: break;
    }
}

void LayerControlCharaOk::show()
{
    // Leaving Out matters when show comes during the closing animation: update would otherwise
    // still hide the mark at its end.
    setState(OkMarkState::Shown);
    setHidden(0);
    play("in");
}

// Only starts the closing animation; update does the hiding once it has ended.
void LayerControlCharaOk::hide()
{
    setState(OkMarkState::Out);
    play("out");
}

void LayerControlCharaOk::setPosition(float px, float py)
{
    x = px;
    y = py;
    moveLayerCast(layer, "mark_ok", px, py);
}

// -- Key layout control --------------------------------------------------------------------

void LayerControlControlSelect::update()
{
    // Opening must end before move accepts input, and Closing must end before the layer is hidden.
    switch (state) {
    case KeyLayoutState::Closed: break;
    case KeyLayoutState::Opening:
        if (ended()) setState(KeyLayoutState::Ready);
        break;
    case KeyLayoutState::Ready: break;
    case KeyLayoutState::Closing:
        if (!ended()) break;
        setHidden(1);
        setState(KeyLayoutState::Closed);
        break;
    }
}

// Ignored while the window is opening, closing or closed. The layout number runs from 0 to 8 and
// wraps: right from 8 gives 0, left from 0 gives 8.
void LayerControlControlSelect::move(bool right)
{
    if (state != KeyLayoutState::Ready) return;
    if (right) {
        play("press_r");
        keyLayout = keyLayout >= 8 ? 0 : keyLayout + 1;
    } else {
        play("press_l");
        keyLayout = keyLayout <= 0 ? 8 : keyLayout - 1;
    }
    showKeyLayout();
}

void LayerControlControlSelect::showKeyLayout() { setLayerCastFrame(layer, "control_txt", keyLayout); }

// -- Description window --------------------------------------------------------------------

void LayerControlCharaText::update()
{
    // Stepped in both states, so the text goes on being updated while the window closes.
    message.update();
    switch (state) {
    case CharaTextState::Idle: break;
    case CharaTextState::Closing:
        if (!ended()) break;
        setHidden(1);
        setState(CharaTextState::Idle);
        // Cleared only after the window is hidden, so the text does not vanish during the closing
        // animation.
        message.clear();
        break;
    }
}

void LayerControlCharaText::setHidden(int32_t flag)
{
    LayerControlBase::setHidden(flag);
    // The text has a visibility of its own and must be switched together with the layer.
    message.setVisible(flag == 0);
}

void LayerControlCharaText::setLayer(Flitmark::LayerHandle* handle)
{
    layer = handle;
    // Binding is skipped for an empty handle, in which case message keeps whatever binding it had.
    if (hasLayer()) message.bind(*layer, "sysfont");
}

// Starts the closing only; update hides the window and clears the message when the animation ends.
void LayerControlCharaText::playOut()
{
    setState(CharaTextState::Closing);
    play("out");
}

// -- Icon grid ---------------------------------------------------------------------------

void LayerControlCharaIcon::update()
{
    switch (state) {
    case IconState::Idle: break;
    case IconState::In:
        // The loop starts only after the entry animation has ended. Out has no follow-up: the grid
        // stays in that state.
        if (!ended()) break;
        setState(IconState::Loop);
        play("loop");
        break;
    case IconState::Out: break;
    case IconState::Loop: break;
    case IconState::Hold:
        if (!holdElapsed()) break;
        // Hold is left before the pending animation is started, so the grid is already in the new
        // state when playIn or playOut runs.
        setState(pending);
        switch (pending) {
        case IconState::In: playIn(); break;
        case IconState::Out: playOut(); break;
        case IconState::Loop: play("loop"); break;
        default: break;
        }
        break;
    }
}

// Cell 5 sets bit 5 of the mask (0x20) and shows the cast "lock6". Cells outside 0 to 23 are
// ignored. The mask is updated even when the layer is missing.
void LayerControlCharaIcon::setLock(int32_t cell, bool lock)
{
    if (cell < 0 || cell > 23) return;
    if (lock) locked |= 1u << cell;
    else locked &= ~(1u << cell);
    char name[16];
    std::snprintf(name, sizeof name, "%s%d", "lock", static_cast<int>(cell + 1));
    setLayerCastShown(layer, name, lock);
}

// -- Cursor -------------------------------------------------------------------------------

void LayerControlCharaCursor::update()
{
    // A hidden cursor is frozen: its hold is not checked and its casts are not moved until it is
    // shown again.
    if (hidden) return;
    switch (state) {
    case CursorState::Active:
    case CursorState::HiddenLook:
    case CursorState::Decided: break;
    case CursorState::LabelHold:
    case CursorState::Hold:
    {
        if (!holdElapsed()) break;
        // Copied before pending is reset. The state must also leave the hold first, because the
        // calls below would store the request again for as long as isHeld() is true.
        const CursorState next = pending;
        setState(CursorState::Active);
        pending = CursorState::Active;
        switch (next) {
        // The state is already Active here and show is false, so the layers are not unhidden. A
        // layer that setOverlap hid for an empty mask therefore stays hidden after the hold.
        case CursorState::Active: setActive(false); break;
        case CursorState::HiddenLook: setHiddenLook(); break;
        case CursorState::Decided: setDecided(); break;
        default: break;
        }
        break;
    }
    }
    // The target is taken over at once, without easing, and the cursor and its label are moved
    // together.
    x = targetX;
    y = targetY;
    moveLayerCast(layer, "cursor_nul", x, y);
    moveLayerCast(label, "cursor_nul", x, y);
}

void LayerControlCharaCursor::setHidden(int32_t flag)
{
    LayerControlBase::setHidden(flag);
    if (label && *label) (*label)->setHidden(flag != 0);
}

// Returns from the hidden look, or with show set makes both layers visible whatever the state. It
// does nothing while the control itself is hidden.
void LayerControlCharaCursor::setActive(bool show)
{
    if (hidden) return;
    if (state == CursorState::HiddenLook || show) {
        if (hasLayer()) (*layer)->setHidden(false);
        if (label && *label) (*label)->setHidden(false);
    }
    // The layers may already have been unhidden above; during a hold only the state change and the
    // label animation are put off.
    if (isHeld()) {
        pending = CursorState::Active;
        return;
    }
    pending = state;
    setState(CursorState::Active);
    playLayerAnimation(label, "loop_on");
}

// Hides both layers but leaves the hidden flag alone, so update goes on moving them and setActive
// can bring them back.
void LayerControlCharaCursor::setHiddenLook()
{
    if (isHeld()) {
        pending = CursorState::HiddenLook;
        return;
    }
    setState(CursorState::HiddenLook);
    if (hasLayer()) (*layer)->setHidden(true);
    if (label && *label) (*label)->setHidden(true);
}

void LayerControlCharaCursor::setDecided()
{
    if (isHeld()) {
        pending = CursorState::Decided;
        return;
    }
    setState(CursorState::Decided);
    // Only the cursor itself goes; the label stays and switches to its "loop_off" animation.
    if (hasLayer()) (*layer)->setHidden(true);
    playLayerAnimation(label, "loop_off");
}

void LayerControlCharaCursor::setPosition(float px, float py)
{
    // The target is set along with the position, or the next update would move the cursor back to
    // the old target.
    x = targetX = px;
    y = targetY = py;
    moveLayerCast(layer, "cursor_nul", px, py);
    moveLayerCast(label, "cursor_nul", px, py);
}

void LayerControlCharaCursor::showOwnLabel() { setLabelFrame(label, "cursor%dp", slot, 1); }

void LayerControlCharaCursor::showComputerLabel(int32_t ordinal)
{
    if (slot == 0) return;
    setLabelFrame(label, "cursor%dp", slot, computerLabelFrame(slot, ordinal));
}

// Chooses the animation for the set of players sharing a cell. Bit n stands for player n+1, so
// mask 5 gives players 1 and 3 and the animation "1_3p". An unchanged mask returns early, so
// calling this repeatedly does not restart the hold.
void LayerControlCharaCursor::setOverlap(int32_t mask)
{
    if (!isActive() || mask == overlapMask) return;
    if (mask == 0) {
        if (hasLayer()) (*layer)->setHidden(true);
    } else {
        int players[4] = {};
        int count = 0;
        // Takes the four lowest set bits at most, since the names go no further. A nonzero mask
        // must have a bit among the low eight.
        for (int n = 0; n < 8 && count < 4; ++n)
            if (mask & (1 << n)) players[count++] = n + 1;
        char name[24];
        overlapName(name, sizeof name, players, count);
        play(name);
        if (hasLayer()) (*layer)->setHidden(false);
    }
    overlapMask = mask;
    // Outside a hold the present state is kept to return to afterwards. During a hold, pending
    // already carries a request that must not be lost.
    if (!isHeld()) pending = state;
    setState(CursorState::LabelHold);
    frames = 0;
}

// -- Team cursor ---------------------------------------------------------------------------

void LayerControlTeamCursor::update()
{
    switch (state) {
    case TeamCursorState::Active:
    case TeamCursorState::Inactive:
    case TeamCursorState::Pressed: break;
    case TeamCursorState::Hold:
        if (!holdElapsed()) break;
        // Must come before the calls below: setActive and press only store the request again while
        // the state is Hold.
        setState(pending);
        switch (pending) {
        case TeamCursorState::Active: setActive(); break;
        case TeamCursorState::Inactive:
            play("loop_off");
            showLeftArrow(false);
            showRightArrow(false);
            break;
        case TeamCursorState::Pressed: press(); break;
        case TeamCursorState::Hold: break;
        }
        break;
    }
}

void LayerControlTeamCursor::setHidden(int32_t flag)
{
    LayerControlBase::setHidden(flag);
    // The arrows are on a layer of their own, so hiding the main layer does not take them along.
    if (arrows && *arrows) (*arrows)->setHidden(flag != 0);
}

// Restarts the loops only. Which arrows are visible is left to showLeftArrow and showRightArrow.
void LayerControlTeamCursor::setActive()
{
    if (state == TeamCursorState::Hold) {
        pending = TeamCursorState::Active;
        return;
    }
    setState(TeamCursorState::Active);
    play("loop_on");
    playLayerAnimation(arrows, "loop");
}

void LayerControlTeamCursor::press()
{
    if (state == TeamCursorState::Hold) {
        pending = TeamCursorState::Pressed;
        return;
    }
    setState(TeamCursorState::Pressed);
    play("press");
    // Both arrows go with the press and setActive does not bring them back, so they have to be
    // shown again separately.
    showLeftArrow(false);
    showRightArrow(false);
}

void LayerControlTeamCursor::setTeamIcon(int32_t cell)
{
    // A negative cell keeps the icon as it is; passed on, it would hide the cast.
    if (cell >= 0) setLayerCastFrame(layer, "team_icon", cell);
}

void LayerControlTeamCursor::showOwnLabel() { setLabelFrame(layer, "cursor%dp_team", slot, 1); }

void LayerControlTeamCursor::showComputerLabel(int32_t ordinal)
{
    if (slot == 0) return;
    setLabelFrame(layer, "cursor%dp_team", slot, computerLabelFrame(slot, ordinal));
}

void LayerControlTeamCursor::showRightArrow(bool shown)
{
    // The last value is remembered so that a repeated call skips the name search.
    if (rightShown == (shown ? 1 : 0)) return;
    rightShown = shown ? 1 : 0;
    setLayerCastShown(arrows, "arrow_r01", shown);
}

void LayerControlTeamCursor::showLeftArrow(bool shown)
{
    if (leftShown == (shown ? 1 : 0)) return;
    leftShown = shown ? 1 : 0;
    setLayerCastShown(arrows, "arrow_l01", shown);
}

void LayerControlTeamCursor::setPosition(float px, float py)
{
    x = px;
    y = py;
    // The same point goes to casts on two layers. The arrows are moved through "arrow_l" and
    // "arrow_r", while their visibility is switched on "arrow_l01" and "arrow_r01".
    for (const char* cast : {"team_icon", "cursor_nul", "icon_ok"}) moveLayerCast(layer, cast, px, py);
    for (const char* cast : {"arrow_l", "arrow_r"}) moveLayerCast(arrows, cast, px, py);
}

// -- Info panel ---------------------------------------------------------------------------

int32_t LayerControlCharaInfo::seatCount() const
{
    static constexpr int32_t kSeats[4] = {1, 2, 4, 8};
    // Layouts 0 to 3 have 1, 2, 4 and 8 seats. Any other layout has none, which makes the slot
    // checks refuse all slots.
    return layoutKind >= 0 && layoutKind <= 3 ? kSeats[layoutKind] : 0;
}

// Layout 0 has a single seat and uses the bare name; the others add the player number, so "chara"
// in slot 2 becomes "chara_3p". False means the slot has no seat or is marked absent, and out is
// then left untouched.
bool LayerControlCharaInfo::slotCastName(int32_t slot, const char* name, char* out, int capacity) const
{
    if (slot < 0 || slot >= kSlots) return false;
    if (layoutKind == 0) {
        if (slot != 0) return false;
        std::snprintf(out, static_cast<size_t>(capacity), "%s", name);
        return true;
    }
    if (slot >= seatCount() || (absentMask & (1u << slot))) return false;
    std::snprintf(out, static_cast<size_t>(capacity), "%s_%dp", name, static_cast<int>(slot + 1));
    return true;
}

namespace {

// The text control's flag alone changes nothing on screen: the text it already typed is
// its manager's writer's, so that is hidden too.
void setTextShown(SystemTextControl& text, bool shown)
{
    text.visible = shown ? 1 : 0;
    if (text.text) text.text->setTextVisible(shown);
}

} // namespace

void LayerControlCharaInfo::update()
{
    for (SystemTextControl& name : names) name.update();
    // Rank and rating texts are filled in layout 1 alone, so the other layouts have nothing to
    // step.
    if (layoutKind != 1) return;
    for (int32_t n = 0; n < kRatedSlots; ++n) {
        rankTexts[n].update();
        ratingTexts[n].update();
    }
}

void LayerControlCharaInfo::setHidden(int32_t flag)
{
    LayerControlBase::setHidden(flag);
    // The texts do not follow the layer's own flag, so each one is switched with it.
    for (SystemTextControl& name : names) setTextShown(name, !flag);
    for (int32_t n = 0; n < kRatedSlots; ++n) {
        setTextShown(rankTexts[n], !flag);
        setTextShown(ratingTexts[n], !flag);
    }
}

void LayerControlCharaInfo::setLayer(Flitmark::LayerHandle* handle)
{
    layer = handle;
    if (!hasLayer()) return;
    for (int32_t n = 0; n < kSlots; ++n) {
        char cast[24];
        std::snprintf(cast, sizeof cast, "sysfont_%dp", static_cast<int>(n + 1));
        // A slot whose cast is not in this layer gets no text attached; showName checks for the
        // cast before it sets a string.
        if ((*layer)->findCast(cast)) names[n].attach(*layer, cast, 0);
    }
}

void LayerControlCharaInfo::setCastFrame(int32_t slot, const char* name, int32_t frame)
{
    char cast[40];
    if (slotCastName(slot, name, cast, sizeof cast)) setLayerCastFrame(layer, cast, frame);
}

void LayerControlCharaInfo::setCastShown(int32_t slot, const char* name, bool shown)
{
    char cast[40];
    if (slotCastName(slot, name, cast, sizeof cast)) setLayerCastShown(layer, cast, shown);
}

// The cell number is used directly as the frame of both the picture and the name. A negative cell
// hides both.
void LayerControlCharaInfo::setCharacter(int32_t slot, int32_t cell)
{
    setCastFrame(slot, "chara", cell);
    setCastFrame(slot, "chara_name", cell);
}

void LayerControlCharaInfo::setPanelHidden(int32_t slot, bool hide)
{
    static const char* const kCommon[] = {"chara", "chara_name", "chara_spec", "chara_spec_name", "control_txt"};
    // Going through setCastShown means that slots without a seat, or marked absent, are left
    // alone. The two blocks below add the casts that belong to layouts 1 and 2.
    for (const char* name : kCommon) setCastShown(slot, name, !hide);
    if (layoutKind == 1)
        for (const char* name : {"player", "user_name"}) setCastShown(slot, name, !hide);
    if (layoutKind == 2)
        for (const char* name : {"team", "player", "user_name", "line"}) setCastShown(slot, name, !hide);
}

void LayerControlCharaInfo::setPictureDim(int32_t slot, bool dim)
{
    char cast[24];
    // The mask keeps the number within 1 to 8 in place of a range check: slot 9 would address
    // "null_chara2p".
    std::snprintf(cast, sizeof cast, "null_chara%dp", static_cast<int>((slot & 7) + 1));
    Flitmark::CastHandle c = castOf(layer, cast);
    // Colours are bytes R, G, B, A from the low end.
    if (c) c->setColor(dim ? 0xFF646464u : 0xFFFFFFFFu);
}

void LayerControlCharaInfo::setVoiceMark(int32_t slot, bool on)
{
    if (slot < 0 || slot >= kSlots) return;
    // Just the bit is recorded; no cast is changed here.
    if (on) voiceMask = static_cast<uint8_t>(voiceMask | (1u << slot));
    else voiceMask = static_cast<uint8_t>(voiceMask & ~(1u << slot));
}

void LayerControlCharaInfo::okMarkPosition(int32_t slot, float* px, float* py) const
{
    *px = *py = 0.0f;
    // Layout 0 and slots without a seat get 0,0, as does a layer that lacks the marker cast.
    if (layoutKind < 1 || slot < 0 || slot >= seatCount()) return;
    char cast[32];
    std::snprintf(cast, sizeof cast, "pos_mark_ok_%dp", static_cast<int>(slot + 1));
    layerCastPosition(layer, cast, px, py);
}

void LayerControlCharaInfo::keyLayoutPosition(int32_t slot, float* px, float* py) const
{
    char cast[40];
    // The eight-seat layout has marker casts for this window; the others place it at the character
    // picture's own cast.
    if (layoutKind == 3) std::snprintf(cast, sizeof cast, "pos_control_select_%dp", static_cast<int>((slot & 7) + 1));
    else std::snprintf(cast, sizeof cast, "null_chara%dp", static_cast<int>((slot & 7) + 1));
    layerCastPosition(layer, cast, px, py);
}

void LayerControlCharaInfo::showName(TaskBase* owner, int32_t slot, const char16_t* name)
{
    if (slot < 0 || slot >= kSlots) return;
    // The text control below is given this object's copy of the name, not the caller's string.
    buttonGuideCopyName(nameText[slot], name);
    setCastShown(slot, "user_name", true);
    if (names[slot].cast) {
        names[slot].setString(owner, nameText[slot], 0.0f, 0);
        // Applies the control's own flag to the text just set, so a name given while the panel is
        // hidden stays hidden.
        setTextShown(names[slot], names[slot].visible != 0);
    }
}

void LayerControlCharaInfo::hideName(int32_t slot)
{
    if (slot < 0 || slot >= kSlots) return;
    setCastShown(slot, "user_name", false);
    // The text itself is dropped, so showing the name again takes another showName call.
    names[slot].clear();
}

// Does its work once, for layout 1. The layer must be set beforehand: textOwner is stored even
// without one, and a later call then returns at once without attaching the texts.
void LayerControlCharaInfo::bindRankTexts(TaskBase* owner)
{
    if (layoutKind != 1 || !owner || textOwner) return;
    textOwner = owner;
    gradeNames = new ResText(owner);
    // Without the table the rank texts stay empty; the ratings are still shown.
    gradeNames->load("vost/text/network/networkpopJapanese.mtx");
    if (!hasLayer()) return;
    for (int32_t n = 0; n < kRatedSlots; ++n) {
        char cast[32];
        std::snprintf(cast, sizeof cast, "sysfont_dani_%dp", static_cast<int>(n + 1));
        // Casts the layer does not have are skipped; setRatings checks for them again before it
        // sets a string.
        if ((*layer)->findCast(cast)) rankTexts[n].attach(*layer, cast, 0);
        std::snprintf(cast, sizeof cast, "sysfont_reito_%dp", static_cast<int>(n + 1));
        if ((*layer)->findCast(cast)) ratingTexts[n].attach(*layer, cast, 0);
        rankTexts[n].drawLayer = kRankDrawLayer;
        ratingTexts[n].drawLayer = kRankDrawLayer;
    }
}

// Builds the rating and rank strings for both rated slots and hands them to the texts that
// bindRankTexts attached.
void LayerControlCharaInfo::setRatings(uint16_t first, uint16_t second)
{
    if (layoutKind != 1) return;
    ratings[0] = first;
    ratings[1] = second;
    for (int32_t n = 0; n < kRatedSlots; ++n) {
        char digits[8];
        // The largest 16-bit value, 65535, has five digits and fits with its terminator. The
        // digits are then widened one by one, stopping in time to leave room for the terminator.
        std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(ratings[n]));
        size_t i = 0;
        for (; digits[i] && i + 1 < sizeof ratingStrings[n] / sizeof ratingStrings[n][0]; ++i)
            ratingStrings[n][i] = static_cast<char16_t>(digits[i]);
        ratingStrings[n][i] = 0;

        // Emptied first, so that the previous rank does not remain when no message is found.
        rankStrings[n][0] = 0;
        const int32_t message = kGradeMessageBase + ratingToRank(ratings[n]);
        const char16_t* grade = gradeNames ? gradeNames->message(0, message) : nullptr;
        // A table too short for the rank leaves the text empty.
        if (grade) MessageText::textCopyStripped(rankStrings[n], sizeof rankStrings[n] / sizeof rankStrings[n][0], grade,
                                                 gradeNames->textEnd());
        // Before bindRankTexts the strings are kept but not shown; they reach the screen with the
        // next setRatings call after it.
        if (!textOwner) continue;
        if (rankTexts[n].cast) {
            rankTexts[n].setString(textOwner, rankStrings[n], 0.0f, 0);
            // Setting a string must not make it appear on a hidden panel, so the panel's flag is
            // applied again.
            setTextShown(rankTexts[n], hidden == 0);
        }
        if (ratingTexts[n].cast) {
            ratingTexts[n].setString(textOwner, ratingStrings[n], 0.0f, 0);
            setTextShown(ratingTexts[n], hidden == 0);
        }
    }
}

} // namespace CharaSelect
