#pragma once

#include "graphic/DrawList.h"

class Graphic_if;
class ResTex;

// The stage frame of the 8-player layout (draw layer 110, a work item of the background
// task): for each of the four places a frame top, side bars stretched down the field and a
// frame bottom from the 8-player frame sheet, whoever stands there; the stage is one frame.

namespace Nubi::P8P {

class cBgBase : public DrawList::Obj {
public:
    static constexpr uint8_t kLayer = 110;

    cBgBase(TaskBase* owner, ResTex* frameTexture);

    void draw() override;
    // The three pieces of each place in `places` (bit n: place n) with the frame sheet bound.
    static void drawPieces(Graphic_if& g, uint32_t places = 0xF);

    ResTex* texture;
};

} // namespace Nubi::P8P
