#pragma once

// The room being made, as the room making screen edits and announces it: one rule item per
// rule row, the room text, the player count choice, the room tag, the icon parts, the rule
// family, the key and style marks and the latency filter.

#include <cstdint>

#include "menu/RoomRuleTable.h"

struct RoomInfoBlock {
    static constexpr int kNameUnits = 17;  // 16 and a terminator

    RoomRuleItem items[kRoomRuleItems];  // by rule row
    char16_t name[kNameUnits];
    int32_t people;   // 0-2: 2, 3 or 4 players
    int32_t roomTag;  // 0-4
    int32_t iconChara;
    int32_t iconBack;
    int32_t iconFrame;
    int32_t family;  // 0 classic, 1 Blaze
    uint8_t keyRequired;
    uint8_t styleOn;  // rule 1 of the room is 0
    int32_t latencyFilter;  // 0 none, 2, 3 or 4
};
