#pragma once

// The match's message window as the match drives it: the in-game scene, the replay recorder
// and the replay player open a message with a button set, read the chosen button once the
// window has closed, or close a button-less window themselves. The window itself is the solo
// subsystem's replay-save dialog, whose maker the application shell installs at start-up.
// Without a maker (headless runs) no window is made, and the replay flow takes a question as
// accepted and a message as read.

#include <cstdint>

class TaskBase;

namespace ReplayDlg {

class MatchDialog {
public:
    // The owners' button sets; `open` turns them into the window's kinds.
    enum Buttons : int32_t { kButtonsNone = 0, kButtonsOne = 1, kButtonsTwo = 3 };
    // The chosen button: 0 accepts, 1 declines, 2 ends a notice.
    enum Result : int32_t { kResultYes = 0, kResultNo = 1, kResultDone = 2 };
    static constexpr int kTextUnits = 11;  // ten units and the terminator

    virtual ~MatchDialog() = default;

    // Open a message with one of the button sets and an optional short text line.
    virtual void open(int message, int buttons, const char16_t* text, int textLength) = 0;
    // Close a button-less window; ignored unless it is open.
    virtual void close() = 0;
    // The input player whose buttons answer the window from now on (an opened window
    // listens to the menu player until told otherwise).
    virtual void listenTo(int inputPlayer) = 0;
    // Whether it is still coming up (its window not yet shown in full).
    virtual bool isOpening() const = 0;
    // Whether a message is up (coming up, shown or waiting for its answer).
    virtual bool isOpen() const = 0;
    // The chosen button once the window has closed, else -1.
    virtual int32_t chosenButton() const = 0;
    // The window goes (its task is killed).
    virtual void dismiss() = 0;
};

// The window of the match scene, the recorder or the replay player (null while none exists).
extern MatchDialog* matchDialog;

// Makes the window under an owner; the window sets matchDialog itself.
using MatchDialogMaker = void (*)(TaskBase* owner);
// The shell's maker (null: no window is ever made).
void setMatchDialogMaker(MatchDialogMaker maker);
// Make the window under `owner` with the installed maker; nothing without one.
void createMatchDialog(TaskBase* owner);

} // namespace ReplayDlg
