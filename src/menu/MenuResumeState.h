#pragma once

#include <cstdint>

// How a screen asks the next menu sequence to come back to it: the sequencer reads the
// record when it is built, the screens write it when they hand a play over to a match.
struct MenuResumeState {
    // What the next sequence resumes.
    enum Reason : int32_t {
        kReasonNone = 0,
        kReasonSingleSelect = 1,
        kReasonMultiSelect = 3,
        kReasonViewing = 5,
        kReasonOnline = 6,
    };

    uint8_t pending = 0;
    int32_t reason = kReasonNone;
    int32_t cursor = 0;         // the main menu's last choice or a screen's remembered item
    int32_t computerCount = 0;  // the multi-player select's remembered computer count
};

extern MenuResumeState menuResumeState;

// Asks the next main menu to start with its cursor on menuResumeState.cursor; the main menu
// clears it when it takes it, the title when it starts.
extern uint8_t mainMenuStartCursorRequest;
