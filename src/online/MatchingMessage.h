#pragma once

#include <cstddef>
#include <cstdint>

class ByteReader;

// The messages peers exchange through the matching object: every unreliable link packet,
// and every block of the reliable block channel, is a run of {u16 kind, u16 length,
// payload} in the sender's (little-endian) byte order.
namespace MatchingMessage {

enum Kind : uint16_t {
    kUserData = 0,
    kFrameSyncHello = 1,
    kFrameSyncGroup = 2,
    kFrameSyncUniform = 3,
    kFrameSyncRepeat = 4,
    kPauseRequest = 5,
    kPeerReadiness = 6,
    kProfile = 7,
    kLeave = 12,
    kKeepAlive = 13,
    // Whether the sender searched for a member of a club room it owns (one byte, 0 or 1):
    // sent just before the profile, so a receiver knows it by the time the profile settles
    // who hosts.
    kRoomOwner = 14,
};

constexpr size_t kHeaderSize = 4;

struct View {
    uint16_t kind = 0;
    uint16_t length = 0;
    const uint8_t* payload = nullptr;
};

// Take the next message of a run. False at the end of the run, and for a message whose
// length runs past the bytes that are left (the rest of the run is not read: its messages
// cannot be told apart any more).
bool next(ByteReader& reader, View& out);

// Write {kind, length, payload} into `out`; the bytes written, 0 when they do not fit.
size_t write(uint8_t* out, size_t capacity, uint16_t kind, const uint8_t* payload, size_t length);

} // namespace MatchingMessage
