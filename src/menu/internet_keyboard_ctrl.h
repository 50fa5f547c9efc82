#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/CommonInput.h"

class FlitmarkScenePlayer;
class ResFlitmarkProject;
class TaskBase;

// The controller behind the on-screen keyboard task: the text-entry dialog of this system, a
// small keyboard of its own drawn from "internet/keyboard.narc" and worked with the cabinet's
// buttons. The directions move over a grid of A-Z, 0-9, delete, OK and cancel; decide presses
// the key under the cursor and back cancels. OK takes the text only when it is exactly as
// long as the request allows and all ASCII letters or digits; otherwise the dialog says so
// and stays open. The text is never written anywhere but the caller's buffer.
class internet_keyboard_ctrl {
public:
    static constexpr int32_t kColumns = 10;
    static constexpr int32_t kLetters = 26;
    static constexpr int32_t kDigits = 10;
    static constexpr int32_t kKeyDelete = kLetters + kDigits;
    static constexpr int32_t kKeyOk = kKeyDelete + 1;
    static constexpr int32_t kKeyCancel = kKeyOk + 1;
    static constexpr int32_t kKeys = kKeyCancel + 1;
    static constexpr int32_t kTextUnits = 16;

    // The dialog's layout loads under `owner` when it first opens; without an owner the
    // controller has no dialog of its own (a subclass that runs requests its own way).
    explicit internet_keyboard_ctrl(TaskBase* owner = nullptr);
    virtual ~internet_keyboard_ctrl();
    internet_keyboard_ctrl(const internet_keyboard_ctrl&) = delete;
    internet_keyboard_ctrl& operator=(const internet_keyboard_ctrl&) = delete;

    // Start a request: clears the results and the text and shows the dialog; false, with
    // openFailed set, when its layout cannot be loaded. The dialog stays open until a key
    // (OK on a text it takes, or cancel) ends it.
    virtual bool open(int32_t kind, int32_t maxLength, const char16_t* title);
    // One frame of the dialog; false when it has failed. isDone tells whether it has ended.
    virtual bool poll();
    virtual bool isDone() { return done != 0; }
    virtual bool wasAccepted() { return accepted != 0; }
    virtual bool wasAborted() { return aborted != 0; }
    virtual bool openFailed() { return failedToOpen != 0; }
    // End the request and hide the dialog.
    virtual bool close();
    virtual bool query() { return false; }
    // Copy the entered text into `buffer` (at most `length` units); the units copied.
    virtual int32_t getText(char16_t* buffer, int32_t length);
    virtual void setHandle(int32_t value) { dialogHandle = value; }

    // Press key `key` (0-25 A-Z, 26-35 0-9, then delete, OK, cancel) as decide does.
    void pressKey(int32_t key);
    // Move the cursor over the grid by columns and rows; it stops at the edges.
    void moveCursor(int32_t columns, int32_t rows);
    // The input the dialog reads (the players' records by default).
    void setInput(CommonInput* view) { input = view; }

    int32_t kind = 0;
    int32_t maxLength = 0;
    int32_t dialogHandle = -1;
    const char16_t* title = nullptr;
    uint8_t done = 0;
    uint8_t accepted = 0;
    uint8_t aborted = 0;
    uint8_t failedToOpen = 0;
    // OK was pressed on a text the request does not take; the dialog shows why.
    uint8_t refused = 0;
    int32_t cursorKey = 0;
    int32_t length = 0;

private:
    bool loadLayout();
    void show();
    void clearText();

    TaskBase* owner_ = nullptr;
    ResFlitmarkProject* project_ = nullptr;
    FlitmarkScenePlayer* player_ = nullptr;
    CommonInput ownInput_;
    CommonInput* input = &ownInput_;
    char16_t text_[kTextUnits] = {};
};

// Whether `text` is exactly `units` ASCII letters or digits followed by its terminator.
bool internetKeyboardTextValid(const char16_t* text, int32_t units);
