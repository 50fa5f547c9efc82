#include "LinkEndpoint.h"

#include "kesto/link/StunChecker.h"

#include "support/TurnServerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace turn_coturn_test {

using namespace ux::kesto;
using support::TurnServerFixture;

namespace {

class TurnCoturnTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new TurnServerFixture;
        server->start();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a relay
        // address.
        ASSERT_TRUE(server->running()) << "the relay is needed: " << server->failure();
        relay = ipv4Address("127.0.0.1", server->port());
    }

    // Allocates on the relay and returns whether it worked.
    bool allocate(LinkEndpoint& end, const char* password = TurnServerFixture::kPassword)
    {
        if (!end.turn.requestAllocate(relay, TurnServerFixture::kUser, password))
            return false;
        bool finished = false, ok = false;
        // A refused allocation also sets finished, so it ends the wait early; ok tells the two
        // outcomes apart and stays false if no answer comes.
        end.pumpUntil([&] {
            end.turn.getAllocateResult(finished, ok);
            return finished;
        }, 20000);
        return ok;
    }

    bool bind(LinkEndpoint& end, const std::string& host, const std::string& port, uint16_t channel)
    {
        if (!end.turn.requestChannelBind(host, port, channel))
            return false;
        bool ok = false;
        // The return value ends the wait and ok carries the outcome.
        end.pumpUntil([&] { return end.turn.getChannelBindResult(ok); });
        return ok;
    }

    // Static because gtest builds a new fixture object for each test, while the server outlives
    // them.
    static TurnServerFixture* server;
    RemoteAddressPtr relay;
};

TurnServerFixture* TurnCoturnTest::server = nullptr;

} // namespace

TEST_F(TurnCoturnTest, AllocateRefreshBindAndRelease)
{
    LinkEndpoint end;
    ASSERT_TRUE(allocate(end)) << "state " << end.turn.getStateName() << "\n" << server->logText();
    EXPECT_EQ(end.turn.getInformation().realm, TurnServerFixture::kRealm);
    EXPECT_GT(end.turn.getInformation().nonceLength, 0u);
    std::string host, port;
    end.turn.getRelayedAddress(host, port);
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_GE(std::stoi(port), 31000);
    EXPECT_LE(std::stoi(port), 39999);
    end.turn.getMappedAddress(host, port);
    // Nothing translates addresses on loopback, so the address the relay sees is the endpoint's
    // own.
    EXPECT_EQ(host + ":" + port, end.localText());
    EXPECT_GT(end.turn.getInformation().lifetime, 0u);

    ASSERT_TRUE(end.turn.requestRefresh(600));
    bool finished = false;
    ASSERT_TRUE(end.pumpUntil([&] {
        end.turn.getRefreshResult(finished);
        return finished;
    }));
    EXPECT_EQ(end.turn.getStateName(), "turnReady");
    EXPECT_EQ(end.turn.getInformation().lifetime, 600u);

    // Both peer ports lie just above the relayed range checked earlier. 0x7FFF is the top of the
    // TURN channel range in RFC 5766.
    EXPECT_TRUE(bind(end, "127.0.0.1", "40000", 0x4001));
    EXPECT_TRUE(bind(end, "127.0.0.1", "40001", 0x7FFF));

    // A lifetime of zero releases the allocation. The flag is still true from the first refresh,
    // so this wait relies on getRefreshResult writing it again.
    ASSERT_TRUE(end.turn.requestRefresh(0));
    ASSERT_TRUE(end.pumpUntil([&] {
        end.turn.getRefreshResult(finished);
        return finished;
    }));
    EXPECT_EQ(end.turn.getStateName(), "turnNone");
}

TEST_F(TurnCoturnTest, AWrongPasswordEndsInError)
{
    LinkEndpoint end;
    EXPECT_FALSE(allocate(end, "not-the-password"));
    // Tells a rejected login from a wait that merely ran out, since allocate returns false for
    // both.
    EXPECT_EQ(end.turn.getStateName(), "error");
}

TEST_F(TurnCoturnTest, TwoLinksRelayPacketsThroughChannels)
{
    std::mutex lock;
    std::vector<std::vector<uint8_t>> toA, toB;
    LinkEndpoint a;
    LinkEndpoint b;
    ASSERT_TRUE(allocate(a));
    ASSERT_TRUE(allocate(b));
    std::string aHost, aPort, bHost, bPort;
    a.turn.getRelayedAddress(aHost, aPort);
    b.turn.getRelayedAddress(bHost, bPort);
    // Each side binds the other's relayed address, because that is where the peer's packets appear
    // to come from.
    ASSERT_TRUE(bind(a, bHost, bPort, 0x4001));
    ASSERT_TRUE(bind(b, aHost, aPort, 0x4002));
    a.receiver.setRelayServer(relay);
    b.receiver.setRelayServer(relay);
    uint8_t key[32];
    // The products wrap to a byte: i = 23 gives 254, i = 24 gives 265, stored as 9.
    for (int i = 0; i < 32; ++i)
        key[i] = uint8_t(i * 11 + 1);
    for (auto* end : {&a, &b}) {
        end->sender.setCryptKey(key, 32);
        end->receiver.setCryptKey(key, 32);
    }

    // The packet is addressed to the relay; the channel number is what selects the peer.
    auto relayed = [&](uint8_t marker, uint16_t channel) {
        auto packet = std::make_shared<SendPacket>();
        std::vector<uint8_t> payload(100, marker);
        packet->setPayload(payload.data(), payload.size());
        packet->addAttribute(LinkPacketAttrChannelNumber{channel});
        packet->remoteAddress = relay;
        return packet;
    };
    a.sender.send(relayed(0xA1, 0x4001), 0);
    // Channel 2 is the short form of b's 0x4002, while a sends with the full 0x4001; both forms
    // must arrive.
    b.sender.send(relayed(0xB2, 2), 0);
    // One thread drives both ends, so b takes its turn inside a's condition.
    ASSERT_TRUE(a.pumpUntil([&] {
        b.turnOnce();
        return !a.unclaimed.empty() && !b.unclaimed.empty();
    }, 5000)) << server->logText();

    const auto& atB = b.unclaimed.front();
    EXPECT_EQ(atB->payload, std::vector<uint8_t>(100, 0xA1));
    // The number is the receiver's own binding without the 0x4000 bit: b bound 0x4002, so it sees
    // 2, not a's 1.
    EXPECT_EQ(atB->getAttribute<LinkPacketAttrChannelNumber>().channelNumber, 2);
    EXPECT_TRUE(atB->remoteAddress->equals(*relay));
    const auto& atA = a.unclaimed.front();
    EXPECT_EQ(atA->payload, std::vector<uint8_t>(100, 0xB2));
    EXPECT_EQ(atA->getAttribute<LinkPacketAttrChannelNumber>().channelNumber, 1);

    // Line-quality probes are relayed too, and keep their value.
    auto probe = std::make_shared<SendPacket>();
    probe->addAttribute(LinkPacketResponseLineQuality{{{}, 0x12345678}});
    probe->addAttribute(LinkPacketAttrChannelNumber{0x4001});
    probe->remoteAddress = relay;
    // Leaves the probe as the packet that ends the next wait. It also invalidates atB, which
    // refers into this list.
    b.unclaimed.clear();
    a.sender.send(probe, 0);
    ASSERT_TRUE(b.pumpUntil([&] {
        a.turnOnce();
        return !b.unclaimed.empty();
    }, 5000));
    EXPECT_EQ(b.unclaimed.front()->getAttribute<LinkPacketResponseLineQuality>().value, 0x12345678u);
}

TEST_F(TurnCoturnTest, NatCheckOnLoopbackFindsNoNatAndOpenFiltering)
{
    LinkEndpoint end;
    // The lambda refers to end, which is declared first and so outlives the checker.
    StunChecker checker([&end](const std::shared_ptr<SendPacket>& packet) { end.sender.send(packet, 0); });
    int mapping = 99, filtering = 99;
    checker.setResultCallback([&](StunChecker::NATMappingType m, StunChecker::NATFilterType f) {
        mapping = m;
        filtering = f;
    });
    checker.setServerAddress(relay);
    checker.setLocalAddress(end.localText());
    ASSERT_TRUE(checker.start());
    // Each round hands over the received packets, empties the list so none is handed over twice,
    // then lets the checker advance.
    ASSERT_TRUE(end.pumpUntil([&] {
        for (auto& packet : end.unclaimed)
            checker.onReceive(packet);
        end.unclaimed.clear();
        checker.update();
        return checker.isCheckDone();
    }, 10000)) << server->logText();
    // The relay answers the change requests from its second address and port.
    EXPECT_EQ(mapping, StunChecker::MappingNoNat);
    EXPECT_EQ(filtering, StunChecker::FilterEndpointIndependent);
}

} // namespace turn_coturn_test
