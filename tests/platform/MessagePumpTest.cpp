// The event pump, the quit message and the quit signals.
#include "support/HeadlessGraphics.h"

#include "platform/MessagePump.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace message_pump_test {

namespace {

// The event queue, the registered handlers and the quit message belong to the process, not to the
// test object. So each test starts with an emptied queue and no quit posted, and takes its own
// handlers out again at the end.
class MessagePumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headlessSelectOffscreenDriver();
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) GTEST_SKIP() << "SDL events unavailable: " << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        platformClearQuit();
    }
    void TearDown() override
    {
        // The user pointers lead to locals of the test body, which are gone by now, so a handler
        // left registered would write through a dead pointer at the next pump. A pair the test
        // already removed itself comes up here a second time.
        for (auto& [handler, user] : registered_) platformRemoveEventHandler(handler, user);
        platformClearQuit();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    void add(PlatformEventHandler handler, void* user)
    {
        // A failed ASSERT leaves only this helper: a refused pair is not recorded for TearDown,
        // and the test body carries on.
        ASSERT_TRUE(platformAddEventHandler(handler, user));
        registered_.push_back({handler, user});
    }
    static void pushUser(int code)
    {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        event.user.code = code;
        // SDL_PushEvent answers 1 when queued, 0 when a filter dropped the event and a negative
        // value on error, hence the exact comparison.
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    std::vector<std::pair<PlatformEventHandler, void*>> registered_;
};

// Records "handler id * 100 + event code" for every user event it sees.
void recordUserEvents(const SDL_Event& event, void* user)
{
    auto* log = static_cast<std::vector<int>*>(user);
    // SDL may queue events of its own, so other types are passed over and the log holds just what
    // the test pushed.
    if (event.type == SDL_USEREVENT) log->push_back(event.user.code);
}

struct Tagged {
    int id;
    std::vector<int>* log;
};

void recordTagged(const SDL_Event& event, void* user)
{
    auto* tagged = static_cast<Tagged*>(user);
    if (event.type == SDL_USEREVENT) tagged->log->push_back(tagged->id * 100 + event.user.code);
}

TEST_F(MessagePumpTest, EveryHandlerSeesEveryEventInRegistrationOrder)
{
    std::vector<int> log;
    Tagged first{1, &log}, second{2, &log};
    add(recordTagged, &first);
    add(recordTagged, &second);
    pushUser(7);
    pushUser(8);

    EXPECT_TRUE(platformPumpMessages());
    // Each event goes to both handlers before the next is taken: 7 gives 107 and 207, then 8 gives
    // 108 and 208. Going handler by handler would give 107, 108, 207, 208.
    EXPECT_EQ(log, (std::vector<int>{107, 207, 108, 208}));
    EXPECT_FALSE(platformQuitPosted());
}

TEST_F(MessagePumpTest, QuitEndsThePumpAndLeavesLaterEventsQueued)
{
    std::vector<int> log;
    add(recordUserEvents, &log);
    pushUser(1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    pushUser(2);

    EXPECT_FALSE(platformPumpMessages());
    EXPECT_TRUE(platformQuitPosted());
    EXPECT_EQ(log, (std::vector<int>{1}));
    // The quit message stays: the loop must not run again.
    EXPECT_FALSE(platformPumpMessages());
    EXPECT_EQ(log, (std::vector<int>{1}));
    // Once the quit is cleared, the pump goes on with the queue where it stopped and delivers the
    // 2 pushed behind the quit event.
    platformClearQuit();
    EXPECT_TRUE(platformPumpMessages());
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST_F(MessagePumpTest, HandlerSlotsAreLimitedAndRegisteredOnce)
{
    // One log more than there are slots. The handler function is the same throughout, so the
    // address of the log is what makes each pair different.
    std::vector<int> logs[kMaxEventHandlers + 1];
    for (int i = 0; i < kMaxEventHandlers; ++i) add(recordUserEvents, &logs[i]);
    // The same pair again takes no second slot; a new one finds none.
    EXPECT_TRUE(platformAddEventHandler(recordUserEvents, &logs[0]));
    EXPECT_FALSE(platformAddEventHandler(recordUserEvents, &logs[kMaxEventHandlers]));

    platformRemoveEventHandler(recordUserEvents, &logs[1]);
    pushUser(5);
    EXPECT_TRUE(platformPumpMessages());
    EXPECT_EQ(logs[0], (std::vector<int>{5}));
    EXPECT_TRUE(logs[1].empty());
    EXPECT_TRUE(logs[kMaxEventHandlers].empty());
    // The freed slot can be used again.
    add(recordUserEvents, &logs[kMaxEventHandlers]);
}

class QuitSignal : public MessagePumpTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuitSignal, PostsTheQuitMessage)
{
    platformInstallQuitSignals();
    // raise returns only after the handler has run on this thread, so the quit can be checked at
    // once. Without an installed handler either signal would end the test program.
    std::raise(GetParam());
    EXPECT_TRUE(platformQuitPosted());
    EXPECT_FALSE(platformPumpMessages());
    platformRemoveQuitSignals();
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGINT, SIGTERM));

TEST_F(MessagePumpTest, RemovedSignalHandlersAreThePreviousOnes)
{
    struct sigaction before {};
    // With a null new action, sigaction only reads the current one.
    sigaction(SIGTERM, nullptr, &before);
    platformInstallQuitSignals();
    platformRemoveQuitSignals();
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(before.sa_handler, after.sa_handler);
}

} // namespace

} // namespace message_pump_test
