/*
 * Owns nine ranking rows and one replay from construction to destruction, and hands out plain
 * pointers that stay valid no longer than this object.
 */
#include "ranking/BroadcasStationData.h"

#include "ranking/RankingData.h"
#include "ranking/ReplayData.h"

#include <new>

BroadcasStationData::BroadcasStationData()
{
    // A failed allocation leaves a null row, so rankingAt can give null for an index in range too.
    for (RankingData*& row : rows) row = new (std::nothrow) RankingData;
    replay = new (std::nothrow) ReplayData;
}

BroadcasStationData::~BroadcasStationData()
{
    for (RankingData*& row : rows) {
        delete row;
        row = nullptr;
    }
    delete replay;
    replay = nullptr;
}

RankingData* BroadcasStationData::rankingAt(int index) const
{
    // The unsigned sum needs one test for both ends: index -1 with base 0 becomes a huge number
    // and gives null.
    const unsigned at = static_cast<unsigned>(index) + static_cast<unsigned>(baseIndex);
    return at < kRows ? rows[at] : nullptr;
}
