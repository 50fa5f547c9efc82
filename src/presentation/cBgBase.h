#pragma once

#include "graphic/DrawList.h"

class Graphic_if;
class ResTex;

// The stage frame of the 8-player layout (draw layer 110, a work item of the background
// task): for each place a player stands in a frame top, side bars stretched down the field
// and a frame bottom from the 8-player frame sheet. A place nobody plays in stays open: an
// empty frame there would read as a missing player.

namespace Nubi::P8P {

class cBgBase : public DrawList::Obj {
public:
    static constexpr uint8_t kLayer = 110;

    cBgBase(TaskBase* owner, ResTex* frameTexture);

    void draw() override;
    // The three pieces of each place in `places` (bit n: place n) with the frame sheet bound.
    static void drawPieces(Graphic_if& g, uint32_t places = 0xF);
    // The places the match's players stand in (every place without a match).
    static uint32_t occupiedPlaces();

    ResTex* texture;
};

} // namespace Nubi::P8P
