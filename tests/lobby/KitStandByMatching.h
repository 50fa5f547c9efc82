#pragma once

// The club standby room's view of the kit's scripted matching object: busy, the player count,
// the local and host slots, ids, profiles, latency and the readiness table come from the
// kit's object; messages are recorded there; the handlers are kept so a test can deliver
// user messages and member events; every step the room asks for is recorded by name. The
// network manager's business is a frame count of its own. Installed for the life of the
// object; step() runs the kit's object and its readiness table once a frame.

#include <cstring>
#include <string>
#include <vector>

#include "support/ScriptedStandbyMatching.h"

namespace lobby_test {

struct KitStandByMatching final : support::ScriptedStandbyMatching {
    int32_t leagueMode(int32_t) override { return 0; }
    void makeRuleInfo(RuleInfo& out) override
    {
        std::memset(&out, 0, sizeof out);
        out.rule.bytes[0] = family;
        // A room with a key: the required flag, then the key's bytes (room bytes 44 and 45-52).
        if (!roomKey.empty()) {
            out.rule.bytes[8] = 1;
            std::memcpy(out.rule.bytes + 9, roomKey.data(), roomKey.size() < 8 ? roomKey.size() : 8);
        }
        calls.push_back("rule info");
    }
    bool sendUserReliable(const uint8_t* data, size_t length) override
    {
        userSent.emplace_back(data, data + length);
        return true;
    }
    void setReceiveCallback(ReceiveCallback function, void* context) override
    {
        kit.setReceiveCallback(function, context);
        receiveInstalled = function != nullptr;
    }
    void setMemberCallback(MemberCallback function, void* context) override
    {
        memberCallback = function;
        memberContext = context;
    }
    void clearMembers() override { calls.push_back("clear members"); }
    void cancelMatching() override
    {
        calls.push_back("cancel");
        kit.script.begin();
    }

    // A member event from the matching; false without a handler.
    bool memberEvent(int32_t kind, int32_t slot, const MatchProfile& profile)
    {
        if (!memberCallback) return false;
        memberCallback(kind, slot, profile, memberContext);
        return true;
    }
    // The kit's object and its readiness table, once a frame.
    void step()
    {
        kit.update();
        kit.readiness().update();
    }
    // Two players linked and met (both profiles came and each holds the other's), this cabinet
    // in `local`, the owner in slot 0, both in the readiness table.
    void linkTwo(int local)
    {
        kit.script = {};
        kit.script.succeeds = true;
        searching = false;
        meetingComplete = true;
        kit.playerCount = 2;
        kit.localIndex = local;
        kit.hostIndex = 0;
        for (int slot = 0; slot < 2; ++slot) {
            kit.profileReceived[slot] = true;
            MatchProfile& p = kit.profiles[slot];
            std::memset(&p, 0, sizeof p);
            const char16_t* name = slot == 0 ? u"Owner" : u"Guest";
            for (int i = 0; name[i]; ++i) p.name[i] = name[i];
            p.rank = static_cast<uint8_t>(3 + slot);
            p.prefecture = static_cast<uint8_t>(13 + slot);
            p.rating = static_cast<uint16_t>(2000 + 100 * slot);
            p.character = static_cast<uint8_t>(2 + slot);
        }
        kit.readiness().clear();
        kit.readiness().target = 2;
        kit.readiness().addPlayer(kit.getPlayerId(0));
        kit.readiness().addPlayer(kit.getPlayerId(1));
    }

    uint8_t family = 0;
    std::vector<uint8_t> roomKey;
    bool receiveInstalled = false;
    MemberCallback memberCallback = nullptr;
    void* memberContext = nullptr;
    std::vector<std::vector<uint8_t>> userSent;
};

} // namespace lobby_test
