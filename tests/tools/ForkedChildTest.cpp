// The forked sides of the two-cabinet tests: a child reports through its pipe, and a child
// whose test process has gone does not live on (a cabinet left running would go on polling
// ports that a later test's lab may be given).

#include "support/ForkedChild.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace forked_child_test {

namespace {

// Gone, or dead and waiting to be reaped by whoever took it over.
bool processEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z' || line[close + 2] == 'X';
}

bool endsWithin(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (processEnded(pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return processEnded(pid);
}

} // namespace

TEST(ForkedChild, ReportsThroughItsPipe)
{
    support::ForkedChild child = support::forkChild(-1, 30, [](int fd) {
        const uint32_t report = 0x5EEDu;
        return support::writeReport(fd, &report, sizeof report);
    });
    ASSERT_GT(child.pid, 0);
    uint32_t report = 0;
    EXPECT_TRUE(support::collectReport(child, report, 30));
    EXPECT_EQ(report, 0x5EEDu);
    EXPECT_EQ(child.pid, -1);
}

// A wait with no time of its own lasts as long as the child does: a report that comes late
// is taken, and a child that ends without one (its alarm) ends the wait.
TEST(ForkedChild, AWaitUntilTheChildEndsTakesALateReportAndEndsWithASilentChild)
{
    support::ForkedChild late = support::forkChild(-1, 30, [](int fd) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const uint32_t report = 0x1A7E;
        return support::writeReport(fd, &report, sizeof report);
    });
    ASSERT_GT(late.pid, 0);
    uint32_t report = 0;
    EXPECT_TRUE(support::collectReport(late, report, support::kUntilChildEnds));
    EXPECT_EQ(report, 0x1A7Eu);

    support::ForkedChild silent = support::forkChild(-1, 1, [](int) {
        pause();
        return true;
    });
    ASSERT_GT(silent.pid, 0);
    const pid_t pid = silent.pid;
    EXPECT_FALSE(support::collectReport(silent, report, support::kUntilChildEnds));
    EXPECT_EQ(silent.pid, -1);
    EXPECT_TRUE(processEnded(pid));
}

// A child that gives no report is described as it ended, so that a failed two-cabinet test
// tells a hang its alarm ended from a crash, a walk that gave up, or a collector's time limit.
TEST(ForkedChild, AChildWithoutAReportIsDescribedAsItEnded)
{
    struct Row {
        const char* what;
        unsigned alarmSeconds;
        int collectSeconds;
        bool (*body)(int);
        const char* described;
    };
    const Row rows[] = {
        {"its own alarm", 1, support::kUntilChildEnds, [](int) { pause(); return true; }, "signal 14 (SIGALRM: its own alarm)"},
        {"a crash", 30, support::kUntilChildEnds, [](int) { raise(SIGSEGV); return true; }, "signal 11 (SIGSEGV)"},
        {"a walk that gave up", 30, support::kUntilChildEnds, [](int) { return false; }, "exited with status 1"},
        {"the collector's limit", 30, 1, [](int) { pause(); return true; }, "killed when its report did not come in time"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        support::ForkedChild child = support::forkChild(-1, row.alarmSeconds, row.body);
        ASSERT_GT(child.pid, 0);
        uint32_t report = 0;
        EXPECT_FALSE(support::collectReport(child, report, row.collectSeconds));
        EXPECT_NE(support::describeEnd(child).find(row.described), std::string::npos) << support::describeEnd(child);
    }
}

TEST(ForkedChild, EndsWithTheProcessThatForkedIt)
{
    // A go-between forks the child (which would sleep for a minute), tells its pid and
    // leaves at once without collecting it.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t between = fork();
    ASSERT_GE(between, 0);
    if (between == 0) {
        close(fds[0]);
        const support::ForkedChild child = support::forkChild(fds[1], 60, [](int) {
            sleep(60);
            return true;
        });
        const pid_t pid = child.pid;
        _exit(write(fds[1], &pid, sizeof pid) == ssize_t(sizeof pid) ? 0 : 1);
    }
    close(fds[1]);
    pid_t orphan = -1;
    const bool told = read(fds[0], &orphan, sizeof orphan) == ssize_t(sizeof orphan);
    close(fds[0]);
    int status = 0;
    waitpid(between, &status, 0);
    ASSERT_TRUE(told);
    ASSERT_GT(orphan, 0);
    EXPECT_TRUE(endsWithin(orphan, std::chrono::seconds(10))) << "the child outlived the process that forked it";
    if (!processEnded(orphan)) kill(orphan, SIGKILL);
}

} // namespace forked_child_test
