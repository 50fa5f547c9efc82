#pragma once

#include <cstddef>
#include <cstdint>

// The tournament's state kept across the match scene inside the roster (MatchRoster): in the
// roster header's bytes, laid out below, and in the first two bytes of the trailer after the
// eight entries. The entrant count, computer count and third-place switch are the header
// fields the setup screens fill. The roster entries themselves are never written here.
struct TournamentSaveBlock {
    // Byte offsets within the roster area.
    static constexpr size_t kCharactersOffset = 0;
    static constexpr size_t kSeatsOffset = 8;
    static constexpr size_t kCurRoundOffset = 16;
    static constexpr size_t kCurIndexOffset = 17;
    static constexpr size_t kEntrantCountOffset = 18;
    static constexpr size_t kComputerCountOffset = 19;
    static constexpr size_t kRemainingOffset = 20;
    static constexpr size_t kThirdPlaceOptionOffset = 21;
    static constexpr size_t kThirdPlaceActiveOffset = 22;
    static constexpr size_t kThirdPlaceDoneOffset = 23;
    static constexpr size_t kThirdPlaceSeatsOffset = 24;
    static constexpr size_t kMatchResultsOffset = 26;
    static constexpr size_t kThirdPlaceWinnerOffset = 47;
    static constexpr size_t kThirdPlaceScoreOffset = 48;
    static constexpr size_t kHeaderBytes = 56;  // the last six bytes are not the tournament's
    static constexpr size_t kTrailerOffset = 1016;
    static constexpr size_t kAreaBytes = 1024;

    static constexpr int kMatchNodes = 7;  // round 1: 0-3, round 2: 4-5, round 3: 6

    uint8_t characters[8];    // character of entrant i (24: none)
    uint8_t seatEntrants[8];  // entrant seated at seat s
    uint8_t curRound;
    uint8_t curIndex;
    uint8_t entrantCount;
    uint8_t computerCount;
    uint8_t remainingMatches;  // written for the record; never read back
    uint8_t thirdPlaceOption;
    uint8_t thirdPlaceActive;
    uint8_t thirdPlaceDone;
    uint8_t thirdPlaceSeats[2];
    uint8_t matchResults[kMatchNodes][3];  // winner, then the shown score of participants 0 and 1
    uint8_t thirdPlaceWinner;
    uint8_t thirdPlaceScore[2];
    uint8_t participants[2];  // trailer: roster index of each participant of the current match

    // The node number of a match (round 1-3, index within the round), -1 for none.
    static int matchNumber(int round, int index);

    // Take the fields from a roster area as they stand; false when the area is too short.
    bool readArea(const uint8_t* area, size_t size);
    // Whether the fields describe a tournament the model can resume without reading outside
    // its tables (the current match itself is checked once the bracket is built).
    bool valid() const;
    // Store the fields into a roster area (the other bytes stay).
    void writeArea(uint8_t* area, size_t size) const;
};
