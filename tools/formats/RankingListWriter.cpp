/*
 * Serialises ranking entries one after another, with no count or header in front of them.
 */
#include "RankingListWriter.h"

#include "ByteWriter.h"

namespace Formats {

std::vector<uint8_t> writeRankingEntries(const std::vector<RankingEntrySpec>& entries)
{
    ByteWriter w(ByteWriter::Order::Little);
    for (const RankingEntrySpec& e : entries) {
        for (size_t i = 0; i < kRankingNameUnits; ++i) w.u16(i < e.name.size() ? uint16_t(e.name[i]) : 0);
        w.u32(uint32_t(e.homeRegion));
        w.u32(uint32_t(e.league));
        w.u32(uint32_t(e.rank));
        w.u32(uint32_t(e.character));
        w.u32(uint32_t(e.rating));
        w.u32(uint32_t(e.position));
        w.u8(e.leagueMark);
        w.u8(e.leagueMarkType);
        w.u8(e.iconPicture);
        w.u8(e.iconFrame);
        w.u8(e.iconBackground);
        // These bytes bring the entry to 36 + 24 + 5 + 7 = 72, so the next one starts where
        // kRankingEntryBytes puts it.
        for (int i = 0; i < 7; ++i) w.u8(e.tailFill);
    }
    return w.take();
}

} // namespace Formats
