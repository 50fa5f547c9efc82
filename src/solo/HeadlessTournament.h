#pragma once

#include <cstdint>

class TournamentHost;
class TournamentModel;

// A whole tournament without a screen or a match scene, for tools, tests and benchmarks: the
// roster is set up as the tournament's setup screen leaves it, player 0 seats every person at
// random, the computers take their seats, the bracket is confirmed, and every card is decided
// by the simulation (people's matches too, since no match is played).
class HeadlessTournament {
public:
    // One card of the bracket as it was decided.
    struct Card {
        enum Kind : uint8_t { kMatch, kBye, kThirdPlace };
        Kind kind;
        uint8_t round, index;
        uint8_t count;        // participants whose entrant is known
        uint8_t seats[2];
        uint8_t entrants[2];  // roster indices
        uint8_t winner;       // participant that advances
        uint8_t shown[2];     // games, or sets when more than one set is needed
    };
    static constexpr int kMaxCards = 8;  // seven matches of the tree and the third place

    // The roster of a tournament under the rule: entrants 2-8, the last `computers` of them
    // computer players, every entrant at the default handicap level, the default characters and
    // names. Returns false (nothing written) for counts that are no tournament.
    static bool setupRoster(int rule, int entrants, int computers, bool thirdPlace);

    // Run the tournament the roster describes on a model; false when the roster is invalid.
    bool run(TournamentModel& model, TournamentHost& host);

    Card cards[kMaxCards];
    int cardCount = 0;
    int champion = -1;  // roster index of the winner of the final, -1 when none
};
