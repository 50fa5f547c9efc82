#pragma once

// The state of the frame loop that the rest of the game reads and sets: the quit request,
// the update section, the frame's start time and the silent-link watchdog's count. The
// frame loop (runtime/shell) fills them; they live here so that no subsystem has to see
// the code that creates every subsystem.

#include <atomic>
#include <cstdint>

// Ends the loop after the current platform step (set by PlatformStep and the test mode).
// The loading-time thread reads and sets it too.
extern std::atomic<bool> quitRequested;
// True from just before the save-data step to just after FrameEnd; the loading-time
// thread draws for the main thread only while it is true.
extern std::atomic<bool> inUpdateSection;
// msClock at the end of FrameStart: the time of the current frame.
extern uint64_t frameStartTime;
// Consecutive frames in which the lock-step link had not delivered the next frame.
extern uint32_t netWatchdogFrames;

// The silent frames after which the network match is aborted (15 s).
constexpr uint32_t kNetWatchdogLimit = 900;
// The same for an internet match (10 s): a peer that vanishes there must not hold a cabinet
// longer, in play or in any wait between (barriers, result menus, rematch).
constexpr uint32_t kNetWatchdogLimitInternet = 600;

// Whether the current scene is one where the cabinet may end the game and the attract sound
// setting applies (logo, notice, title, demo play, and the attract demo match).
bool frameIsIdleScene();
