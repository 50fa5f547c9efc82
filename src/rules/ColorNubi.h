#pragma once

#include "rules/NubiObjBase.h"

// The colour blobs of the three field classes.

namespace Nubi::Obj {

// A colour blob (kinds 1 to 5) of the base field.
class ColorNubi : public NubiObjBase {
public:
    ColorNubi(Field::IObjField* field, int column, int row, int kind);
    // Only a resting blob that is not link-locked takes part in groups.
    bool canConnect() override { return resting != 0 && (linkLock & 0xFFFF) == 0; }
};

// The Blaze field's colour blob: a smaller landing effect.
class ColorNubiBlaze : public ColorNubi {
public:
    ColorNubiBlaze(Field::IObjField* field, int column, int row, int kind) : ColorNubi(field, column, row, kind) {}
    void onEnterLand() override { enterLand(0.25f, 16.0f); }
};

// The classic field's colour blob: plain at rest, a 23-tick landing sequence after which it
// is placed and linked, and a blinking erasure that ends in a pop.
class ColorNubiClassic : public ColorNubi {
public:
    static constexpr int kGlintSequence = 21;

    ColorNubiClassic(Field::IObjField* field, int column, int row, int kind);
    void onEnterLand() override;
    void updateLand() override;
    void onEnterErase() override;
    void updateErase() override;
    int framesToErase() override;
    int framesToSettle() override;
    virtual void setAnimTime(float t) { animTime = t; }
    virtual void setAnimSequence(int n) { animSequence = n; }

    int32_t animSequence;
};

// The sprite offset of a classic landing or glint sequence at a tick: 0, 23 or 24, or -1 at
// the sequence's end.
int classicSequenceOffset(int sequence, int tick);

} // namespace Nubi::Obj
