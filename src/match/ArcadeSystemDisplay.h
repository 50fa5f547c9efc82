#pragma once

// The cabinet's always-present system display as the match and the screens below the cabinet
// drive it: the countdown a question starts at one of the display's anchors, and the
// new-challenger banner. The cabinet's display implements it and registers itself while it
// exists; without one (headless runs) the pointer is null and callers go on without it.

#include <cstdint>

class ArcadeSystemDisplay {
public:
    virtual ~ArcadeSystemDisplay() = default;

    // The countdown's layout is there, so a countdown started on it is seen.
    virtual bool hasCountdown() const = 0;
    // Start or restart the countdown from `seconds` at an anchor (0-10).
    virtual void startTimer(int32_t seconds, int32_t anchor) = 0;
    // Take the countdown away with its out animation.
    virtual void closeTimer() = 0;
    // While paused the countdown keeps the value it showed.
    virtual void setTimerPaused(bool paused) = 0;
    // The countdown is shown and has reached 0.
    virtual bool isTimeUp() const = 0;
    // Play the new-challenger banner in, hold it `holdFrames` updates and play it out.
    virtual void showNewChallenger(int32_t holdFrames) = 0;
    virtual bool isNewChallengerShown() const = 0;
    // The press-start prompt answers a start press: it plays its press animation (coming up
    // first when it was hidden) and then hides.
    virtual void pressStartPressed() = 0;
    virtual bool isPressStartShown() const = 0;
    // Hide the press-start prompt at once, without its press animation.
    virtual void hidePressStart() = 0;
};

// The display while it exists, else null.
extern ArcadeSystemDisplay* arcadeSystemDisplay;
