/*
 * Checks the link's packet encoder and decoder byte by byte: the 20-byte header, the optional
 * 4-byte channel framing before it, the CRC and the encrypted application data. Tests build a
 * packet, compare what encode returns with literal bytes and hand it to decode for inspection.
 * Messages the encoder would not write come from peerHeader or from changing encoded bytes. A
 * second CRC routine and direct OpenSSL calls check the format, so an error common to encoder and
 * decoder still shows.
 */
#include "kesto/link/LinkPacket.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <vector>

namespace link_peer_message_test {

using namespace ux::kesto;
using Bytes = std::vector<uint8_t>;

namespace {

// Gives 32 different bytes, the key length of AES-256: steps of 3 from 0x40 up to 0x40 + 31 * 3 =
// 0x9D, without wrapping past 255.
Bytes matchKey()
{
    Bytes key(32);
    for (int i = 0; i < 32; ++i)
        key[i] = uint8_t(0x40 + i * 3);
    return key;
}

// CRC-16/X-25 bit by bit, apart from the link's table.
uint16_t crcX25(const uint8_t* p, size_t n)
{
    // All ones at the start and the complement at the end make the CRC of no bytes ~0xFFFF =
    // 0x0000.
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0x8408) : uint16_t(crc >> 1);
    }
    return uint16_t(~crc);
}

// An empty key is passed as a null pointer and means plain data. When a failure is expected the
// result is empty, so such callers use the call just for its check of the return code.
Bytes encode(const SendPacketPtr& packet, const Bytes& key, int32_t sendTimeMs = 0, int expected = 0)
{
    Bytes out(65536);
    uint32_t length = 0;
    EXPECT_EQ(buildLinkPacket(packet, out.data(), 65536, &length, key.empty() ? nullptr : key.data(), key.size(), sendTimeMs),
              expected);
    out.resize(expected == 0 ? length : 0);
    return out;
}

// A refused message must leave the pointer null, so EXPECT_FALSE(decode(..., -1)) checks the
// return code and the missing packet together.
ReceivePacketPtr decode(const Bytes& bytes, const Bytes& key, int expected = 0)
{
    ReceivePacketPtr packet;
    EXPECT_EQ(parseLinkPacket(packet, bytes.data(), uint32_t(bytes.size()), key.empty() ? nullptr : key.data(), key.size()),
              expected);
    return packet;
}

// An empty payload is not set at all; the packet then has neither payload nor attribute, and the
// encoder must refuse it with -1.
SendPacketPtr appData(const Bytes& payload)
{
    auto packet = std::make_shared<SendPacket>();
    if (!payload.empty())
        packet->setPayload(payload.data(), payload.size());
    return packet;
}

// The caller must append as many body bytes as the length says; a wrong size would refuse the
// message before the case under test is reached.
Bytes peerHeader(uint16_t type, uint16_t length)
{
    Bytes out(20, 0x33);
    const uint8_t head[8] = {uint8_t(type >> 8), uint8_t(type), uint8_t(length >> 8), uint8_t(length), 0x12, 0xB2, 0x6F, 0xC4};
    std::memcpy(out.data(), head, 8);
    return out;
}

} // namespace

TEST(LinkPeerMessageTest, CrcIsX25)
{
    EXPECT_EQ(linkCrc16("abc", 3), 0x9E25);
    EXPECT_EQ(linkCrc16("", 0), 0x0000);
    const Bytes sample = {0x00, 0xFF, 0x12, 0x80, 0x7F};
    EXPECT_EQ(linkCrc16(sample.data(), 5), crcX25(sample.data(), 5));
}

TEST(LinkPeerMessageTest, ConfirmationGoldenBytes)
{
    auto packet = std::make_shared<SendPacket>();
    packet->addAttribute(LinkPacketCommunicationConfirmation{{}, {1, 0}});
    Bytes expected(24, 0);
    const uint8_t head[8] = {0x80, 0x00, 0x00, 0x04, 0x12, 0xB2, 0x6F, 0xC4};
    std::memcpy(expected.data(), head, 8);
    expected[20] = 0x01;
    EXPECT_EQ(encode(packet, {}), expected);

    auto answer = std::make_shared<SendPacket>();
    LinkPacketResponseCommunicationConfirmation record;
    for (int i = 0; i < 12; ++i)
        record.tid[i] = uint8_t(i + 1);
    record.data[0] = record.data[1] = 2;
    answer->addAttribute(record);
    const Bytes bytes = encode(answer, {});
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[8], 1);
    EXPECT_EQ(bytes[19], 12);
    auto back = decode(bytes, {});
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->hasAttribute<LinkPacketCommunicationConfirmation>());
    const auto got = back->getAttribute<LinkPacketResponseCommunicationConfirmation>();
    EXPECT_EQ(0, std::memcmp(got.tid, record.tid, 12));
    EXPECT_EQ(got.data[0], 2);
    EXPECT_EQ(got.data[1], 2);
}

TEST(LinkPeerMessageTest, FramedProbeCarriesTheSendTimeAndEchoTheRecordValue)
{
    auto probe = std::make_shared<SendPacket>();
    // The record's own value must not reach the wire: a probe carries the sendTimeMs argument, so
    // 0xDEADBEEF is replaced by 0x01020304.
    probe->addAttribute(LinkPacketLineQuality{{}, 0xDEADBEEF});
    probe->addAttribute(LinkPacketAttrChannelNumber{5});
    const Bytes bytes = encode(probe, {}, 0x01020304);
    // 4 framing bytes, 20 header bytes, 2 CRC bytes and 4 value bytes make 30. The framing size
    // 0x1A = 26 counts header and body, the inner length 6 counts the body alone.
    ASSERT_EQ(bytes.size(), 30u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), Bytes({0x40, 0x05, 0x00, 0x1A, 0x80, 0x04, 0x00, 0x06}));
    const uint8_t value[4] = {1, 2, 3, 4};
    const uint16_t crc = crcX25(value, 4);
    EXPECT_EQ(Bytes(bytes.begin() + 24, bytes.end()), Bytes({uint8_t(crc >> 8), uint8_t(crc), 1, 2, 3, 4}));

    auto packet = decode(bytes, {});
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->getAttribute<LinkPacketAttrChannelNumber>().channelNumber, 5);
    EXPECT_EQ(packet->getAttribute<LinkPacketLineQuality>().value, 0x01020304u);

    auto echo = std::make_shared<SendPacket>();
    echo->addAttribute(LinkPacketResponseLineQuality{{{}, 0x0A0B0C0D}});
    // An echo carries the record's value and ignores the send time 77, so the prober gets back
    // what it sent.
    const Bytes echoBytes = encode(echo, {}, 77);
    ASSERT_EQ(echoBytes.size(), 26u);
    EXPECT_EQ(echoBytes[1], 0x05);
    EXPECT_EQ(Bytes(echoBytes.begin() + 22, echoBytes.end()), Bytes({0x0A, 0x0B, 0x0C, 0x0D}));
    auto back = decode(echoBytes, {});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getAttribute<LinkPacketResponseLineQuality>().value, 0x0A0B0C0Du);

    // Any flipped bit of the value or CRC drops the message.
    for (size_t at = 20; at < 26; ++at) {
        Bytes broken = echoBytes;
        broken[at] ^= 0x10;
        EXPECT_FALSE(decode(broken, {}, -1)) << at;
    }
}

TEST(LinkPeerMessageTest, FramingChannelAndSizeField)
{
    auto probe = std::make_shared<SendPacket>();
    probe->addAttribute(LinkPacketLineQuality{});
    probe->addAttribute(LinkPacketAttrChannelNumber{0x4005});
    Bytes bytes = encode(probe, {});
    EXPECT_EQ(bytes[0], 0x40);
    EXPECT_EQ(bytes[1], 0x05);
    // The framing size field is not checked; the inner header decides.
    bytes[3] = 0x99;
    bytes[0] = 0x7F;
    bytes[1] = 0xFF;
    // The low 14 bits are the channel: 0x7FFF & 0x3FFF = 0x3FFF.
    auto packet = decode(bytes, {});
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->getAttribute<LinkPacketAttrChannelNumber>().channelNumber, 0x3FFF);
    bytes.push_back(0);
    EXPECT_FALSE(decode(bytes, {}, -1));
}

TEST(LinkPeerMessageTest, EncryptedApplicationDataRoundTrip)
{
    const Bytes key = matchKey();
    auto packet = appData({0x5A});
    LinkPacketAppData record;
    for (int i = 0; i < 12; ++i)
        record.tid[i] = uint8_t(0xC0 + i);
    packet->addAttribute(record);
    const Bytes bytes = encode(packet, key);
    // One plain byte is padded to a 16-byte block: 20 + 2 + 16 = 38, with inner length 0x12 = 18.
    ASSERT_EQ(bytes.size(), 38u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), Bytes({0x80, 0x10, 0x00, 0x12}));
    const uint8_t plain = 0x5A;
    // The CRC is taken over the plain text but stands unencrypted before the cipher text, so it
    // can be checked only after decrypting.
    const uint16_t crc = crcX25(&plain, 1);
    EXPECT_EQ(bytes[20], uint8_t(crc >> 8));
    EXPECT_EQ(bytes[21], uint8_t(crc));

    // The cipher text is AES-256-CBC with PKCS#7 padding, keyed by the match key, with the
    // cookie and transaction ID as vector.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ASSERT_EQ(EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), bytes.data() + 4), 1);
    uint8_t out[32];
    int n = 0, tail = 0;
    // With padding on, OpenSSL holds back the last block in the update call, so n is 0 here and
    // the byte arrives from the final call, which also checks the padding.
    ASSERT_EQ(EVP_DecryptUpdate(ctx, out, &n, bytes.data() + 22, 16), 1);
    ASSERT_EQ(EVP_DecryptFinal_ex(ctx, out + n, &tail), 1);
    EVP_CIPHER_CTX_free(ctx);
    ASSERT_EQ(n + tail, 1);
    EXPECT_EQ(out[0], 0x5A);

    auto back = decode(bytes, key);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->payload, Bytes({0x5A}));
    EXPECT_EQ(0, std::memcmp(back->getAttribute<LinkPacketAppData>().tid, record.tid, 12));

    // Another key fails the CRC or the padding.
    Bytes other = key;
    other[0] ^= 1;
    EXPECT_FALSE(decode(bytes, other, -1));
    // A payload of whole blocks gains one full block of padding.
    const Bytes block(32, 7);
    // 32 bytes are exactly two blocks, so padding adds a third: 48 cipher bytes after 22 bytes of
    // header and CRC.
    const Bytes framed = encode(appData(block), key);
    EXPECT_EQ(framed.size(), 22u + 48u);
    auto blockBack = decode(framed, key);
    ASSERT_TRUE(blockBack);
    EXPECT_EQ(blockBack->payload, block);
}

TEST(LinkPeerMessageTest, PlainApplicationData)
{
    const Bytes payload = {'h', 'e', 'l', 'l', 'o'};
    auto framed = appData(payload);
    framed->addAttribute(LinkPacketAttrChannelNumber{12});
    const Bytes bytes = encode(framed, {});
    ASSERT_EQ(bytes.size(), 4u + 20u + 2u + 5u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), Bytes({0x40, 0x0C, 0x00, 0x1B, 0x80, 0x10, 0x00, 0x07}));
    EXPECT_EQ(Bytes(bytes.begin() + 26, bytes.end()), payload);
    auto back = decode(bytes, {});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->payload, payload);
    EXPECT_TRUE(back->hasAttribute<LinkPacketAppData>());
    EXPECT_EQ(back->getAttribute<LinkPacketAttrChannelNumber>().channelNumber, 12);

    Bytes broken = bytes;
    broken[25] ^= 0x01;
    EXPECT_FALSE(decode(broken, {}, -1));

    encode(appData({}), {}, 0, -1);
    encode(appData({}), matchKey(), 0, -1);

    // No room for the whole message: nothing is written.
    uint8_t small[30];
    uint32_t length = 0;
    // The message takes 31 bytes, so 30 is one too few; length must stay 0, as no partial message
    // counts.
    EXPECT_EQ(buildLinkPacket(framed, small, 30, &length, nullptr, 0, 0), -1);
    EXPECT_EQ(length, 0u);
}

TEST(LinkPeerMessageTest, EmptyApplicationDataAndUnknownTypes)
{
    // Nothing after the CRC (the CRC of no bytes): accepted, no payload, with or without a key.
    Bytes empty = peerHeader(0x8010, 2);
    empty.insert(empty.end(), {0x00, 0x00});
    for (const Bytes& key : {Bytes{}, matchKey()}) {
        // The key makes no difference, since no cipher text is left to decrypt after the two CRC
        // bytes.
        auto packet = decode(empty, key);
        ASSERT_TRUE(packet);
        EXPECT_TRUE(packet->hasAttribute<LinkPacketAppData>());
        EXPECT_TRUE(packet->payload.empty());
    }
    // Application data shorter than its CRC, a probe shorter than its value.
    EXPECT_FALSE(decode(peerHeader(0x8010, 0), {}, -1));
    Bytes shortProbe = peerHeader(0x8004, 2);
    shortProbe.insert(shortProbe.end(), {0xFF, 0xFF});
    EXPECT_FALSE(decode(shortProbe, {}, -1));
    // A confirmation without its body is read with zero data.
    auto bare = decode(peerHeader(0x8000, 0), {});
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->getAttribute<LinkPacketCommunicationConfirmation>().data[0], 0);

    Bytes unknown = peerHeader(0x8002, 4);
    unknown.resize(24, 9);
    auto packet = decode(unknown, {});
    // A well-formed message of an unknown type is accepted without attributes, so a caller must
    // look for an attribute before using it.
    ASSERT_TRUE(packet);
    EXPECT_TRUE(packet->attributes.empty());

    Bytes wrongCookie = unknown;
    wrongCookie[4] = 0x21;
    EXPECT_FALSE(decode(wrongCookie, {}, -1));
    // Channel data shorter than framing plus header.
    Bytes tiny = {0x40, 0x01, 0x00, 0x10, 0x80, 0x00};
    EXPECT_FALSE(decode(tiny, {}, -1));
}

} // namespace link_peer_message_test
