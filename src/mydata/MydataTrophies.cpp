/*
 * Maps display positions to trophy ids and fetches the primary user's unlocked flags. The flags
 * are indexed by id, so a display position goes through the order table first: position 14, the
 * first silver, is id 3.
 */
#include "mydata/MydataTrophies.h"

#include "runtime/TrophySystem.h"
#include "runtime/UserIdManager.h"

const uint8_t mydataTrophyDisplayOrder[kMydataTrophies] = {
    0, 4, 5,  16, 22, 19, 25, 28, 31, 34, 37, 39, 40, 41,  // gold
    3, 15, 21, 18, 24, 27, 30, 33, 36, 6,  7,  8,  9,  10,  // silver
    1, 2, 14, 20, 17, 23, 26, 29, 32, 35, 11, 12, 13, 38,  // bronze
};

const uint8_t* mydataTrophyFlags(uint64_t* user)
{
    uint64_t primary = 0;
    if (!userIdManager || userIdManager->getPrimaryUser(&primary) != UserIdManager::kOk) return nullptr;
    TrophySystem* trophies = TrophySystem::instance();
    if (!trophies) return nullptr;
    trophies->refresh();
    const uint8_t* flags = trophies->getUnlockedFlags(primary);
    // `user` is written only on success.
    if (flags && user) *user = primary;
    return flags;
}
