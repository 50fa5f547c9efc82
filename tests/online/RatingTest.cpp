// The rating update after a rated match: worked values of the expected-score formula in single
// precision, with the winner's and the loser's factor and the loser's handicap.

#include "online/NetworkManager.h"

#include <gtest/gtest.h>

namespace rating_test {

namespace {

struct RatingCase {
    uint16_t own;
    uint16_t opponent;
    uint16_t handicap;
    int asWinner;
    int asLoser;
};

} // namespace

TEST(RatingAfterMatch, WorkedValues)
{
    // Worked by hand: E = 1 / (1 + 10^((opponent - own) / 400)), new = floor((factor - E) x 32
    // + own + 0.5) with factor 1.05 - 0.05h (winner) or 0.05h - 0.05 (loser), within 0-50000.
    const RatingCase cases[] = {
        {2000, 2000, 0, 2018, 1982},    // E 0.5: +17.6 / -17.6
        {2000, 2400, 0, 2031, 1995},    // E 1/11: +30.69 / -4.51
        {2000, 2200, 0, 2026, 1991},    // E 0.2403: +25.91 / -9.29
        {2200, 2000, 0, 2209, 2174},    // E 0.7597: +9.29 / -25.91
        {0, 0, 0, 18, 0},               // the loser's floor(-17.1) = -18 becomes 0
        {50000, 50000, 0, 50000, 49982},  // the winner stays at the cap
        {2000, 2000, 2, 2014, 1986},    // factors 0.95 and 0.05
        {2000, 2000, 4, 2011, 1989},    // factors 0.85 and 0.15: +11.2 / -11.2
        {2000, 2000, 9, 2003, 1997},    // factors 0.6 and 0.4: +3.2 / -3.2
        {2000, 2000, 10, 2002, 1998},   // factors 0.55 and 0.45: +1.6 / -1.6
        {60000, 60000, 0, 50000, 49982},  // ratings above 50000 count as 50000
        {0, 50000, 0, 34, 0},           // 10^125 overflows to infinity: E 0 (+33.6), never NaN
        {50000, 0, 0, 50000, 49966},    // E 1: +1.6 (past the cap) / -33.6
    };
    for (const RatingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.own << " vs " << c.opponent << " handicap " << c.handicap);
        uint16_t won = 0xDEAD, lost = 0xDEAD;
        ratingAfterMatch(c.own, c.opponent, c.handicap, &won, nullptr);
        ratingAfterMatch(c.own, c.opponent, c.handicap, nullptr, &lost);
        EXPECT_EQ(won, c.asWinner);
        EXPECT_EQ(lost, c.asLoser);
    }
}

// The loser's handicap shrinks the winner's gain and the loser's loss; where the factors
// alone would turn them round, a win keeps the rating it had and so does a loss.
TEST(RatingAfterMatch, AWinNeverCostsRatingAndALossNeverEarnsIt)
{
    const RatingCase cases[] = {
        // E 1/(1 + 10^-1.5) = 0.9693: the winner's (0.95 - 0.9693) x 32 + 0.5 = -0.12 would
        // take a point; as the loser (0.05 - 0.9693) x 32 + 0.5 = -28.92.
        {2600, 2000, 2, 2600, 2571},
        // E 0.0307: the loser's (0.05 - 0.0307) x 32 + 0.5 = 1.12 would give a point; as the
        // winner (0.95 - 0.0307) x 32 + 0.5 = 29.92.
        {2000, 2600, 2, 2029, 2000},
        // E 10/11: the winner's (0.85 - 0.9091) x 32 + 0.5 = -1.39 would take two points.
        {2400, 2000, 4, 2400, 2376},
        // E 1/11: the loser's (0.15 - 0.0909) x 32 + 0.5 = 2.39 would give two.
        {2000, 2400, 4, 2024, 2000},
        // Equal ratings: factors 0.45 and 0.55 would move them -1.6 and +1.6.
        {2000, 2000, 12, 2000, 2000},
        // Factors 0.05 and 0.95: -14.4 and +14.4.
        {2000, 2000, 20, 2000, 2000},
        // The largest level: factors -3275.7 and 3276.7, far past either end of the range.
        {2000, 2000, 65535, 2000, 2000},
        {50000, 50000, 65535, 50000, 50000},
        {0, 0, 65535, 0, 0},
    };
    for (const RatingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.own << " vs " << c.opponent << " handicap " << c.handicap);
        uint16_t won = 0xDEAD, lost = 0xDEAD;
        ratingAfterMatch(c.own, c.opponent, c.handicap, &won, nullptr);
        ratingAfterMatch(c.own, c.opponent, c.handicap, nullptr, &lost);
        EXPECT_EQ(won, c.asWinner);
        EXPECT_EQ(lost, c.asLoser);
    }
}

TEST(RatingAfterMatch, OnlyOneOutputIsWritten)
{
    uint16_t won = 7, lost = 9;
    ratingAfterMatch(2000, 2000, 0, &won, &lost);
    EXPECT_EQ(won, 2018);
    EXPECT_EQ(lost, 9) << "with both given, only the winner's is written";
    ratingAfterMatch(2000, 2000, 0, nullptr, nullptr);  // nothing to write, nothing happens
}

} // namespace rating_test
