// The platform library's state, start-up and shut-down, the per-frame step, exit and
// error reporting, and the test-mode marker.

#include "platform/vyn/VynState.h"

#include "platform/SysTime.h"
#include "platform/TextUtil.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vyn {

namespace {

constexpr const char* kSettingsFile = "cabinet_settings.txt";
constexpr const char* kTestModeMarker = "vyn_test_mode";
constexpr const char* kFolderLock = "vyn_folder_lock";
constexpr size_t kSettingsLimit = 64 * 1024;

// The one instance. Created by the first call (or vynStartup / VynTest::reset), dropped by
// vynShutdown; g_lifetime serialises the two.
std::atomic<State*> g_state{nullptr};
std::mutex g_lifetime;

std::string resolveDataDir(const char* requested)
{
    std::string dir;
    if (requested && *requested) {
        dir = requested;
    } else {
        const char* env = std::getenv("TUMBALO_DATA_DIR");
        dir = env && *env ? env : "savedata/";
    }
    if (dir.back() != '/')
        dir += '/';
    return dir;
}

// mkdir -p; true when the folder exists afterwards.
bool makeFolders(const std::string& dir)
{
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            std::string part = dir.substr(0, i);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                std::fprintf(stderr, "vyn: cannot create the data folder %s: %s\n", part.c_str(), std::strerror(errno));
                return false;
            }
        }
    }
    return true;
}

void loadSettings(State& s)
{
    std::string path = s.dataDir + kSettingsFile;
    std::vector<uint8_t> bytes;
    if (!readSmallFile(path, kSettingsLimit, bytes)) {
        if (::access(path.c_str(), F_OK) == 0) {
            std::fprintf(stderr, "vyn: %s cannot be read (or is over %zu bytes); using the defaults\n", path.c_str(),
                         kSettingsLimit);
            return;
        }
        std::string text = defaultSettingsText();
        std::string error;
        if (!writeFileAtomic(path, text.data(), text.size(), error))
            std::fprintf(stderr, "vyn: cannot write the default settings: %s\n", error.c_str());
        return;
    }
    std::string text(bytes.begin(), bytes.end());
    // The cabinet writes every key: a file with none has lost them all (a disk that failed
    // while writing it), which no line of it can say.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        std::fprintf(stderr, "vyn: %s is empty; using the defaults\n", path.c_str());
        return;
    }
    std::vector<std::string> problems;
    s.settings = parseSettings(text, problems);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "vyn: %s %s\n", kSettingsFile, textEscapeForLog(problem).c_str());
}

State* createState(const char* dataDir)
{
    State* s = new State;
    s->dataDir = resolveDataDir(dataDir);
    s->mainThread = pthread_self();
    makeFolders(s->dataDir);
    // The platform's own files are written on this thread only, and not yet in this run.
    removeStaleTemp(s->dataDir + kSettingsFile);
    removeStaleTemp(s->dataDir + kTestModeMarker);
    loadSettings(*s);
    s->testMode = ::access((s->dataDir + kTestModeMarker).c_str(), F_OK) == 0;
    buildIdentity(*s);
    s->writer.start();
    s->bookSlot = s->writer.addSlot(s->dataDir + "vyn_bookkeeping.bin", kStoreWords * 4);
    loadBookkeeping(*s);
    return s;
}

void destroyState(State* s)
{
    if (!s)
        return;
    {
        std::lock_guard<std::mutex> guard(s->lock);
        // Operating time since the last periodic save.
        stepOperatingTime(*s);
        saveBookkeeping(*s);
    }
    s->writer.stop();
    delete s;
}

void setTestMarker(State& s, bool present)
{
    std::string path = s.dataDir + kTestModeMarker;
    std::string error;
    if (present) {
        static const char kText[] = "start in operator test mode\n";
        if (!writeFileAtomic(path, kText, sizeof kText - 1, error))
            std::fprintf(stderr, "vyn: cannot remember test mode: %s\n", error.c_str());
        return;
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        std::fprintf(stderr, "vyn: cannot clear the test-mode marker: %s\n", std::strerror(errno));
        return;
    }
    int dir = ::open(s.dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

State& state()
{
    if (State* s = g_state.load())
        return *s;
    std::lock_guard<std::mutex> guard(g_lifetime);
    if (!g_state.load())
        g_state.store(createState(nullptr));
    return *g_state.load();
}

State* stateIfUp()
{
    return g_state.load();
}

int64_t monotonicMs()
{
    return static_cast<int64_t>(sysMonotonicMs());
}

void resetState(const char* dataDir)
{
    std::lock_guard<std::mutex> guard(g_lifetime);
    destroyState(g_state.exchange(nullptr));
    g_state.store(createState(dataDir));
}

} // namespace Vyn

using namespace Vyn;

void vynStartup()
{
    state();
}

bool vynClaimDataFolder(const char* dataDir)
{
    // The claim is a lock on an open file: the system lets go of it however the process
    // ends, so a game that was killed never keeps the next one from starting.
    static std::mutex claimLock;
    static int claimFd = -1;
    static std::string claimed;
    std::lock_guard<std::mutex> guard(claimLock);
    const std::string dir = resolveDataDir(dataDir);
    if (claimFd >= 0 && dir == claimed)
        return true;
    if (!makeFolders(dir))
        return true;
    const std::string path = dir + kFolderLock;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "vyn: cannot open %s (%s); the data folder is used unclaimed\n", path.c_str(),
                     std::strerror(errno));
        return true;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK) {
            char holder[32] = {};
            const ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
            holder[n > 0 ? n : 0] = 0;
            holder[std::strcspn(holder, "\n")] = 0;
            std::fprintf(stderr,
                         "vyn: the data folder %s is in use by another running game%s%s%s; one folder serves one game: "
                         "end that game, or start this one with TUMBALO_DATA_DIR naming another folder\n",
                         dir.c_str(), holder[0] ? " (process " : "", holder, holder[0] ? ")" : "");
            ::close(fd);
            return false;
        }
        std::fprintf(stderr, "vyn: cannot lock %s (%s); the data folder is used unclaimed\n", path.c_str(),
                     std::strerror(errno));
        ::close(fd);
        return true;
    }
    char pid[32];
    const int length = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(::getpid()));
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid, static_cast<size_t>(length), 0) != length)
        std::fprintf(stderr, "vyn: cannot note this process in %s\n", path.c_str());
    if (claimFd >= 0)
        ::close(claimFd);
    claimFd = fd;
    claimed = dir;
    return true;
}

void vynShutdown()
{
    std::lock_guard<std::mutex> guard(g_lifetime);
    destroyState(g_state.exchange(nullptr));
}

void vynFlush()
{
    if (State* s = stateIfUp())
        s->writer.flush();
}

VynExit vynExitRequested()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.exit;
}

const char* vynDataDir()
{
    return state().dataDir.c_str();
}

int vynStartMatch()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.settings.startMatch;
}

int vynStartMatchRule()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.settings.startMatchRule;
}

bool vynStartMatchHandicap()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.settings.startMatchHandicap;
}

bool vynStartMenu()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.settings.startMenu;
}

bool vynFrameLog()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.settings.frameLog;
}

std::atomic<uint16_t> Vyn::linkFirstPort{40900};

VynOnlineSettings vynOnlineSettings()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    VynOnlineSettings online = s.settings.online;
    online.linkFirstPort = Vyn::linkFirstPort.load();
    return online;
}

void Core_execute()
{
    State& s = state();
    int32_t hooks[kCoinQueueSize];
    int hookCount = 0;
    bool (*hook)(int32_t) = nullptr;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        bool mainThread = pthread_equal(pthread_self(), s.mainThread) != 0;
        stepInputs(s);
        hookCount = stepCredits(s, mainThread, hooks);
        stepKard(s);
        stepOperatingTime(s);
        hook = s.coinHook;
    }
    // Outside the lock: the hook may ask for credits itself.
    for (int i = 0; i < hookCount && hook; ++i)
        hook(hooks[i]);
}

void Core_exitGame(bool enterTestMode)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // The test mode repeats its exit every frame until the game stops; act on the first.
    if (s.exit != VynExit::None)
        return;
    s.exit = enterTestMode ? VynExit::Restart : VynExit::Quit;
    if (s.testMode)
        setTestMarker(s, false);
    else if (enterTestMode)
        setTestMarker(s, true);
}

bool Core_isExitNeeded()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.exitNeeded;
}

bool Error_isOccurred()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.platformError;
}

bool Emoney_isOpenMainWindow()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.emoneyOpen;
}

bool Sequence_isTest()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.testMode;
}
