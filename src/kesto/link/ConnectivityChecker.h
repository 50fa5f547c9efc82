#pragma once

// Proves before a match that every peer can be reached: the checker sends a small check
// message over each configured path of each peer (0 direct, 1 through the relay channel)
// and records which paths answered; the responder answers the checks other machines send
// to this one. Both run on the link's state-machine thread.

#include "kesto/link/LinkPacketProcessorBase.h"
#include "kesto/link/PeerRecord.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace ux::kesto {

struct ConnectivityTarget {
    bool set = false;
    RemoteAddress address;
    uint16_t channelNumber = 0;
    uint8_t lastCheckId[12] = {};
};

// Paths per peer: direct and relayed.
constexpr uint32_t kConnectivityPaths = 2;
// Peers a check covers: a match has at most four players, so three peers besides this one.
constexpr uint32_t kConnectivityPeers = 3;
// One entry per peer and path.
constexpr uint32_t kConnectivityEntries = kConnectivityPeers * kConnectivityPaths;

class ConnectivityChecker : public LinkPacketProcessorBase<ConnectivityChecker> {
public:
    class Impl;

    explicit ConnectivityChecker(LinkSendFunction send);
    ~ConnectivityChecker() override;
    ConnectivityChecker(const ConnectivityChecker&) = delete;
    ConnectivityChecker& operator=(const ConnectivityChecker&) = delete;

    // 0; -2 path above 1, peer not below kConnectivityPeers or empty address. An empty
    // channel keeps the entry's channel number.
    int setTarget(uint8_t peer, uint8_t path, const RemoteAddressPtr& address,
                  const std::shared_ptr<LinkPacketAttrChannelNumber>& channel);
    int setTimeout(uint32_t milliseconds);
    // 0 started; -1 more than kConnectivityPeers peers or a check running.
    int requestConnectivity(uint8_t peerCount);
    void update();
    bool isFinished() const;
    // 0 and out = {direct reached, relayed reached}; -1 running or peer not below the
    // check's peer count.
    int resultConnectivity(uint8_t peer, uint8_t out[2]) const;
    // The dispatch handler for answers: 1 when the answer matched a path, else 0.
    int recvResponseConnectivity(const ReceivePacketPtr& packet);
    void setLogLevel(int level);

private:
    std::unique_ptr<Impl> impl;
};

class ConnectivityResponder : public LinkPacketProcessorBase<ConnectivityResponder> {
public:
    class Impl;

    explicit ConnectivityResponder(LinkSendFunction send);
    ~ConnectivityResponder() override;
    ConnectivityResponder(const ConnectivityResponder&) = delete;
    ConnectivityResponder& operator=(const ConnectivityResponder&) = delete;

    int setTarget(uint8_t peer, uint8_t path, const RemoteAddressPtr& address,
                  const std::shared_ptr<LinkPacketAttrChannelNumber>& channel);
    // Forget every path: checks from a match this link has thrown away go unanswered, so a
    // peer still in it finds the paths dead and searches again rather than play alone.
    void clearTargets();
    // The dispatch handler for checks: 1 when a check from a known path was answered.
    int recvCheckConnectivity(const ReceivePacketPtr& packet);
    void setLogLevel(int level);

private:
    std::unique_ptr<Impl> impl;
};

} // namespace ux::kesto
