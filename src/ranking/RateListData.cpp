/*
 * Owns the row objects of four ranking lists and fills them from raw service records. fillList
 * clamps the count, copies each record out, turns its numbers and name into display text through
 * the local helpers, and marks the local player's row. Lists and indices go through listAt,
 * getEntry or flagAt, and the last two check an index against the list's capacity and not its
 * current count, so a row past the count can still be read. A row whose allocation failed is a
 * null pointer, which callers of getEntry must expect.
 */
#include "ranking/RateListData.h"

#include "graphic/TextCodes.h"
#include "online/RankingList.h"
#include "ranking/RankingListEntry.h"
#include "ranking/RateUserData.h"
#include "runtime/PlayerTable.h"
#include "runtime/SystemTextTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// No capacity may exceed kMaxEntries, the size of the arrays these values bound.
constexpr int kCapacities[RateListData::kLists] = {20, 21, 20, 21};
constexpr int kRankPrefixText = 81;
constexpr int kLeaguePrefixText = 82;
constexpr char16_t kEllipsis = 0x2026;

// "%s %d" of a system text and a number, widened; the system text may be missing.
void prefixedNumber(char16_t* out, size_t capacity, int prefixText, int number)
{
    const char* prefix = systemTextNarrow(prefixText);
    char narrow[RateUserData::kTextUnits * 4];
    std::snprintf(narrow, sizeof narrow, "%s %d", prefix ? prefix : "", number);
    // The prefixes are plain words; a byte past ASCII shows as a space rather than half a
    // character.
    size_t n = 0;
    // The bound keeps one unit free for the terminator written after the loop.
    for (; narrow[n] != 0 && n + 1 < capacity; ++n) {
        const unsigned char c = static_cast<unsigned char>(narrow[n]);
        out[n] = c < 0x80 ? c : u' ';
    }
    out[n] = 0;
}

void numberText(char16_t* out, size_t capacity, int number)
{
    // Fits the longest 32-bit value, -2147483648, which takes 11 characters and a terminator.
    char narrow[16];
    std::snprintf(narrow, sizeof narrow, "%d", number);
    size_t n = 0;
    for (; narrow[n] != 0 && n + 1 < capacity; ++n) out[n] = static_cast<unsigned char>(narrow[n]);
    out[n] = 0;
}

// A ranking name as a row shows it: at most its 18 units (the service need not terminate
// it), without text codes, cut to 16 units and an ellipsis when longer.
void shownName(const RankingListEntry& e, char16_t* out)
{
    // The extra zeroed unit ends a name that fills all 18.
    char16_t name[RankingListEntry::kNameUnits + 1] = {};
    std::memcpy(name, e.name, sizeof e.name);
    size_t units = textStripControlCodes(name, RankingListEntry::kNameUnits);
    // An 18-unit name without text codes becomes 16 units plus the ellipsis, 17 in all; if unit 15
    // is the first half of a pair, the ellipsis replaces it and the result is 16 units.
    if (units > RateListData::kShownNameUnits) {
        size_t cut = RateListData::kShownNameUnits;
        // The cut keeps a surrogate pair whole or leaves it out.
        if (name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF) --cut;
        name[cut] = kEllipsis;
        units = cut + 1;
    }
    std::memcpy(out, name, units * sizeof(char16_t));
    out[units] = 0;
}

} // namespace

RateListData::RateListData()
{
    for (int k = 0; k < kLists; ++k) {
        List& l = lists[k];
        l.count = kCapacities[k];
        for (int i = 0; i < kCapacities[k]; ++i) {
            // A failed allocation stores null, and fillList passes over that slot.
            l.entries[i] = new (std::nothrow) RateUserData;
            l.unseen[i] = 1;
        }
    }
}

RateListData::~RateListData()
{
    for (List& l : lists)
        for (RateUserData*& e : l.entries) {
            // Deleting null does nothing, so the unused 21st slot of the 20-entry lists needs no
            // test.
            delete e;
            e = nullptr;
        }
}

int RateListData::capacityOf(int list) { return list >= 0 && list < kLists ? kCapacities[list] : 0; }

RateListData::List* RateListData::listAt(int list) { return list >= 0 && list < kLists ? &lists[list] : nullptr; }

const RateListData::List* RateListData::listAt(int list) const
{
    return list >= 0 && list < kLists ? &lists[list] : nullptr;
}

int RateListData::getCount(int list) const
{
    const List* l = listAt(list);
    return l ? l->count : 0;
}

void RateListData::setCount(int list, int count)
{
    // A negative count from a failed answer would make every loop over the list run to it.
    if (List* l = listAt(list)) l->count = std::clamp(count, 0, kCapacities[list]);
}

RateUserData* RateListData::getEntry(int list, int index) const
{
    const List* l = listAt(list);
    return l && index >= 0 && index < kCapacities[list] ? l->entries[index] : nullptr;
}

int RateListData::getRegisteredCount(int list) const
{
    if (list == 0 || list == 1) return nationwideCount;
    if (list == 2 || list == 3) return regionalCount;
    return 0;
}

void RateListData::setRegisteredCount(int list, int value)
{
    if (list == 0 || list == 1) nationwideCount = value;
    else if (list == 2 || list == 3) regionalCount = value;
}

uint8_t* RateListData::flagAt(int list, int index, bool local)
{
    List* l = listAt(list);
    if (!l || index < 0 || index >= kCapacities[list]) return nullptr;
    return local ? &l->localPlayer[index] : &l->unseen[index];
}

const uint8_t* RateListData::flagAt(int list, int index, bool local) const
{
    // The cast lets both versions share one set of checks; nothing is written through it, and the
    // result is const again.
    return const_cast<RateListData*>(this)->flagAt(list, index, local);
}

bool RateListData::isUnseen(int list, int index) const
{
    const uint8_t* f = flagAt(list, index, false);
    return f && *f != 0;
}

void RateListData::setUnseen(int list, int index, uint8_t value)
{
    if (uint8_t* f = flagAt(list, index, false)) *f = value;
}

bool RateListData::isLocalPlayer(int list, int index) const
{
    const uint8_t* f = flagAt(list, index, true);
    return f && *f != 0;
}

void RateListData::setLocalPlayer(int list, int index, uint8_t value)
{
    if (uint8_t* f = flagAt(list, index, true)) *f = value;
}

void RateListData::fillList(int list, const RankingList& source)
{
    if (!listAt(list)) return;
    setCount(list, source.count);
    // Three limits apply: the service's count, the size of the source array and the clamped count
    // of this list. A negative service count makes the loop run zero times.
    const int count = std::min<int>(std::min<int>(source.count, RankingList::kEntries), getCount(list));
    const PlayerTableEntry* local = localPlayerEntry();
    for (int i = 0; i < count; ++i) {
        RateUserData* u = getEntry(list, i);
        if (!u) continue;
        RankingListEntry e;
        std::memcpy(&e, source.entries[i], sizeof e);
        // An ownIndex outside the filled rows marks none of them as the local player's.
        const bool own = i == source.ownIndex;
        setLocalPlayer(list, i, own ? 1 : 0);
        char16_t name[RankingListEntry::kNameUnits + 1];
        shownName(e, name);
        u->setName(name, RankingListEntry::kNameUnits);
        u->setCharacter(e.character);
        char16_t text[RateUserData::kTextUnits];
        numberText(text, RateUserData::kTextUnits, e.rating);
        u->setRatingText(text);
        prefixedNumber(text, RateUserData::kTextUnits, kRankPrefixText, e.rank);
        u->setDanText(text);
        u->rank = e.rank;
        u->setHometown(e.homeRegion);
        prefixedNumber(text, RateUserData::kTextUnits, kLeaguePrefixText, e.league);
        u->setLeagueText(text);
        u->league = e.league;
        numberText(text, RateUserData::kTextUnits, e.position);
        // The entry carries one position, so both rank texts get the same number.
        u->setNationalRankText(text);
        u->setRegionalRankText(text);
        u->setLeagueMark(e.leagueMark != 0 ? 1 : 0);
        u->leagueMarkType = e.leagueMarkType;
        if (own && local) {
            const uint32_t word = local->game.profileFlags2;
            // Three 8-bit fields start at bits 7, 15 and 23; a word of 0x280 gives 5 for the
            // first.
            u->iconCode[0] = static_cast<uint8_t>((word >> 7) & 0xFF);
            u->iconCode[1] = static_cast<uint8_t>((word >> 15) & 0xFF);
            u->iconCode[2] = static_cast<uint8_t>((word >> 23) & 0xFF);
        } else {
            u->iconCode[0] = e.iconPicture;
            // iconCode takes the background before the frame, while the entry holds the frame
            // first.
            u->iconCode[1] = e.iconBackground;
            u->iconCode[2] = e.iconFrame;
        }
    }
    // The service's count is unsigned; a huge one stays a positive count.
    setRegisteredCount(list, static_cast<int>(std::min<uint32_t>(source.total, INT32_MAX)));
}
