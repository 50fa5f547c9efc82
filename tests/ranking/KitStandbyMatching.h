#pragma once

// The league standby's view of the kit's scripted matching object: busy, link, indices,
// profiles, latency and user messages come from the kit's object (what the screen sends is
// recorded there); the league changes and the network manager's busy flag are set by the
// test; frame sync, the match's start and end, the member count and the leaving are
// recorded as calls. Installed for the life of the object; the kit's object steps once a
// frame.

#include <string>
#include <vector>

#include "support/ScriptedStandbyMatching.h"

namespace ranking_test {

// A player's profile as the matching hands it over: the name, favourite character, league,
// rating, league-top bit and best tier given; rank 10, home region 13, ranking places 37
// (regional) and 1520 (national).
inline MatchProfile standbyProfile(const char16_t* name, uint8_t character, uint8_t league, uint16_t rating,
                                   uint8_t topBit, uint8_t tier)
{
    MatchProfile p = {};
    for (int i = 0; name[i] && i < MatchProfile::kNameUnits - 1; ++i) p.name[i] = name[i];
    p.character = character;
    p.rank = 10;
    p.prefecture = 13;
    p.league = league;
    p.rankingValue1 = 1520;
    p.rankingValue2 = 37;
    p.rating = rating;
    p.topBit = topBit;
    p.bestTier = tier;
    return p;
}

struct KitStandbyMatching final : support::ScriptedStandbyMatching {
    int32_t leagueMode(int32_t index) override { return index >= 0 && index < 2 ? leagueModes[index] : 0; }
    // The league room keeps no member handler: two players, read from the matching.
    void setMemberCallback(MemberCallback, void*) override {}
    void setReceiveCallback(ReceiveCallback function, void* context) override
    {
        handlerSet = function != nullptr;
        kit.setReceiveCallback(function, context);
    }
    bool sendUserReliable(const uint8_t* data, size_t length) override { return kit.sendReliable(data, length); }
    void clearMembers() override { calls.push_back("clear"); }
    void makeRuleInfo(RuleInfo& out) override
    {
        out = {};
        out.rule.bytes[0] = ruleFlag;
    }
    void cancelMatching() override
    {
        calls.push_back("cancel");
        kit.script.succeeds = false;
    }

    // Two linked players with their profiles, this cabinet on side `local`.
    void linkBoth(int local)
    {
        kit.script.succeeds = true;
        kit.playerCount = 2;
        kit.localIndex = local;
        kit.hostIndex = 0;
        kit.profileReceived[0] = kit.profileReceived[1] = true;
    }

    bool handlerSet = false;
    uint8_t ruleFlag = 0;  // the own draw: 0 classic, 1 Blaze
    int32_t leagueModes[2] = {};
};

} // namespace ranking_test
