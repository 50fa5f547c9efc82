#include "runtime/shell/GameMain.h"

#include "graphic/ResTex.h"
#include "menu/MenuResumeState.h"
#include "online/KestoManager.h"
#include "online/MatchStatsSource.h"
#include "online/NetworkManager.h"
#include "platform/SysThread.h"
#include "platform/vyn/Vyn.h"
#include "runtime/Memory.h"
#include "runtime/SceneId.h"
#include "runtime/StartupTrace.h"
#include "runtime/Stats.h"
#include "platform/TextUtil.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/shell/ShellConnect.h"
#include "runtime/shell/SubThreadMainLoop.h"
#include "runtime/shell/SystemInit.h"
#include "runtime/shell/SystemStartupTask.h"
#include "solo/DemoPlay.h"

#include <cstring>

namespace {

// The first scene after the system start-up: the notice.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// An owned copy of `length` bytes of `text`, terminated.
char* copyToken(const char* text, size_t length)
{
    char* copy = static_cast<char*>(memAlloc(length + 1, kHeapThreadDefault, 16, 0));
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

void killHeld(TaskHandle& handle)
{
    if (TaskBase* task = handle.get()) TaskBase::kill(task);
}

} // namespace

// [SECTION] Command line

CommnadLine::~CommnadLine()
{
    clear();
}

void CommnadLine::clear()
{
    memFree(name);
    memFree(addr);
    name = nullptr;
    addr = nullptr;
}

void ParseCommandLine(CommnadLine* commandLine, const char16_t* text)
{
    if (!commandLine) return;
    commandLine->clear();
    if (!text) return;

    // Every UTF-16 unit becomes at most three UTF-8 bytes (a pair of two units four), so
    // this buffer always holds the whole line.
    const size_t bytes = utf16Length(text) * 3 + 1;
    char* narrow = static_cast<char*>(memAlloc(bytes, kHeapThreadDefault, 16, 1));
    if (!narrow) return;
    utf16ToUtf8(text, narrow, bytes);

    char** pending = nullptr;  // the value the next token fills
    for (const char* p = narrow; *p;) {
        while (isBlank(*p)) ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && !isBlank(*p)) ++p;
        const size_t length = size_t(p - start);
        if (pending) {
            *pending = copyToken(start, length);
            pending = nullptr;
        } else if (length == 5 && std::memcmp(start, "/name", 5) == 0) {
            memFree(commandLine->name);
            commandLine->name = nullptr;
            pending = &commandLine->name;
        } else if (length == 5 && std::memcmp(start, "/addr", 5) == 0) {
            memFree(commandLine->addr);
            commandLine->addr = nullptr;
            pending = &commandLine->addr;
        }
    }
    memFree(narrow);
}

// [SECTION] Game main

void GameMain(const char16_t* commandLine)
{
    startupTrace("GameMain.commandLine");
    CommnadLine options;
    if (commandLine && commandLine[0]) ParseCommandLine(&options, commandLine);

    gameMainStart();
    FrameLoop();
    gameMainFinish();
}

void gameMainStart()
{
    quitRequested = false;
    // A started game paces its frames on a schedule of its own: one left by an earlier run in
    // this process may lie on another clock (a test's stepped one) far ahead of this one, and
    // the first paced frame would wait for it.
    framePaceReset();
    // Its menus open as a fresh game's do: a play the last run handed over to a menu it never
    // reached (the cabinet entry's single play, a select screen's remembered item) is not
    // resumed.
    menuResumeState = MenuResumeState{};
    mainMenuStartCursorRequest = 0;
    // The attract demos start with the first rule of their turn, as at power-on.
    demoPlayIndex = 0;
    shellConnect();

    startupTrace("GameMain.platformStep");
    Core_execute();
    sysYield();

    startupTrace("GameMain.kestoManager");
    delete kestoManager;
    kestoManager = new KestoManager;

    SystemInit();

    startupTrace("GameMain.loadingThread");
    subThreadMainLoop = new SubThreadMainLoop::ExecuteSubThreadMainLoop;

    startupTrace("GameMain.systemStartupTask");
    new SystemStartupTask(nullptr, SceneId::Notice);

    startupTrace("GameMain.networkManager");
    delete networkManager;
    networkManager = new NetworkManager_Win;
    statsSetMatchInfoSource(matchStatsInfo);
    statsSetUserPresent(matchStatsUserPresent);
}

void gameMainFinish()
{
    // The loading-time thread stops before any service it touches is deleted.
    startupTrace("GameMain.stopLoadingThread");
    delete subThreadMainLoop.exchange(nullptr);

    // The piece texture goes first, while the renderer it lives in is still there.
    startupTrace("GameMain.pieceTexture");
    delete pieceTexture;
    pieceTexture = nullptr;

    startupTrace("GameMain.endSystemTasks");
    killHeld(saveIconTask);
    killHeld(trickDispTask);
    killHeld(systemMessageManagerTask);
    killHeld(trickTextBoxTask);
    for (TaskHandle& handle : systemDispTasks) killHeld(handle);

    userDataLoaded.store(0);

    SystemTerm();

    netWatchdogFrames = 0;

    kestoManagerShutdown();
    startupTrace("GameMain.end");
}

void kestoManagerShutdown()
{
    KestoManager* manager = kestoManager;
    if (!manager) return;
    startupTrace("GameMain.kestoShutdown");
    manager->shutdown();
    delete manager;
    kestoManager = nullptr;
}
