/*
 * Turns the local player's saved data into profile fields and forces a peer's received profile
 * into fixed ranges. The name takes its own path: fillProfileFromPlayerData leaves it untouched,
 * so the caller copies it with copyProfileName, which clampPeerProfile also runs over a peer's
 * name. No state is kept between calls.
 */
#include "online/MatchProfile.h"

#include "online/RankTable.h"
#include "runtime/PlayerTable.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kLastPrefecture = 47;
constexpr uint8_t kLastRegion = 182;

// A home region goes into the first byte when it names a prefecture, else into the second.
void splitHomeRegion(MatchProfile& profile, uint8_t home)
{
    // Home 13 gives prefecture 13 and region 0, home 60 gives 0 and 60, and home 0 leaves both at
    // 0.
    const bool prefecture = home >= 1 && home <= kLastPrefecture;
    profile.prefecture = prefecture ? home : 0;
    profile.region = prefecture ? 0 : home;
}

} // namespace

void fillProfileFromPlayerData(MatchProfile& profile, const PlayerSaveGame& game, const PlayerSaveNet& net)
{
    profile.character = static_cast<uint8_t>(game.profileFlags & 0xFF);
    profile.rating = net.rating;
    profile.rank = static_cast<uint8_t>(ratingToRank(net.rating));
    splitHomeRegion(profile, net.hometownPrefecture ? net.hometownPrefecture : net.hometownRegion);
    profile.league = net.league;
    profile.ratedMatches = net.ratedMatches;
    profile.ratedWins = net.ratedWins;
    profile.ratedLosses = net.ratedLosses;
    profile.leagueByte = net.leagueByte;
    profile.rankingValue2 = net.rankingCaches[1].ownValue;
    profile.rankingValue1 = net.rankingCaches[0].ownValue;
    profile.topBit = (net.onlineFlags >> 1) & 1;
    profile.bestTier = net.bestTier;
    // The icon bytes sit back to back from bit 7, in the order chara, background, frame:
    // 0x00008080 unpacks to chara 1, background 1, frame 0.
    profile.iconChara = static_cast<uint8_t>((game.profileFlags2 >> 7) & 0xFF);
    profile.iconFrame = static_cast<uint8_t>((game.profileFlags2 >> 23) & 0xFF);
    profile.iconBg = static_cast<uint8_t>((game.profileFlags2 >> 15) & 0xFF);
    profile.zero = 0;
}

void copyProfileName(char16_t* out, size_t outUnits, const char16_t* name, size_t capacity)
{
    if (!out || outUnits == 0) return;
    size_t kept = 0;
    // Dropped units use up `capacity` but no room in `out`. A null name yields all zeros.
    for (size_t i = 0; name && i < capacity && name[i] != 0 && kept + 1 < outUnits; ++i) {
        const char16_t unit = name[i];
        if (unit < 0x20 || unit == 0x7F || (unit >= 0x80 && unit < 0xA0)) continue;
        out[kept++] = unit;
    }
    std::fill(out + kept, out + outUnits, char16_t(0));
}

void clampPeerProfile(MatchProfile& profile)
{
    char16_t name[MatchProfile::kNameUnits];
    copyProfileName(name, MatchProfile::kNameUnits, profile.name, MatchProfile::kNameUnits);
    // All 18 units are replaced, so whatever the peer put after its terminator is gone.
    std::memcpy(profile.name, name, sizeof name);
    profile.rank = std::clamp<uint8_t>(profile.rank, 1, 59);
    profile.league = std::clamp<uint8_t>(profile.league, 1, 15);
    if (profile.prefecture > kLastPrefecture) profile.prefecture = 0;
    // Values 1-47 belong in the prefecture byte, so here 47 becomes 0, 48 stays and 183 becomes 0.
    if (profile.region <= kLastPrefecture || profile.region > kLastRegion) profile.region = 0;
    profile.bestTier = std::min<uint8_t>(profile.bestTier, 5);
    if (profile.iconChara >= 156) profile.iconChara = 0;
    if (profile.iconFrame >= 30) profile.iconFrame = 0;
    if (profile.iconBg >= 30) profile.iconBg = 0;
    if (profile.character >= 24) profile.character = 0;
    profile.rating = std::min<uint16_t>(profile.rating, 50000);
    profile.topBit = profile.topBit ? 1 : 0;
    profile.zero = 0;
}
