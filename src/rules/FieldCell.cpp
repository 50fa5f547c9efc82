/*
 * Holds the lookup tables for sprite codes and sines that field objects use. The sine table is
 * filled during program start-up, so static initialisers in other files must not rely on it.
 */
#include "rules/FieldCell.h"

#include <array>
#include <cmath>

namespace Nubi {

namespace {

constexpr uint16_t kPlainSprites[24] = {
    0,  0,  32, 64, 96, 128, 160, 175, 180, 30, 62, 94, 126, 158,  // 0 to 13
    30, 62, 94, 126, 158, 186, 179, 0,  0,  0,                     // 14 to 23
};

constexpr uint16_t kEraseSprites[24] = {
    0, 16, 48, 80, 112, 144, 160, 176, 185, 0, 32, 64, 96, 128,  // 0 to 13
    0, 32, 64, 96, 128, 186, 179, 0,  0,  0,                     // 14 to 23
};

// Rounded to three decimals once, so the library's last-bit differences never reach play.
std::array<float, 4096> buildSineTable()
{
    std::array<float, 4096> table{};
    for (int i = 0; i < 4096; ++i) {
        const double s = std::sin(2.0 * 3.14159265358979323846 * i / 4096.0);
        table[i] = static_cast<float>(std::round(s * 1000.0) / 1000.0);
    }
    return table;
}

const std::array<float, 4096> kSineTable = buildSineTable();

} // namespace

// Code 0 is also colour 1's plain sprite, so a 0 result does not by itself mean an unknown kind.
uint16_t plainSprite(int32_t kind) { return kind >= 0 && kind < 24 ? kPlainSprites[kind] : 0; }

uint16_t eraseSprite(int32_t kind) { return kind >= 0 && kind < 24 ? kEraseSprites[kind] : 0; }

// Dropping four bits maps 65536 angles onto 4096 entries: 16384, a quarter turn, reads entry 1024,
// which is 1.
float tableSine(uint16_t angle) { return kSineTable[angle >> 4]; }

} // namespace Nubi
