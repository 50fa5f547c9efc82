#include "kesto/link/TurnBind.h"

#include "LinkEndpoint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace turn_bind_test {

using namespace ux::kesto;

namespace {

std::vector<std::string> gLog;
void collect(const char* text) { gLog.emplace_back(text); }

class TurnBindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        turn = std::make_shared<TurnPacketProcessor>([this](const std::shared_ptr<SendPacket>& p) { sent.push_back(p); });
    }

    // Answers the request in flight with `T`, from the relay.
    template <class T>
    void answer(T record, int error = 0)
    {
        auto packet = std::make_shared<ReceivePacket>();
        packet->remoteAddress = server;
        if (error)
            packet->addAttribute(LinkPacketAttrErrorCode{error, ""});
        std::memcpy(record.tid, turn->getInformation().transactionId, 12);
        packet->addAttribute(record);
        turn->recvPacket(packet);
    }

    void makeReady()
    {
        ASSERT_TRUE(turn->requestAllocate(server, "user", "pass"));
        turn->update();
        answer(LinkPacketResponseAllocateTurn{});
        ASSERT_EQ(turn->getStateName(), "turnReady");
        sent.clear();
    }

    // A peer with a direct candidate and, when `relayPort` is not 0, a relay candidate.
    static PeerRecord peer(uint32_t index, uint16_t relayPort)
    {
        PeerRecord record;
        record.candidates.push_back({ipv4Address("192.0.2.10", 40900), uint16_t(index * 10 + 1)});
        if (relayPort)
            record.candidates.push_back({ipv4Address("127.0.0.1", relayPort), uint16_t(index * 10 + 2)});
        return record;
    }

    std::vector<std::shared_ptr<SendPacket>> sent;
    std::shared_ptr<TurnPacketProcessor> turn;
    RemoteAddressPtr server = ipv4Address("127.0.0.1", 3479);
    PeerRecord peers[kMaxPeers];
    TurnBind binder;
};

} // namespace

TEST_F(TurnBindTest, ExecuteBeforeSetupReports)
{
    gLog.clear();
    util::logCallback = collect;
    binder.setLogLevel(1);
    binder.execute();
    util::logCallback = nullptr;
    EXPECT_FALSE(binder.isDone());
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_NE(gLog[0].find("ux::kesto::TurnBind::execute: Line37  ERROR: not set data for bind"), std::string::npos);
}

TEST_F(TurnBindTest, NoPeersFinishesAtOnce)
{
    binder.setup(turn, peers, 0);
    binder.execute();
    EXPECT_TRUE(binder.isDone());
}

TEST_F(TurnBindTest, BindsEachPeersRelayCandidateInTurn)
{
    makeReady();
    peers[0] = peer(0, 31001);
    peers[1] = peer(1, 0);  // no relay path: skipped
    peers[2] = peer(2, 31003);
    binder.setup(turn, peers, 3);
    peers[2].candidates.clear();  // the binder works on its own copy

    int steps = 0;
    while (!binder.isDone() && steps < 50) {
        const size_t before = sent.size();
        binder.execute();
        ++steps;
        if (sent.size() > before)
            answer(LinkPacketResponseChannelBind{});
    }
    ASSERT_TRUE(binder.isDone());
    ASSERT_EQ(sent.size(), 2u);
    const auto first = sent[0]->getAttribute<LinkPacketChannelBind>();
    EXPECT_EQ(first.channelNumber, 0x4000 + 2);
    EXPECT_EQ(first.peerHost, "127.0.0.1");
    EXPECT_EQ(first.peerPort, "31001");
    const auto second = sent[1]->getAttribute<LinkPacketChannelBind>();
    EXPECT_EQ(second.channelNumber, 0x4000 + 22);
    EXPECT_EQ(second.peerPort, "31003");
    // For each bound peer: the request, the client's send, the completion; one skip step.
    EXPECT_EQ(steps, 7);
}

TEST_F(TurnBindTest, AFailedOrRefusedBindIsNotRetried)
{
    makeReady();
    peers[0] = peer(0, 31001);
    peers[1] = peer(1, 31002);
    binder.setup(turn, peers, 2);
    binder.execute();
    ASSERT_TRUE(binder.isBusy());
    binder.execute();  // the client sends the request
    ASSERT_EQ(sent.size(), 1u);
    answer(LinkPacketResponseChannelBind{}, 437);  // the client ends in "error"
    binder.execute();
    EXPECT_FALSE(binder.isBusy());
    EXPECT_EQ(binder.getPeerIndex(), 1u);
    // The client is no longer ready: the next peer's bind is refused and the run ends.
    binder.execute();
    EXPECT_TRUE(binder.isDone());
    EXPECT_EQ(sent.size(), 1u);

    // A new setup starts over.
    binder.setup(turn, peers, 2);
    EXPECT_FALSE(binder.isDone());
    EXPECT_EQ(binder.getPeerIndex(), 0u);
}

} // namespace turn_bind_test
