// The set-up and standby states against the stand-in link server, stepped by hand: the
// link's clock is frozen and moved by the test, so the retry waits are checked to the
// tenth of a second without waiting them out (the HTTP transfers themselves run in real
// time).

#include "kesto/link/LinkClock.h"
#include "kesto/link/LinkHttpData.h"
#include "kesto/link/LinkMainState.h"
#include "platform/SysThread.h"
#include "platform/SysTime.h"

#include "support/LinkServerStandIn.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace link_setup_states_test {

using namespace ux::kesto;

namespace {

class LinkSetupStatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sysTimeTestFreezeMonotonic(9'000'000'000ull);
        KestoSettings settings;
        std::vector<uint8_t> mix, mask;
        ASSERT_TRUE(parseHex(settings.linkKeyMixHex, mix));
        ASSERT_TRUE(parseHex(settings.linkKeyMaskHex, mask));
        server = std::make_unique<standin::LinkServerStandIn>("TBLO", mix, mask.at(0));
        ASSERT_TRUE(server->start());
        server->setTurnInfo("127.0.0.1", 3479, "user", "secret");
        server->setPolling(3);
        context = std::make_unique<LinkContext>();
        LinkTitleServerConfig title;
        ASSERT_TRUE(applyLinkKeySettings(settings, title));
        title.serverUri = "127.0.0.1";
        title.serverPort = server->port();
        title.gameId = "TBLO";
        title.majorVersion = 1;
        LinkClientConfig client;
        client.locationId = 77;
        client.zentikId = "ABCDEFGHIJK";
        ASSERT_EQ(context->linkServer.setLinkParam(LinkHttpConfig{}, title, client), 0);
        created = linkNowTicks();
    }
    void TearDown() override
    {
        sysTimeTestReleaseMonotonic();
        context.reset();
        server->stop();
    }

    static void advanceTo(int64_t ticks)
    {
        if (ticks > linkNowTicks())
            sysTimeTestAdvanceMonotonic(uint64_t(ticks - linkNowTicks()) / 10);
    }

    // Step `state` once a real millisecond until `done` holds (at most 5 s); the last result.
    int32_t stepUntil(LinkMainStateBase& state, const std::function<bool(int32_t)>& done)
    {
        int32_t next = state.execute(*context);
        for (int i = 0; i < 5000 && !done(next); ++i) {
            sysSleepMs(1);
            next = state.execute(*context);
        }
        return next;
    }

    std::unique_ptr<standin::LinkServerStandIn> server;
    std::unique_ptr<LinkContext> context;
    int64_t created = 0;
};

TEST_F(LinkSetupStatesTest, SetupRetriesAFailingRequestAfterGrowingWaitsAndThenKnowsTheServerIsDown)
{
    for (int i = 0; i < 6; ++i)
        server->server().queueReply(standin::Reply::status(503));
    LinkMainStateSetup setup;
    int64_t base = created;
    const double waits[] = {2, 2, 4, 8, 15, 15};
    for (size_t attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE(attempt);
        const size_t before = server->server().requestCount();
        advanceTo(base + int64_t(waits[attempt] * kTicksPerSecond) - kTicksPerSecond / 10);
        setup.execute(*context);
        sysSleepMs(20);
        EXPECT_EQ(server->server().requestCount(), before) << "went out early";
        advanceTo(base + int64_t(waits[attempt] * kTicksPerSecond));
        stepUntil(setup, [&](int32_t) { return setup.getPhase() == LinkMainStateSetup::kRequestTurnInfo &&
                                               server->server().requestCount() > before; });
        EXPECT_EQ(server->server().requestCount(), before + 1);
        EXPECT_EQ(context->lastRequestTime, linkNowTicks());
        base = linkNowTicks();
        EXPECT_EQ(context->serverStatusKnown, attempt >= 4 ? 1 : 0);
        // The fourth failure is reported on the very next turn, not after the next wait.
        if (attempt == 3) {
            EXPECT_EQ(setup.nextTurnTicks(*context, base), base + kLinkPollTicks);
        }
        setup.execute(*context);
        EXPECT_EQ(context->serverStatusKnown, attempt >= 3 ? 1 : 0) << "known only after four failures";
        // Then nothing is due before the next retry.
        const double nextWait = waits[attempt + 1 < 6 ? attempt + 1 : 5];
        EXPECT_EQ(setup.nextTurnTicks(*context, base), base + int64_t(nextWait * kTicksPerSecond));
    }
    EXPECT_EQ(server->server().requests().at(0).path, "/api/turninfo");
    EXPECT_EQ(context->serverAvailable, 0);
}

TEST_F(LinkSetupStatesTest, SetupTakesTheRelayAndMatchSettingsThenStandsByUnendedWithoutANatCheck)
{
    LinkMainStateSetup setup;
    advanceTo(created + 2 * kTicksPerSecond);
    stepUntil(setup, [&](int32_t) { return setup.getPhase() == LinkMainStateSetup::kRequestMatchSetting; });
    EXPECT_EQ(context->turnServerHost, "127.0.0.1");
    EXPECT_EQ(context->turnServerPort, "3479");
    EXPECT_EQ(context->turnUserName, "user");
    EXPECT_EQ(context->turnPassword, "secret");
    ASSERT_TRUE(context->turnServerAddress);
    EXPECT_EQ(context->turnServerAddress->toString(), "127.0.0.1:3479");

    // The match settings follow no sooner than 2 s after the answer.
    setup.execute(*context);
    EXPECT_EQ(setup.getPhase(), LinkMainStateSetup::kRequestMatchSetting);
    advanceTo(context->lastRequestTime + 2 * kTicksPerSecond);
    // No NAT checker: the check cannot start, and the link stands by without being ended.
    const int32_t next = stepUntil(setup, [](int32_t id) { return id != kStateSetup; });
    EXPECT_EQ(next, kStateStandby);
    EXPECT_EQ(context->matchSetting.polling, 3);
    EXPECT_EQ(context->ended, 0);
    const auto requests = server->server().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, "/api/config");
    EXPECT_NE(requests[1].frame.payload.find("\"system\""), std::string::npos);
    EXPECT_NE(requests[1].frame.payload.find("\"client\""), std::string::npos);
}

TEST_F(LinkSetupStatesTest, SetupTreatsARelayAnswerThatIsNoObjectAsAFailedRequest)
{
    server->server().queueReply(standin::Reply::frame("[1,2]"));
    LinkMainStateSetup setup;
    advanceTo(created + 2 * kTicksPerSecond);
    stepUntil(setup, [&](int32_t) { return server->server().requestCount() == 1 &&
                                           setup.getPhase() == LinkMainStateSetup::kRequestTurnInfo; });
    EXPECT_EQ(setup.getRetryCount(), 1);
    EXPECT_FALSE(context->turnServerAddress);
}

TEST_F(LinkSetupStatesTest, StandbyChecksTheServerAtOnceThenEveryFiveMinutesAndBacksOffOnFailure)
{
    LinkMainStateStandby standby;
    advanceTo(created + kTicksPerMs);
    stepUntil(standby, [&](int32_t) { return context->serverStatusKnown == 1; });
    EXPECT_EQ(context->serverAvailable, 1);
    EXPECT_EQ(context->nextServerCheckTime, linkNowTicks() + 300 * kTicksPerSecond);
    EXPECT_EQ(server->server().requests().at(0).path, "/api/alive");
    // Standing by, the next check is the only thing the state waits for.
    EXPECT_EQ(standby.nextTurnTicks(*context, linkNowTicks()), context->nextServerCheckTime + 1);

    // Failures: 2, 4, 8, 15, 15 s after each, the index never reset by the success before.
    // Each check goes out on the first turn the state asks for, and not at its exact time.
    const int64_t waits[] = {2, 4, 8, 15, 15};
    for (int64_t wait : waits) {
        SCOPED_TRACE(wait);
        server->server().queueReply(standin::Reply::resultCodeOnly(3));
        advanceTo(context->nextServerCheckTime);
        standby.execute(*context);
        EXPECT_EQ(standby.getPhase(), LinkMainStateStandby::kIdle) << "checked before its time had passed";
        EXPECT_EQ(standby.nextTurnTicks(*context, linkNowTicks()), context->nextServerCheckTime + 1);
        sysTimeTestAdvanceMonotonic(1);  // the clock's smallest step
        const size_t before = server->server().requestCount();
        standby.execute(*context);
        EXPECT_EQ(standby.getPhase(), LinkMainStateStandby::kSendCheckServer) << "the turn asked for was too early";
        // The check on its way is polled.
        EXPECT_EQ(standby.nextTurnTicks(*context, linkNowTicks()), linkNowTicks() + kLinkPollTicks);
        stepUntil(standby, [&](int32_t) { return server->server().requestCount() > before &&
                                                 standby.getPhase() == LinkMainStateStandby::kIdle; });
        EXPECT_EQ(context->serverAvailable, 0);
        EXPECT_EQ(context->nextServerCheckTime, linkNowTicks() + wait * kTicksPerSecond);
        EXPECT_EQ(standby.nextTurnTicks(*context, linkNowTicks()), context->nextServerCheckTime + 1);
    }
}

TEST_F(LinkSetupStatesTest, AStartDuringAServerCheckCancelsItAndClearsTheLastMatch)
{
    server->server().queueReply(standin::Reply::stall());
    context->memberCount = 2;
    context->matched = 1;
    context->host = 1;
    LinkMainStateStandby standby;
    advanceTo(created + kTicksPerMs);
    standby.execute(*context);
    // The check goes out and the server sits on it.
    stepUntil(standby, [&](int32_t) { return server->server().requestCount() == 1; });
    ASSERT_EQ(server->server().requestCount(), 1u);
    ASSERT_EQ(standby.getPhase(), LinkMainStateStandby::kRecvCheckServer);
    standby.notify(kCommandEnd);
    EXPECT_EQ(standby.execute(*context), kStateStandby);
    standby.notify(kCommandStart);
    // A start is taken on the next turn, whatever the check's timer says.
    EXPECT_EQ(standby.nextTurnTicks(*context, linkNowTicks()), linkNowTicks() + kLinkPollTicks);
    EXPECT_EQ(standby.execute(*context), kStateMatchingAllocate);
    EXPECT_EQ(context->memberCount, 0);
    EXPECT_EQ(context->matched, 0);
    EXPECT_EQ(context->host, 1);
    // The slot is free again for the matching states.
    std::string answer;
    EXPECT_EQ(context->linkServer.getTurnServerInfo(0, &answer), 0);
    context->linkServer.clearRequest(0);
}

} // namespace

} // namespace link_setup_states_test
