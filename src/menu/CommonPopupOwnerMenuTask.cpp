/*
 * Runs at most one current popup inside a menu screen, with openIndex telling which. In the input
 * state an update with a current popup goes to drivePopup instead of the base screen. showPopup
 * lends the popup the screen's cursor and cursor table, and detachPopup gives them back once the
 * closing animation is over. Changing popups passes through the same closing: the target waits in
 * switchTarget until the old popup is detached.
 */
#include "menu/CommonPopupOwnerMenuTask.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "menu/ButtonGuide.h"
#include "menu/MenuSequencerLink.h"
#include "menu/PopupController.h"

namespace {

constexpr const char* kWindowLayer = "window_popup_bg";

ButtonGuide* sequencerGuide() { return menuSequencer ? menuSequencer->buttonGuide() : nullptr; }

} // namespace

CommonPopupOwnerMenuTask::CommonPopupOwnerMenuTask(TaskBase* parent) : CommonMenuFMTask(parent) {}

CommonPopupOwnerMenuTask::~CommonPopupOwnerMenuTask() { deletePopups(); }

PopupController* CommonPopupOwnerMenuTask::currentPopup() const
{
    return openIndex >= 0 && openIndex < popupCount ? popups[openIndex] : nullptr;
}

void CommonPopupOwnerMenuTask::setGuideVisible(bool visible)
{
    ButtonGuide* guide = sequencerGuide();
    if (guide && guide->scenePlayer) guide->scenePlayer->setVisible(visible);
}

void CommonPopupOwnerMenuTask::update()
{
    // Runs ahead of both paths, so the repeat gap used by passCursorMoveFilter is also counted
    // while a popup is open.
    preUpdate();
    PopupController* p = currentPopup();
    if (state != kStateInput || !p) {
        if (state == kStateInput) popupEntered = 0;
        CommonMenuFMTask::update();
        return;
    }
    drivePopup(p);
    updatedThisFrame = 0;
}

// Each stage returns early, so a popup must finish animating before it can be detached, announced
// as opened or given input.
void CommonPopupOwnerMenuTask::drivePopup(PopupController* p)
{
    if (p->needsUpdate) {
        p->update();
        if (p->resultState == PopupController::kResultNotify) {
            onPopupEvent(openIndex, p->result);
            // Cleared after the report so that one notification is told once. With the default
            // handler a value of 1 turns inputEnabled off, which already stops the buttons further
            // down in this same frame.
            p->resultState = PopupController::kResultNone;
        }
    }
    if (p->animating) return;
    if (!p->isOpen) {
        // A closing popup stays current until here, because the animation test above holds it
        // back.
        detachPopup(p);
        return;
    }
    if (!popupEntered) {
        onPopupOpened(openIndex);
        popupEntered = 1;
        // The opening takes this frame for itself; a button pressed now does not reach the popup.
        return;
    }
    if (p->isAnimating() || !inputEnabled) return;

    p->cursor = cursor;
    p->inputSeen = 1;
    int32_t kind = -1;
    // Decide is tested first and wins when several buttons are triggered in the same frame.
    if (isDecidePressed()) {
        decidedThisFrame = 1;
        p->decidedByDecide = 1;
        kind = PopupController::kButtonDecide;
    } else if (input->isTriggered(0, kButtonBack)) {
        kind = PopupController::kButtonBack;
    } else if (input->isTriggered(0, kButtonKey2)) {
        kind = PopupController::kButtonExtra1;
    } else if (input->isTriggered(0, kButtonKey3)) {
        kind = PopupController::kButtonExtra2;
    }
    if (kind < 0) {
        // Cursor moves over the popup's table, and pointer clicks through the screen's hit
        // test: a click that decides or backs out goes to the popup, not to the screen.
        OutgameTask::update();
        // The click was the popup's, so the screen's decision is undone. If the state stayed
        // decided, the next update would leave the popup and run the base screen.
        if (state == kStateDecided) {
            state = kStateInput;
            decided = 0;
            kind = PopupController::kButtonDecide;
        } else if (backPressed) {
            backPressed = 0;
            kind = PopupController::kButtonBack;
        }
    }
    if (kind >= 0) {
        // A button wins over a cursor move of the same frame. The popup may change its own cursor
        // while handling the button, so it is read back afterwards.
        cursorMoved = 0;
        p->onButton(kind, cursor);
        cursor = p->cursor;
        return;
    }
    if (!passCursorMoveFilter()) return;
    if (forwardCursorHook(p, cursor))
        p->cursor = cursor;
    else
        cursor = prevCursor;
}

void CommonPopupOwnerMenuTask::detachPopup(PopupController* p)
{
    setGuideVisible(true);
    p->onClosed();
    // openIndex still names the closed popup here. A showPopup for another popup from inside this
    // hook is therefore queued as a switch and carried out below.
    onPopupClosed(openIndex, p->result);
    setCursorTable(savedCursorTable);
    if (!p->keepsCursorOnClose()) p->cursor = 0;
    // A chain request is read after the hook, so it replaces a switch queued there. Both fields
    // are cleared to keep the popup from chaining again the next time it closes.
    if (p->chainRequested && p->chainPopup != -1) {
        switchPending = 1;
        switchTarget = p->chainPopup;
        p->chainRequested = 0;
        p->chainPopup = -1;
    }
    // Must be reset before showPopup, which would otherwise see a current popup and queue the
    // switch again.
    openIndex = -1;
    if (switchPending) {
        switchPending = 0;
        const int32_t target = switchTarget;
        switchTarget = -1;
        showPopup(target);
        return;
    }
    if (cursorDepth > 0) {
        // Slot 0 holds the cursor from before the first popup of a chain. If the screen stood on 3
        // and popup 0 led to popup 1, the stack may hold 3 and then a popup's cursor, and the
        // screen returns to 3.
        cursor = prevCursor = cursorStack[0];
        cursorMoved = 0;
        cursorDepth = 0;
        for (int32_t& saved : cursorStack) saved = 0;
    }
}

void CommonPopupOwnerMenuTask::closeOpenPopups()
{
    for (int32_t i = 0; i < popupCount; ++i)
        if (popups[i]) popups[i]->close();
}

void CommonPopupOwnerMenuTask::showPopup(int32_t n)
{
    if (n == openIndex) return;
    // Only an index of the table with a popup in it can open.
    if (n < 0 || n >= popupCount || n >= kMaxPopups || !popups[n]) {
        closeOpenPopups();
        return;
    }
    // Nothing opens yet: the current popup only starts closing, and detachPopup calls back with n
    // when it has finished.
    if (currentPopup()) {
        closeOpenPopups();
        switchPending = 1;
        switchTarget = n;
        return;
    }
    for (int32_t i = 0; i < popupCount; ++i) {
        PopupController* p = popups[i];
        if (!p) continue;
        if (i == n) {
            popupEntered = 0;
            p->open();
        } else {
            p->close();
        }
    }
    if (cursorDepth < kCursorStackDepth) cursorStack[cursorDepth++] = cursor;
    if (!savedCursorTable) savedCursorTable = cursorTable;
    PopupController* p = popups[n];
    setCursorTable(p->cursorTable);
    // Both cursors start equal and the move flag is clear, so opening does not count as a cursor
    // move.
    cursor = prevCursor = p->cursor;
    cursorMoved = 0;
    openIndex = n;
    // Popups with needsUpdate leave the guide as it is; for the others detachPopup shows it again.
    if (!p->needsUpdate) setGuideVisible(false);
}

void CommonPopupOwnerMenuTask::deletePopups()
{
    // Goes over the whole table and not just popupCount, so unused entries must be null. The
    // popups are owned here and must come from new.
    for (int32_t i = 0; i < kMaxPopups; ++i) {
        delete popups[i];
        popups[i] = nullptr;
    }
    popupCount = 0;
    openIndex = -1;
}

void CommonPopupOwnerMenuTask::onPointerPress(int32_t, int32_t value, int32_t)
{
    ButtonGuide* guide = sequencerGuide();
    if (!pointerToWindow) {
        if (guide) onPointerRelay(value);
        return;
    }
    // The press goes to the window layer of the player the subclass named.
    Flitmark::LayerHandle window = windowPlayer ? windowPlayer->findLayer(kWindowLayer) : Flitmark::LayerHandle();
    // In window mode a missing or hidden window swallows the press, and even the relay is skipped.
    if (!window || window->isHidden()) return;
    if (guide) onPointerRelay(value);
    window->playAnimationByName("press");
    PopupController* p = currentPopup();
    if (p && p->isOpen) p->onPointerPress(windowPlayer, nullptr);
}

void CommonPopupOwnerMenuTask::onOwnerEvent(int32_t a, int32_t b, int32_t c)
{
    PopupController* p = currentPopup();
    if (p && p->isOpen) p->onOwnerEvent(a, b, c);
}

void CommonPopupOwnerMenuTask::onSceneDraw(FlitmarkScenePlayer* player)
{
    if (PopupController* p = currentPopup()) p->onSceneDraw(player);
}

bool CommonPopupOwnerMenuTask::canAcceptButton()
{
    if (!delegateEnabled) return false;
    if (!pressPending) return true;
    PopupController* p = currentPopup();
    return p && p->isOpen;
}

bool CommonPopupOwnerMenuTask::forwardCursorHook(PopupController* popup, int32_t at)
{
    return popup->setCursor(at);
}

void CommonPopupOwnerMenuTask::onPopupClosed(int32_t, int32_t) {}
void CommonPopupOwnerMenuTask::onPopupOpened(int32_t) {}

void CommonPopupOwnerMenuTask::onPopupEvent(int32_t, int32_t value)
{
    if (value == 1) inputEnabled = 0;
    if (value == 2) inputEnabled = 1;
}
