#pragma once

#include <cstdint>

// Statistics of one arcade play, reported as three collections of eight values: the play
// counters and the two matching histograms.
struct ArcadeMatchStats {
    static constexpr int kPlayCounters = 5;
    static constexpr int kBins = 8;

    // Kept by the match scene; the first counts lives lost to the play timer.
    uint32_t playCounters[kPlayCounters] = {};
    // Matchings by seconds from the start of the search to the match: under 30, 60, 90, 120,
    // 150, 180, 360, and 360 or more.
    uint32_t waitHistogram[kBins] = {};
    // Matchings by the absolute difference of the local and the opponent's rating: under 35,
    // 70, 110, 200, 500, 1000, 2000, and 2000 or more.
    uint32_t ratingGapHistogram[kBins] = {};

    // Every counter back to 0.
    void reset() { *this = ArcadeMatchStats{}; }
    // Count one matching that took `seconds` from the start of the search.
    void countWait(uint32_t seconds);
    // Count one matching between ratings `local` and `opponent`.
    void countRatingGap(int32_t local, int32_t opponent);

    // The bin of a wait of `seconds`, and of a rating difference `gap` (0-7).
    static int waitBin(uint32_t seconds);
    static int ratingGapBin(uint32_t gap);
};
