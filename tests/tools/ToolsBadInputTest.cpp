// The command-line tools refuse bad input with a message and status 1 or 2: never an abort,
// a crash or a hang. The tests run the built tools from the build folder (the tests' working
// folder), each under a time limit.

#include "formats/ReplayWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tools_bad_input_test {

namespace {

namespace fs = std::filesystem;

// A small sound replay of two players and one game, laid out by the project's writer.
Formats::ReplaySpec replaySpec()
{
    Formats::ReplaySpec spec;
    spec.header.rule = 1;
    spec.header.playerCount = 2;
    spec.header.gamesPerSet = 1;
    for (int p = 0; p < 2; ++p) {
        spec.header.players[p].character = uint16_t(p + 1);
        spec.header.players[p].rosterSlot = uint8_t(p | Nubi::Replay::kRosterSlotValid);
        spec.slots[p].character = uint16_t(p + 1);
    }
    Formats::ReplayGameSpec game;
    game.seed = 0x77;
    for (int p = 0; p < 2; ++p) game.frames[p].assign(120, uint8_t(p + 1));
    game.events.push_back(0x1234);
    spec.games.push_back(game);
    return spec;
}

struct ToolRun {
    int status = -1;  // exit status; 124 when the time limit ended it, 128 + n for a signal
    std::string err;  // what it wrote to stderr
};

// Run a shell command line under `timeout`, keeping its stderr; its standard output goes to
// `output`.
ToolRun runTool(const std::string& commandLine, const std::string& output = "/dev/null")
{
    const std::string line = "timeout 60 " + commandLine + " 2>&1 >" + output;
    ToolRun run;
    std::FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.err.append(buffer, n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
    return run;
}

class ToolsBadInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("tools_bad_input_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
};

} // namespace

TEST_F(ToolsBadInputTest, EveryToolRefusesBadInputWithAMessage)
{
    // A folder of 65,536 empty files: one more than an archive holds.
    fs::create_directories(path("many"));
    for (int i = 0; i < 65536; ++i) std::ofstream(path("many/" + std::to_string(i)));
    // A member of exactly 16 MiB: too large for a compressed member's 24-bit size.
    fs::create_directories(path("huge"));
    std::ofstream(path("huge/big")).close();
    fs::resize_file(path("huge/big"), 16u << 20);
    std::ofstream(path("script.txt")) << "0 0 L\n";

    struct Case {
        const char* name;
        std::string commandLine;
    };
    const Case cases[] = {
        {"narc: more than 65,535 members", "tools/narc/narc pack " + path("many") + " " + path("many.narc")},
        {"narc: a compressed member of 16 MiB", "tools/narc/narc pack -z " + path("huge") + " " + path("huge.narc")},
        {"narc: no folder", "tools/narc/narc pack -b"},
        {"narc: an unknown option", "tools/narc/narc pack -q " + path("huge") + " " + path("x.narc")},
        {"replaydump: a folder", "tools/replaydump/replaydump " + dir.string()},
        {"replaydump: a device that never ends", "tools/replaydump/replaydump /dev/zero"},
        {"replaydump: an unknown option", "tools/replaydump/replaydump --all " + path("script.txt")},
        {"matchrun: speed not a number", "tools/matchrun/matchrun --speed nan --frames 1"},
        {"matchrun: speed infinite", "tools/matchrun/matchrun --speed inf --frames 1"},
        {"matchrun: speed 0", "tools/matchrun/matchrun --speed 0 --frames 1"},
        {"matchrun: speed negative", "tools/matchrun/matchrun --speed -1 --frames 1"},
        {"matchrun: speed empty", "tools/matchrun/matchrun --speed '' --frames 1"},
        {"matchrun: a folder as the script", "tools/matchrun/matchrun --frames 1 --script " + dir.string()},
        {"matchrun: more computers than players", "tools/matchrun/matchrun --players 2 --computers 3 --frames 1"},
        {"matchrun: a stray word", "tools/matchrun/matchrun --frames 1 extra"},
        {"matchrun: no games in a set", "tools/matchrun/matchrun --games 0 --frames 1"},
        {"matchrun: a script period of 0", "tools/matchrun/matchrun --period 0 --frames 1"},
        {"matchrun: frames past 31 bits", "tools/matchrun/matchrun --frames 2147483648"},
        {"matchrun: frames past what a replay can hold", "tools/matchrun/matchrun --frames 3932101"},
        {"bracketrun: one entrant", "tools/bracketrun/bracketrun --entrants 1"},
        {"bracketrun: more computers than entrants", "tools/bracketrun/bracketrun --entrants 3 --computers 4"},
        {"bracketrun: a seed that is no number", "tools/bracketrun/bracketrun --seed 5x"},
        {"bracketrun: a seed past 32 bits", "tools/bracketrun/bracketrun --seed 4294967296"},
        {"bracketrun: an option without its value", "tools/bracketrun/bracketrun --entrants"},
        {"bracketrun: a stray word", "tools/bracketrun/bracketrun extra"},
        {"netmatch: a loss above 1000 per mille", "tools/netmatch/netmatch --drop 1001"},
        {"netmatch: a negative delay", "tools/netmatch/netmatch --delay -5"},
        {"netmatch: a jitter that is no number", "tools/netmatch/netmatch --jitter 5ms"},
        {"netmatch: no games", "tools/netmatch/netmatch --games 0"},
        {"netmatch: a seed past 32 bits", "tools/netmatch/netmatch --seed 4294967296"},
        {"netmatch: an option without its value", "tools/netmatch/netmatch --seed"},
        {"netmatch: a stray word", "tools/netmatch/netmatch extra"},
        {"netmatch: a loss option on the relay, which it cannot reach",
         "tools/netmatch/netmatch --via internet --relay --games 1 --drop 5"},
        {"netmatch: a delay on the relay", "tools/netmatch/netmatch --via internet --relay --games 1 --delay 40"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.commandLine);
        EXPECT_TRUE(run.status == 1 || run.status == 2) << c.name << ": status " << run.status << "\n" << run.err;
        EXPECT_FALSE(run.err.empty()) << c.name << ": no message";
    }

    // The good forms of the same tools still work.
    EXPECT_EQ(runTool("tools/narc/narc pack -b " + path("huge") + " " + path("ok.narc")).status, 0);
    EXPECT_EQ(runTool("tools/narc/narc list " + path("ok.narc")).status, 0);
    EXPECT_EQ(runTool("tools/matchrun/matchrun --rule 1 --players 2 --computers 2 --speed 0.5 --frames 2 --script " +
                      path("script.txt")).status, 3)
        << "an unfinished match ends with status 3";
    EXPECT_EQ(runTool("tools/bracketrun/bracketrun --entrants 7 --computers 7 --third-place --seed 9").status, 0);
}

// A value out of its option's range is named with the range it must lie in, not only refused
// with the usage line.
TEST_F(ToolsBadInputTest, ARefusedValueIsNamedWithItsAllowedRange)
{
    struct Case {
        std::string commandLine;
        const char* value;  // the option and value as the message must repeat them
        const char* range;  // what the message must say the option takes
    };
    const Case cases[] = {
        {"tools/matchrun/matchrun --seed -1 --frames 1", "--seed -1", "from 0 to 4294967295"},
        {"tools/matchrun/matchrun --players 9 --frames 1", "--players 9", "from 1 to 4"},
        {"tools/matchrun/matchrun --games 0 --frames 1", "--games 0", "from 1 to 65535"},
        {"tools/matchrun/matchrun --rule 2 --frames 1", "--rule 2", "0 (classic) or 1 (Blaze)"},
        {"tools/matchrun/matchrun --level 4=1 --frames 1", "--level 4=1", "a slot from 0 to 3"},
        {"tools/netmatch/netmatch --drop 2000", "--drop 2000", "from 0 to 1000"},
        {"tools/netmatch/netmatch --delay -5", "--delay -5", "from 0 to 10000"},
        {"tools/netmatch/netmatch --games 0", "--games 0", "from 1 to"},
        {"tools/netmatch/netmatch --via lan", "--via lan", "local or internet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        const ToolRun run = runTool(c.commandLine);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.value), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.range), std::string::npos) << run.err;
    }
}

// A tool whose output cannot be written fails and names the file: a full disk (the write
// itself succeeds into the stream's buffer and fails only when it is flushed) and a folder
// that does not exist, which the tool must not make on its own.
TEST_F(ToolsBadInputTest, ToolsWhoseOutputCannotBeWrittenFailAndNameTheFile)
{
    fs::create_directories(path("members"));
    std::ofstream(path("members/a")) << std::string(300000, 'a');
    std::ofstream(path("table.txt")) << "[row]\nhello\n";
    const std::string chainSource = std::string(TUMBALO_ASSETS_DIR) + "/chain_seed/drop3.dat.chainseed";
    const std::string missing = path("missing/deeper");

    struct Case {
        const char* name;
        std::string commandLine;
        std::string file;  // the file the message must name
    };
    const Case cases[] = {
        {"narc to a full disk", "tools/narc/narc pack " + path("members") + " /dev/full", "/dev/full"},
        {"narc into a missing folder", "tools/narc/narc pack " + path("members") + " " + missing + "/x.narc",
         missing + "/x.narc"},
        {"mtxgen to a full disk", "tools/mtxgen/mtxgen " + path("table.txt") + " /dev/full", "/dev/full"},
        {"mtxgen into a missing folder", "tools/mtxgen/mtxgen " + path("table.txt") + " " + missing + "/t.mtx",
         missing + "/t.mtx"},
        {"chainseed to a full disk", "tools/chainseed/chainseed " + chainSource + " /dev/full", "/dev/full"},
        {"chainseed into a missing folder", "tools/chainseed/chainseed " + chainSource + " " + missing + "/c.dat",
         missing + "/c.dat"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.commandLine);
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
        EXPECT_NE(run.err.find(c.file), std::string::npos) << c.name << ": the message names no file\n" << run.err;
        EXPECT_FALSE(fs::exists(path("missing"))) << c.name << ": made a folder nobody asked for";
    }

    // The same outputs into a folder that exists are written whole.
    EXPECT_EQ(runTool("tools/narc/narc pack " + path("members") + " " + path("ok.narc")).status, 0);
    EXPECT_GT(fs::file_size(path("ok.narc")), 300000u);
    EXPECT_EQ(runTool("tools/chainseed/chainseed " + chainSource + " " + path("ok.dat")).status, 0);
    EXPECT_EQ(runTool("tools/mtxgen/mtxgen " + path("table.txt") + " " + path("ok.mtx")).status, 0);
}

// Bytes of an input echoed in an error are shown as \xNN outside the printable range.
TEST_F(ToolsBadInputTest, InputBytesEchoedToTheTerminalAreEscaped)
{
    std::ofstream(path("bad.txt"), std::ios::binary) << "x\x1b[2J\xff 0 L\n";
    std::ofstream(path("bad.json"), std::ios::binary) << "{\"x\x1b[2J\xff\": [1,";
    struct Case {
        const char* name;
        std::string commandLine;
        std::string shown;  // the bytes as the message must show them
    };
    const Case cases[] = {
        {"matchrun script", "tools/matchrun/matchrun --frames 1 --script " + path("bad.txt"), "x\\x1b[2J\\xff"},
        {"swif description", "tools/swif/swif " + path("bad.json") + " " + path("out.swif"), ""},
        {"swif path", "tools/swif/swif '" + path("x\x1b[2J.json") + "' " + path("out.swif"), "x\\x1b[2J.json"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.commandLine);
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
        EXPECT_FALSE(run.err.empty()) << c.name;
        if (!c.shown.empty()) {
            EXPECT_NE(run.err.find(c.shown), std::string::npos) << c.name << "\n" << run.err;
        }
        for (unsigned char ch : run.err) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch <= 0x7E)) << c.name << ": " << int(ch);
    }
}

// A tool whose report cannot be written to standard output (a full disk) fails with a
// message instead of exiting 0 as if the report had been read.
TEST_F(ToolsBadInputTest, ToolsWhoseStandardOutputIsLostFail)
{
    fs::create_directories(path("members"));
    std::ofstream(path("members/a")) << "member";
    ASSERT_EQ(runTool("tools/narc/narc pack " + path("members") + " " + path("ok.narc")).status, 0);
    const std::vector<uint8_t> replay = Formats::buildReplay(replaySpec());
    ASSERT_FALSE(replay.empty());
    std::ofstream(path("replay.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(replay.data()), std::streamsize(replay.size()));
    fs::create_directories(path("sources"));
    std::ofstream(path("sources/plain.fx")) << "kept as it is\n";

    struct Case {
        const char* name;
        std::string commandLine;
        int statusToAFile;  // the status of the same run into a file
    };
    const Case cases[] = {
        {"matchrun", "tools/matchrun/matchrun --rule 1 --players 2 --computers 2 --frames 2", 3},
        {"replaydump", "tools/replaydump/replaydump " + path("replay.bin"), 0},
        {"bracketrun", "tools/bracketrun/bracketrun --entrants 3 --computers 3 --seed 4", 0},
        // Every datagram lost: the match ends unfinished within seconds (status 1), and its
        // report is still owed to standard output.
        {"netmatch", "tools/netmatch/netmatch --games 1 --seed 3 --drop 1000", 1},
        {"narc list", "tools/narc/narc list " + path("ok.narc"), 0},
        {"narc pack", "tools/narc/narc pack " + path("members") + " " + path("again.narc"), 0},
        // A source tree of one plain file, built again on every run.
        {"assetgen", "tools/assetgen/assetgen --force --sources " + path("sources") + " --out " + path("built"), 0},
    };
    for (const Case& c : cases) {
        const ToolRun lost = runTool(c.commandLine, "/dev/full");
        EXPECT_EQ(lost.status, 1) << c.name << "\n" << lost.err;
        EXPECT_NE(lost.err.find("standard output"), std::string::npos) << c.name << "\n" << lost.err;
        const ToolRun kept = runTool(c.commandLine, path("out.txt"));
        EXPECT_EQ(kept.status, c.statusToAFile) << c.name << "\n" << kept.err;
        EXPECT_GT(fs::file_size(path("out.txt")), 0u) << c.name;
    }
}

// The sound generator renames its finished file over the output path: never over something
// that is not a regular file, which stays as it was.
TEST_F(ToolsBadInputTest, SoundgenRefusesAnOutputThatIsNotARegularFile)
{
    const std::string source = std::string(TUMBALO_ASSETS_DIR) + "/sound/se/se_bank.sfx";
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    fs::create_directories(path("folder"));
    std::ofstream(path("target")) << "kept";
    fs::create_symlink(path("target"), path("link"));
    for (const char* name : {"pipe", "folder", "link"}) {
        const ToolRun run = runTool("tools/soundgen/soundgen --file " + source + " --output " + path(name));
        EXPECT_EQ(run.status, 1) << name << "\n" << run.err;
        EXPECT_NE(run.err.find(path(name)), std::string::npos) << name << "\n" << run.err;
    }
    EXPECT_TRUE(fs::is_fifo(path("pipe")));
    EXPECT_TRUE(fs::is_directory(path("folder")));
    EXPECT_TRUE(fs::is_symlink(path("link")));
    std::ifstream target(path("target"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "kept");
}

// An event script's misspelt command or a call of a label it lacks is an error of the run,
// named once; the sample script runs clean.
TEST_F(ToolsBadInputTest, MatchrunEventScriptFaultsAreErrors)
{
    std::ofstream(path("command.txt")) << ":main\n    int pieces 0\n    SetFalLevel 8\n    return\n";
    std::ofstream(path("label.txt")) << ":main\n    call setup_field\n    return\n";
    struct Case {
        const char* name;
        std::string script;
        std::string named;
    };
    const Case cases[] = {
        {"a misspelt command", path("command.txt"), "\"SetFalLevel\" names no command"},
        {"a call of a missing label", path("label.txt"), "\"setup_field\" is a label"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool("tools/matchrun/matchrun --players 1 --frames 30 --event-script " + c.script);
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << c.name << "\n" << run.err;
    }
    const ToolRun sample = runTool("tools/matchrun/matchrun --players 1 --frames 30 --event-script " +
                                   std::string(TUMBALO_ASSETS_DIR) + "/scripts/lesson_first_chain.txt");
    EXPECT_EQ(sample.status, 3) << "an unfinished match, no fault\n" << sample.err;
    EXPECT_EQ(sample.err.find("event script"), std::string::npos) << sample.err;
}

} // namespace tools_bad_input_test
