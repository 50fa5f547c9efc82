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
    virtual void drawDigits(Graphic_if& g);
    // The player's count and the shared count as two three-digit numbers on this score's
    // row, each led by its own mark (not drawn by `draw`).
    virtual void drawCounts(Graphic_if& g);
    // The scene's count of games won by a player, and its count of games won by the local
    // side in a row.
    virtual int getPlayerCount(int player) const;
    virtual int getSharedCount() const;
    // The eight digit codes of a score, most significant first: 0 blank, 1..10 the digits
    // 0..9; leading zeros are blank, the last digit always shows; scores past eight digits
    // show 99999999.
    static void digitCodes(uint32_t score, uint8_t out[kDigits]);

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
