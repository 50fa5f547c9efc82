#pragma once

#include <cstdint>

// One node of the tournament bracket: a seat's leaf in round 0 or a match of rounds 1-3. The
// bracket keeps sixteen of them (fifteen are used) plus the match for third place.
struct BracketNode {
    enum Kind : uint8_t {
        kFree = 0,   // an unused slot of the array
        kEmpty = 1,  // nobody will come from here
        kSeat = 2,   // a seat with an entrant, before the bracket is confirmed
        kLeaf = 3,   // a seat whose entrant is known
        kMatch = 5,
    };
    // A simulation that ended without a winner.
    static constexpr uint8_t kNoWinner = 255;

    uint8_t kind;
    uint8_t round;     // 0 for the leaves, 1-3 for matches
    uint8_t index;     // position within the round (the seat for a leaf)
    uint8_t winner;    // participant (0 or 1) that won
    uint8_t shown[2];  // score shown on the bracket: games with one set to win, else sets
    uint8_t games[2];  // games won in the set being played
    uint8_t sets[2];   // sets won
    uint8_t parent;    // index of the next round's match this node feeds
    uint8_t count;     // participants (2)
    uint8_t emptyCount;
    uint8_t spare;
    // Per participant the index of its node in the previous round; a leaf keeps its entrant in
    // children[0], the third-place match the seats of its two participants.
    uint8_t children[2];

    // The participant that advances: a winner that is not 0 or 1 counts as participant 0.
    int winnerIndex() const { return winner <= 1 ? winner : 0; }
};
