#pragma once

#include <cstdint>

// The controller behind the on-screen keyboard task: the place where a platform's text-entry
// dialog plugs in. This one has no dialog to show: it takes every request and completes it at
// once, not accepted and without text.
class internet_keyboard_ctrl {
public:
    internet_keyboard_ctrl() = default;
    virtual ~internet_keyboard_ctrl() = default;
    internet_keyboard_ctrl(const internet_keyboard_ctrl&) = delete;
    internet_keyboard_ctrl& operator=(const internet_keyboard_ctrl&) = delete;

    // Start a request: clears the results and keeps the arguments; false when the dialog
    // cannot open (openFailed then tells whether it said so).
    virtual bool open(int32_t kind, int32_t maxLength, const char16_t* title);
    // One frame of the dialog; false when it has failed. isDone tells whether it has ended.
    virtual bool poll();
    virtual bool isDone() { return done != 0; }
    virtual bool wasAccepted() { return accepted != 0; }
    virtual bool wasAborted() { return aborted != 0; }
    virtual bool openFailed() { return failedToOpen != 0; }
    // End the request and let the dialog go.
    virtual bool close();
    virtual bool query() { return false; }
    // Copy the entered text into `buffer` (at most `length` units); the units copied.
    virtual int32_t getText(char16_t* buffer, int32_t length);
    virtual void setHandle(int32_t value) { dialogHandle = value; }

    int32_t kind = 0;
    int32_t maxLength = 0;
    int32_t dialogHandle = -1;
    const char16_t* title = nullptr;
    uint8_t done = 0;
    uint8_t accepted = 0;
    uint8_t aborted = 0;
    uint8_t failedToOpen = 0;
};
