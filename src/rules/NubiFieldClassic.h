#pragma once

#include "rules/NubiFieldBase.h"

// The classic rule family's field: classic objects, objects vanish above row 1, landings only
// sound, blobs of a column fall together, garbage accelerates from rest by column, an all
// clear is tested after every drop and pays a score bonus.

namespace Nubi::Field {

class NubiFieldClassic : public NubiFieldBase {
public:
    NubiFieldClassic(TaskBase* parent, Player::IPlayer* player, int visibleWidth, int visibleHeight)
        : NubiFieldBase(parent, player, visibleWidth, visibleHeight)
    {
    }

    Obj::NubiObjBase* createObject(int column, int row, int kind) override;
    int getTopRow() override { return 1; }
    bool isSupported(Obj::NubiObjBase* object) override;
    Obj::NubiObjBase* addPieceBlob(Obj::NubiObjBase* blob) override;
    void landingReaction(int column, int row, float size, int sound) override;
    float getSizeScale() override { return 0.0f; }
    void placeFalling(Obj::NubiObjBase* object, bool settle) override { placeFallingTop(object, settle); }
    Obj::NubiObjBase* createGarbageBlob(int column, int kind, int sound, int damage, int index) override;
    void scoreChain() override;
    void allClear() override;
    int chainVoiceIndex(int kind) override;

protected:
    void chainAllClearCheck() override;
};

} // namespace Nubi::Field
