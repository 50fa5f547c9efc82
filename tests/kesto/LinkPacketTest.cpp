/*
 * Checks the link datagram encoder and decoder byte by byte against STUN and TURN messages written
 * out by hand. The encoding tests fill a SendPacket with records, run it through buildLinkPacket
 * and compare the bytes with a literal layout. The decoding tests assemble a message from a header
 * and attributes, correct its length last, and inspect the typed records that parseLinkPacket
 * returns. Both directions use one fixed transaction id, and integrity values are recomputed with
 * OpenSSL instead of being stored. Neither direction is given an encryption key here.
 */
#include "kesto/link/LinkPacket.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>
#include <string>
#include <vector>

namespace link_packet_test {

using namespace ux::kesto;
using Bytes = std::vector<uint8_t>;

namespace {

// The twelve bytes all differ, so an id copied to the wrong offset or in the wrong order shows up
// in a comparison.
const uint8_t kTid[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Builds the 20-byte message header: type, length, cookie and transaction id, with numbers in
// network byte order. The length stays 0 until fixLength is called, and the cookie can be
// replaced.
Bytes header(uint16_t type, uint32_t cookie = 0x2112A442)
{
    Bytes out = {uint8_t(type >> 8), uint8_t(type), 0, 0, uint8_t(cookie >> 24), uint8_t(cookie >> 16),
                 uint8_t(cookie >> 8), uint8_t(cookie)};
    out.insert(out.end(), kTid, kTid + 12);
    return out;
}

// The length field holds the size of the value without its padding, while the message itself is
// filled with zeros to a multiple of four. "realm" is thus written with length 5 and three zeros,
// 12 bytes in all. Aligning on the whole message works because the header is 20 bytes. With pad
// false the value ends unaligned.
void attribute(Bytes& message, uint16_t type, const Bytes& value, bool pad = true)
{
    message.insert(message.end(), {uint8_t(type >> 8), uint8_t(type), uint8_t(value.size() >> 8), uint8_t(value.size())});
    message.insert(message.end(), value.begin(), value.end());
    while (pad && message.size() % 4)
        message.push_back(0);
}

// Must run after the last attribute is added, because it derives the length from the final size.
// The 20 header bytes are not counted: a 32-byte message gets length 12.
void fixLength(Bytes& message)
{
    const size_t length = message.size() - 20;
    message[2] = uint8_t(length >> 8);
    message[3] = uint8_t(length);
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// With a result pointer the caller judges the return code itself; without one, anything but 0
// fails the test. A failed build gives back an empty vector in both cases.
Bytes encode(const SendPacketPtr& packet, int* result = nullptr, uint32_t capacity = 65536)
{
    // Filled with 0xEE, not zeros, so that padding or reserved bytes the encoder forgets to write
    // differ from the expected zeros.
    Bytes out(65536, 0xEE);
    uint32_t length = 0;
    const int r = buildLinkPacket(packet, out.data(), capacity, &length, nullptr, 0, 0);
    if (result)
        *result = r;
    else
        EXPECT_EQ(r, 0);
    out.resize(r == 0 ? length : 0);
    return out;
}

// Also checks the rule that a packet comes back exactly when the result is 0. Callers that expect
// an error can therefore ignore the returned pointer, which is null.
ReceivePacketPtr decode(const Bytes& bytes, int expected = 0)
{
    ReceivePacketPtr packet;
    EXPECT_EQ(parseLinkPacket(packet, bytes.data(), uint32_t(bytes.size()), nullptr, 0), expected);
    EXPECT_EQ(packet != nullptr, expected == 0);
    return packet;
}

// The prefix is the first eight header bytes (type, length, cookie); adding the id completes the
// 20-byte header.
Bytes withTid(Bytes prefix)
{
    prefix.insert(prefix.end(), kTid, kTid + 12);
    return prefix;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Recomputes the integrity value independently of the encoder, over the range the caller names.
// The key is always 16 bytes and the digest 20.
Bytes hmacSha1(const uint8_t key[16], const uint8_t* data, size_t size)
{
    Bytes digest(20);
    unsigned length = 20;
    HMAC(EVP_sha1(), key, 16, data, size, digest.data(), &length);
    return digest;
}

// Works for any record type that has these credential fields. The nonce is copied without a bounds
// check, so it must fit the record's array, and its length is stored separately because no
// terminator is added.
template <class Record>
Record turnRecord(const std::string& user, const std::string& realm, const std::string& nonce)
{
    Record record;
    std::memcpy(record.tid, kTid, 12);
    record.userName = user;
    record.realm = realm;
    std::memcpy(record.nonce, nonce.data(), nonce.size());
    record.nonceLength = uint32_t(nonce.size());
    return record;
}

} // namespace

// [SECTION] Packet model

TEST(LinkPacketTest, RecordsAreFoundByTypeInInsertionOrder)
{
    // Asking for a record that was not added yields a default one, code 0 with an empty reason, so
    // a caller that must tell the two apart needs hasAttribute. When a type is added twice, as
    // with 401 and 438, the first one is returned.
    SendPacket packet;
    EXPECT_FALSE(packet.hasAttribute<LinkPacketAttrErrorCode>());
    EXPECT_EQ(packet.getAttribute<LinkPacketAttrErrorCode>().code, 0);
    EXPECT_EQ(packet.getAttribute<LinkPacketAttrErrorCode>().reason, "");
    packet.addAttribute(LinkPacketAttrErrorCode{401, "first"});
    packet.addAttribute(LinkPacketAttrErrorCode{438, "second"});
    packet.addAttribute(LinkPacketAttrChannelNumber{7});
    EXPECT_TRUE(packet.hasAttribute<LinkPacketAttrChannelNumber>());
    EXPECT_EQ(packet.getAttribute<LinkPacketAttrErrorCode>().reason, "first");
    EXPECT_EQ(packet.getAttribute<LinkPacketAttrChannelNumber>().channelNumber, 7);
    // A derived record is a type of its own.
    EXPECT_FALSE(packet.hasAttribute<LinkPacketResponseLineQuality>());
    // The copy is made through the stored base pointer and must keep the concrete type, or lookup
    // by type would miss it.
    auto copy = packet.attributes[0]->clone();
    EXPECT_EQ(copy->type(), typeid(LinkPacketAttrErrorCode));
}

TEST(LinkPacketTest, SetPayloadBounds)
{
    // Accepted sizes run from 1 to 0xFFFE; 0xFFFF is already too long. A refused call leaves the
    // payload as it was, here still empty.
    SendPacket packet;
    const Bytes big(0xFFFF, 1);
    EXPECT_EQ(packet.setPayload(nullptr, 4), -2);
    EXPECT_EQ(packet.setPayload(big.data(), 0), -2);
    EXPECT_EQ(packet.setPayload(big.data(), 0xFFFF), -2);
    EXPECT_TRUE(packet.payload.empty());
    EXPECT_EQ(packet.setPayload(big.data(), 0xFFFE), 0);
    EXPECT_EQ(packet.payload.size(), 0xFFFEu);
}

// [SECTION] Encoding requests

TEST(LinkPacketTest, BindingRequestCarriesChangeRequestFlags)
{
    struct Case {
        bool ip, port;
        // The two choices are separate bits of the last value byte: 0x02 for the port and 0x04 for
        // the address, so both together give 0x06.
        uint8_t flags;
    } cases[] = {{false, false, 0x00}, {false, true, 0x02}, {true, false, 0x04}, {true, true, 0x06}};
    for (const auto& c : cases) {
        auto packet = std::make_shared<SendPacket>();
        LinkPacketBindingRequestStun record;
        std::memcpy(record.tid, kTid, 12);
        record.changeIp = c.ip;
        record.changePort = c.port;
        packet->addAttribute(record);
        // The length 8 is one attribute, a 4-byte header plus a 4-byte value.
        const Bytes expected = concat({withTid({0x00, 0x01, 0x00, 0x08, 0x21, 0x12, 0xA4, 0x42}),
                                       {0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, c.flags}});
        EXPECT_EQ(encode(packet), expected) << int(c.flags);
    }
}

TEST(LinkPacketTest, FirstAllocateHasEmptyCredentialsAndNoIntegrity)
{
    auto packet = std::make_shared<SendPacket>();
    auto record = turnRecord<LinkPacketAllcoateTurn>("", "", "");
    record.lifetime = 600;
    packet->addAttribute(record);
    // Adding a key does not force an integrity attribute. With an empty nonce the encoder leaves
    // out both NONCE and MESSAGE-INTEGRITY, as the expected bytes show.
    packet->addAttribute(LinkPacketAttrHMAC{});
    // The empty user name and realm are still written, as bare 4-byte headers. The length is 4 + 4
    // + 8 + 8 = 24, or 0x18, and the lifetime 600 is 0x0258. The 0x11 in the last attribute is
    // protocol number 17, UDP.
    const Bytes expected = concat({withTid({0x00, 0x03, 0x00, 0x18, 0x21, 0x12, 0xA4, 0x42}),
                                   {0x00, 0x06, 0x00, 0x00},
                                   {0x00, 0x14, 0x00, 0x00},
                                   {0x00, 0x0D, 0x00, 0x04, 0x00, 0x00, 0x02, 0x58},
                                   {0x00, 0x19, 0x00, 0x04, 0x11, 0x00, 0x00, 0x00}});
    EXPECT_EQ(encode(packet), expected);
}

TEST(LinkPacketTest, AllocateWithNonceCarriesIntegrityOverTheMessage)
{
    auto packet = std::make_shared<SendPacket>();
    auto record = turnRecord<LinkPacketAllcoateTurn>("user", "realm", "abc");
    record.lifetime = 600;
    packet->addAttribute(record);
    // Passing the result pointer lets the refusal be examined without encode failing the test.
    int result = 0;
    EXPECT_TRUE(encode(packet, &result).empty());
    EXPECT_EQ(result, -1);  // a nonce without a key

    LinkPacketAttrHMAC key;
    for (int i = 0; i < 16; ++i)
        key.key[i] = uint8_t(0xA0 + i);
    packet->addAttribute(key);
    const Bytes bytes = encode(packet);
    // The length 0x44 is 68: 8 + 12 + 8 + 8 + 8 = 44 for the attributes before the integrity one,
    // plus 24 for it. The body stops after the integrity attribute's own 4-byte header, and the
    // digest is compared separately below.
    const Bytes body = concat({withTid({0x00, 0x03, 0x00, 0x44, 0x21, 0x12, 0xA4, 0x42}),
                               {0x00, 0x06, 0x00, 0x04, 'u', 's', 'e', 'r'},
                               {0x00, 0x14, 0x00, 0x05, 'r', 'e', 'a', 'l', 'm', 0, 0, 0},
                               {0x00, 0x15, 0x00, 0x03, 'a', 'b', 'c', 0},
                               {0x00, 0x0D, 0x00, 0x04, 0x00, 0x00, 0x02, 0x58},
                               {0x00, 0x19, 0x00, 0x04, 0x11, 0x00, 0x00, 0x00},
                               {0x00, 0x08, 0x00, 0x14}});
    ASSERT_EQ(bytes.size(), body.size() + 20);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + long(body.size())), body);
    // The digest covers everything before the integrity attribute, so the 4 bytes of its header
    // are taken off: 68 - 4 = 64 bytes. The header length inside those bytes already counts the 24
    // integrity bytes, so the encoder has to set it before computing the digest.
    EXPECT_EQ(Bytes(bytes.begin() + long(body.size()), bytes.end()),
              hmacSha1(key.key, bytes.data(), body.size() - 4));
}

TEST(LinkPacketTest, RefreshAndChannelBindLayouts)
{
    LinkPacketAttrHMAC key;
    key.key[0] = 1;

    auto refresh = std::make_shared<SendPacket>();
    LinkPacketRefreshTurn refreshRecord;
    // The refresh record derives from the allocate record, so assigning through the base reference
    // fills the inherited credentials and leaves the rest of the record alone.
    static_cast<LinkPacketAllcoateTurn&>(refreshRecord) = turnRecord<LinkPacketAllcoateTurn>("u", "r", "nonce");
    // In TURN a refresh with lifetime 0 gives up the allocation, so zero has to be written out as
    // a value and not treated as unset.
    refreshRecord.lifetime = 0;
    refresh->addAttribute(refreshRecord);
    refresh->addAttribute(key);
    const Bytes r = encode(refresh);
    // Unlike an allocate, a refresh has no 0x0019 attribute. The length is 8 + 8 + 12 + 8 + 24 =
    // 60, or 0x3C.
    const Bytes rBody = concat({withTid({0x00, 0x04, 0x00, 0x3C, 0x21, 0x12, 0xA4, 0x42}),
                                {0x00, 0x06, 0x00, 0x01, 'u', 0, 0, 0},
                                {0x00, 0x14, 0x00, 0x01, 'r', 0, 0, 0},
                                {0x00, 0x15, 0x00, 0x05, 'n', 'o', 'n', 'c', 'e', 0, 0, 0},
                                {0x00, 0x0D, 0x00, 0x04, 0, 0, 0, 0},
                                {0x00, 0x08, 0x00, 0x14}});
    ASSERT_EQ(r.size(), rBody.size() + 20);
    EXPECT_EQ(Bytes(r.begin(), r.begin() + long(rBody.size())), rBody);
    EXPECT_EQ(Bytes(r.begin() + long(rBody.size()), r.end()), hmacSha1(key.key, r.data(), rBody.size() - 4));

    auto bind = std::make_shared<SendPacket>();
    auto bindRecord = turnRecord<LinkPacketChannelBind>("", "", "");
    bindRecord.peerHost = "10.0.0.2";
    bindRecord.peerPort = "50000";
    bindRecord.channelNumber = 0x4001;
    bind->addAttribute(bindRecord);
    // The peer is XORed with the cookie: port 50000 is 0xC350, and 0xC350 ^ 0x2112 = 0xE242;
    // address 0x0A000002 ^ 0x2112A442 = 0x2B12A440. The channel number fills the first two value
    // bytes and two zero bytes follow.
    const Bytes expected = concat({withTid({0x00, 0x09, 0x00, 0x1C, 0x21, 0x12, 0xA4, 0x42}),
                                   {0x00, 0x06, 0x00, 0x00},
                                   {0x00, 0x14, 0x00, 0x00},
                                   {0x00, 0x12, 0x00, 0x08, 0x00, 0x01, 0xE2, 0x42, 0x2B, 0x12, 0xA4, 0x40},
                                   {0x00, 0x0C, 0x00, 0x04, 0x40, 0x01, 0x00, 0x00}});
    EXPECT_EQ(encode(bind), expected);

    // The channel bit is always set; a peer that is no numeric address is written as zeros.
    auto other = std::make_shared<SendPacket>();
    // Copied from the bind record, so the port is still "50000"; the encoder drops it together
    // with the unusable host.
    auto otherRecord = bindRecord;
    otherRecord.peerHost = "peer.example";
    otherRecord.channelNumber = 0x0005;
    other->addAttribute(otherRecord);
    const Bytes o = encode(other);
    // The comparison starts at 28, past the 20-byte header and the two empty credential attributes
    // of 4 bytes each. The family is 0, and the zero port and address appear as the bare cookie
    // because they are still XORed. Channel 0x0005 goes out as 0x4005.
    EXPECT_EQ(Bytes(o.begin() + 28, o.end()),
              Bytes({0x00, 0x12, 0x00, 0x08, 0x00, 0x00, 0x21, 0x12, 0x21, 0x12, 0xA4, 0x42,
                     0x00, 0x0C, 0x00, 0x04, 0x40, 0x05, 0x00, 0x00}));
}

TEST(LinkPacketTest, EncoderArgumentsAndRoom)
{
    auto packet = std::make_shared<SendPacket>();
    packet->addAttribute(LinkPacketBindingRequestStun{});
    uint8_t out[64];
    // Starts at a value no build here produces, so the check after the refusals can show that a
    // failed build does not touch the length.
    uint32_t length = 99;
    EXPECT_EQ(buildLinkPacket(nullptr, out, 64, &length, nullptr, 0, 0), -2);
    EXPECT_EQ(buildLinkPacket(packet, nullptr, 64, &length, nullptr, 0, 0), -2);
    EXPECT_EQ(buildLinkPacket(packet, out, 0, &length, nullptr, 0, 0), -2);
    EXPECT_EQ(buildLinkPacket(packet, out, 65537, &length, nullptr, 0, 0), -2);
    // The message needs 20 + 4 + 4 = 28 bytes. One byte less is a lack of room, -1, while the
    // calls above are bad arguments, -2.
    EXPECT_EQ(buildLinkPacket(packet, out, 27, &length, nullptr, 0, 0), -1);
    EXPECT_EQ(length, 99u);
    EXPECT_EQ(buildLinkPacket(packet, out, 28, &length, nullptr, 0, 0), 0);
    EXPECT_EQ(length, 28u);

    // An attribute longer than its 16-bit length field can say is refused.
    auto huge = std::make_shared<SendPacket>();
    // 70000 is above 65535, the largest value a 16-bit length can hold. Refusing it avoids a
    // length that has wrapped round.
    auto record = turnRecord<LinkPacketAllcoateTurn>(std::string(70000, 'x'), "", "");
    huge->addAttribute(record);
    int result = 0;
    encode(huge, &result);
    EXPECT_EQ(result, -1);
}

// [SECTION] Decoding answers

TEST(LinkPacketTest, AllocateChallengeDecodesErrorThenAnswer)
{
    Bytes message = header(0x0113);
    // The code is split over two bytes, hundreds and remainder: 4 * 100 + 1 = 401. The reason text
    // follows directly after them.
    attribute(message, 0x0009, concat({{0, 0, 4, 1}, text("Unauthorized")}));
    attribute(message, 0x0014, text("realm"));
    attribute(message, 0x0015, text("0123456789abcdef"));
    fixLength(message);
    auto packet = decode(message);
    ASSERT_TRUE(packet);
    // Realm and nonce do not become records of their own; they are fields of the answer record.
    // The error record comes first and the answer last, whatever the number of attributes in the
    // message.
    ASSERT_EQ(packet->attributes.size(), 2u);
    EXPECT_EQ(packet->attributes[0]->type(), typeid(LinkPacketAttrErrorCode));
    EXPECT_EQ(packet->attributes[1]->type(), typeid(LinkPacketResponseAllocateTurn));
    const auto error = packet->getAttribute<LinkPacketAttrErrorCode>();
    EXPECT_EQ(error.code, 401);
    EXPECT_EQ(error.reason, "Unauthorized");
    const auto answer = packet->getAttribute<LinkPacketResponseAllocateTurn>();
    EXPECT_EQ(0, std::memcmp(answer.tid, kTid, 12));
    EXPECT_EQ(answer.realm, "realm");
    EXPECT_EQ(answer.nonceLength, 16u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.nonce), 16), "0123456789abcdef");
    // A challenge has no relayed address, so the field stays empty.
    EXPECT_EQ(answer.relayedHost, "");
}

TEST(LinkPacketTest, AllocateSuccessDecodesAddressesAndLifetime)
{
    Bytes message = header(0x0103);
    // 10.0.0.7:49152 relayed, 192.0.2.1:32853 mapped, both XORed.
    attribute(message, 0x0016, {0x00, 0x01, 0xE1, 0x12, 0x2B, 0x12, 0xA4, 0x45});
    // Undoing the XOR on the port gives 0xA147 ^ 0x2112 = 0x8055 = 32853, and on the address
    // 0xE112A643 ^ 0x2112A442 = 0xC0000201, which is 192.0.2.1.
    attribute(message, 0x0020, {0x00, 0x01, 0xA1, 0x47, 0xE1, 0x12, 0xA6, 0x43});
    attribute(message, 0x000D, {0x00, 0x00, 0x02, 0x58});
    // An attribute the decoder has no use for is stepped over: it adds no record, and the count
    // below stays at two. Its 11-byte text also makes the walk skip one byte of padding.
    attribute(message, 0x8022, text("some server"));
    fixLength(message);
    auto packet = decode(message);
    ASSERT_TRUE(packet);
    ASSERT_EQ(packet->attributes.size(), 2u);
    EXPECT_EQ(packet->getAttribute<LinkPacketAttrResponseLifeTime>().lifetime, 600u);
    const auto answer = packet->getAttribute<LinkPacketResponseAllocateTurn>();
    EXPECT_EQ(answer.relayedHost, "10.0.0.7");
    EXPECT_EQ(answer.relayedPort, "49152");
    EXPECT_EQ(answer.mappedHost, "192.0.2.1");
    EXPECT_EQ(answer.mappedPort, "32853");
    EXPECT_FALSE(packet->hasAttribute<LinkPacketAttrErrorCode>());
}

TEST(LinkPacketTest, BindingAnswersRequestsAndIndicationsDecodeAlike)
{
    // The types are a success answer, a request and an indication of the same method. All three
    // yield the same response record, so a caller can't tell from that record which kind arrived.
    for (uint16_t type : {0x0101, 0x0001, 0x0011}) {
        Bytes message = header(type);
        attribute(message, 0x0020, {0x00, 0x01, 0xE1, 0x12, 0x5E, 0x12, 0xA4, 0x43});  // 127.0.0.1:49152
        // This address is sent plain, so 0x0D97 is read directly as 3479, whereas the one above
        // has to be XORed with the cookie first.
        attribute(message, 0x802C, {0x00, 0x01, 0x0D, 0x97, 0x7F, 0x00, 0x00, 0x02});  // 127.0.0.2:3479
        attribute(message, 0x0001, {0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01});  // MAPPED-ADDRESS unread
        fixLength(message);
        auto packet = decode(message);
        ASSERT_TRUE(packet);
        const auto answer = packet->getAttribute<LinkPacketBindingResponseStun>();
        EXPECT_EQ(answer.mappedHost + ":" + answer.mappedPort, "127.0.0.1:49152") << type;
        EXPECT_EQ(answer.otherHost + ":" + answer.otherPort, "127.0.0.2:3479") << type;
    }

    // An IPv6 OTHER-ADDRESS and a short XOR-MAPPED-ADDRESS are skipped.
    Bytes message = header(0x0101);
    attribute(message, 0x802C, concat({{0x00, 0x02, 0x0D, 0x97}, Bytes(16, 0)}));
    // Four bytes hold only the family and the port. With no room for an address, the whole
    // attribute is ignored and the datagram is still accepted.
    attribute(message, 0x0020, {0x00, 0x01, 0xE1, 0x12});
    fixLength(message);
    auto packet = decode(message);
    ASSERT_TRUE(packet);
    const auto answer = packet->getAttribute<LinkPacketBindingResponseStun>();
    EXPECT_EQ(answer.otherHost, "");
    EXPECT_EQ(answer.otherPort, "");
    EXPECT_EQ(answer.mappedHost, "");
}

TEST(LinkPacketTest, RefreshAndChannelBindAnswers)
{
    Bytes refresh = header(0x0104);
    // A lifetime of 0 that is present still makes a record, which keeps it apart from an answer
    // that has no LIFETIME at all.
    attribute(refresh, 0x000D, {0, 0, 0, 0});
    attribute(refresh, 0x0015, text("n2"));
    fixLength(refresh);
    auto r = decode(refresh);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->attributes.size(), 2u);
    // As with errors, the lifetime record is placed before the answer record.
    EXPECT_EQ(r->attributes[0]->type(), typeid(LinkPacketAttrResponseLifeTime));
    EXPECT_EQ(r->getAttribute<LinkPacketAttrResponseLifeTime>().lifetime, 0u);
    EXPECT_EQ(r->getAttribute<LinkPacketResponseRefreshTurn>().nonceLength, 2u);

    // A channel-bind answer does not read LIFETIME.
    Bytes bind = header(0x0119);
    // A well-formed value of 256, so the missing record below is due to the method and not to a
    // bad attribute.
    attribute(bind, 0x000D, {0, 0, 1, 0});
    attribute(bind, 0x0009, concat({{0, 0, 4, 38}, text("Stale Nonce")}));
    attribute(bind, 0x0015, text("n3"));
    fixLength(bind);
    auto b = decode(bind);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->hasAttribute<LinkPacketAttrResponseLifeTime>());
    EXPECT_EQ(b->getAttribute<LinkPacketAttrErrorCode>().code, 438);
    EXPECT_EQ(b->getAttribute<LinkPacketResponseChannelBind>().nonceLength, 2u);

    // A Data indication is a method this library does not read.
    Bytes data = header(0x0017);
    attribute(data, 0x0013, text("payload"));
    fixLength(data);
    auto d = decode(data);
    ASSERT_TRUE(d);
    // An unread method is no error: decoding succeeds with a packet that has no records, so a
    // caller must not assume that a decoded packet has one.
    EXPECT_TRUE(d->attributes.empty());
}

TEST(LinkPacketTest, HeaderChecksRejectTheDatagram)
{
    Bytes message = header(0x0101);
    attribute(message, 0x0020, {0x00, 0x01, 0xE1, 0x12, 0x5E, 0x12, 0xA4, 0x43});
    fixLength(message);
    // The unchanged message has to pass first, so that each rejection below can only come from the
    // one change made to it.
    decode(message, 0);

    // The header length must match the datagram exactly, so one extra byte is refused just like
    // one missing byte.
    Bytes longer = message;
    longer.push_back(0);
    decode(longer, -1);
    Bytes shorter(message.begin(), message.end() - 1);
    decode(shorter, -1);
    Bytes cookie = message;
    // Flips the lowest bit of the last cookie byte, 0x42 to 0x43; a single wrong bit is enough to
    // reject.
    cookie[7] ^= 1;
    decode(cookie, -1);

    // Starts out non-null on purpose: the check after the call shows that a refused parse clears
    // the caller's pointer, so an older packet can't be mistaken for the new result.
    ReceivePacketPtr packet = std::make_shared<ReceivePacket>();
    EXPECT_EQ(parseLinkPacket(packet, nullptr, 20, nullptr, 0), -2);
    EXPECT_FALSE(packet);
    EXPECT_EQ(parseLinkPacket(packet, message.data(), 0, nullptr, 0), -2);
    Bytes big(65537, 0);
    EXPECT_EQ(parseLinkPacket(packet, big.data(), 65537, nullptr, 0), -2);
    // From 1 to 19 bytes the arguments are valid but the header is incomplete, hence -1. An empty
    // or over-long buffer is an argument error, -2.
    EXPECT_EQ(parseLinkPacket(packet, message.data(), 1, nullptr, 0), -1);
    EXPECT_EQ(parseLinkPacket(packet, message.data(), 19, nullptr, 0), -1);

    // Top bits 11, and channel data around a STUN message (a relayed STUN packet), are ignored.
    Bytes top = message;
    top[0] = 0xC0;
    decode(top, -1);
    // Puts a 4-byte channel header, number 0x4001 and then the length 32, in front of a message
    // that is valid alone. The decoder does not unwrap it.
    Bytes framed = concat({{0x40, 0x01, 0x00, uint8_t(message.size())}, message});
    decode(framed, -1);
}

TEST(LinkPacketTest, AttributeWalkStaysInsideTheDatagram)
{
    // A value running past the end.
    Bytes past = header(0x0113);
    attribute(past, 0x0014, text("realm"));
    // The attribute claims 0x0100 = 256 bytes but only two follow. The header length is then made
    // correct, so it is the attribute walk that has to notice, and the valid realm before it does
    // not save the message.
    past.insert(past.end(), {0x00, 0x15, 0x01, 0x00, 'x', 'y'});
    fixLength(past);
    decode(past, -1);

    // An attribute header cut short.
    Bytes cut = header(0x0103);
    // Two bytes are half of an attribute header; the walk must check for all four before it reads
    // the length.
    cut.insert(cut.end(), {0x00, 0x0D});
    fixLength(cut);
    decode(cut, -1);

    // Short ERROR-CODE and LIFETIME carry no value to read; an over-long NONCE is dropped.
    Bytes shortValues = header(0x0113);
    // An ERROR-CODE needs 4 bytes before its code can be read and a LIFETIME also needs 4. Shorter
    // values are passed over without rejecting the message.
    attribute(shortValues, 0x0009, {0, 0});
    attribute(shortValues, 0x000D, {});
    attribute(shortValues, 0x000D, {0, 1});
    // One byte over the limit of 768. The nonce is dropped whole, leaving length 0, because a
    // shortened nonce would no longer match the sender's.
    attribute(shortValues, 0x0015, Bytes(769, 'n'));
    fixLength(shortValues);
    auto packet = decode(shortValues);
    ASSERT_TRUE(packet);
    EXPECT_FALSE(packet->hasAttribute<LinkPacketAttrErrorCode>());
    EXPECT_FALSE(packet->hasAttribute<LinkPacketAttrResponseLifeTime>());
    EXPECT_EQ(packet->getAttribute<LinkPacketResponseAllocateTurn>().nonceLength, 0u);

    // A nonce of exactly 768 bytes fits; an ERROR-CODE of exactly 4 bytes has an empty reason.
    Bytes full = header(0x0113);
    attribute(full, 0x0015, Bytes(768, 'm'));
    // 3 * 100 + 0 = 300, and nothing is left over for a reason.
    attribute(full, 0x0009, {0, 0, 3, 0});
    fixLength(full);
    packet = decode(full);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->getAttribute<LinkPacketResponseAllocateTurn>().nonceLength, 768u);
    EXPECT_EQ(packet->getAttribute<LinkPacketAttrErrorCode>().code, 300);
    EXPECT_EQ(packet->getAttribute<LinkPacketAttrErrorCode>().reason, "");

    // The final value without its padding is still whole.
    Bytes unpadded = header(0x0104);
    // Nine bytes follow the header, so the length is not a multiple of four. The walk must not
    // demand padding after the last value, or it would reject this message.
    attribute(unpadded, 0x0014, text("realm"), false);
    fixLength(unpadded);
    packet = decode(unpadded);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->getAttribute<LinkPacketResponseRefreshTurn>().realm, "realm");
}

TEST(LinkPacketTest, EncodedRequestsDecodeBack)
{
    auto packet = std::make_shared<SendPacket>();
    // The nonce of 11 characters needs one byte of padding, so the decoder must return the stated
    // length and not the padded one.
    auto record = turnRecord<LinkPacketAllcoateTurn>("user", "realm", "nonce-value");
    record.lifetime = 77;
    packet->addAttribute(record);
    // Needed because the nonce is not empty; without a key record the encoder would return -1.
    packet->addAttribute(LinkPacketAttrHMAC{});
    const Bytes bytes = encode(packet);
    auto back = decode(bytes);
    ASSERT_TRUE(back);
    // The request is read back through the answer records: the lifetime as a record of its own,
    // realm and nonce in the allocate answer.
    EXPECT_EQ(back->getAttribute<LinkPacketAttrResponseLifeTime>().lifetime, 77u);
    const auto answer = back->getAttribute<LinkPacketResponseAllocateTurn>();
    EXPECT_EQ(answer.realm, "realm");
    // The text is built from pointer and length because the nonce is raw bytes with a separate
    // count.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.nonce), answer.nonceLength), "nonce-value");
}

} // namespace link_packet_test
