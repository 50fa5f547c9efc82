#pragma once

#include <cstdint>

// The choice lists of the match decorations: the stage backgrounds and the music in the
// order the decoration menus offer them, each followed by the installed downloadable ones.
// The match draws its random background and music from these lists.

namespace Nubi::P2P {

struct DecoChoiceLists {
    static constexpr int kBuiltInBackgrounds = 41;
    static constexpr int kDownloadableBackgrounds = 100;  // content 201 to 300
    static constexpr int kBuiltInMusic = 43;
    static constexpr int kDownloadableMusic = 100;        // content 101 to 200

    int16_t backgrounds[kBuiltInBackgrounds + kDownloadableBackgrounds] = {};
    int backgroundCount = 0;
    // Music ids (the built-in ones by menu index, then the installed downloadable ones).
    int16_t music[kBuiltInMusic + kDownloadableMusic] = {};
    int musicCount = 0;

    // Fill both lists; `contentStatus` gives the status of every content id (2 installed),
    // null when no downloadable content is known.
    void build(const uint8_t* contentStatus);
};

// The music id of each built-in music index of the menus and of replays (-2: none).
extern const int16_t kMatchMusicList[DecoChoiceLists::kBuiltInMusic];

} // namespace Nubi::P2P
