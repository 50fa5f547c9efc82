#pragma once

#include <cstdint>

// One roster entry as the tournament sees it: entrants 0 to humans - 1 are people, the next
// ones computer players, the entries from the entrant count on are absent.
struct TournamentEntrant {
    static constexpr uint8_t kNoCharacter = 24;

    uint8_t character;       // 0-23, or kNoCharacter
    uint8_t computerNumber;  // 0 for a person; computers are numbered 1, 2 ... in roster order
    uint8_t absent;
    uint8_t spare;
};
