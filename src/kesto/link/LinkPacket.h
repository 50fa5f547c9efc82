#pragma once

// The packet model every link component shares: a packet is a remote address, a payload and
// an ordered list of typed records; its kind is given by the records it holds. The encoder
// turns a packet into one datagram (a STUN/TURN request or one of the library's own peer
// messages, the latter optionally framed as TURN channel data) and the decoder turns a
// received datagram back into a packet.

#include "kesto/link/RemoteAddress.h"
#include "kesto/util/Base.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace ux::kesto {

// [SECTION] Wire values

constexpr uint32_t kStunMagicCookie = 0x2112A442u;
constexpr uint32_t kLinkMagicCookie = 0x12B26FC4u;
constexpr uint32_t kLinkMessageHeaderBytes = 20;
constexpr uint32_t kChannelDataHeaderBytes = 4;
constexpr uint32_t kLinkMaxDatagramBytes = 65536;
constexpr uint32_t kNonceBytes = 768;
constexpr uint32_t kMaxPayloadBytes = 0xFFFE;

enum LinkMethod : uint16_t {
    kMethodBinding = 0x0001,
    kMethodAllocate = 0x0003,
    kMethodRefresh = 0x0004,
    kMethodChannelBind = 0x0009,
    kMethodConfirmation = 0x8000,
    kMethodConfirmationAnswer = 0x8001,
    kMethodLineQuality = 0x8004,
    kMethodLineQualityAnswer = 0x8005,
    kMethodAppData = 0x8010,
};

enum StunAttributeType : uint16_t {
    kAttrChangeRequest = 0x0003,
    kAttrUserName = 0x0006,
    kAttrMessageIntegrity = 0x0008,
    kAttrErrorCode = 0x0009,
    kAttrChannelNumber = 0x000C,
    kAttrLifetime = 0x000D,
    kAttrXorPeerAddress = 0x0012,
    kAttrRealm = 0x0014,
    kAttrNonce = 0x0015,
    kAttrXorRelayedAddress = 0x0016,
    kAttrRequestedTransport = 0x0019,
    kAttrXorMappedAddress = 0x0020,
    kAttrOtherAddress = 0x802C,
};

// [SECTION] Records

using TransactionId = uint8_t[12];

struct LinkPacketBindingRequestStun {
    uint8_t tid[12] = {};
    bool changeIp = false;
    bool changePort = false;
};

struct LinkPacketBindingResponseStun {
    uint8_t tid[12] = {};
    std::string mappedHost;
    std::string mappedPort;
    std::string otherHost;
    std::string otherPort;
};

struct LinkPacketAllcoateTurn {
    uint8_t tid[12] = {};
    std::string userName;
    std::string realm;
    uint8_t nonce[kNonceBytes] = {};
    uint32_t nonceLength = 0;
    uint32_t lifetime = 0;
};

struct LinkPacketRefreshTurn : LinkPacketAllcoateTurn {};

struct LinkPacketChannelBind {
    uint8_t tid[12] = {};
    std::string userName;
    std::string realm;
    uint8_t nonce[kNonceBytes] = {};
    uint32_t nonceLength = 0;
    std::string peerHost;
    std::string peerPort;
    uint16_t channelNumber = 0;
};

struct LinkPacketAttrHMAC {
    uint8_t key[16] = {};
};

struct LinkPacketResponseAllocateTurn {
    uint8_t tid[12] = {};
    uint8_t nonce[kNonceBytes] = {};
    uint32_t nonceLength = 0;
    std::string realm;
    std::string mappedHost;
    std::string mappedPort;
    std::string relayedHost;
    std::string relayedPort;
};

struct LinkPacketResponseRefreshTurn {
    uint8_t tid[12] = {};
    uint8_t nonce[kNonceBytes] = {};
    uint32_t nonceLength = 0;
    std::string realm;
};

struct LinkPacketResponseChannelBind {
    uint8_t tid[12] = {};
    std::string realm;
    uint8_t nonce[kNonceBytes] = {};
    uint32_t nonceLength = 0;
};

struct LinkPacketAttrErrorCode {
    int32_t code = 0;
    std::string reason;
};

struct LinkPacketAttrResponseLifeTime {
    uint32_t lifetime = 0;
};

struct LinkPacketAttrChannelNumber {
    uint16_t channelNumber = 0;
};

struct LinkPacketCommunicationConfirmation {
    uint8_t tid[12] = {};
    uint8_t data[2] = {};
};

struct LinkPacketResponseCommunicationConfirmation : LinkPacketCommunicationConfirmation {};

struct LinkPacketLineQuality {
    uint8_t tid[12] = {};
    uint32_t value = 0;
};

struct LinkPacketResponseLineQuality : LinkPacketLineQuality {};

struct LinkPacketAppData {
    uint8_t tid[12] = {};
};

// [SECTION] Packets

class PacketBase : public util::Base {
public:
    struct Attribute {
        class AttributeBase {
        public:
            virtual ~AttributeBase() {}
            virtual std::unique_ptr<AttributeBase> clone() const = 0;
            virtual const std::type_info& type() const = 0;
        };

        template <class T>
        class AttributeHolder : public AttributeBase {
        public:
            explicit AttributeHolder(const T& record) : value(record) {}
            std::unique_ptr<AttributeBase> clone() const override
            {
                return std::make_unique<AttributeHolder<T>>(value);
            }
            const std::type_info& type() const override { return typeid(T); }
            T value;
        };
    };

    PacketBase() = default;
    ~PacketBase() override {}
    PacketBase(const PacketBase&) = delete;
    PacketBase& operator=(const PacketBase&) = delete;

    bool hasAttribute(const std::type_info& type) const;
    template <class T>
    bool hasAttribute() const { return hasAttribute(typeid(T)); }

    // A copy of the first record of type T, or a zero record when there is none.
    template <class T>
    T getAttribute() const
    {
        for (const auto& holder : attributes) {
            if (holder && holder->type() == typeid(T)) {
                const auto* typed = dynamic_cast<const Attribute::AttributeHolder<T>*>(holder.get());
                if (!typed)
                    throw std::runtime_error("Error: mismatch cast.");
                return typed->value;
            }
        }
        return T{};
    }

    template <class T>
    void addAttribute(const T& record)
    {
        attributes.push_back(std::make_unique<Attribute::AttributeHolder<T>>(record));
    }

    // Copy `length` bytes as the payload: 0, or -2 for null data or a length of 0 or above
    // 65534.
    int setPayload(const void* data, size_t length);

    RemoteAddressPtr remoteAddress;
    std::vector<uint8_t> payload;
    std::vector<std::unique_ptr<Attribute::AttributeBase>> attributes;
};

class SendPacket : public PacketBase {};

class ReceivePacket : public PacketBase {
public:
    int32_t receiveTimeMs = 0;
};

using SendPacketPtr = std::shared_ptr<SendPacket>;
using ReceivePacketPtr = std::shared_ptr<ReceivePacket>;

// [SECTION] Codec

// Encode one packet into `out`: 0 written (`outLength` set); -1 not written (unknown kind,
// a nonce without a key record, empty application data, no room, cipher failure); -2
// invalid arguments (null packet or buffer, capacity 0 or above 65536). `key` holds 32 bytes
// whenever `keyLength` is above 0; `sendTimeMs` is the value of a line-quality probe.
int buildLinkPacket(const std::shared_ptr<SendPacket>& packet, uint8_t* out, uint32_t capacity,
                    uint32_t* outLength, const uint8_t* key, uint64_t keyLength, int32_t sendTimeMs);

// Decode one datagram: 0 with a new packet (which may hold no record); -1 ignored or
// rejected (no packet); -2 invalid arguments (null data, size 0 or above 65536).
int parseLinkPacket(ReceivePacketPtr& outPacket, const uint8_t* data, uint32_t size,
                    const uint8_t* key, uint64_t keyLength);

// The CRC-16/X-25 of `length` bytes, through the link's table.
uint16_t linkCrc16(const void* bytes, uint32_t length);
// Build the CRC-16 table now (the transport does so before its threads run).
void linkCrc16Prepare();

} // namespace ux::kesto
