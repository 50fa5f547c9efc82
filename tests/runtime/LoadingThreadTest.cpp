/*
 * Checks the loading screen's request counting and the loading-time thread that keeps the screen
 * moving while the main thread is blocked. A test brackets a simulated blocking call with
 * subThreadEnterBlocking and subThreadLeaveBlocking, sleeps in between, and then reads the loop's
 * counters for polls, idle steps and loading frames. Loading frames need three things together: a
 * pending call from the main thread, a requested screen and inUpdateSection set. The loop is
 * reached through the global subThreadMainLoop, so fixtures publish it after construction and
 * withdraw it before deletion. The last group repeats this with a real graphics device and counts
 * presents.
 */
#include "SaveDataTestSupport.h"
#include "support/HeadlessGraphics.h"

#include "graphic/Graphic.h"
#include "platform/SysThread.h"
#include "runtime/FrameLoop.h"
#include "runtime/Nowloading.h"
#include "runtime/SubThread.h"
#include "runtime/SubThreadMainLoop.h"

#include <atomic>
#include <thread>

namespace {

using Loop = SubThreadMainLoop::ExecuteSubThreadMainLoop;

// [SECTION] Loading screen

class LoadingScreenTest : public ::testing::Test {
public:
    void SetUp() override { screen = NowloadingScreen::create(); }
    void TearDown() override
    {
        // Drops references a failed test may have left behind. A release clears the flag it is
        // given and ignores a flag that is false, so the flag is set to true again on each pass
        // until the holder is gone.
        bool held = true;
        while (nowloadingHolder) nowloadingRelease(&(held = true));
        NowloadingScreen::destroy();
    }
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
    // One end too many. The count has to stay at 0, or the next begin would bring it to 0 instead
    // of 1 and the screen would not show.
    screen->end();
    EXPECT_EQ(screen->requestCount.load(), 0);
}

TEST_F(LoadingScreenTest, TheFirstBeginLaysTheCaptionOutAndPlaysInThenLoop)
{
    screen->begin();
    EXPECT_EQ(screen->state, 2);
    EXPECT_FLOAT_EQ(screen->captionY, 1076.0f);
    // The glyphs sit at uneven steps, 8 to 12 apart, so the positions are listed one by one.
    const float expectedX[NowloadingScreen::kGlyphs] = {1820, 1831, 1841, 1853, 1863, 1872, 1881, 1889, 1897, 1907};
    for (int i = 0; i < NowloadingScreen::kGlyphs; ++i) {
        EXPECT_FLOAT_EQ(screen->glyphs[i].x, expectedX[i]);
        EXPECT_FLOAT_EQ(screen->glyphs[i].y, 1012.0f);
        EXPECT_FLOAT_EQ(screen->glyphs[i].scale, 1.0f);
    }
    EXPECT_EQ(screen->scenePlayer.currentAnimation(), NowloadingScenePlayer::kAnimationIn);
    EXPECT_FALSE(screen->loopStarted);
    // The first step after begin switches from the opening animation to the loop; the second
    // checks that the loop then stays.
    screen->step();
    EXPECT_TRUE(screen->loopStarted);
    EXPECT_EQ(screen->scenePlayer.currentAnimation(), NowloadingScenePlayer::kAnimationLoop);
    screen->step();
    EXPECT_EQ(screen->scenePlayer.currentAnimation(), NowloadingScenePlayer::kAnimationLoop);
}

TEST_F(LoadingScreenTest, TheHolderOpensOneRequestAndTheLastReleaseClosesIt)
{
    // Each flag records whether its owner holds a reference. Two acquires through a and one
    // through b therefore make two references, yet the screen sees a single request.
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

// [SECTION] Loading-time thread without a device

class LoadingThreadTest : public SaveDataFolderTest {
public:
    void SetUp() override
    {
        SaveDataFolderTest::SetUp();
        screen = NowloadingScreen::create();
        loop = new Loop;
        // The blocking calls find the loop through this pointer, so it is stored once the loop is
        // fully constructed.
        subThreadMainLoop.store(loop);
        framePaceReset();
    }
    void TearDown() override
    {
        // Withdrawn before the delete, so that a blocking call cannot pick up a loop that is being
        // destroyed. The two flags below are globals and would carry over into the next test.
        subThreadMainLoop.store(nullptr);
        delete loop;
        inUpdateSection = false;
        quitRequested = false;
        NowloadingScreen::destroy();
        SaveDataFolderTest::TearDown();
    }
    Loop* loop = nullptr;
    NowloadingScreen* screen = nullptr;
};

TEST_F(LoadingThreadTest, TokensNameRegistryEntriesAndASeventeenthCallIsNotTracked)
{
    uint32_t tokens[16];
    for (uint32_t& token : tokens) {
        token = subThreadEnterBlocking();
        // A token is the marker plus an entry index from 0 to 15. The subtraction is unsigned, so
        // a token below the marker wraps to a huge value and the one comparison checks both
        // bounds.
        EXPECT_EQ(token - Loop::kTokenMarker < 16u, true);
    }
    EXPECT_EQ(loop->pendingCalls(), 16);
    EXPECT_EQ(loop->mainThreadCalls(), 16);
    // All 16 entries are taken, so the call gets token 0 and is not counted. Leaving with 0, with
    // the index just past the end or with an unrelated number must not free someone else's entry.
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
    // Screen requested and update section set: the one condition lacking is a blocked main thread.
    // Waiting in join does not count as that, since the main thread registered no call of its own.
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
    // The update section is open, so it is the absent request alone that holds back both frames
    // and idle steps.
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
    const uint32_t token = subThreadEnterBlocking();
    // Waits for the third frame rather than for a fixed time, so a slow machine does not fail the
    // test; the 2000 rounds keep it from hanging if no frames come.
    for (int i = 0; i < 2000 && loop->loadingFrames() < 3; ++i) sysSleepMs(1);
    subThreadLeaveBlocking(token);
    // Read after the leave call. The same number 40 ms later shows that drawing had already
    // stopped when the call returned.
    const uint32_t frames = loop->loadingFrames();
    EXPECT_GE(frames, 3u);
    EXPECT_TRUE(screen->loopStarted);
    sysSleepMs(40);
    EXPECT_EQ(loop->loadingFrames(), frames) << "no frame after the main thread went on";
}

TEST_F(LoadingThreadTest, AQuitRequestEndsTheLoopEvenWithCallsPending)
{
    screen->begin();
    inUpdateSection = true;
    // Set before the blocking call, so the thread finds the quit request while an entry is still
    // pending. The leave call afterwards must still return although the thread's loop has ended.
    quitRequested = true;
    const uint32_t token = subThreadEnterBlocking();
    for (int i = 0; i < 2000 && !loop->exited(); ++i) sysSleepMs(1);
    EXPECT_TRUE(loop->exited());
    subThreadLeaveBlocking(token);
}

// [SECTION] With the device

// The main thread blocked for 300 ms keeps the screen presented at the frame pace by the
// loading-time thread, which holds the GL context only while the main thread is blocked.
class LoadingThreadDeviceTest : public SaveDataFolderTest {
public:
    void SetUp() override
    {
        SaveDataFolderTest::SetUp();
        headlessSelectOffscreenDriver();
        std::string reason;
        if (!headlessOpenDevice(&reason)) HEADLESS_GL_UNAVAILABLE(reason);
        ASSERT_NE(Graphic::create(), nullptr);
        presents = 0;
        // Counts the present, then paces as usual. Without framePace the frames would run
        // unthrottled and the count would say nothing about the pace. The counter is static, so
        // the lambda needs no capture.
        Graphic::setWaitFrameHook([](int mode, int flag) {
            presents.fetch_add(1);
            framePace(mode, flag);
        });
        framePaceReset();
        screen = NowloadingScreen::create();
    }
    void TearDown() override
    {
        // The loop goes first, because its thread uses the screen and the renderer destroyed
        // below. Deleting a null loop is harmless when setup stopped before a test made one.
        subThreadMainLoop.store(nullptr);
        delete loop;
        inUpdateSection = false;
        NowloadingScreen::destroy();
        Graphic::setWaitFrameHook(nullptr);
        Graphic::destroy();
        headlessCloseDevice();
        SaveDataFolderTest::TearDown();
    }
    // Atomic because the hook runs on whichever thread presents, the loading-time thread or the
    // main one.
    static std::atomic<int> presents;
    Loop* loop = nullptr;
    NowloadingScreen* screen = nullptr;
};
std::atomic<int> LoadingThreadDeviceTest::presents{0};

TEST_F(LoadingThreadDeviceTest, ABlockedMainThreadKeepsPresentsAtPace)
{
    loop = new Loop;
    subThreadMainLoop.store(loop);
    screen->begin();
    inUpdateSection = true;
    const uint32_t token = subThreadEnterBlocking();
    sysSleepMs(300);
    subThreadLeaveBlocking(token);
    const int during = presents.load();
    // About 18 at 60 a second; the bound only says the frames kept coming.
    EXPECT_GE(during, 5);
    // Equal counts mean that the presents during the block all came from the loading-time thread.
    EXPECT_EQ(static_cast<int>(loop->loadingFrames()), during);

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
    // Held across the whole blocking call, so the loading-time thread cannot get the renderer. It
    // has to give up its frame instead of waiting, since the main thread may in turn wait for it
    // when leaving.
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
