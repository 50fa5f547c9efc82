#pragma once

#include <cstdint>

// The per-frame lock-step exchange the setup screens of a network match run on: every peer
// writes one 24-byte message a frame, reads its peers' latest ones and passes numbered
// synchronisation points together. The internet link's setup exchange (LinkSetupExchange)
// installs itself here while a peer is linked and takes itself out when the link goes;
// without one `lockstepExchange` is null and the screens run as if the exchange were not
// running.
class LockstepExchange {
public:
    static constexpr int kMessageBytes = 24;

    virtual ~LockstepExchange() = default;

    // The local player's message of the current frame (byte 0: the kind of its content);
    // null when the exchange is not running.
    virtual uint8_t* exchangeBuffer() = 0;
    // A peer's latest message (kMessageBytes long); null when none arrived.
    virtual const uint8_t* peerBuffer(int player) = 0;
    // False only while the exchange runs and waits for a peer's next frame.
    virtual bool canProceed() = 0;
    // Write `id` into byte 0 of the own message; true (and that byte cleared) once every
    // other active peer's message shows the id.
    virtual bool syncPoint(uint8_t id) = 0;
    // Zero the own message of the current frame.
    virtual void clearExchangeBuffer() = 0;
    virtual bool isRunning() = 0;
    // Tell the carrier a screen waits on a transition; answers true.
    virtual bool setScreenWaiting(bool waiting) = 0;
    // Whether this peer leads the match (its player index is the host index 0).
    virtual bool isHost() = 0;
    // The matched room's rule flag (0: no room rule).
    virtual uint32_t roomRuleFlag() = 0;
};

// The exchange of the network match being set up; null when there is none.
extern LockstepExchange* lockstepExchange;
