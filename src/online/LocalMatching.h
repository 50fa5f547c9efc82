#pragma once

#include "online/NetworkManager.h"

#include <cstddef>
#include <cstdint>

// The least matching object: two cabinets joined by one connected datagram socket (a local
// socket pair, or a connected UDP socket). Every message travels as a user block
// {byte path (0 reliable, 1 game packet), 16-bit kind 0, 16-bit length, message}; update()
// takes in every waiting datagram and hands the well-formed ones to the receive callback
// with the peer's slot as connection. It does no resending of its own: on a link that loses
// datagrams only the input channels (which resend) are carried reliably.

class LocalMatching : public BaseMatching {
public:
    static constexpr size_t kHeaderSize = 5;
    static constexpr size_t kMaxMessage = 120;

    // The socket belongs to the caller and must outlive the object.
    LocalMatching(int socket, int ownSlot, int peerSlot, int hostSlot);

    // Receive everything that waits (once a frame, before the players step).
    void update();

    bool isSyncFrameReady() override { return true; }
    bool isHost() const override { return own == host; }
    int hostSlot() const override { return host; }
    int ownSlot() const override { return own; }
    int connectedPeerCount() const override { return linkOpen ? 2 : 0; }
    bool sendToPeer(int destination, const uint8_t* message, size_t length) override;
    bool sendToAll(const uint8_t* message, size_t length) override;
    bool sendGamePacket(int destination, const uint8_t* message, size_t length) override;
    void setReceiveCallback(ReceiveCallback fn, void* user) override;
    bool isGameLinkOpen() const override { return linkOpen; }
    void endGameLink() override { linkOpen = false; }

    uint32_t received = 0;
    uint32_t dropped = 0;  // datagrams whose block did not check out

private:
    bool sendBlock(uint8_t path, const uint8_t* message, size_t length);

    int socket;
    int own;
    int peer;
    int host;
    bool linkOpen = true;
    ReceiveCallback callback = nullptr;
    void* callbackUser = nullptr;
};
