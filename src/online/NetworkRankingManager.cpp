#include "online/NetworkRankingManager.h"

#include "platform/ByteReader.h"
#include "online/Ranking_Win.h"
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

uint16_t entryValue16(const uint8_t* entry) { return entryValue(entry).u16(); }

uint32_t entryValue32(const uint8_t* entry) { return entryValue(entry).u32(); }

} // namespace

void NetworkRankingManager::fillRankingList(RankingList& list)
{
    if (ranking && ranking->entryCount != 0 && ranking->entries) {
        const uint32_t count = std::min<uint32_t>(ranking->entryCount, RankingList::kEntries);
        list.rankingId = ranking->rankingId;
        list.total = ranking->total;
        list.count = static_cast<uint16_t>(count);
        const int32_t own = ranking->ownIndex;
        list.ownIndex = own >= 0 && static_cast<uint32_t>(own) < count ? own : -1;
        std::memcpy(list.entries, ranking->entries, count * RankingList::kEntryBytes);
        if (list.ownIndex >= 0) {
            uint8_t* name = list.entries[list.ownIndex];
            std::memset(name, 0, PlayerTableEntry::kNameUnits * 2);
            if (const PlayerTableEntry* local = localPlayerEntry())
                std::memcpy(name, local->secondName, (PlayerTableEntry::kNameUnits - 1) * 2);
        }
        delete[] ranking->entries;
        ranking->entries = nullptr;
        ranking->entryCount = 0;
        ranking->ownIndex = -1;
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
    RankingCache& cache = local->net.rankingCaches[index / 2];
    if (index == 0 || index == 2) {
        cache.rankingId = list.rankingId;
        cache.count = list.count;
        cache.ownIndex = static_cast<uint16_t>(list.ownIndex);
        for (int i = 0; i < RankingCache::kEntries; ++i) {
            std::memset(cache.names[i], 0, sizeof cache.names[i]);
            cache.values[i] = 0;
            cache.bytes[i] = 0;
            if (i >= list.count) continue;
            const uint8_t* entry = list.entries[i];
            std::memcpy(cache.names[i], entry, (RankingCache::kNameUnits - 1) * 2);
            cache.names[i][RankingCache::kNameUnits - 1] = 0;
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
        const bool changed = result && copyIntoCaches(list, listIndex);
        flushTries = 0;
        state = changed ? kFlushing : kIdle;
        return;
    }
    if (state == kFlushing) {
        bool (*flush)() = flushSave ? flushSave : &PlayerSaveFile::store;
        if (flush() || ++flushTries >= kFlushTries) state = kIdle;
    }
}
