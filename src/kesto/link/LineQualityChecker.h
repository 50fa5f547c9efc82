#pragma once

// Measures the round-trip time to each peer, one probe at a time per peer, and answers the
// probes peers send to this machine. Thresholds and schedules belong to the link states.
// Single-threaded: every call comes from the link's state-machine thread.

#include "kesto/link/LinkPacketProcessorBase.h"
#include "kesto/link/PeerRecord.h"
#include "kesto/util/Rand.h"

#include <cstdint>
#include <memory>

namespace ux::kesto {

class LineQualityChecker : public LinkPacketProcessorBase<LineQualityChecker> {
public:
    struct Path {
        RemoteAddressPtr address;
        uint16_t channel = 0;
    };

    struct Slot {
        RemoteAddressPtr address;
        uint16_t channelNumber = 0;
        Path paths[2];
        int32_t latency = 0;
        int64_t sendTime = 0;      // link clock ticks (100 ns, monotonic)
        uint8_t token[12] = {};
        uint8_t waiting = 0;
        uint8_t responded = 0;
    };

    // Throws a runtime error when the random source cannot be opened.
    explicit LineQualityChecker(LinkSendFunction send);
    ~LineQualityChecker() override;

    void checkQuality(uint32_t peer);
    bool isWaiting(uint32_t peer) const;
    // True with the latency (ms) once answered, or with -1 once timed out; false while
    // waiting (latency 0) or with nothing outstanding (latency -1).
    bool getQualityResult(uint32_t peer, int32_t& latency) const;
    void clearQualityResult(uint32_t peer);
    void setProbeTarget(uint32_t peer, const RemoteAddressPtr& address, uint16_t channel);
    void setPath(uint32_t peer, uint32_t index, const RemoteAddressPtr& address, uint16_t channel);
    void setTimeoutFromLatency(uint16_t limitMs);
    void resetAll();
    // The dispatch handler: 1 when the packet was a probe or an answer, else 0.
    int onPacket(const ReceivePacketPtr& packet);

    uint64_t getTimeoutMs() const { return timeoutMs; }
    bool isEnabled() const { return enabled != 0; }

private:
    void recvCheckFromOtherPlayer(const ReceivePacketPtr& packet);
    void recvResponseQuality(const ReceivePacketPtr& packet);

    Slot slots[kMaxPeers];
    util::rand::Bcrypt random;
    uint64_t timeoutMs = 1000;
    uint8_t enabled = 0;
};

} // namespace ux::kesto
