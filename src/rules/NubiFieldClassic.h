#pragma once

#include "rules/NubiFieldBase.h"

// The classic rule family's field: classic objects, objects vanish above row 1, landings only
// sound, blobs of a column fall together, garbage accelerates from rest by column, an all
// clear is tested after every drop and pays a score bonus.

namespace Nubi::Field {

class NubiFieldClassic : public NubiFieldBase {
public:
    // The three speeds the classic rule family builds its fields with: the piece fall speed
    // before the player's level is applied (the level-0 speed, 8/256), and the speed and
    // acceleration a loose object starts its fall with. Classic objects start slowly and
    // gather speed (up to the fall cap) instead of dropping at the cap at once, in step with
    // the classic garbage, which accelerates from rest.
    static constexpr float kStartFallSpeed = 0.03125f;
    static constexpr float kObjectFallSpeed = 0.0625f;
    static constexpr float kObjectFallAccel = 0.01171875f;

    NubiFieldClassic(TaskBase* parent, Player::IPlayer* player, int visibleWidth, int visibleHeight,
                     float startFallSpeed = kStartFallSpeed, float objectFallSpeedStart = kObjectFallSpeed,
                     float objectFallAccelStart = kObjectFallAccel)
        : NubiFieldBase(parent, player, visibleWidth, visibleHeight)
    {
        fallSpeed = startFallSpeed;
        objectFallSpeed = objectFallSpeedStart;
        objectFallAccel = objectFallAccelStart;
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
