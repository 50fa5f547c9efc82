#pragma once

// A matching object for screen tests, answering with the names the internet matching object
// has: busy for a scripted number of frames after its start, stop and search (or never idle),
// succeeded or not, its last error code, the player count, the local and host index, the
// peers' profiles and latency, and a real readiness manager whose state and entries a test
// sets. User messages reach the game's receive handler with their sender; every message the
// game sends is recorded.

#include "ScriptedBusy.h"

#include "online/MatchProfile.h"
#include "online/NetworkManager.h"
#include "online/NetworkResult.h"
#include "online/NetworkSyncManager.h"
#include "online/PeerSyncLink.h"

#include <cstdint>
#include <vector>

namespace support {

class ScriptedMatching : public BaseMatching, public PeerSyncLink {
public:
    static constexpr int kPlayers = 4;
    // How a recorded message was sent.
    enum class Sent { ToPeer, ToAll, GamePacket, Reliable };
    struct SentMessage {
        Sent how;
        int peer;  // -1 for every peer
        std::vector<uint8_t> bytes;
    };

    // Not succeeded, as the internet matching before its first search.
    ScriptedMatching() { script.succeeds = false; }

    // -- The object's operations --------------------------------------------------------------
    bool isBusy() override { return script.busy(); }
    bool isIdle() const override { return !script.busy(); }
    bool isSucceeded() override { return script.succeeds; }
    void start() override { script.begin(); }
    void stop() override { script.begin(); }
    void update() override { script.step(); }
    bool isInternetMatching() const override { return true; }
    bool isSyncFrameReady() override { return syncFrameReady; }
    bool isPeerHeardLately() const override { return peerHeardLately; }
    // A search for a rule kind, as the wait screens start it.
    void setRuleChoice(int choice)
    {
        ruleChoice = choice;
        script.begin();
    }
    void searchAgain(int rule) override { setRuleChoice(rule); }

    // -- What the screens read ------------------------------------------------------------
    int getPlayerCount() const override { return playerCount; }
    int getLocalPlayerIndex() const override { return localIndex; }
    int getHostPlayerIndex() const { return hostIndex; }
    uint32_t getPlayerId(int index) const override
    {
        return index >= 0 && index < kPlayers && playerIds[index] ? playerIds[index] : PeerSyncLink::getPlayerId(index);
    }
    int getPeerLatency(int player) const { return player >= 0 && player < kPlayers ? latency[player] : 0; }
    bool getPeerProfile(int player, MatchProfile& out) const
    {
        if (player < 0 || player >= playerCount || player >= kPlayers || !profileReceived[player]) return false;
        out = profiles[player];
        return true;
    }
    // Every other player's profile came.
    bool isPeerProfileReceived() const
    {
        if (playerCount < 2) return false;
        for (int player = 0; player < playerCount && player < kPlayers; ++player)
            if (player != localIndex && !profileReceived[player]) return false;
        return true;
    }
    NetworkSyncManager& readiness() { return readinessManager; }

    bool isHost() const override { return localIndex == hostIndex; }
    int hostSlot() const override { return hostIndex; }
    int ownSlot() const override { return localIndex; }
    int connectedPeerCount() const override { return playerCount; }
    bool isGameLinkOpen() const override { return playerCount != 0; }
    bool isNetworkMatchRunning() const override { return matchOpen; }
    bool isResultQueued() const override { return results && !results->empty(); }

    // -- Messages -----------------------------------------------------------------------------
    bool sendToPeer(int peer, const uint8_t* message, size_t length) override
    {
        return record(Sent::ToPeer, peer, message, length);
    }
    bool sendToAll(const uint8_t* message, size_t length) override { return record(Sent::ToAll, -1, message, length); }
    bool sendGamePacket(int peer, const uint8_t* message, size_t length) override
    {
        return record(Sent::GamePacket, peer, message, length);
    }
    bool sendReliable(const uint8_t* data, size_t length) override { return record(Sent::Reliable, -1, data, length); }
    void setReceiveCallback(ReceiveCallback function, void* context) override
    {
        callback = function;
        callbackContext = context;
    }
    // Hand a user message from player `sender` to the receive handler; false without one.
    bool deliver(int sender, const std::vector<uint8_t>& message)
    {
        if (!callback) return false;
        callback(sender, message.data(), message.size(), callbackContext);
        return true;
    }

    ScriptedBusy script;
    int32_t lastResult = 0;  // the last error code
    int playerCount = 0;
    int localIndex = 0;
    int hostIndex = 0;
    bool matchOpen = false;
    bool syncFrameReady = true;
    bool peerHeardLately = false;
    int ruleChoice = 0;
    uint32_t playerIds[kPlayers] = {};
    MatchProfile profiles[kPlayers] = {};
    bool profileReceived[kPlayers] = {};
    int latency[kPlayers] = {};
    // Whether the link takes what the game sends.
    bool sendsAccepted = true;
    std::vector<SentMessage> sent;

private:
    bool record(Sent how, int peer, const uint8_t* bytes, size_t length)
    {
        sent.push_back({how, peer, std::vector<uint8_t>(bytes, bytes + length)});
        return sendsAccepted;
    }

    NetworkSyncManager readinessManager{this};
    ReceiveCallback callback = nullptr;
    void* callbackContext = nullptr;
};

} // namespace support
