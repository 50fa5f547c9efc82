#pragma once

// The option screen's tests: the screen on top of a sequence, waiting until it takes input
// again, and a press that also gives the first auto-repeat pulse (what steps a value).

#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "mydata/MydataOptionTask.h"
#include "support/MenuHarness.h"

inline MydataOptionTask* optionScreen(const MainMenuSeq* sequence)
{
    return sequence ? dynamic_cast<MydataOptionTask*>(sequence->currentScreen()) : nullptr;
}

// Until the screen takes input again: no press running, no popup waiting to open.
inline bool optionSettle(MenuHarness& harness, const MainMenuSeq* sequence, int limit = 900)
{
    return harness.runUntil(
        [&] {
            MydataOptionTask* s = optionScreen(sequence);
            return s && s->state == OutgameTask::kStateInput && !s->pressPending && s->introDone &&
                   (s->popupOpen || s->pendingPopup == MydataOptionTask::kPopupNone);
        },
        limit);
}

// Held for one frame with its first pulse, released on the next.
inline void optionPress(MenuHarness& harness, uint32_t button)
{
    harness.hold(0, button);
    harness.pulse(0, button);
    harness.frame();
    harness.release(0, button);
    harness.frame();
}
