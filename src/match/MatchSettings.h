#pragma once

#include <cstdint>

// The settings of the match the menus prepare and the match scenes read. Until the menus
// and the match scenes exist only the scene kind is kept (3: the attract demo match, -1 no
// match set up).
struct MatchSettings {
    int32_t sceneKind = -1;
};

extern MatchSettings matchSettings;
