#pragma once

#include <cstddef>
#include <cstdint>

// Keyframe motion tracks: one animated property of one cast in one animation. Value tracks
// produce a number; pattern tracks pick a texture cell of an image cast and its rectangle.
// Evaluation allocates nothing and touches only the track's keys. Keys that are unsorted or
// share a frame, broken repeat ranges and values out of range give defined results.

namespace Flitmark {

struct TextureListTable;

namespace track {
constexpr uint32_t kInterpolationMask = 0x3;
constexpr uint32_t kConstant = 0, kLinear = 1, kHermite = 2, kPerKey = 3;
constexpr uint32_t kKindMask = 0xf0;
constexpr uint32_t kFloat = 0x10, kInt = 0x20, kByte = 0x30, kIntLinear = 0x40, kColor = 0x50;
constexpr uint32_t kUnsigned = 0x60, kDouble = 0x70, kByteHeld = 0x80;
constexpr uint32_t kRepeatMask = 0x300, kRepeat = 0x100;
} // namespace track

// Float to integer conversions that saturate (NaN gives 0) instead of being undefined.
int32_t floatToI32(float value);
uint32_t floatToU32(float value);

// The bytes of one key of a track with these flags.
size_t trackKeySize(uint32_t flags);

// A repeating track maps times outside [first, last) back into it; other times (and
// tracks whose last frame is not after the first) are returned unchanged.
float repeatTime(const uint8_t* track, float time);

struct KeySpan {
    int32_t left = -1;
    int32_t right = -1;
    bool held = false; // a single key's value applies (one key, or before the first / after the last)
};
// The keys around `time` among `count` keys of `keySize` bytes (count > 0).
KeySpan findKeySpan(const uint8_t* keys, uint32_t count, size_t keySize, float time);

// Evaluate a value track at `time` into `output` (4 or 8 bytes by kind). False only when
// the track has no keys (output untouched); true also when the kind and interpolation
// write nothing.
bool evaluateTrack(float time, const uint8_t* track, void* output);

// An image cast's table of cell references (6 bytes each: texture list, texture, cell).
struct CellRefTable {
    const uint8_t* entries = nullptr;
    uint32_t count = 0;
};

// Evaluate a pattern track: the cell index and the cell's rectangle in texture coordinates.
// False when the track has no keys or a table is missing. A reference that names no cell
// leaves the rectangle as it was.
bool evaluatePatternTrack(float time, const uint8_t* track, uint16_t* cellIndex, float topLeft[2],
                          float bottomRight[2], const CellRefTable* cellRefs, const TextureListTable* textureLists);

// Whether a track still needs evaluating after moving from `previousTime` to `time`.
bool isTrackActive(const uint8_t* track, float time, float previousTime, bool reverse);

} // namespace Flitmark
