/*
 * Measures latency by sending a peer a probe with a random token and timing the answer, and echoes
 * probes that come from known hosts. Each peer's slot keeps two separate kinds of address: the
 * target checkQuality sends to, and the paths whose hosts get their probes answered. A round runs
 * from checkQuality through onPacket to getQualityResult, and clearQualityResult or resetAll has
 * to follow before that peer can be probed again. Until setPath has been called, onPacket ignores
 * all packets, answers to own probes included.
 */
#include "kesto/link/LineQualityChecker.h"

#include "kesto/link/LinkClock.h"

#include <cstring>

namespace ux::kesto {

LineQualityChecker::LineQualityChecker(LinkSendFunction send)
    : LinkPacketProcessorBase<LineQualityChecker>(std::move(send))
{
}

LineQualityChecker::~LineQualityChecker() = default;

void LineQualityChecker::checkQuality(uint32_t peer)
{
    if (peer >= kMaxPeers || slots[peer].waiting)
        return;
    Slot& slot = slots[peer];
    slot.waiting = 1;
    uint8_t token[12];
    random.setLogLevel(logLevel);
    const int drawn = random.GenRandom(token, sizeof token);
    if (drawn != 0) {
        // No probe goes out; the slot stays waiting and is reported lost after the time-out.
        KESTO_REPORT_AT("ux::kesto::LineQualityChecker::checkQuality", 73, "ERROR: GenRandom (%d)\n", drawn);
        return;
    }
    std::memcpy(slot.token, token, sizeof token);
    // Used for the time-out only; the latency is computed from the echoed value and the packet's
    // receive time.
    slot.sendTime = linkNowTicks();
    // Without a target the probe has nowhere to go and is reported lost in the same way.
    if (!slot.address)
        return;
    auto packet = std::make_shared<SendPacket>();
    LinkPacketLineQuality probe;
    std::memcpy(probe.tid, token, sizeof token);
    probe.value = 0;
    packet->addAttribute(probe);
    if (slot.channelNumber != 0)
        packet->addAttribute(LinkPacketAttrChannelNumber{slot.channelNumber});
    packet->remoteAddress = slot.address;
    if (sendFunction)
        sendFunction(packet);
}

// Tells whether a round is open, not whether an answer is missing: it stays true after an answer
// or a time-out until the slot is cleared.
bool LineQualityChecker::isWaiting(uint32_t peer) const { return peer < kMaxPeers && slots[peer].waiting != 0; }

bool LineQualityChecker::getQualityResult(uint32_t peer, int32_t& latency) const
{
    latency = 0;
    if (peer >= kMaxPeers)
        return false;
    const Slot& slot = slots[peer];
    // Tested before waiting, which an answer leaves set; in the other order an answered probe
    // would be reported lost once the time-out had passed.
    if (slot.responded) {
        latency = slot.latency;
        return true;
    }
    if (slot.waiting) {
        // Whole milliseconds since the probe, on the monotonic clock: never negative, and
        // compared in 64 bits whatever the time-out.
        const int64_t elapsedTicks = linkNowTicks() - slot.sendTime;
        const uint64_t elapsedMs = elapsedTicks > 0 ? uint64_t(elapsedTicks / kTicksPerMs) : 0;
        // With the default of 1000, a probe is still pending at 999 ms and lost at 1000. The slot
        // is not changed here, so a late answer can still turn the -1 into a latency.
        if (elapsedMs < timeoutMs)
            return false;
        latency = -1;
        return true;
    }
    latency = -1;
    return false;
}

// Frees the slot for the next probe and keeps its target and paths. With waiting at 0, an answer
// to the dropped probe is ignored.
void LineQualityChecker::clearQualityResult(uint32_t peer)
{
    if (peer >= kMaxPeers)
        return;
    Slot& slot = slots[peer];
    std::memset(slot.token, 0, sizeof slot.token);
    slot.latency = 0;
    slot.waiting = 0;
    slot.responded = 0;
}

void LineQualityChecker::setProbeTarget(uint32_t peer, const RemoteAddressPtr& address, uint16_t channel)
{
    if (peer >= kMaxPeers)
        return;
    // Answers are compared with this address too, so changing it during a round makes an answer
    // from the former target go unmatched.
    slots[peer].address = address;
    slots[peer].channelNumber = channel;
}

void LineQualityChecker::setPath(uint32_t peer, uint32_t index, const RemoteAddressPtr& address, uint16_t channel)
{
    if (peer >= kMaxPeers || index > 1)
        return;
    slots[peer].paths[index].address = address;
    slots[peer].paths[index].channel = channel;
    // Switches on packet handling for all peers; only resetAll switches it off again.
    enabled = 1;
}

// A limit of 150 gives a time-out of 300 ms. A limit of 0 reports an unanswered probe as lost on
// the first query.
void LineQualityChecker::setTimeoutFromLatency(uint16_t limitMs) { timeoutMs = uint64_t(limitMs) * 2; }

void LineQualityChecker::resetAll()
{
    // Clears targets, paths and open rounds, while timeoutMs keeps its last setting.
    for (Slot& slot : slots)
        slot = Slot{};
    enabled = 0;
}

int LineQualityChecker::onPacket(const ReceivePacketPtr& packet)
{
    if (!packet || !enabled)
        return 0;
    // A packet with both attributes is handled as a probe only. The 1 means the packet was
    // recognised, even if the handler then dropped it.
    if (packet->hasAttribute<LinkPacketLineQuality>()) {
        recvCheckFromOtherPlayer(packet);
        return 1;
    }
    if (packet->hasAttribute<LinkPacketResponseLineQuality>()) {
        recvResponseQuality(packet);
        return 1;
    }
    return 0;
}

void LineQualityChecker::recvCheckFromOtherPlayer(const ReceivePacketPtr& packet)
{
    const auto probe = packet->getAttribute<LinkPacketLineQuality>();
    if (!packet->remoteAddress) {
        KESTO_REPORT_AT("ux::kesto::LineQualityChecker::recvCheckFromOtherPlayer", 187,
                        "Invalid from address (empty).\n");
        return;
    }
    const std::string host = packet->remoteAddress->getHostText();
    // A source that is no IP address has no host text and matches nothing.
    if (host.empty())
        return;
    // The source may match either path of any slot, and only the host text is compared.
    bool known = false;
    for (const Slot& slot : slots)
        for (const Path& path : slot.paths)
            if (path.address && path.address->getHostText() == host)
                known = true;
    if (!known)
        return;
    auto answer = std::make_shared<SendPacket>();
    LinkPacketResponseLineQuality record;
    // Token and value go back unchanged: the prober finds its slot by the token and computes the
    // latency from the value.
    std::memcpy(record.tid, probe.tid, sizeof record.tid);
    record.value = probe.value;
    answer->addAttribute(record);
    if (packet->hasAttribute<LinkPacketAttrChannelNumber>())
        answer->addAttribute(packet->getAttribute<LinkPacketAttrChannelNumber>());
    answer->remoteAddress = std::make_shared<RemoteAddress>(*packet->remoteAddress);
    if (sendFunction)
        sendFunction(answer);
}

void LineQualityChecker::recvResponseQuality(const ReceivePacketPtr& packet)
{
    const auto answer = packet->getAttribute<LinkPacketResponseLineQuality>();
    if (!packet->remoteAddress) {
        KESTO_REPORT_AT("ux::kesto::LineQualityChecker::recvResponseQuality", 234, "Invalid from address (empty).\n");
        return;
    }
    const std::string source = packet->remoteAddress->toString();
    for (Slot& slot : slots) {
        if (!slot.address || !slot.waiting || std::memcmp(slot.token, answer.tid, sizeof slot.token) != 0
            || slot.address->toString() != source)
            continue;
        // The 32-bit difference of the two millisecond clocks, taken modulo 2^32 so that it
        // cannot overflow and stays right across the clock's wrap. An echoed value later than
        // the arrival is no round trip of this machine's probe: the answer is dropped.
        const int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(packet->receiveTimeMs) - answer.value);
        if (difference < 0)
            return;
        // waiting stays set, so a repeated answer before the clear overwrites the latency.
        slot.latency = difference;
        slot.responded = 1;
        return;
    }
}

} // namespace ux::kesto
