/*
 * Carries a finished ranking request's answer into a list buffer, then into the local player's
 * caches, and has the save stored when those changed. update() drives it and does nothing while
 * the ranking object is busy; a list is taken only in kRequested with ready at 1. The list is
 * cleaned before it is cached, so the caches never see the service's raw names. A cache change
 * leads to kFlushing, otherwise the state returns to kIdle.
 */
#include "online/NetworkRankingManager.h"

#include "graphic/TextCodes.h"
#include "online/Ranking_Win.h"
#include "platform/ByteReader.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"

#include <algorithm>
#include <cstring>

namespace {

// An entry's little-endian value field.
ByteReader entryValue(const uint8_t* entry)
{
    return ByteReader(entry + RankingList::kValueOffset, 4, ByteReader::Order::Little);
}

// Takes the low half of the value: 70000 reads as 4464.
uint16_t entryValue16(const uint8_t* entry) { return entryValue(entry).u16(); }

uint32_t entryValue32(const uint8_t* entry) { return entryValue(entry).u32(); }

constexpr size_t kEntryNameUnits = 18;

// An entry's name came from the ranking service: it is kept to `units` - 1 units and
// terminated, without the text's control codes and halves of surrogate pairs, as every name
// from outside is. A cut can split a pair; the cleaning then drops the half that is left.
void cleanName(uint8_t* name, size_t units)
{
    // The caller keeps `units` between 1 and kEntryNameUnits; 0 would wrap the copy length and
    // more would overrun this buffer.
    char16_t text[kEntryNameUnits] = {};
    std::memcpy(text, name, (units - 1) * 2);
    const size_t kept = textStripControlCodes(text, units - 1);
    std::fill(text + kept, text + units, char16_t(0));
    std::memcpy(name, text, units * 2);
}

} // namespace

void NetworkRankingManager::fillRankingList(RankingList& list)
{
    if (ranking && ranking->entryCount != 0 && ranking->entries) {
        const uint32_t count = std::min<uint32_t>(ranking->entryCount, RankingList::kEntries);
        list.rankingId = ranking->rankingId;
        list.total = ranking->total;
        list.count = static_cast<uint16_t>(count);
        const int32_t own = ranking->ownIndex;
        // Checked against the clipped count, so an own entry that was cut off becomes -1 and is
        // never used as an index.
        list.ownIndex = own >= 0 && static_cast<uint32_t>(own) < count ? own : -1;
        std::memcpy(list.entries, ranking->entries, count * RankingList::kEntryBytes);
        for (uint32_t i = 0; i < count; ++i) cleanName(list.entries[i], kEntryNameUnits);
        if (list.ownIndex >= 0) {
            uint8_t* name = list.entries[list.ownIndex];
            // The own entry shows the local player's secondName instead of the received name, and
            // stays blank without a local player.
            std::memset(name, 0, PlayerTableEntry::kNameUnits * 2);
            if (const PlayerTableEntry* local = localPlayerEntry())
                std::memcpy(name, local->secondName, (PlayerTableEntry::kNameUnits - 1) * 2);
        }
        // Released only after the copy above, which reads from these entries.
        ranking->releaseEntries();
    } else {
        list.total = 0;
        list.count = 0;
        list.ownIndex = 0;
    }
    list.result = result;
}

bool NetworkRankingManager::copyIntoCaches(const RankingList& list, int index)
{
    PlayerTableEntry* local = localPlayerEntry();
    if (!local) return false;
    bool changed = false;
    // Two lists share a cache: indices 2 and 3 both give cache 1, but only the even one replaces
    // its rows.
    RankingCache& cache = local->net.rankingCaches[index / 2];
    if (index == 0 || index == 2) {
        cache.rankingId = list.rankingId;
        cache.count = list.count;
        // An ownIndex of -1 is stored as 65535.
        cache.ownIndex = static_cast<uint16_t>(list.ownIndex);
        // Runs over all slots, so a shorter list leaves no old rows behind.
        for (int i = 0; i < RankingCache::kEntries; ++i) {
            std::memset(cache.names[i], 0, sizeof cache.names[i]);
            cache.values[i] = 0;
            cache.bytes[i] = 0;
            if (i >= list.count) continue;
            const uint8_t* entry = list.entries[i];
            std::memcpy(cache.names[i], entry, (RankingCache::kNameUnits - 1) * 2);
            // This cut may be shorter than the first and split another pair, hence the second
            // cleaning.
            cleanName(reinterpret_cast<uint8_t*>(cache.names[i]), RankingCache::kNameUnits);
            cache.values[i] = entryValue16(entry);
            cache.bytes[i] = entry[RankingList::kByteOffset];
        }
        changed = true;
    }
    // Index 0 keeps the cached own value, as the lists have always been read.
    if (list.ownIndex > 0 && list.ownIndex < list.count) {
        const uint32_t own = entryValue32(list.entries[list.ownIndex]);
        if (cache.ownValue != own) {
            cache.ownValue = own;
            changed = true;
        }
    }
    return changed;
}

void NetworkRankingManager::update()
{
    if (!ranking) {
        result = 1;
        return;
    }
    if (ranking->isBusy()) return;
    result = ranking->isSucceeded() ? 1 : 0;
    if (state == kRequested && ready == 1) {
        if (!listBuffer || listIndex < 0 || listIndex >= kLists) {
            state = kIdle;
            return;
        }
        RankingList& list = listBuffer[listIndex];
        fillRankingList(list);
        // A failed request still fills the list but leaves the caches alone.
        const bool changed = result && copyIntoCaches(list, listIndex);
        flushTries = 0;
        state = changed ? kFlushing : kIdle;
        return;
    }
    if (state == kFlushing) {
        bool (*flush)() = flushSave ? flushSave : &PlayerSaveFile::store;
        // One attempt per update; a success or the kFlushTries-th failure ends the flushing.
        if (flush() || ++flushTries >= kFlushTries) state = kIdle;
    }
}
