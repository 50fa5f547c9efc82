/*
 * Converts packets, held as lists of typed records, into datagrams and received datagrams back
 * into packets. On the way out, the records present decide the format: STUN and TURN requests are
 * built here through StunWriter, and other packets go to the peer-message builder. On the way in,
 * the top two bits of the first 16-bit word choose the parser. StunWriter remembers a lack of
 * room, so the attribute calls need no checks of their own and finishRequest() settles the
 * outcome. When parsing STUN, the output packet is handed over only after the whole message has
 * been walked.
 */
#include "kesto/link/LinkPacket.h"

#include "kesto/link/LinkPeerMessage.h"
#include "kesto/link/LinkWire.h"
#include "kesto/util/Hash.h"
#include "platform/SysSocket.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace ux::kesto {

using wire::get16;
using wire::get32;
using wire::put16;
using wire::put32;

// [SECTION] Packets

bool PacketBase::hasAttribute(const std::type_info& type) const
{
    // Types are compared exactly, so a derived record does not count as its base: a packet with
    // LinkPacketRefreshTurn does not answer to LinkPacketAllcoateTurn. buildStunRequest() relies
    // on this to tell the two requests apart.
    for (const auto& holder : attributes)
        if (holder && holder->type() == type)
            return true;
    return false;
}

int PacketBase::setPayload(const void* data, size_t length)
{
    // A rejected call leaves the earlier payload in place, while an accepted one replaces it with
    // a copy.
    if (!data || length == 0 || length > kMaxPayloadBytes)
        return -2;
    const auto* bytes = static_cast<const uint8_t*>(data);
    payload.assign(bytes, bytes + length);
    return 0;
}

namespace {

// [SECTION] Encoding STUN/TURN requests

constexpr uint32_t kHmacBytes = 20;

// Appends attributes after a 20-byte header; remembers when the output ran out of room.
struct StunWriter {
    uint8_t* out;
    uint32_t capacity;
    uint32_t position = kLinkMessageHeaderBytes;
    bool overflow = false;

    // The subtraction cannot wrap as long as `position` stays within `capacity`. That holds
    // because buildStunRequest() demands room for the header first and attribute() advances only
    // after this test.
    bool fits(uint32_t bytes) const { return !overflow && bytes <= capacity - position; }

    void attribute(uint16_t type, const void* value, size_t length)
    {
        // Tested before the narrowing casts below, since the length field on the wire has 16 bits.
        if (length > 0xFFFF) {
            overflow = true;
            return;
        }
        // Values are padded to a multiple of 4, but the length field keeps the true size. A 5-byte
        // value is stored with length 5, takes 8 bytes plus the 4-byte attribute header, and moves
        // `position` by 12.
        const uint32_t padded = (static_cast<uint32_t>(length) + 3u) & ~3u;
        if (!fits(4 + padded)) {
            overflow = true;
            return;
        }
        put16(out + position, type);
        put16(out + position + 2, static_cast<uint16_t>(length));
        // An empty value may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (length)
            std::memcpy(out + position + 4, value, length);
        // The padding is cleared so that old contents of the output buffer are not sent along.
        std::memset(out + position + 4 + length, 0, padded - length);
        position += 4 + padded;
    }

    void u32Attribute(uint16_t type, uint32_t value)
    {
        uint8_t bytes[4];
        put32(bytes, value);
        attribute(type, bytes, 4);
    }
};

void writeHeader(uint8_t* out, uint16_t type, const uint8_t tid[12])
{
    put16(out, type);
    // The length is a placeholder until finishRequest() knows the final size. The caller must have
    // checked that 20 bytes fit.
    put16(out + 2, 0);
    put32(out + 4, kStunMagicCookie);
    std::memcpy(out + 8, tid, 12);
}

// The XOR-PEER-ADDRESS value of a numeric host and port; zero address and port, family 0,
// when they do not resolve.
void xorPeerAddress(const std::string& host, const std::string& port, uint8_t value[8])
{
    uint16_t portValue = 0;
    uint32_t address = 0;
    uint8_t family = 0;
    SysResolveHints hints;
    hints.numericHost = true;
    hints.numericService = true;
    std::vector<SysResolvedAddress> results;
    if (!host.empty() && !port.empty() &&
        sysResolve(host.c_str(), port.c_str(), hints, results) == kSysResolveOk && !results.empty() &&
        results[0].length >= 8) {
        family = 0x01;
        // The resolved bytes are laid out as an IPv4 socket address: port at offset 2 and address
        // at offset 4, both in network order. The length test of 8 covers both reads.
        portValue = get16(results[0].bytes + 2);
        address = get32(results[0].bytes + 4);
    }
    value[0] = 0;
    value[1] = family;
    // The port is mixed with the upper half of the cookie: 3478 is 0x0D96, and XOR 0x2112 gives
    // 0x2C84. An unresolved peer therefore sends the bare cookie bits, marked by family 0.
    put16(value + 2, static_cast<uint16_t>(portValue ^ (kStunMagicCookie >> 16)));
    put32(value + 4, address ^ kStunMagicCookie);
}

// Closes a request: the length field, then MESSAGE-INTEGRITY over everything before it when
// the request carries a nonce.
int finishRequest(const SendPacket& packet, StunWriter& writer, bool integrity, uint32_t* outLength)
{
    if (integrity) {
        // An earlier overflow makes fits() fail too, so this branch also catches attributes that
        // were dropped. The buffer is cleared so that no half-built request stays in it.
        if (!packet.hasAttribute<LinkPacketAttrHMAC>() || !writer.fits(4 + kHmacBytes)) {
            std::memset(writer.out, 0, writer.overflow ? writer.capacity : writer.position);
            return -1;
        }
        // STUN requires the hashed header to count the integrity attribute already, though the
        // hash stops just before it. With `position` at 100 the field becomes 100 - 20 + 24 = 104,
        // and the final write below yields the same value from position 124.
        put16(writer.out + 2, static_cast<uint16_t>(writer.position - kLinkMessageHeaderBytes + 4 + kHmacBytes));
        const LinkPacketAttrHMAC hmac = packet.getAttribute<LinkPacketAttrHMAC>();
        util::hash::Calcurator calculator(util::hash::SHA1, true);
        const uint8_t* digest = nullptr;
        if (calculator.init(hmac.key, sizeof hmac.key) == 0 &&
            calculator.execute(writer.out, static_cast<int32_t>(writer.position)) == 0)
            digest = calculator.getResult();
        if (!digest || calculator.getLength() != kHmacBytes) {
            std::memset(writer.out, 0, writer.position);
            return -1;
        }
        writer.attribute(kAttrMessageIntegrity, digest, kHmacBytes);
    }
    // For a request without integrity this is the first place where a lack of room shows up.
    if (writer.overflow) {
        std::memset(writer.out, 0, writer.capacity);
        return -1;
    }
    put16(writer.out + 2, static_cast<uint16_t>(writer.position - kLinkMessageHeaderBytes));
    *outLength = writer.position;
    return 0;
}

template <class Record>
void credentials(StunWriter& writer, const Record& record)
{
    writer.attribute(kAttrUserName, record.userName.data(), record.userName.size());
    writer.attribute(kAttrRealm, record.realm.data(), record.realm.size());
    // A record without a nonce sends no NONCE attribute, and its request gets no MESSAGE-INTEGRITY
    // either. User name and realm are written in any case, with length 0 when empty.
    if (record.nonceLength != 0)
        writer.attribute(kAttrNonce, record.nonce, record.nonceLength);
}

int buildStunRequest(const SendPacket& packet, uint8_t* out, uint32_t capacity, uint32_t* outLength)
{
    // The header is written without a further check, and StunWriter starts counting behind it.
    if (capacity < kLinkMessageHeaderBytes)
        return -1;
    StunWriter writer{out, capacity};
    bool integrity = false;
    if (packet.hasAttribute<LinkPacketBindingRequestStun>()) {
        const auto record = packet.getAttribute<LinkPacketBindingRequestStun>();
        writeHeader(out, kMethodBinding, record.tid);
        // Bit 0x04 asks for an answer from another address and 0x02 from another port; both
        // together give 6.
        writer.u32Attribute(kAttrChangeRequest, (record.changeIp ? 0x04u : 0u) | (record.changePort ? 0x02u : 0u));
    } else if (packet.hasAttribute<LinkPacketAllcoateTurn>() || packet.hasAttribute<LinkPacketRefreshTurn>()) {
        const bool allocate = packet.hasAttribute<LinkPacketAllcoateTurn>();
        // Taking a refresh record as its base loses nothing, because the derived type adds no
        // fields.
        const LinkPacketAllcoateTurn record = allocate ? packet.getAttribute<LinkPacketAllcoateTurn>()
                                                       : packet.getAttribute<LinkPacketRefreshTurn>();
        // A larger length would make credentials() read past the nonce array. The test comes
        // before anything is written to the output.
        if (record.nonceLength > kNonceBytes)
            return -1;
        writeHeader(out, allocate ? kMethodAllocate : kMethodRefresh, record.tid);
        credentials(writer, record);
        writer.u32Attribute(kAttrLifetime, record.lifetime);
        if (allocate) {
            // 17 is the IP protocol number of UDP; the other three bytes are reserved and stay 0.
            const uint8_t transport[4] = {17, 0, 0, 0};
            writer.attribute(kAttrRequestedTransport, transport, 4);
        }
        integrity = record.nonceLength != 0;
    } else {
        // Only a channel bind is left here, since buildLinkPacket() calls this function for four
        // record types and the other three are handled above.
        const auto record = packet.getAttribute<LinkPacketChannelBind>();
        if (record.nonceLength > kNonceBytes)
            return -1;
        writeHeader(out, kMethodChannelBind, record.tid);
        credentials(writer, record);
        uint8_t peer[8];
        xorPeerAddress(record.peerHost, record.peerPort, peer);
        writer.attribute(kAttrXorPeerAddress, peer, 8);
        // Setting bit 0x4000 lifts a small number into the range TURN uses for channels: 5 is sent
        // as 0x4005, and 0x4005 stays as it is.
        const uint8_t channel[4] = {static_cast<uint8_t>((record.channelNumber | 0x4000) >> 8),
                                    static_cast<uint8_t>(record.channelNumber), 0, 0};
        writer.attribute(kAttrChannelNumber, channel, 4);
        integrity = record.nonceLength != 0;
    }
    return finishRequest(packet, writer, integrity, outLength);
}

// [SECTION] Decoding STUN/TURN answers

std::string hostText(uint32_t address)
{
    // The longest text has 15 characters, four groups of three digits and three dots, which leaves
    // one byte for the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF);
    return text;
}

// An IPv4 address attribute as text; false (nothing set) for a wrong length or family.
bool readAddress(const uint8_t* value, uint16_t length, bool xored, std::string& host, std::string& port)
{
    // The length is tested first, so the family byte is read only when it exists. An IPv6 address
    // fails here and leaves the caller's strings as they were.
    if (length != 8 || value[1] != 0x01)
        return false;
    uint16_t portValue = get16(value + 2);
    uint32_t address = get32(value + 4);
    if (xored) {
        portValue ^= static_cast<uint16_t>(kStunMagicCookie >> 16);
        address ^= kStunMagicCookie;
    }
    host = hostText(address);
    port = std::to_string(portValue);
    return true;
}

struct TurnFields {
    std::string realm;
    // The array starts uninitialised; only the first nonceLength bytes hold data, and
    // storeTurnFields() copies no more than that.
    uint8_t nonce[kNonceBytes];
    uint32_t nonceLength = 0;
};

// The attributes every TURN answer shares; true when the type was one of them.
bool readTurnCommon(ReceivePacket& packet, uint16_t type, const uint8_t* value, uint16_t length,
                    TurnFields& fields, bool readLifetime)
{
    switch (type) {
    case kAttrErrorCode:
        // Class and number sit in bytes 2 and 3: a shorter value carries no code at all.
        if (length >= 4) {
            LinkPacketAttrErrorCode error;
            // The class is the hundreds digit and the next byte the rest: bytes 4 and 38 give 438.
            error.code = (value[2] & 7) * 100 + value[3];
            error.reason.assign(reinterpret_cast<const char*>(value + 4), length - 4u);
            packet.addAttribute(error);
        }
        return true;
    case kAttrLifetime:
        // A channel-bind answer passes false here, and parseStun() then skips the attribute
        // without storing anything.
        if (!readLifetime)
            return false;
        if (length >= 4)
            packet.addAttribute(LinkPacketAttrResponseLifeTime{get32(value)});
        return true;
    case kAttrRealm:
        // Realm and nonce are gathered until the walk ends, so a repeated realm replaces the
        // earlier one, whereas error and lifetime records are added to the packet at once.
        fields.realm.assign(reinterpret_cast<const char*>(value), length);
        return true;
    case kAttrNonce:
        // A nonce that does not fit the record is dropped rather than cut.
        if (length <= kNonceBytes) {
            std::memcpy(fields.nonce, value, length);
            fields.nonceLength = length;
        }
        return true;
    default:
        return false;
    }
}

template <class Record>
void storeTurnFields(Record& record, const TurnFields& fields)
{
    record.realm = fields.realm;
    std::memcpy(record.nonce, fields.nonce, fields.nonceLength);
    record.nonceLength = fields.nonceLength;
}

int parseStun(ReceivePacketPtr& outPacket, const uint8_t* data, uint32_t size)
{
    ReceivePacketPtr packet = std::make_shared<ReceivePacket>();
    const uint16_t length = get16(data + 2);
    // The stated length must match the datagram exactly; trailing bytes are refused just like
    // missing ones.
    if (kLinkMessageHeaderBytes + length != size || get32(data + 4) != kStunMagicCookie)
        return -1;
    // The mask removes the bits that tell success from error: 0x0103 and 0x0113 both become 3,
    // Allocate. An error answer is then known by its LinkPacketAttrErrorCode record.
    const uint16_t method = get16(data) & 0x000F;
    if (method != kMethodBinding && method != kMethodAllocate && method != kMethodRefresh &&
        method != kMethodChannelBind) {
        // Another method yields a packet without records and success, and its attributes are not
        // examined.
        outPacket = packet;
        return 0;
    }
    const uint8_t* tid = data + 8;
    LinkPacketBindingResponseStun binding;
    LinkPacketResponseAllocateTurn allocate;
    TurnFields fields;
    uint32_t position = kLinkMessageHeaderBytes;
    while (position < size) {
        // An attribute header or value running past the datagram makes the message malformed.
        if (size - position < 4)
            return -1;
        const uint16_t type = get16(data + position);
        const uint16_t valueLength = get16(data + position + 2);
        position += 4;
        if (valueLength > size - position)
            return -1;
        const uint8_t* value = data + position;
        if (method == kMethodBinding) {
            if (type == kAttrXorMappedAddress)
                readAddress(value, valueLength, true, binding.mappedHost, binding.mappedPort);
            else if (type == kAttrOtherAddress)
                readAddress(value, valueLength, false, binding.otherHost, binding.otherPort);
        } else if (!readTurnCommon(*packet, type, value, valueLength, fields, method != kMethodChannelBind) &&
                   method == kMethodAllocate) {
            if (type == kAttrXorRelayedAddress)
                readAddress(value, valueLength, true, allocate.relayedHost, allocate.relayedPort);
            else if (type == kAttrXorMappedAddress)
                readAddress(value, valueLength, true, allocate.mappedHost, allocate.mappedPort);
        }
        // Padding missing after the last value costs nothing: the value itself was whole.
        const uint32_t padding = (4u - valueLength % 4u) % 4u;
        // The padding step is limited to the bytes left, so `position` never passes `size` and the
        // subtractions above cannot wrap. A 5-byte value wants 3 bytes of padding; with 1 byte
        // left it moves by 1 and the loop ends.
        position += valueLength;
        position += padding < size - position ? padding : size - position;
    }
    // The response record is added for error answers as well, behind any error or lifetime record.
    // It carries the transaction id, by which an answer can be matched to its request.
    switch (method) {
    case kMethodBinding:
        std::memcpy(binding.tid, tid, 12);
        packet->addAttribute(binding);
        break;
    case kMethodAllocate:
        std::memcpy(allocate.tid, tid, 12);
        storeTurnFields(allocate, fields);
        packet->addAttribute(allocate);
        break;
    case kMethodRefresh: {
        LinkPacketResponseRefreshTurn refresh;
        std::memcpy(refresh.tid, tid, 12);
        storeTurnFields(refresh, fields);
        packet->addAttribute(refresh);
        break;
    }
    default: {
        LinkPacketResponseChannelBind bind;
        std::memcpy(bind.tid, tid, 12);
        storeTurnFields(bind, fields);
        packet->addAttribute(bind);
        break;
    }
    }
    outPacket = packet;
    return 0;
}

} // namespace

// [SECTION] Entry points

int buildLinkPacket(const std::shared_ptr<SendPacket>& packet, uint8_t* out, uint32_t capacity,
                    uint32_t* outLength, const uint8_t* key, uint64_t keyLength, int32_t sendTimeMs)
{
    if (!packet || !out || !outLength || capacity == 0 || capacity > kLinkMaxDatagramBytes)
        return -2;
    try {
        // These four records take precedence: a packet that holds one of them is built as a STUN
        // or TURN request whatever else it contains.
        if (packet->hasAttribute<LinkPacketBindingRequestStun>() || packet->hasAttribute<LinkPacketAllcoateTurn>() ||
            packet->hasAttribute<LinkPacketRefreshTurn>() || packet->hasAttribute<LinkPacketChannelBind>())
            return buildStunRequest(*packet, out, capacity, outLength);
        return peer::buildPeerMessage(*packet, out, capacity, outLength, key, keyLength, sendTimeMs);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int parseLinkPacket(ReceivePacketPtr& outPacket, const uint8_t* data, uint32_t size, const uint8_t* key,
                    uint64_t keyLength)
{
    // Cleared before any test, so the early rejections below leave the caller with no packet
    // instead of an old one.
    outPacket.reset();
    if (!data || size == 0 || size > kLinkMaxDatagramBytes)
        return -2;
    if (size < 2)
        return -1;
    const uint16_t type = get16(data);
    try {
        // The top two bits separate the formats: 0x0103 gives 0 for STUN, 0x4005 gives 1 for
        // channel data, and 0x8010 gives 2 for the library's own messages. A value of 3 is
        // refused.
        switch (type >> 14) {
        case 0:
            return size < kLinkMessageHeaderBytes ? -1 : parseStun(outPacket, data, size);
        case 2:
            return size < kLinkMessageHeaderBytes ? -1
                                                  : peer::parsePeerMessage(outPacket, data, size, false, key, keyLength);
        case 1:
            // Channel data needs its 4-byte header and a complete 20-byte message header, 24 bytes
            // in all, before the inner type at offset 4 is read. Only the library's own messages
            // are accepted inside.
            if (size < kChannelDataHeaderBytes + kLinkMessageHeaderBytes || (get16(data + 4) >> 14) != 2)
                return -1;
            return peer::parsePeerMessage(outPacket, data, size, true, key, keyLength);
        default:
            return -1;
        }
    } catch (const std::bad_alloc&) {
        // Memory may run out after a parser has set the packet, so it is cleared again to keep -1
        // meaning no packet.
        outPacket.reset();
        return -1;
    }
}

} // namespace ux::kesto
