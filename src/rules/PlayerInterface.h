#pragma once

#include "rules/AttackHistory.h"
#include "rules/RuleRecord.h"

#include <cstdint>

// What the rules engine asks of a player and of its field. The player with its phase
// machine and the field with its state machine are built elsewhere; the score, gauges,
// next queue and projectiles reach them only through these two interfaces.

class TaskBase;

namespace Nubi::Score { class IBase; }
namespace Nubi::OjamaGauge { class NubiOjamaGaugeBase; }
namespace Nubi::Fire { struct AttackRecord; }
namespace Nubi::Next { class IBase; }
namespace Nubi::Obj { class PairObj; class NubiObjPool; }
namespace Nubi::ChainSeed { class NubiChainSeedBase; }
namespace Nubi { class BlazeGauge; }
namespace Nubi::Think { class IThink; }
namespace Nubi::ChainSimulate { class NubiChainSimulateBase; class Entertainment; }

namespace Nubi::Operate {

// The piece operator of a player as its field drives it: while a new piece waits the field
// buffers input, hands the piece in, steps it every tick and takes its blobs when it locks.
class IOperator {
public:
    virtual ~IOperator() = default;
    // One tick of the spawn wait.
    virtual void bufferInput() = 0;
    // The next queue's current piece enters the field.
    virtual void newPiece() = 0;
    // One tick of the falling piece; true in the tick it locked (its blobs are in the field).
    virtual bool step() = 0;
    virtual bool isActive() const = 0;
    virtual void setActive(bool on) = 0;
    virtual int getPieceCount() const = 0;
    // Blob 0 to 3 of the current piece (null past the count).
    virtual Obj::PairObj* getPiece(int index) = 0;
    // Rotation state 0 to 3.
    virtual int getRotation() const = 0;
    // Play goes on after a pause: what was pressed while play stood still (the press that
    // closed the pause menu among it) is not taken as a new press.
    virtual void resume() = 0;
};

} // namespace Nubi::Operate

namespace Nubi::Field {

// The part of a field another player's tick reads (see IAttackField::sharedStateAsOf).
struct SharedFieldState {
    bool offsetFlag = false;
    int lastChain = 0;
};

// The field operations that score and projectiles call.
class IAttackField {
public:
    virtual ~IAttackField() = default;
    // The factor on erase points under the erase-factor rule.
    virtual uint8_t getEraseFactor() = 0;
    // The value of the field handed to the hit effect of a projectile launched from it.
    virtual int32_t currentValue() = 0;
    // Which gauge (0 or 1) an attack from this field wants at the player of a slot.
    virtual int gaugeChoiceFor(int targetSlot) = 0;
    // The flag this field hands to its attacks (recorded in the target's history).
    virtual uint8_t attackFlag() = 0;
    // The chain number of the field's current chain.
    virtual int chainNumber() = 0;
    // An attack of a kind left for a slot (fromLanding: launched where an offset landed).
    virtual void onAttackSent(int targetSlot, int kind, uint32_t flightFrames, bool fromLanding) = 0;
    // An attack of a kind is about to land on this field.
    virtual void onAttackArriving(int kind) = 0;
    // Whether the field may process a frame yet (network play holds it back until peers agree).
    virtual bool mayProcessFrame(uint32_t frame) = 0;
    // Tell the field's listeners of an event (1 attack starts, 3 offset ended empty).
    virtual void notifyFieldEvent(int type, int value) = 0;
    // The voice-gate table index of an attack kind's hit sound.
    virtual int chainVoiceIndex(int kind) = 0;
    // Put the field's attack values into a record that is about to fly again.
    virtual void restoreAttackValues(Fire::AttackRecord& attack) = 0;
    // The amount that survived the offset and goes on as a counter-attack.
    virtual void onCounterAttack(uint32_t amount) = 0;
    // Whether a record is still the field's current attack.
    virtual bool isCurrentAttack(const Fire::AttackRecord& attack) = 0;
    // The frame at which a forced settle landed (network play).
    virtual void setLandingFrame(uint32_t frame) = 0;
    // Whether the player should react to a landed attack.
    virtual bool wantsLandedReaction() = 0;
    // Whether the attack frame is to be recorded for the peers (network play).
    virtual bool agreesToRecordAttack() = 0;
    // Run the Work items of one of the field's Work hosts (0 to 2).
    virtual void runWorks(int host) = 0;
    // The task whose Work items step the projectiles flying at this field (may be null).
    virtual TaskBase* projectileTask() = 0;
    // The pool the projectiles of projectileTask are made in (null: the heap).
    virtual Obj::NubiObjPool* projectilePool() { return nullptr; }
    // Whether a chain of this field is offsetting garbage right now.
    virtual bool getOffsetFlag() { return false; }
    // What another player's tick reads of this field, as it stood once this field's player
    // had played `frame` (network play, where the other cabinet's copy may be anywhere within
    // the lead of it); false while this cabinet's copy of the player has not played that far.
    // A field that keeps no record answers its state now.
    virtual bool sharedStateAsOf(uint32_t frame, SharedFieldState* out)
    {
        (void)frame;
        out->offsetFlag = getOffsetFlag();
        out->lastChain = 0;
        return true;
    }
};

} // namespace Nubi::Field

namespace Nubi::Player {

// The player operations that the rules engine calls.
class IPlayer {
public:
    virtual ~IPlayer() = default;
    virtual int getSlot() const = 0;
    virtual int getTeam() const = 0;
    // The player's character, -1 for none.
    virtual int getCharacter() const = 0;
    // Frames played since the game started.
    virtual uint32_t getFrame() const = 0;
    // The player's copy of the match's rule record.
    virtual const RuleRecord& getRuleRecord() const = 0;
    // Chain power of a link index (0 = first link), in 1/32 units.
    virtual uint32_t chainPower(uint32_t linkIndex) const = 0;
    // Score points per garbage blob now in force.
    virtual uint32_t getTargetPoints() const = 0;
    // Frames the next queue's shift animation lasts.
    virtual float shiftFrames() const = 0;

    virtual Field::IAttackField* getField() = 0;
    virtual Score::IBase* getScore() = 0;
    // Gauge 0 or 1; gauge 1 may be null.
    virtual OjamaGauge::NubiOjamaGaugeBase* getGauge(int index) = 0;
    // The gauge garbage collects in now (0, or 1 during the Blaze phase).
    virtual int getActiveGauge() const = 0;
    virtual AttackHistory& attackHistory() = 0;

    // Garbage of every stage on both gauges.
    virtual uint32_t pendingTotal() = 0;
    // Offset up to `power` of the garbage pending against the player; the amount offset.
    virtual uint32_t offsetPending(uint32_t power) = 0;
    // Recount the gauges after garbage changed (-1 for every source).
    virtual void recountGauges(int source) = 0;
    // After an offset: tell the senders whose garbage was offset.
    virtual void afterOffset() = 0;
    // The reaction to an own offset projectile (a Blaze player raises its gauge).
    virtual void raiseBlazeLevel() = 0;
    // An own offset projectile came back, whether or not garbage was left to offset: a Blaze
    // player's gauge gain for it starts flying (the launch raised the pending level, so every
    // returning projectile must bring the level along, or the field waits for it for ever).
    virtual void offsetReturned() {}
    // Whether the player is in its Blaze phase.
    virtual bool isInBlazePhase() const = 0;

    // Mark or clear this player as attacking the player of a slot.
    virtual void setAttacking(int targetSlot, bool on) = 0;
    // This player's attack reached the gauge of the player of a slot.
    virtual void noteAttackedTarget(int targetSlot) = 0;
    // This player's attack on the player of a slot has landed and ended.
    virtual void attackEnded(int targetSlot) = 0;
    // An attack landed on this player.
    virtual void onAttackLanded() = 0;
    // Record a counter-attack's frame for the peers (network play).
    virtual void recordAttackFrame(uint32_t frame) = 0;

    // What the player's field asks of its player. Parts a player may lack (operator, next
    // queue) answer null and are skipped by the field.

    // A number below n from the player's own seeded sequence (n = 0: the raw 16 bits).
    virtual uint32_t random(uint32_t n) = 0;
    // Put the frame counter back (a rolled-back tick).
    virtual void setFrame(uint32_t value) = 0;
    virtual bool isComputer() const { return false; }
    // The player is the copy of one played on another cabinet (network play).
    virtual bool isRemote() const { return false; }
    // The player has won and its field winds down (the finishing phases).
    virtual bool hasWon() const { return false; }
    // The player's field has lost.
    virtual bool hasLost() const { return false; }
    // The player's phase (0 created, 1 playing, 2 to 5 winning, 6 and 7 lost).
    virtual int getPhase() const { return 1; }
    // Whether the player may step this frame (not suspended, stepping enabled).
    virtual bool canStep() const { return true; }
    virtual void markLoseFrame() {}
    virtual void markFinishFrame() {}
    // The frame on which the player was declared the winner; 0 while it was not.
    virtual uint32_t getDeclaredFrame() const { return 0; }
    virtual void setStalled(bool) {}
    // Set while a chain has reached the attack threshold: garbage does not drop meanwhile.
    virtual void setChainThreshold(bool) {}
    virtual bool getChainThreshold() const { return false; }
    // Take up to `amount` falling blobs from the active gauge; per-slot counts into `perSlot`
    // (four bytes). The amount taken.
    virtual uint32_t takeFalling(uint32_t amount, uint8_t* perSlot) = 0;
    // The reaction to a drop of `link` blobs (or a long chain): voices and the big cut-in.
    virtual void chainVoice(int link, int variant) { (void)link; (void)variant; }
    // A pad vibration pattern (the input service ignores it on this platform).
    virtual void requestVibration(int) {}
    // The end of a piece's turn.
    virtual void pieceEnd() {}
    // This player's chain ended at a frame: every other player releases its garbage then.
    virtual void endChainAll(uint32_t frame) { (void)frame; }
    // Whether this player holds the garbage of a source back.
    virtual bool isSourceBlocked(int slot) const { (void)slot; return false; }
    // The frame from which a source's delayed garbage counts.
    virtual void setSourceDelayBase(int source, uint32_t frame) { (void)source; (void)frame; }
    // Release the garbage this player holds at the player of a slot.
    virtual void releaseAt(int slot) { (void)slot; }
    virtual Operate::IOperator* getOperator() { return nullptr; }
    virtual Next::IBase* getNextQueue() { return nullptr; }
    // The player's chain simulator, chain-hint search and chain seed dropper (null when the
    // player has none).
    virtual ChainSimulate::NubiChainSimulateBase* getChainSimulator() { return nullptr; }
    virtual ChainSimulate::Entertainment* getEntertainment() { return nullptr; }
    virtual ChainSeed::NubiChainSeedBase* getChainSeed() { return nullptr; }
    // The Blaze player's gauge (null for every other player).
    virtual BlazeGauge* getBlazeGauge() { return nullptr; }
    // The Blaze phase starts or ends for the player.
    virtual void setInBlazePhase(bool on) { (void)on; }
    // Garbage collects in gauge 0, or in gauge 1 during the Blaze phase.
    virtual void setActiveGauge(int index) { (void)index; }
    // Whether the player's all clears add Blaze time.
    virtual bool isBlazeEnabled() const { return false; }
    // Whether a voice of the player is flagged or still playing.
    virtual bool isVoiceBusy() const { return false; }
    // A pre-built chain was dropped: a computer player's think learns its key cell (field
    // column and row) and chain length.
    virtual void seedKeyDropped(int column, int row, int chainLength) { (void)column; (void)row; (void)chainLength; }
    // A computer player's think (null for every other player).
    virtual Think::IThink* getThink() const { return nullptr; }
};

} // namespace Nubi::Player
