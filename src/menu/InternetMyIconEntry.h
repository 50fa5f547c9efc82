#pragma once

// What a screen asks of one player-icon slot: the size of the icon archive it reads, who is
// told of its loaded parts, and 16 bytes of the screen's own that the composer never reads.

#include <cstdint>

class InternetMyIconListener;

struct InternetMyIconEntry {
    // 0 "LL", 1 "M", 2 "S", 3 "SS"; any other value is read as 1.
    int32_t size = 1;
    // Null: the icon task draws the slot itself as three sprites over its cast.
    InternetMyIconListener* listener = nullptr;
    uint8_t ownerData[16] = {};
};
