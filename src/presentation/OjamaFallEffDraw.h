#pragma once

#include "graphic/DrawList.h"

#include <cstdint>

class ResTex;

// The picture of one garbage streak: a cell of the effect sheet's streak strip, drawn
// additively in field pixels under the field's transform, scaled down to two thirds of the
// field view's extra scale.

namespace Nubi::P2P {

class NubiField2P;

class OjamaFallEffDraw : public DrawList::Obj {
public:
    static constexpr uint8_t kLayer = 59;
    static constexpr int kCells = 8;

    OjamaFallEffDraw(TaskBase* owner, NubiField2P* view, ResTex* texture);

    // Show cell n of the strip (0 to 7; others are held at the ends).
    void setCell(int n);
    void draw() override;

    NubiField2P* view;
    ResTex* texture;
    float x = 0.0f, y = 0.0f;
    float sizeScale = 1.0f;
    float alpha = 1.0f;
    float u = 0.0f, v = 640.0f, w = 128.0f, h = 128.0f;
    float pivotX = 64.0f, pivotY = 64.0f;
};

} // namespace Nubi::P2P
