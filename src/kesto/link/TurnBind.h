#pragma once

// Binds one relay channel per peer on this machine's TURN allocation, towards the peer's
// relayed address, one request at a time and one step per call on the link's state thread.

#include "kesto/link/PeerRecord.h"
#include "kesto/link/TurnPacketProcessor.h"
#include "kesto/util/Base.h"

#include <cstdint>
#include <memory>

namespace ux::kesto {

class TurnBind : public util::Base {
public:
    TurnBind() = default;
    ~TurnBind() override {}

    // Copy the peers (later changes to the link's peers do not reach this run) and start
    // over with the first.
    void setup(const std::shared_ptr<TurnPacketProcessor>& turn, const PeerRecord (&peers)[kMaxPeers],
               uint64_t peerCount);
    // One step: send the next peer's bind, or wait for the one in progress.
    void execute();

    bool isDone() const { return done; }
    bool isBusy() const { return busy; }
    uint64_t getPeerIndex() const { return peerIndex; }

private:
    void advance();

    bool armed = false;
    bool busy = false;
    bool done = false;
    int candidateIndex = 1;
    uint64_t peerIndex = 0;
    std::shared_ptr<TurnPacketProcessor> turn;
    PeerRecord peers[kMaxPeers];
    uint64_t peerCount = 0;
};

} // namespace ux::kesto
