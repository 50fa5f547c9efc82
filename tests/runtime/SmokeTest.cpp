// Starts the built game headless, lets it run, ends it with SIGTERM and checks it shut down
// completely with status 0.
#include "support/HeadlessGraphics.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace smoke_test {

namespace {

// The tests run in the build folder, where the game and its asset root are.
constexpr const char* kGame = "src/tumbalo";

// Reads until end of file, which a pipe reports only when its last write end is closed; the caller
// must therefore close its own copy first. An interrupted read is retried, and any other error
// ends the loop with the text so far.
std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buffer, size_t(n));
    return text;
}

TEST(SmokeTest, RunsHeadlessAndShutsDownOnSigterm)
{
    if (::access(kGame, X_OK) != 0) GTEST_SKIP() << kGame << " is not built in " << get_current_dir_name();

    // A writable array, because mkdtemp replaces the X characters in place with the name it made.
    char pattern[] = "/tmp/tumbalo-smoke-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dataDir = pattern;

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("TUMBALO_DATA_DIR", dataDir.c_str(), 1);
        ::execl(kGame, kGame, static_cast<char*>(nullptr));
        // Reached only if execl fails. Leaving at once keeps the child from running on as a second
        // copy of the test program.
        std::_Exit(127);
    }
    ::close(out[1]);

    ::sleep(3);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string output = readAll(out[0]);
    ::close(out[0]);
    // FTW_DEPTH visits a folder after its contents, so it is empty when removed; FTW_PHYS keeps
    // the walk from following symbolic links.
    nftw(dataDir.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 8,
         FTW_DEPTH | FTW_PHYS);

    // Looked at before the exit status, so a machine without a graphics context is reported as
    // that.
    if (output.find("no OpenGL 3.3 core device") != std::string::npos)
        HEADLESS_GL_UNAVAILABLE("no OpenGL context here: " + output);
    ASSERT_TRUE(WIFEXITED(status)) << "the game died of signal " << WTERMSIG(status) << "\n" << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("tumbalo: shut down\n"), std::string::npos) << output;
}

} // namespace

} // namespace smoke_test
