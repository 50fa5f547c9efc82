/*
 * Makes a replay's owner and player records with it and deletes them with it, so pointers handed
 * out end with the replay.
 */
#include "ranking/ReplayData.h"

#include "ranking/OwnerData.h"
#include "ranking/PlayerData.h"

#include <new>

ReplayData::ReplayData()
{
    owner = new (std::nothrow) OwnerData;
    for (PlayerData*& player : players) player = new (std::nothrow) PlayerData;
}

ReplayData::~ReplayData()
{
    delete owner;
    owner = nullptr;
    for (PlayerData*& player : players) {
        delete player;
        player = nullptr;
    }
}

PlayerData* ReplayData::getPlayer(int index) const
{
    // A negative index becomes a huge unsigned value and fails the same test.
    return static_cast<unsigned>(index) < kPlayers ? players[index] : nullptr;
}
