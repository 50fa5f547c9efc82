#pragma once

#include <atomic>
#include <cstdint>

// Announcements to the loading-time thread: every blocking file call is bracketed by
// these so the loading screen keeps running while the caller waits on the disk. Without
// a loading-time thread the token is 0 and leaving with it does nothing.

// The loading-time thread as the file layer sees it (the thread itself is the shell's
// SubThreadMainLoop::ExecuteSubThreadMainLoop).
class SubThreadBlockingCalls {
public:
    virtual ~SubThreadBlockingCalls() = default;
    // Register a blocking call; the token to hand back when it ends (0: not tracked).
    virtual uint32_t enterBlocking() = 0;
    virtual void leaveBlocking(uint32_t token) = 0;
    // Whether the caller is the thread that made the loading-time thread (the main thread).
    virtual bool callerIsMainThread() = 0;
};

// The loading-time thread object while the game runs (made and deleted by GameMain).
extern std::atomic<SubThreadBlockingCalls*> subThreadMainLoop;

// Announce a blocking call; returns the token to hand back when it ends (0: not tracked).
uint32_t subThreadEnterBlocking();
// End the blocking call of a token; 0 and tokens outside the registry do nothing.
void subThreadLeaveBlocking(uint32_t token);
// Whether the caller is the main thread (true while no loading-time thread exists).
bool subThreadCallerIsMain();
