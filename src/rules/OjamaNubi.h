#pragma once

#include "rules/NubiObjBase.h"

// The garbage family: garbage blobs (with the quarters of big garbage), the classic field's
// garbage, hard garbage and hard colours. They are erased beside erased groups, shake the
// field when they land with fall power, and leave streaks while they fall hard.

namespace Nubi::Obj {

class OjamaBase : public NubiObjBase {
public:
    OjamaBase(Field::IObjField* field, int column, int row, int kind);

    bool isOjama() override { return true; }
    void setFallPower(int power) override { fallPower = power; }
    void setCountOnErase(bool on) override { countOnErase = on ? 1 : 0; }
    void onEnterLand() override;
    void updateFall() override;
    void onFallStart() override { streakRecorded = 0; }

    int32_t fallPower = 0;
    uint8_t countOnErase = 0;
    uint8_t popOnErase = 0;
    uint8_t dropEffectShown = 0;
    uint8_t streakRecorded = 0;  // the first streak position of this fall is taken

protected:
    // The garbage family's landing: as the base (with `rewindTimer` when rewinding), then the
    // impact of the fall power and the drop effect, also when the blob vanished.
    void enterGarbageLand(int extraRows);
    // Record one erased blob of this kind in the player's score.
    void countErasedBlob();
    // Fall streaks beside a heavy falling blob, each time it has fallen half a cell.
    void fallStreaks();
};

// Garbage of the base and Blaze fields; four of them join into a 2 x 2 block.
class OjamaNubi : public OjamaBase {
public:
    OjamaNubi(Field::IObjField* field, int column, int row);

    bool update() override;
    void onEnterFall() override;
    void onEnterErase() override;
    void updateErase() override;
    void rewindErase() override;
    void joinBig(int type) override;
    int getJoinType() override { return joinType; }
    void splitBig() override;

    int32_t joinType = 0;

private:
    // Back to a plain 1 x 1 garbage blob.
    void makePlain();
};

// Garbage of the classic field: no bounce, the field's idle sprite at rest, and a blinking
// fade when erased.
class OjamaNubiClassic : public OjamaBase {
public:
    OjamaNubiClassic(Field::IObjField* field, int column, int row);

    void onEnterRest() override;
    void updateRest() override;
    void onEnterLand() override { enterGarbageLand(1); }
    void updateLand() override { setState(kStateRest); }
    void onEnterErase() override;
    void updateErase() override;
    int framesToErase() override;
    int framesToSettle() override { return 1; }
};

// Hard garbage: one hit turns it into garbage, two hits destroy it.
class HardOjama : public OjamaBase {
public:
    HardOjama(Field::IObjField* field, int column, int row);

    void setState(int32_t newState) override;
    void onEnterErase() override;
    void updateErase() override;

    int32_t hits = 0;
};

// A hard colour blob: erased beside a group, it turns into the colour blob it hides.
class NubiHardColor : public OjamaBase {
public:
    NubiHardColor(Field::IObjField* field, int column, int row, int kind);

    void updateLand() override { setState(kStateRest); }
    void onEnterErase() override;
    void updateErase() override;

    int32_t plainColour;
};

} // namespace Nubi::Obj
