// Process entry: the cabinet's platform library first, then the window, the device and
// the game; the process's exit status tells the run script whether to start the game again.
#include "platform/AssetFolder.h"
#include "platform/MessagePump.h"
#include "platform/ProcessEntry.h"
#include "platform/vyn/Vyn.h"
#include "platform/TextUtil.h"
#include "runtime/shell/GameMain.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The status that asks ./run to start the game again (the test switch, or the operator
// leaving the test mode).
constexpr int kExitStatusRestart = 3;

std::vector<char16_t> commandLine;

// The process's arguments as one wide command line, separated by blanks.
void buildCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::vector<char16_t> wide(std::strlen(argv[i]) + 1);
        const size_t units = utf8ToUtf16(argv[i], wide.data(), wide.size());
        if (!commandLine.empty()) commandLine.push_back(u' ');
        commandLine.insert(commandLine.end(), wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(units));
    }
    commandLine.push_back(0);
}

void runGame()
{
    GameMain(commandLine.data());
}

// The cabinet's buttons, coins and card come from the window's key and pad events.
void feedPlatformLibrary(const SDL_Event& event, void*)
{
    vynHandleSdlEvent(event);
}

} // namespace

int main(int argc, char** argv)
{
    // A quit signal from the first instant on ends the game through its orderly shut-down.
    platformInstallQuitSignals();
    // Without its assets the game would show a black screen for ever: it finds them beside
    // itself when started elsewhere, or stops at once saying where it looked.
    if (!findAssetFolderOfThisProgram()) return 1;
    // Before anything in the data folder is read or tidied: a second game on the same folder
    // would store its own credits and bookkeeping over this cabinet's.
    if (!vynClaimDataFolder(nullptr)) return 1;
    // The platform library and the clock are used before anything else is set up.
    vynStartup();
    buildCommandLine(argc, argv);

    platformAddEventHandler(&feedPlatformLibrary, nullptr);
    processEntry(&runGame);
    platformRemoveEventHandler(&feedPlatformLibrary, nullptr);

    const bool restart = vynExitRequested() == VynExit::Restart;
    vynShutdown();
    std::printf("tumbalo: shut down%s\n", restart ? ", starting again" : "");
    std::fflush(stdout);
    return restart ? kExitStatusRestart : 0;
}
