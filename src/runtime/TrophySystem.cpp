/*
 * Keeps one object for each of two services: the first create makes it, further calls hand back
 * the same one, and instance gives null before create and after destroy.
 */
#include "runtime/TrophySystem.h"

namespace {

TrophySystem* trophyInstance = nullptr;
Share* shareInstance = nullptr;

} // namespace

TrophySystem* TrophySystem::create()
{
    if (!trophyInstance) trophyInstance = new TrophySystem;
    return trophyInstance;
}

TrophySystem* TrophySystem::instance()
{
    return trophyInstance;
}

void TrophySystem::destroy()
{
    // Deleting null does nothing, so destroy may be repeated.
    delete trophyInstance;
    trophyInstance = nullptr;
}

Share* Share::create()
{
    if (!shareInstance) shareInstance = new Share;
    return shareInstance;
}

Share* Share::instance()
{
    return shareInstance;
}

void Share::destroy()
{
    delete shareInstance;
    shareInstance = nullptr;
}

bool userIdCurrentUser(uint64_t*)
{
    return false;
}
