// The internet connection's sign-in on this platform: the game server answering. A cabinet
// whose game server is not there (nothing listens on its port), one whose server fails the
// check, one whose server answers, one whose last answer was already good, and one with no
// online-service manager at all.

#include "kesto/gs/GsMain.h"
#include "online/AuthenticationInet_Win.h"
#include "online/KestoManager.h"
#include "support/GameServerStandIn.h"
#include "support/KestoTestKeys.h"
#include "support/VynFolderFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace authentication_inet_test {
namespace {

class SignInTest : public VynFolderFixture {
protected:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        ASSERT_TRUE(server.start());
    }
    void TearDown() override
    {
        kestoManager = nullptr;
        server.stop();
        VynFolderFixture::TearDown();
    }
    // The cabinet's game server on `port`.
    void pointAt(uint16_t port)
    {
        writeText("cabinet_settings.txt", "game_server_port = " + std::to_string(port) + "\n");
        restart();
    }
    // Frames (the manager's step, then the connection's) until the sign-in is no longer busy;
    // -1 when it still is after 30 seconds, as long as a loaded machine may take for one
    // request over loopback.
    int framesUntilAnswered(KestoManager& manager, AuthenticationInet_Win& auth)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int frame = 1; std::chrono::steady_clock::now() < giveUp; ++frame) {
            manager.update();
            auth.update();
            if (!auth.isBusy()) return frame;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return -1;
    }
    size_t checksSent() const
    {
        size_t count = 0;
        for (const auto& request : server.requests()) count += request.path.find("alive") != std::string::npos;
        return count;
    }

    standin::GameServerStandIn server{standInKeys(defaultTitleConfig())};
};

} // namespace

TEST_F(SignInTest, TheSignInIsTheGameServerAnswering)
{
    using standin::Reply;
    struct Case {
        const char* name;
        bool serverThere;
        bool failsTheCheck;
        bool answeredBefore;  // the manager's last answer was already good
        bool accepted;
    };
    const Case cases[] = {
        {"no game server listening", false, false, false, false},
        {"the game server fails the check", true, true, false, false},
        {"the game server answers", true, false, false, true},
        {"the last answer was good", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::GameServerStandIn absent{standInKeys(defaultTitleConfig())};
        uint16_t port = server.port();
        if (!c.serverThere) {
            // A port that was just free: nothing listens there.
            ASSERT_TRUE(absent.start());
            port = absent.port();
            absent.stop();
        }
        pointAt(port);
        KestoManager manager;
        manager.requestTimer = -1;  // no periodic request of the manager's own
        manager.update();
        ASSERT_NE(manager.gsClient, nullptr);
        manager.serverOk = c.answeredBefore ? 1 : 0;
        kestoManager = &manager;
        if (c.failsTheCheck) server.queueReply(Reply::status(503));
        const size_t checksBefore = checksSent();

        AuthenticationInet_Win auth;
        auth.beginAuthentication();
        if (c.answeredBefore) {
            EXPECT_FALSE(auth.isBusy()) << "a good last answer is taken at once";
        } else {
            EXPECT_TRUE(auth.isBusy()) << "the game server is asked first";
            EXPECT_FALSE(auth.isSucceeded()) << "nothing is taken before the answer";
            ASSERT_GT(framesUntilAnswered(manager, auth), 0);
        }
        EXPECT_EQ(auth.isSucceeded(), c.accepted);
        if (c.serverThere) {
            EXPECT_EQ(checksSent() - checksBefore, c.answeredBefore ? 0u : 1u);
        }
        kestoManager = nullptr;
    }
}

// The sign-in waits for its own check: another request's failure that comes back first (the
// cabinet's properties refused while the check is still on its way) neither refuses it nor
// ends the wait; the check's good answer then signs in.
TEST_F(SignInTest, AnotherRequestsFailureIsNoAnswerToTheCheck)
{
    using standin::Reply;
    pointAt(server.port());
    // The server holds the check until the test lets it go (at most 30 seconds, so that a
    // failed test still stops the stand-in).
    const auto letCheckGo = std::make_shared<std::atomic<bool>>(false);
    struct LetGoAtTheEnd {
        std::shared_ptr<std::atomic<bool>> flag;
        ~LetGoAtTheEnd() { *flag = true; }
    } letGoAtTheEnd{letCheckGo};
    server.setRouteHandler("/api/server/alive", [letCheckGo](const standin::RecordedRequest&) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!*letCheckGo && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::string("{}");
    });
    KestoManager manager;
    manager.requestTimer = -1;
    manager.update();
    ASSERT_NE(manager.gsClient, nullptr);
    manager.serverOk = 0;
    kestoManager = &manager;

    // The properties go first and are refused; the stand-in answers one request at a time, in
    // the order it reads them.
    server.queueReply(Reply::status(500));
    ASSERT_TRUE(manager.uploadCabinetProperties());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.requestCount() < 1 && std::chrono::steady_clock::now() < giveUp) {
        manager.gsClient->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(server.requestCount(), 1u);

    AuthenticationInet_Win auth;
    auth.beginAuthentication();
    ASSERT_TRUE(auth.isBusy());
    // The refusal comes back and is taken by the manager while the check is held.
    while (!manager.slotFree(KestoManager::kSlotData) && std::chrono::steady_clock::now() < giveUp) {
        manager.update();
        auth.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(manager.slotFree(KestoManager::kSlotData));
    EXPECT_EQ(manager.serverOk, 0) << "the properties were refused";
    EXPECT_TRUE(auth.isBusy()) << "the check has not answered yet";
    EXPECT_FALSE(auth.isSucceeded());

    *letCheckGo = true;
    ASSERT_GT(framesUntilAnswered(manager, auth), 0);
    EXPECT_TRUE(auth.isSucceeded());
    kestoManager = nullptr;
}

TEST_F(SignInTest, WithoutAnOnlineServiceManagerTheSignInIsRefusedAtOnce)
{
    kestoManager = nullptr;
    AuthenticationInet_Win auth;
    EXPECT_TRUE(auth.isSucceeded()) << "nothing was refused before a sign-in";
    auth.beginAuthentication();
    EXPECT_FALSE(auth.isBusy());
    EXPECT_FALSE(auth.isSucceeded());
    auth.abortAuthentication();
    EXPECT_FALSE(auth.isBusy());
}

} // namespace authentication_inet_test
