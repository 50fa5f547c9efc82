#pragma once

#include "rules/FieldCell.h"

#include <cstdint>

// What a field object asks of the field it lies in. The playfield implements it; the
// objects never reach the field any other way, so they can be driven by a small stand-in.

namespace Nubi::Effect { class Base; }
namespace Nubi::Player { class IPlayer; }

namespace Nubi::Field {

class IObjField {
public:
    virtual ~IObjField() = default;

    // Ticks advance by this factor (1.0 in play, negative while play runs backwards).
    virtual float getSpeedFactor() = 0;
    virtual int getStoredWidth() = 0;
    virtual int getStoredHeight() = 0;
    // The hidden-row limit: objects landing in a row above it vanish.
    virtual int getTopRow() = 0;
    // The cell of a column and row; null outside the grid.
    virtual FieldCell* cellAt(int column, int row) = 0;

    // Detach an object from its cell (only when the cell holds it).
    virtual void removeFromCell(Obj::NubiObjBase* object) = 0;
    // Register an object in the cell of its position (falling objects through the fall placement).
    virtual void placeObject(Obj::NubiObjBase* object) = 0;
    // Write an object into the cell of its y.
    virtual void settleObject(Obj::NubiObjBase* object) = 0;
    virtual void updateLinks(Obj::NubiObjBase* object) = 0;
    virtual void removeLinks(Obj::NubiObjBase* object) = 0;
    // The landing test of a falling object.
    virtual bool isSupported(Obj::NubiObjBase* object) = 0;
    // Take an object out of the field and delete it unless it is persistent.
    virtual void deleteObject(Obj::NubiObjBase* object) = 0;
    // Create an object of a kind in a cell in a state (replacing what was there).
    virtual Obj::NubiObjBase* setCell(int column, int row, int kind, int state) = 0;
    virtual void addToDrawList(Obj::NubiObjBase* object) = 0;

    // The landing reaction: press the column and play the landing sound.
    virtual void landingReaction(int column, int row, float size, int sound) = 0;
    // Fall speed and acceleration a falling object starts with.
    virtual float initialFallSpeed() = 0;
    virtual float initialFallAccel() = 0;
    // A number below n from the player's seeded source.
    virtual int random(int n) = 0;
    // The erase effect of an object.
    virtual void raisePop(Obj::NubiObjBase* object) = 0;
    // The squeeze of a resting object by the objects stacked on it.
    virtual void stackSqueeze(Obj::NubiObjBase* object) = 0;
    // The resting alignment: x from the column, y on what lies below.
    virtual float computeLandingY(Obj::NubiObjBase* object) = 0;
    // Count one garbage blob in play this tick.
    virtual void countStep() = 0;
    // The classic garbage sprite of this tick.
    virtual int getIdleSprite() = 0;
    virtual void startDamageShake(int amount) = 0;
    virtual void setColumnShake(int column, int amplitude) = 0;
    // Play a sound-effect table entry through the voice gate.
    virtual int playVoice(int index) = 0;
    // The x at which a row is drawn (rows slide while the field moves).
    virtual float getRowOffset(int row) = 0;
    // Which resting animation colour blobs use: 0 squash, 1 two-way squash.
    virtual int restingAnimSelector() = 0;
    // The rule flags of the owning player's rule record.
    virtual uint32_t ruleFlags() = 0;
    // The owning player (null in tools).
    virtual Player::IPlayer* getPlayer() = 0;
    // The slot effects are raised for.
    virtual int playerSlot() = 0;
    // The match's effect dispatcher (null when none).
    virtual Effect::Base* effects() = 0;
    // The player's pad vibration request (the input service ignores it on this platform).
    virtual void requestVibration(int pattern) = 0;
};

} // namespace Nubi::Field
