#include "runtime/SceneId.h"
#include "support/HeadlessGraphics.h"
#include "graphic/Graphic.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "runtime/Scene.h"
#include "support/RecordingNetworkManager.h"
#include "platform/SysTime.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <ftw.h>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

namespace frame_loop_test {

namespace {

// [SECTION] Pacing

// The pace step's waits move the frozen clock to their target. The first wait of a step
// (the sleep) wakes `latencyUs` late, once also `stallOnceUs` later; the waits after it
// (waiting out the rest) end `restLateUs` late.
struct FakeSleep {
    static inline std::vector<uint64_t> sleeps;  // targets, as monotonic microseconds
    static inline uint64_t latencyUs = 0;
    static inline uint64_t stallOnceUs = 0;
    static inline uint64_t restLateUs = 0;
    static void sleepUntil(uint64_t us)
    {
        uint64_t late = restLateUs;
        if (sleeps.empty()) late = latencyUs + std::exchange(stallOnceUs, 0);
        sleeps.push_back(us);
        const uint64_t now = sysMonotonicUs();
        sysTimeTestAdvanceMonotonic((us > now ? us - now : 0) + late);
    }
};

class PacingTest : public ::testing::Test {
protected:
    static constexpr uint64_t kStart = 1000000000;

    void SetUp() override
    {
        sysTimeTestFreezeMonotonic(kStart);
        FakeSleep::sleeps.clear();
        FakeSleep::latencyUs = 0;
        FakeSleep::stallOnceUs = 0;
        FakeSleep::restLateUs = 0;
        framePaceSetSleepForTest(&FakeSleep::sleepUntil);
        framePaceReset();
    }
    void TearDown() override
    {
        framePaceSetSleepForTest(nullptr);
        framePaceReset();
        sysTimeTestReleaseMonotonic();
    }

    // A frame of `workUs` of update and draw, then its pace step; the pace step's end.
    uint64_t frame(uint64_t workUs)
    {
        sysTimeTestAdvanceMonotonic(workUs);
        FakeSleep::sleeps.clear();
        framePace(0, 0);
        return sysMonotonicUs();
    }

    // Where the schedule started at `origin` puts the end of frame k: k periods of
    // 68266/4096 ms (16666.50390625 us) on, rounded up to a whole microsecond.
    static uint64_t onSchedule(uint64_t origin, uint64_t k) { return origin + (k * 68266000 + 4095) / 4096; }
};

TEST_F(PacingTest, EarlyFramesEndOnAnAbsoluteSchedule)
{
    // The first pace step starts the schedule: it ends one period on, having slept to
    // 200 us before the deadline and waited out the rest.
    EXPECT_EQ(frame(0), onSchedule(kStart, 1));
    EXPECT_EQ(FakeSleep::sleeps, (std::vector<uint64_t>{onSchedule(kStart, 1) - 200, onSchedule(kStart, 1)}));

    // Whatever an early frame's work, it ends where the schedule says: the fractions of a
    // microsecond in the period add up instead of being dropped frame by frame.
    const uint64_t cases[] = {5000, 0, 999, 1000, 15000, 16466, 16600};
    uint64_t k = 1;
    for (uint64_t work : cases) {
        ++k;
        const uint64_t end = frame(work);
        EXPECT_EQ(end, onSchedule(kStart, k)) << "work " << work << " us";
        EXPECT_EQ(framePaceLastEnd(), end);
        // Only a wait of more than 200 us sleeps first.
        const bool slept = onSchedule(kStart, k) - onSchedule(kStart, k - 1) - work > 200;
        EXPECT_EQ(FakeSleep::sleeps.size(), slept ? 2u : 1u) << "work " << work << " us";
    }
}

TEST_F(PacingTest, LatenessUpToHalfAPeriodKeepsTheScheduleMoreRestartsIt)
{
    // Frame 3 is due at kStart + 49999.51 us; a frame ending `late` us after kStart + 49999
    // is late by late - 0.51 us, and half a period is 8333.25 us.
    const struct {
        uint64_t late;
        bool carried;
    } cases[] = {{1, true}, {3000, true}, {8333, true}, {8334, false}, {40000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.late);
        SetUp();
        frame(0);
        frame(0);
        ASSERT_EQ(framePaceLastEnd(), onSchedule(kStart, 2));
        const uint64_t lateEnd = frame(kStart + 49999 - onSchedule(kStart, 2) + c.late);
        EXPECT_EQ(lateEnd, kStart + 49999 + c.late);
        EXPECT_TRUE(FakeSleep::sleeps.empty()) << "a late frame does not wait";
        if (c.carried) {
            EXPECT_EQ(framePaceLastEnd(), onSchedule(kStart, 3));
            // The next frame makes the time up: it ends where frame 4 was due.
            EXPECT_EQ(frame(0), onSchedule(kStart, 4));
        } else {
            EXPECT_EQ(framePaceLastEnd(), lateEnd);
            // Nothing is caught up: one period after the late frame's end.
            EXPECT_EQ(frame(0), onSchedule(lateEnd, 1));
            EXPECT_EQ(frame(0), onSchedule(lateEnd, 2));
        }
        TearDown();
    }
}

TEST_F(PacingTest, LateWakeUpsAreWaitedOutOrCarried)
{
    frame(0);
    const uint64_t origin = kStart;
    uint64_t k = 1;
    // A sleep that wakes up to 200 us late still ends each frame exactly on time.
    FakeSleep::latencyUs = 180;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(frame(3000), onSchedule(origin, ++k));

    // The margin now covers 180 us and 100 us of headroom (less the microsecond it shrinks
    // each frame): the first wake-up 1.5 ms late ends its frame 1221 us late, and the
    // schedule holds.
    FakeSleep::latencyUs = 1500;
    EXPECT_EQ(frame(3000), onSchedule(origin, ++k) + 1500 - 279);
    EXPECT_EQ(framePaceLastEnd(), onSchedule(origin, k));
    // From then on the sleep ends early enough: wake-ups as late end their frames on time.
    for (int i = 0; i < 60; ++i) ASSERT_EQ(frame(3000), onSchedule(origin, ++k)) << "frame " << i;

    // The margin stops at 2 ms: wake-ups 5 ms late end every frame 3 ms late (the first
    // 3.4 ms, from a margin of 1.6 ms), but the schedule holds: the mean period is exact.
    FakeSleep::latencyUs = 5000;
    const uint64_t first = frame(3000);
    EXPECT_EQ(first, onSchedule(origin, ++k) + 5000 - 1599);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(frame(3000), onSchedule(origin, ++k) + 5000 - 1999) << "frame " << i;
    EXPECT_EQ(framePaceLastEnd(), onSchedule(origin, k));

    // Punctual wake-ups shrink the margin by a microsecond a frame, down to 0.2 ms.
    FakeSleep::latencyUs = 0;
    const struct {
        int frames;  // punctual frames so far
        uint64_t margin;
    } shrinking[] = {{1, 1999}, {2, 1998}, {1000, 1000}, {1799, 201}, {1800, 200}, {1900, 200}};
    int punctual = 0;
    for (const auto& step : shrinking) {
        while (punctual < step.frames) {
            ++punctual;
            ASSERT_EQ(frame(3000), onSchedule(origin, ++k));
        }
        ASSERT_FALSE(FakeSleep::sleeps.empty());
        EXPECT_EQ(FakeSleep::sleeps.front(), onSchedule(origin, k) - step.margin) << "after " << step.frames << " frames";
    }

    // A thread kept from running for over half a period starts the schedule again.
    FakeSleep::stallOnceUs = 10000;
    const uint64_t stalled = frame(3000);
    EXPECT_EQ(stalled, onSchedule(origin, k + 1) - 200 + 10000);
    EXPECT_EQ(framePaceLastEnd(), stalled);
    EXPECT_EQ(frame(3000), onSchedule(stalled, 1));
}

TEST_F(PacingTest, AWaitHeldUpAtTheDeadlineMovesTheScheduleEarlier)
{
    frame(0);
    uint64_t k = 1;
    // Held up by 20 us or less: the frame ends that late and the schedule stays.
    FakeSleep::restLateUs = 20;
    EXPECT_EQ(frame(3000), onSchedule(kStart, ++k) + 20);
    EXPECT_EQ(framePaceLastEnd(), onSchedule(kStart, k));

    // Held up longer: the schedule moves 100 us earlier, and the next frame ends there.
    FakeSleep::restLateUs = 30;
    EXPECT_EQ(frame(3000), onSchedule(kStart, ++k) + 30);
    EXPECT_EQ(framePaceLastEnd(), onSchedule(kStart, k) - 100);
    FakeSleep::restLateUs = 0;
    EXPECT_EQ(frame(3000), onSchedule(kStart, ++k) - 100);

    // Not again within 60 frames of a move, however often the wait is held up.
    FakeSleep::restLateUs = 30;
    for (int i = 2; i < 60; ++i) ASSERT_EQ(frame(3000), onSchedule(kStart, ++k) - 100 + 30) << "frame " << i;
    EXPECT_EQ(framePaceLastEnd(), onSchedule(kStart, k) - 100);
    EXPECT_EQ(frame(3000), onSchedule(kStart, ++k) - 100 + 30);
    EXPECT_EQ(framePaceLastEnd(), onSchedule(kStart, k) - 200);

    // A frame whose work ran past its deadline waited for nothing: late as it is, it moves
    // nothing, and neither does one that sleeps past its deadline.
    FakeSleep::restLateUs = 0;
    for (int i = 0; i < 60; ++i) frame(3000);
    k += 60;
    ASSERT_EQ(framePaceLastEnd(), onSchedule(kStart, k) - 200);
    const uint64_t due = onSchedule(kStart, ++k) - 200;
    const uint64_t pastDue = due + 40 - sysMonotonicUs();
    EXPECT_EQ(frame(pastDue), due + 40);
    EXPECT_EQ(framePaceLastEnd(), onSchedule(kStart, k) - 200);
    FakeSleep::latencyUs = 1000;
    EXPECT_EQ(frame(3000), onSchedule(kStart, ++k) - 200 + 800);
    EXPECT_EQ(framePaceLastEnd(), onSchedule(kStart, k) - 200);
}

TEST_F(PacingTest, OnlyABegunFrameIsPresentedAndPaced)
{
    std::string reason;
    if (!headlessOpenDevice(&reason)) HEADLESS_GL_UNAVAILABLE(reason);
    ASSERT_NE(Graphic::create(), nullptr);
    Graphic::setWaitFrameHook(&framePace);

    // The very first turn: nothing was drawn, so neither a present nor a sleep.
    FrameStart();
    EXPECT_TRUE(FakeSleep::sleeps.empty());
    EXPECT_EQ(frameStartTime, kStart / 1000);

    FrameEnd();  // begins and draws a frame
    EXPECT_TRUE(graphic->isFrameBegun());
    FrameStart();
    EXPECT_FALSE(graphic->isFrameBegun());
    ASSERT_FALSE(FakeSleep::sleeps.empty());
    EXPECT_EQ(frameStartTime, (kStart + 16667) / 1000);

    FakeSleep::sleeps.clear();
    FrameStart();
    EXPECT_TRUE(FakeSleep::sleeps.empty());

    Graphic::setWaitFrameHook(nullptr);
    Graphic::destroy();
    headlessCloseDevice();
}

// [SECTION] Platform step exit conditions

class PlatformStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tumbalo-frame-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = std::string(pattern) + "/";
        VynTest::reset(dir_.c_str());
        quitRequested = false;
        currentSceneId = SceneId::Title;
        matchSettings.sceneKind = SceneKind::Single;
    }
    void TearDown() override
    {
        vynShutdown();
        nftw(dir_.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 8,
             FTW_DEPTH | FTW_PHYS);
        quitRequested = false;
        currentSceneId = kSceneNone;
        matchSettings.sceneKind = SceneKind::Single;
    }

    void restartWith(const std::string& file, const std::string& text)
    {
        std::ofstream(dir_ + file) << text;
        VynTest::reset(dir_.c_str());
    }

    std::string dir_;
};

// Unwatched frames (a cabinet driven headless) sleep through the end of each frame: never
// before their deadline and on the period, with the processor left alone. A watched frame
// wakes a margin (200 us at first, 100 us more than its wake-ups run late) before its
// deadline and waits out the rest on the processor. The two kinds alternate, ten frames at
// a time, on one schedule: what a busy machine charges a thread beyond the time it used (a
// wake-up's cost, a host's steal) falls on both alike, and the typical frame of each (the
// median, which bursts of such charges leave alone) is compared. An unwatched frame that
// waited its end out as a watched one does would spend as much.
TEST(UnwatchedPacing, FramesSleepToTheirDeadlineOnThePeriodWithoutHoldingTheProcessor)
{
    framePaceSetUnwatched(false);
    framePaceReset();
    framePace(0, 0);
    const uint64_t origin = framePaceLastEnd();
    const auto threadCpuUs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
    };
    constexpr int kBatches = 12;
    constexpr int kFrames = 10;
    std::vector<int64_t> frameCpuUs[2];  // watched, unwatched
    for (int b = 0; b < kBatches; ++b) {
        const bool unwatched = b % 2 == 1;
        framePaceSetUnwatched(unwatched);
        for (int k = 0; k < kFrames; ++k) {
            const int64_t cpuStart = threadCpuUs();
            framePace(0, 0);
            frameCpuUs[unwatched].push_back(threadCpuUs() - cpuStart);
            EXPECT_GE(sysMonotonicUs(), framePaceLastEnd()) << "batch " << b << " frame " << k << " ended before its deadline";
        }
    }
    framePaceSetUnwatched(false);
    framePaceReset();
    // On the period, less the schedule's own small moves earlier (100 us at most once a second).
    EXPECT_GE(sysMonotonicUs() - origin, uint64_t(kBatches * kFrames) * 16666 - 2000);
    const auto median = [](std::vector<int64_t> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const int64_t watchedUs = median(frameCpuUs[0]);
    const int64_t unwatchedUs = median(frameCpuUs[1]);
    std::printf("processor time of the median frame: watched %lld us, unwatched %lld us\n",
                static_cast<long long>(watchedUs), static_cast<long long>(unwatchedUs));
    // Half of the least a watched frame waits out on the processor.
    EXPECT_LT(unwatchedUs + 50, watchedUs) << "processor time of the median frame, unwatched against watched";
}

enum class Trigger { None, ExitNeeded, TitleExit };

struct SceneCase {
    int32_t scene;
    int32_t sceneKind;
    Trigger trigger;
    bool quits;
};

TEST_F(PlatformStepTest, ExitRequestsEndTheGameOnlyInIdleScenes)
{
    const SceneCase cases[] = {
        {SceneId::Logo, 0, Trigger::ExitNeeded, true},             {SceneId::Notice, 0, Trigger::ExitNeeded, true},
        {SceneId::Title, 0, Trigger::ExitNeeded, true},            {SceneId::DemoPlay, 0, Trigger::ExitNeeded, true},
        {SceneId::AutoSaveCheck, 0, Trigger::ExitNeeded, false},   {SceneId::MainMenu, 0, Trigger::ExitNeeded, false},
        {SceneId::CharacterSelect, 0, Trigger::ExitNeeded, false}, {SceneId::Match8P, 3, Trigger::ExitNeeded, false},
        {SceneId::Match2P, 0, Trigger::ExitNeeded, false},         {SceneId::Match2P, 2, Trigger::ExitNeeded, false},
        {SceneId::Match2P, 3, Trigger::ExitNeeded, true},          {SceneId::Title, 0, Trigger::TitleExit, true},
        {SceneId::DemoPlay, 0, Trigger::TitleExit, true},          {SceneId::Match2P, 3, Trigger::TitleExit, true},
        {SceneId::MainMenu, 0, Trigger::TitleExit, false},         {SceneId::Match2P, 1, Trigger::TitleExit, false},
        {SceneId::Title, 0, Trigger::None, false},
    };
    for (const SceneCase& c : cases) {
        VynTest::reset(dir_.c_str());
        quitRequested = false;
        currentSceneId = c.scene;
        matchSettings.sceneKind = c.sceneKind;
        if (c.trigger == Trigger::ExitNeeded) VynTest::setExitNeeded(true);
        if (c.trigger == Trigger::TitleExit) VynTest::press(kVynInputTitleExit);
        PlatformStep();
        SCOPED_TRACE("scene " + std::to_string(c.scene) + " kind " + std::to_string(c.sceneKind) + " trigger " +
                     std::to_string(int(c.trigger)));
        EXPECT_EQ(quitRequested, c.quits);
        EXPECT_EQ(vynExitRequested(), c.quits ? VynExit::Quit : VynExit::None);
    }
}

TEST_F(PlatformStepTest, TitleExitIsIgnoredWithAFixedTitleAndOnlyWhenNewlyPressed)
{
    restartWith("cabinet_settings.txt", "fixed_title = 1\n");
    VynTest::press(kVynInputTitleExit);
    PlatformStep();
    EXPECT_FALSE(quitRequested);

    restartWith("cabinet_settings.txt", "fixed_title = 0\n");
    VynTest::press(kVynInputTitleExit);
    currentSceneId = SceneId::MainMenu;  // pressed in a menu: seen by this step only
    PlatformStep();
    EXPECT_FALSE(quitRequested);
    currentSceneId = SceneId::Title;
    PlatformStep();  // still held, no longer newly pressed
    EXPECT_FALSE(quitRequested);
}

TEST_F(PlatformStepTest, ErrorQuitsAndTestSwitchRestartsInAnyScene)
{
    currentSceneId = SceneId::CharacterSelect;
    VynTest::setPlatformError(true);
    PlatformStep();
    EXPECT_TRUE(quitRequested);
    EXPECT_EQ(vynExitRequested(), VynExit::Quit);

    VynTest::reset(dir_.c_str());
    quitRequested = false;
    VynTest::press(kVynInputTest);
    PlatformStep();
    EXPECT_TRUE(quitRequested);
    EXPECT_EQ(vynExitRequested(), VynExit::Restart);
    // The next start is in test mode.
    VynTest::reset(dir_.c_str());
    EXPECT_TRUE(Sequence_isTest());
}

TEST_F(PlatformStepTest, TestModeTestsNoExitCondition)
{
    restartWith("vyn_test_mode", "start in operator test mode\n");
    ASSERT_TRUE(Sequence_isTest());
    VynTest::setPlatformError(true);
    VynTest::setExitNeeded(true);
    VynTest::press(kVynInputTest);
    VynTest::press(kVynInputTitleExit);
    PlatformStep();
    EXPECT_FALSE(quitRequested);
    EXPECT_EQ(vynExitRequested(), VynExit::None);
}

// [SECTION] Network watchdog

class SilentLink final : public BaseMatching {
public:
    bool isSyncFrameReady() override { return ready; }
    bool ready = false;
};

class WatchdogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager_.phase = 1;
        manager_.connectionOpen = 1;
        manager_.connectionKind = NetworkManager::kConnectionLocal;
        manager_.matching = &link_;
        networkManager = &manager_;
        netWatchdogFrames = 0;
    }
    void TearDown() override
    {
        networkManager = nullptr;
        netWatchdogFrames = 0;
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i) frameNetworkStep();
    }

    support::RecordingNetworkManager manager_;
    SilentLink link_;
};

TEST_F(WatchdogTest, AbortsOnTheNineHundredthSilentFrameAndEveryFurtherOne)
{
    frames(899);
    EXPECT_EQ(manager_.abortCalls, 0u);
    EXPECT_EQ(manager_.updateCalls, 899u);
    frames(1);
    EXPECT_EQ(manager_.abortCalls, 1u);
    frames(5);
    EXPECT_EQ(manager_.abortCalls, 6u);

    // Data arrives: the count starts over.
    link_.ready = true;
    frames(1);
    EXPECT_EQ(netWatchdogFrames, 0u);
    link_.ready = false;
    frames(899);
    EXPECT_EQ(manager_.abortCalls, 6u);
}

TEST_F(WatchdogTest, AQueuedResultResetsTheCount)
{
    frames(950);
    const uint32_t aborts = manager_.abortCalls;
    // The result opens the error scene; the switcher is put back afterwards.
    const int32_t nextScene = nextSceneId;
    const SceneSwitchState switchState = sceneSwitchState;
    manager_.freshResults().push(-23, 2);
    nextSceneId = nextScene;
    sceneSwitchState = switchState;
    frames(3);
    EXPECT_EQ(netWatchdogFrames, 0u);
    EXPECT_EQ(manager_.abortCalls, aborts);
    int32_t code = 0, level = 0;
    ASSERT_TRUE(manager_.waitingResult(&code, &level));
    EXPECT_EQ(code, -23);
    EXPECT_EQ(level, 2);
    frames(899);
    EXPECT_EQ(manager_.abortCalls, aborts);
}

// A peer of an internet match that vanishes ends it within 10 s, in whatever state the
// cabinet waits; a local link keeps its 15 s.
TEST_F(WatchdogTest, EachConnectionKindAbortsAtItsOwnSilentFrameLimit)
{
    struct Limit {
        int32_t kind;
        uint32_t frames;
    } limits[] = {
        {NetworkManager::kConnectionLocal, 900},
        {NetworkManager::kConnectionInternet, 600},
    };
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.kind);
        support::RecordingNetworkManager manager;
        networkManager = &manager;
        manager.phase = NetworkManager::kPhaseRunning;
        manager.connectionOpen = 1;
        manager.connectionKind = l.kind;
        manager.matching = &link_;
        netWatchdogFrames = 0;
        frames(static_cast<int>(l.frames) - 1);
        EXPECT_EQ(manager.abortCalls, 0u);
        frames(1);
        EXPECT_EQ(manager.abortCalls, 1u);
    }
}

TEST_F(WatchdogTest, OnlyAnOpenLinkOfALocalOrInternetConnectionIsWatched)
{
    struct Setup {
        int32_t phase;
        uint8_t open;
        int32_t kind;
        bool withMatching;
    } cases[] = {
        {0, 1, NetworkManager::kConnectionLocal, true},     // idle: not even updated
        {1, 0, NetworkManager::kConnectionLocal, true},     // connection closed
        {1, 1, NetworkManager::kConnectionNone, true},      // no connection kind
        {1, 1, NetworkManager::kConnectionLocal, false},    // no matching object
    };
    for (const Setup& c : cases) {
        support::RecordingNetworkManager manager;
        networkManager = &manager;
        manager.phase = c.phase;
        manager.connectionOpen = c.open;
        manager.connectionKind = c.kind;
        manager.matching = c.withMatching ? &link_ : nullptr;
        netWatchdogFrames = 0;
        frames(1000);
        EXPECT_EQ(manager.abortCalls, 0u);
        EXPECT_EQ(netWatchdogFrames, 0u);
        EXPECT_EQ(manager.updateCalls, c.phase == 0 ? 0u : 1000u);
    }
}

} // namespace

} // namespace frame_loop_test
