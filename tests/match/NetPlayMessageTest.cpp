// The in-match message format: words and lengths per type, and the decoder's refusals.

#include "match/NetPlayMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace net_play_message_test {

namespace {

using namespace Nubi::NetPlay;

// Checks that the message builders and decodeMessage agree on one byte layout. A table of built
// messages, each paired with its expected type, sender, value and length, is put through the
// decoder and must come back byte for byte. The other tests pin down single payload bytes, the
// decoder's refusals, the zero fill after a short message and the size limits of an input packet.
// The tests share no state, since the table is built anew on each call.
struct BuiltCase {
    const char* name;
    Message message;
    int type;
    int sender;
    uint32_t value;
    int length;
};

std::vector<BuiltCase> builtCases()
{
    const uint16_t options[5] = {1, 0x0203, 4, 5, 0xFFFF};
    Message packet;
    const uint8_t data[3] = {7, 8, 9};
    // Filled through its last argument, so it has to run before the table below copies the packet.
    // Its expected length of 7 is the 4-byte word plus 3 data bytes.
    buildInputPacket(3, 0x123456, data, 3, packet);
    return {
        {"barrier", buildStartBarrier(9, 1), 0, 0, 0, 8},
        {"seed", buildSeed(0xDEADBEEF), 1, 0, 0, 8},
        {"rule options", buildRuleOptions(options, 7, 40), 2, 0, 0, 16},
        {"line probe", buildLineProbe(2, 0x345, 0xA1B2C3D4, true), 4, 2, 0x345, 12},
        {"player end", buildPlayerEnd(2, 1000, true, false), 9, 2, 1000, 8},
        {"handicap", buildHandicapMenu(1, 30, 4, 0x85, 3, 0), 10, 1, 30, 8},
        {"menu command", buildMenuCommand(3, 77, 2, true, true), 11, 3, 77, 8},
        {"halt", buildHaltFrame(1, 0xABCDEF), 12, 1, 0xABCDEF, 12},
        {"input packet", packet, 14, 3, 0x123456, 7},
    };
}

TEST(NetPlayMessage, EveryBuiltMessageHasItsWordAndLengthAndDecodes)
{
    for (const BuiltCase& c : builtCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message.type(), c.type);
        EXPECT_EQ(c.message.sender(), c.sender);
        EXPECT_EQ(c.message.value(), c.value);
        EXPECT_EQ(c.message.length, c.length);
        // The decoder refuses a message with this bit set, so no builder may set it.
        EXPECT_EQ(c.message.word() & kAckRequestBit, 0u);
        Message out;
        // A failed decode ends the whole test here, because the comparison below would then read
        // an output that means nothing.
        ASSERT_EQ(decodeMessage(c.message.bytes, static_cast<size_t>(c.message.length), out), DecodeResult::kOk);
        // Compares the whole buffer, not just the used length, so the builder must leave the same
        // zeros after the message as the decoder does.
        EXPECT_EQ(std::memcmp(out.bytes, c.message.bytes, kMessageSize), 0);
        // One byte more or less never fits a fixed type.
        if (c.type != kTypeInputPacket) {
            EXPECT_EQ(decodeMessage(c.message.bytes, static_cast<size_t>(c.length - 1), out), DecodeResult::kBadLength);
            EXPECT_EQ(decodeMessage(c.message.bytes, static_cast<size_t>(c.length + 1), out), DecodeResult::kBadLength);
        }
    }
}

TEST(NetPlayMessage, PayloadBytesAreLittleEndianWhereTheyBelong)
{
    const Message seed = buildSeed(0x11223344);
    EXPECT_EQ(seed.bytes[4], 0x44);
    EXPECT_EQ(seed.bytes[7], 0x11);
    const uint16_t options[5] = {0x0102, 0x0304, 0x0506, 0x0708, 0x090A};
    const Message rules = buildRuleOptions(options, 0xEE, 77);
    // Five 16-bit options fill bytes 4 to 13, low byte first: 0x0102 puts 0x02 at byte 4, and the
    // last, 0x090A, puts 0x09 at byte 13.
    EXPECT_EQ(rules.bytes[4], 0x02);
    EXPECT_EQ(rules.bytes[13], 0x09);
    EXPECT_EQ(rules.bytes[14], 0xEE);
    EXPECT_EQ(rules.bytes[15], 77);
    const Message echo = buildLineProbe(1, 9, 0x11223344, true);
    EXPECT_EQ(echo.bytes[4], 1);
    EXPECT_EQ(echo.bytes[8], 0x44);
    EXPECT_EQ(echo.bytes[11], 0x11);
    EXPECT_EQ(buildLineProbe(1, 9, 0, false).bytes[4], 0);
    const Message halt = buildHaltFrame(0, 500);
    // The payload holds the frame plus one, 501 for frame 500, while the word's value keeps the
    // frame itself.
    EXPECT_EQ(getU32(halt.bytes + 8), 501u);
    EXPECT_EQ(halt.bytes[4], 0);
    const Message end = buildPlayerEnd(1, 0x1FFFFFF, false, true);  // the frame field keeps 24 bits
    EXPECT_EQ(end.value(), 0xFFFFFFu);
    EXPECT_EQ(end.bytes[4], 0);
    EXPECT_EQ(end.bytes[5], 1);
}

TEST(NetPlayMessage, DecoderRefusals)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        DecodeResult expected;
    };
    // One byte over the overall limit of 120. The type is a valid one, so this shows that the
    // overall limit is tested before the type's own length rule, which would give kBadLength.
    std::vector<uint8_t> tooLong(121, 0);
    tooLong[0] = 14;
    // 118 is the 4-byte word plus the most data an input packet may carry, 114 bytes.
    std::vector<uint8_t> packetAtLimit(118, 0);
    packetAtLimit[0] = 14;
    std::vector<uint8_t> packetPastLimit(119, 0);
    packetPastLimit[0] = 14;
    const Case cases[] = {
        {"empty", {}, DecodeResult::kTooShort},
        {"three bytes", {0, 0, 0}, DecodeResult::kTooShort},
        {"above 120", tooLong, DecodeResult::kTooLong},
        {"reserved 3", {3, 0, 0, 0, 0, 0, 0, 0}, DecodeResult::kUnknownType},
        {"reserved 7", {7, 0, 0, 0, 0, 0, 0, 0}, DecodeResult::kUnknownType},
        {"acknowledgement", {8, 0, 0, 0, 0, 0, 0, 0}, DecodeResult::kUnknownType},
        {"reserved 13", {13, 0, 0, 0, 0, 0, 0, 0}, DecodeResult::kUnknownType},
        {"reserved 15", {15, 0, 0, 0, 0, 0, 0, 0}, DecodeResult::kUnknownType},
        {"ack request", {9 | 0x80, 0, 0, 0, 0, 0, 0, 0}, DecodeResult::kAckRequested},
        {"bare input word", {14, 0, 0, 0}, DecodeResult::kBadLength},
        {"input at the gate's limit", packetAtLimit, DecodeResult::kOk},
        {"input past the gate's limit", packetPastLimit, DecodeResult::kBadLength},
        {"seed of 4", {1, 0, 0, 0}, DecodeResult::kBadLength},
        {"rules of 8", {2, 0, 0, 0, 0, 0, 0, 0}, DecodeResult::kBadLength},
        {"probe of 8", {4, 0, 0, 0, 0, 0, 0, 0}, DecodeResult::kBadLength},
        {"probe of 12", {4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, DecodeResult::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Message out;
        EXPECT_EQ(decodeMessage(c.bytes.data(), c.bytes.size(), out), c.expected);
    }
    Message out;
    // A null pointer is refused even when the stated size would suit a message.
    EXPECT_EQ(decodeMessage(nullptr, 8, out), DecodeResult::kTooShort);
}

TEST(NetPlayMessage, ShortMessageIsCopiedIntoAZeroFilledBuffer)
{
    Message out;
    // Filled with a non-zero pattern first, so any byte the decoder fails to clear shows up below.
    std::memset(out.bytes, 0xAA, sizeof out.bytes);
    // The datagram lives at the very end of a heap block: any read past it shows under asan.
    std::vector<uint8_t> datagram(8);
    const Message end = buildPlayerEnd(1, 5, true, false);
    std::memcpy(datagram.data(), end.bytes, 8);
    ASSERT_EQ(decodeMessage(datagram.data(), datagram.size(), out), DecodeResult::kOk);
    EXPECT_EQ(out.length, 8);
    for (int i = 8; i < kMessageSize; ++i) ASSERT_EQ(out.bytes[i], 0) << i;
}

TEST(NetPlayMessage, InputPacketBuilderStopsAtTheGateSize)
{
    std::vector<uint8_t> data(115, 1);
    Message out;
    // A marker no built message can have: it must survive the refused build, which shows that a
    // refusal leaves the output's length alone.
    out.length = -1;
    EXPECT_FALSE(buildInputPacket(0, 1, data.data(), 115, out));
    EXPECT_EQ(out.length, -1);
    EXPECT_FALSE(buildInputPacket(0, 1, data.data(), 0, out));
    ASSERT_TRUE(buildInputPacket(0, 1, data.data(), 114, out));
    EXPECT_EQ(out.length, 118);
}

} // namespace

} // namespace net_play_message_test
