/*
 * Adapts the link client to the MatchingLink interface, so callers of that interface need not know
 * the client's type.
 */
#pragma once

#include "online/MatchingLink.h"

namespace ux::kesto {
// A declaration is enough for a reference; only the source file needs the full type.
class LinkMain;
}

// The matching link over the online battle library's link client (which must outlive it).
class KestoMatchingLink final : public MatchingLink {
public:
    explicit KestoMatchingLink(ux::kesto::LinkMain& link) : link(link) {}

    bool isConnected() const override;
    bool isServerAvailable() const override;
    bool isEnded() const override;
    bool isMatched() const override;
    bool isHost() const override;
    uint8_t getPlayerState(uint32_t peer) const override;
    int start(const ux::kesto::LinkStartConfig& config) override;
    int end() override;
    int sendPacket(uint32_t peer, const void* data, uint64_t size) override;
    uint64_t getReceivePacketSize(uint32_t peer) override;
    int receivePacket(uint32_t peer, void* buffer, uint64_t size) override;

private:
    // Not owned, so destroying the adapter leaves the client alone; being a reference, it cannot
    // be pointed at another client later.
    ux::kesto::LinkMain& link;
};
