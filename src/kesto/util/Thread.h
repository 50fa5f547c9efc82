#pragma once

// A thread of the online battle library: one system thread at a time, started on a
// procedure and stopped cooperatively (the procedure is expected to notice its owner's stop
// request and return).

#include "kesto/util/Base.h"

#include <cstdint>
#include <memory>

struct SysThread;

namespace util {

extern const char* const bannerThread;

class Thread : public Base {
public:
    using Procedure = uint32_t (*)(void* argument);

    Thread();
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Run procedure(argument) on a new thread named `name` (at least 256 KiB of stack):
    // 0; -1 not started; -2 a thread is already held.
    int start(Procedure procedure, void* argument, const char* name = "KestoThread");
    // Forget the thread: -1 when none is held, else 0. With `terminate` the call waits for
    // the thread to end (its procedure returns within the owner's stop time) and records its
    // exit code; without, the thread is let go and ends on its own.
    int stop(bool terminate);

    bool isHeld() const { return handle != nullptr; }
    uint32_t getExitCode() const { return exitCode; }

    // What the new thread runs; shared with it, so a thread that is let go keeps it.
    struct Launch;

private:
    SysThread* handle = nullptr;
    std::shared_ptr<Launch> launch;
    uint32_t exitCode = 0;
};

} // namespace util
