#pragma once

#include <cstdint>

// The choices a player may dress a match with: stage backgrounds, piece skins and match music,
// the built-in ones in menu order followed by the installed downloadable ones.

namespace Nubi::P2P {

// The lists of available decorations. Each array holds exactly its count's entries and is
// owned by the record (allocated on the calling thread's heap); the record itself is owned by
// whoever embeds it. An empty record has all counts 0 and all pointers null.
struct DecoChoiceLists {
    uint8_t backgroundCount = 0;
    uint8_t skinCount = 0;
    uint8_t musicCount = 0;
    int32_t* backgrounds = nullptr;
    int32_t* skins = nullptr;
    int32_t* music = nullptr;
    // For each music entry its index in decoMusicSlotTable, or -1 (the "any" entry and every
    // downloaded music).
    int32_t* musicSlots = nullptr;
};

constexpr int kDecoBuiltinBackgrounds = 41;
constexpr int kDecoBuiltinSkins = 15;
constexpr int kDecoBuiltinMusicCount = 43;
constexpr int kDecoMusicSlots = 46;
// The longest list: 43 built-in music entries and 100 downloadable ones.
constexpr int kDecoMaxListEntries = 143;

// The built-in backgrounds in the order they are offered (backgrounds 0-2 never are).
extern const int32_t decoBackgroundOrder[kDecoBuiltinBackgrounds];
// The built-in music in menu order; -2 names no particular music. Replays store an index here.
extern const int32_t decoBuiltinMusic[kDecoBuiltinMusicCount];
// Music slot k holds music k, except the slots 0, 15, 34 and 36, which hold none (-1).
extern const int32_t decoMusicSlotTable[kDecoMusicSlots];

// Set bit (id - base) of the 128-bit `set` (four words) for each content id base..base + 99
// that `status` marks installed (2); ids above 700 are never read. Only sets bits.
void decoCollectContent(uint32_t set[4], int base, const uint8_t* status);
void decoCollectContent(uint32_t set[4], int base);

// Fill the three lists from the content status table (null `status`: nothing installed).
// Arrays the record still holds are released first. A null record does nothing.
void decoBuildChoiceLists(DecoChoiceLists* lists, const uint8_t* status);
void decoBuildChoiceLists(DecoChoiceLists* lists);

// Release the arrays and clear their pointers; the counts stay. Safe to repeat; a null
// record does nothing.
void decoFreeChoiceLists(DecoChoiceLists* lists);

// A record that frees its arrays when it goes (for owners that keep the lists in an object).
struct DecoChoiceListsHolder : DecoChoiceLists {
    DecoChoiceListsHolder() = default;
    DecoChoiceListsHolder(const DecoChoiceListsHolder&) = delete;
    DecoChoiceListsHolder& operator=(const DecoChoiceListsHolder&) = delete;
    ~DecoChoiceListsHolder() { decoFreeChoiceLists(this); }
};

} // namespace Nubi::P2P
