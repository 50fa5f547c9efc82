/*
 * Moves the tournament's state between this struct's fields and fixed byte positions in the roster
 * area. readArea copies without judging the values, so valid has to pass before they are used as
 * indices. Reading is sequential while writing uses the named offsets, so the order of the reads
 * must match the offsets in the header.
 */
#include "solo/TournamentSaveBlock.h"

#include "platform/ByteReader.h"

#include <cstring>

int TournamentSaveBlock::matchNumber(int round, int index)
{
    // Indexed by round, with entry 0 as filler: round 2, index 1 gives 4 + 1 = 5.
    static constexpr int kRoundStart[4] = {-1, 0, 4, 6};
    static constexpr int kRoundSize[4] = {0, 4, 2, 1};
    if (round < 1 || round > 3 || index < 0 || index >= kRoundSize[round]) return -1;
    return kRoundStart[round] + index;
}

bool TournamentSaveBlock::readArea(const uint8_t* area, size_t size)
{
    ByteReader in(area, size);
    in.bytes(characters, sizeof characters);
    in.bytes(seatEntrants, sizeof seatEntrants);
    curRound = in.u8();
    curIndex = in.u8();
    entrantCount = in.u8();
    computerCount = in.u8();
    remainingMatches = in.u8();
    thirdPlaceOption = in.u8();
    thirdPlaceActive = in.u8();
    thirdPlaceDone = in.u8();
    in.bytes(thirdPlaceSeats, sizeof thirdPlaceSeats);
    in.bytes(matchResults, sizeof matchResults);
    thirdPlaceWinner = in.u8();
    in.bytes(thirdPlaceScore, sizeof thirdPlaceScore);
    // The header fields end at byte 50, so the reader has to jump to reach the participants in the
    // trailer.
    in.seek(kTrailerOffset);
    in.bytes(participants, sizeof participants);
    return in.ok() && size >= kAreaBytes;
}

bool TournamentSaveBlock::valid() const
{
    if (entrantCount < 2 || entrantCount > 8 || computerCount > entrantCount) return false;
    if (curRound < 1 || curRound > 3) return false;
    // 24 passes because it marks an entrant without a character; seats must name one of the eight
    // entrants.
    for (int i = 0; i < 8; ++i)
        if (characters[i] > 24 || seatEntrants[i] >= 8) return false;
    for (int k = 0; k < 2; ++k)
        if (participants[k] >= 8 || thirdPlaceSeats[k] >= 8) return false;
    for (const auto& result : matchResults)
        if (result[0] > 1) return false;
    return thirdPlaceWinner <= 1;
}

void TournamentSaveBlock::writeArea(uint8_t* area, size_t size) const
{
    // A null or short area is left untouched rather than partly written.
    if (!area || size < kAreaBytes) return;
    std::memcpy(area + kCharactersOffset, characters, sizeof characters);
    std::memcpy(area + kSeatsOffset, seatEntrants, sizeof seatEntrants);
    area[kCurRoundOffset] = curRound;
    area[kCurIndexOffset] = curIndex;
    area[kEntrantCountOffset] = entrantCount;
    area[kComputerCountOffset] = computerCount;
    area[kRemainingOffset] = remainingMatches;
    area[kThirdPlaceOptionOffset] = thirdPlaceOption;
    area[kThirdPlaceActiveOffset] = thirdPlaceActive;
    area[kThirdPlaceDoneOffset] = thirdPlaceDone;
    std::memcpy(area + kThirdPlaceSeatsOffset, thirdPlaceSeats, sizeof thirdPlaceSeats);
    std::memcpy(area + kMatchResultsOffset, matchResults, sizeof matchResults);
    area[kThirdPlaceWinnerOffset] = thirdPlaceWinner;
    std::memcpy(area + kThirdPlaceScoreOffset, thirdPlaceScore, sizeof thirdPlaceScore);
    std::memcpy(area + kTrailerOffset, participants, sizeof participants);
}
