#pragma once

#include "graphic/DrawList.h"

class Graphic_if;
struct NextPiece;

// A player's next three pieces beside the field (draw-list layer 100), inside a framed
// window, each with a dark drop shadow; when the queue advances every piece slides one slot
// up and grows, and the first one leaves upwards.

namespace Nubi::P2P {

class NubiField2P;

class NextNubi2P : public DrawList::Obj {
public:
    static constexpr int kLayer = 100;
    static constexpr int kCount = 3;

    struct Placement {
        float x, y, scale;
    };

    explicit NextNubi2P(NubiField2P* owner);

    void draw() override;
    void setOffset(float x, float y) { offsetX = x, offsetY = y; }
    // Where piece i stands at shift progress b (x before the decoration offset), for a piece
    // of blobCountClass blobs on a field of a display position.
    static Placement placement(int i, float b, int displayPosition, int blobCountClass, float offsetX = 0.0f,
                               float offsetY = 0.0f);

    NubiField2P* owner;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int depth = -5;

private:
    void drawQueue(Graphic_if& g);
    void drawPiece(Graphic_if& g, const NextPiece& piece, float x, float y, float scale);
    void drawWindowPart(Graphic_if& g, bool back);
};

} // namespace Nubi::P2P
