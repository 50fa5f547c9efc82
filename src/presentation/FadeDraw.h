#pragma once

#include "graphic/DrawList.h"

#include <cstdint>

// A full-screen fade overlay of the match: a flat rectangle over the whole display in a
// 15-bit colour at a level 0 to 255. The effect dispatcher owns two of them; levels below
// 8 draw nothing.

namespace Nubi::P2P {

class FadeDraw : public DrawList::Obj {
public:
    static constexpr uint8_t kStartLayer = 10;
    static constexpr uint8_t kLowestShownLevel = 8;

    // An overlay of a task for a view byte: black, level 0, layer 10. It takes its place in
    // the program-wide pair.
    FadeDraw(TaskBase* owner, uint8_t view, int index);
    // Leaves the program-wide pair.
    ~FadeDraw() override;

    void draw() override;

    uint16_t color555 = 0;
    uint8_t level = 0;
    int index;
};

// The two overlays of the living dispatcher (null when none).
extern FadeDraw* fadeDraws[2];

} // namespace Nubi::P2P
