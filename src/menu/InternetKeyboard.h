#pragma once

#include <cstdint>

#include "runtime/TaskBase.h"

class internet_keyboard_ctrl;

// The on-screen keyboard of the online screens: a task that runs one text-entry request at a
// time through its controller. A screen opens it with a kind, a maximum length and a title,
// polls isBusy until it is false, then reads whether the text was accepted and fetches it.
class InternetKeyboard : public TaskBase {
public:
    enum State : int32_t { kStateIdle = 0, kStateOpening = 1, kStateRunning = 2, kStateClosing = 3 };
    static constexpr int kTitleUnits = 32;  // at most 31 and a terminator

    // A task of update group 1 under `parent`, with the controller of this system.
    explicit InternetKeyboard(TaskBase* parent);
    // Deletes the controller.
    ~InternetKeyboard() override;

    // Opening, running and closing the request, one step a frame.
    void update() override;
    // Start a request; refused while one runs. A null title is empty; a longer one is cut.
    virtual bool open(int32_t kind, int32_t maxLength, const char16_t* title);
    virtual bool isBusy() { return state != kStateIdle; }
    virtual bool wasAccepted() { return accepted != 0; }
    virtual bool wasAborted() { return aborted != 0; }
    // The entered text in `buffer` of `length` units: at most length - 1 and a terminator
    // (the whole buffer zero without text).
    virtual void getText(char16_t* buffer, int32_t length);
    virtual bool query();

    int32_t kind = 0;
    int32_t maxLength = -1;
    char16_t title[kTitleUnits] = {};
    int32_t state = kStateIdle;
    uint8_t accepted = 0;
    uint8_t aborted = 0;
    internet_keyboard_ctrl* controller = nullptr;  // owned
};
