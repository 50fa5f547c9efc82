/*
 * Keeps a list of four user ids in which 0 marks a free slot. signedInPlayers builds it packed,
 * but signedInCount edits it in place and can leave gaps, so readers test all four slots instead
 * of stopping at the count.
 */
#include "menu/SignedInUsers.h"

#include "runtime/UserIdTable.h"

uint32_t signedInPlayers(uint64_t ids[4])
{
    for (int i = 0; i < 4; ++i) ids[i] = 0;
    if (!userIdTable) return 0;
    PlayerUser users[4];
    userIdTable->getPlayerUsers(users);
    uint32_t count = 0;
    // Empty player slots are skipped: users at slots 0 and 2 land in ids[0] and ids[1], and the
    // count is 2.
    for (const PlayerUser& user : users)
        if (user.userId != 0) ids[count++] = user.userId;
    return count;
}

bool signedInKnows(const uint64_t ids[4], uint64_t userId)
{
    for (int i = 0; i < 4; ++i)
        if (userId != 0 && ids[i] == userId) return true;
    return false;
}

bool signedInCount(uint64_t ids[4], uint32_t* count, uint64_t userId, bool signedIn)
{
    for (int i = 0; i < 4; ++i) {
        if (ids[i] != userId) continue;
        if (signedIn) return false;
        ids[i] = 0;
        --*count;
        return true;
    }
    if (!signedIn || userId == 0) return false;
    for (int i = 0; i < 4; ++i) {
        // The first free slot is reused, including a gap left by an earlier sign-out.
        if (ids[i] != 0) continue;
        ids[i] = userId;
        ++*count;
        return true;
    }
    return false;  // four are counted already
}
