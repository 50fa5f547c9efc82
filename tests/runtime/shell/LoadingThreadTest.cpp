#include "support/VynFolderFixture.h"
#include "support/FlitmarkTestAllocator.h"
#include "support/HeadlessGraphics.h"
#include "support/UiDrawEnvironment.h"

#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/Graphic.h"
#include "platform/SysThread.h"
#include "platform/SysTime.h"
#include "platform/vyn/Vyn.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "support/SdlKeyEvent.h"
#include "runtime/shell/FrameLoop.h"
#include "graphic/NowloadingScreen.h"
#include "runtime/SubThread.h"
#include "runtime/shell/SubThreadMainLoop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace loading_thread_test {

namespace {

using Loop = SubThreadMainLoop::ExecuteSubThreadMainLoop;

// [SECTION] Loading screen

// Drop every reference to the shared holder, then the screen.
void releaseLoadingScreen()
{
    bool held = true;
    while (nowloadingHolder) nowloadingRelease(&(held = true));
    NowloadingScreen::destroy();
}

class LoadingScreenTest : public ::testing::Test {
public:
    void SetUp() override { screen = NowloadingScreen::create(); }
    void TearDown() override { releaseLoadingScreen(); }
    NowloadingScreen* screen = nullptr;
};

TEST_F(LoadingScreenTest, TwoBeginsNeedTwoEndsAndTheCountNeverGoesBelowZero)
{
    screen->begin();
    screen->begin();
    EXPECT_EQ(screen->requestCount.load(), 2);
    screen->end();
    EXPECT_TRUE(screen->requested());
    screen->end();
    EXPECT_FALSE(screen->requested());
    screen->end();
    EXPECT_EQ(screen->requestCount.load(), 0);
}

TEST_F(LoadingScreenTest, TheFirstBeginLaysTheCaptionOutAndPlaysInThenLoop)
{
    screen->begin();
    EXPECT_EQ(screen->state, 2);
    EXPECT_FLOAT_EQ(screen->captionY, 1076.0f);
    const float expectedX[NowloadingScreen::kGlyphs] = {1820, 1831, 1841, 1853, 1863, 1872, 1881, 1889, 1897, 1907};
    for (int i = 0; i < NowloadingScreen::kGlyphs; ++i) {
        EXPECT_FLOAT_EQ(screen->glyphs[i].x, expectedX[i]);
        EXPECT_FLOAT_EQ(screen->glyphs[i].y, 1012.0f);
        EXPECT_FLOAT_EQ(screen->glyphs[i].scale, 1.0f);
    }
}

// The generated "common/loading.narc" (the tests run where the asset root resolves): "in"
// plays to its end once, then "loop" takes over and never ends.
class LoadingScreenSceneTest : public ::testing::Test {
public:
    void SetUp() override
    {
        FlitmarkTestAllocator::install();
        fileSystemInit();
        screen = NowloadingScreen::create();
    }
    void TearDown() override
    {
        releaseLoadingScreen();
        fileSystemTerm();
    }
    NowloadingScreen* screen = nullptr;
};

TEST_F(LoadingScreenSceneTest, InPlaysToItsEndThenLoopRunsOn)
{
    ASSERT_NE(screen->scenePlayer, nullptr) << "common/loading.narc with scene and layer \"loading\"";
    EXPECT_EQ(screen->drawObject, static_cast<DrawList::Obj*>(screen->scenePlayer));
    const int32_t in = screen->animationId("in");
    const int32_t loop = screen->animationId("loop");
    ASSERT_GE(in, 0);
    ASSERT_GE(loop, 0);
    screen->begin();
    EXPECT_EQ(screen->currentAnimation(), in);
    int steps = 0;
    while (!screen->loopStarted && steps < 600) {
        screen->step();
        ++steps;
    }
    EXPECT_TRUE(screen->loopStarted) << "\"in\" must end";
    EXPECT_GT(steps, 1) << "\"in\" has a length";
    EXPECT_EQ(screen->currentAnimation(), loop);
    for (int i = 0; i < 600; ++i) screen->step();
    EXPECT_EQ(screen->currentAnimation(), loop) << "\"loop\" loops";
    // A second request while shown does not restart the scene.
    screen->begin();
    EXPECT_EQ(screen->currentAnimation(), loop);
}

TEST_F(LoadingScreenTest, TheHolderOpensOneRequestAndTheLastReleaseClosesIt)
{
    bool a = false;
    bool b = false;
    nowloadingAcquire(&a);
    nowloadingAcquire(&a);  // held already: nothing
    nowloadingAcquire(&b);
    ASSERT_NE(nowloadingHolder, nullptr);
    EXPECT_EQ(nowloadingHolder->references, 2);
    EXPECT_EQ(screen->requestCount.load(), 1);
    nowloadingRelease(&a);
    nowloadingRelease(&a);  // not held any more: nothing
    EXPECT_TRUE(screen->requested());
    nowloadingRelease(&b);
    EXPECT_EQ(nowloadingHolder, nullptr);
    EXPECT_FALSE(screen->requested());
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

// The loading screen drawn by the overlay over its white ground: the caption and the blobs
// of the generated scene show at the lower right. The picture is kept in the build folder
// (loading_screen.ppm) for people to look at; it is not compared.
class LoadingScreenPictureTest : public SharedRendererTest {
protected:
    void SetUp() override
    {
        SharedRendererTest::SetUp();
        if (IsSkipped()) return;
        uiDrawEnvironmentUp();
        screen = NowloadingScreen::create();
    }
    void TearDown() override
    {
        releaseLoadingScreen();
        uiDrawEnvironmentDown();
        SharedRendererTest::TearDown();
    }
    NowloadingScreen* screen = nullptr;
};

TEST_F(LoadingScreenPictureTest, TheOverlayShowsTheSceneOnWhite)
{
    ASSERT_NE(screen->scenePlayer, nullptr);
    bool held = false;
    nowloadingAcquire(&held);
    for (int i = 0; i < 40; ++i) screen->step();
    graphic->selectTarget(0, true);
    nowloadingOverlayDraw();
    EXPECT_EQ(headlessPixelAt(200, 200), headlessRgba(255, 255, 255, 255)) << "the white ground";
    // Some ink of the caption (1540..1860 x 982..1054) and a red blob (1360..1408).
    int ink = 0;
    for (int x = 1545; x < 1860; x += 3)
        for (int y = 985; y < 1050; y += 3)
            if ((headlessPixelAt(x, y) & 0xFF) < 128) ++ink;
    EXPECT_GT(ink, 40) << "the caption";
    int red = 0;
    for (int x = 1362; x < 1408; x += 2)
        for (int y = 950; y < 1045; y += 2) {
            const uint32_t p = headlessPixelAt(x, y);
            if ((p & 0xFF) > 200 && ((p >> 8) & 0xFF) < 120 && ((p >> 16) & 0xFF) < 120) ++red;
        }
    EXPECT_GT(red, 20) << "the first blob";
    EXPECT_TRUE(headlessWriteScreenshot("loading_screen.ppm"));
    nowloadingRelease(&held);
}

// [SECTION] Loading-time thread without a device

class LoadingThreadTest : public VynFolderFixture {
public:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        FlitmarkTestAllocator::install();
        fileSystemInit();
        screen = NowloadingScreen::create();
        loop = new Loop;
        subThreadMainLoop.store(loop);
        framePaceReset();
    }
    void TearDown() override
    {
        subThreadMainLoop.store(nullptr);
        delete loop;
        inUpdateSection = false;
        quitRequested = false;
        NowloadingScreen::destroy();
        fileSystemTerm();
        VynFolderFixture::TearDown();
    }
    Loop* loop = nullptr;
    NowloadingScreen* screen = nullptr;
};

TEST_F(LoadingThreadTest, TokensNameRegistryEntriesAndASeventeenthCallIsNotTracked)
{
    uint32_t tokens[16];
    for (uint32_t& token : tokens) {
        token = subThreadEnterBlocking();
        EXPECT_EQ(token - Loop::kTokenMarker < 16u, true);
    }
    EXPECT_EQ(loop->pendingCalls(), 16);
    EXPECT_EQ(loop->mainThreadCalls(), 16);
    EXPECT_EQ(subThreadEnterBlocking(), 0u);
    subThreadLeaveBlocking(0);
    subThreadLeaveBlocking(Loop::kTokenMarker + 16);
    subThreadLeaveBlocking(12345);
    EXPECT_EQ(loop->pendingCalls(), 16);
    for (uint32_t token : tokens) subThreadLeaveBlocking(token);
    subThreadLeaveBlocking(tokens[0]);  // twice: the free entry is left alone
    EXPECT_EQ(loop->pendingCalls(), 0);
    EXPECT_EQ(loop->mainThreadCalls(), 0);
    EXPECT_TRUE(subThreadCallerIsMain());
}

// A file read by another thread never makes the loading-time thread draw.
TEST_F(LoadingThreadTest, AReadThreadsCallDoesNotDraw)
{
    screen->begin();
    inUpdateSection = true;
    std::atomic<bool> mainSeen{true};
    std::thread reader([&] {
        mainSeen = subThreadCallerIsMain();
        const uint32_t token = subThreadEnterBlocking();
        sysSleepMs(60);
        subThreadLeaveBlocking(token);
    });
    reader.join();
    EXPECT_FALSE(mainSeen.load());
    EXPECT_EQ(loop->mainThreadCalls(), 0);
    EXPECT_EQ(loop->loadingFrames(), 0u);
    EXPECT_GT(loop->polls(), 0u);
}

// Nothing requested: the thread only polls while the main thread's call lasts.
TEST_F(LoadingThreadTest, NothingRequestedOnlyPolls)
{
    inUpdateSection = true;
    const uint32_t token = subThreadEnterBlocking();
    sysSleepMs(60);
    subThreadLeaveBlocking(token);
    EXPECT_EQ(loop->loadingFrames(), 0u);
    EXPECT_EQ(loop->idleSteps(), 0u);
    EXPECT_GT(loop->polls(), 0u);
}

// Requested but outside the update section: platform steps only, no frames.
TEST_F(LoadingThreadTest, OutsideTheUpdateSectionOnlyThePlatformIsStepped)
{
    screen->begin();
    inUpdateSection = false;
    const uint32_t token = subThreadEnterBlocking();
    sysSleepMs(60);
    subThreadLeaveBlocking(token);
    EXPECT_EQ(loop->loadingFrames(), 0u);
    EXPECT_GT(loop->idleSteps(), 0u);
}

TEST_F(LoadingThreadTest, ABlockedMainThreadGetsLoadingFramesAndTheScreenSteps)
{
    screen->begin();
    inUpdateSection = true;
    ASSERT_NE(screen->scenePlayer, nullptr);
    const uint32_t token = subThreadEnterBlocking();
    // The screen steps in every loading frame: its "in" runs to the end and "loop" starts.
    for (int i = 0; i < 4000 && !screen->loopStarted; ++i) sysSleepMs(1);
    subThreadLeaveBlocking(token);
    const uint32_t frames = loop->loadingFrames();
    EXPECT_GE(frames, 3u);
    EXPECT_TRUE(screen->loopStarted);
    sysSleepMs(40);
    EXPECT_EQ(loop->loadingFrames(), frames) << "no frame after the main thread went on";
}

// A press reaches the main thread's records once, whatever the loading-time thread's steps
// and polls do while the main thread waits in a file call: taken by the main thread's own
// step before the call (its tasks still to be updated after the call read it), or a tap
// whose latch only the loading-time thread's step took (the main thread's next frame reads
// it). Both with loading frames drawn (in the update section) and with the platform only
// stepped (outside it).
TEST_F(LoadingThreadTest, APressReachesTheMainThreadOnceThoughTheLoadingThreadPolls)
{
    Input::InputPf* input = Input::InputPf::create();
    ASSERT_NE(input, nullptr);
    struct Destroy {
        ~Destroy() { Input::InputPf::destroy(); }
    } destroy;
    const Input::InputPlayerState& p0 = Input::inputPlayerStates[0];
    auto mainFrame = [&] {
        Core_execute();
        input->pollAll();
    };
    auto tap = [] {
        vynHandleSdlEvent(sdlKeyEvent(SDLK_z, true));
        vynHandleSdlEvent(sdlKeyEvent(SDLK_z, false));
    };
    // The main thread waits in a file call until the loading-time thread has stepped twice.
    auto blockedCall = [&](bool updateSection) {
        inUpdateSection = updateSection;
        const uint32_t before = updateSection ? loop->loadingFrames() : loop->idleSteps();
        const uint32_t token = subThreadEnterBlocking();
        for (int i = 0; i < 30000; ++i) {
            const uint32_t now = updateSection ? loop->loadingFrames() : loop->idleSteps();
            if (now >= before + 2) break;
            sysSleepMs(1);
        }
        subThreadLeaveBlocking(token);
        const uint32_t after = updateSection ? loop->loadingFrames() : loop->idleSteps();
        EXPECT_GE(after, before + 2) << "the loading-time thread never stepped";
    };
    screen->begin();
    for (bool updateSection : {true, false}) {
        SCOPED_TRACE(updateSection ? "loading frames" : "platform steps only");
        mainFrame();

        tap();
        mainFrame();
        ASSERT_EQ(p0.trigger, Input::kButtonKey0);
        blockedCall(updateSection);
        EXPECT_EQ(p0.trigger, Input::kButtonKey0) << "the frame's later tasks lost the press";
        mainFrame();
        EXPECT_EQ(p0.trigger, 0u) << "one press seen twice";

        tap();
        blockedCall(updateSection);
        mainFrame();
        EXPECT_EQ(p0.trigger, Input::kButtonKey0) << "the loading-time thread's step took the press";
        mainFrame();
        EXPECT_EQ(p0.held | p0.trigger, 0u);
    }
    inUpdateSection = false;
}

// A test's frozen clock with no sleep hook never brings a loading frame's turn: the loading
// frames of a blocked main thread still come a frame period apart, not one after another on
// the processor (which starved the thread the call was waiting for on a loaded machine).
TEST_F(LoadingThreadTest, OnAStoppedClockLoadingFramesStillComeAFramePeriodApart)
{
    sysTimeTestFreezeMonotonic(1000000000);
    struct Restore {
        ~Restore()
        {
            framePaceReset();
            sysTimeTestReleaseMonotonic();
        }
    } restore;
    ASSERT_TRUE(framePaceStandsStill());
    screen->begin();
    inUpdateSection = true;
    const auto start = std::chrono::steady_clock::now();
    const uint32_t token = subThreadEnterBlocking();
    for (int i = 0; i < 4000 && loop->loadingFrames() < 4; ++i) sysSleepMs(1);
    subThreadLeaveBlocking(token);
    const uint32_t frames = loop->loadingFrames();
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(frames, 4u) << "the blocked main thread gets loading frames";
    // Every frame but the first follows a sleep of 16 ms at least (a busy machine only makes
    // the sleeps longer); one more for the frame that may have begun as the call ended.
    EXPECT_LE(int64_t(frames), elapsedMs / 16 + 2) << elapsedMs << " ms";
}

// The pace's sleep on a stopped clock, which a test can hold for as long as it likes: a held
// sleep returns only once released, then moves the clock to its deadline.
struct HeldPaceSleep {
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline bool hold = false;
    static inline bool holding = false;  // a sleep is being held now
    static void sleepUntil(uint64_t us)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (hold) {
            holding = true;
            changed.notify_all();
            changed.wait(lock, [] { return !hold; });
            holding = false;
        }
        const uint64_t now = sysMonotonicUs();
        if (us > now) sysTimeTestAdvanceMonotonic(us - now);
    }
    static void setHold(bool on)
    {
        std::lock_guard<std::mutex> lock(mutex);
        hold = on;
        changed.notify_all();
    }
};

// A loading frame is drawn only once it is due, and the loading-time thread waits for that
// outside its locks: a call the main thread ends before then draws nothing, and its end does
// not wait for the loading-time thread. Here that wait is held as long as the test likes. A
// loading frame drawn at once paced itself under the frame lock, and the call's end waited
// for that pace step (most of a second over a set-up's few dozen small file calls).
TEST_F(LoadingThreadTest, ACallEndedBeforeALoadingFrameIsDueNeitherDrawsNorWaits)
{
    sysTimeTestFreezeMonotonic(1000000000);
    framePaceSetSleepForTest(&HeldPaceSleep::sleepUntil);
    struct Restore {
        ~Restore()
        {
            HeldPaceSleep::setHold(false);
            framePaceSetSleepForTest(nullptr);
            framePaceReset();
            sysTimeTestReleaseMonotonic();
        }
    } restore;
    // A frame of the main thread's starts the schedule: the next one is due a period later.
    framePace(0, 0);
    screen->begin();
    inUpdateSection = true;
    HeldPaceSleep::setHold(true);
    const uint32_t token = subThreadEnterBlocking();
    {
        std::unique_lock<std::mutex> lock(HeldPaceSleep::mutex);
        ASSERT_TRUE(HeldPaceSleep::changed.wait_for(lock, std::chrono::seconds(60), [] { return HeldPaceSleep::holding; }))
            << "the loading-time thread never waited for its frame";
    }
    // Bounded only against a hang: a call's end that waits for the loading-time thread would
    // wait here for ever.
    std::atomic<bool> ended{false};
    std::atomic<bool> released{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 10000 && !ended.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!ended.load()) {
            released.store(true);
            HeldPaceSleep::setHold(false);
        }
    });
    subThreadLeaveBlocking(token);
    ended.store(true);
    watchdog.join();
    EXPECT_FALSE(released.load()) << "the call's end waited for the loading-time thread";
    HeldPaceSleep::setHold(false);
    // The frame is due now, but the main thread is no longer blocked.
    for (int i = 0; i < 2000 && loop->pendingCalls() > 0; ++i) sysSleepMs(1);
    sysSleepMs(20);
    EXPECT_EQ(loop->loadingFrames(), 0u) << "a loading frame for a call that had ended";
}

TEST_F(LoadingThreadTest, AQuitRequestEndsTheLoopEvenWithCallsPending)
{
    screen->begin();
    inUpdateSection = true;
    quitRequested = true;
    const uint32_t token = subThreadEnterBlocking();
    for (int i = 0; i < 2000 && !loop->exited(); ++i) sysSleepMs(1);
    EXPECT_TRUE(loop->exited());
    subThreadLeaveBlocking(token);
}

// [SECTION] With the device

// A blocked main thread keeps the screen presented at the frame pace by the loading-time
// thread, which holds the GL context only while the main thread is blocked.
class LoadingThreadDeviceTest : public VynFolderFixture {
public:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        headlessSelectOffscreenDriver();
        std::string reason;
        if (!headlessOpenDevice(&reason)) HEADLESS_GL_UNAVAILABLE(reason);
        ASSERT_NE(Graphic::create(), nullptr);
        presents = 0;
        firstPresentUs = 0;
        lastPresentUs = 0;
        Graphic::setWaitFrameHook([](int mode, int flag) {
            const uint64_t now = sysMonotonicUs();
            if (presents.fetch_add(1) == 0) firstPresentUs = now;
            lastPresentUs = now;
            framePace(mode, flag);
        });
        framePaceReset();
        screen = NowloadingScreen::create();
    }
    void TearDown() override
    {
        subThreadMainLoop.store(nullptr);
        delete loop;
        inUpdateSection = false;
        NowloadingScreen::destroy();
        Graphic::setWaitFrameHook(nullptr);
        Graphic::destroy();
        headlessCloseDevice();
        VynFolderFixture::TearDown();
    }
    static std::atomic<int> presents;
    // When the first and the latest present began (the monotonic clock, microseconds).
    static std::atomic<uint64_t> firstPresentUs;
    static std::atomic<uint64_t> lastPresentUs;
    Loop* loop = nullptr;
    NowloadingScreen* screen = nullptr;
};
std::atomic<int> LoadingThreadDeviceTest::presents{0};
std::atomic<uint64_t> LoadingThreadDeviceTest::firstPresentUs{0};
std::atomic<uint64_t> LoadingThreadDeviceTest::lastPresentUs{0};

TEST_F(LoadingThreadDeviceTest, ABlockedMainThreadKeepsPresentsAtPace)
{
    loop = new Loop;
    subThreadMainLoop.store(loop);
    screen->begin();
    inUpdateSection = true;
    const uint32_t token = subThreadEnterBlocking();
    // The main thread stays blocked until the loading-time thread has presented a number of
    // frames. How soon they come depends on the machine (the software renderer compiles its
    // shaders on the first frame, and a loaded machine hands out its cores late), so the
    // wait is bounded only against a hang; what must hold is that they come at all, and
    // never faster than the frame pace.
    constexpr int kFrames = 10;
    for (int waited = 0; waited < 60000 && presents.load() < kFrames; ++waited) sysSleepMs(1);
    subThreadLeaveBlocking(token);
    const int during = presents.load();
    ASSERT_GE(during, kFrames) << "the loading-time thread stopped presenting";
    EXPECT_EQ(static_cast<int>(loop->loadingFrames()), during);
    // Each present but the last waited out its frame's deadline, and a deadline is never
    // earlier than a period after the one before (less the pace's 100 us step).
    const double periodUs = static_cast<double>(kFramePeriodUnits) * 1000.0 / 4096.0;
    const uint64_t spanUs = lastPresentUs.load() - firstPresentUs.load();
    EXPECT_GE(static_cast<double>(spanUs), (during - 1) * periodUs - 200.0)
        << during << " presents in " << spanUs << " us";

    // The context is the main thread's again: it draws and presents.
    graphic->beginFrame();
    graphic->selectTarget(0, true);
    graphic->present(0);
    EXPECT_EQ(presents.load(), during + 1);
    EXPECT_EQ(headlessGlError(), 0u);
}

// A main thread that blocks while holding the renderer's lock gets no loading frames, and
// neither thread waits for the other for ever.
TEST_F(LoadingThreadDeviceTest, BlockingUnderTheRenderersLockDoesNotDeadlock)
{
    loop = new Loop;
    subThreadMainLoop.store(loop);
    screen->begin();
    inUpdateSection = true;
    graphic->lock();
    const uint32_t token = subThreadEnterBlocking();
    sysSleepMs(80);
    subThreadLeaveBlocking(token);
    graphic->unlock();
    EXPECT_EQ(loop->loadingFrames(), 0u);
    graphic->beginFrame();
    graphic->present(0);
    EXPECT_EQ(headlessGlError(), 0u);
}

} // namespace

} // namespace loading_thread_test
