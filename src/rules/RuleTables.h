#pragma once

#include <cstdint>

// The constant tables of the two rule families: handicap rows, chain power, piece shapes
// and the computer style of each character. Callers index them through the accessors below,
// which clamp out-of-range indices instead of reading past a table.

namespace Nubi::GameMode {

constexpr int kCharacterCount = 24;
constexpr int kHandicapLevels = 5;
constexpr int kChainPowerLinks = 24;
constexpr int kShapeListLength = 16;

// One handicap level of a rule family (16 bytes; the tail is not read).
struct HandicapRow {
    uint8_t colourCount;     // colours the player's next queue draws from
    uint8_t speedLevel;      // fall-speed level of the player's field
    uint16_t powerPercent;   // percentage applied to the player's chain power
    uint16_t startGarbage;   // garbage put into the player's first gauge
    uint8_t blazeGaugeStart; // Blaze-gauge level the Blaze player starts with
    uint8_t unused[9];
};
static_assert(sizeof(HandicapRow) == 16);

// The character a table is read for: ids outside 0..23 (and -1, no character) act as 0.
inline int tableCharacter(int character)
{
    return character >= 0 && character < kCharacterCount ? character : 0;
}

// The handicap row of a level; levels beyond the table use its last row, negative ones row 0.
const HandicapRow& classicHandicapRow(int level);
const HandicapRow& blazeHandicapRow(int level);

// Chain power by link (entry n-1 is the n-th link).
const uint16_t* classicChainPower();
const uint16_t* blazeChainPower(int character);       // normal play
const uint16_t* blazePhaseChainPower(int character);  // during the Blaze phase

// Piece-shape lists (16 codes each).
const uint32_t* classicShapeList();
const uint32_t* blazeShapeList();
const uint32_t* characterShapeList(int character);

// The computer style byte of a character: style in the low three bits, first think flag on top.
uint8_t characterStyleByte(int character);

// The 24 bytes of the computer parameter row of a style (0 to 2) and level (0 to 9); values
// outside the ranges are clamped.
const uint8_t* comParameterBytes(int style, int level);

} // namespace Nubi::GameMode
