#pragma once

#include "menu/CommonMenuFMTask.h"

class PopupController;

// A menu screen that owns popups: up to ten, one open at a time. While one is open the
// screen drives it every frame in the order the popups rely on (update and events first,
// nothing while it animates, its closing, its first open frame, then the frame's buttons
// or cursor moves), saves and restores the screen's cursor and cursor table around it, and
// reports openings, events and closings to the subclass.
class CommonPopupOwnerMenuTask : public CommonMenuFMTask {
public:
    static constexpr int kMaxPopups = 10;
    static constexpr int kCursorStackDepth = 6;

    explicit CommonPopupOwnerMenuTask(TaskBase* parent);
    // Deletes the popups still held (subclasses normally do it with deletePopups).
    ~CommonPopupOwnerMenuTask() override;

    void update() override;
    void onPointerPress(int32_t a, int32_t value, int32_t b) override;
    // Forwarded to the current popup while it is open.
    void onOwnerEvent(int32_t a, int32_t b, int32_t c) override;
    // FMCObserverProtocol: the current popup follows the screen's draw.
    void onSceneDraw(FlitmarkScenePlayer* player) override;
    // CommonButtonDelegateProtocol: a pending press is welcome only with an open popup.
    bool canAcceptButton() override;

    // Told when a popup has closed, with its result.
    virtual void onPopupClosed(int32_t index, int32_t result);
    // Told on the first frame a popup is open.
    virtual void onPopupOpened(int32_t index);
    // Told of a popup's notification: 1 stops input to the popup, 2 resumes it.
    virtual void onPopupEvent(int32_t index, int32_t value);
    // Every cursor move meant for the open popup comes through here: the popup's answer,
    // true when it took the move (the owner's cursor goes back otherwise). A screen that
    // must hold its popup still at times answers false itself.
    virtual bool forwardCursorHook(PopupController* popup, int32_t at);

    // Open popup `n`: the open one closes first and `n` follows; an index outside the table
    // (or an empty entry) closes every open popup and opens none.
    void showPopup(int32_t n);
    // Delete every popup and empty the table.
    void deletePopups();
    // The current popup, or null.
    PopupController* currentPopup() const;

    uint8_t popupEntered = 0;
    uint8_t pointerToWindow = 0;
    uint8_t switchPending = 0;
    int32_t switchTarget = -1;
    const CursorTable* savedCursorTable = nullptr;
    int32_t openIndex = -1;
    int32_t popupCount = 0;
    int32_t cursorStack[kCursorStackDepth] = {};
    int8_t cursorDepth = 0;
    FlitmarkScenePlayer* windowPlayer = nullptr;  // not owned; set by the subclass
    void* spare = nullptr;
    PopupController* popups[kMaxPopups] = {};

private:
    // The popup protocol for one frame of state 7 with popup p current.
    void drivePopup(PopupController* p);
    // p has finished closing: let it go and restore the screen or open the chained one.
    void detachPopup(PopupController* p);
    void closeOpenPopups();
    void setGuideVisible(bool visible);
};
