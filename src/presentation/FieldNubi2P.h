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

    // One cell's shape: brightness of the flag pulse and its vertices (x, y, u, v; y down).
    // The single quad uses four (top-left, top-right, bottom-left, bottom-right); the
    // three-slice form of the Blaze rule eight, a top and a bottom vertex for each of four
    // columns left to right (top 0, bottom 0, top 1, ..., bottom 3).
    struct Record {
        float brightness;
        float x[8], y[8], u[8], v[8];
    };

    // What places one object's three-slice record: its position, offset and second scale
    // (cells), its skin cell (texels) with the animation shift, the cell size on screen and
    // the column's offsets (cells).
    struct SliceInput {
        float x, y, offsetX, offsetY, scaleX, scaleY;
        float cellU, cellV, cellWidth, cellHeight, animation;
        float cw, ch;
        float xOffset, yOffset;
    };
    // The three-slice record before its links: four columns a third of the drawn width apart.
    static void buildSliceBase(Record& r, const SliceInput& in);
    // A link to the right neighbour, whose left edge, top and bottom are given (pixels): the
    // last column meets it halfway and the third column follows half its excess; `below`
    // (with the down link) takes the new bottoms of columns 2 and 3 as its tops.
    static void sliceLinkRight(Record& r, float sliceWidth, float nLeft, float nTop, float nBottom, Record* below);
    // A link to the left neighbour's record: the first column takes its last column, the
    // second follows half the excess; `below` takes the new bottoms of columns 0 and 1.
    static void sliceLinkLeft(Record& r, float sliceWidth, const Record& left, Record* below);

    explicit FieldNubi2P(NubiField2P* owner);

    void draw() override;
    void setGuide(bool on) { guideOn = on ? 1 : 0; }
    Record* getSharedRecord(int cellIndex);

    // Whether a side link stays between two blobs whose tops differ by dy cells (the link
    // breaks when the neighbour sits a whole tolerance or more higher or lower).
    static bool keepsSideLink(float dy, float tolerance) { return dy >= -tolerance && dy < tolerance; }
    // How far (texels) the drawing of a linkable object moves along its animated strip: its
    // sprite `base` before the link mask, `cell` after. Frames from 164 on step by the big
    // step, but only while the linked cell stays among them: a mask that carries the cell
    // into the hard garbage and wall cells (175 on), which have no strip, keeps it still.
    static float animationStep(int base, int cell, float smallStep, float bigStep);
    // Whole seconds shown for a remaining Blaze time in frames, and whether it pulses.
    static int blazeSeconds(uint32_t frames);
    static bool blazeTimePulses(uint32_t frames) { return frames < 361; }
    // The flag pulse's brightness at a frame.
    static float pulseAt(uint32_t frame);

    // A field object's drop shadow: its shadow cell moved half its trail right and down
    // from where the object shows. The trail is the object's fall fade (cells): 1 when a
    // fall starts, shrinking to 0 once a plainly resting blob has settled, so the shadow
    // slides back under it. False (nothing drawn) without a trail or for an object with
    // alpha 0.
    struct TrailInput {
        float trail;
        uint8_t alpha;
        float x, y, offsetX, offsetY, scaleX, scaleY;
        float columnOffset;
        float cw, ch;
    };
    struct TrailQuad {
        float x, y, width, height;
    };
    static bool dropTrailQuad(const TrailInput& in, TrailQuad& out);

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
    // The column pass: single quads under the classic rule, three-slice records under Blaze.
    void drawColumns(Graphic_if& g, Field::NubiFieldBase& field, bool sliced);
    // The skin cell of an object with its animation shift and the links it keeps; false when
    // the cell is outside the table.
    bool resolveCell(Field::NubiFieldBase& field, ::Nubi::Obj::NubiObjBase& o, int column, float yOffset,
                     const SpriteCell*& cell, float& animation, uint8_t& mask, bool& links) const;
    void buildQuadRecord(Field::NubiFieldBase& field, ::Nubi::Obj::NubiObjBase& o, int column, float xOffset, float yOffset);
    void buildSliceRecord(Field::NubiFieldBase& field, ::Nubi::Obj::NubiObjBase& o, int column, float xOffset, float yOffset);
    void drawRecords(Graphic_if& g, bool sliced);
    void drawFallingPiece(Graphic_if& g, Field::NubiFieldBase& field, bool shadow);
    // The drop shadows of every listed object of the field (guide on).
    void drawDropTrails(Graphic_if& g, Field::NubiFieldBase& field);
    // The drop-guide marks under the falling piece (the player's option or a lesson).
    void drawGuideMarks(Graphic_if& g, Field::NubiFieldBase& field, Operate::NubiOperateBase& op);
    // The classic piece blob by blob (and the shadow under either rule).
    void drawPieceBlobs(Graphic_if& g, Field::NubiFieldBase& field, Operate::NubiOperateBase& op, bool shadow);
    // The Blaze piece whole, from its code.
    void drawPieceShape(Graphic_if& g, Field::NubiFieldBase& field, Operate::NubiOperateBase& op);
    void drawMarks(Graphic_if& g, Field::NubiFieldBase& field);
    void drawFreeObjects(Graphic_if& g, Field::NubiFieldBase& field);

    Record* drawList_[kRecords] = {};
    int drawCount_ = 0;
};

} // namespace Nubi::P2P
