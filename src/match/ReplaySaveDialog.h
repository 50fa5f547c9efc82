#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

// The replay-save and message dialog of a match scene in its least form: it keeps what was
// opened (kind, buttons, text) and runs the dialog's states, but draws nothing. The player
// answers with the menu player's buttons (key 0 accepts, key 1 declines a question); tests
// and tools answer through `answer`. The scene, the recorder and the replay player each make
// one; the newest is the one the process-wide pointer names.

namespace ReplayDlg {

class ReplaySaveDialog : public TaskBase {
public:
    enum State : int32_t {
        kStateIdle = 0,
        kStateReady = 1,     // ready for a message
        kStateOpening = 2,   // the dialog comes up (its step counts 1-4)
        kStateShowing = 3,   // waiting for the player
        kStateAnswered = 4,  // the player chose; stays until closed
        kStateClose = 6,     // written by the caller to close it
        kStateClosing = 8,   // going away after a close
    };
    enum Buttons : int32_t { kButtonsNone = 0, kButtonsOne = 1, kButtonsTwo = 3 };
    // Results: 0 accepts a question, 1 declines it, 2 ends a message.
    enum Result : int32_t { kResultYes = 0, kResultNo = 1, kResultDone = 2 };

    static constexpr int kTextUnits = 32;
    static constexpr int kOpeningSteps = 4;

    explicit ReplaySaveDialog(TaskBase* owner);
    ~ReplaySaveDialog() override;

    // Open the dialog in a kind with a button set and an optional text (copied, at most 31
    // units). Any message still showing is replaced.
    void open(int kind, int buttons, const char16_t* text, int textLength);
    // Ask the dialog to close (the callers' "write 6").
    void close() { state = kStateClose; }
    // The player's choice; ignored unless the dialog waits for one.
    void answer(int chosen);
    // Whether a message is up (states 2-4 and 8).
    bool isShowing() const;
    void update() override;

    int32_t state = kStateReady;
    int32_t kind = -1;
    int32_t buttons = kButtonsNone;
    int32_t result = 0;
    int32_t step = 0;
    uint8_t finished = 0;
    int32_t opened = 0;  // how many times a message was opened
    char16_t text[kTextUnits] = {};
    int32_t textLength = 0;
};

// The dialog of the match scene, the recorder or the replay player (null while none exists).
extern ReplaySaveDialog* replaySaveDialog;

} // namespace ReplayDlg
