/*
 * Turns the raw headers of the replay store into two date-sorted lists of display records and
 * keeps the way back from a list position to its header. build() collects the usable headers,
 * sorts each kind, fills the records and notes the store ordinal of each position; header()
 * follows that ordinal back, so removeAt() has to shift the ordinals together with the records.
 * Access by position is bounded by counts, not by the capacity of a list.
 */
#include "mydata/MydataKansyou_ReplayLists.h"

#include "menu/InternetTopMenuMemory.h"
#include "online/NetworkRadioManager.h"
#include "online/ReplayListEntry.h"
#include "ranking/ReplayToukouData.h"
#include "ranking/ReplayToukouList.h"

#include <algorithm>
#include <cstring>

namespace mydata::replay {

ReplayLibrary replayLibrary;

namespace {

// Copied byte by byte because a header field need not be aligned for a 16-bit read.
uint16_t readU16(const uint8_t* p)
{
    uint16_t value = 0;
    std::memcpy(&value, p, 2);
    return value;
}

// A header found by build(). The pointer leads into the store's memory and is used only during
// that build; what lasts is the ordinal, the number getReplay() takes, which is not the slot
// number.
struct Candidate {
    const uint8_t* header;
    uint32_t key;
    int32_t ordinal;
};

// Needs a header that passed replayHeaderUsable(), since the player count from the header bounds
// the walk over the player blocks.
void fillRecord(ReplayToukouData& record, const uint8_t* header)
{
    // One copy of the header into the shape the record's own filler reads.
    ReplayListEntry entry{};
    std::memcpy(&entry.header, header, NetworkRadioManager::kHeaderBytes);
    record.fillFromRecord(entry);

    const int players = header[bytes::kPlayerCount];
    uint8_t winners = 0;
    uint8_t anyComputer = 0;
    for (int j = 0; j < players; ++j) {
        const uint8_t* block = header + bytes::kPlayerBlocks + bytes::kPlayerBlockBytes * size_t(j);
        // One bit per winner: players 0 and 2 winning gives 1 + 4 = 5.
        if (block[bytes::kPlayerWinner]) winners = static_cast<uint8_t>(winners | (1u << j));
        if (block[bytes::kPlayerComputer]) anyComputer = 1;
    }
    const uint32_t flags = replayLibraryFlags(header);
    record.setNew((flags & kFlagSeen) ? 0 : 1);
    record.setKept((flags & kFlagFavourite) ? 1 : 0);
    record.setHasComputer(anyComputer);
    record.setPlayerMarks(&winners);
    const unsigned seconds = readU16(header + bytes::kDuration);
    record.setDuration(&seconds);
    char16_t poster[ReplayToukouData::kPosterUnits];
    std::memcpy(poster, header + bytes::kPosterName, sizeof poster);
    // The record keeps all 17 units: what follows the name's end is cleared.
    int length = 0;
    while (length < ReplayToukouData::kPosterUnits && poster[length]) ++length;
    std::fill(poster + length, poster + ReplayToukouData::kPosterUnits, u'\0');
    record.setPosterName(poster, ReplayToukouData::kPosterUnits);
}

} // namespace

// The magic is compared first, so the player count is read only from something that is a replay
// header.
bool replayHeaderUsable(const uint8_t* header)
{
    if (!header || std::memcmp(header, "PREP", 4) != 0) return false;
    const uint8_t players = header[bytes::kPlayerCount];
    return players >= 1 && players <= 4;
}

int replayKindOf(const uint8_t* header) { return header[bytes::kOrigin] == 0 ? 0 : 1; }

// Year 14, month 5, day 12, 18:30 gives 1400000000 + 5000000 + 120000 + 1800 + 30 = 1405121830, so
// a later date has the larger key as long as the sum fits.
uint32_t replayDateKey(const uint8_t* header, int kind)
{
    const uint8_t* date = header + (kind == 0 ? bytes::kRecordedDate : bytes::kPostedDate);
    const uint32_t year = readU16(date);
    return year * 100000000u + uint32_t(date[2]) * 1000000u + uint32_t(date[3]) * 10000u + uint32_t(date[4]) * 100u +
           uint32_t(date[5]);
}

uint32_t replayLibraryFlags(const uint8_t* header)
{
    uint32_t flags = 0;
    std::memcpy(&flags, header + bytes::kLibraryFlags, 4);
    return flags;
}

// Changes the store's copy in memory only; the caller still has to request a save of the headers.
void setReplayLibraryFlags(uint8_t* header, uint32_t flags) { std::memcpy(header + bytes::kLibraryFlags, &flags, 4); }

int32_t replayPlayScene(const uint8_t* header)
{
    const bool endless = header[bytes::kSceneKind] == 2;
    const bool few = header[bytes::kPlayerCount] < 3;
    if (endless) return few ? 6 : 23;
    return few ? 9 : 20;
}

void ReplayLibrary::build(NetworkRadioManager* store, bool* resetPosition)
{
    if (resetPosition) *resetPosition = false;
    // The my-data menu and the reset of the menus' state drop the lists through the menu layer.
    if (this == &replayLibrary) replayListsRelease = [] { replayLibrary.clear(); };
    // Cleared before the store is checked, so without a store both lists read as empty even while
    // their objects remain.
    counts[0] = counts[1] = 0;
    if (!store) return;
    skipped = dropped = 0;

    // Every usable header of the store, by kind; slot 0 is never part of the library.
    Candidate found[kKinds][NetworkRadioManager::kLocalSlots];
    int32_t foundCount[kKinds] = {};
    for (int32_t n = 0;; ++n) {
        const int slot = store->findLocalHeaderIndex(n);
        if (slot < 0) break;
        // The slot is skipped but n still counts it, so the ordinals stay those the store uses.
        if (slot == 0) continue;
        const uint8_t* header = store->getReplay(n);
        if (!replayHeaderUsable(header)) {
            ++skipped;
            continue;
        }
        const int kind = replayKindOf(header);
        found[kind][foundCount[kind]++] = {header, replayDateKey(header, kind), n};
    }

    for (int kind = 0; kind < kKinds; ++kind) {
        Candidate* begin = found[kind];
        Candidate* end = begin + foundCount[kind];
        // Only the key is compared: replays of the same minute may come out in either order.
        std::sort(begin, end, [](const Candidate& a, const Candidate& b) { return a.key > b.key; });
        // With 63 replays of a kind the newest 50 are listed and dropped grows by 13.
        const int32_t count = std::min<int32_t>(foundCount[kind], kMaxPerKind);
        dropped += foundCount[kind] - count;
        std::fill(std::begin(ordinals[kind]), std::end(ordinals[kind]), kNoOrdinal);
        favourites[kind] = 0;
        // A list that holds enough is reused. One that is too small is deleted here and made anew
        // below, which is what reports resetPosition.
        if (lists[kind] && lists[kind]->getCapacity() < count) deleteList(kind);
        if (!lists[kind] && count > 0) {
            lists[kind] = new ReplayToukouList(count);
            if (resetPosition) *resetPosition = true;
        }
        if (!lists[kind]) continue;
        // The count grows with each record filled, so an early end of the loop leaves only
        // complete records in the list.
        lists[kind]->setCount(0);
        for (int32_t p = 0; p < count; ++p) {
            ReplayToukouData* record = lists[kind]->get(p);
            if (!record) break;
            fillRecord(*record, begin[p].header);
            ordinals[kind][p] = static_cast<uint16_t>(begin[p].ordinal);
            lists[kind]->setCount(p + 1);
            if (record->isKept()) ++favourites[kind];
        }
        counts[kind] = lists[kind]->getCount();
    }
}

ReplayToukouData* ReplayLibrary::record(int kind, int position) const
{
    if (kind < 0 || kind >= kKinds || !lists[kind] || position < 0 || position >= counts[kind]) return nullptr;
    return lists[kind]->get(position);
}

int32_t ReplayLibrary::ordinal(int kind, int position) const
{
    if (kind < 0 || kind >= kKinds || position < 0 || position >= counts[kind]) return -1;
    const uint16_t value = ordinals[kind][position];
    return value == kNoOrdinal ? -1 : value;
}

uint8_t* ReplayLibrary::header(NetworkRadioManager* store, int kind, int position) const
{
    const int32_t n = ordinal(kind, position);
    if (!store || n < 0) return nullptr;
    uint8_t* found = store->getReplay(n);
    // The store may have changed under the list: only a header of this kind is this position's.
    return replayHeaderUsable(found) && replayKindOf(found) == kind ? found : nullptr;
}

bool ReplayLibrary::removeAt(int kind, int position)
{
    if (kind < 0 || kind >= kKinds || !lists[kind] || position < 0 || position >= counts[kind]) return false;
    // The favourite count is corrected while the record can still be asked.
    if (ReplayToukouData* gone = lists[kind]->get(position); gone && gone->isKept()) --favourites[kind];
    if (!lists[kind]->removeAt(position)) return false;
    // Ordinals 9, 7, 4, 1 become 9, 7, 1 when position 2 goes. They are moved, not renumbered; the
    // tab reads the store again after a delete.
    for (int p = position; p + 1 < kPositions; ++p) ordinals[kind][p] = ordinals[kind][p + 1];
    ordinals[kind][kPositions - 1] = kNoOrdinal;
    counts[kind] = lists[kind]->getCount();
    return true;
}

// The ordinals are left as they are, since a count of 0 already makes them unreachable.
void ReplayLibrary::deleteList(int kind)
{
    delete lists[kind];
    lists[kind] = nullptr;
    counts[kind] = 0;
    favourites[kind] = 0;
}

void ReplayLibrary::clear()
{
    for (int kind = 0; kind < kKinds; ++kind) deleteList(kind);
}

}  // namespace mydata::replay
