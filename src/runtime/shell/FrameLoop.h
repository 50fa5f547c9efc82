#pragma once

#include "runtime/FrameState.h"

#include <cstdint>

// The frame loop: one turn is one frame of the game at 60 frames a second. It pumps the
// window's events, steps the cabinet's platform library, presents the previous frame and
// paces, polls input, steps sound, files and the network, runs the scene switcher and the
// task tree, and draws.

// Run frames until the quit message or quitRequested; then let go of the piece skin.
void FrameLoop();
// One turn of the loop; false when the loop is to end.
bool frameLoopTurn();
// Open the frame-time log ("frame_times.txt" in the data folder) when the settings ask for it.
// The frame loop does at its start; a driver that turns the loop itself calls it too, and
// closes the log (frameTimeLog.close) when it is done.
void frameLoopOpenLog();

// One step of the platform library and the online-service manager, then the exit
// conditions. Run by the frame loop under the renderer's lock and by the loading thread.
void PlatformStep();
// Present the frame drawn last turn (pacing), then stamp frameStartTime.
void FrameStart();
// Begin and draw this frame, or only the loading screen while it is requested.
void FrameEnd();
// The network step of a frame, with the watchdog of a silent lock-step link
// (online/NetworkWatchdog.h).
void frameNetworkStep();

// [SECTION] Pacing

// The frame period: 68266/4096 ms (16.6665 ms).
constexpr uint64_t kFramePeriodUnits = 68266;

// The pace step the renderer runs after each present (its arguments are ignored). Frames
// end on an absolute schedule, one period apart: an early frame sleeps until shortly
// before its deadline and waits out the rest (the margin grows with the lateness of the
// machine's wake-ups, from 0.2 ms up to 2 ms, and shrinks again while they are punctual;
// a wait held up past the deadline by an interrupt moves the schedule 0.1 ms earlier, at
// most once a second); a frame that ends late by up to half a period keeps the schedule
// (the next frames make the time up), a later one starts the schedule again from its end
// and nothing is caught up.
void framePace(int frameMode, int flag);
// Forget the schedule (the next pace step starts it afresh, one period on).
void framePaceReset();
// The monotonic microsecond at which the schedule placed the end of the previous pace
// step (rounded up to a whole microsecond).
uint64_t framePaceLastEnd();
// When the frame after the previous pace step is due (monotonic microseconds, rounded up);
// 0 before the schedule has started.
uint64_t framePaceNextDue();
// Sleeps until the monotonic microsecond `us` as a pace step does (the test hook, a frozen
// clock), without moving the schedule.
void framePaceSleepUntil(uint64_t us);
// Tests: replace the pace step's waits with one that moves the clock to a monotonic
// microsecond (at least); null restores the real sleep.
void framePaceSetSleepForTest(void (*sleepUntil)(uint64_t us));
// Whether the pace step never waits: a test has frozen the monotonic clock and no sleep hook
// moves it, so the next frame never comes due. A loop paced by the frame schedule must then
// wait some other way.
bool framePaceStandsStill();
// Frames nobody watches (a cabinet driven headless): each frame sleeps to its deadline in one
// sleep instead of waiting out its last part on the processor, which keeps the frame on its
// schedule within a wake-up's lateness and leaves the processor to other work.
void framePaceSetUnwatched(bool unwatched);
