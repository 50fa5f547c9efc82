#pragma once

#include "platform/ByteReader.h"

#include <cstddef>
#include <cstdint>

// The messages cabinets exchange during a network match. Every message starts with a
// little-endian word: bits 0-3 the type, bits 4-6 the sender slot, bit 7 an acknowledgement
// request (never set here), bits 8-31 a frame or value. The payload follows by type; a
// message is at most 120 bytes.
//
// Everything received goes through decodeMessage first: a datagram whose length does not fit
// its type, whose type this game never sends, or that asks for an acknowledgement, is refused
// before any field of it is read; an accepted one is copied into a zero-filled 120-byte
// buffer, so no reader can see past the bytes that arrived.

namespace Nubi::NetPlay {

constexpr int kMessageSize = 120;
constexpr int kWordSize = 4;
constexpr int kInputPacketMax = 114;  // the packet gate's limit on one input packet

enum MessageType : uint8_t {
    kTypeStartBarrier = 0,
    kTypeSeed = 1,
    kTypeRuleOptions = 2,
    kTypeLineProbe = 4,
    kTypeAcknowledge = 8,
    kTypePlayerEnd = 9,
    kTypeHandicapMenu = 10,
    kTypeMenuCommand = 11,
    kTypeHaltFrame = 12,
    kTypeInputPacket = 14,
};

constexpr uint32_t kAckRequestBit = 0x80;
constexpr uint32_t kFrameFieldMask = 0xFFFFFFu;

constexpr uint32_t makeWord(uint32_t type, uint32_t sender, uint32_t value)
{
    return (type & 0xF) | ((sender & 7) << 4) | ((value & kFrameFieldMask) << 8);
}
constexpr int wordType(uint32_t word) { return static_cast<int>(word & 0xF); }
constexpr int wordSender(uint32_t word) { return static_cast<int>((word >> 4) & 7); }
constexpr uint32_t wordValue(uint32_t word) { return word >> 8; }

inline void putU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// Little-endian fields inside a message's bytes (the caller knows they lie inside it).
inline uint16_t getU16(const uint8_t* p) { return ByteReader(p, 2, ByteReader::Order::Little).u16(); }
inline uint32_t getU32(const uint8_t* p) { return ByteReader(p, 4, ByteReader::Order::Little).u32(); }

// A message in its wire form: the bytes (zero past `length`) and the length used.
struct Message {
    uint8_t bytes[kMessageSize] = {};
    int length = 0;

    uint32_t word() const { return getU32(bytes); }
    int type() const { return wordType(word()); }
    int sender() const { return wordSender(word()); }
    uint32_t value() const { return wordValue(word()); }
};

// The exact length of a message type, or 0 for the input packet (variable) and for the types
// this game never sends.
int messageLength(int type);
// Whether a length is one a message of the type may have.
bool lengthFitsType(int type, size_t length);

enum class DecodeResult {
    kOk = 0,
    kTooShort,      // no whole word
    kTooLong,       // above 120 bytes
    kUnknownType,   // reserved or acknowledgement: never sent by this game
    kAckRequested,  // bit 7 set: never sent by this game
    kBadLength,     // the length does not fit the type
};
const char* decodeResultName(DecodeResult result);

// Check a received datagram and copy it into `out` (zero-filled past its length).
DecodeResult decodeMessage(const uint8_t* data, size_t length, Message& out);

// Builders of every message this game sends.
Message buildStartBarrier(uint8_t barrier, uint8_t phase);
Message buildSeed(uint32_t seed);
// Byte 15 carries the lead the host chose for the match (see leadLimit).
Message buildRuleOptions(const uint16_t values[5], uint8_t counter, uint8_t lead);
// A probe of the line's round trip (12 bytes): the word's value the probe's number, byte 4
// 0 for the probe and 1 for its echo, bytes 8-11 the prober's clock when it was sent (the
// echo carries the probe's bytes back unchanged but for byte 4 and its own sender slot).
Message buildLineProbe(int sender, uint32_t number, uint32_t clockUs, bool echo);
Message buildPlayerEnd(int sender, uint32_t frame, bool inputEnded, bool overRequest);
Message buildHandicapMenu(int sender, uint32_t frame, uint8_t value, uint8_t flags, uint8_t target, uint8_t step);
Message buildMenuCommand(int sender, uint32_t value, uint8_t command, bool queued, bool host);
Message buildHaltFrame(int sender, uint32_t frame);
// A pause announcement: the sender's slot, its pause frame and the opening player + 1.
Message buildPauseAnnouncement(int sender, uint32_t pauseFrame, uint8_t openerPlusOne);
// False (out untouched) when the packet is longer than the gate allows.
bool buildInputPacket(int sender, uint32_t frame, const uint8_t* data, size_t length, Message& out);

} // namespace Nubi::NetPlay
