#include "kesto/gs/HttpData.h"

#include "support/KestoTestKeys.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace http_data_test {

namespace {

using ux::kesto::HttpData;

std::vector<std::string> gLines;
void collectLine(const char* text) { gLines.emplace_back(text); }

std::string fromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    ux::kesto::parseHex(hex, bytes);
    return std::string(bytes.begin(), bytes.end());
}

std::string asText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class HttpDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLines.clear();
        util::logCallback = collectLine;
        codec.setLogLevel(1);
        ASSERT_EQ(codec.setParam(config.majorVersion, config.minorVersion, config.gameId, config.titleKey,
                                 config.keyMask), 0);
    }
    void TearDown() override { util::logCallback = nullptr; }
    bool reported(const std::string& text) const
    {
        for (const std::string& line : gLines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // A response header with the given result code, CRC, length and tail.
    static std::array<uint8_t, 16> header(uint16_t code, uint32_t crc, uint32_t length, uint32_t tail = 0x01020304)
    {
        std::array<uint8_t, 16> h{1, 1, uint8_t(code >> 8), uint8_t(code)};
        for (int i = 0; i < 4; ++i) {
            h[4 + i] = uint8_t(crc >> (24 - 8 * i));
            h[8 + i] = uint8_t(length >> (24 - 8 * i));
            h[12 + i] = uint8_t(tail >> (24 - 8 * i));
        }
        return h;
    }
    static uint32_t crcOf(const std::string& text)
    {
        return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    }

    ux::kesto::GsTitleServerConfig config = defaultTitleConfig();
    standin::GameServerStandIn server{standInKeys(config)};
    HttpData codec;
};

// The expected bytes were made once outside this code base: Python's zlib.crc32 and
// zlib.compress(payload, 6) for the CRC and the deflated text, the key as
// titleKey[i] ^ (mask[i] ^ 0x52) from the default settings
// (c854b1a3a2a7aba8f8616c19ce2af07b2d29ef46bd7f6ae49f4f53971467a0dd), the deflated text padded
// by hand (PKCS#7) and encrypted with
//   openssl enc -aes-256-cbc -K <key> -iv <the 16-byte header> -nopad
TEST_F(HttpDataTest, GoldenRequestFrame)
{
    const std::string payload =
        "{\"client\":{\"serial\":\"A1234567890\",\"game_id\":\"ABCD\",\"game_ver\":\"1.02\","
        "\"location_id\":1234,\"create_time\":\"20190102030405\"}}";
    const std::string expected = fromHex(
        "010101024142434425c3186712345678b7710a7a4d88c01e83c0c3528d70dcd15d51135ba4d3dc904aef0d"
        "fe5d9e9f0d8d8b6c232e5ffb12f7f976eaf02961e54fc42a411f4d01a2912a5d03c054c13e6d210804df"
        "e91c4f492571c3ab1f029330c382e360e1a7c7a22b4b3a510a5d4b8c9f8751e5f1e1405aa5186e2e8f595b");
    std::string frame;
    ASSERT_EQ(codec.makeRequestData(payload, 0x12345678u, frame), 0);
    EXPECT_EQ(frame, expected);
}

// Made the same way: header 01 01 0000, CRC, length 42, tail cafebabe.
TEST_F(HttpDataTest, GoldenResponseFrame)
{
    const std::string frame = fromHex(
        "01010000c294ef320000002acafebabe7fbe0af696ad6472295eeb556b265a3af11c6328fc9c49c3cfa570"
        "7fef017007e4868cd2ddcfaa520295da3226d8e2f3e5ba6d1f5cb7544d1e0fffe62c4ca174");
    std::string payload;
    uint16_t code = 99;
    ASSERT_EQ(codec.makeResponseData(frame, payload, code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(payload, "{\"result\":0,\"seq_id\":\"77\",\"token\":\"t0k3n\"}");
}

TEST_F(HttpDataTest, StandInOpensEveryRequestFrame)
{
    std::mt19937 noise(7);
    std::vector<std::string> payloads = {"x", "{}", std::string(5000, 'a')};
    for (size_t n : {1u, 15u, 16u, 17u, 64u, 1000u}) {
        std::string random(n, '\0');
        for (char& c : random)
            c = static_cast<char>(noise());
        payloads.push_back(random);  // incompressible: deflates to more than its length
    }
    for (const std::string& payload : payloads) {
        std::string frame;
        ASSERT_EQ(codec.makeRequestData(payload, frame), 0) << payload.size();
        const auto opened = server.openRequest(std::vector<uint8_t>(frame.begin(), frame.end()));
        EXPECT_TRUE(opened.ok) << opened.error;
        EXPECT_EQ(opened.payload, payload);
        EXPECT_EQ(opened.gameId, "ABCD");
        EXPECT_EQ(opened.majorVersion, 1);
        EXPECT_EQ(opened.minorVersion, 2);

        // The body is the deflated length rounded down to a block, plus one block.
        std::vector<uint8_t> packed(compressBound(payload.size()));
        uLongf packedLength = packed.size();
        compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(payload.data()), payload.size(), 6);
        EXPECT_EQ(frame.size() - 16, packedLength / 16 * 16 + 16) << payload.size();
    }
}

TEST_F(HttpDataTest, DeflatedWholeBlockGainsAPaddingBlock)
{
    // Search for a payload whose deflated form is a whole number of blocks.
    std::string payload;
    for (int n = 1; n < 400 && payload.empty(); ++n) {
        std::string candidate;
        for (int i = 0; i < n; ++i)
            candidate += static_cast<char>('a' + (i * 7 + i / 3) % 26);
        std::vector<uint8_t> packed(compressBound(candidate.size()));
        uLongf packedLength = packed.size();
        compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(candidate.data()), candidate.size(), 6);
        if (packedLength % 16 == 0)
            payload = candidate;
    }
    ASSERT_FALSE(payload.empty());
    std::vector<uint8_t> packed(compressBound(payload.size()));
    uLongf packedLength = packed.size();
    compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(payload.data()), payload.size(), 6);
    std::string frame;
    ASSERT_EQ(codec.makeRequestData(payload, frame), 0);
    EXPECT_EQ(frame.size(), 16 + packedLength + 16);
}

TEST_F(HttpDataTest, TwoFramesOfOnePayloadDifferEverywhere)
{
    std::string first, second;
    const std::string payload(100, 'p');
    ASSERT_EQ(codec.makeRequestData(payload, 1u, first), 0);
    ASSERT_EQ(codec.makeRequestData(payload, 2u, second), 0);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(first.substr(0, 12), second.substr(0, 12));
    for (size_t block = 16; block < first.size(); block += 16)
        EXPECT_NE(first.substr(block, 16), second.substr(block, 16)) << block;
}

TEST_F(HttpDataTest, NeedsParameters)
{
    HttpData fresh;
    std::string frame = "untouched";
    EXPECT_EQ(fresh.makeRequestData("{}", frame), -4);
    EXPECT_EQ(frame, "untouched");
    EXPECT_EQ(fresh.setParam(1, 2, "ABCD", std::vector<uint8_t>(31, 1), config.keyMask), -1);
    EXPECT_EQ(fresh.makeRequestData("{}", frame), -4);
}

TEST_F(HttpDataTest, ResultCodesAndBareHeaders)
{
    std::string payload = "untouched";
    uint16_t code = 0;
    EXPECT_EQ(codec.makeResponseData(asText(server.makeAnswer("{}", 0, 0)).substr(0, 16), payload, code), 0);
    EXPECT_EQ(payload, "untouched");
    EXPECT_EQ(code, 0);

    EXPECT_EQ(codec.makeResponseData(asText(server.makeAnswer("{\"a\":1}", 0x1234, 0, true)), payload, code), 0);
    EXPECT_EQ(code, 0x1234);
    EXPECT_EQ(payload, "untouched");
}

TEST_F(HttpDataTest, MalformedAnswersGetTheirCodes)
{
    const std::string good = asText(server.makeAnswer("{\"member\":\"value\"}", 0, 0));
    std::string payload;
    uint16_t code = 0;

    EXPECT_EQ(codec.makeResponseData(good.substr(0, 15), payload, code), -1);
    EXPECT_TRUE(reported("ERROR: srcData size is invalid.\n"));
    EXPECT_EQ(codec.makeResponseData("", payload, code), -1);

    std::string wrong = good;
    wrong[0] = 0x02;
    EXPECT_EQ(codec.makeResponseData(wrong, payload, code), -6);
    wrong = good;
    wrong[1] = 0x00;
    EXPECT_EQ(codec.makeResponseData(wrong, payload, code), -7);

    // A body that is not a whole number of blocks cannot be decrypted.
    EXPECT_EQ(codec.makeResponseData(good.substr(0, good.size() - 1), payload, code), -1);
    EXPECT_TRUE(reported("ERROR: makeResponseData decrypt data\n"));

    // Any changed header byte from 4 on changes the first block, and so inflation or CRC.
    for (size_t i = 4; i < 16; ++i) {
        std::string changed = good;
        changed[i] = static_cast<char>(changed[i] ^ 0x40);
        const int ret = codec.makeResponseData(changed, payload, code);
        EXPECT_TRUE(ret == -1 || ret == -8) << i << " gave " << ret;
    }
}

TEST_F(HttpDataTest, PaddingByteRulesOfAnswers)
{
    // "{}" deflates to 10 bytes: one block with six pad bytes of 6.
    const std::string text = "{}";
    auto h = header(0, crcOf(text), 2);
    std::string payload;
    uint16_t code = 0;
    ASSERT_EQ(codec.makeResponseData(asText(server.makeFrame(h, text, true)), payload, code), 0);
    EXPECT_EQ(payload, text);

    // Flipping bits of the vector's last byte flips the last plain byte of the one block.
    std::string frame = asText(server.makeFrame(h, text, true));
    frame[15] = static_cast<char>(frame[15] ^ (0x06 ^ 0xF6));
    EXPECT_EQ(codec.makeResponseData(frame, payload, code), -1) << "a pad byte above 16";

    frame = asText(server.makeFrame(h, text, true));
    frame[15] = static_cast<char>(frame[15] ^ 0x06);
    // A last byte of 0 removes no padding: the whole block goes to the inflater, which stops
    // at the end of the stream, and the CRC judges what came out.
    payload.clear();
    EXPECT_EQ(codec.makeResponseData(frame, payload, code), 0) << "a pad byte of 0";
    EXPECT_EQ(payload, text);
}

TEST_F(HttpDataTest, PayloadLengthAgainstTheStream)
{
    const std::string text = "{\"member\":\"value\"}";
    std::string payload;
    uint16_t code = 0;
    // Claimed longer: zero bytes follow, and the CRC of the real text no longer matches.
    EXPECT_EQ(codec.makeResponseData(asText(server.makeFrame(header(0, crcOf(text), 40), text, true)), payload, code), -8);
    EXPECT_EQ(payload.size(), 40u);
    EXPECT_EQ(payload.substr(0, text.size()), text);
    EXPECT_EQ(payload[text.size()], '\0');
    // Longer, with the CRC of the padded text: accepted as it stands.
    const std::string padded = text + std::string(22, '\0');
    EXPECT_EQ(codec.makeResponseData(asText(server.makeFrame(header(0, crcOf(padded), 40), text, true)), payload, code), 0);
    EXPECT_EQ(payload, padded);
    // Claimed shorter: no room for the stream.
    EXPECT_EQ(codec.makeResponseData(asText(server.makeFrame(header(0, crcOf(text), 5), text, true)), payload, code), -1);
    EXPECT_TRUE(reported("ERROR: makeResponseData uncompress data\n"));
    // Wrong CRC.
    EXPECT_EQ(codec.makeResponseData(asText(server.makeFrame(header(0, crcOf(text) ^ 1, uint32_t(text.size())), text, true)), payload, code), -8);
    // A claim beyond what the body could inflate to, or beyond the cap, is refused before
    // anything is allocated for it.
    payload = "kept";
    EXPECT_EQ(codec.makeResponseData(asText(server.makeFrame(header(0, 0, 0xFFFFFFF0u), text, true)), payload, code), -1);
    EXPECT_EQ(payload, "kept");
    EXPECT_EQ(codec.makeResponseData(asText(server.makeFrame(header(0, 0, HttpData::kMaxPayloadBytes + 1), std::string(8192, 'z'), true)), payload, code), -1);
}

TEST_F(HttpDataTest, WithoutCompressionAndEncryption)
{
    codec.setFlags(false, false);
    std::string frame;
    ASSERT_EQ(codec.makeRequestData("plain", 5u, frame), 0);
    EXPECT_EQ(frame.size(), 21u);
    EXPECT_EQ(frame.substr(16), "plain");

    auto h = header(0, crcOf("plain"), 5);
    std::string answer(h.begin(), h.end());
    answer += "plain";
    std::string payload;
    uint16_t code = 0;
    EXPECT_EQ(codec.makeResponseData(answer, payload, code), 0);
    EXPECT_EQ(payload, "plain");
}

} // namespace

} // namespace http_data_test
