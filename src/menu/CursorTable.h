#pragma once

#include <cstdint>

// A screen's menu items and where the directional buttons lead from each: read-only data
// that every screen supplies for its own cursor. A negative target means no move that way;
// a target may name the entry itself.
struct CursorTableEntry {
    const char* layerName;  // the layer that shows the item
    int16_t up;
    int16_t down;
    int16_t left;
    int16_t right;
    // Per direction (up, down, left, right): 1 lets the auto-repeat pulse move too, 0 only
    // a fresh press.
    uint8_t repeatUp;
    uint8_t repeatDown;
    uint8_t repeatLeft;
    uint8_t repeatRight;
    uint32_t value;  // the screen's own; the cursor code never reads it
};

struct CursorTable {
    const CursorTableEntry* entries;
    int16_t count;

    // Whether an index names an entry of the table.
    bool contains(int32_t index) const { return entries && index >= 0 && index < count; }
};
