/*
 * Builds the background, skin and music choices by appending installed downloadable content to the
 * built-in entries. The status table is first reduced to one bit set per content kind; each set is
 * then expanded into numbers in a shared work buffer and copied to an array of exact size. Music
 * gets a second, parallel array of slot indices, and the two are kept or dropped together. The
 * record owns the arrays, so its pointers must be null or valid before a build, which frees them
 * first.
 */
#include "presentation/DecoChoiceLists.h"

#include <cstring>

#include "runtime/DownloadContent.h"
#include "runtime/Memory.h"

namespace Nubi::P2P {

const int32_t decoBackgroundOrder[kDecoBuiltinBackgrounds] = {
    3,  4,  5,  8,  7,  6,  9,  10, 11, 12, 13, 14, 21, 17, 18, 22, 32, 19, 20, 24, 33,
    23, 26, 27, 28, 29, 25, 31, 30, 15, 16, 39, 40, 41, 42, 43, 34, 35, 36, 37, 38};

// The first entry is -2 rather than -1 so that the slot search cannot match it to an empty slot of
// decoMusicSlotTable.
const int32_t decoBuiltinMusic[kDecoBuiltinMusicCount] = {
    -2, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22,
    23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 37, 38, 39, 40, 41, 42, 43, 44, 45};

const int32_t decoMusicSlotTable[kDecoMusicSlots] = {
    -1, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, -1, 16, 17, 18, 19, 20, 21, 22,
    23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, -1, 35, -1, 37, 38, 39, 40, 41, 42, 43, 44, 45};

namespace {

// Each base starts a block of 100 content ids, and offset k in a block becomes first number + k:
// id 203 is offset 2, hence background 46.
constexpr int kMusicContentBase = 101;
constexpr int kBackgroundContentBase = 201;
constexpr int kSkinContentBase = 401;
constexpr int kFirstDownloadedBackground = 44;
constexpr int kFirstDownloadedSkin = 15;
constexpr int kFirstDownloadedMusic = 47;
constexpr int kContentRange = 100;
constexpr int kLastContentId = 700;

// Copy `count` entries into a new zero-filled array of exactly that size.
int32_t* newArray(const int32_t* entries, int count)
{
    if (count <= 0) return nullptr;
    auto* array = static_cast<int32_t*>(memAlloc(sizeof(int32_t) * size_t(count), kHeapThreadDefault, 4, 1));
    if (array) std::memcpy(array, entries, sizeof(int32_t) * size_t(count));
    return array;
}

// The built-ins followed by first + k for every set bit k of `set`; returns the count.
int assemble(int32_t* out, const int32_t* builtins, int builtinCount, const uint32_t set[4], int first)
{
    // The caller's buffer needs room for builtinCount + 100 entries; music is the largest case
    // with 43 + 100 = 143, which also fits the 8-bit counts.
    int count = 0;
    for (int n = 0; n < builtinCount; ++n) out[count++] = builtins[n];
    for (int k = 0; k < kContentRange; ++k)
        if (set[k / 32] & (1u << (k % 32))) out[count++] = first + k;
    return count;
}

void freeArray(int32_t*& array)
{
    if (array) memFree(array);
    array = nullptr;
}

} // namespace

void decoCollectContent(uint32_t set[4], int base, const uint8_t* status)
{
    if (!set || !status) return;
    for (int k = 0; k < kContentRange; ++k) {
        const int id = base + k;
        if (id < 0 || id > kLastContentId) continue;
        // Offset 37 lands in word 1, bit 5. The 100 offsets reach only bit 3 of the last word.
        if (status[id] == 2) set[k / 32] |= 1u << (k % 32);
    }
}

void decoCollectContent(uint32_t set[4], int base) { decoCollectContent(set, base, contentStatusTable); }

void decoBuildChoiceLists(DecoChoiceLists* lists, const uint8_t* status)
{
    if (!lists) return;
    // A rebuilt record lets go of its old arrays rather than losing them.
    decoFreeChoiceLists(lists);
    // Freeing leaves the counts alone, so they are cleared here to match the null pointers.
    lists->backgroundCount = lists->skinCount = lists->musicCount = 0;

    uint32_t music[4] = {}, backgrounds[4] = {}, skins[4] = {};
    decoCollectContent(music, kMusicContentBase, status);
    decoCollectContent(backgrounds, kBackgroundContentBase, status);
    decoCollectContent(skins, kSkinContentBase, status);

    int32_t work[kDecoMaxListEntries];
    int count = assemble(work, decoBackgroundOrder, kDecoBuiltinBackgrounds, backgrounds, kFirstDownloadedBackground);
    lists->backgrounds = newArray(work, count);
    // A failed allocation gives a count of 0, so a reader never walks a null array.
    lists->backgroundCount = lists->backgrounds ? uint8_t(count) : 0;

    int32_t builtinSkins[kDecoBuiltinSkins];
    for (int n = 0; n < kDecoBuiltinSkins; ++n) builtinSkins[n] = n;
    count = assemble(work, builtinSkins, kDecoBuiltinSkins, skins, kFirstDownloadedSkin);
    lists->skins = newArray(work, count);
    lists->skinCount = lists->skins ? uint8_t(count) : 0;

    count = assemble(work, decoBuiltinMusic, kDecoBuiltinMusicCount, music, kFirstDownloadedMusic);
    lists->music = newArray(work, count);
    // The music numbers are already copied, so the buffer is reused for their slots. Music 16 maps
    // to slot 16, while -2 and downloads from 47 up match nothing and stay -1.
    for (int n = 0; n < count; ++n) {
        int32_t slot = -1;
        for (int i = 0; i < kDecoMusicSlots && slot < 0; ++i)
            if (decoMusicSlotTable[i] == work[n]) slot = i;
        work[n] = slot;
    }
    lists->musicSlots = newArray(work, count);
    // If either array is missing both are dropped, because they share musicCount and are read by
    // the same index.
    if (!lists->music || !lists->musicSlots) {
        freeArray(lists->music);
        freeArray(lists->musicSlots);
        count = 0;
    }
    lists->musicCount = uint8_t(count);
}

void decoBuildChoiceLists(DecoChoiceLists* lists) { decoBuildChoiceLists(lists, contentStatusTable); }

void decoFreeChoiceLists(DecoChoiceLists* lists)
{
    if (!lists) return;
    // Each pointer is nulled as it is freed, which makes a second call harmless.
    freeArray(lists->backgrounds);
    freeArray(lists->skins);
    freeArray(lists->music);
    freeArray(lists->musicSlots);
}

} // namespace Nubi::P2P
