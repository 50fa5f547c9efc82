#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

// A child process that runs one side of a test (a cabinet, a peer) and reports a block of
// bytes back through a pipe. The child never returns into the test: it leaves with _exit,
// an alarm ends it if it hangs, and it is killed when the process that forked it ends.

namespace support {

struct ForkedChild {
    pid_t pid = -1;
    int pipeRead = -1;
    // How the child ended, once collected: its wait status, or kKilledByCollector when the
    // collector had to kill it (no whole report in time). -1 before.
    static constexpr int kKilledByCollector = -2;
    int endStatus = -1;
};

// How a collected child ended, in words for a test's failure message: the exit status, the
// signal (its own alarm is SIGALRM, a crash SIGSEGV or SIGABRT ...), or killed by the
// collector.
std::string describeEnd(const ForkedChild& child);

// Fork a child that closes `closeInChild` (-1: none), arms an alarm of `alarmSeconds` and
// runs `body` with the pipe's write end; the child's exit status is 0 when `body` answered
// true. A failed fork or pipe gives a child with no pid.
ForkedChild forkChild(int closeInChild, unsigned alarmSeconds, const std::function<bool(int writeFd)>& body);

// Write a whole report into the pipe (in the child).
bool writeReport(int fd, const void* report, size_t size);

// Read a child's report of `size` bytes into `out`, waiting at most `seconds`, and reap the
// child; one that does not answer in time is killed. False unless the whole report came.
// kUntilChildEnds sets no time of its own: the wait lasts until the report has come or the
// child has ended, for a child whose own bounds (its alarm, kept re-armed while it makes
// progress) end it when it hangs.
constexpr int kUntilChildEnds = -1;
bool collectReport(ForkedChild& child, void* out, size_t size, int seconds);

template <typename Report>
bool collectReport(ForkedChild& child, Report& out, int seconds)
{
    return collectReport(child, &out, sizeof out, seconds);
}

} // namespace support
