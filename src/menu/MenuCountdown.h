#pragma once

#include <cstdint>

// The two-digit countdown that the select and error screens start on the cabinet's system
// display. Least form until the system display shows its own countdown: it keeps the count
// and its states but draws nothing, and the screen that started it steps it once a frame.
class MenuCountdown {
public:
    static constexpr int32_t kFramesPerSecond = 60;
    static constexpr int32_t kMaxSeconds = 99;
    static constexpr int32_t kAnchors = 11;  // "pos_tl" .. "pos_br", "pos_win_1", "pos_win_2"

    // Start from `seconds` (0-99) at an anchor (0-10); other values are refused.
    void startTimer(int32_t seconds, int32_t anchor);
    // The out animation of the count ("out" on its "time" layer); hidden when it has ended.
    void closeTimer();
    // Hide the count at once.
    void hideTimer();
    // One frame: the count runs down while shown and not closing.
    void step();

    bool isTimerShown() const { return shown; }
    // Whole seconds left, rounded up (what the two digits show).
    int32_t shownSeconds() const { return (framesLeft + kFramesPerSecond - 1) / kFramesPerSecond; }
    // Shown and down to 0.
    bool isTimeUp() const { return shown && framesLeft == 0; }
    bool isClosing() const { return closing; }

    bool shown = false;
    bool closing = false;
    int32_t framesLeft = 0;
    int32_t anchor = 0;
    int32_t closeFramesLeft = 0;
};

// The one countdown of the system display.
extern MenuCountdown menuCountdown;
