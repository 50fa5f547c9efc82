/*
 * Checks how the line to a peer is measured: a probe goes out, the answer echoes a time value, and
 * the latency is the arrival time minus that value. The fixture freezes the monotonic clock,
 * catches outgoing packets in sent and hands prepared packets to onPacket, so no real waiting is
 * needed. For a slot, checkQuality starts the wait, onPacket completes it, getQualityResult reads
 * it and clearQualityResult frees the slot for a new probe. Time-outs follow the frozen clock
 * while latencies come from the numbers in the packets, so a test can set the two independently.
 */
#include "kesto/link/LineQualityChecker.h"

#include "LinkEndpoint.h"
#include "platform/SysTime.h"

#include <gtest/gtest.h>

#include <cstring>

namespace line_quality_checker_test {

namespace {

using namespace ux::kesto;

class LineQualityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock counts microseconds, as advanceMs shows, so the tests start at 5000 seconds.
        sysTimeTestFreezeMonotonic(5000000000ull);
        peer = ipv4Address("10.0.0.2", 40900);
        relay = ipv4Address("10.0.0.9", 3478);
        // Peer 0 gets a direct path with channel 0 and a relayed one with channel 22. Its probes
        // go to the direct address.
        checker.setPath(0, 0, peer, 0);
        checker.setPath(0, 1, relay, 22);
        checker.setProbeTarget(0, peer, 0);
    }
    // The frozen clock is global, so it would stay frozen for later tests without this.
    void TearDown() override { sysTimeTestReleaseMonotonic(); }
    static void advanceMs(uint64_t ms) { sysTimeTestAdvanceMonotonic(ms * 1000); }

    // An answer to the last probe, from `from`, arriving at `receiveMs` with `value` echoed.
    static ReceivePacketPtr answerTo(const std::shared_ptr<SendPacket>& probe, const RemoteAddressPtr& from,
                                     uint32_t value, int32_t receiveMs)
    {
        auto packet = std::make_shared<ReceivePacket>();
        LinkPacketResponseLineQuality record;
        // The token must come from the probe, since an answer with another one is not taken as a
        // result.
        std::memcpy(record.tid, probe->getAttribute<LinkPacketLineQuality>().tid, 12);
        record.value = value;
        packet->addAttribute(record);
        packet->remoteAddress = from;
        packet->receiveTimeMs = receiveMs;
        return packet;
    }

    static ReceivePacketPtr probeFrom(const RemoteAddressPtr& from, uint16_t channel)
    {
        auto packet = std::make_shared<ReceivePacket>();
        LinkPacketLineQuality record;
        record.tid[3] = 0x77;
        record.value = 123456;
        packet->addAttribute(record);
        // Channel 0 means a direct probe, which carries no channel attribute.
        if (channel)
            packet->addAttribute(LinkPacketAttrChannelNumber{channel});
        packet->remoteAddress = from;
        return packet;
    }

    std::vector<std::shared_ptr<SendPacket>> sent;
    // sent is declared before checker, so it exists for as long as the callback can run.
    LineQualityChecker checker{[this](const std::shared_ptr<SendPacket>& packet) { sent.push_back(packet); }};
    RemoteAddressPtr peer;
    RemoteAddressPtr relay;
};

TEST_F(LineQualityTest, OneProbeAtATimeAndItsRoundTrip)
{
    checker.checkQuality(0);
    // The slot is still waiting, so the second call sends nothing.
    checker.checkQuality(0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(checker.isWaiting(0));
    EXPECT_TRUE(sent[0]->remoteAddress->equals(*peer));
    EXPECT_FALSE(sent[0]->hasAttribute<LinkPacketAttrChannelNumber>());
    EXPECT_EQ(sent[0]->getAttribute<LinkPacketLineQuality>().value, 0u);

    int32_t latency = 99;
    EXPECT_FALSE(checker.getQualityResult(0, latency));
    // The false result has two forms: latency 0 while a probe is under way, as here, and -1 once
    // the slot is idle, as after the clear below.
    EXPECT_EQ(latency, 0);
    EXPECT_EQ(checker.onPacket(answerTo(sent[0], peer, 1000, 1042)), 1);
    EXPECT_TRUE(checker.getQualityResult(0, latency));
    EXPECT_EQ(latency, 42);
    EXPECT_TRUE(checker.getQualityResult(0, latency));  // kept until cleared

    checker.clearQualityResult(0);
    EXPECT_FALSE(checker.isWaiting(0));
    EXPECT_FALSE(checker.getQualityResult(0, latency));
    EXPECT_EQ(latency, -1);
    // A late copy of the answer finds the slot idle.
    checker.onPacket(answerTo(sent[0], peer, 1000, 1043));
    EXPECT_FALSE(checker.getQualityResult(0, latency));
}

TEST_F(LineQualityTest, ProbeIsLostOnceTheTimeOutHasRun)
{
    checker.checkQuality(0);
    int32_t latency = 0;
    advanceMs(999);
    EXPECT_FALSE(checker.getQualityResult(0, latency));
    advanceMs(1);
    // The limit is inclusive: at 999 ms the probe is still open, at exactly 1000 ms it is lost. A
    // lost probe gives true with latency -1.
    EXPECT_TRUE(checker.getQualityResult(0, latency));
    EXPECT_EQ(latency, -1);

    // With the largest limit the time-out is twice it, without overflow.
    checker.setTimeoutFromLatency(65535);
    EXPECT_EQ(checker.getTimeoutMs(), 131070u);
    // Loss is judged at the time of reading and not stored: 1000 ms have passed, which is below
    // 131070, so the same probe counts as open again.
    EXPECT_FALSE(checker.getQualityResult(0, latency));
    checker.setTimeoutFromLatency(500);
    EXPECT_EQ(checker.getTimeoutMs(), 1000u);
}

TEST_F(LineQualityTest, LatencyAboveTheTimeOutIsStillMeasured)
{
    checker.checkQuality(0);
    advanceMs(5000);
    // Nothing has read the slot as lost, and it is still waiting, so the answer is taken: 4010 -
    // 10 = 4000 ms, though the time-out is 1000.
    checker.onPacket(answerTo(sent[0], peer, 10, 4010));
    int32_t latency = 0;
    EXPECT_TRUE(checker.getQualityResult(0, latency));
    EXPECT_EQ(latency, 4000);
}

TEST_F(LineQualityTest, LatencyArithmeticAcrossTheClockWrapAndImpossibleValues)
{
    const struct {
        uint32_t value;
        int32_t receive;
        bool accepted;
        int32_t latency;
    } cases[] = {
        {0xFFFFFFF0u, 5, true, 21},                 // the millisecond clock wrapped
        {0x7FFFFFF0u, INT32_MIN + 4, true, 20},     // the signed receive time wrapped
        {100, 100, true, 0},
        {200, 100, false, 0},                       // echoed time after the arrival
        {0, INT32_MIN, false, 0},                   // a difference beyond the 32-bit range
    };
    for (const auto& entry : cases) {
        // A refused answer leaves the slot waiting, and a waiting slot sends no new probe, so the
        // clear is needed before the next case.
        checker.clearQualityResult(0);
        sent.clear();
        checker.checkQuality(0);
        ASSERT_EQ(sent.size(), 1u);
        checker.onPacket(answerTo(sent[0], peer, entry.value, entry.receive));
        int32_t latency = 0;
        EXPECT_EQ(checker.getQualityResult(0, latency), entry.accepted) << entry.value;
        if (entry.accepted) {
            EXPECT_EQ(latency, entry.latency) << entry.value;
        }
    }
}

TEST_F(LineQualityTest, AnswerMustMatchHostPortAndToken)
{
    checker.checkQuality(0);
    int32_t latency = 0;
    // Right host, other port.
    EXPECT_EQ(checker.onPacket(answerTo(sent[0], ipv4Address("10.0.0.2", 40901), 0, 5)), 1);
    // onPacket returned 1 although the answer was not used: the return value tells that the packet
    // was a quality record, not that it was accepted.
    EXPECT_FALSE(checker.getQualityResult(0, latency));
    // Right source, other token.
    auto wrong = answerTo(sent[0], peer, 0, 5);
    auto record = wrong->getAttribute<LinkPacketResponseLineQuality>();
    // One changed bit in the last of the 12 token bytes is enough for a refusal.
    record.tid[11] ^= 1;
    auto forged = std::make_shared<ReceivePacket>();
    forged->addAttribute(record);
    forged->remoteAddress = peer;
    checker.onPacket(forged);
    EXPECT_FALSE(checker.getQualityResult(0, latency));
    // No source at all.
    auto anonymous = answerTo(sent[0], nullptr, 0, 5);
    EXPECT_EQ(checker.onPacket(anonymous), 1);
    EXPECT_FALSE(checker.getQualityResult(0, latency));
    // The answer to a newer probe only.
    checker.clearQualityResult(0);
    checker.checkQuality(0);
    // This answer has the right source but the first probe's token, so it can be refused only
    // because the second probe carries a new one.
    checker.onPacket(answerTo(sent[0], peer, 0, 5));
    EXPECT_FALSE(checker.getQualityResult(0, latency));
    checker.onPacket(answerTo(sent[1], peer, 0, 5));
    EXPECT_TRUE(checker.getQualityResult(0, latency));
}

TEST_F(LineQualityTest, ProbesFromKnownHostsAreAnsweredOnTheirChannel)
{
    // Probes are matched by host alone, unlike answers, which need the port too. The reply goes
    // back to port 1234, where the probe came from, and not to the path's 40900.
    EXPECT_EQ(checker.onPacket(probeFrom(ipv4Address("10.0.0.2", 1234), 0)), 1);  // any port
    ASSERT_EQ(sent.size(), 1u);
    const auto answer = sent[0]->getAttribute<LinkPacketResponseLineQuality>();
    EXPECT_EQ(answer.tid[3], 0x77);
    EXPECT_EQ(answer.value, 123456u);
    EXPECT_EQ(sent[0]->remoteAddress->toString(), "10.0.0.2:1234");
    EXPECT_FALSE(sent[0]->hasAttribute<LinkPacketAttrChannelNumber>());

    EXPECT_EQ(checker.onPacket(probeFrom(relay, 22)), 1);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]->getAttribute<LinkPacketAttrChannelNumber>().channelNumber, 22);

    // A probe from an unknown host or without a source is consumed without a reply, so sent stays
    // at 2.
    EXPECT_EQ(checker.onPacket(probeFrom(ipv4Address("10.0.0.3", 40900), 0)), 1);  // unknown host
    EXPECT_EQ(checker.onPacket(probeFrom(nullptr, 0)), 1);
    EXPECT_EQ(sent.size(), 2u);
    // Other packets are not the checker's.
    EXPECT_EQ(checker.onPacket(std::make_shared<ReceivePacket>()), 0);
    EXPECT_EQ(checker.onPacket(nullptr), 0);
}

TEST_F(LineQualityTest, RelayedProbeCarriesTheChannel)
{
    // Peer 1 has a target but no path, which is enough for sending a probe.
    checker.setProbeTarget(1, relay, 22);
    checker.checkQuality(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->getAttribute<LinkPacketAttrChannelNumber>().channelNumber, 22);
    EXPECT_TRUE(sent[0]->remoteAddress->equals(*relay));
}

TEST_F(LineQualityTest, ResetDisablesUntilPathsAreSetAgain)
{
    checker.checkQuality(0);
    checker.resetAll();
    EXPECT_FALSE(checker.isEnabled());
    EXPECT_FALSE(checker.isWaiting(0));
    // After the reset even quality records give 0, as if they were foreign packets, and the probe
    // gets no reply.
    EXPECT_EQ(checker.onPacket(probeFrom(peer, 0)), 0);
    EXPECT_EQ(checker.onPacket(answerTo(sent[0], peer, 0, 5)), 0);
    EXPECT_EQ(sent.size(), 1u);
    // Setting one path is enough to enable the checker again.
    checker.setPath(0, 0, peer, 0);
    EXPECT_TRUE(checker.isEnabled());
    EXPECT_EQ(checker.onPacket(probeFrom(peer, 0)), 1);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(LineQualityTest, PeerIndexOutOfRangeIsIgnored)
{
    checker.setProbeTarget(4, peer, 0);
    checker.setPath(4, 0, peer, 0);
    // Here the peer is valid and the path index is not; the fixture uses paths 0 and 1.
    checker.setPath(0, 2, peer, 0);
    checker.checkQuality(4);
    checker.clearQualityResult(4);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(checker.isWaiting(4));
    int32_t latency = 5;
    EXPECT_FALSE(checker.getQualityResult(4, latency));
    // An index out of range overwrites the caller's 5 with 0, the same pair of values as a probe
    // under way, so the caller cannot tell them apart.
    EXPECT_EQ(latency, 0);
    // A slot without a target stays waiting and is reported lost after the time-out.
    checker.checkQuality(2);
    EXPECT_TRUE(sent.empty());
    advanceMs(1000);
    EXPECT_TRUE(checker.getQualityResult(2, latency));
    EXPECT_EQ(latency, -1);
}

} // namespace

} // namespace line_quality_checker_test
