// The local online lab as a person starts it: in its check mode it answers the game's own
// settings request with settings the game reads, pairs two match polls of the game's own link
// client, stops, and leaves no process behind; a port it cannot bind ends it with one line
// naming the port, with nothing left running either.

#include "kesto/gs/GsMain.h"
#include "kesto/link/LinkServerJson.h"
#include "kesto/link/LinkTask.h"
#include "online/GameSettings.h"
#include "online/ServerDataDocuments.h"
#include "support/KestoTestKeys.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ftw.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace online_lab_test {
namespace {

constexpr int kLimitMs = 30000;

// The lab in a process group of its own, its standard output and error read through pipes.
class LabProcess {
public:
    // Started in the current folder, or in `workingFolder` when one is named.
    explicit LabProcess(const std::vector<std::string>& arguments, const std::string& workingFolder = "")
    {
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
        char here[4096];
        if (!::getcwd(here, sizeof here)) return;
        std::vector<std::string> args = {std::string(here) + "/tools/onlinelab/onlinelab"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(out[1]);
        ::close(err[1]);
        outFd = out[0];
        errFd = err[0];
    }
    ~LabProcess()
    {
        if (pid > 0 && status < 0) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        for (int fd : {outFd, errFd})
            if (fd >= 0) ::close(fd);
    }

    // Standard output until a line starting with `prefix` came (false after the limit or at
    // the end of the output); everything read is kept in `out`.
    bool readUntil(const std::string& prefix)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
        while (std::chrono::steady_clock::now() < until) {
            std::istringstream lines(out);
            for (std::string line; std::getline(lines, line);)
                if (line.rfind(prefix, 0) == 0 && lines.good()) return true;
            pollfd ready{outFd, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            char buffer[512];
            const ssize_t got = ::read(outFd, buffer, sizeof buffer);
            if (got <= 0) return false;
            out.append(buffer, size_t(got));
        }
        return false;
    }
    // Wait for the end (killing the group after the limit); the exit status, -1 when killed.
    int finish()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
        int raw = 0;
        while (::waitpid(pid, &raw, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(-pid, SIGKILL);
                ::waitpid(pid, &raw, 0);
                status = 0;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        drain(outFd, out);
        drain(errFd, err);
        return status;
    }
    // Whether any process of the lab's group is still there.
    bool groupLeft() const { return ::kill(-pid, 0) == 0 || errno != ESRCH; }

    pid_t pid = -1;
    int status = -1;
    std::string out, err;

private:
    static void drain(int fd, std::string& into)
    {
        char buffer[512];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) into.append(buffer, size_t(got));
    }
    int outFd = -1, errFd = -1;
};

// A cabinet folder's settings as key-value pairs.
std::map<std::string, std::string> settingsOf(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find(" = ");
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        values[line.substr(0, equals)] = line.substr(equals + 3);
    }
    return values;
}

class OnlineLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tumbalo-onlinelab-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        nftw(folder.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 8,
             FTW_DEPTH | FTW_PHYS);
    }
    std::string folder;
};

template <typename Client>
int waitResult(Client& client, uint8_t slot, uint16_t status[2], int busy)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
    while (std::chrono::steady_clock::now() < until) {
        client.update();
        const int result = client.getResult(slot, status);
        if (result != busy) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return busy;
}

TEST_F(OnlineLab, CheckAnswersSettingsPairsTwoPollsAndLeavesNothingRunning)
{
    LabProcess lab({"--check", "--folder", folder});
    ASSERT_GT(lab.pid, 0);
    ASSERT_TRUE(lab.readUntil("onlinelab: checking")) << lab.out;

    // Two cabinets of their own identity, pointed at the lab, with the two commands printed.
    const auto first = settingsOf(folder + "/cabinet1/cabinet_settings.txt");
    const auto second = settingsOf(folder + "/cabinet2/cabinet_settings.txt");
    for (const auto* settings : {&first, &second}) {
        EXPECT_EQ(settings->at("free_play"), "1");
        EXPECT_EQ(settings->at("start_menu"), "1");
        EXPECT_EQ(settings->at("game_server"), "127.0.0.1");
        EXPECT_EQ(settings->at("link_server"), "127.0.0.1");
    }
    for (const char* key : {"serial", "board_id", "card_id"}) EXPECT_NE(first.at(key), second.at(key)) << key;
    EXPECT_EQ(first.at("game_server_port"), second.at("game_server_port"));
    EXPECT_NE(lab.out.find("TUMBALO_DATA_DIR=" + folder + "/cabinet1 ./run\n"), std::string::npos) << lab.out;
    EXPECT_NE(lab.out.find("TUMBALO_DATA_DIR=" + folder + "/cabinet2 ./run\n"), std::string::npos) << lab.out;
    const size_t pidAt = lab.out.find(", pid ");
    ASSERT_NE(pidAt, std::string::npos) << lab.out;
    const pid_t relay = std::atoi(lab.out.c_str() + pidAt + 6);
    ASSERT_GT(relay, 0);

    // The game's settings request, under the cabinet's default keys: an answer the game reads.
    ux::kesto::GsTitleServerConfig title = defaultTitleConfig();
    title.serverPort = uint16_t(std::stoi(first.at("game_server_port")));
    ux::kesto::GsClientConfig client;
    client.zentikId = first.at("serial");
    ux::kesto::GsMain gs;
    ASSERT_EQ(gs.setTitleServerConfig(title), 0);
    ASSERT_EQ(gs.setClientConfig(client), 0);
    std::string answer;
    uint16_t status[2] = {};
    ASSERT_EQ(gs.requestDataLoad(0, buildSettingsKeysRequest(), answer), 0);
    ASSERT_EQ(waitResult(gs, 0, status, 1), 0);
    GameSettings settings;
    EXPECT_TRUE(readGameSettings(answer, settings)) << answer;

    // Two match polls of the game's link client become one match of two.
    ux::kesto::LinkTitleServerConfig linkTitle;
    ASSERT_TRUE(ux::kesto::applyLinkKeySettings(ux::kesto::KestoSettings{}, linkTitle));
    linkTitle.serverUri = "127.0.0.1";
    linkTitle.serverPort = uint16_t(std::stoi(first.at("link_server_port")));
    linkTitle.gameId = "TMBL";
    ux::kesto::LinkHttpConfig http;
    http.moduleName = "";
    http.timeoutSec = 5;
    ux::kesto::link::Task polls[2];
    ux::kesto::LinkMatchResult results[2];
    for (int i = 0; i < 2; ++i) {
        ux::kesto::LinkClientConfig linkClient;
        linkClient.zentikId = (i ? second : first).at("serial");
        ASSERT_EQ(polls[i].setLinkParam(http, linkTitle, linkClient), 0);
        ux::kesto::LinkMatchRequest request;
        request.route = "127.0.0.1:" + std::to_string(50001 + i);
        ASSERT_EQ(polls[i].requestMatch(0, 0, ux::kesto::link::makeMatchRequestJson(request), &answer), 0);
        ASSERT_EQ(waitResult(polls[i], 0, status, 2), 0);
        ASSERT_EQ(ux::kesto::link::parseMatchResult(answer, results[i]), 0) << answer;
    }
    EXPECT_EQ(results[1].status, 1);
    EXPECT_EQ(results[1].members.size(), 2u);

    EXPECT_EQ(lab.finish(), 0) << lab.out << lab.err;
    EXPECT_NE(lab.out.find("check passed"), std::string::npos) << lab.out;
    EXPECT_FALSE(lab.groupLeft());
    EXPECT_EQ(::kill(relay, 0), -1) << "the relay " << relay << " is still there";
    // The key material it holds is never shown.
    const ux::kesto::KestoSettings keys;
    for (const std::string& hex : {keys.titleKeyHex, keys.keyMaskHex, keys.linkKeyMixHex})
        for (const std::string* text : {&lab.out, &lab.err}) EXPECT_EQ(text->find(hex), std::string::npos);
}

// Ctrl+C reaches the lab alone when a person presses it in a terminal that runs only the lab,
// and a service manager sends SIGTERM: either way the lab ends the relay it started.
TEST_F(OnlineLab, InterruptOrTerminateEndsEverythingItStarted)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        LabProcess lab({"--folder", folder});
        ASSERT_GT(lab.pid, 0);
        ASSERT_TRUE(lab.readUntil("Ctrl+C ends the lab.")) << lab.out << lab.err;
        const size_t pidAt = lab.out.find(", pid ");
        ASSERT_NE(pidAt, std::string::npos) << lab.out;
        const pid_t relay = std::atoi(lab.out.c_str() + pidAt + 6);
        ASSERT_GT(relay, 0);
        ASSERT_EQ(::kill(relay, 0), 0) << "the relay runs while the lab does";
        ASSERT_EQ(::kill(lab.pid, signal), 0);
        EXPECT_EQ(lab.finish(), 0) << lab.out << lab.err;
        EXPECT_FALSE(lab.groupLeft());
        EXPECT_EQ(::kill(relay, 0), -1) << "the relay " << relay << " is still there";
    }
}

// Without --folder the cabinet folders go beside where the lab was started, whatever build
// folder it was compiled in.
TEST_F(OnlineLab, WithoutAFolderTheCabinetsGoWhereTheLabIsStarted)
{
    LabProcess lab({}, folder);
    ASSERT_GT(lab.pid, 0);
    ASSERT_TRUE(lab.readUntil("Ctrl+C ends the lab.")) << lab.out << lab.err;
    for (const char* cabinet : {"cabinet1", "cabinet2"}) {
        const std::string place = folder + "/onlinelab/" + cabinet;
        EXPECT_EQ(settingsOf(place + "/cabinet_settings.txt").count("game_server_port"), 1u) << place;
        EXPECT_NE(lab.out.find("TUMBALO_DATA_DIR=" + place + " ./run\n"), std::string::npos) << lab.out;
    }
    ASSERT_EQ(::kill(lab.pid, SIGTERM), 0);
    EXPECT_EQ(lab.finish(), 0) << lab.out << lab.err;
    EXPECT_FALSE(lab.groupLeft());
}

// The cabinets of --entry start at the attract screens; their settings name each key once,
// so the game reads them without a warning about a setting given twice.
TEST_F(OnlineLab, EachSettingIsWrittenOnceWithOrWithoutTheEntry)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* startMenu;
    };
    const Case cases[] = {
        {{"--check", "--folder", folder}, "1"},
        {{"--check", "--entry", "--folder", folder}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startMenu);
        LabProcess lab(c.arguments);
        ASSERT_GT(lab.pid, 0);
        ASSERT_TRUE(lab.readUntil("onlinelab: checking")) << lab.out << lab.err;
        for (const char* cabinet : {"cabinet1", "cabinet2"}) {
            const std::string path = folder + "/" + cabinet + "/cabinet_settings.txt";
            std::map<std::string, int> times;
            std::ifstream in(path);
            for (std::string line; std::getline(in, line);) {
                const size_t equals = line.find(" = ");
                if (!line.empty() && line[0] != '#' && equals != std::string::npos) ++times[line.substr(0, equals)];
            }
            ASSERT_FALSE(times.empty()) << path;
            for (const auto& [key, count] : times) EXPECT_EQ(count, 1) << path << ": " << key;
            EXPECT_EQ(settingsOf(path).at("start_menu"), c.startMenu) << path;
        }
        ::kill(lab.pid, SIGTERM);
        lab.finish();
        EXPECT_FALSE(lab.groupLeft());
    }
}

TEST_F(OnlineLab, PortInUseIsRefusedInOneLineNamingIt)
{
    // A listening socket holds the port.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));

    for (const char* option : {"--game-server-port", "--link-server-port"}) {
        SCOPED_TRACE(option);
        LabProcess lab({option, port, "--folder", folder});
        ASSERT_GT(lab.pid, 0);
        EXPECT_EQ(lab.finish(), 1);
        EXPECT_EQ(std::count(lab.err.begin(), lab.err.end(), '\n'), 1) << lab.err;
        EXPECT_NE(lab.err.find("127.0.0.1:" + port), std::string::npos) << lab.err;
        EXPECT_FALSE(lab.groupLeft());
    }
    ::close(holder);
}

// Options that do not read are refused before anything starts; a folder that cannot be made
// ends the lab, named, with what it had started ended.
TEST_F(OnlineLab, BadOptionsAndAnUnwritableFolderEndItWithNothingLeft)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string named;  // what the message must name
    };
    const Case cases[] = {
        {{"--game-server-port", "0"}, 2, "port"},
        {{"--link-server-port", "65536"}, 2, "port"},
        {{"--game-server-port", "80x"}, 2, "port"},
        {{"--game-server-port"}, 2, "usage"},
        {{"--folder", ""}, 2, "--folder"},
        {{"--check", "extra"}, 2, "usage"},
        {{"--relay"}, 2, "usage"},
        {{"--entry", "--peer", "league"}, 2, "--entry"},
        {{"--idle", "--peer", "league"}, 2, "--idle"},
        {{"--folder", "/dev/null/lab"}, 1, "/dev/null/lab/cabinet1/cabinet_settings.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
        LabProcess lab(c.arguments);
        ASSERT_GT(lab.pid, 0);
        EXPECT_EQ(lab.finish(), c.status) << lab.out << lab.err;
        EXPECT_NE(lab.err.find(c.named), std::string::npos) << lab.err;
        EXPECT_FALSE(lab.groupLeft());
    }
}

} // namespace
} // namespace online_lab_test
