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
    // A part of the window: where it stands (field pixels, before the decoration offset) and
    // where it is cut from the window sheet.
    struct WindowRect {
        float x, y, u, v, width, height;
    };
    // The rim of the window's front around the opening the pieces show through (the "NEXT"
    // band on top is taller).
    static constexpr float kWindowRim = 10.0f;
    static constexpr float kWindowBand = 36.0f;
    // By side (0 a field on the left, 1 on the right), the back then the front.
    static const WindowRect kWindowParts[2][2];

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

    // The back (which clips the pieces) or the front (which frames them) of the window of a
    // field at a display position.
    static WindowRect windowRect(int displayPosition, bool back);

protected:
    // The back of the window (which marks where the pieces show) or its front.
    virtual void drawWindowPart(Graphic_if& g, bool back);

private:
    void drawQueue(Graphic_if& g);
    void drawPiece(Graphic_if& g, const NextPiece& piece, float x, float y, float scale);
};

} // namespace Nubi::P2P
