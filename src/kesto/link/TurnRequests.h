#pragma once

// What the TURN client's states share, and the requests they build from it: Allocate without
// and with credentials, Refresh and ChannelBind, with the long-term credential key for
// MESSAGE-INTEGRITY.

#include "kesto/link/LinkPacket.h"
#include "kesto/link/RemoteAddress.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace ux::kesto {

enum TurnEvent : int32_t {
    kTurnEventUpdate = 0,
    kTurnEventReceive = 1,
    kTurnEventAllocate = 2,
    kTurnEventRefresh = 3,
    kTurnEventChannelBind = 4,
};

struct TurnStateInformationBlock {
    std::string userName;
    std::string realm;
    std::string password;
    RemoteAddressPtr server;
    std::string mappedHost, mappedPort;
    std::string relayedHost, relayedPort;
    uint8_t transactionId[12] = {};
    uint8_t nonce[kNonceBytes] = {};
    uint32_t nonceLength = 0;
    ReceivePacketPtr lastPacket;
    int32_t retryCount = 0;
    uint32_t lifetime = 0;
    uint16_t channelNumber = 0;
    std::string peerHost, peerPort;
    std::function<std::array<uint8_t, 12>()> makeTransactionId;
    std::function<void(const std::shared_ptr<SendPacket>& packet)> send;
    int32_t event = kTurnEventUpdate;
};

using TurnKey = std::array<uint8_t, 16>;

// MD5 of user ":" realm ":" password, byte for byte. All zero when no digest can be made.
TurnKey makeTurnKey(const std::string& userName, const std::string& realm, const std::string& password);

// A packet to the block's server holding the record.
std::shared_ptr<SendPacket> makeAllocatePacket(const TurnStateInformationBlock& info,
                                              const LinkPacketAllcoateTurn& record);

// The request senders; each returns the name of the state that waits for the answer.
std::string sendAllocateWithoutCredentials(TurnStateInformationBlock& info);
std::string sendAllocateWithCredentials(TurnStateInformationBlock& info);
std::string sendRefreshRequest(TurnStateInformationBlock& info);
std::string sendChannelBindRequest(TurnStateInformationBlock& info);

// Take a fresh transaction ID into the block.
void takeNewTransactionId(TurnStateInformationBlock& info);

} // namespace ux::kesto
