#pragma once

#include <cstddef>
#include <cstdint>

// The rule constants of a match. The match manager fills one at every game start through
// the game mode; every player copies it and reads its copy. The layout is fixed at 60 bytes
// because the record is copied whole between the manager, the players and replays.
struct RuleRecord {
    uint32_t flags;           // rule flags (RuleFlag)
    uint8_t eraseCount;       // blobs of one colour that must touch to be erased
    uint8_t minAttackChain;   // shorter chains send nothing and drop their garbage points
    uint16_t targetPoints;    // score points per garbage blob before margin time
    int16_t marginTime;       // seconds of play before the target points fall; -1 = never
    uint8_t groupBonus[12];   // bonus by size of an erased group, sizes 1 to 12
    uint8_t colourBonus[5];   // bonus by number of different colours erased in one step
    uint8_t pad;
    uint16_t flag28;          // set in scene kind 2 together with marginTime -1
    uint8_t reserved[30];

    // The group bonus of a group of `size` blobs; groups above 12 use the 12-blob entry.
    uint8_t groupBonusFor(uint32_t size) const
    {
        if (size == 0) return 0;
        return groupBonus[(size > 12 ? 12 : size) - 1];
    }

    // The colour bonus of `count` different colours (1 to 5; 0 gives nothing).
    uint8_t colourBonusFor(uint32_t count) const
    {
        if (count == 0) return 0;
        return colourBonus[(count > 5 ? 5 : count) - 1];
    }
};

static_assert(sizeof(RuleRecord) == 60, "the rule record is copied as 60 bytes");
static_assert(offsetof(RuleRecord, marginTime) == 8, "the manager patches the margin time at byte 8");
static_assert(offsetof(RuleRecord, flag28) == 28, "the manager patches the word at byte 28");

// The rule flags and what each switches.
enum RuleFlag : uint32_t {
    kRuleOffsetProjectile = 0x00001,  // a link launches an offset projectile while garbage is pending
    kRuleFieldStartsAttack = 0x00002, // the attack step may start the attack itself
    kRuleShuffleGarbageColumns = 0x00004,
    kRuleSteppedFall = 0x00008,
    kRuleAllClear = 0x00010,
    kRuleFieldCounter = 0x00020,
    kRuleEraseFactor = 0x00040,       // erase points are multiplied by the field's factor
    kRuleQuickTurn = 0x00080,
    kRuleUpHardDrop = 0x00100,
    kRuleNoHighLift = 0x00200,
    kRuleDiagonalLift = 0x00400,
    kRuleBigGarbage = 0x00800,
    kRulePerCharacter = 0x01000,      // per-character chain power and piece shapes
    kRuleNoRotation = 0x02000,
    kRuleChainSpeed = 0x04000,
    kRuleFixedOpening = 0x08000,      // every colour sequence opens with 0, 1, 2, random
    kRuleSlowMargin = 0x10000,        // target points fall every 16 s of overtime, not 8
    kRuleBlazeObjects = 0x20000,
};
