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
    void drawDigits(Graphic_if& g);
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
};

} // namespace Nubi::P2P
