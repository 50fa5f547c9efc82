#pragma once

#include "graphic/DrawList.h"
#include "presentation/PieceCells.h"

#include <cstdint>

class Graphic_if;
namespace Nubi::Obj { class NubiObjBase; }
namespace Nubi::Field { class NubiFieldBase; }
namespace Nubi::Operate { class NubiOperateBase; }

// Everything that lies in one player's field (draw-list layer 59): the settled and falling
// blobs of every column with their links to same-coloured neighbours, the falling piece with
// its drop guide and shadow, the loss marks (or the Blaze time) and the free objects. It
// reads the rules engine's field each frame and keeps only animation counters of its own.

namespace Nubi::P2P {

class NubiField2P;

// The loss-mark animation: thirteen steps of a cell, a duration and a mirror flag.
struct LossMarkSequence {
    static constexpr int kSteps = 13;
    struct Step {
        int cell;
        int frames;
        bool mirrored;
    };
    static const Step kTable[kSteps];
    // Advance by a number of frames (the match's speed factor per drawn frame).
    void advance(float frames);
    const Step& current() const { return kTable[step]; }

    float timer = 0.0f;
    int step = 0;
};

class FieldNubi2P : public DrawList::Obj {
public:
    static constexpr int kLayer = 59;
    static constexpr int kRecords = 264;

    // One cell's quad: brightness of the flag pulse and four corners (x, y, u, v; y down).
    struct Record {
        float brightness;
        float x[4], y[4], u[4], v[4];
    };

    explicit FieldNubi2P(NubiField2P* owner);

    void draw() override;
    void setGuide(bool on) { guideOn = on ? 1 : 0; }
    Record* getSharedRecord(int cellIndex);

    // Whether a side link stays between two blobs whose tops differ by dy cells (the link
    // breaks when the neighbour sits a whole tolerance or more higher or lower).
    static bool keepsSideLink(float dy, float tolerance) { return dy >= -tolerance && dy < tolerance; }
    // Whole seconds shown for a remaining Blaze time in frames, and whether it pulses.
    static int blazeSeconds(uint32_t frames);
    static bool blazeTimePulses(uint32_t frames) { return frames < 361; }
    // The flag pulse's brightness at a frame.
    static float pulseAt(uint32_t frame);

    NubiField2P* owner;
    uint8_t guideOn = 0;
    uint8_t linksOn = 1;
    uint32_t drawCounter = 0;
    uint32_t frame = 0;
    float pulse = 0.0f;
    LossMarkSequence marks;
    float smallFrameStep = 0.0f;
    float bigFrameStep = 0.0f;
    // Quads drawn by the last column pass (for tests and the benchmark).
    int recordsDrawn = 0;

protected:
    // Whether the pieces draw this frame; when so, the field's transform is pushed.
    virtual bool beginDraw();

private:
    void updateFrame();
    void drawColumnsQuad(Graphic_if& g, Field::NubiFieldBase& field);
    void buildQuadRecord(Field::NubiFieldBase& field, ::Nubi::Obj::NubiObjBase& o, int column, float xOffset, float yOffset);
    void drawQuadRecords(Graphic_if& g);
    void drawFallingPiece(Graphic_if& g, Field::NubiFieldBase& field, bool shadow);
    void drawPieceBlobs(Graphic_if& g, Field::NubiFieldBase& field, Operate::NubiOperateBase& op, bool shadow);
    void drawMarks(Graphic_if& g, Field::NubiFieldBase& field);
    void drawFreeObjects(Graphic_if& g, Field::NubiFieldBase& field);

    Record* drawList_[kRecords] = {};
    int drawCount_ = 0;
};

} // namespace Nubi::P2P
