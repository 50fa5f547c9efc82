#pragma once

// The standby rooms' view of the kit's scripted matching object: busy, link, slots, ids,
// profiles, latency, the readiness table and plain messages come from the kit's object; the
// network manager's busy flag, whether a search is out and whether a linked peer's meeting is
// complete are the test's; frame sync, the match's start and end and the member count are
// recorded as calls by name. Installed for the life of the object; each room's kit adds the
// handlers, user messages, rule and leaving it checks.

#include <string>
#include <vector>

#include "lobby/StandbyMatching.h"
#include "online/NetworkSyncManager.h"
#include "support/ScriptedMatching.h"

namespace support {

struct ScriptedStandbyMatching : StandbyMatching {
    ScriptedStandbyMatching() { standbyMatchingOverride(this); }
    ~ScriptedStandbyMatching() override { standbyMatchingOverride(nullptr); }
    ScriptedStandbyMatching(const ScriptedStandbyMatching&) = delete;
    ScriptedStandbyMatching& operator=(const ScriptedStandbyMatching&) = delete;

    bool isBusy() override { return kit.isBusy(); }
    bool isManagerBusy() override { return managerBusy; }
    bool isLinked() override { return kit.isSucceeded(); }
    bool isMeetingComplete() override { return kit.isSucceeded() && meetingComplete; }
    bool isSearching() override { return searching; }
    int32_t playerCount() override { return kit.getPlayerCount(); }
    // As the internet matching answers: the link's side while it stands, 0 once it is down
    // (the player count falls to 0 with it), and so the host's side then.
    int32_t localIndex() override { return kit.getPlayerCount() > 0 ? kit.getLocalPlayerIndex() : 0; }
    bool isHost() override { return localIndex() == kit.getHostPlayerIndex(); }
    uint32_t playerId(int32_t index) override { return kit.getPlayerId(index); }
    uint32_t peerLatency(int32_t index) override { return static_cast<uint32_t>(kit.getPeerLatency(index)); }
    bool peerProfile(int32_t index, MatchProfile& out) override { return kit.getPeerProfile(index, out); }
    // As the internet matching answers: the profile of the slot while the matching holds it,
    // else the local player's own data (the kit keeps it in the slot of the cabinet's side).
    void playerProfile(int32_t index, MatchProfile& out) override
    {
        if (!kit.getPeerProfile(index, out)) ownProfile(out);
    }
    void ownProfile(MatchProfile& out) override
    {
        const int local = kit.localIndex;
        out = local >= 0 && local < ScriptedMatching::kPlayers ? kit.profiles[local] : MatchProfile{};
    }
    NetworkSyncManager* readiness() override { return &kit.readiness(); }
    bool sendReliable(const uint8_t* data, size_t length) override { return kit.sendReliable(data, length); }
    void suspendFrameSync() override { calls.push_back("suspend"); }
    void endFrameSync() override { calls.push_back("end sync"); }
    bool beginMatch() override
    {
        calls.push_back("begin");
        return true;
    }
    void endMatch(bool, bool, bool) override { calls.push_back("end match"); }
    void setMemberCount(int32_t count) override { calls.push_back("members " + std::to_string(count)); }
    // The kit's search: out until the test links a peer or lets it end.
    void searchForMember(int32_t ruleChoice) override
    {
        calls.push_back("search " + std::to_string(ruleChoice));
        kit.setRuleChoice(ruleChoice);
        searching = true;
    }

    int count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls) n += c == call;
        return n;
    }

    ScriptedMatching kit;
    bool managerBusy = false;
    // Whether the linked peer holds this cabinet's profile too.
    bool meetingComplete = true;
    bool searching = false;
    std::vector<std::string> calls;
};

} // namespace support
