#pragma once

#include "graphic/DrawList.h"

#include <cstdint>

class Graphic_if;
class ResTex;

// The background of one field (draw-list layer 90): the character's field picture, its
// bevel and pulse, the decoration panel and the six pieces of the field frame. It also
// lays the depth mask that keeps the pieces inside the field.

namespace Nubi::P2P {

class NubiField2P;

class FieldBg2P : public DrawList::Obj {
public:
    static constexpr int kLayer = 90;

    explicit FieldBg2P(NubiField2P* owner);

    void draw() override;
    // The flat picture covers the field rectangle opaquely (an opaque image in full colour):
    // the stage background and whatever else lies under the field is left out there.
    void promiseCovers() override;
    void setFlipX(bool on) { flipX = on ? 1 : 0; }
    void setFlipY(bool on) { flipY = on ? 1 : 0; }
    void setShowFrame(bool on) { showFrame = on ? 1 : 0; }
    void setPulseColour(uint16_t colour) { pulseColour = colour; }
    void setPulse(bool on) { pulseOn = on ? 1 : 0; }
    // Draw the picture, its bevel and the depth mask bent along the field's row offsets.
    void setWarp(bool on) { warp = on ? 1 : 0; }
    // Mark the field rectangle in the depth buffer at depth z (the pieces then show only
    // inside it).
    void drawMask(float z);
    // Cut the drawing that follows to the field rectangle with the renderer's scissor, which
    // costs no fill; only an upright, unbent field can be (false then, and nothing is cut:
    // the depth mask does it). setScissorFull ends it.
    bool clipToField();
    void drawImage(Graphic_if& g);
    // The picture as one flat quad with its pulse and bevel (the warp aside).
    void drawFlatImage(Graphic_if& g);
    void drawBevel(Graphic_if& g);
    // The picture as a strip of 37 rows, each row moved sideways to its warp x.
    void drawWarpedImage(Graphic_if& g);
    // The bevel of the warped picture: its side bars follow the warp x of every row.
    void drawWarpedBevel(Graphic_if& g);
    // Fill warp x from the field's row offsets: the visible rows 3 to 14 give every third
    // row, the two rows between lie a third and two thirds of the way, the last three repeat
    // the last. Rows without a field stay at 0.
    void refreshWarp();
    void drawFrame(Graphic_if& g);
    // The six pieces of the field frame from `texture` (none: nothing), mirrored for an odd
    // display position.
    void drawFramePieces(Graphic_if& g, ResTex* texture);
    void drawDecoration(Graphic_if& g);
    void drawPulse(Graphic_if& g, float x, float y, float width, float height);
    // Bevel level 0..6 from the field's turn angle.
    static int getBevelLevel(uint16_t angle);
    // Whether the field shows its back at a turn angle.
    static bool showsBack(uint16_t angle);

    NubiField2P* owner;
    uint16_t colour = 0x7FFF;
    uint8_t flipX = 0;
    uint8_t flipY = 0;
    uint8_t warp = 0;
    uint8_t showFrame = 1;
    uint8_t pulseOn = 0;
    uint16_t pulseColour = 0x7FFF;
    float pulseLevel = 0.0f;
    float pulseStep = 1.0f / 3.0f;
    float drawCounter = 0.0f;
    static constexpr int kWarpRows = 37;
    float warpX[kWarpRows] = {};

private:
    // The 37-row strip of the field's size at depth z, each row from warp x to warp x plus
    // the width; with texture coordinates when `textured`.
    void emitWarpStrip(Graphic_if& g, float z, bool textured);
    // A bevel bar of the warped picture: 2 pixels wide along warp x plus `dx`.
    void emitWarpBar(Graphic_if& g, float dx);
};

// Colour of the next vertices from a 15-bit colour (5 bits a channel, red lowest).
void setColour555(Graphic_if& g, uint16_t rgb555);

} // namespace Nubi::P2P
