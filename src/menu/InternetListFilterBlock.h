#pragma once

#include <cstddef>
#include <cstdint>

#include "menu/RoomRuleTable.h"

// The list-owning menu's record of the rules it shows and the filter its screen applies: one
// display record per rule row, a name, the local player's icon, background and frame choices,
// the rule family and, from byte 260 on, the part the screen's own filter reads. Allocated
// zero-filled with the screen.
struct InternetListFilterBlock {
    static constexpr int kRecords = 11;
    static constexpr int kNameUnits = 16;

    RoomRuleItem records[kRecords];  // {minimum, shown value, maximum, step} per rule row
    char16_t name[kNameUnits];
    int32_t value5;
    int32_t profileParts[3];  // the profile word's bits 7-14, 15-22 and 23-30
    int32_t ruleFamily;       // 0 classic, 1 Blaze; any other value counts as classic
    uint8_t reserved228[32];
    uint8_t filterPart[36];
};
static_assert(sizeof(InternetListFilterBlock) == 296, "the filter block is 296 bytes");
static_assert(offsetof(InternetListFilterBlock, name) == 176);
static_assert(offsetof(InternetListFilterBlock, ruleFamily) == 224);
static_assert(offsetof(InternetListFilterBlock, filterPart) == 260);
