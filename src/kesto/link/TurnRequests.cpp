/*
 * Builds the relay client's requests from one shared TurnStateInformationBlock and hands each to
 * the block's send function. Each sender fills a record from the block, wraps it in a packet
 * addressed to the block's server and returns the name of a waiting state. Requests with
 * credentials also carry a key derived from user name, realm and password. The block must
 * therefore hold the server, the credentials and the nonce before such a sender runs.
 */
#include "kesto/link/TurnRequests.h"

#include "kesto/util/Hash.h"

#include <openssl/crypto.h>

#include <cstring>

namespace ux::kesto {

namespace {

// Without a send function the packet is dropped silently, and the caller still returns its waiting
// state.
void sendPacket(TurnStateInformationBlock& info, const std::shared_ptr<SendPacket>& packet)
{
    if (info.send)
        info.send(packet);
}

// The key is derived anew for each request, so a realm or password changed in the block takes
// effect on the next one. The local copy is wiped once the record holds the key.
LinkPacketAttrHMAC keyRecord(const TurnStateInformationBlock& info)
{
    LinkPacketAttrHMAC record;
    TurnKey key = makeTurnKey(info.userName, info.realm, info.password);
    std::memcpy(record.key, key.data(), key.size());
    OPENSSL_cleanse(key.data(), key.size());
    return record;
}

template <class Record>
void copyCredentials(const TurnStateInformationBlock& info, Record& record)
{
    std::memcpy(record.tid, info.transactionId, 12);
    record.userName = info.userName;
    record.realm = info.realm;
    std::memcpy(record.nonce, info.nonce, kNonceBytes);
    record.nonceLength = info.nonceLength;
}

} // namespace

// For user "u", realm "r" and password "p" the digest is taken over "u:r:p". The result is copied
// only when the digest is exactly as long as the key.
TurnKey makeTurnKey(const std::string& userName, const std::string& realm, const std::string& password)
{
    std::string joined = userName + ":" + realm + ":" + password;
    TurnKey key{};
    util::hash::Calcurator md5(util::hash::MD5, false);
    if (md5.init(nullptr, 0) == 0 &&
        md5.execute(reinterpret_cast<const uint8_t*>(joined.data()), int32_t(joined.size())) == 0) {
        const uint8_t* digest = md5.getResult();
        if (digest && md5.getLength() == key.size())
            std::memcpy(key.data(), digest, key.size());
    }
    // The joined text contains the password in clear, so it is wiped before its memory is
    // released.
    OPENSSL_cleanse(joined.data(), joined.size());
    return key;
}

std::shared_ptr<SendPacket> makeAllocatePacket(const TurnStateInformationBlock& info,
                                              const LinkPacketAllcoateTurn& record)
{
    auto packet = std::make_shared<SendPacket>();
    packet->remoteAddress = info.server;
    packet->addAttribute(record);
    return packet;
}

// With no generator set, the block keeps the ID it already has.
void takeNewTransactionId(TurnStateInformationBlock& info)
{
    if (info.makeTransactionId) {
        const auto id = info.makeTransactionId();
        std::memcpy(info.transactionId, id.data(), 12);
    }
}

std::string sendAllocateWithoutCredentials(TurnStateInformationBlock& info)
{
    LinkPacketAllcoateTurn record;
    std::memcpy(record.tid, info.transactionId, 12);
    record.lifetime = info.lifetime;
    sendPacket(info, makeAllocatePacket(info, record));
    return "allocWait";
}

std::string sendAllocateWithCredentials(TurnStateInformationBlock& info)
{
    LinkPacketAllcoateTurn record;
    copyCredentials(info, record);
    record.lifetime = info.lifetime;
    auto packet = makeAllocatePacket(info, record);
    packet->addAttribute(keyRecord(info));
    sendPacket(info, packet);
    return "allocWait";
}

// The lifetime comes from the block; in TURN a Refresh with lifetime 0 asks the relay to drop the
// allocation.
std::string sendRefreshRequest(TurnStateInformationBlock& info)
{
    // Every Refresh, a repeated one too, has an ID of its own.
    takeNewTransactionId(info);
    LinkPacketRefreshTurn record;
    copyCredentials(info, record);
    record.lifetime = info.lifetime;
    auto packet = std::make_shared<SendPacket>();
    packet->remoteAddress = info.server;
    packet->addAttribute(record);
    packet->addAttribute(keyRecord(info));
    sendPacket(info, packet);
    return "refreshWait";
}

// Uses the transaction ID already in the block, unlike sendRefreshRequest, so a caller that wants
// a fresh one takes it first.
std::string sendChannelBindRequest(TurnStateInformationBlock& info)
{
    LinkPacketChannelBind record;
    copyCredentials(info, record);
    record.peerHost = info.peerHost;
    record.peerPort = info.peerPort;
    record.channelNumber = info.channelNumber;
    auto packet = std::make_shared<SendPacket>();
    packet->remoteAddress = info.server;
    packet->addAttribute(record);
    packet->addAttribute(keyRecord(info));
    sendPacket(info, packet);
    return "channelBindWait";
}

} // namespace ux::kesto
