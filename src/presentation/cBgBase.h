#pragma once

#include "graphic/DrawList.h"

class Graphic_if;
class ResTex;

// The stage frame of the 8-player layout (draw layer 110, a work item of the background
// task): for each of the four places a frame top, side bars stretched down the field and a
// frame bottom from the 8-player frame sheet.

namespace Nubi::P8P {

class cBgBase : public DrawList::Obj {
public:
    static constexpr uint8_t kLayer = 110;

    cBgBase(TaskBase* owner, ResTex* frameTexture);

    void draw() override;
    // The twelve pieces with the frame sheet bound.
    static void drawPieces(Graphic_if& g);

    ResTex* texture;
};

} // namespace Nubi::P8P
