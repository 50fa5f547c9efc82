#pragma once

#include "graphic/DrawList.h"

#include <cstdint>

class Graphic_if;

// A player's score as eight digits under the field (draw-list layer 55).

namespace Nubi::P2P {

class NubiField2P;

class Score2P : public DrawList::Obj {
public:
    static constexpr int kLayer = 55;
    static constexpr int kDigits = 8;

    explicit Score2P(NubiField2P* owner);

    void draw() override;
    // The eight codes of the player's score counter, most significant first: 0 blank, 1..10
    // the digits 0..9, 11 the multiplication sign of a link's formula.
    virtual void drawDigits(Graphic_if& g);
    // The player's count and the shared count as two three-digit numbers on this score's
    // row, each led by its own mark (not drawn by `draw`).
    virtual void drawCounts(Graphic_if& g);
    // The scene's count of games won by a player, and its count of games won by the local
    // side in a row.
    virtual int getPlayerCount(int player) const;
    virtual int getSharedCount() const;

    NubiField2P* owner;
    float baseX;
    float baseY = 725.0f;
    float advance = 40.0f;
    int row;
    // Per digit: a signed 4-bit x step (low nibble) and y step (high nibble).
    uint8_t digitOffsets[kDigits] = {};
    // Added to the player's and to the shared count by `drawCounts`.
    int addends[2] = {};
};

} // namespace Nubi::P2P
