/*
 * Checks an AES-CBC wrapper, a zlib wrapper and two table-driven CRC functions against published
 * values and against zlib itself. In the AES and zlib calls the length argument goes both ways:
 * room on entry, bytes produced on return, so the tests set it again before reusing it. Unpadded
 * AES calls also move the caller's vector forward, while zlib streams stay open inside the object
 * between calls. Error reports arrive through a global callback and land in one shared list, which
 * a scope guard clears and hooks up for the tests that read it.
 */
#include "kesto/util/AesCrypt.h"
#include "kesto/util/Checksum.h"
#include "kesto/util/ZlibCompression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace aes_zlib_crc_test {

namespace {

// Shared by all captures in this file and not locked, so reports must come from the test's own
// thread.
std::vector<std::string> gLines;
void collectLine(const char* text) { gLines.emplace_back(text); }

// Hooks the log callback for one scope. The destructor sets it to null instead of restoring an
// earlier value, so a nested capture would leave the outer one deaf.
struct ReportCapture {
    ReportCapture() { gLines.clear(); util::logCallback = collectLine; }
    ~ReportCapture() { util::logCallback = nullptr; }
    // Matches a fragment anywhere in a line, so a test need not know what the logger puts around
    // the message.
    bool saw(const std::string& text) const
    {
        for (const std::string& line : gLines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

// Reads two digits per byte and drops an odd last digit: "abc" gives the single byte 0xab. Testing
// hex[i] first keeps hex[i + 1] from reading past the terminator.
std::vector<uint8_t> fromHex(const char* hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return out;
}

// Byte i is start + 13 * i modulo 256: from 0 the values run 0, 13, 26, and index 20 wraps from
// 260 to 4. As 13 is odd, a run of up to 256 bytes has no repeated value.
std::vector<uint8_t> sequence(size_t n, uint8_t start = 0)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(start + i * 13);
    return v;
}

// [SECTION] AES

class AesTest : public ::testing::Test {
protected:
    // The key bytes sit in a temporary that dies with this statement, so setKey must be done with
    // the pointer when it returns. A failure here keeps the test body from running.
    void SetUp() override { ASSERT_EQ(aes.setKey(fromHex(kKey).data()), 0); }
    // NIST SP 800-38A, F.2.5 (CBC-AES256).
    static constexpr const char* kKey =
        "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
    util::crypt::Aes aes;
};

TEST_F(AesTest, MatchesPublishedVectorWithoutPadding)
{
    const auto plain = fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    const auto expected = fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d");
    uint8_t iv[16];
    for (int i = 0; i < 16; ++i)
        iv[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> out(32);
    uint32_t outLength = 32;
    // Two calls of one block each chain through the vector, as one call of two would.
    ASSERT_EQ(aes.encryptCbc(plain.data(), 16, out.data(), &outLength, iv, false), 0);
    // The room was 32, but the call reports the 16 bytes it wrote.
    EXPECT_EQ(outLength, 16u);
    // An unpadded call leaves the last cipher block in iv, which is what lets the next call
    // continue the chain.
    EXPECT_EQ(0, std::memcmp(iv, expected.data(), 16));
    // Half of the output is used, so just 16 bytes of room are left for the second block.
    outLength = 16;
    ASSERT_EQ(aes.encryptCbc(plain.data() + 16, 16, out.data() + 16, &outLength, iv, false), 0);
    EXPECT_EQ(out, expected);

    // Encryption has moved iv to the last cipher block. Decryption has to start from the first
    // vector again, or the first plain block would come out wrong.
    for (int i = 0; i < 16; ++i)
        iv[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> back(32);
    uint32_t backLength = 32;
    ASSERT_EQ(aes.decryptCbc(out.data(), 32, back.data(), &backLength, iv, false), 0);
    EXPECT_EQ(back, plain);
    // Decryption moves iv as well: it ends as the last cipher block, not the last plain one.
    EXPECT_EQ(0, std::memcmp(iv, expected.data() + 16, 16));
}

TEST_F(AesTest, PaddingGrowsToNextWholeBlockAndRoundTrips)
{
    // The padded size is (in / 16 + 1) * 16. An input of 100 gives 112, and one that already fills
    // its blocks gains a whole block, so 16 gives 32.
    const struct { uint32_t in, out; } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 48}, {100, 112}};
    for (const auto& c : cases) {
        // One byte more than used, so that even the empty input has a real pointer.
        const auto source = sequence(c.in + 1, 5);
        const std::vector<uint8_t> plain(source.begin(), source.begin() + c.in);
        uint8_t iv[16] = {9};
        uint32_t needed = 0;
        // A null output pointer turns the call into a size query: it succeeds although needed
        // enters as 0, and needed leaves as the padded size.
        ASSERT_EQ(aes.encryptCbc(source.data(), c.in, nullptr, &needed, iv, true), 0);
        EXPECT_EQ(needed, c.out) << c.in;
        std::vector<uint8_t> cipher(needed);
        uint32_t length = needed;
        ASSERT_EQ(aes.encryptCbc(source.data(), c.in, cipher.data(), &length, iv, true), 0);
        EXPECT_EQ(length, c.out);
        EXPECT_EQ(iv[0], 9) << "a padded call leaves the vector alone";

        // The output buffer takes the full cipher length, because decryptCbc asks for that much
        // room even though the padding is cut off afterwards.
        std::vector<uint8_t> back(length);
        uint32_t backLength = length;
        ASSERT_EQ(aes.decryptCbc(cipher.data(), length, back.data(), &backLength, iv, true), 0);
        EXPECT_EQ(backLength, c.in);
        back.resize(backLength);
        EXPECT_EQ(back, plain);
    }
}

TEST_F(AesTest, SizeQueryEncryptsNothing)
{
    const auto plain = sequence(20);
    uint8_t iv[16] = {};
    // A stale 7 shows that the query overwrites the count and does not treat it as room.
    uint32_t needed = 7;
    EXPECT_EQ(aes.encryptCbc(plain.data(), 20, nullptr, &needed, iv, true), 0);
    EXPECT_EQ(needed, 32u);
    // One byte short of the 32 needed. The 0xAA fill shows that the refusal comes before a single
    // byte is written.
    std::vector<uint8_t> out(31, 0xAA);
    uint32_t room = 31;
    EXPECT_EQ(aes.encryptCbc(plain.data(), 20, out.data(), &room, iv, true), -3);
    EXPECT_EQ(out, std::vector<uint8_t>(31, 0xAA));
}

// Decrypts a block whose last plain byte is `last` (encrypted without padding).
int decryptWithLast(util::crypt::Aes& aes, uint8_t last, uint32_t* plainLength, std::vector<uint8_t>* plain)
{
    // Two blocks of 0x10 with a chosen final byte. Encrypting them without padding lets the test
    // plant pad values that a padded encryption would not produce.
    std::vector<uint8_t> block(32, 0x10);
    block[31] = last;
    uint8_t iv[16] = {};
    std::vector<uint8_t> cipher(32);
    uint32_t length = 32;
    aes.encryptCbc(block.data(), 32, cipher.data(), &length, iv, false);
    // The encryption above moved iv on, so it goes back to zero before decrypting.
    std::memset(iv, 0, 16);
    // The 0xEE fill sets bytes the decryption wrote apart from bytes it never reached.
    plain->assign(32, 0xEE);
    *plainLength = 32;
    return aes.decryptCbc(cipher.data(), 32, plain->data(), plainLength, iv, true);
}

TEST_F(AesTest, PaddingByteRules)
{
    ReportCapture capture;
    aes.setLogLevel(1);
    std::vector<uint8_t> plain;
    uint32_t plainLength = 0;
    // 0x11 is 17, more than a block of 16 can hold, so the call fails.
    EXPECT_EQ(decryptWithLast(aes, 0x11, &plainLength, &plain), -1);
    EXPECT_TRUE(gLines.empty()) << "a bad pad byte is not reported";

    // A last byte of 0 removes nothing: the whole text comes back, untouched.
    EXPECT_EQ(decryptWithLast(aes, 0x00, &plainLength, &plain), 0);
    EXPECT_EQ(plainLength, 32u);
    EXPECT_EQ(plain[30], 0x10);
    EXPECT_EQ(plain[31], 0x00);
    // 0x10 is the largest pad accepted: it removes one whole block and leaves 32 - 16 = 16 bytes.
    EXPECT_EQ(decryptWithLast(aes, 0x10, &plainLength, &plain), 0);
    EXPECT_EQ(plainLength, 16u);

    // The last byte says 3, so 32 - 3 = 29 bytes remain. The two bytes before it hold 0x10 and not
    // 3, yet the call succeeds: the last byte alone decides.
    EXPECT_EQ(decryptWithLast(aes, 0x03, &plainLength, &plain), 0);
    EXPECT_EQ(plainLength, 29u);
    EXPECT_EQ(plain[29], 0);
    EXPECT_EQ(plain[31], 0) << "pad bytes are wiped";
    EXPECT_EQ(plain[28], 0x10);
}

TEST_F(AesTest, ArgumentErrors)
{
    ReportCapture capture;
    aes.setLogLevel(1);
    uint8_t iv[16] = {};
    uint8_t buffer[48] = {};
    uint32_t length = 48;
    EXPECT_EQ(aes.encryptCbc(nullptr, 16, buffer, &length, iv, true), -2);
    EXPECT_TRUE(capture.saw("Error: invalid pointer.\n"));
    EXPECT_EQ(aes.decryptCbc(buffer, 16, nullptr, &length, iv, true), -2);
    // Without padding the input must be a multiple of 16. This has its own code, -5, while a bad
    // cipher length below gives -1.
    EXPECT_EQ(aes.encryptCbc(buffer, 15, buffer, &length, iv, false), -5);
    // One byte less than the cipher length, so the call is refused for lack of room whatever the
    // padding says.
    length = 15;
    EXPECT_EQ(aes.decryptCbc(buffer, 16, buffer + 16, &length, iv, true), -3);
    EXPECT_TRUE(capture.saw("Error: invalid data size.\n"));
    // Room is ample again, which leaves the length of 17 as the one thing wrong.
    length = 48;
    EXPECT_EQ(aes.decryptCbc(buffer, 17, buffer + 16, &length, iv, true), -1);

    // A separate object that never had setKey called, since the fixture's own object already has
    // its key.
    util::crypt::Aes fresh;
    fresh.setLogLevel(1);
    EXPECT_EQ(fresh.encryptCbc(buffer, 16, buffer, &length, iv, true), -4);
    // The fragment stops at "Line", so the test does not depend on what follows it.
    EXPECT_TRUE(capture.saw("util::crypt::Aes::encryptCbc: Line"));
    EXPECT_TRUE(capture.saw("Error: not set crypt key.\n"));
    EXPECT_EQ(fresh.decryptCbc(buffer, 16, buffer + 16, &length, iv, true), -4);
}

TEST_F(AesTest, NewKeyReplacesOld)
{
    const auto plain = sequence(16);
    uint8_t iv[16] = {};
    uint8_t first[16], second[16];
    uint32_t length = 16;
    aes.encryptCbc(plain.data(), 16, first, &length, iv, false);
    std::vector<uint8_t> other(32, 0x42);
    ASSERT_EQ(aes.setKey(other.data()), 0);
    // Without this reset the second call would start from the first cipher block, and the results
    // would differ even if the old key were still in use.
    std::memset(iv, 0, 16);
    aes.encryptCbc(plain.data(), 16, second, &length, iv, false);
    EXPECT_NE(0, std::memcmp(first, second, 16));
}

// [SECTION] Zlib

TEST(Zlib, WholeInputRoundTripsAndMatchesZlib)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "{\"member\":" + std::to_string(i) + "},";
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    util::compression::Zlib zlib;
    std::vector<uint8_t> packed(text.size());
    uint32_t packedLength = static_cast<uint32_t>(packed.size());
    // The last argument is how much input one call may take. Giving the full length finishes the
    // stream in one call, which returns 0.
    ASSERT_EQ(zlib.compress(in, static_cast<uint32_t>(text.size()), packed.data(), &packedLength,
                            static_cast<uint32_t>(text.size())), 0);
    packed.resize(packedLength);

    std::vector<uint8_t> reference(compressBound(text.size()));
    uLongf referenceLength = reference.size();
    // Level 6 is part of the contract: the wrapper's output has to equal this byte for byte, so a
    // change of its compression settings fails here.
    ASSERT_EQ(compress2(reference.data(), &referenceLength, in, text.size(), 6), Z_OK);
    reference.resize(referenceLength);
    EXPECT_EQ(packed, reference);

    std::vector<uint8_t> back(text.size());
    uint32_t backLength = static_cast<uint32_t>(back.size());
    // When inflating, the chunk size counts compressed bytes, hence packedLength and not the text
    // size.
    ASSERT_EQ(zlib.uncompress(packed.data(), packedLength, back.data(), &backLength, packedLength), 0);
    EXPECT_EQ(std::string(back.begin(), back.end()), text);
    EXPECT_FALSE(zlib.isRunning());
}

TEST(Zlib, ChunkedFeedAndBufferChange)
{
    const std::string text(5000, 'q');
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    util::compression::Zlib zlib;
    std::vector<uint8_t> packed(200);
    uint32_t packedLength = 200;
    int calls = 0, ret;
    // The same arguments are passed each time and the object remembers its place. Of 5000 bytes,
    // four calls take 1024 each and return 1; the fifth takes the last 904 and returns 0, so calls
    // ends at 4.
    while ((ret = zlib.compress(in, 5000, packed.data(), &packedLength, 1024)) == 1)
        ++calls;
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(calls, 4);
    packed.resize(packedLength);

    std::vector<uint8_t> back(5000), other(5000);
    uint32_t room = 5000;
    // Four compressed bytes are too few to finish, so the stream stays open and is tied to the
    // buffer back.
    EXPECT_EQ(zlib.uncompress(packed.data(), packedLength, back.data(), &room, 4), 1);
    // Changing the output buffer in mid-stream gives -5 and ends the stream.
    EXPECT_EQ(zlib.uncompress(packed.data(), packedLength, other.data(), &room, 4), -5);
    EXPECT_FALSE(zlib.isRunning()) << "the stream is cancelled";
    room = 5000;
    // With the old stream gone, the buffer just refused is fine for a new one that starts at the
    // first byte.
    EXPECT_EQ(zlib.uncompress(packed.data(), packedLength, other.data(), &room, packedLength), 0);
    EXPECT_EQ(room, 5000u);
}

TEST(Zlib, OutputTooSmallAndOtherKindRunning)
{
    ReportCapture capture;
    const std::string text(3000, 'z');
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    util::compression::Zlib zlib;
    zlib.setLogLevel(1);
    std::vector<uint8_t> packed(100);
    uint32_t packedLength = 100;
    ASSERT_EQ(zlib.compress(in, 3000, packed.data(), &packedLength, 3000), 0);

    std::vector<uint8_t> small(100);
    uint32_t room = 100;
    // The 3000 bytes do not fit into 100. The failure also ends the stream, so the object can be
    // used again without cancel().
    EXPECT_EQ(zlib.uncompress(packed.data(), packedLength, small.data(), &room, packedLength), -3);
    EXPECT_TRUE(capture.saw("Error: Invalid size.\n"));
    EXPECT_FALSE(zlib.isRunning());

    // An incompressible input does not fit its own length when deflated.
    const auto noise = sequence(64);
    // The 64 bytes are all different, so deflate finds no repeats, and the zlib header and
    // checksum come on top of them.
    std::vector<uint8_t> tight(64);
    uint32_t tightRoom = 64;
    EXPECT_EQ(zlib.compress(noise.data(), 64, tight.data(), &tightRoom, 64), -3);

    uint32_t outRoom = 100;
    std::vector<uint8_t> out(100);
    // Takes 100 of 3000 bytes and returns 1, leaving a deflate stream open for the next check.
    ASSERT_EQ(zlib.compress(in, 3000, out.data(), &outRoom, 100), 1);
    // Inflating while a deflate stream is open is refused with -4, and the open stream is not
    // harmed.
    EXPECT_EQ(zlib.uncompress(packed.data(), packedLength, small.data(), &room, packedLength), -4);
    EXPECT_TRUE(zlib.isRunning()) << "the other stream keeps running";
    EXPECT_EQ(zlib.cancel(), 0);
    // Cancelling with nothing running also succeeds, so callers need not ask isRunning() first.
    EXPECT_EQ(zlib.cancel(), 0);
}

// One object runs stream after stream and keeps its zlib state between them: every stream
// must give the bytes a fresh one would, whatever ran or was cancelled before it.
TEST(Zlib, KeptStreamsGiveTheBytesOfFreshOnes)
{
    std::vector<std::string> texts;
    // A long text between two short ones: state left over from a long stream would show up in the
    // bytes of a shorter one.
    for (int n : {40, 900, 7}) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "{\"turn\":" + std::to_string(i * n) + "},";
        texts.push_back(text);
    }
    auto reference = [](const std::string& text) {
        std::vector<uint8_t> out(compressBound(text.size()));
        uLongf length = out.size();
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void and
        // this lambda returns the bytes.
        EXPECT_EQ(compress2(out.data(), &length, reinterpret_cast<const Bytef*>(text.data()), text.size(), 6), Z_OK);
        out.resize(length);
        return out;
    };
    util::compression::Zlib zlib;
    // Each step: deflate a text (whole, or cancelled after its first chunk), or inflate it.
    enum Step { Deflate, Inflate, CancelDeflate };
    // The order matters: it covers a change of kind in both directions, the same kind twice in a
    // row, and a full deflate of the very text that was just cancelled.
    const struct {
        Step step;
        size_t text;
    } steps[] = {{Deflate, 0},       {Deflate, 1}, {Inflate, 1}, {Inflate, 0}, {Deflate, 2},
                 {CancelDeflate, 1}, {Deflate, 1}, {Deflate, 1}, {Inflate, 2}, {Inflate, 2}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const std::string& text = texts[steps[i].text];
        const auto* in = reinterpret_cast<const uint8_t*>(text.data());
        const auto length = static_cast<uint32_t>(text.size());
        const std::vector<uint8_t> expected = reference(text);
        if (steps[i].step == Inflate) {
            std::vector<uint8_t> back(text.size());
            uint32_t room = length;
            // Inflates the reference bytes and not the wrapper's earlier output, so a deflate
            // fault cannot hide an inflate fault.
            ASSERT_EQ(zlib.uncompress(expected.data(), static_cast<uint32_t>(expected.size()), back.data(), &room,
                                      static_cast<uint32_t>(expected.size())), 0);
            EXPECT_EQ(room, length);
            EXPECT_EQ(std::string(back.begin(), back.end()), text);
            continue;
        }
        std::vector<uint8_t> packed(compressBound(text.size()));
        uint32_t room = static_cast<uint32_t>(packed.size());
        if (steps[i].step == CancelDeflate) {
            // Text 1 is far longer than 16 bytes, so the stream is still open when cancel() drops
            // it.
            ASSERT_EQ(zlib.compress(in, length, packed.data(), &room, 16), 1);
            EXPECT_EQ(zlib.cancel(), 0);
            continue;
        }
        ASSERT_EQ(zlib.compress(in, length, packed.data(), &room, length), 0);
        packed.resize(room);
        EXPECT_EQ(packed, expected);
    }
    EXPECT_FALSE(zlib.isRunning());
}

TEST(Zlib, BadArgumentsAndCorruptInput)
{
    util::compression::Zlib zlib;
    uint8_t buffer[64] = {};
    uint32_t room = 64;
    // A null input, a zero length, a zero chunk size and zero room each give -2. The chunk size
    // must not be zero, as such a call could never move forward.
    EXPECT_EQ(zlib.compress(nullptr, 4, buffer, &room, 4), -2);
    EXPECT_EQ(zlib.compress(buffer, 0, buffer, &room, 4), -2);
    EXPECT_EQ(zlib.compress(buffer, 4, buffer, &room, 0), -2);
    room = 0;
    EXPECT_EQ(zlib.compress(buffer, 4, buffer, &room, 4), -2);
    const uint8_t garbage[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    room = 64;
    // A zlib stream has 8 in the low four bits of its first byte. Here they are 2, so the header
    // is refused, and the failed stream is not left open.
    EXPECT_EQ(zlib.uncompress(garbage, 8, buffer, &room, 8), -1);
    EXPECT_FALSE(zlib.isRunning());
}

// [SECTION] CRC

TEST(Checksum, Crc32IsTheZlibValue)
{
    uint32_t table[256];
    util::crc32MakeTable(table);
    EXPECT_EQ(table[1], 0x77073096u);
    // 0xCBF43926 is the usual check value of CRC-32 over these nine digits. The length comes
    // before the data, and the seed last.
    EXPECT_EQ(util::crc32Calc(table, 9, "123456789", 0), 0xCBF43926u);
    const auto data = sequence(1000, 3);
    EXPECT_EQ(util::crc32Calc(table, 1000, data.data(), 0), crc32(0, data.data(), 1000));
    // Continuing from a seed gives the value of the whole.
    const uint32_t half = util::crc32Calc(table, 400, data.data(), 0);
    EXPECT_EQ(util::crc32Calc(table, 600, data.data() + 400, half), crc32(0, data.data(), 1000));
    // With no data the seed comes back, here 0.
    EXPECT_EQ(util::crc32Calc(table, 0, data.data(), 0), 0u);
}

TEST(Checksum, Crc16IsX25)
{
    uint16_t table[256];
    util::crc16MakeTable(table);
    EXPECT_EQ(table[1], 0x1189);
    // 0x906E is the known X.25 check value for the same nine digits.
    EXPECT_EQ(util::crc16Calc(table, 9, "123456789", 0), 0x906E);
    // The length of 4 takes just "1234" from the literal; the next call continues with the other
    // five digits and has to reach the same value.
    const uint16_t part = util::crc16Calc(table, 4, "123456789", 0);
    EXPECT_EQ(util::crc16Calc(table, 5, "56789", part), 0x906E);
}

TEST(Banners, UtilityModules)
{
    util::crypt::Aes aes;
    util::compression::Zlib zlib;
    // rfind with position 0 can match just at the start, so this is a prefix test and the rest of
    // the banner is free to change.
    EXPECT_EQ(std::string(aes.getBanner()).rfind("Util_AesCrypt Build:", 0), 0u);
    EXPECT_EQ(std::string(zlib.getBanner()).rfind("Util_ZlibCompression Build:", 0), 0u);
}

} // namespace

} // namespace aes_zlib_crc_test
