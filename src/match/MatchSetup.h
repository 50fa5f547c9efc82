#pragma once

#include "online/MatchSettings.h"

// Match set-up from the chosen mode: the preparing screens fill the match settings and the
// roster through these, and the match scene reads what they wrote.

// Single player against computer players (counts are clamped to 1..4).
void matchSetupSolo(int rule, int count);
// Local versus play: the last computerCount slots are computer players (clamped to 0..count).
void matchSetupLocal(int rule, int count, int computerCount);
// Endless play: one human slot and one empty slot.
void matchSetupSingle(int rule);
// A network match (count clamped to 1..4, local slot to 0..count-1).
void matchSetupOnline(int count, int localSlot);
// The attract demo: rule and participant count, drawn characters and strengths.
struct AttractDescriptor {
    int32_t rule;
    int32_t count;
};
void matchSetupAttractDemo(const AttractDescriptor& descriptor);
// Names of the four entries (computer players numbered from 1, humans from the player table).
void matchSetupFillNames();
// Names of the eight roster entries.
void rosterFillNames();
// The local player's profile values into entry 0.
void matchSetupCopyProfile();
// Default characters of the eight roster entries.
void rosterSetDefaultCharacters();
// A character's class (1-8): its default computer strength and the weight class the
// tournament draws simulated games by. Ids outside 0-23 (and -1, none) read character 0.
int characterClass(int character);
// End the computer substitutes of this scene.
void matchSettingsReleaseSubstitutes();
// The input slot that drives the menus after a game in scene kind 4.
int matchLeadInputSlot();

// Write "format" with its first %d (or %u, %i) replaced by `number` into `out` (at most
// `capacity` - 1 characters and a terminator). The text is never used as a printf format:
// other % sequences are copied as they stand ("%%" gives one %).
void matchFormatNumberedName(char16_t* out, int capacity, const char16_t* format, int number);
