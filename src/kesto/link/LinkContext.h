#pragma once

// The one record every link state works on, owned by the link implementation and handed to
// each state's `execute` on the state-machine thread; the command and fence records through
// which `start` and `end` reach that thread.

#include "kesto/link/ConnectivityChecker.h"
#include "kesto/link/LineQualityChecker.h"
#include "kesto/link/LinkConfig.h"
#include "kesto/link/LinkServerJson.h"
#include "kesto/link/LinkTask.h"
#include "kesto/link/LinkTransport.h"
#include "kesto/link/PeerRecord.h"
#include "kesto/link/RemoteAddress.h"
#include "kesto/link/StunChecker.h"
#include "kesto/link/TurnPacketProcessor.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct SysEvent;

namespace ux::kesto {

// Status bytes as the facade sees them, in their fixed order.
enum LinkStatusByte : uint32_t {
    kStatusServerKnown = 0,
    kStatusServerAvailable = 1,
    kStatusConnected = 2,
    kStatusEnded = 3,
    kStatusHost = 4,
    kStatusMatched = 5,
    kStatusConnectedPeers = 6,
    kStatusBytes = 7,
};

struct LinkContext {
    LinkContext();
    ~LinkContext();
    LinkContext(const LinkContext&) = delete;
    LinkContext& operator=(const LinkContext&) = delete;

    // Throw away everything of the current match (peers, member count, key, match flags, the
    // paths the connectivity responder answers); the host flag, the server state, the ended
    // flag and the relay allocation stay.
    void clearMatch();
    // Make `address` and `channel` the current path of peer `index` (under statusLock: the
    // facade's sendPacket reads them from other threads).
    void setPeerPath(uint32_t index, const RemoteAddressPtr& address, uint16_t channel);
    // The seven status bytes in LinkStatusByte order.
    void copyStatus(uint8_t (&out)[kStatusBytes]) const;
    // Seconds to wait before retry `retry` (capped at the last entry).
    int64_t retryWaitTicks(uint32_t retry) const;
    // How long the link server keeps a member that has stopped polling before it takes him
    // to have left (his search is forgotten, a match not yet ready ends): five polling
    // intervals, and never less than 15 s.
    int64_t quietMemberKeptTicks() const;

    uint8_t retryWaitSeconds[5] = {2, 2, 4, 8, 15};
    // A line-quality run measures while at most this many whole seconds have passed.
    uint8_t qualityRunSeconds = 5;
    LinkSetupConfig setupConfig;
    std::string turnServerHost, turnServerPort;
    std::string turnUserName, turnPassword;
    std::string publicHost, publicPort;
    std::string relayedHost, relayedPort;
    RemoteAddressPtr turnServerAddress;
    RemoteAddressPtr localAddress;
    void* receiveUserData = nullptr;
    // Recursive so that a helper that takes it may be called by code already holding it.
    mutable std::recursive_mutex statusLock;
    uint8_t serverStatusKnown = 0;
    uint8_t serverAvailable = 0;
    uint8_t connected = 0;
    uint8_t ended = 0;
    uint8_t host = 0;
    uint8_t matched = 0;
    uint8_t connectedPeerCount = 0;
    uint16_t localPort = 0;
    std::shared_ptr<LinkSend> sender;
    std::shared_ptr<LinkReceiveThread> receiver;
    std::shared_ptr<TurnPacketProcessor> turn;
    uint8_t turnAllocated = 0;
    link::Task linkServer;
    LinkMatchSetting matchSetting;
    std::shared_ptr<ConnectivityChecker> connectivityChecker;
    std::shared_ptr<ConnectivityResponder> connectivityResponder;
    std::shared_ptr<LineQualityChecker> lineQualityChecker;
    std::shared_ptr<StunChecker> stunChecker;
    int32_t natMappingType = -1;
    int32_t natFilteringType = -1;
    LinkStartConfig startConfig;
    std::string matchId;
    int64_t lastRequestTime;
    uint32_t serverCheckRetry = 0;
    int64_t nextServerCheckTime;
    LinkMatchRequest matchRequest;
    PeerRecord peers[kMaxPeers];
    int32_t memberCount = 0;
    uint8_t matchKey[32] = {};
    uint64_t matchKeyLength = 0;
    int64_t allocationTime;
    int64_t channelBindTime;
    // The start of the state machine's last turn (0 before the first).
    int64_t lastTurnTime = 0;
};

// A manual-reset event that the state-machine thread sets once it has handed a command to
// the current state; the caller of start or end waits on it.
class Fence {
public:
    Fence();
    ~Fence();
    Fence(const Fence&) = delete;
    Fence& operator=(const Fence&) = delete;

    void signal();
    // True when signalled within `timeoutMs`.
    bool wait(uint32_t timeoutMs);
    void reset();
    bool valid() const { return event != nullptr; }

private:
    SysEvent* event;
};

enum LinkCommandKind : int32_t {
    kCommandStart = 0,
    kCommandEnd = 1,
};

struct Command {
    int32_t kind = kCommandStart;
    std::shared_ptr<Fence> fence;
};

// Whole seconds from `then` to `now` (fraction dropped).
inline int64_t linkWholeSeconds(int64_t now, int64_t then) { return (now - then) / 10000000; }

} // namespace ux::kesto
