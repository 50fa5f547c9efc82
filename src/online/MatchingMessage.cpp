/*
 * Splits a run of bytes into messages whose payloads are handed out as pointers, and writes single
 * messages into a caller's buffer.
 */
#include "online/MatchingMessage.h"

#include "platform/ByteReader.h"
#include "runtime/ByteStore.h"

#include <cstring>

namespace MatchingMessage {

bool next(ByteReader& reader, View& out)
{
    if (reader.remaining() < kHeaderSize) return false;
    out.kind = reader.u16();
    out.length = reader.u16();
    out.payload = reader.view(out.length);
    return reader.ok();
}

size_t write(uint8_t* out, size_t capacity, uint16_t kind, const uint8_t* payload, size_t length)
{
    // The capacity is compared with the header size before the subtraction, because a capacity of
    // 3 would otherwise wrap to a huge room.
    if (length > 0xFFFF || capacity < kHeaderSize || length > capacity - kHeaderSize) return 0;
    storeU16Le(out, kind);
    storeU16Le(out + 2, static_cast<uint16_t>(length));
    if (length) std::memcpy(out + kHeaderSize, payload, length);
    return kHeaderSize + length;
}

} // namespace MatchingMessage
