/*
 * Picks the set counter for a player slot, clears the set counts with the handicaps tied to them,
 * and tells whether more than one side stands one set from winning. Clearing and the match-point
 * test both work on the shared matchSettings entries. The manager may be absent, so it is checked
 * before use. The test changes nothing but the caller's marks.
 */
#include "match/InGameScene.h"

#include "match/NubiManager.h"
#include "online/MatchSettings.h"

namespace Nubi::Main {

SetCounter* setCounterInstance = nullptr;

int SetCounter::countOf(int slot)
{
    if (slot < 0 || slot >= 4) return -1;
    // Only a network match reorders the counters by position; otherwise a slot keeps its own
    // number.
    if (!managerInstance || managerInstance->getMatchKind() != MatchKind::Network) return slot;
    const uint32_t position = managerInstance->getPosition(slot);
    return position < 4 ? static_cast<int>(position) : -1;
}

void SetCounter::reset()
{
    for (int i = 0; i < 4; ++i) {
        shown[i] = target[i] = 0;
        savedSetCounts[i] = 0;
        savedHandicapRaises[i] = 0;
        if (managerInstance) managerInstance->setHandicapRaise(i, 0);
        // Clears just the handicap bits, so the entry's other options survive.
        matchSettings.entries[i].options = static_cast<uint16_t>(matchSettings.entries[i].options & ~kOptionHandicapMask);
    }
}

bool SetCounter::isMatchPointContested(uint8_t marks[4]) const
{
    const int players = matchSettings.playerCount > 4 ? 4 : matchSettings.playerCount;
    // Which of the teams 1 to 4 have a member.
    bool teamUsed[5] = {};
    for (int i = 0; i < players; ++i) {
        const int team = entryTeam(matchSettings.entries[i]);
        if (team >= 1 && team <= 4) teamUsed[team] = true;
    }
    int teams = 0;
    for (int t = 1; t <= 4; ++t) teams += teamUsed[t] ? 1 : 0;
    // Teams 1, 1, 2, 2 give two groups; teams 1, 2, 3 give three.
    const int groups = teams < 3 ? 2 : teams;

    // Seat the players in index order: a free group takes the player (and its team), a
    // group of the player's own team takes it too, a player without a team never joins
    // another's group.
    int groupTeam[4] = {};
    bool groupUsed[4] = {};
    int groupOf[4] = {-1, -1, -1, -1};
    for (int i = 0; i < players; ++i) {
        const int team = entryTeam(matchSettings.entries[i]);
        for (int g = 0; g < groups; ++g) {
            if (!groupUsed[g]) {
                groupUsed[g] = true;
                groupTeam[g] = team;
                groupOf[i] = g;
                break;
            }
            if (team != 0 && groupTeam[g] == team) {
                groupOf[i] = g;
                break;
            }
        }
    }

    uint8_t marked[4] = {};
    bool groupAtPoint[4] = {};
    for (int i = 0; i < players; ++i) {
        if (groupOf[i] < 0) continue;
        // With a set length of 3, a target of 2 is match point.
        if (static_cast<int>(targetOf(i)) >= setLength - 1) {
            marked[i] = 1;
            groupAtPoint[groupOf[i]] = true;
        }
    }
    int atPoint = 0;
    for (int g = 0; g < groups; ++g) atPoint += groupAtPoint[g] ? 1 : 0;
    // Without a contest the caller's array is left untouched; null marks are accepted.
    if (atPoint > 1 && marks)
        for (int i = 0; i < 4; ++i) marks[i] = marked[i];
    return atPoint > 1;
}

} // namespace Nubi::Main
