// netmatch says which path an internet match was played on, and a match whose loss options
// could not reach it (the link moved to the relay, where no proxy stands) does not pass as a
// match played under them. The tool runs from the build folder (the tests' working folder).

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace netmatch_path_test {

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// netmatch with `options`, under a time limit; its standard output and error kept apart.
ToolRun netmatch(const std::string& options)
{
    const std::string errPath =
        (std::filesystem::temp_directory_path() / ("netmatch_path_" + std::to_string(::getpid()) + ".err")).string();
    const std::string line = "timeout 400 tools/netmatch/netmatch " + options + " 2>" + errPath;
    ToolRun run;
    std::FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
    std::ifstream in(errPath);
    run.err.assign(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove(errPath);
    return run;
}

size_t count(const std::string& text, const std::string& word)
{
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

} // namespace

TEST(NetmatchPathTest, AMatchThatLeftTheLossyPathForTheRelaySaysSoAndDoesNotPass)
{
    // Every datagram of the direct path is lost: the link's checks choose the relay, the
    // match completes there, and the loss asked for never touched it.
    const ToolRun lossy = netmatch("--via internet --drop 1000 --games 1 --seed 3");
    EXPECT_EQ(lossy.status, 1) << lossy.out << lossy.err;
    EXPECT_EQ(count(lossy.out, "\npath relay\n"), 2u) << lossy.out;
    EXPECT_NE(lossy.err.find("moved to the relay"), std::string::npos) << lossy.err;

    // A clean line keeps the direct path, through the proxy, and passes.
    const ToolRun clean = netmatch("--via internet --games 1 --seed 3");
    EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
    EXPECT_EQ(count(clean.out, "\npath direct\n"), 2u) << clean.out;
    EXPECT_EQ(clean.err.find("relay"), std::string::npos) << clean.err;
}

} // namespace netmatch_path_test
