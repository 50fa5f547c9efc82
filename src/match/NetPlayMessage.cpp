/*
 * Turns received datagrams into Message records and builds the outgoing ones. Incoming bytes pass
 * through decodeMessage, which tests size, type, acknowledgement bit and exact length before it
 * writes to the caller's record. Outgoing messages start from a zeroed record holding the header
 * word, and each builder then writes its payload at fixed offsets. Both directions take the fixed
 * sizes from the same layout, so a change to a builder's length must be matched in messageLength
 * or the receiver refuses the message.
 */
#include "match/NetPlayMessage.h"

#include <cstring>

namespace Nubi::NetPlay {

// Zero has two meanings here, a variable length and a type that is refused, so a caller must test
// for kTypeInputPacket first, as decodeMessage and lengthFitsType do.
int messageLength(int type)
{
    switch (type) {
    case kTypeStartBarrier:
    case kTypeSeed:
    case kTypePlayerEnd:
    case kTypeHandicapMenu:
    case kTypeMenuCommand:
        return 8;
    case kTypeRuleOptions:
        return 16;
    case kTypeHaltFrame:
    case kTypeLineProbe:
        return 12;
    default:
        return 0;
    }
}

bool lengthFitsType(int type, size_t length)
{
    // The bounds work out to 5 to 118 bytes: the 4-byte word plus 1 to 114 bytes of packet. A bare
    // word without a packet does not fit.
    if (type == kTypeInputPacket) return length > static_cast<size_t>(kWordSize) && length <= kWordSize + kInputPacketMax;
    const int expected = messageLength(type);
    return expected != 0 && length == static_cast<size_t>(expected);
}

const char* decodeResultName(DecodeResult result)
{
    switch (result) {
    case DecodeResult::kOk: return "ok";
    case DecodeResult::kTooShort: return "too short";
    case DecodeResult::kTooLong: return "too long";
    case DecodeResult::kUnknownType: return "unknown type";
    case DecodeResult::kAckRequested: return "acknowledgement requested";
    case DecodeResult::kBadLength: return "length does not fit type";
    }
    return "?";
}

DecodeResult decodeMessage(const uint8_t* data, size_t length, Message& out)
{
    if (!data || length < static_cast<size_t>(kWordSize)) return DecodeResult::kTooShort;
    if (length > static_cast<size_t>(kMessageSize)) return DecodeResult::kTooLong;
    ByteReader reader(data, length, ByteReader::Order::Little);
    const uint32_t word = reader.u32();
    const int type = wordType(word);
    // The type is judged before the acknowledgement bit, so a datagram that fails on both is
    // reported as an unknown type.
    if (type != kTypeInputPacket && messageLength(type) == 0) return DecodeResult::kUnknownType;
    if (word & kAckRequestBit) return DecodeResult::kAckRequested;
    if (!lengthFitsType(type, length)) return DecodeResult::kBadLength;
    // The whole buffer is cleared first because the caller may reuse a record; otherwise an 8-byte
    // message would keep the tail of a longer earlier one.
    std::memset(out.bytes, 0, sizeof out.bytes);
    std::memcpy(out.bytes, data, length);
    out.length = static_cast<int>(length);
    return DecodeResult::kOk;
}

namespace {

Message fixed(uint32_t word, int length)
{
    Message m;
    putU32(m.bytes, word);
    m.length = length;
    return m;
}

} // namespace

Message buildStartBarrier(uint8_t barrier, uint8_t phase)
{
    Message m = fixed(makeWord(kTypeStartBarrier, 0, 0), 8);
    m.bytes[4] = barrier;
    m.bytes[5] = phase;
    return m;
}

Message buildSeed(uint32_t seed)
{
    Message m = fixed(makeWord(kTypeSeed, 0, 0), 8);
    putU32(m.bytes + 4, seed);
    return m;
}

Message buildRuleOptions(const uint16_t values[5], uint8_t counter, uint8_t lead)
{
    Message m = fixed(makeWord(kTypeRuleOptions, 0, 0), 16);
    for (int i = 0; i < 5; ++i) putU16(m.bytes + 4 + 2 * i, values[i]);
    m.bytes[14] = counter;
    m.bytes[15] = lead;
    return m;
}

// makeWord keeps only 24 bits of the number, so what the peer echoes is the probe number modulo
// 0x1000000.
Message buildLineProbe(int sender, uint32_t number, uint32_t clockUs, bool echo)
{
    Message m = fixed(makeWord(kTypeLineProbe, static_cast<uint32_t>(sender), number), 12);
    m.bytes[4] = echo ? 1 : 0;
    putU32(m.bytes + 8, clockUs);
    return m;
}

Message buildPlayerEnd(int sender, uint32_t frame, bool inputEnded, bool overRequest)
{
    Message m = fixed(makeWord(kTypePlayerEnd, static_cast<uint32_t>(sender), frame), 8);
    m.bytes[4] = inputEnded ? 1 : 0;
    m.bytes[5] = overRequest ? 1 : 0;
    return m;
}

Message buildHandicapMenu(int sender, uint32_t frame, uint8_t value, uint8_t flags, uint8_t target, uint8_t step)
{
    Message m = fixed(makeWord(kTypeHandicapMenu, static_cast<uint32_t>(sender), frame), 8);
    m.bytes[4] = value;
    m.bytes[5] = flags;
    m.bytes[6] = target;
    m.bytes[7] = step;
    return m;
}

Message buildMenuCommand(int sender, uint32_t value, uint8_t command, bool queued, bool host)
{
    Message m = fixed(makeWord(kTypeMenuCommand, static_cast<uint32_t>(sender), value), 8);
    m.bytes[4] = command;
    m.bytes[5] = queued ? 1 : 0;
    m.bytes[6] = host ? 1 : 0;
    return m;
}

// The word holds the low 24 bits of the frame, while bytes 8-11 hold frame + 1 in full 32 bits.
// Frame 299 travels as 299 in the word and 300 in the payload. Byte 4 stays zero, the place where
// a pause announcement of the same type puts its opener.
Message buildHaltFrame(int sender, uint32_t frame)
{
    Message m = fixed(makeWord(kTypeHaltFrame, static_cast<uint32_t>(sender), frame), 12);
    putU32(m.bytes + 8, frame + 1);
    return m;
}

Message buildPauseAnnouncement(int sender, uint32_t pauseFrame, uint8_t openerPlusOne)
{
    Message m = fixed(makeWord(kTypeHaltFrame, static_cast<uint32_t>(sender), pauseFrame), 12);
    m.bytes[4] = openerPlusOne;
    return m;
}

// An empty packet or a null pointer is refused as well. All tests come before the first write to
// out, so a refused call leaves it as it was.
bool buildInputPacket(int sender, uint32_t frame, const uint8_t* data, size_t length, Message& out)
{
    if (length == 0 || length > static_cast<size_t>(kInputPacketMax) || !data) return false;
    out = fixed(makeWord(kTypeInputPacket, static_cast<uint32_t>(sender), frame), static_cast<int>(length + kWordSize));
    std::memcpy(out.bytes + kWordSize, data, length);
    return true;
}

} // namespace Nubi::NetPlay
