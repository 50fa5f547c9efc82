#pragma once

#include <cstdint>

// The owner's side of a scrolling list (InternetListObject): told when a finished press
// decides a row and when the cursor has moved. The list skips a delegate it does not have.
class InternetListDelegater {
public:
    virtual ~InternetListDelegater() = default;
    // The list asks for the page in `direction`; the answer is the page, or negative for
    // none. The lists of this game hold all their items and do not ask.
    virtual int32_t requestPage(int32_t) { return -1; }
    // A press on the cursor row has played out (with decide notification on).
    virtual void onListDecide(int32_t) {}
    // The cursor moved; the argument is the data index of the cursor row.
    virtual void onListCursorMoved(int32_t) {}
};
