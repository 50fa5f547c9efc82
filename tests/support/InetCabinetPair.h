#pragma once

// Two cabinet processes that find each other through the internet matching, for the tests and
// netmatch: the parent runs the relay (coturn), the link-server and game-server stand-ins and
// a UDP proxy that the link server shows each cabinet in place of the other's direct address,
// so loss, delay and jitter lie on the direct path (with the relay only, that path loses
// everything and the match runs through the relay as it is). Each child is a cabinet with a data folder
// of its own pointing at the stand-ins, its online-service manager (whose link client the
// matching object uses, as in the game), a network manager and the matching object.

#include "support/ForkedChild.h"
#include "support/GameServerStandIn.h"
#include "support/LinkServerStandIn.h"
#include "support/TurnServerFixture.h"
#include "support/UdpProxy.h"

#include "ShortLinkPauses.h"

#include "online/DataStore_Win.h"
#include "online/NetworkManager.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class KestoManager;
class MatchingInet_Win;

namespace support {

// One cabinet, inside its child process.
class InetCabinet {
public:
    InetCabinet(const std::string& folder, int slot);
    ~InetCabinet();
    InetCabinet(const InetCabinet&) = delete;
    InetCabinet& operator=(const InetCabinet&) = delete;

    // One frame: the online-service manager, then the matching object.
    void frame();
    // The online-service manager's part of a frame alone (a match loop updates the matching).
    void updateServices();
    // Frames `frameMs` apart until `done`, at most `limitMs`.
    bool runUntil(const std::function<bool()>& done, int limitMs, int frameMs = 2);
    // Search as the matching wait screen starts it (the rule choice: 1 classic, 2 Blaze, 3
    // either) until the opponent's profile came; false after `limitMs`.
    bool search(int ruleChoice, int limitMs);
    // The network-versus transit (scene 27) as the game runs it after a search found an
    // opponent, frame by frame until it changes scene (at most `limitFrames`); the scene it
    // asked for, -1 when none. It opens the match and sets up the match settings.
    int32_t runTransit(int limitFrames = 3000);

    MatchingInet_Win& matching() { return *matchingObject; }
    // The link client's state number (-1 without one), for failure messages.
    int linkState() const;
    // The path the link sends the opponent's packets on now.
    enum class PeerPath { None, Direct, Relay };
    PeerPath peerPath() const;
    NetworkManager_Win& network() { return networkObject; }
    int slot() const { return slotIndex; }

private:
    int slotIndex;
    std::unique_ptr<KestoManager> kesto;
    NetworkManager_Win networkObject;
    DataStore_Win store;
    std::unique_ptr<MatchingInet_Win> matchingObject;
};

class InetCabinetPair {
public:
    struct Options {
        bool relayOnly = false;      // the direct path loses every datagram
        UdpProxy::Rules rules;       // of the proxy on the direct path
        uint32_t proxySeed = 1;
        // The pauses of both cabinets' links (see ShortLinkPauses.h).
        ux::kesto::LinkPauses linkPauses = shortLinkPauses();
    };

    InetCabinetPair() = default;
    ~InetCabinetPair();
    InetCabinetPair(const InetCabinetPair&) = delete;
    InetCabinetPair& operator=(const InetCabinetPair&) = delete;

    // Start the relay and make the stand-ins and the cabinets' data folders; false with the
    // reason in failure().
    bool start(const Options& options);
    const std::string& failure() const { return reason; }

    // Fork both cabinets (slot 0 and 1), then start the stand-ins and hand their ports to the
    // cabinets: each a fresh local player with card id 100 + slot, then `body` with the
    // cabinet and the report pipe; a child's status is 0 when `body` answered true (a child
    // gives up at once when the stand-ins do not start; failure() says why). The forks come
    // before any thread of this process: a fork copies a lock another thread holds at that
    // moment (the sanitizer's allocator has no fork handler), and the child waits on that
    // copy for ever.
    std::array<ForkedChild, 2> spawn(unsigned alarmSeconds, const std::function<bool(InetCabinet&, int fd)>& body);

    standin::GameServerStandIn& gameServer() { return *games; }
    standin::LinkServerStandIn& linkServer() { return *links; }
    // Datagrams the proxy dropped, and those it passed on.
    uint64_t proxyDrops() const;
    uint64_t proxyForwarded() const;

    static constexpr uint32_t kPlayerIdBase = 100;

private:
    std::string rewrite(size_t member, size_t viewer, const std::string& route);
    bool startStandIns();

    Options options;
    std::string reason;
    std::unique_ptr<TurnServerFixture> relay;
    std::unique_ptr<standin::LinkServerStandIn> links;
    std::unique_ptr<standin::GameServerStandIn> games;
    std::string folders[2];
    mutable std::mutex proxyLock;
    std::string routes[2];
    std::unique_ptr<UdpProxy> directProxy;
};

} // namespace support
