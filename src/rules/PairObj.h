#pragma once

#include "rules/NubiObjBase.h"

// A blob of the piece a player steers. The piece operator owns four of them; a blob is never
// stored in a cell and never deleted by the field. It carries the blob's position, colour and
// sprite, the landing height the field predicts for it, and two sprite animations: the glint
// the operator starts and the blink of the axis blob.

namespace Nubi::Obj {

class PairObj : public NubiObjBase {
public:
    static constexpr int kGlintFrames = 24;

    explicit PairObj(Field::IObjField* field);

    bool canConnect() override { return isResting(); }
    bool isVisible() override { return false; }
    bool isPersistent() override { return true; }
    bool isFieldPiece() override { return false; }

    virtual void rememberCell();
    virtual void setLandingY(float y) { landingY = y; }
    // Where the landing preview last laid this blob down (field y), or -1 while it has no
    // place: what the drop guide shows. Only the presentation reads it; the hard drop keeps
    // its own landing height, so a guide switched on or off never changes a match.
    void setGuideY(float y) { guideY = y; }
    float getGuideY() const { return guideY; }
    virtual bool isMoveOk() const { return moveOk != 0; }
    // Start a blob of a kind at a piece position, falling.
    virtual void place(int newKind, float x, float y);
    virtual void startGlint();
    // Once a frame: the glint's next image, or the axis blob's blink.
    virtual void animateSprite(bool isAxis);
    virtual void setMoveOk(bool ok) { moveOk = ok ? 1 : 0; }
    virtual void resetGlint();
    virtual bool isGlinting() const { return glintActive && !glintDone; }
    virtual bool isGlintDone() const { return glintDone != 0; }
    float getLandingY() override { return landingY; }
    virtual int getPrevRow() const { return prevRow; }
    virtual int getPrevColumn() const { return prevColumn; }
    virtual void finishGlint() { glintDone = 1; }
    virtual void setKind(int newKind);
    virtual void setGlintFrame(int n);
    virtual int getGlintFrame() const { return glintFrame; }

    int8_t prevColumn = 0;
    int8_t prevRow = 0;
    uint8_t glintActive = 0;
    uint8_t glintDone = 0;
    int32_t glintFrame = 0;
    float landingY = -1.0f;
    float guideY = -1.0f;
    int32_t moveOk = 1;
};

// The sprite offset of the piece glint at a frame: 0, 23 or 24, or -1 at its end.
int pairGlintOffset(int frame);

} // namespace Nubi::Obj
