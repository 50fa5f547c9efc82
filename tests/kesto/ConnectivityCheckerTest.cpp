/*
 * Runs connectivity checkers and responders against each other over a small in-memory network with
 * a direct and a relayed path. A check is started by a request, and its packets go out from
 * update(). They pass through the link's codec into a queue and are delivered by pump(), where a
 * responder answers and the checker takes the answer in. The clock is frozen, so resends and
 * time-outs depend on the milliseconds a test adds. Paths are numbered 0 and 1 in the tables but 1
 * and 2 in the packets.
 */
#include "kesto/link/ConnectivityChecker.h"
#include "kesto/link/RouteAddress.h"

#include "LinkEndpoint.h"
#include "platform/SysTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>

namespace connectivity_checker_test {

namespace {

using namespace ux::kesto;

// Two machines and a relay in memory. Every packet is encoded and decoded by the link's own
// codec; a packet with a channel goes to the relay, which hands it to the other machine as
// channel data on that machine's channel for the sender.
class Network {
public:
    struct Machine {
        RemoteAddressPtr address;
        uint16_t channelForOther = 0;  // the relay channel this machine bound for the other
        std::unique_ptr<ConnectivityChecker> checker;
        std::unique_ptr<ConnectivityResponder> responder;
        // Holds what this machine tried to send, including packets the network then dropped.
        std::vector<std::shared_ptr<SendPacket>> sent;
    };

    Network()
    {
        relay = ipv4Address("127.0.0.1", 3478);
        machines[0].address = ipv4Address("127.0.0.1", 40000);
        machines[1].address = ipv4Address("127.0.0.1", 40001);
        // The two channel numbers differ on purpose: using the other side's channel by mistake
        // would not go unnoticed.
        machines[0].channelForOther = 12;
        machines[1].channelForOther = 2;
        for (int i = 0; i < 2; ++i) {
            // The callback keeps a pointer to this Network, so the object must stay where it was
            // built for as long as the checkers and responders live.
            auto send = [this, i](const std::shared_ptr<SendPacket>& packet) {
                // Recorded before carry() so that the drop flags do not hide a send from the
                // tests.
                machines[i].sent.push_back(packet);
                carry(i, packet);
            };
            machines[i].checker = std::make_unique<ConnectivityChecker>(send);
            machines[i].responder = std::make_unique<ConnectivityResponder>(send);
        }
    }

    // Configure both tables of machine `i` towards the other machine as peer `peer`.
    void configure(int i, uint8_t peer, bool withRelay)
    {
        const Machine& other = machines[1 - i];
        // Path 0 is direct and needs no channel. Path 1, below, goes to the relay's address and
        // needs this machine's channel for the peer.
        ASSERT_EQ(machines[i].checker->setTarget(peer, 0, other.address, nullptr), 0);
        ASSERT_EQ(machines[i].responder->setTarget(peer, 0, other.address, nullptr), 0);
        if (withRelay) {
            auto channel = std::make_shared<LinkPacketAttrChannelNumber>();
            channel->channelNumber = machines[i].channelForOther;
            ASSERT_EQ(machines[i].checker->setTarget(peer, 1, relay, channel), 0);
            ASSERT_EQ(machines[i].responder->setTarget(peer, 1, relay, channel), 0);
        }
    }

    // Deliver everything in flight (answers may produce more).
    void pump()
    {
        while (!inFlight.empty()) {
            auto [to, packet] = inFlight.front();
            // Removed before delivery, because an answer sent by the handler is appended to this
            // same queue.
            inFlight.pop_front();
            // The responder sees the packet first. It returns 0 for what it does not answer, and
            // the packet then goes to the checker as a possible answer.
            if (!machines[to].responder->recvCheckConnectivity(packet))
                machines[to].checker->recvResponseConnectivity(packet);
        }
    }

    void carry(int from, const std::shared_ptr<SendPacket>& packet)
    {
        // The channel attribute alone marks a packet as relayed.
        const bool relayed = packet->hasAttribute<LinkPacketAttrChannelNumber>();
        // The flags act at sending time; a packet already in the queue still arrives.
        if ((relayed && dropRelayed) || (!relayed && dropDirect))
            return;
        uint8_t bytes[2048];
        uint32_t length = 0;
        ASSERT_EQ(buildLinkPacket(packet, bytes, sizeof bytes, &length, nullptr, 0, 0), 0);
        const int to = 1 - from;
        if (relayed) {
            // The relay strips the sender's channel and frames the data on the receiver's.
            ASSERT_TRUE(packet->remoteAddress->equals(*relay));
            // From machine 0 to machine 1 this is 0x4000 | 2 = 0x4002, written high byte first as
            // 0x40, 0x02. Only the first two bytes change; the payload stays as encoded.
            const uint16_t channel = 0x4000 | machines[to].channelForOther;
            bytes[0] = uint8_t(channel >> 8);
            bytes[1] = uint8_t(channel);
        } else {
            ASSERT_TRUE(packet->remoteAddress->equals(*machines[to].address));
        }
        ReceivePacketPtr received;
        ASSERT_EQ(parseLinkPacket(received, bytes, length, nullptr, 0), 0);
        // A relayed packet seems to come from the relay, so the receiver has to tell the peer by
        // the channel.
        received->remoteAddress = relayed ? relay : machines[from].address;
        // Queued and not delivered here, so a send made inside update() does not call back into
        // the checker. It also lets tests look at the sent packets before an answer exists.
        inFlight.emplace_back(to, received);
    }

    RemoteAddressPtr relay;
    Machine machines[2];
    // The first member is the index of the receiving machine.
    std::deque<std::pair<int, ReceivePacketPtr>> inFlight;
    bool dropDirect = false;
    bool dropRelayed = false;
};

class ConnectivityTest : public ::testing::Test {
protected:
    // The clock belongs to the process, not to this fixture, so TearDown has to release it for the
    // tests that follow.
    void SetUp() override { sysTimeTestFreezeMonotonic(1000000000ull); }
    void TearDown() override { sysTimeTestReleaseMonotonic(); }
    // The test clock counts microseconds, hence the factor of 1000.
    static void advanceMs(uint64_t ms) { sysTimeTestAdvanceMonotonic(ms * 1000); }

    Network net;
    ConnectivityChecker& checker() { return *net.machines[0].checker; }
};

TEST_F(ConnectivityTest, BothPathsAnswerAndTheCheckEndsAtOnce)
{
    net.configure(0, 0, true);
    net.configure(1, 0, true);
    ASSERT_EQ(checker().requestConnectivity(1), 0);
    EXPECT_FALSE(checker().isFinished());
    uint8_t result[2] = {9, 9};
    // While a check runs there is no result to read, and the call returns -1.
    EXPECT_EQ(checker().resultConnectivity(0, result), -1);

    // The request itself has sent nothing yet; this update() sends one check for each configured
    // path.
    checker().update();
    ASSERT_EQ(net.machines[0].sent.size(), 2u);
    const auto direct = net.machines[0].sent[0]->getAttribute<LinkPacketCommunicationConfirmation>();
    const auto relayed = net.machines[0].sent[1]->getAttribute<LinkPacketCommunicationConfirmation>();
    // The packet carries the path number plus one, so direct is 1 and relayed is 2.
    EXPECT_EQ(direct.data[0], 1);
    EXPECT_EQ(relayed.data[0], 2);
    // Each check has its own 12-byte ID, which is how an answer is matched to its path.
    EXPECT_NE(std::memcmp(direct.tid, relayed.tid, 12), 0);
    EXPECT_EQ(net.machines[0].sent[1]->getAttribute<LinkPacketAttrChannelNumber>().channelNumber, 12);

    net.pump();
    // The answers went back on the path each check named.
    ASSERT_EQ(net.machines[1].sent.size(), 2u);
    EXPECT_FALSE(net.machines[1].sent[0]->hasAttribute<LinkPacketAttrChannelNumber>());
    // Machine 1 answers on its own channel, 2, and not on the 12 the check was sent with.
    EXPECT_EQ(net.machines[1].sent[1]->getAttribute<LinkPacketAttrChannelNumber>().channelNumber, 2);
    EXPECT_EQ(net.machines[1].sent[1]->getAttribute<LinkPacketResponseCommunicationConfirmation>().data[1], 2);

    // pump() only hands the answers over; this update() is what brings the check to its end.
    checker().update();
    ASSERT_TRUE(checker().isFinished());
    ASSERT_EQ(checker().resultConnectivity(0, result), 0);
    EXPECT_EQ(result[0], 1);
    EXPECT_EQ(result[1], 1);
    EXPECT_EQ(checker().resultConnectivity(1, result), -1);  // peer index equal to the count
}

TEST_F(ConnectivityTest, UnansweredPathIsResentEverySecondUntilTheTimeOut)
{
    net.configure(0, 0, true);
    net.configure(1, 0, true);
    // Relayed packets are lost in both directions, while the direct path keeps working.
    net.dropRelayed = true;
    ASSERT_EQ(checker().setTimeout(3000), 0);
    ASSERT_EQ(checker().requestConnectivity(1), 0);
    checker().update();
    net.pump();
    size_t sends = net.machines[0].sent.size();
    // The lost relayed check is counted too, because sends are recorded before the drop.
    EXPECT_EQ(sends, 2u);

    advanceMs(1000);  // exactly one second: not yet resent
    checker().update();
    EXPECT_EQ(net.machines[0].sent.size(), sends);
    // 1001 ms after the first send. The limit must be passed, not just reached, and the time-out
    // below follows the same rule.
    advanceMs(1);
    checker().update();
    EXPECT_EQ(net.machines[0].sent.size(), sends + 1);  // only the unanswered relayed path
    EXPECT_TRUE(net.machines[0].sent.back()->hasAttribute<LinkPacketAttrChannelNumber>());
    EXPECT_FALSE(checker().isFinished());

    advanceMs(1999);  // 3000 ms since the start: not more than the time-out yet
    checker().update();
    EXPECT_FALSE(checker().isFinished());
    // 1000 + 1 + 1999 + 1 = 3001 ms since the start, which is the first value above 3000.
    advanceMs(1);
    checker().update();
    ASSERT_TRUE(checker().isFinished());
    uint8_t result[2];
    // Running into the time-out is not an error: the result is still readable and tells the paths
    // apart, 1 for direct and 0 for relayed.
    ASSERT_EQ(checker().resultConnectivity(0, result), 0);
    EXPECT_EQ(result[0], 1);
    EXPECT_EQ(result[1], 0);
}

TEST_F(ConnectivityTest, AnswerToAnOlderCheckDoesNotCount)
{
    net.configure(0, 0, false);
    net.configure(1, 0, false);
    // Machine 1 never receives the checks, so the answers below are built by hand and their timing
    // is under the test's control.
    net.dropDirect = true;
    ASSERT_EQ(checker().requestConnectivity(1), 0);
    checker().update();
    // Kept before the resend, since its ID is needed for the late answer.
    const auto first = net.machines[0].sent.back();
    // Just past the one-second limit, so the next update() sends a second check with a new ID.
    advanceMs(1001);
    checker().update();
    ASSERT_EQ(net.machines[0].sent.size(), 2u);

    // The answer to the first check arrives late.
    auto late = std::make_shared<ReceivePacket>();
    late->remoteAddress = net.machines[1].address;
    LinkPacketResponseCommunicationConfirmation answer;
    std::memcpy(answer.tid, first->getAttribute<LinkPacketCommunicationConfirmation>().tid, 12);
    answer.data[0] = answer.data[1] = 1;
    late->addAttribute(answer);
    // The return value 0 means not counted. A resend replaces the ID the path waits for, so this
    // answer no longer matches although its path is right.
    EXPECT_EQ(checker().recvResponseConnectivity(late), 0);

    // The current one counts.
    std::memcpy(answer.tid, net.machines[0].sent.back()->getAttribute<LinkPacketCommunicationConfirmation>().tid, 12);
    auto current = std::make_shared<ReceivePacket>();
    current->addAttribute(answer);
    // This packet has no sender address and still counts: the ID and the path decide.
    EXPECT_EQ(checker().recvResponseConnectivity(current), 1);
    checker().update();
    EXPECT_TRUE(checker().isFinished());
}

TEST_F(ConnectivityTest, ForgedAnswerCannotReachAPathThatWasNeverChecked)
{
    net.configure(0, 0, false);  // no relayed path: its check ID stays all zero
    ASSERT_EQ(checker().requestConnectivity(1), 0);
    checker().update();
    auto forged = std::make_shared<ReceivePacket>();
    LinkPacketResponseCommunicationConfirmation answer;  // zero ID
    // 2 names the relayed path, whose stored ID is also zero, so comparing IDs alone would find a
    // match. A path must have been checked before it can take an answer.
    answer.data[0] = answer.data[1] = 2;
    forged->addAttribute(answer);
    EXPECT_EQ(checker().recvResponseConnectivity(forged), 0);
    // Also not an answer that names no path.
    answer.data[0] = 3;
    auto odd = std::make_shared<ReceivePacket>();
    odd->addAttribute(answer);
    EXPECT_EQ(checker().recvResponseConnectivity(odd), 0);
    EXPECT_EQ(checker().recvResponseConnectivity(nullptr), 0);
}

TEST_F(ConnectivityTest, RequestArgumentsAndRunningState)
{
    // Zero peers is a valid request and starts a run like any other, which is why the next request
    // is refused.
    ASSERT_EQ(checker().requestConnectivity(0), 0);
    EXPECT_EQ(checker().requestConnectivity(1), -1);  // running
    // With nothing to send, the run still takes two updates: the first leaves it running and the
    // second ends it.
    checker().update();
    EXPECT_FALSE(checker().isFinished());
    checker().update();
    EXPECT_TRUE(checker().isFinished());
    EXPECT_TRUE(net.machines[0].sent.empty());

    const auto address = ipv4Address("127.0.0.1", 1);
    // Path indexes go from 0 to 1, so 2 is refused; so is a null address on the next line.
    EXPECT_EQ(checker().setTarget(0, 2, address, nullptr), -2);
    EXPECT_EQ(checker().setTarget(0, 0, nullptr, nullptr), -2);
    EXPECT_EQ(net.machines[0].responder->setTarget(0, 2, address, nullptr), -2);
}

// A match has at most four players: a check covers three peers, and a fourth is refused
// (by the request and by both tables) without changing anything.
TEST_F(ConnectivityTest, ThreePeersAreCheckedAndAFourthIsRefused)
{
    // Declared before the checker and the responder, because both callbacks append to it by
    // reference. Network is not used here, as it joins just two machines.
    std::vector<std::shared_ptr<SendPacket>> sent;
    ConnectivityChecker three([&](const std::shared_ptr<SendPacket>& packet) { sent.push_back(packet); });
    ConnectivityResponder responder([&](const std::shared_ptr<SendPacket>& packet) { sent.push_back(packet); });
    // Only path 0 is set, so each peer accounts for one packet.
    for (uint8_t peer = 0; peer < 3; ++peer)
        ASSERT_EQ(three.setTarget(peer, 0, ipv4Address("127.0.0.1", uint16_t(41000 + peer)), nullptr), 0);
    const auto fourth = ipv4Address("127.0.0.1", 41003);
    for (uint8_t path = 0; path < 2; ++path) {
        SCOPED_TRACE(path);
        EXPECT_EQ(three.setTarget(3, path, fourth, nullptr), -2);
        EXPECT_EQ(responder.setTarget(3, path, fourth, nullptr), -2);
    }
    EXPECT_EQ(three.requestConnectivity(4), -1);
    // A refused request starts nothing: the checker still reports finished, and the update() below
    // sends nothing.
    EXPECT_TRUE(three.isFinished());
    three.update();
    EXPECT_TRUE(sent.empty());

    ASSERT_EQ(three.requestConnectivity(3), 0);
    three.update();
    // Three peers with one configured path each make three packets.
    ASSERT_EQ(sent.size(), 3u);
    for (const auto& packet : sent) {
        auto answer = std::make_shared<ReceivePacket>();
        LinkPacketResponseCommunicationConfirmation record;
        // The ID is copied from the check. The answers carry no address, so the ID is also what
        // leads each one to the right peer.
        std::memcpy(record.tid, packet->getAttribute<LinkPacketCommunicationConfirmation>().tid, 12);
        record.data[0] = record.data[1] = 1;
        answer->addAttribute(record);
        EXPECT_EQ(three.recvResponseConnectivity(answer), 1);
    }
    three.update();
    ASSERT_TRUE(three.isFinished());
    for (uint8_t peer = 0; peer < 3; ++peer) {
        uint8_t result[2];
        ASSERT_EQ(three.resultConnectivity(peer, result), 0);
        EXPECT_EQ(result[0], 1);
        // A path that was never configured reads as 0, the same as one that did not answer.
        EXPECT_EQ(result[1], 0);
    }
    uint8_t result[2];
    // The request was for three peers, so index 3 is the first one out of range.
    EXPECT_EQ(three.resultConnectivity(3, result), -1);
}

TEST_F(ConnectivityTest, ResponderAnswersKnownPathsOnly)
{
    // Only machine 1 is set up. It knows machine 0 by its direct address, and by the relay
    // together with channel 2.
    net.configure(1, 0, true);
    ConnectivityResponder& responder = *net.machines[1].responder;
    // Builds a check by hand and returns the responder's verdict, 1 for answered and 0 for
    // ignored. A channel of 0 stands for no channel attribute at all.
    auto check = [&](const RemoteAddressPtr& from, uint16_t channel, uint8_t path) {
        auto packet = std::make_shared<ReceivePacket>();
        packet->remoteAddress = from;
        if (channel)
            packet->addAttribute(LinkPacketAttrChannelNumber{channel});
        LinkPacketCommunicationConfirmation record;
        record.tid[0] = 0x42;
        record.data[0] = path;
        packet->addAttribute(record);
        return responder.recvCheckConnectivity(packet);
    };
    EXPECT_EQ(check(ipv4Address("127.0.0.1", 40999), 0, 1), 0);  // unknown sender
    EXPECT_EQ(check(net.relay, 7, 2), 0);                             // right relay, other channel
    EXPECT_EQ(check(net.relay, 0, 2), 0);                             // relay without channel
    EXPECT_EQ(check(net.machines[0].address, 0, 3), 0);               // no such path
    EXPECT_TRUE(net.machines[1].sent.empty());

    // A check that names the relayed path is answered there, whichever path it came on.
    EXPECT_EQ(check(net.machines[0].address, 0, 2), 1);
    ASSERT_EQ(net.machines[1].sent.size(), 1u);
    const auto& answer = net.machines[1].sent[0];
    // The check came from the direct address but named path 2, so the answer goes to the relay, on
    // channel 2.
    EXPECT_TRUE(answer->remoteAddress->equals(*net.relay));
    EXPECT_EQ(answer->getAttribute<LinkPacketAttrChannelNumber>().channelNumber, 2);
    const auto record = answer->getAttribute<LinkPacketResponseCommunicationConfirmation>();
    // The ID comes back as it was sent, so the checker can match the answer.
    EXPECT_EQ(record.tid[0], 0x42);
    EXPECT_EQ(record.data[0], 2);
    EXPECT_EQ(record.data[1], 2);
    EXPECT_EQ(responder.recvCheckConnectivity(nullptr), 0);
}

TEST(RouteAddress, OnlyNumericHostsAreAccepted)
{
    RemoteAddressPtr out;
    // Leaves a valid address in out, which the failing cases below use as the value to be kept.
    ASSERT_EQ(createNumericRemoteAddress(out, "127.0.0.1", "40900"), 0);
    EXPECT_EQ(out->toString(), "127.0.0.1:40900");
    // Host names are refused as well as malformed numbers. Ports run from 1 to 65535, so 0 and
    // 65536 fail on either side, and "8x" fails because the whole text must be a number. A field
    // of an address may be neither 256 nor four digits long.
    const struct {
        const char* host;
        const char* port;
        int result;
    } cases[] = {
        {"", "1", -2},          {"127.0.0.1", "", -2},        {"localhost", "80", -3},
        {"example.com", "80", -3}, {"1.2.3", "80", -3},       {"1.2.3.4.5", "80", -3},
        {"256.1.1.1", "80", -3}, {"1.2.3.4", "0", -3},        {"1.2.3.4", "65536", -3},
        {"1.2.3.4", "8x", -3},  {"[::1]", "80", -3},          {"1..2.3", "80", -3},
        {" 1.2.3.4", "80", -3}, {"0001.2.3.4", "80", -3},
    };
    for (const auto& entry : cases) {
        // Starts as the valid address, so the comparison at the end shows that a failed call
        // leaves its output argument alone.
        RemoteAddressPtr kept = out;
        EXPECT_EQ(createNumericRemoteAddress(kept, entry.host, entry.port), entry.result) << entry.host << ":" << entry.port;
        EXPECT_EQ(kept, out);
    }
}

} // namespace

} // namespace connectivity_checker_test
