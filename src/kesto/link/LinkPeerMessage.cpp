/*
 * Encodes and decodes the peer messages exchanged over the link: a header of type, body length,
 * magic cookie and 12-byte id, then a body, with an optional channel-data header in front. The
 * builder picks the type from the record a packet holds, and the parser turns the type back into a
 * record. Application payloads carry a CRC-16 of their plain bytes and are AES-CBC encrypted when
 * the key length is not zero. Both directions share one CRC table and a cipher kept per thread.
 */
#include "kesto/link/LinkPeerMessage.h"

#include "kesto/link/LinkWire.h"
#include "kesto/util/AesCrypt.h"
#include "kesto/util/Checksum.h"

#include <openssl/crypto.h>

#include <cstring>
#include <memory>
#include <vector>

namespace ux::kesto {

namespace {

struct Crc16Table {
    uint16_t values[256];
    Crc16Table() { util::crc16MakeTable(values); }
};

const Crc16Table& crcTable()
{
    // Built once, on the first call; a second thread arriving meanwhile waits until the table is
    // complete.
    static const Crc16Table table;
    return table;
}

constexpr uint32_t kKeyBytes = 32;
constexpr uint32_t kBlockBytes = 16;

// One cipher per thread, keyed again only when the key bytes change: setting up a cipher
// costs far more than one small message.
class ThreadCipher {
public:
    // A plain memset of a dying object may be optimized away; OPENSSL_cleanse is not.
    ~ThreadCipher() { OPENSSL_cleanse(key, sizeof key); }

    util::crypt::Aes* withKey(const uint8_t* keyBytes)
    {
        if (!aes)
            aes = std::make_unique<util::crypt::Aes>();
        if (!keyed || std::memcmp(key, keyBytes, kKeyBytes) != 0) {
            // The key copy is updated only after setKey succeeds. A failure leaves keyed false, so
            // the next call sets the key again even if its bytes match the old copy.
            keyed = aes->setKey(keyBytes) == 0;
            if (!keyed)
                return nullptr;
            std::memcpy(key, keyBytes, kKeyBytes);
        }
        return aes.get();
    }

private:
    std::unique_ptr<util::crypt::Aes> aes;
    uint8_t key[kKeyBytes] = {};
    bool keyed = false;
};

// Returns the calling thread's cipher, or null for a null key, a refused key or an exception. The
// key must point to 32 readable bytes: the callers' keyLength only switches encryption on and is
// not passed here. The pointer must not be handed to another thread.
util::crypt::Aes* cipherFor(const uint8_t* key)
{
    if (!key)
        return nullptr;
    thread_local ThreadCipher cipher;
    try {
        return cipher.withKey(key);
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

uint16_t linkCrc16(const void* bytes, uint32_t length)
{
    return util::crc16Calc(crcTable().values, static_cast<int32_t>(length), bytes, 0);
}

void linkCrc16Prepare() { (void)crcTable(); }

namespace peer {

using wire::get16;
using wire::get32;
using wire::put16;
using wire::put32;

int buildPeerMessage(const SendPacket& packet, uint8_t* out, uint32_t capacity, uint32_t* outLength,
                     const uint8_t* key, uint64_t keyLength, int32_t sendTimeMs)
{
    uint16_t type;
    uint8_t tid[12] = {};
    uint8_t body[6] = {};
    uint32_t bodyLength;
    if (packet.hasAttribute<LinkPacketCommunicationConfirmation>() ||
        packet.hasAttribute<LinkPacketResponseCommunicationConfirmation>()) {
        const bool check = packet.hasAttribute<LinkPacketCommunicationConfirmation>();
        const LinkPacketCommunicationConfirmation record =
            check ? packet.getAttribute<LinkPacketCommunicationConfirmation>()
                  : packet.getAttribute<LinkPacketResponseCommunicationConfirmation>();
        type = check ? kMethodConfirmation : kMethodConfirmationAnswer;
        std::memcpy(tid, record.tid, 12);
        body[0] = record.data[0];
        body[1] = record.data[1];
        // Two data bytes plus two that stay zero from the initialization of body.
        bodyLength = 4;
    } else if (packet.hasAttribute<LinkPacketLineQuality>() || packet.hasAttribute<LinkPacketResponseLineQuality>()) {
        const bool probe = packet.hasAttribute<LinkPacketLineQuality>();
        const LinkPacketLineQuality record = probe ? packet.getAttribute<LinkPacketLineQuality>()
                                                   : packet.getAttribute<LinkPacketResponseLineQuality>();
        type = probe ? kMethodLineQuality : kMethodLineQualityAnswer;
        std::memcpy(tid, record.tid, 12);
        // A probe carries the sender's own clock; the echo returns the probe's value.
        put32(body + 2, probe ? static_cast<uint32_t>(sendTimeMs) : record.value);
        // The CRC covers the four value bytes, so they must be written first.
        put16(body, linkCrc16(body + 2, 4));
        bodyLength = 6;
    } else {
        type = kMethodAppData;
        bodyLength = 0;
    }

    const bool framed = packet.hasAttribute<LinkPacketAttrChannelNumber>();
    const uint32_t start = framed ? kChannelDataHeaderBytes : 0;
    if (type == kMethodAppData) {
        const size_t plain = packet.payload.size();
        if (plain == 0 || plain > kMaxPayloadBytes)
            return -1;
        std::memcpy(tid, packet.getAttribute<LinkPacketAppData>().tid, 12);
        // Padding adds 1 to 16 bytes, so a full last block gains another: 20 plain bytes become
        // 32, and 32 become 48.
        const uint32_t data = keyLength > 0 ? static_cast<uint32_t>(plain - plain % kBlockBytes + kBlockBytes)
                                            : static_cast<uint32_t>(plain);
        bodyLength = 2 + data;
    }
    const uint32_t total = start + kLinkMessageHeaderBytes + bodyLength;
    // Checked before the first write, so a refusal here leaves out untouched.
    if (total > capacity || bodyLength > 0xFFFF)
        return -1;

    uint8_t* message = out + start;
    if (framed) {
        // Sets the channel-data bit: channel 1 goes out as 0x4001, and the parser's 0x3FFF mask
        // gives 1 again.
        put16(out, static_cast<uint16_t>(packet.getAttribute<LinkPacketAttrChannelNumber>().channelNumber | 0x4000));
        put16(out + 2, static_cast<uint16_t>(kLinkMessageHeaderBytes + bodyLength));
    }
    put16(message, type);
    put16(message + 2, static_cast<uint16_t>(bodyLength));
    put32(message + 4, kLinkMagicCookie);
    std::memcpy(message + 8, tid, 12);
    uint8_t* bodyOut = message + kLinkMessageHeaderBytes;
    if (type != kMethodAppData) {
        std::memcpy(bodyOut, body, bodyLength);
    } else {
        const uint32_t plain = static_cast<uint32_t>(packet.payload.size());
        // Taken over the plain bytes, so the receiver can compare it only after decrypting, which
        // also exposes most decryptions with a wrong key.
        put16(bodyOut, linkCrc16(packet.payload.data(), plain));
        if (keyLength > 0) {
            util::crypt::Aes* aes = cipherFor(key);
            uint8_t vector[kBlockBytes];
            // The cookie and the message id form the 16-byte initialization vector, so the
            // receiver rebuilds it from the header and nothing extra is sent.
            std::memcpy(vector, message + 4, kBlockBytes);
            uint32_t written = bodyLength - 2;
            // The length field is already written, so ciphertext of another length would
            // contradict it; on failure the partly built output is wiped and outLength is not set.
            if (!aes || aes->encryptCbc(packet.payload.data(), plain, bodyOut + 2, &written, vector, true) != 0 ||
                written != bodyLength - 2) {
                std::memset(out, 0, total);
                return -1;
            }
        } else {
            std::memcpy(bodyOut + 2, packet.payload.data(), plain);
        }
    }
    *outLength = total;
    return 0;
}

// Each failure returns before outPacket is assigned, so the caller's pointer changes only on
// success.
int parsePeerMessage(ReceivePacketPtr& outPacket, const uint8_t* data, uint32_t size, bool framed,
                     const uint8_t* key, uint64_t keyLength)
{
    ReceivePacketPtr packet = std::make_shared<ReceivePacket>();
    const uint32_t start = framed ? kChannelDataHeaderBytes : 0;
    if (framed)
        packet->addAttribute(LinkPacketAttrChannelNumber{static_cast<uint16_t>(get16(data) & 0x3FFF)});
    const uint8_t* message = data + start;
    const uint32_t length = get16(message + 2);
    // The body must fill the datagram exactly: missing and trailing bytes are both refused. This
    // is what lets the branches below use length as the bound for reading body.
    if (start + kLinkMessageHeaderBytes + length != size || get32(message + 4) != kLinkMagicCookie)
        return -1;
    const uint16_t type = get16(message);
    const uint8_t* body = message + kLinkMessageHeaderBytes;
    switch (type) {
    case kMethodConfirmation:
    case kMethodConfirmationAnswer: {
        LinkPacketCommunicationConfirmation record;
        std::memcpy(record.tid, message + 8, 12);
        if (length >= 2) {
            record.data[0] = body[0];
            record.data[1] = body[1];
        }
        if (type == kMethodConfirmation)
            packet->addAttribute(record);
        else
            packet->addAttribute(LinkPacketResponseCommunicationConfirmation{record});
        break;
    }
    case kMethodLineQuality:
    case kMethodLineQualityAnswer: {
        // The CRC and value take six bytes; a shorter message has none to read.
        if (length < 6 || linkCrc16(body + 2, 4) != get16(body))
            return -1;
        LinkPacketLineQuality record;
        std::memcpy(record.tid, message + 8, 12);
        record.value = get32(body + 2);
        if (type == kMethodLineQuality)
            packet->addAttribute(record);
        else
            packet->addAttribute(LinkPacketResponseLineQuality{record});
        break;
    }
    case kMethodAppData: {
        if (length < 2)
            return -1;
        LinkPacketAppData record;
        std::memcpy(record.tid, message + 8, 12);
        packet->addAttribute(record);
        const uint16_t crc = get16(body);
        const uint8_t* bytes = body + 2;
        const uint32_t count = length - 2;
        if (keyLength > 0) {
            util::crypt::Aes* aes = cipherFor(key);
            if (!aes)
                return -1;
            // Removing the padding never lengthens the text, so count bytes are room enough.
            std::vector<uint8_t> plain(count);
            uint32_t plainLength = 0;
            if (count > 0) {
                plainLength = count;
                uint8_t vector[kBlockBytes];
                std::memcpy(vector, message + 4, kBlockBytes);
                if (aes->decryptCbc(bytes, count, plain.data(), &plainLength, vector, true) != 0)
                    return -1;
            }
            if (linkCrc16(plain.data(), plainLength) != crc)
                return -1;
            plain.resize(plainLength);
            packet->payload = std::move(plain);
        } else {
            if (linkCrc16(bytes, count) != crc)
                return -1;
            packet->setPayload(bytes, count);
        }
        break;
    }
    // An unknown type still succeeds, giving a packet without a message record.
    default:
        break;
    }
    outPacket = packet;
    return 0;
}

} // namespace peer

} // namespace ux::kesto
