#pragma once

#include <cstddef>
#include <cstdint>

// The per-player user data two linked cabinets swap while the multi-player select is up: each
// cabinet writes a small outgoing block that its peer reads as that player's received data.
// The exchange runs in rounds: a round sends this cabinet's outgoing block once and ends when
// the peer's block of the same round has come; while a round is on its way the exchange is
// pending, and the received data of the last finished round stays readable until the next
// round ends. The internet link's setup exchange installs itself here while a peer is linked;
// without a link `minnadeLinkUserData` is null and the screen runs on its own input.
class MinnadeLinkUserData {
public:
    static constexpr size_t kOutgoingBytes = 24;  // the relay writes the first 16

    virtual ~MinnadeLinkUserData() = default;

    // This cabinet's outgoing user data (kOutgoingBytes), null while user data is not active.
    virtual uint8_t* outgoing() = 0;
    // Copy the first `length` bytes of a player's received user data; false when none came.
    virtual bool received(int32_t player, uint8_t* out, size_t length) const = 0;
    // Whether an exchange of user data is still on its way.
    virtual bool exchangePending() const = 0;
    // Whether the received user data of every linked peer begins with `first` (false while no
    // exchange is active).
    virtual bool peersBeginWith(uint8_t first) const = 0;
    // Zero this cabinet's outgoing user data.
    virtual void clearOutgoing() = 0;
    // Whether the link is connected and this cabinet is not the host.
    virtual bool isLinkedGuest() const = 0;
};

// The link's user data while a link can carry it, else null.
extern MinnadeLinkUserData* minnadeLinkUserData;
