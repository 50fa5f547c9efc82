#pragma once

// The peer-to-peer link as the game uses it: set up once against the link server, then
// started whenever a match is wanted. Relay allocation, matching, the checks between the
// peers and keep-alives run on the link's own thread; the game sees them only through the
// status queries and exchanges its packets with the peers of the match by peer index.

#include "kesto/gs/GsConfig.h"
#include "kesto/link/LinkConfig.h"

#include <cstdint>

namespace ux::kesto {

class LinkMain {
public:
    class ImplLink;

    // The link-server key material and port come from the cabinet settings (defaults: the
    // values the servers expect).
    LinkMain();
    explicit LinkMain(const KestoSettings& settings);
    // Stops the link's threads (waiting at most 3 s for the state-machine thread).
    ~LinkMain();
    LinkMain(const LinkMain&) = delete;
    LinkMain& operator=(const LinkMain&) = delete;

    // 0; -1 the transport or thread could not be built; -2 a configuration field is out of
    // range; -3 already set up.
    int setup(const LinkSetupConfig& config, const LinkReceiveHandler& handler);
    // 0 started; 1 busy (not standing by); -1 the link thread did not take the command in
    // 1000 ms (it still will); -2 a field is out of range; -3 not set up, or still setting up.
    int start(const LinkStartConfig& config);
    // 0; -1 the command was not taken in 1000 ms (it still will be); -3 not set up.
    int end();
    // Queue up to 1023 bytes for peer `peer`: 0; -1 no random bytes; -2 bad peer or argument.
    int sendPacket(uint32_t peer, const void* data, uint64_t size);
    // The size of the oldest payload queued from `peer`, 0 when none.
    uint64_t getReceivePacketSize(uint32_t peer);
    // Move the oldest payload from `peer` into `buffer`: 0; -1 none queued; -2 bad peer or
    // argument, or the buffer is too small (the payload stays queued).
    int receivePacket(uint32_t peer, void* buffer, uint64_t size);

    bool isServerAvailable();
    bool isConnected();
    // 0 linked, 1 disconnected.
    uint8_t getPlayerState(uint32_t peer);
    bool isHost();
    bool isEnded();
    bool isMatched();

    // The implementation, for tests that look inside the link.
    ImplLink* getImpl() const { return impl; }

private:
    ImplLink* impl;
};

} // namespace ux::kesto
