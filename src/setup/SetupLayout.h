#pragma once

// The layout archives of the two set-up screens for each kind of layout (1, 2, 4 and 8
// players): character select and the pre-game settings.

#include <cstdint>

struct SetupLayout {
    // Character select: its archive, its scene and the title layer.
    const char* selectArchive;
    const char* selectScene;
    const char* selectTitle;
    // Pre-game settings: its archive, its scene and the archive of the character icons (one
    // shared by the 1- and 2-player layouts).
    const char* settingArchive;
    const char* settingScene;
    const char* settingIcons;
};

// The layouts of a layout kind (0 to 3; only the low two bits are read).
inline const SetupLayout& setupLayout(int32_t layoutKind)
{
    static constexpr SetupLayout kLayouts[4] = {
        {"menu/charaselect_1p.narc", "charaselect_1p", "index_charaselect_1p",
         "menu/pregame_1p2p.narc", "gamesetting_1p2p", "menu/pregame_chr1p2p.narc"},
        {"menu/charaselect_2p.narc", "charaselect_2p", "index_charaselect_2p",
         "menu/pregame_1p2p.narc", "gamesetting_1p2p", "menu/pregame_chr1p2p.narc"},
        {"menu/charaselect_4p.narc", "charaselect_4p", "index_charaselect_4p",
         "menu/pregame_4p.narc", "gamesetting_4p", "menu/pregame_chr4p.narc"},
        {"menu/charaselect_8p.narc", "charaselect_8p", "index_charaselect_8p",
         "menu/pregame_8p.narc", "gamesetting_8p", "menu/pregame_chr4p.narc"},
    };
    return kLayouts[layoutKind & 3];
}
