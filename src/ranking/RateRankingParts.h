#pragma once

// The small computations behind the rate ranking screen's pictures and texts: the picture of
// a home region's name on the tab selector and the date written into the screen's message.

#include <cstddef>
#include <cstdint>

// The ranking screen's region-name picture of a home region code: prefectures 1-47 are
// pictures 135-181, regions 48-99 pictures 1-52, region 100 picture 0, regions 101-182
// pictures 53-134. Any other code is not a place and shows picture 135.
int32_t rateRankingRegionPicture(int32_t code);
constexpr int32_t kRateRankingRegionNone = 135;
constexpr int32_t kRateRankingRegionPictures = 182;

// A month or a day as the message shows it, in two units: an ideographic space and the digit
// for 1-9, the two digits from 10 on (values outside 0-99 show as "--").
void rateRankingDateUnits(int32_t value, char16_t out[2]);

// Write the month over the two units that start at the message's first U+25CB and the day
// over those that start at its first U+00D7. The message is data: a mark is written only when
// both of its units lie inside the message's `length` units, before its end, and outside any
// inline tag and its arguments. Returns how many of the two marks were written.
int rateRankingFillDate(char16_t* message, size_t length, int32_t month, int32_t day);
constexpr char16_t kRateRankingMonthMark = 0x25CB;
constexpr char16_t kRateRankingDayMark = 0x00D7;
