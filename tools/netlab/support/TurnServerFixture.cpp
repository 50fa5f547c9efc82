/*
 * Runs a coturn server on loopback as a child process. start() finds the binary, makes a temporary
 * folder, picks free ports, spawns the server and probes it until it answers; when a step fails,
 * the cause is left in reason. stop(), which the destructor calls too, ends the child and then
 * removes the folder, so the log can be read only before it. A pid above 0 marks a child that has
 * not been reaped yet.
 */
#include "TurnServerFixture.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace support {

namespace {

// The relay ports coturn hands out: clear of the link's own and of the listening range.
constexpr int kRelayMinPort = 31000;
constexpr int kRelayMaxPort = 39999;

// Tries the port by binding it and gives it up again at once; a socket that cannot be made counts
// as a port that is not free.
bool udpPortFree(const char* host, uint16_t port)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return false;
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    inet_pton(AF_INET, host, &in.sin_addr);
    const bool free = ::bind(s, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0;
    ::close(s);
    return free;
}

// Searches PATH in order, then /usr/bin and /usr/sbin, which still serve when PATH is unset or
// leaves them out. The first executable match wins; an empty string means there was none.
std::string findTurnserver()
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(std::string(path ? path : "") + ":/usr/bin:/usr/sbin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty())
            continue;
        const std::string candidate = dir + "/turnserver";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

} // namespace

TurnServerFixture::~TurnServerFixture() { stop(); }

bool TurnServerFixture::answersBinding() const
{
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(listeningPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A bare Binding request: type 1, length 0, the magic cookie, a fixed transaction ID.
    uint8_t request[20] = {0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42, 'r', 'e', 'a', 'd', 'y', '?', 0, 1, 2, 3, 4, 5};
    ::sendto(s, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    // The reply has 100,000 microseconds (a tenth of a second) to arrive, and this wait is also
    // what paces the retries in start().
    timeval wait{0, 100000};
    bool answered = false;
    if (::select(s + 1, &readable, nullptr, nullptr, &wait) > 0) {
        uint8_t answer[512];
        const ssize_t got = ::recv(s, answer, sizeof answer, 0);
        // Only a Binding success response (type 0x0101) counts: it must fill the 20-byte STUN
        // header and repeat the request's 12-byte transaction ID, found at offset 8.
        answered = got >= 20 && answer[0] == 0x01 && answer[1] == 0x01 && std::memcmp(answer + 8, request + 8, 12) == 0;
    }
    ::close(s);
    return answered;
}

bool TurnServerFixture::start()
{
    if (pid > 0)
        return true;
    const std::string binary = findTurnserver();
    if (binary.empty()) {
        reason = "turnserver (Debian package coturn) is not installed; run scripts/setup.sh";
        return false;
    }
    // mkdtemp writes the folder's real name over the X's, so the pattern has to be a writable
    // array.
    char pattern[] = "/tmp/tumbalo-turn-XXXXXX";
    if (!::mkdtemp(pattern)) {
        reason = "cannot make a temporary folder";
        return false;
    }
    folder = pattern;

    // Listening port and its alternate, free on both loopback addresses.
    std::mt19937 noise(std::random_device{}());
    for (int attempt = 0; attempt < 200 && listeningPort == 0; ++attempt) {
        // Candidates run from 20000 to 29999, so the alternate port is at most 30000 and both stay
        // below kRelayMinPort.
        const uint16_t candidate = uint16_t(20000 + noise() % 10000);
        if (candidate == 3478 || candidate + 1 == 3478)
            continue;
        bool free = true;
        for (const char* host : {"127.0.0.1", "127.0.0.2"})
            free = free && udpPortFree(host, candidate) && udpPortFree(host, uint16_t(candidate + 1));
        if (free)
            listeningPort = candidate;
    }
    if (listeningPort == 0) {
        reason = "no free loopback port for the relay";
        return false;
    }

    const std::string port = std::to_string(listeningPort);
    const std::string altPort = std::to_string(listeningPort + 1);
    const std::string user = std::string(kUser) + ":" + kPassword;
    std::vector<std::string> args = {
        binary, "-n", "--no-cli", "--no-tls", "--no-dtls", "--no-tcp-relay",
        "--listening-ip", "127.0.0.1", "--listening-ip", "127.0.0.2",
        "--listening-port", port, "--alt-listening-port", altPort,
        "--relay-ip", "127.0.0.1", "--allow-loopback-peers",
        "--min-port", std::to_string(kRelayMinPort), "--max-port", std::to_string(kRelayMaxPort),
        "--lt-cred-mech", "--user", user, "--realm", kRealm,
        "--userdb", folder + "/turndb", "--log-file", folder + "/turn.log", "--simple-log",
        "--pidfile", folder + "/turn.pid", "--no-stdout-log",
    };
    // These pointers borrow the buffers of the strings in args, which must stay untouched until
    // the spawn; the list has to end in a null pointer.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // posix_spawn returns its error number instead of setting errno, so the text is made from
        // the return value.
        reason = "cannot start " + binary + ": " + std::strerror(spawned);
        return false;
    }
    pid = child;

    // Up to 100 probes of at most a tenth of a second each, about 10 seconds in all. Looking for
    // an ended child first saves waiting that long for a server that quit at once.
    for (int tries = 0; tries < 100; ++tries) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // waitpid has already reaped the child, and the system may reuse its number, so stop()
            // must not find it here and signal it.
            pid = -1;
            reason = "turnserver ended at start; log:\n" + logText();
            return false;
        }
        if (answersBinding())
            return true;
    }
    // The log is read before stop(), which deletes it with the folder.
    reason = "turnserver does not answer on 127.0.0.1:" + port + "; log:\n" + logText();
    stop();
    return false;
}

// Asks with SIGTERM and polls for about 3 seconds (300 rounds of 10 ms), then falls back on
// SIGKILL and a blocking wait, so that the child is reaped either way. The child goes before the
// folder, as it may still be writing there. With pid and folder cleared, another call does
// nothing.
void TurnServerFixture::stop()
{
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 300 && !ended; ++i) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended)
                ::usleep(10000);
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        pid = -1;
    }
    if (!folder.empty()) {
        // Everything in the folder is the server's own: its log, pid file and user database.
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    ::unlink((folder + "/" + name).c_str());
            }
            ::closedir(dir);
        }
        ::rmdir(folder.c_str());
        folder.clear();
    }
}

// Returns the whole log as it stands now; a file that cannot be opened gives an empty text.
std::string TurnServerFixture::logText() const
{
    std::ifstream file(folder + "/turn.log");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace support
