#pragma once

#include "graphic/DrawList.h"

#include <cstdint>

// The drop trail's picture: a vertical streak of translucent copies of the piece's trail cell
// between the row a quick drop started at and the piece, each copy sliding down into the
// piece while it fades.

namespace Nubi::P2P {

class NubiField2P;

class NubiFallEffDraw : public DrawList::Obj {
public:
    static constexpr int kEntries = 38;
    static constexpr int kMaxLength = 37;
    static constexpr uint8_t kLayer = 60;

    struct Entry {
        uint8_t life = 0;
        uint8_t alpha = 0;
        float slideStep = 0.0f;
        float offset = 0.0f;
        float baseY = 0.0f;
    };

    NubiFallEffDraw(TaskBase* owner, NubiField2P* view);

    // Lay the copies out for a drop of a colour kind at a cell position from a start row,
    // fading over a number of frames. A drop of less than half a row, or no fade frames,
    // leaves the streak inactive.
    void fill(int colourKind, float column, float row, float startRow, int fadeFrames);
    void draw() override;

    // The colour of a piece kind: the eye and glint kinds take their base colour.
    static int colourOf(int kind);

    Entry entries[kEntries];
    int count = 0;
    NubiField2P* view;
    int colourKind = 0;
    uint8_t active = 0;
    float x = 0.0f;
};

} // namespace Nubi::P2P
