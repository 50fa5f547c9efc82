#include "presentation/DecoChoiceLists.h"

namespace Nubi::P2P {

namespace {

// The built-in stage backgrounds in the order of the decoration menu.
constexpr int16_t kBackgroundMenuOrder[DecoChoiceLists::kBuiltInBackgrounds] = {
    3,  4,  5,  8,  7,  6,  9,  10, 11, 12, 13, 14, 21, 17, 18, 22, 32, 19, 20, 24, 33,
    23, 26, 27, 28, 29, 25, 31, 30, 15, 16, 39, 40, 41, 42, 43, 34, 35, 36, 37, 38};

constexpr bool installed(const uint8_t* status, int content) { return status && status[content] == 2; }

} // namespace

const int16_t kMatchMusicList[DecoChoiceLists::kBuiltInMusic] = {
    -2, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22,
    23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 37, 38, 39, 40, 41, 42, 43, 44, 45};

void DecoChoiceLists::build(const uint8_t* contentStatus)
{
    backgroundCount = 0;
    for (int16_t index : kBackgroundMenuOrder) backgrounds[backgroundCount++] = index;
    for (int k = 1; k <= kDownloadableBackgrounds; ++k)
        if (installed(contentStatus, 200 + k)) backgrounds[backgroundCount++] = static_cast<int16_t>(43 + k);

    musicCount = 0;
    for (int16_t id : kMatchMusicList) music[musicCount++] = id;
    // Downloadable music index i (43 and above) is content i + 58 and plays music id i + 4.
    for (int i = kBuiltInMusic; i < kBuiltInMusic + kDownloadableMusic; ++i)
        if (installed(contentStatus, i + 58)) music[musicCount++] = static_cast<int16_t>(i + 4);
}

} // namespace Nubi::P2P
