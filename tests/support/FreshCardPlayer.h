#pragma once

// The process-wide records of a play that a matching test starts from: one local player with
// the default online data and the second name `name`, and a fresh play of card player `cardId`.

#include "online/ArcadePlayState.h"
#include "runtime/PlayerTable.h"

#include <cstdint>
#include <cstring>

namespace support {

inline PlayerTableEntry& seatFreshCardPlayer(uint32_t cardId, const char16_t* name = u"CABINET")
{
    playerTableClear();
    playerTable.count = 1;
    PlayerTableEntry& own = playerTable.entries[0];
    std::memset(&own, 0, sizeof own);
    playerSaveNetDefaults(&own.net);
    for (size_t i = 0; name[i] && i + 1 < PlayerTableEntry::kNameUnits; ++i) own.secondName[i] = own.firstName[i] = name[i];
    arcadePlayState.reset();
    arcadePlayState.cardPlayer.playerId = cardId;
    return own;
}

} // namespace support
