/*
 * Keeps the process-wide player table and writes the starting values of its save sections. A user
 * id of 0 marks a free entry, which clearing, adding and slot lookup all rely on. Adding fills
 * only the identity fields, so a new player's sections need their defaults written separately.
 */
#include "runtime/PlayerTable.h"

#include "runtime/UserIdTable.h"

#include <cstring>

PlayerTable playerTable;

namespace {

void copyName(PlayerTableEntry& entry, const char16_t* name)
{
    // Zeroing all 18 units first leaves a terminator behind the at most 17 copied.
    std::memset(entry.firstName, 0, sizeof entry.firstName);
    std::memset(entry.secondName, 0, sizeof entry.secondName);
    if (!name) return;
    for (int i = 0; i < PlayerTableEntry::kNameUnits - 1 && name[i]; ++i) {
        entry.firstName[i] = name[i];
        entry.secondName[i] = name[i];
    }
}

} // namespace

void playerTableClear()
{
    playerTable.count = 0;
    // A zero id alone frees an entry; its sections and names keep their old contents.
    for (PlayerTableEntry& entry : playerTable.entries) entry.userId = 0;
}

void playerTableAdd(uint64_t userId, const char16_t* name)
{
    if (playerTable.count >= PlayerTable::kEntries) return;
    for (PlayerTableEntry& entry : playerTable.entries) {
        if (userId != 0 && entry.userId == userId) return;
        if (entry.userId != 0) continue;
        entry.userId = userId;
        entry.inUse = 1;
        copyName(entry, name);
        entry.registrationState = 0;
        ++playerTable.count;
        return;
    }
}

void playerTableAdd(uint64_t userId)
{
    const UserInfo* info = userIdTable ? userIdTable->find(userId) : nullptr;
    playerTableAdd(userId, info ? info->name : nullptr);
}

PlayerTableEntry* playerTableFindBySlot(int32_t slot)
{
    // Left at 0, this matches the first free entry below.
    uint64_t user = 0;
    if (slot != UserIdManager::kNoSlot && userIdTable) user = userIdTable->userAtSlot(slot);
    for (PlayerTableEntry& entry : playerTable.entries)
        if (entry.userId == user) return &entry;
    return nullptr;
}

void playerSaveReset(PlayerSaveGame* game)
{
    if (!game) return;
    std::memset(game, 0, sizeof *game);
    // 0xF << 9 is 0x1E00, so bits 9-12 are set and the character bits stay 0.
    game->profileFlags = PlayerSaveGame::kProfileOptionBits;
    for (DecorationSetting& decoration : game->decoration) {
        decoration.fieldPattern = -1;
        decoration.pieceSkin = 0;
        decoration.background = -1;
        decoration.alternate = 0;
        decoration.enabled = 1;
        decoration.voicesOn = 1;
    }
}

void playerSaveNetDefaults(PlayerSaveNet* net)
{
    if (!net) return;
    std::memset(net, 0, sizeof *net);
    net->rating = 2000;
    net->value1514 = 20;
    net->league = 1;
    net->value1600 = 0xFFFFFFu;
    net->value1608 = 1;
    net->flags1564 |= 1u;
    net->secondRating = 2000;
    net->value6424 = -1;
    net->value6432 = -1;
    net->value6436 = 0xFFFF;
    net->value6438 = 0xFF;
    // Zero is a valid greeting number, so empty places need 255.
    std::memset(net->greetingHistory, 0xFF, sizeof net->greetingHistory);
}

void playerSaveSystemDefaults(PlayerSaveSystem* system)
{
    if (!system) return;
    std::memset(system, 0, sizeof *system);
    system->value8 = -1;
}

void playerSaveCreate(uint64_t userId, const char16_t* name)
{
    // The sections reset below are entry 0's wherever the add put the user, so the table must be
    // empty beforehand.
    playerTableAdd(userId, name);
    PlayerTableEntry& entry = playerTable.entries[0];
    playerSaveReset(&entry.game);
    playerSaveNetDefaults(&entry.net);
    playerSaveSystemDefaults(&entry.system);
}
