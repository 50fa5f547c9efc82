#include "ForkedChild.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>

#if TUMBALO_SANITIZE
#include <sanitizer/common_interface_defs.h>

#include <cstring>
#endif

namespace support {

#if TUMBALO_SANITIZE
namespace {

// Under the sanitizers a crashing child would not end by its signal: the sanitizer's own
// handler prints its report and then exits with status 1, which reads as a walk that gave up.
// The child notes the signal, lets the sanitizer report, and then ends by that signal after
// all; any other death of the sanitizer's (a report without a signal) ends it by SIGABRT.
volatile std::sig_atomic_t crashSignal = 0;
struct sigaction sanitizerHandlers[NSIG];
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

void endBySignal()
{
    const int signal = crashSignal ? crashSignal : SIGABRT;
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

void onCrash(int signal, siginfo_t* info, void* context)
{
    crashSignal = signal;
    const struct sigaction& sanitizer = sanitizerHandlers[signal];
    if ((sanitizer.sa_flags & SA_SIGINFO) && sanitizer.sa_sigaction) sanitizer.sa_sigaction(signal, info, context);
    else if (sanitizer.sa_handler != SIG_DFL && sanitizer.sa_handler != SIG_IGN) sanitizer.sa_handler(signal);
    endBySignal();
}

void endCrashesBySignal()
{
    __sanitizer_set_death_callback(endBySignal);
    for (int signal : kCrashSignals) {
        struct sigaction ours;
        std::memset(&ours, 0, sizeof ours);
        ours.sa_sigaction = onCrash;
        ours.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&ours.sa_mask);
        sigaction(signal, &ours, &sanitizerHandlers[signal]);
    }
}

} // namespace
#else
namespace {
void endCrashesBySignal() {}
} // namespace
#endif

ForkedChild forkChild(int closeInChild, unsigned alarmSeconds, const std::function<bool(int writeFd)>& body)
{
    ForkedChild c;
    int fds[2];
    if (pipe(fds) != 0) return c;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return c;
    }
    if (pid == 0) {
        // A cabinet outliving its test would go on polling its lab's ports, which a later
        // lab may be given: it would meet that lab's cabinets as a stranger. It goes with
        // the process that forked it (also when that one went before this line).
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        close(fds[0]);
        if (closeInChild >= 0) close(closeInChild);
        endCrashesBySignal();
        alarm(alarmSeconds);
        _exit(body(fds[1]) ? 0 : 1);
    }
    close(fds[1]);
    c.pid = pid;
    c.pipeRead = fds[0];
    return c;
}

bool writeReport(int fd, const void* report, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(report);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool collectReport(ForkedChild& c, void* out, size_t size, int seconds)
{
    bool ok = false;
    bool closed = false;  // the child closed its end: it is ending by itself
    if (c.pipeRead >= 0) {
        pollfd p{c.pipeRead, POLLIN, 0};
        size_t got = 0;
        auto* bytes = static_cast<uint8_t*>(out);
        const bool timed = seconds != kUntilChildEnds;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timed ? seconds : 0);
        while (got < size) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (timed && left.count() <= 0) break;
            // An ended child closes its end of the pipe: the poll then returns and the read
            // below comes back empty.
            const int ready = poll(&p, 1, timed ? static_cast<int>(left.count()) : -1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            const ssize_t n = read(c.pipeRead, bytes + got, size - got);
            if (n <= 0) {
                closed = n == 0;
                break;
            }
            got += static_cast<size_t>(n);
        }
        ok = got == size;
        close(c.pipeRead);
        c.pipeRead = -1;
    }
    if (c.pid > 0) {
        int status = 0;
        // A child without a whole report that closed its end of the pipe is ending by itself
        // (its alarm, a crash, a walk that gave up): how it ended is kept. One that did not
        // answer in time is killed.
        if (ok || closed || waitpid(c.pid, &status, WNOHANG) == c.pid) {
            if (ok || closed) waitpid(c.pid, &status, 0);
            c.endStatus = status;
        } else {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            c.endStatus = ForkedChild::kKilledByCollector;
        }
        c.pid = -1;
    }
    return ok;
}

std::string describeEnd(const ForkedChild& c)
{
    if (c.endStatus == ForkedChild::kKilledByCollector) return "killed when its report did not come in time";
    if (c.endStatus < 0) return "not collected";
    if (WIFEXITED(c.endStatus)) return "exited with status " + std::to_string(WEXITSTATUS(c.endStatus));
    if (WIFSIGNALED(c.endStatus)) {
        const int signal = WTERMSIG(c.endStatus);
        const char* name = signal == SIGALRM ? " (SIGALRM: its own alarm)" : "";
        if (signal == SIGSEGV) name = " (SIGSEGV)";
        if (signal == SIGABRT) name = " (SIGABRT: an abort, or a sanitizer's report)";
        if (signal == SIGKILL) name = " (SIGKILL)";
        return "ended by signal " + std::to_string(signal) + name;
    }
    return "ended with wait status " + std::to_string(c.endStatus);
}

} // namespace support
