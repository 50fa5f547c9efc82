#pragma once

#include "rules/MatchServices.h"

#include "rules/PooledWork.h"

#include <cstdint>

// Attack projectiles. Garbage flies from field to field: a chain link first launches an
// offset projectile from the player to itself that offsets the player's own pending garbage;
// whatever survives its flight goes on as one attack projectile to every player of another
// team. An attack announces its garbage in the target's gauge at launch, shows its hit when
// its flight time has passed, then settles the garbage and records the attack in the target's
// attack history. In network play every timing follows the target's frame counter, so that
// every cabinet lands an attack on the same frame.

namespace Nubi::Player { class IPlayer; }
namespace Nubi::OjamaGauge { class NubiOjamaGaugeBase; }

namespace Nubi::Fire {

// What a chain link sends: the field fills one at every link and the projectiles carry it.
struct AttackRecord {
    uint32_t amount = 0;        // garbage carried
    uint32_t sentAmount = 0;    // copy of the amount sent on
    uint8_t kind = 0;           // the link's chain number: chooses the hit effect and sound
    uint8_t hintSize = 0;       // chain-hint size when the link was made
    uint8_t chainsCounted = 0;  // chains the field had finished when the link was made
    uint8_t attackFlag = 0;     // the link may attack, not only offset
    uint32_t linkCount = 0;     // the link's chain number as a word
    uint32_t linksNeeded = 0;   // the chain length the hint expected
    uint32_t reserved[3] = {};
};

static_assert(sizeof(AttackRecord) == 32, "the attack record is copied as 32 bytes");

class Obj;

// The projectile launcher of a match: a work item of the game mode with no state.
class Manager : public TaskBase::WorkClass {
public:
    // A launcher on the game mode's task; it becomes the live one.
    explicit Manager(TaskBase* owner);
    // Clears the live pointer.
    ~Manager() override;

    // One attack projectile to every player of another team than the sender; the sender's
    // field hears of each. Answers whether the last launch succeeded.
    virtual bool attackAll(Player::IPlayer* sender, bool fromLanding, const AttackRecord& attack,
                           uint32_t startFrame, uint32_t flightFrames);
    // The offset projectile of a chain link: from the player to itself, into its current gauge.
    virtual bool launchOffset(Player::IPlayer* player, const AttackRecord& attack, uint32_t startFrame,
                              uint32_t flightFrames);
    // Garbage a player sends itself (not from a chain): announced, then settled on landing.
    virtual bool launchSelf(Player::IPlayer* player, const AttackRecord& attack, uint32_t startFrame,
                            uint32_t flightFrames);
    // One projectile made from a chain from a sender to a target.
    virtual bool launchAttack(Player::IPlayer* sender, Player::IPlayer* target, const AttackRecord& attack,
                              uint32_t startFrame, uint32_t flightFrames, int gaugeIndex, uint8_t fieldFlag);
    // A projectile from the sender to itself that settles its garbage even where the gauge
    // discards incoming garbage; the target's field hears of it.
    virtual bool launchSettle(Player::IPlayer* target, Player::IPlayer* sender, const AttackRecord& attack,
                              uint32_t startFrame, uint32_t flightFrames);

private:
    // Make a projectile on the target field's projectile task (or, for a field without one,
    // on the game mode's task) and launch it.
    bool make(Player::IPlayer* sender, Player::IPlayer* target, const AttackRecord& attack, uint32_t startFrame,
              uint32_t flightFrames, int gaugeIndex, uint8_t fieldFlag, bool fromChain, bool forceSettle);

    TaskBase* ownerTask;
};

// The live projectile launcher, null outside a match.
Manager* fireManager();

// One projectile in flight; deletes itself when its hit and its landing have both happened,
// or at once when one of its players has gone. It is made in the pool of the target's field.
class Obj : public Field::PooledWork {
public:
    Obj(TaskBase* owner, int sender, int target, const AttackRecord& attack, uint32_t startFrame,
        uint32_t flightFrames, int gaugeIndex, uint8_t fieldFlag, bool fromChain);

    // Every frame: show the hit once the flight time has passed, land once the target's
    // frame has reached the landing frame.
    void update() override;
    // Take the sender's field value, announce or offset the garbage.
    virtual void launch();
    virtual void setForceSettle(bool on) { forceSettle = on ? 1 : 0; }
    // The landing: an attack lands; an offset projectile offsets again and sends on the rest.
    virtual void arrive();
    // Settle the garbage in the target's gauge and record the attack.
    virtual void land();
    virtual void playHitSound(Player::IPlayer* senderPlayer);
    virtual bool canLand(Player::IPlayer* senderPlayer, Player::IPlayer* targetPlayer);
    // Send what survived the offset on as attacks, from where this projectile landed.
    virtual void counterAttack(Player::IPlayer* senderPlayer);
    virtual void showHit();
    // The match's player of a slot (null when there is none).
    virtual Player::IPlayer* playerAt(int slot) const;

    AttackRecord attack;
    uint8_t sender;
    uint8_t target;
    uint8_t gaugeIndex;
    uint32_t flightFrames;
    uint32_t startFrame;
    float flightCounter = 0.0f;
    uint8_t landed = 0;
    uint8_t hitShown = 0;
    uint8_t fromChain;
    uint8_t forceSettle = 0;
    int32_t senderValue = 3;
    uint8_t fieldFlag;
    // Cleared while a network match holds the announcement of the garbage back (see
    // effectDelay): it goes into the target's gauge on the target's own frame.
    uint8_t incomingAdded = 1;
    // The sender's chain number and Blaze phase at the launch, recorded with the landing in a
    // network match: at the landing the sender may be at another frame on each cabinet.
    uint8_t launchChain = 0;
    uint8_t launchBlaze = 0;

    // Network play: move behind the projectiles on the same field that a match stepping its
    // players side by side would have launched later (a later launch frame, or the same frame
    // from a later slot), as every item runs newest first. The projectiles that land on one
    // frame of the target then take effect in the same order on every cabinet, however far
    // each cabinet's copies of the senders had played when they launched.
    void takeLaunchPlace();

private:
    // Set while the projectile lands (see update).
    uint8_t arriving = 0;
    // The target's frame on which a held-back announcement goes into its gauge.
    uint32_t announceFrame() const
    {
        const uint64_t frame = uint64_t{startFrame} + NetPlay::effectDelay();
        return frame > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(frame);
    }

    bool sameTeam(Player::IPlayer* a, Player::IPlayer* b) const;
    OjamaGauge::NubiOjamaGaugeBase* targetGauge(Player::IPlayer* targetPlayer) const;
    // The frame at which the projectile lands (held at the counter's end rather than wrapping).
    uint32_t landingFrame() const
    {
        uint64_t flight = flightFrames;
        if (NetPlay::isExchangeRunning() && flight < NetPlay::effectDelay()) flight = NetPlay::effectDelay();
        const uint64_t frame = uint64_t{startFrame} + flight;
        return frame > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(frame);
    }
};

} // namespace Nubi::Fire
