#pragma once

// What the rate ranking screen's tests give it in place of a ranking service: the kit's
// scripted ranking, told apart by list (the screen asks ranking 0 for the nationwide lists
// and the home region's code for the regional ones, rank 1 for the top and rank 0 for the
// entries around the local player), ranked players made by the ranking list writer, and the
// list buffer the league screen would hand the ranking manager.

#include "formats/RankingListWriter.h"
#include "online/NetworkRankingManager.h"
#include "online/RankingList.h"
#include "support/ScriptedRanking.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rate_ranking_kit {

// The ranking id a list is served under: the region's ranking, plus kAround for the list
// around the local player.
constexpr int32_t kAround = 1000;
inline int32_t servedId(int32_t region, bool around) { return region + (around ? kAround : 0); }

class ListRanking : public ScriptedRanking {
public:
    void requestRanking(int32_t ranking, int32_t first, int32_t count) override
    {
        ScriptedRanking::requestRanking(servedId(ranking, first == 0), first, count);
    }
};

// `count` ranked players from place `firstPlace` on, names "PLAYER n", ratings falling.
inline std::vector<Formats::RankingEntrySpec> players(int count, int firstPlace = 1, int homeRegion = 13)
{
    std::vector<Formats::RankingEntrySpec> list;
    for (int i = 0; i < count; ++i) {
        Formats::RankingEntrySpec e;
        const int place = firstPlace + i;
        const std::string name = "PLAYER " + std::to_string(place);
        e.name = std::u16string(name.begin(), name.end());
        e.homeRegion = homeRegion;
        e.league = 1 + place % 15;
        e.rank = 1 + place % 60;
        e.character = place % 24;
        e.rating = 3000 - place * 7;
        e.position = place;
        e.leagueMark = place % 3 == 0 ? 1 : 0;
        e.leagueMarkType = static_cast<uint8_t>(place % 6);
        e.iconPicture = static_cast<uint8_t>(place % 156);
        e.iconFrame = static_cast<uint8_t>(place % 30);
        e.iconBackground = static_cast<uint8_t>((place * 7) % 30);
        list.push_back(e);
    }
    return list;
}

// The league screen's part: the ranking manager gets a list buffer, ready to be filled.
struct ListBuffer {
    RankingList lists[NetworkRankingManager::kLists] = {};

    void handTo(NetworkRankingManager* manager)
    {
        if (!manager) return;
        manager->listBuffer = lists;
        manager->ready = 1;
    }
};

} // namespace rate_ranking_kit
