#pragma once

#include "graphic/DrawList.h"

#include <cstdint>

class Graphic_if;
class ResTex;

// The drawn "+N" of the Blaze time bonus: a plus sign, the seconds added (two digits from ten
// seconds on) and a mark that tells whole seconds from a fraction, on draw-list layer 20.

namespace Nubi::P2P {

class BlazeTimeAddEffNumDraw : public DrawList::Obj {
public:
    static constexpr uint8_t kLayer = 20;
    static constexpr float kRise = 96.0f;

    // The number of `frames` added (a work item of `owner`) on a screen side, rising from
    // (x, y).
    BlazeTimeAddEffNumDraw(TaskBase* owner, uint8_t screenSide, int frames, float x, float y, ResTex* texture);

    void draw() override;
    // The glyphs at the pushed transform (the texture bound).
    void drawGlyphs(Graphic_if& g) const;

    int frames;
    float x, y;
    ResTex* texture;
    float rise = kRise;
};

} // namespace Nubi::P2P
