/*
 * Turns raw player and network values into what the panels show, and packs and checks the rooms'
 * messages. The functions keep no state between calls; results go out by return value or into the
 * caller's buffer.
 */
#include "lobby/StandbyPanelParts.h"

#include <cstring>

namespace standby {

namespace {

constexpr uint32_t kStandbySlotColours[4] = {0xFF0E93CBu, 0xFFEB2E66u, 0xFF048733u, 0xFFCE7E00u};

uint32_t standbySwap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

} // namespace

void shownName(const char16_t* name, size_t capacity, char16_t out[kShownNameUnits])
{
    std::memset(out, 0, sizeof(char16_t) * kShownNameUnits);
    if (!name) return;
    size_t length = 0;
    while (length < capacity && name[length] != 0) ++length;
    // A 17-character name keeps 16 and gets the ellipsis at index 16; index 17 stays zero from the
    // memset and terminates it.
    const size_t kept = length > kShownNameChars ? kShownNameChars : length;
    std::memcpy(out, name, kept * sizeof(char16_t));
    if (length > kShownNameChars) out[kShownNameChars] = kEllipsis;
}

int32_t latencyPattern(uint32_t microseconds)
{
    if (microseconds == 0) return -1;
    if (microseconds <= 149999) return 3;
    if (microseconds <= 199999) return 2;
    if (microseconds < 450000) return 1;
    return 0;
}

int32_t rankTextId(int32_t rank) { return rank == 0 ? -1 : rank + 210; }

uint32_t slotColour(int32_t slot) { return kStandbySlotColours[slot >= 0 && slot < 4 ? slot : 0]; }

void writeMessage(const Message& message, uint8_t out[kMessageSize])
{
    std::memset(out, 0, kMessageSize);
    std::memcpy(out, &message.first, 4);
    std::memcpy(out + 4, &message.second, 4);
    std::memcpy(out + 8, message.bytes, 4);
    out[kMessageOrderByte] = 1;
}

bool readMessage(const uint8_t* data, size_t length, Message& out)
{
    if (!data || length != kMessageSize) return false;
    const uint8_t mark = data[kMessageOrderByte];
    // Checked before out is written, so a refused message leaves it untouched.
    if (mark > 1) return false;
    std::memcpy(&out.first, data, 4);
    std::memcpy(&out.second, data + 4, 4);
    std::memcpy(out.bytes, data + 8, 4);
    // Only the two words have a byte order, 0x01020304 becoming 0x04030201; the four single bytes
    // stay as they came.
    if (mark == 0) {
        out.first = standbySwap32(out.first);
        out.second = standbySwap32(out.second);
    }
    return true;
}

bool senderValid(int32_t sender, int32_t localIndex, int32_t playerCount)
{
    // The fixed limit of 4 holds even when playerCount is larger.
    return sender >= 0 && sender < playerCount && sender < 4 && sender != localIndex;
}

} // namespace standby
