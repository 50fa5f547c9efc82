/*
 * Counts a started time down in frames; closing replaces the count with a short delay, after which
 * hideTimer clears everything.
 */
#include "menu/MenuCountdown.h"

namespace {

constexpr int32_t kCloseFrames = 12;

} // namespace

MenuCountdown menuCountdown;

void MenuCountdown::startTimer(int32_t seconds, int32_t at)
{
    if (seconds < 0 || seconds > kMaxSeconds || at < 0 || at >= kAnchors) return;
    shown = true;
    closing = false;
    anchor = at;
    framesLeft = seconds * kFramesPerSecond;
}

void MenuCountdown::closeTimer()
{
    if (!shown || closing) return;
    closing = true;
    closeFramesLeft = kCloseFrames;
}

void MenuCountdown::hideTimer()
{
    shown = false;
    closing = false;
    framesLeft = 0;
}

void MenuCountdown::step()
{
    if (!shown) return;
    if (closing) {
        // framesLeft stands still while closing; the twelfth step after closeTimer hides the
        // count.
        if (--closeFramesLeft <= 0) hideTimer();
        return;
    }
    if (framesLeft > 0) --framesLeft;
}
