// onlinelab: the online service on one machine, so that a person can start two cabinets that
// reach it. It starts the game-server stand-in with a permissive answer set (alive, the game
// settings, user load, save and heartbeat kept in memory, data save), the link-server
// stand-in that pairs match polls and hands out the relay, and the coturn relay, all on
// loopback ports of their own; writes two cabinet data folders whose cabinet_settings.txt
// point at them; prints the two commands that start the cabinets; and on Ctrl+C or SIGTERM
// ends everything it started.
//
//   onlinelab [--game-server-port N] [--link-server-port N] [--folder DIR] [--check]
//             [--peer league|club [--rule classic|blaze]] [--entry] [--delay MS] [--loss N]
//
// --delay and --loss give the two cabinets a line such as a player has at home: every
// datagram between the cabinets' direct addresses waits MS milliseconds (0-2000) on its way
// and N in 1000 of them (0-1000) are lost, both ways, through a proxy of the lab's that the
// link server shows each cabinet in place of the other's address. The relay is not slowed.
//
// --entry starts the two cabinets at the attract screens rather than at the main menu: each
// play is begun with start at the cabinet entry, which offers NATIONWIDE and IN-SHOP versus
// (both cabinets are of one shop, so two that choose IN-SHOP meet from the endless game).
//
// --peer also starts the second cabinet as a process of its own: the whole game on SDL's
// offscreen driver with the second folder, its buttons pressed by the road walker: it goes
// online, enters the league (or the club area of the rule and chooses a room), readies in
// the standby room and plays the match, its pieces held down. Its frames make no pixels
// unless SDL_VIDEODRIVER names a driver other than offscreen, and then its window shows.
//
// --walk FOLDER --peer league|club is that peer process: it walks the cabinet of FOLDER (one
// of a running lab's) and can be started by hand for the first cabinet too, so that both are
// walked; --idle lets that cabinet's pieces fall rather than drop them (two cabinets that both
// drop theirs top out together and draw every game).
//
// The ports are chosen by the system unless given; a port that cannot be bound ends the lab
// with one line naming it. The two cabinet folders go to "onlinelab" in the folder the lab is
// started from, or to the folder --folder names. --check runs the lab until it has answered
// one game-settings request and paired two match polls into a match (at most a minute), then
// stops it.
//
// Status 0 after Ctrl+C or SIGTERM, or a check that saw both; 1 when something could not be
// started or the check did not see both; 2 for bad options.

#include "support/OnlineLabServices.h"

#include "support/OnlineRoadWalker.h"

#include "platform/MainWindow.h"

#include <getopt.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr int kCheckLimitMs = 60000;

volatile std::sig_atomic_t endAsked = 0;

void askEnd(int) { endAsked = 1; }

struct Options {
    uint16_t gameServerPort = 0;
    uint16_t linkServerPort = 0;
    std::string folder;        // the cabinet folders' parent, in full (default ./onlinelab)
    bool check = false;
    std::string peer;          // "", "league" or "club"
    std::string rule = "classic";
    std::string walkFolder;    // set in the peer process: walk this cabinet folder
    // The walked cabinet lets its pieces fall rather than drop them (--walk --idle): two
    // cabinets both walked with dropped pieces top out together and draw every game.
    bool idle = false;
    bool makeRoom = false;     // the walked cabinet makes a club room rather than choosing one
    bool entry = false;        // the cabinets start at the attract screens
    uint32_t delayMs = 0;      // the cabinets' line: each datagram's wait, each way
    uint32_t lossPerMille = 0; // and the datagrams it loses, out of 1000
};

extern "C" char** environ;

void usage()
{
    std::fprintf(stderr,
                 "usage: onlinelab [--game-server-port N] [--link-server-port N] [--folder DIR] [--check]\n"
                 "                 [--peer league|club [--rule classic|blaze]] [--entry] [--delay MS] [--loss N]\n"
                 "       onlinelab --walk FOLDER --peer league|club [--rule classic|blaze] [--idle] [--make-room]\n");
}

bool readNumber(const char* text, uint32_t limit, uint32_t& number)
{
    const char* end = text + std::strlen(text);
    unsigned value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end || stop == text || value > limit) return false;
    number = value;
    return true;
}

bool readPort(const char* text, uint16_t& port)
{
    uint32_t value = 0;
    if (!readNumber(text, 65535, value) || value == 0) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

// False (with a message) for options that do not read.
bool readOptions(int argc, char** argv, Options& options)
{
    enum { kGamePort = 1, kLinkPort, kFolder, kCheck, kPeer, kRule, kWalk, kEntry, kIdle, kDelay, kLoss, kMakeRoom };
    const option longOptions[] = {
        {"game-server-port", required_argument, nullptr, kGamePort},
        {"link-server-port", required_argument, nullptr, kLinkPort},
        {"folder", required_argument, nullptr, kFolder},
        {"check", no_argument, nullptr, kCheck},
        {"peer", required_argument, nullptr, kPeer},
        {"rule", required_argument, nullptr, kRule},
        {"walk", required_argument, nullptr, kWalk},
        {"entry", no_argument, nullptr, kEntry},
        {"idle", no_argument, nullptr, kIdle},
        {"make-room", no_argument, nullptr, kMakeRoom},
        {"delay", required_argument, nullptr, kDelay},
        {"loss", required_argument, nullptr, kLoss},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    int chosen = 0;
    while ((chosen = getopt_long(argc, argv, "", longOptions, nullptr)) != -1) {
        switch (chosen) {
        case kGamePort:
        case kLinkPort:
            if (!readPort(optarg, chosen == kGamePort ? options.gameServerPort : options.linkServerPort)) {
                std::fprintf(stderr, "onlinelab: a port is a number from 1 to 65535\n");
                return false;
            }
            break;
        case kFolder:
            if (!*optarg) {
                std::fprintf(stderr, "onlinelab: --folder needs a folder\n");
                return false;
            }
            // The printed commands are run from the source folder and the game from the build
            // folder: the cabinet folders are named in full.
            options.folder = std::filesystem::absolute(optarg).lexically_normal().string();
            while (options.folder.size() > 1 && options.folder.back() == '/') options.folder.pop_back();
            break;
        case kCheck: options.check = true; break;
        case kPeer:
            if (std::strcmp(optarg, "league") != 0 && std::strcmp(optarg, "club") != 0) {
                std::fprintf(stderr, "onlinelab: --peer is league or club\n");
                return false;
            }
            options.peer = optarg;
            break;
        case kRule:
            if (std::strcmp(optarg, "classic") != 0 && std::strcmp(optarg, "blaze") != 0) {
                std::fprintf(stderr, "onlinelab: --rule is classic or blaze\n");
                return false;
            }
            options.rule = optarg;
            break;
        case kWalk: options.walkFolder = optarg; break;
        case kEntry: options.entry = true; break;
        case kIdle: options.idle = true; break;
        case kMakeRoom: options.makeRoom = true; break;
        case kDelay:
            if (!readNumber(optarg, 2000, options.delayMs)) {
                std::fprintf(stderr, "onlinelab: --delay is a number of milliseconds from 0 to 2000\n");
                return false;
            }
            break;
        case kLoss:
            if (!readNumber(optarg, 1000, options.lossPerMille)) {
                std::fprintf(stderr, "onlinelab: --loss is a number of datagrams in 1000, from 0 to 1000\n");
                return false;
            }
            break;
        default: usage(); return false;
        }
    }
    if (optind != argc) {
        usage();
        return false;
    }
    // Beside where the person started the lab, not in a build folder compiled into it
    // (which may not be theirs, or not be there at all).
    if (options.folder.empty()) {
        std::error_code error;
        options.folder = (std::filesystem::current_path(error) / "onlinelab").lexically_normal().string();
        if (error) {
            std::fprintf(stderr, "onlinelab: the current folder cannot be read; name one with --folder\n");
            return false;
        }
    }
    // The line is the lab's; a walked cabinet reaches the other through it like any cabinet.
    if ((options.delayMs || options.lossPerMille) && !options.walkFolder.empty()) {
        std::fprintf(stderr, "onlinelab: --delay and --loss go with the lab, not with --walk\n");
        return false;
    }
    if (options.idle && options.walkFolder.empty()) {
        std::fprintf(stderr, "onlinelab: --idle goes with --walk\n");
        return false;
    }
    if (options.makeRoom && (options.walkFolder.empty() || options.peer != "club")) {
        std::fprintf(stderr, "onlinelab: --make-room goes with --walk and --peer club\n");
        return false;
    }
    if (options.peer.empty() && options.rule != "classic" && options.walkFolder.empty()) {
        std::fprintf(stderr, "onlinelab: --rule goes with --peer\n");
        return false;
    }
    // The peer walks from the main menu into the lobby; it does not go through the entry.
    if (options.entry && !options.peer.empty()) {
        std::fprintf(stderr, "onlinelab: --entry does not go with --peer\n");
        return false;
    }
    return true;
}

// Whether the lab has answered a game-settings request and paired two polls into a match.
bool checkSeen(const standin::GameServerDocuments& documents, const standin::LinkServerStandIn& links)
{
    bool paired = false;
    for (const auto& match : links.matches()) paired = paired || match.reqIds.size() == 2;
    return !documents.requestedSettingPatterns().empty() && paired;
}

// The peer process: walk the cabinet of `options.walkFolder` until the end is asked.
int walkPeer(const Options& options)
{
    support::OnlineRoadWalker::Options walk;
    walk.dataDir = options.walkFolder;
    walk.area = options.peer == "club" ? support::OnlineRoadWalker::Area::Club : support::OnlineRoadWalker::Area::League;
    walk.rule = options.rule == "blaze" ? 0 : 1;
    if (options.idle) walk.hands = support::OnlineRoadWalker::Hands::Idle;
    walk.makeRoom = options.makeRoom;
    walk.seconds = 24 * 3600;
    // Nobody looks at the offscreen window's pixels: its frames run whole (their draw lists,
    // present and pace) but the software renderer is spared making them, so the first
    // cabinet, on the same processors, keeps its frame rate through the match. A video driver
    // asked for by name (a window someone may watch) draws every frame.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool watched = driver && *driver && std::strcmp(driver, "offscreen") != 0;
    if (!watched) walk.drawFrame = [](int64_t) { return false; };
    // The game finds its asset root under the build folder, as ./run starts it.
    std::error_code error;
    std::filesystem::current_path(TUMBALO_BUILD_DIR, error);
    if (error) {
        std::fprintf(stderr, "onlinelab: cannot enter %s for the peer cabinet\n", TUMBALO_BUILD_DIR);
        return 1;
    }
    support::OnlineRoadWalker walker(walk);
    if (!walker.start()) {
        std::fprintf(stderr, "onlinelab: the peer cabinet does not start: %s\n", walker.failure().c_str());
        return 1;
    }
    // The window opens hidden, as the game's does until its start-up shows it.
    if (watched) mainWindowShow();
    walker.walkUntil([](const support::OnlineRoadWalker&) { return endAsked != 0; });
    return 0;
}

// Start this program again as the peer cabinet on `folder`; -1 when it cannot be started.
pid_t startPeer(const Options& options, const std::string& folder)
{
    std::vector<std::string> args = {"onlinelab", "--walk", folder, "--peer", options.peer, "--rule", options.rule};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// Ask the peer to end and reap it; one that does not end within five seconds is killed.
void stopPeer(pid_t pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 250; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!readOptions(argc, argv, options)) return 2;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // Asked before anything starts, so that an end asked during the start is not lost. The
    // relay is started afterwards with the signals at their defaults (exec resets handlers).
    struct sigaction action{};
    action.sa_handler = askEnd;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (!options.walkFolder.empty()) return walkPeer(options);

    // The servers' ports first: a port that cannot be bound ends the lab before any process
    // is started.
    support::OnlineLabServices lab;
    if (!lab.start(options.gameServerPort, options.linkServerPort)) {
        std::fprintf(stderr, "onlinelab: %s\n", lab.failure().c_str());
        return 1;
    }
    standin::GameServerStandIn& games = lab.games();
    standin::LinkServerStandIn& links = lab.links();
    standin::GameServerDocuments& documents = lab.documents();
    support::TurnServerFixture& relay = lab.relay();

    const std::string cabinets[2] = {options.folder + "/cabinet1", options.folder + "/cabinet2"};
    for (int i = 0; i < 2; ++i) {
        if (!lab.writeCabinet(cabinets[i], i + 1, !options.entry)) {
            std::fprintf(stderr, "onlinelab: cannot write %s/cabinet_settings.txt\n", cabinets[i].c_str());
            return 1;
        }
    }

    std::printf("onlinelab: game server on 127.0.0.1:%u\n", unsigned(games.port()));
    std::printf("onlinelab: link server on 127.0.0.1:%u\n", unsigned(links.port()));
    if (options.delayMs || options.lossPerMille) {
        lab.setLine(options.delayMs, options.lossPerMille);
        std::printf("onlinelab: the cabinets' line holds each datagram %u ms and loses %u in 1000, each way\n",
                    unsigned(options.delayMs), unsigned(options.lossPerMille));
    }
    std::printf("onlinelab: relay (coturn) on 127.0.0.1:%u and 127.0.0.2:%u, pid %d\n", unsigned(relay.port()),
                unsigned(relay.port()), int(relay.processId()));
    pid_t peer = -1;
    if (!options.peer.empty()) {
        peer = startPeer(options, cabinets[1]);
        if (peer < 0) {
            std::fprintf(stderr, "onlinelab: the peer cabinet does not start (%s)\n", std::strerror(errno));
            return 1;
        }
        std::printf("onlinelab: the second cabinet (%s, pid %d) walks to the %s on its own\n", cabinets[1].c_str(),
                    int(peer), options.peer == "club" ? "club area" : "league");
        std::printf("Start the first cabinet from %s:\n", TUMBALO_SOURCE_DIR);
        std::printf("  TUMBALO_DATA_DIR=%s ./run\n", cabinets[0].c_str());
    } else {
        std::printf("Start the two cabinets from %s, each in a terminal of its own:\n", TUMBALO_SOURCE_DIR);
        for (const std::string& folder : cabinets) std::printf("  TUMBALO_DATA_DIR=%s ./run\n", folder.c_str());
    }
    std::printf(options.check ? "onlinelab: checking\n" : "Ctrl+C ends the lab.\n");

    const auto started = std::chrono::steady_clock::now();
    bool seen = false;
    while (!endAsked) {
        if (options.check) {
            seen = checkSeen(documents, links);
            const auto waited = std::chrono::steady_clock::now() - started;
            if (seen || waited > std::chrono::milliseconds(kCheckLimitMs)) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    stopPeer(peer);
    lab.stop();
    if (options.delayMs || options.lossPerMille)
        std::printf("onlinelab: the cabinets' line carried %llu datagrams and lost %llu\n",
                    static_cast<unsigned long long>(lab.lineForwarded()), static_cast<unsigned long long>(lab.lineDropped()));
    if (options.check) {
        std::printf(seen ? "onlinelab: check passed: a settings request answered, two match polls paired\n"
                         : "onlinelab: check failed: no settings request and match of two polls seen\n");
        return seen ? 0 : 1;
    }
    std::printf("onlinelab: ended\n");
    return 0;
}
