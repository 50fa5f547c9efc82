#pragma once

#include "graphic/DrawList.h"

class Graphic_if;
struct NextPiece;

// A player's next three pieces beside the field (draw-list layer 100), inside a framed
// window, each with a dark drop shadow; when the queue advances every piece slides one slot
// up and grows, and the first one leaves upwards.

namespace Nubi::P2P {

class NubiField2P;

// The places and sizes of a next-piece window's queue: the four slot points by the parity of
// the display position, the slot scales in percent (the slot before piece 0 first), the cell
// size, the drop shadow and the depth the pieces are drawn at.
struct NextLayout {
    float slots[2][4][2];
    float scales[4];
    float cellWidth, cellHeight;
    float shadowOffset, shadowAlpha;
    int depth;
};

class NextNubi2P : public DrawList::Obj {
public:
    static constexpr int kLayer = 100;
    static constexpr int kCount = 3;
    static const NextLayout kLayout;

    struct Placement {
        float x, y, scale;
    };

    explicit NextNubi2P(NubiField2P* owner, const NextLayout& layout = kLayout);

    void draw() override;
    void setOffset(float x, float y) { offsetX = x, offsetY = y; }
    // Where piece i stands at shift progress b (x before the decoration offset), for a piece
    // of blobCountClass blobs on a field of a display position.
    static Placement placement(int i, float b, int displayPosition, int blobCountClass, float offsetX = 0.0f,
                               float offsetY = 0.0f, const NextLayout& layout = kLayout);

    NubiField2P* owner;
    const NextLayout& layout;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int depth;

protected:
    // The back of the window (which marks where the pieces show) or its front.
    virtual void drawWindowPart(Graphic_if& g, bool back);

private:
    void drawQueue(Graphic_if& g);
    void drawPiece(Graphic_if& g, const NextPiece& piece, float x, float y, float scale);
};

} // namespace Nubi::P2P
