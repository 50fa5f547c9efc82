#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writer of ranking list entries as a ranking service answers them (72 bytes an entry,
// little-endian): laid out from a plain description, independently of the game's entry
// record, so tests can check the ranking manager and the rate ranking records against it.
namespace Formats {

struct RankingEntrySpec {
    // Written unit by unit into the 18-unit name field: a name of 18 units or more fills it
    // with no terminator, and units past 18 are dropped. Text codes are kept as given.
    std::u16string name;
    int32_t homeRegion = 0;
    int32_t league = 0;
    int32_t rank = 0;
    int32_t character = 0;
    int32_t rating = 0;
    int32_t position = 0;
    uint8_t leagueMark = 0;
    uint8_t leagueMarkType = 0;
    uint8_t iconPicture = 0;
    uint8_t iconFrame = 0;
    uint8_t iconBackground = 0;
    // The seven bytes after the icon, which the game does not read.
    uint8_t tailFill = 0;
};

constexpr size_t kRankingEntryBytes = 72;
constexpr size_t kRankingNameUnits = 18;

// The entries back to back.
std::vector<uint8_t> writeRankingEntries(const std::vector<RankingEntrySpec>& entries);

} // namespace Formats
