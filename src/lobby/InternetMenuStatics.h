#pragma once

// Choices of the online lobby that outlive its screens: the club area's rule family, the
// room-making memory and the league's rule choice, each set by one screen and read by those
// that follow it.

#include "menu/InternetTopMenuMemory.h"
#include "menu/RoomRuleTable.h"

#include <cstdint>

// The league's allowed rule families, set by the league screen before its search: a flag
// each, and the mask of both (bit 0 classic, bit 1 Blaze).
extern uint8_t leagueRuleClassic;
extern uint8_t leagueRuleBlaze;
extern int32_t leagueRuleMask;

// Set the three from a league rule code: 0 both families, 1 classic only, 2 Blaze only. Bits
// of the mask other than 0 and 1 are kept. Code 3 (neither family) and any other value count
// as 0: a search that allows no family could never find a match.
void leagueRuleApply(int32_t ruleCode);

// The room making screen's memory beside its saved rule block (valid while
// roomSettingsSaved): the player count choice, the room tag and the panel it opens on
// (always 0).
extern int32_t savedPeople;
extern int32_t savedRoomTag;
extern int32_t savedPanel;
// The record of the room the player made last.
extern RoomRecord createdRoomRecord;
// The room text a newly made room starts with: the game's name in katakana (the network fonts
// carry these glyphs).
constexpr char16_t kDefaultRoomText[] = u"タンバロ";
