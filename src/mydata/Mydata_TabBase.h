#pragma once

#include <cstdint>

// One page of a tabbed my-data screen (a tab, or the screen's popup while it is open): the
// protocol between the screen and its pages. The screen keeps one current page and
//  - calls `update` on it once a frame;
//  - sets `decideByButton` just before it forwards a button, then forwards the menu
//    framework's `onButton`, `onCursorMoved` and `onPressFinished` to it and passes their
//    results back;
//  - on a tab switch calls `close` on the old tab and `open` (or `activate`, the records
//    screen) on the new one;
//  - before a popup opens calls `saveCursor` on the tab, makes the popup current and opens it
//    with its kind; after the popup has closed calls `close` on it, makes the tab current
//    again and calls `restoreCursor`;
//  - calls `playScreenInOut` when the screen comes in or goes out, and `playTabOut` right
//    after `playScreenInOut(false)` on screens whose tabs have their own out animation.
// A page keeps its owner screen in its own fields; pages are made with the screen and deleted
// with it, so switching only calls close and open. Every operation does nothing by default;
// `onCursorMoved` accepts the move and `onPressFinished` keeps the owner's press pending.
class Mydata_TabBase {
public:
    Mydata_TabBase() = default;
    virtual ~Mydata_TabBase() = default;
    Mydata_TabBase(const Mydata_TabBase&) = delete;
    Mydata_TabBase& operator=(const Mydata_TabBase&) = delete;

    // The page becomes current: `index` is the tab index, or a popup's kind.
    virtual void open(int32_t index) { (void)index; }
    // The page becomes current on the records screen (no index).
    virtual void activate() {}
    // Once a frame while current.
    virtual void update() {}
    // The page stops being current.
    virtual void close() {}
    // Decide with the focus on the tab row: the focus moves into the page.
    virtual void enterPanel() {}
    // Back inside the page: the focus returns to the tab row.
    virtual void leavePanel() {}
    // The screen is being left (after playScreenInOut(false)).
    virtual void playTabOut() {}
    // Before a popup takes over the cursor.
    virtual void saveCursor() {}
    // After the popup closed: give the owner its saved cursor and cursor table back.
    virtual void restoreCursor() {}
    // Show or hide the page's casts.
    virtual void setVisible(bool visible) { (void)visible; }
    // The screen comes in or goes out: play "in" or "out" on the frame layers and queue the
    // owner's press (value 0 after in, 1 after out).
    virtual void playScreenInOut(bool in) { (void)in; }
    virtual void reserved() {}
    // A button reached the page: kind 0 decide, 1 back, 2-5 the extra buttons.
    virtual void onButton(int32_t kind, int32_t cursor) { (void)kind, (void)cursor; }
    // The menu cursor moved; false refuses the move.
    virtual bool onCursorMoved(int32_t cursor)
    {
        (void)cursor;
        return true;
    }
    // The owner's queued press ended; false ends the pending press, true keeps it.
    virtual bool onPressFinished(const char* layerName, uint8_t value)
    {
        (void)layerName, (void)value;
        return true;
    }

    // 1 when this frame's decide came from the decide buttons of the menu input.
    uint8_t decideByButton = 0;
};
