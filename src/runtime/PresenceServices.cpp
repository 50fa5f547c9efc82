#include "runtime/PresenceServices.h"

#include "runtime/PlayerTable.h"
#include "runtime/SystemTextTable.h"
#include "runtime/UserIdManager.h"
#include "runtime/UserIdTable.h"

namespace {

PresenceServices g_builtIn;
PresenceServices* g_installed = nullptr;

} // namespace

const char16_t* PresenceServices::systemText(int index)
{
    return systemTextWide(index);
}

bool PresenceServices::firstPlayerRatings(int* rating, int* second)
{
    // The first player's save data is there once a user at slot 0 has an entry.
    const PlayerTableEntry* first = userIdTable ? playerTableFindBySlot(0) : nullptr;
    if (!first || first->userId == 0 || !rating || !second) return false;
    *rating = first->net.rating;
    *second = first->net.secondRating;
    return true;
}

bool PresenceServices::askPrimaryUser()
{
    if (!userIdTable || !userIdTable->service()) return false;
    uint64_t primary = 0;
    if (userIdTable->service()->getPrimaryUser(&primary) != UserIdManager::kOk) return false;
    // The table's record of the user is what the platform's presence would carry.
    return userIdTable->find(primary) != nullptr;
}

PresenceServices& presenceServices()
{
    return g_installed ? *g_installed : g_builtIn;
}

void setPresenceServices(PresenceServices* services)
{
    g_installed = services;
}
