#pragma once

// What every standby room's member panels share, whichever screen draws them: the shown name
// (16 characters and an ellipsis at most), the line-quality picture of a latency, the rank
// text, the slot colours, the balloon's display time, and the 16-byte user message the
// rooms exchange, read only when it is well formed.

#include <cstddef>
#include <cstdint>

namespace standby {

// -- Names --------------------------------------------------------------------------------------
constexpr int kShownNameChars = 16;
constexpr char16_t kEllipsis = u'\u2026';
// 16 characters, the ellipsis and a terminator.
constexpr int kShownNameUnits = kShownNameChars + 2;

// The name a panel shows: at most `capacity` units of `name` (stopping at a terminator); a
// name of more than 16 characters shows its first 16 and the ellipsis. Always terminated.
void shownName(const char16_t* name, size_t capacity, char16_t out[kShownNameUnits]);

// -- Line quality -------------------------------------------------------------------------------
// The picture of the line-quality icon for a latency in microseconds: -1 for 0 (the icon is
// hidden), 3 up to 149999, 2 up to 199999, 1 below 450000, 0 from 450000 on.
int32_t latencyPattern(uint32_t microseconds);

// -- Texts --------------------------------------------------------------------------------------
// The online pop-up text entry of a rank: -1 for rank 0 (the panel shows "-"), else rank + 210.
int32_t rankTextId(int32_t rank);

// -- Colours ------------------------------------------------------------------------------------
// A slot's colour as 0xAARRGGBB (alpha 255); slots outside 0-3 take slot 0's.
uint32_t slotColour(int32_t slot);

// -- Balloons -----------------------------------------------------------------------------------
// A greeting balloon stays up for 300 frames (five seconds).
constexpr int32_t kBalloonFrames = 300;

// The frames a balloon has left. A new greeting starts it again from the full time.
struct BalloonTimer {
    void start() { frames = kBalloonFrames; }
    void stop() { frames = 0; }
    bool running() const { return frames > 0; }
    // One frame; true on the frame the time runs out.
    bool tick()
    {
        if (frames <= 0) return false;
        return --frames == 0;
    }
    int32_t frames = 0;
};

// -- The rooms' user message --------------------------------------------------------------------
constexpr size_t kMessageSize = 16;
constexpr int kMessageOrderByte = 12;

// The 16 bytes: two 32-bit words in the sender's byte order, bytes 8-11 as each room uses
// them, byte 12 the byte-order mark (1: the words are in the sender's own order, written by
// every sender; 0: the other order), bytes 13-15 zero.
struct Message {
    uint32_t first = 0;
    uint32_t second = 0;
    uint8_t bytes[4] = {};  // message bytes 8-11
};

// The message as this cabinet sends it (byte-order mark 1).
void writeMessage(const Message& message, uint8_t out[kMessageSize]);
// A received message: used only when it is exactly 16 bytes and its byte-order mark is 0 or
// 1 (0 swaps the words); anything else is refused without reading further.
bool readMessage(const uint8_t* data, size_t length, Message& out);
// Whether a message may come from `sender`: another player's slot below the player count.
bool senderValid(int32_t sender, int32_t localIndex, int32_t playerCount);

} // namespace standby
