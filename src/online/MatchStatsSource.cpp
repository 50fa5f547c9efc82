/*
 * Answers the statistics by copying global match, user and network state at the moment of the
 * call, keeping nothing itself.
 */
#include "online/MatchStatsSource.h"

#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "runtime/Stats.h"
#include "runtime/UserIdTable.h"

bool matchStatsInfo(StatsMatchInfo* out)
{
    if (!out) return false;
    const MatchSettings& settings = matchSettings;
    *out = StatsMatchInfo{};
    out->sceneKind = settings.sceneKind;
    out->matchKind = settings.matchKind;
    out->rule = settings.rule;
    out->localSlot = settings.localSlot;
    out->playerCount = settings.playerCount;
    for (int slot = 0; slot < 4; ++slot) {
        const MatchEntry& entry = settings.entries[slot];
        // Only the low byte fits here: 0x4008 becomes 0x08, while `resultWord` keeps the
        // set-winner bit 0x4000.
        out->slotFlags[slot] = static_cast<uint8_t>(entry.slotFlags & 0xFF);
        out->resultWord[slot] = entry.slotFlags;
        // Id 0 stands for no user, which is also the result without a table.
        const uint64_t user = userIdTable ? userIdTable->userAtSlot(slot) : 0;
        out->hasUser[slot] = user != 0;
        out->userId[slot] = user;
    }
    const NetworkManager* net = networkManager;
    out->networkMissingOrFlagged = !net || net->connectionOpen == 1;
    return true;
}

bool matchStatsUserPresent(uint64_t user)
{
    return userIdTable && userIdTable->find(user) != nullptr;
}
