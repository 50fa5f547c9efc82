#include "graphic/Flitmark/Allocator.h"
#include "graphic/Graphic.h"
#include "online/KestoManager.h"
#include "online/NetworkManager.h"
#include "platform/MessagePump.h"
#include "platform/SysThread.h"
#include "platform/SysTime.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/shell/GameMain.h"
#include "runtime/Scene.h"
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/StartupTrace.h"
#include "runtime/shell/SystemInit.h"
#include "runtime/shell/SystemStartupTask.h"

#include "support/HeadlessDevice.h"
#include "support/ScopedCabinetFolder.h"
#include "support/SdlKeyEvent.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ftw.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace game_main_test {

namespace {

std::vector<std::string> recordedTrace()
{
    std::vector<std::string> steps;
    for (int i = 0; i < startupTraceCount(); ++i) steps.emplace_back(startupTraceStep(i));
    return steps;
}

// A fresh platform library on a data folder of its own; no window and no device (the
// renderer is then absent, which start-up and the frame tolerate).
class GameMainTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        startupTraceEnable(false);
        sysTimeTestReleaseMonotonic();
    }

    void useTestMode()
    {
        std::ofstream(cabinet_.folder() + "vyn_test_mode") << "start in operator test mode\n";
        VynTest::reset(cabinet_.folder().c_str());
    }

    ScopedCabinetFolder cabinet_;
};

TEST_F(GameMainTest, StartsUpAndShutsDownInOrder)
{
    startupTraceEnable(true);
    // The platform reports an error: the first platform step ends the loop.
    VynTest::setPlatformError(true);
    GameMain(nullptr);

    const std::vector<std::string> expected = {
        "GameMain.commandLine",
        "GameMain.platformStep",
        "GameMain.kestoManager",
        "SystemInit.errorDialog",
        "SystemInit.clock",
        "SystemInit.fileLayer",
        "SystemInit.input",
        "SystemInit.renderer",
        "SystemInit.randomSeed",
        "SystemInit.resourceList",
        "SystemInit.sound",
        "SystemInit.dataConvertWorker",
        "SystemInit.saveDataUtility",
        "SystemInit.drawList",
        "SystemInit.defaultFont",
        "SystemInit.frameCounterLock",
        "SystemInit.taskTree",
        "SystemInit.firstFrame",
        "SystemInit.trophyShareStats",
        "SystemInit.startUpStatistic",
        "SystemInit.loadingScreen",
        "SystemInit.systemText",
        "GameMain.loadingThread",
        "GameMain.systemStartupTask",
        "GameMain.networkManager",
        "FrameLoop.begin",
        "FrameLoop.end",
        "GameMain.stopLoadingThread",
        "GameMain.pieceTexture",
        "GameMain.endSystemTasks",
        "SystemTerm.statistics",
        "SystemTerm.taskTree",
        "SystemTerm.networkManager",
        "SystemTerm.frameCounterLock",
        "SystemTerm.systemText",
        "SystemTerm.loadingScreen",
        "SystemTerm.saveDataUtility",
        "SystemTerm.dataConvertWorker",
        "SystemTerm.sound",
        "SystemTerm.resourceList",
        "SystemTerm.renderer",
        "SystemTerm.input",
        "SystemTerm.fileLayer",
        "SystemTerm.clock",
        "SystemTerm.errorDialog",
        "GameMain.kestoShutdown",
        "GameMain.end",
    };
    EXPECT_EQ(recordedTrace(), expected);

    // Everything made is gone again.
    EXPECT_EQ(kestoManager, nullptr);
    EXPECT_EQ(networkManager, nullptr);
    EXPECT_EQ(systemErrorDialog, nullptr);
    EXPECT_EQ(systemTextTable, nullptr);
    EXPECT_EQ(taskRoot, nullptr);
    EXPECT_EQ(Flitmark::getAllocator(), nullptr) << "the UI allocator start-up installed";
    EXPECT_EQ(netWatchdogFrames, 0u);
    EXPECT_EQ(vynExitRequested(), VynExit::Quit);
}

TEST_F(GameMainTest, TheQuitMessageEndsTheLoopBeforeThePlatformStep)
{
    startupTraceEnable(true);
    platformPostQuit();
    VynTest::press(kVynInputTest);  // would end the game through the platform step
    GameMain(u"");
    EXPECT_FALSE(quitRequested);
    EXPECT_EQ(vynExitRequested(), VynExit::None);
    const std::vector<std::string> steps = recordedTrace();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "GameMain.end");
}

TEST_F(GameMainTest, TheStartUpTasksStartTheFirstSceneOfTheCabinetsMode)
{
    struct Case {
        bool testMode;
        int32_t scene;
    } cases[] = {{false, SceneId::Notice}, {true, SystemStartupTask::kTestModeScene}};
    for (const Case& c : cases) {
        if (c.testMode) useTestMode();
        quitRequested = false;
        SystemInit();
        new SystemStartupTask(nullptr, 1);
        ASSERT_TRUE(frameLoopTurn());
        EXPECT_FALSE(sceneSwitchEnabled) << "the first frame's switcher is still disabled";
        // The save data and the backup records come up over a few frames.
        for (int i = 0; i < 2000 && !currentSceneTask; ++i) {
            ASSERT_TRUE(frameLoopTurn());
            sysSleepMs(1);
        }
        EXPECT_TRUE(sceneSwitchEnabled);
        EXPECT_EQ(currentSceneId, c.scene);
        EXPECT_NE(currentSceneTask, nullptr);
        EXPECT_FALSE(inUpdateSection);
        SystemTerm();
        sceneSwitchEnabled = false;
        currentSceneTask = nullptr;
    }
}

// A coin plays its sound through the hook the start-up registers; in the operator test mode
// the hook is left out, so the same coin is silent there.
TEST_F(GameMainTest, ACoinSoundsOnlyOutsideTheTestMode)
{
    // The test mode first: the hook of a normal start would outlive its SystemTerm.
    for (const bool testMode : {true, false}) {
        SCOPED_TRACE(testMode ? "operator test mode" : "normal start");
        if (testMode) useTestMode();
        SystemInit();
        ASSERT_NE(soundSystem, nullptr);
        VynTest::insertCoin(1);
        Core_execute();
        bool coinSound = false;
        for (int i = 0; i < kSoundSeVoices; ++i) coinSound = coinSound || soundSystem->seIds[i] == kSeCoin1;
        EXPECT_EQ(coinSound, !testMode);
        SystemTerm();
        if (testMode) {
            std::remove((cabinet_.folder() + "vyn_test_mode").c_str());
            VynTest::reset(cabinet_.folder().c_str());
        }
    }
}

// A key that goes down and up between two turns of the frame loop (a short tap on a game
// that runs a few frames a second) reaches the input records on the next turn, once: the
// turn takes the window's events, steps the platform and polls in that order.
TEST_F(GameMainTest, ATapBetweenTwoTurnsIsSeenOnTheNextTurnOnce)
{
    headlessSelectOffscreenDriver();
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) GTEST_SKIP() << "SDL events unavailable: " << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    platformClearQuit();
    const PlatformEventHandler feed = [](const SDL_Event& event, void*) { vynHandleSdlEvent(event); };
    ASSERT_TRUE(platformAddEventHandler(feed, nullptr));
    quitRequested = false;
    SystemInit();
    ASSERT_TRUE(frameLoopTurn());
    const Input::InputPlayerState& p0 = Input::inputPlayerStates[0];
    std::vector<uint32_t> triggers;
    for (int turn = 0; turn < 3; ++turn) {
        if (turn == 0) {
            SDL_Event down = sdlKeyEvent(SDLK_z, true);
            SDL_Event up = sdlKeyEvent(SDLK_z, false);
            ASSERT_EQ(SDL_PushEvent(&down), 1);
            ASSERT_EQ(SDL_PushEvent(&up), 1);
        }
        ASSERT_TRUE(frameLoopTurn());
        triggers.push_back(p0.trigger & Input::kButtonKey0);
    }
    EXPECT_EQ(triggers, (std::vector<uint32_t>{Input::kButtonKey0, 0, 0}));
    SystemTerm();
    platformRemoveEventHandler(feed, nullptr);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// [SECTION] Network manager teardown

// A manager that never comes to rest; each step takes 10 ms of the test clock.
class StuckManager final : public NetworkManager {
public:
    void update() override
    {
        ++*steps;
        sysTimeTestAdvanceMonotonic(10000);
    }
    int* steps = nullptr;
};

TEST_F(GameMainTest, TheNetworkManagerTeardownIsBounded)
{
    SystemInit();
    delete networkManager;
    int steps = 0;
    StuckManager* stuck = new StuckManager;
    stuck->subObjectCount = 1;
    stuck->steps = &steps;
    networkManager = stuck;
    sysTimeTestFreezeMonotonic(5000000000ull);
    SystemTerm();
    EXPECT_EQ(networkManager, nullptr);
    // 3000 ms of 10 ms steps, then the manager is deleted all the same.
    EXPECT_EQ(steps, 300);
    EXPECT_EQ(sysMonotonicUs(), 5000000000ull + 3000000ull);
}

// A manager whose sub-objects go after a few steps.
class SlowManager final : public NetworkManager {
public:
    void update() override
    {
        if (subObjectCount > 0) --subObjectCount;
        if (subObjectCount == 0) phase = kPhaseIdle;
        ++*steps;
    }
    int* steps = nullptr;
};

TEST_F(GameMainTest, TheNetworkManagerIsDisconnectedAndSteppedToRest)
{
    SystemInit();
    delete networkManager;
    int steps = 0;
    SlowManager* slow = new SlowManager;
    slow->subObjectCount = 3;
    slow->steps = &steps;
    networkManager = slow;
    SystemTerm();
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(networkManager, nullptr);
}

// [SECTION] Command line

TEST(ParseCommandLineTest, OptionsTakeTheNextToken)
{
    struct Case {
        const char16_t* line;
        const char* name;
        const char* addr;
    } cases[] = {
        {u"/name Mika /addr", "Mika", nullptr},
        {u"/addr 10.0.0.2\t/name  Ren", "Ren", "10.0.0.2"},
        {u"-x /name", nullptr, nullptr},
        {u"other tokens only", nullptr, nullptr},
        {u"", nullptr, nullptr},
        {u"/name \u00e9t\u00e9\u3042\U0001F600 /addr b", "\xc3\xa9t\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80", "b"},
        {u"/NAME x", nullptr, nullptr},
        {u"/name a /name b", "b", nullptr},
    };
    for (const Case& c : cases) {
        CommnadLine line;
        ParseCommandLine(&line, c.line);
        SCOPED_TRACE(std::string(c.name ? c.name : "(none)"));
        if (c.name) {
            ASSERT_NE(line.name, nullptr);
            EXPECT_STREQ(line.name, c.name);
        } else {
            EXPECT_EQ(line.name, nullptr);
        }
        if (c.addr) {
            ASSERT_NE(line.addr, nullptr);
            EXPECT_STREQ(line.addr, c.addr);
        } else {
            EXPECT_EQ(line.addr, nullptr);
        }
    }
}

TEST(ParseCommandLineTest, ALineOfWideCharactersDoesNotOverflow)
{
    // Every unit needs three bytes: a buffer of one byte per unit would overflow.
    std::u16string line = u"/name ";
    line.append(3000, u'\u3042');
    CommnadLine parsed;
    ParseCommandLine(&parsed, line.c_str());
    ASSERT_NE(parsed.name, nullptr);
    EXPECT_EQ(std::strlen(parsed.name), 9000u);
    // Parsing again frees the old values first.
    ParseCommandLine(&parsed, u"/addr x");
    EXPECT_EQ(parsed.name, nullptr);
    EXPECT_STREQ(parsed.addr, "x");
}

// [SECTION] System text

class SystemTextTest : public ::testing::Test {
protected:
    void SetUp() override { systemTextLoad(); }
    void TearDown() override { systemTextFree(); }
    // An asset root without the system text table.
    TempAssetRoot emptyRoot;
};

TEST_F(SystemTextTest, AMissingTableLeavesEveryEntryEmpty)
{
    for (int i = 0; i < SystemTextTable::kEntries; ++i) {
        ASSERT_NE(systemTextWide(i), nullptr);
        EXPECT_EQ(systemTextWide(i)[0], 0);
        EXPECT_STREQ(systemTextNarrow(i), "");
    }
    EXPECT_EQ(systemTextWide(114), nullptr);
    EXPECT_EQ(systemTextWide(-1), nullptr);
}

TEST_F(SystemTextTest, EntriesLoseTheirControlCodesAndStayWholeCharacters)
{
    systemTextStore(systemTextTable, 3, u"CPU\uF80D\u0001\uF8FD2\uF8FFhidden");
    EXPECT_EQ(std::u16string(systemTextWide(3)), u"CPU\u0001\n2");
    EXPECT_STREQ(systemTextNarrow(3), "CPU\x01\n2");

    // 1023 three-byte characters: the wide entry keeps them all, the UTF-8 entry keeps the
    // 341 that fit whole in 1023 bytes and its terminator.
    std::u16string wide(1500, u'\u3042');
    systemTextStore(systemTextTable, 4, wide.c_str());
    EXPECT_EQ(std::u16string(systemTextWide(4)).size(), 1023u);
    const std::string narrow = systemTextNarrow(4);
    EXPECT_EQ(narrow.size(), 341u * 3u);
    EXPECT_EQ(narrow.substr(narrow.size() - 3), "\xe3\x81\x82");

    // A surrogate pair that does not fit whole is dropped, never halved.
    std::u16string pairs = std::u16string(1022, u'a') + u"\U0001F600";
    systemTextStore(systemTextTable, 5, pairs.c_str());
    EXPECT_EQ(std::u16string(systemTextWide(5)), std::u16string(1022, u'a'));

    systemTextStore(systemTextTable, 5, nullptr);
    EXPECT_EQ(systemTextWide(5)[0], 0);
}

} // namespace

} // namespace game_main_test
