#include "online/ArcadeMatchStats.h"

#include <cstdlib>

namespace {

// Upper bounds (exclusive) of the first seven bins; the eighth takes the rest.
constexpr uint32_t kWaitBounds[ArcadeMatchStats::kBins - 1] = {30, 60, 90, 120, 150, 180, 360};
constexpr uint32_t kGapBounds[ArcadeMatchStats::kBins - 1] = {35, 70, 110, 200, 500, 1000, 2000};

int binOf(const uint32_t (&bounds)[ArcadeMatchStats::kBins - 1], uint32_t value)
{
    int bin = 0;
    while (bin < ArcadeMatchStats::kBins - 1 && value >= bounds[bin]) ++bin;
    return bin;
}

} // namespace

int ArcadeMatchStats::waitBin(uint32_t seconds) { return binOf(kWaitBounds, seconds); }

int ArcadeMatchStats::ratingGapBin(uint32_t gap) { return binOf(kGapBounds, gap); }

void ArcadeMatchStats::countWait(uint32_t seconds) { ++waitHistogram[waitBin(seconds)]; }

void ArcadeMatchStats::countRatingGap(int32_t local, int32_t opponent)
{
    // Computed wide: two ratings far apart must not wrap into a small gap.
    const int64_t gap = std::llabs(int64_t(local) - int64_t(opponent));
    ++ratingGapHistogram[ratingGapBin(gap > 0xFFFFFFFFll ? 0xFFFFFFFFu : uint32_t(gap))];
}
