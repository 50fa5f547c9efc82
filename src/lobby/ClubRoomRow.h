#pragma once

// One room of the club room list: its texts, its member count and capacity, and the marks its
// row shows. Twenty of them stand behind the list's five visible rows.

#include <cstdint>

struct ClubRoomRow {
    static constexpr int kTextUnits = 20;
    static constexpr int kMemberUnits = 8;
    static constexpr uint8_t kNone = 255;  // members or capacity not known

    char16_t name[kTextUnits];
    char16_t text2[kTextUnits];
    char16_t text3[kTextUnits];
    uint32_t tagImage;
    char16_t memberText[kMemberUnits];
    uint8_t members;
    uint8_t capacity;
    uint8_t panelState;  // 0-4; a larger value reads as 0
    uint8_t latencyFilter;
    uint32_t latency;
    uint32_t distanceClass;  // 0 and 1 are near
};
