#pragma once

#include <cstdint>

// The editable options of the two rule families. Setup, solo, cabinet and online screens
// write them before a match; the game mode copies them into the rule record, and in a
// network match the host's values arrive through the 12-byte exchange record.

struct BlazeRuleOptions {
    uint8_t minAttackChain;
    uint16_t targetPoints;
    uint16_t marginTime;        // 0xFFFF: the target points never fall
    uint8_t blazeGaugeGain;     // Blaze-gauge steps gained per offsetting chain
    uint8_t blazePowerPercent;  // applied to every player's Blaze-phase chain power
    uint8_t gamesToWin;
    uint8_t setsToWin;
    uint8_t flag100Option;      // non-zero: up is a hard drop
    uint8_t option11;
    uint16_t initialised;
};

struct ClassicRuleOptions {
    uint8_t eraseCount;
    uint8_t minAttackChain;
    uint16_t targetPoints;
    uint16_t marginTime;        // 0xFFFF: the target points never fall
    int32_t garbageKind;        // field-object kind that falls as garbage
    uint8_t gamesToWin;
    uint8_t setsToWin;
    uint8_t flag100Option;
    uint8_t option15;
    uint32_t initialised;
};

// One family's options as they travel between machines: byte 0 the message kind, byte 1
// the sender's slot, bytes 2 to 11 the options (16-bit values little-endian).
struct RuleOptionsExchange {
    uint8_t bytes[12];
};

// The ordinary garbage blob and the hard garbage blob: the kinds a classic field can drop.
constexpr int32_t kGarbageKindOrdinary = 6;
constexpr int32_t kGarbageKindHard = 7;

extern BlazeRuleOptions blazeRuleOptions;
extern ClassicRuleOptions classicRuleOptions;

// The ranges of the setup screens, which values from other machines and from the game server
// are brought into: target points 10 to 990; a margin time negative as a signed 16-bit value
// is off (0xFFFF), else at most 256; wins 1 to 100.
uint16_t clampTargetPoints(uint16_t value);
uint16_t clampMarginTime(uint16_t value);
uint8_t clampWins(uint8_t value);
// The Blaze-gauge steps per offsetting chain (0 to 2) and the Blaze power (0 to 200 %).
constexpr int kMaxBlazeGaugeGain = 2;
constexpr int kMaxBlazePowerPercent = 200;

// Put the defaults into an options record.
void resetRuleOptions(BlazeRuleOptions& options);
void resetRuleOptions(ClassicRuleOptions& options);

// Write bytes 2 to 11 of an exchange record from a family's options.
void writeRuleOptions(const BlazeRuleOptions& options, RuleOptionsExchange& exchange);
void writeRuleOptions(const ClassicRuleOptions& options, RuleOptionsExchange& exchange);

// Store bytes 2 to 11 of a peer's exchange record into a family's options. The bytes come
// from another machine, so every value is brought into the range the setup screens allow.
void readRuleOptions(const RuleOptionsExchange& exchange, BlazeRuleOptions& options);
void readRuleOptions(const RuleOptionsExchange& exchange, ClassicRuleOptions& options);
