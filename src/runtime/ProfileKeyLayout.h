#pragma once

#include <cstdint>

// The key layout kept in the upper bits of a player's profile word (bits 13 and up): nine
// layouts, 0-8. A word from a save file may hold anything there; every reader takes an
// index above 8 as layout 0.
constexpr int kProfileKeyLayoutShift = 13;
constexpr int kProfileKeyLayouts = 9;
constexpr uint32_t kProfileLowBitsMask = (1u << kProfileKeyLayoutShift) - 1u;

constexpr int profileKeyLayout(uint32_t profileFlags)
{
    const uint32_t layout = profileFlags >> kProfileKeyLayoutShift;
    return layout < static_cast<uint32_t>(kProfileKeyLayouts) ? static_cast<int>(layout) : 0;
}

// The word with `layout` (0-8) in its upper bits; bits 0-12 are kept.
constexpr uint32_t profileWithKeyLayout(uint32_t profileFlags, int layout)
{
    return (profileFlags & kProfileLowBitsMask) | (static_cast<uint32_t>(layout) << kProfileKeyLayoutShift);
}
