// MatchingAllocate against the coturn relay: failed allocations in a row lower the
// server's availability after the fourth, a success raises it again and fills in the
// addresses this machine reports.

#include "LinkEndpoint.h"

#include "kesto/link/LinkMainState.h"

#include "support/TurnServerFixture.h"

#include <gtest/gtest.h>

namespace link_allocate_state_test {

using namespace ux::kesto;
using support::TurnServerFixture;

namespace {

TEST(LinkAllocateStateTest, FourFailuresLowerTheServerStateAndASuccessRaisesIt)
{
    TurnServerFixture relay;
    ASSERT_TRUE(relay.start()) << relay.failure();
    auto udp = LinkEndpoint::open();
    ASSERT_TRUE(udp->isOpen());
    LinkContext context;
    context.sender = std::make_shared<LinkSend>(udp, linkNowTicks());
    context.receiver = std::make_shared<LinkReceiveThread>(udp, linkNowTicks(), nullptr, nullptr, nullptr);
    context.turn = std::make_shared<TurnPacketProcessor>(
        [&](const std::shared_ptr<SendPacket>& packet) { context.sender->send(packet, 0); });
    LinkPacketDispatcher dispatcher;
    auto turn = context.turn;
    dispatcher.addHandler([turn](const ReceivePacketPtr& packet) { return turn->recvPacket(packet); });
    ASSERT_EQ(context.receiver->start(), 0);
    for (uint8_t& seconds : context.retryWaitSeconds)
        seconds = 0;
    context.turnServerAddress = ipv4Address("127.0.0.1", relay.port());
    context.turnUserName = TurnServerFixture::kUser;
    context.turnPassword = "not-the-password";
    context.serverAvailable = 1;
    context.localPort = udp->localPort();
    context.startConfig.scope = 2;
    context.startConfig.localIpAddress = "192.168.0.9";

    const int64_t before = linkNowTicks();
    LinkMainStateMatchingAllocate allocate;
    std::vector<ReceivePacketPtr> packets;
    const auto turnOnce = [&] {
        packets.clear();
        context.receiver->getReceivePackets(packets);
        for (auto& packet : packets)
            dispatcher.dispatch(packet);
        const int32_t next = allocate.execute(context);
        context.sender->sendAll();
        sysSleepMs(1);
        return next;
    };
    // The wrong password: every allocation ends in the relay client's error state.
    for (int i = 0; i < 20000 && context.serverAvailable == 1; ++i)
        ASSERT_EQ(turnOnce(), kStateMatchingAllocate);
    EXPECT_EQ(context.serverAvailable, 0);
    EXPECT_EQ(context.turnAllocated, 0);
    EXPECT_EQ(context.turn->getStateName(), "turnNone");

    context.turnPassword = TurnServerFixture::kPassword;
    int32_t next = kStateMatchingAllocate;
    for (int i = 0; i < 20000 && next == kStateMatchingAllocate; ++i)
        next = turnOnce();
    ASSERT_EQ(next, kStateMatchingMatch) << relay.logText();
    EXPECT_EQ(context.serverAvailable, 1);
    EXPECT_EQ(context.turnAllocated, 1);
    EXPECT_EQ(context.relayedHost, "127.0.0.1");
    EXPECT_FALSE(context.relayedPort.empty());
    // Scope 2 with a local address: that address and the link's port are reported.
    EXPECT_EQ(context.publicHost, "192.168.0.9");
    EXPECT_EQ(context.publicPort, std::to_string(udp->localPort()));
    EXPECT_GT(context.allocationTime, before);

    // An end while nothing is being allocated leaves at once.
    allocate.reset();
    allocate.notify(kCommandEnd);
    EXPECT_EQ(allocate.execute(context), kStatePlayEnd);
}

} // namespace

} // namespace link_allocate_state_test
