#include "support/HeadlessGraphics.h"
#include "graphic/Graphic.h"
#include "match/MatchSettings.h"
#include "online/NetworkManager.h"
#include "platform/SysTime.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "runtime/FrameLoop.h"
#include "runtime/Scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ftw.h>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {

// [SECTION] Pacing

// The pace step's sleeps move the frozen clock: a sleep of n us lasts n us plus the
// latency a test chooses.
struct FakeSleep {
    // Static, because the pace step takes a plain function pointer that cannot carry an object.
    // SetUp therefore has to clear what an earlier test left here.
    static inline std::vector<uint64_t> sleeps;
    static inline uint64_t latencyUs = 0;
    static inline uint64_t stallOnceUs = 0;  // added to the next sleep of under 1 ms
    static void sleep(uint64_t us)
    {
        // Records the time asked for, not the time that passes with latency, so tests can check
        // the requests themselves.
        sleeps.push_back(us);
        uint64_t late = latencyUs;
        // The exchange clears the stall as it is used, so it strikes once. The limit of 1000
        // spares the full 1 ms sleeps and picks a shorter one near the end of the wait.
        if (us < 1000 && stallOnceUs) late += std::exchange(stallOnceUs, 0);
        sysTimeTestAdvanceMonotonic(us + late);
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
        framePaceSetSleepForTest(&FakeSleep::sleep);
        framePaceReset();
    }
    void TearDown() override
    {
        // Takes FakeSleep off before the clock is released, so later tests neither sleep through
        // it nor move the clock.
        framePaceSetSleepForTest(nullptr);
        framePaceReset();
        sysTimeTestReleaseMonotonic();
    }

    // A frame of `workUs` of update and draw, then its pace step; the pace step's end.
    uint64_t frame(uint64_t workUs)
    {
        sysTimeTestAdvanceMonotonic(workUs);
        // Cleared for each frame, so `sleeps` afterwards holds just the requests of this pace
        // step.
        FakeSleep::sleeps.clear();
        framePace(0, 0);
        return sysMonotonicUs();
    }
};

TEST_F(PacingTest, EarlyFramesEndOnePeriodAfterThePreviousPaceStep)
{
    // The first pace step measures from itself: it waits a whole period.
    EXPECT_EQ(frame(0), kStart + 16666);
    EXPECT_EQ(FakeSleep::sleeps.front(), 1000u) << "the first sleep is always 1 ms";
    for (uint64_t us : FakeSleep::sleeps) EXPECT_LE(us, 1000u) << "the wait sleeps at most 1 ms at a time";

    // 68266/4096 ms is 16666.5 us: whatever the work, an early frame ends at 16666 us.
    const uint64_t cases[] = {5000, 0, 999, 1000, 15000, 15666};
    uint64_t previous = framePaceLastEnd();
    for (uint64_t work : cases) {
        const uint64_t end = frame(work);
        EXPECT_EQ(end - previous, 16666u) << "work " << work << " us";
        EXPECT_EQ(framePaceLastEnd(), end);
        previous = end;
    }
}

TEST_F(PacingTest, SlowFramesSleepOnceAndCatchNothingUp)
{
    frame(0);
    uint64_t previous = framePaceLastEnd();
    const uint64_t end = frame(40000);
    EXPECT_EQ(FakeSleep::sleeps, std::vector<uint64_t>{1000}) << "only the first sleep";
    // 40000 us of work plus the one 1000 us sleep; the period is long over, so nothing more is
    // waited for.
    EXPECT_EQ(end - previous, 41000u);
    // The next early frame is measured from the slow one's end, not from where it should
    // have ended.
    previous = end;
    EXPECT_EQ(frame(2000) - previous, 16666u);

    // A frame whose work and first sleep just pass the period does not wait either.
    previous = framePaceLastEnd();
    // One microsecond more work than the longest early frame: 15667 + 1000 = 16667 us, already
    // past the period.
    EXPECT_EQ(frame(15667) - previous, 16667u);
    EXPECT_EQ(FakeSleep::sleeps.size(), 1u);
}

TEST_F(PacingTest, WakeUpLatencyIsNotChargedToTheNextFrame)
{
    frame(0);
    FakeSleep::latencyUs = 80;
    const uint64_t first = framePaceLastEnd();
    // The frames' return values are not used here: the clock may stand up to 80 us past the
    // planned end, while framePaceLastEnd keeps the planned one, so small delays do not add up.
    for (int i = 1; i <= 60; ++i) frame(3000);
    // Each pace step ends up to a sleep's latency late, but the period is kept on average.
    EXPECT_EQ(framePaceLastEnd() - first, 60u * 16666u);

    // A thread kept from running for over a millisecond is not caught up later.
    FakeSleep::latencyUs = 0;
    FakeSleep::stallOnceUs = 2500;
    const uint64_t before = framePaceLastEnd();
    // The stall falls on the sleep that should have ended the period, giving 16666 + 2500 = 19166
    // us. This time the real end becomes the base for the next frame, as the check of
    // framePaceLastEnd shows.
    const uint64_t end = frame(3500);
    EXPECT_EQ(framePaceLastEnd(), end);
    EXPECT_EQ(end - before, 16666u + 2500u);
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
    // The clock counts microseconds and frameStartTime milliseconds, hence the division by 1000.
    EXPECT_EQ(frameStartTime, kStart / 1000);

    FrameEnd();  // begins and draws a frame
    EXPECT_TRUE(graphic->isFrameBegun());
    FrameStart();
    EXPECT_FALSE(graphic->isFrameBegun());
    ASSERT_FALSE(FakeSleep::sleeps.empty());
    // The start time is taken after the wait, so it includes the whole period: 1000016666 us gives
    // 1000016 ms.
    EXPECT_EQ(frameStartTime, (kStart + 16666) / 1000);

    FakeSleep::sleeps.clear();
    // No FrameEnd came in between, so there is no begun frame to present and the pace step is not
    // reached.
    FrameStart();
    EXPECT_TRUE(FakeSleep::sleeps.empty());

    // The hook comes off first, then Graphic goes, and the device it was created on is closed
    // last.
    Graphic::setWaitFrameHook(nullptr);
    Graphic::destroy();
    headlessCloseDevice();
}

// [SECTION] Platform step exit conditions

class PlatformStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, not a pointer to a literal, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/tumbalo-frame-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The trailing slash is needed because file names are appended to `dir_` directly.
        dir_ = std::string(pattern) + "/";
        VynTest::reset(dir_.c_str());
        quitRequested = false;
        // Scene 3 is one where an exit request ends the game, so a test that expects no exit from
        // here shows that something else prevented it.
        currentSceneId = 3;
        matchSettings.sceneKind = 0;
    }
    void TearDown() override
    {
        // The platform is shut down before its folder is deleted.
        vynShutdown();
        // FTW_DEPTH visits a folder's contents before the folder itself, as remove only deletes
        // empty folders. FTW_PHYS keeps the walk from following symbolic links out of the tree.
        nftw(dir_.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 8,
             FTW_DEPTH | FTW_PHYS);
        quitRequested = false;
        currentSceneId = kSceneNone;
        matchSettings.sceneKind = 0;
    }

    void restartWith(const std::string& file, const std::string& text)
    {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the reset below starts the platform again and reads it.
        std::ofstream(dir_ + file) << text;
        VynTest::reset(dir_.c_str());
    }

    std::string dir_;
};

enum class Trigger { None, ExitNeeded, TitleExit };

struct SceneCase {
    int32_t scene;
    int32_t sceneKind;
    Trigger trigger;
    bool quits;
};

TEST_F(PlatformStepTest, ExitRequestsEndTheGameOnlyInIdleScenes)
{
    // Scenes 0, 1, 3 and 4 quit with scene kind 0, and scene 9 only with kind 3. Kind 3 alone is
    // not enough, as scene 20 shows. The title exit key follows the same rule in the scenes tried
    // with it.
    const SceneCase cases[] = {
        {0, 0, Trigger::ExitNeeded, true},   {1, 0, Trigger::ExitNeeded, true},
        {3, 0, Trigger::ExitNeeded, true},   {4, 0, Trigger::ExitNeeded, true},
        {2, 0, Trigger::ExitNeeded, false},  {5, 0, Trigger::ExitNeeded, false},
        {7, 0, Trigger::ExitNeeded, false},  {20, 3, Trigger::ExitNeeded, false},
        {9, 0, Trigger::ExitNeeded, false},  {9, 2, Trigger::ExitNeeded, false},
        {9, 3, Trigger::ExitNeeded, true},   {3, 0, Trigger::TitleExit, true},
        {4, 0, Trigger::TitleExit, true},    {9, 3, Trigger::TitleExit, true},
        {5, 0, Trigger::TitleExit, false},   {9, 1, Trigger::TitleExit, false},
        {3, 0, Trigger::None, false},
    };
    for (const SceneCase& c : cases) {
        // Clears the trigger and exit request of the case before, which would otherwise carry over
        // into this one.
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
    // Scene 3 would accept the title exit key, so the setting alone must be what stops it.
    restartWith("cabinet_settings.txt", "fixed_title = 1\n");
    VynTest::press(kVynInputTitleExit);
    PlatformStep();
    EXPECT_FALSE(quitRequested);

    restartWith("cabinet_settings.txt", "fixed_title = 0\n");
    VynTest::press(kVynInputTitleExit);
    currentSceneId = 5;  // pressed in a menu: seen by this step only
    PlatformStep();
    EXPECT_FALSE(quitRequested);
    // Scene 3 would quit on a new press, but the step in scene 5 has used that up; holding the key
    // into an idle scene must not end the game.
    currentSceneId = 3;
    PlatformStep();  // still held, no longer newly pressed
    EXPECT_FALSE(quitRequested);
}

TEST_F(PlatformStepTest, ErrorQuitsAndTestSwitchRestartsInAnyScene)
{
    // Exit requests are ignored in scene 7, so the quit below can only come from the error.
    currentSceneId = 7;
    VynTest::setPlatformError(true);
    PlatformStep();
    EXPECT_TRUE(quitRequested);
    EXPECT_EQ(vynExitRequested(), VynExit::Quit);

    VynTest::reset(dir_.c_str());
    quitRequested = false;
    VynTest::press(kVynInputTest);
    PlatformStep();
    EXPECT_TRUE(quitRequested);
    // quitRequested is set for a quit and a restart alike; only the platform's exit value tells
    // them apart.
    EXPECT_EQ(vynExitRequested(), VynExit::Restart);
    // The next start is in test mode.
    VynTest::reset(dir_.c_str());
    EXPECT_TRUE(Sequence_isTest());
}

TEST_F(PlatformStepTest, TestModeTestsNoExitCondition)
{
    restartWith("vyn_test_mode", "start in operator test mode\n");
    ASSERT_TRUE(Sequence_isTest());
    // Each of these four ends the game in scene 3 outside test mode, so raising them together
    // shows that none is looked at.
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
    // While this is false no frame data has come from the other side, and the watchdog counts the
    // frame as silent.
    bool ready = false;
};

class WatchdogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These four settings together make the link a watched one; OnlyAnOpenLocalLinkIsWatched
        // breaks them one at a time.
        manager_.phase = 1;
        manager_.connectionOpen = 1;
        manager_.connectionKind = NetworkManager::kConnectionLocal;
        manager_.matching = &link_;
        networkManager = &manager_;
        netWatchdogFrames = 0;
    }
    void TearDown() override
    {
        // The global points into this fixture, so it is cleared before the manager is destroyed.
        networkManager = nullptr;
        netWatchdogFrames = 0;
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i) frameNetworkStep();
    }

    NetworkManager manager_;
    SilentLink link_;
};

TEST_F(WatchdogTest, AbortsOnTheNineHundredthSilentFrameAndEveryFurtherOne)
{
    // One frame short of the limit: 899 updates and no abort. Frame 900 aborts, and five more
    // silent frames bring the total to 6, since an abort does not restart the count.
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
    // Frames 900 to 950 have each aborted, 51 calls in all; the test keeps the number to show that
    // it stops growing.
    const uint32_t aborts = manager_.abortCalls;
    manager_.results.push(-23, 2);
    frames(3);
    EXPECT_EQ(netWatchdogFrames, 0u);
    EXPECT_EQ(manager_.abortCalls, aborts);
    int32_t code = 0, level = 0;
    // The step only notices the waiting result and leaves it in the queue, so its code and level
    // are still there for the game to take.
    ASSERT_TRUE(manager_.results.pop(&code, &level));
    EXPECT_EQ(code, -23);
    EXPECT_EQ(level, 2);
    // With the queue empty the count runs again from 0, so 899 silent frames stay below the limit.
    frames(899);
    EXPECT_EQ(manager_.abortCalls, aborts);
}

TEST_F(WatchdogTest, OnlyAnOpenLocalLinkIsWatched)
{
    struct Setup {
        int32_t phase;
        uint8_t open;
        int32_t kind;
        bool withMatching;
    } cases[] = {
        {0, 1, NetworkManager::kConnectionLocal, true},     // idle: not even updated
        {1, 0, NetworkManager::kConnectionLocal, true},     // connection closed
        {1, 1, NetworkManager::kConnectionInternet, true},  // internet link
        {1, 1, NetworkManager::kConnectionLocal, false},    // no matching object
    };
    for (const Setup& c : cases) {
        // Assigned in place, so the counters start from zero while the global pointer stays valid.
        manager_ = NetworkManager{};
        manager_.phase = c.phase;
        manager_.connectionOpen = c.open;
        manager_.connectionKind = c.kind;
        manager_.matching = c.withMatching ? &link_ : nullptr;
        netWatchdogFrames = 0;
        // More than the 900 frames a watched link is given, so a case that was wrongly watched
        // would abort.
        frames(1000);
        EXPECT_EQ(manager_.abortCalls, 0u);
        EXPECT_EQ(netWatchdogFrames, 0u);
        EXPECT_EQ(manager_.updateCalls, c.phase == 0 ? 0u : 1000u);
    }
}

} // namespace
