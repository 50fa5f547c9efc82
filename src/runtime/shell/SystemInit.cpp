#include "runtime/shell/SystemInit.h"

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"
#include "graphic/Graphic.h"
#include "graphic/MessageText.h"
#include "graphic/NowloadingScreen.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/ResTex.h"
#include "graphic/ResText.h"
#include "graphic/TextCodes.h"
#include "graphic/VramAllocator.h"
#include "online/NetworkManager.h"
#include "online/ReplayFormat.h"
#include "platform/SysThread.h"
#include "platform/vyn/Vyn.h"
#include "runtime/AssetPath.h"
#include "runtime/Clock.h"
#include "platform/CriticalSection.h"
#include "runtime/DataConvert.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/Memory.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/Random.h"
#include "runtime/ResDat.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/StartupTrace.h"
#include "runtime/Stats.h"
#include "runtime/TaskBase.h"
#include "platform/TextUtil.h"
#include "runtime/TrophySystem.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/shell/SystemStartupTask.h"

SystemErrorDialog* systemErrorDialog = nullptr;
CriticalSection::CriticalSectionObj* frameCounterLock = nullptr;

namespace {

constexpr const char* kSystemTextPath = "vost/text/system/system_textJapanese.mtx";
// How long shut-down waits for the network manager to come to rest after a disconnect.
constexpr uint64_t kNetworkTeardownMs = 3000;

// Made once and torn down by SystemTerm; a later SystemInit makes them again.
bool fileLayerUp = false;
bool resourceListUp = false;
// Once per process.
bool vramMade = false;

// The network manager's teardown: disconnect, then step it until it is at rest. A manager
// that never comes to rest would hang shut-down, so the wait is bounded.
void networkManagerTeardown()
{
    if (!networkManager) return;
    networkManager->disconnect();
    const uint64_t start = msClock();
    while (!networkManager->isIdle()) {
        networkManager->update();
        if (networkManager->isIdle()) break;
        if (msClock() - start >= kNetworkTeardownMs) break;
        sysSleepMs(1);
    }
    delete networkManager;
    networkManager = nullptr;
}

} // namespace

void SystemInit()
{
    startupTrace("SystemInit.errorDialog");
    delete systemErrorDialog;
    systemErrorDialog = new SystemErrorDialogNull;

    startupTrace("SystemInit.clock");
    clockInit();

    startupTrace("SystemInit.fileLayer");
    if (!fileLayerUp) {
        fileSystemInit();
        fileLayerUp = true;
    }

    startupTrace("SystemInit.input");
    Input::InputPf::create();

    startupTrace("SystemInit.renderer");
    if (!graphic) {
        if (!vramMade) {
            vramNodePool.reset();
            vramInit();
            vramMade = true;
        }
        Graphic::create();
        Graphic::setWaitFrameHook(&framePace);
        // The UI draw back end starts every run from its reset state.
        Flitmark::drawInterfaceImpl().resetState();
    }
    // The UI library's memory comes from the game heap also when a renderer was made before
    // the start (the shutdown leaves none installed).
    Flitmark::setAllocator(&Flitmark::gameMemAllocator());

    startupTrace("SystemInit.randomSeed");
    const CalendarTime now = timeMsToCalendar(msClock());
    randSeed(((uint32_t(now.hour) * 60u + now.minute) * 60u + now.second) * 999u + now.millisecond);

    startupTrace("SystemInit.resourceList");
    if (!resourceListUp) {
        resDatSystemInit();
        resourceListUp = true;
    }

    startupTrace("SystemInit.sound");
    if (!soundSystem) {
        soundSystem = new SoundSystemXAudio2;
        soundSystem->init();
        if (!Sequence_isTest()) Credit_setCoinInHook(&soundCoinInHook);
    }

    startupTrace("SystemInit.dataConvertWorker");
    DataConvert::create();

    startupTrace("SystemInit.saveDataUtility");
    // A library file with a damaged replay keeps the replays that pass the game's own check.
    ExtSaveDataUtility::setReplayCheck(&Nubi::Replay::replayFault);
    ExtSaveDataUtility::setSameReplay(&Nubi::Replay::ReplayHeader::isSameStoredReplay);
    ExtSaveDataUtility::create();

    startupTrace("SystemInit.drawList");
    drawListInit();

    startupTrace("SystemInit.defaultFont");
    fontGetDefault();

    startupTrace("SystemInit.frameCounterLock");
    if (!frameCounterLock) frameCounterLock = new CriticalSection::CriticalSectionObj;

    startupTrace("SystemInit.taskTree");
    delete taskRoot;
    taskRoot = nullptr;
    taskSystemInit();

    startupTrace("SystemInit.firstFrame");
    if (Input::InputPf* input = Input::InputPf::instance()) input->pollAll();
    FrameStart();
    if (Input::InputPf* input = Input::InputPf::instance()) input->pollAll();

    startupTrace("SystemInit.trophyShareStats");
    TrophySystem::create();
    Share::create();
    statsSystemInit();

    startupTrace("SystemInit.startUpStatistic");
    uint64_t user = 0;
    if (userIdCurrentUser(&user)) {
        if (IStats* stats = statsService()) stats->countEvent(user, "TotalStartUp");
    }

    startupTrace("SystemInit.loadingScreen");
    NowloadingScreen::create();

    startupTrace("SystemInit.systemText");
    systemTextLoad();
}

void SystemTerm()
{
    startupTrace("SystemTerm.statistics");
    statsSystemTerm();
    Share::destroy();
    TrophySystem::destroy();

    startupTrace("SystemTerm.taskTree");
    taskSystemTerm();

    startupTrace("SystemTerm.networkManager");
    networkManagerTeardown();

    startupTrace("SystemTerm.frameCounterLock");
    delete frameCounterLock;
    frameCounterLock = nullptr;

    startupTrace("SystemTerm.systemText");
    systemTextFree();

    startupTrace("SystemTerm.loadingScreen");
    NowloadingScreen::destroy();

    startupTrace("SystemTerm.saveDataUtility");
    // What the player and the replay library hold reaches the data folder before the end.
    PlayerSaveFile::storeAndFlush();
    PlayerSaveFile::shutdown();
    ExtSaveDataUtility::destroy();
    // The game main lets go of it before; a start-up run without the game main (a tool, a
    // test) must not leave it behind.
    delete pieceTexture;
    pieceTexture = nullptr;
    // The shared glyphs filled at start-up go while the renderer is still there.
    fontReleaseShared();

    startupTrace("SystemTerm.dataConvertWorker");
    DataConvert::destroy();

    startupTrace("SystemTerm.sound");
    if (soundSystem) {
        soundSystem->term();
        delete soundSystem;
        soundSystem = nullptr;
    }

    startupTrace("SystemTerm.resourceList");
    if (resourceListUp) {
        resDatSystemTerm();
        resourceListUp = false;
    }

    startupTrace("SystemTerm.renderer");
    Graphic::setWaitFrameHook(nullptr);
    Graphic::destroy();
    for (VramAllocator& heap : vramHeaps) heap.releaseUnreferenced();
    // What the UI library made has gone with the task tree, the loading screen, the shared
    // glyphs and the renderer. None is left installed, as before the start: a later use
    // comes out as a null block rather than a block on the heap of a game that ended, and
    // the next start installs it again.
    Flitmark::clearAllocator();

    startupTrace("SystemTerm.input");
    Input::InputPf::destroy();

    startupTrace("SystemTerm.fileLayer");
    if (fileLayerUp) {
        fileSystemTerm();
        fileLayerUp = false;
    }

    startupTrace("SystemTerm.clock");
    clockTerm();

    startupTrace("SystemTerm.errorDialog");
    delete systemErrorDialog;
    systemErrorDialog = nullptr;
}

// [SECTION] System text table

void systemTextStore(SystemTextTable* table, int index, const char16_t* message)
{
    if (!table || index < 0 || index >= SystemTextTable::kEntries) return;
    char16_t* wide = table->wide[index];
    char* narrow = table->narrow[index];
    if (!wide || !narrow) return;
    if (!message) {
        wide[0] = 0;
        narrow[0] = 0;
        return;
    }
    MessageText::textCopyStripped(wide, SystemTextTable::kWideUnits, message);
    // A wide text of 1023 units can need three times as many bytes; the conversion keeps
    // whole characters only, so a long entry is shortened, never cut inside a character.
    utf16ToUtf8(wide, narrow, SystemTextTable::kNarrowBytes);
}

void systemTextLoad()
{
    systemTextFree();
    SystemTextTable* table = new SystemTextTable;
    for (int i = 0; i < SystemTextTable::kEntries; ++i) {
        table->wide[i] = static_cast<char16_t*>(
            memAlloc(SystemTextTable::kWideUnits * sizeof(char16_t), kHeapThreadDefault, 16, 1));
        table->narrow[i] = static_cast<char*>(memAlloc(SystemTextTable::kNarrowBytes, kHeapThreadDefault, 16, 1));
    }
    systemTextTable = table;

    // The table resolves the name for the language itself; its messages are row 0.
    ResText text(nullptr);
    text.load(kSystemTextPath);
    char16_t* raw = static_cast<char16_t*>(memAlloc(SystemTextTable::kWideUnits * sizeof(char16_t), kHeapThreadDefault, 16, 0));
    for (int i = 0; i < SystemTextTable::kEntries; ++i) {
        const char16_t* message = text.message(0, i);
        if (!message || !raw) {
            systemTextStore(table, i, nullptr);
            continue;
        }
        // A message without its end tag must not be read past the table's end.
        size_t n = 0;
        for (const char16_t* p = message; p < text.textEnd() && *p && *p != TextCode::kTagEnd && n + 1 < SystemTextTable::kWideUnits; ++p)
            raw[n++] = *p;
        raw[n] = 0;
        systemTextStore(table, i, raw);
    }
    memFree(raw);
}
