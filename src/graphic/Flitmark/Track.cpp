/*
 * Turns keyframe records into values. A time is first folded into the repeat range, then a search
 * finds the two keys around it, and the result is held, blended linearly or run through a Hermite
 * cubic as the track's flags ask. Value tracks write a number whose type follows the kind bits;
 * pattern tracks take the same path with a cell index, then resolve its rectangle through the cell
 * references and the texture lists. Nothing is remembered between calls, so tracks can be
 * evaluated in any order and at any time.
 */
#include "graphic/Flitmark/Track.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/TextureList.h"

namespace Flitmark {

namespace {

// Field offsets inside a key: 4-byte kinds, then the f64 kind.
constexpr size_t kValue = 4, kInSlope = 8, kOutSlope = 12, kKeyInterpolation = 16;
// The 8-byte value starts at 8, and bytes 4 to 7 are not read. The slopes stay 4-byte floats in
// both layouts.
constexpr size_t kValue64 = 8, kInSlope64 = 16, kOutSlope64 = 20, kKeyInterpolation64 = 24;

// Frames are stored as signed integers but compared as floats. That is exact up to 16777216;
// beyond it neighbouring frames can compare equal.
float keyFrame(const uint8_t* key) { return static_cast<float>(rec::s32(key, 0)); }

struct Span {
    const uint8_t* left;
    const uint8_t* right;
    float length; // D: frames between the keys
    float u;      // position inside the span, 0 to 1
};

// Turns key indices into pointers and a position between them. For keys at frames 10 and 30, time
// 15 gives length 20 and u = 0.25.
Span spanOf(const uint8_t* keys, size_t keySize, const KeySpan& found, float time)
{
    Span span;
    span.left = keys + static_cast<size_t>(found.left) * keySize;
    span.right = keys + static_cast<size_t>(found.right) * keySize;
    span.length = keyFrame(span.right) - keyFrame(span.left);
    span.u = 0.0f;
    // Keys that share a frame (or are out of order) give an empty span: hold its left key.
    if (span.length > 0.0f) {
        span.u = (time - keyFrame(span.left)) / span.length;
        // Written as a negated test so that a NaN, which fails every comparison, also ends at 0.
        if (!(span.u >= 0.0f))
            span.u = 0.0f;
        if (span.u > 1.0f)
            span.u = 1.0f;
    }
    return span;
}

float linear(float left, float right, float u) { return left * (1.0f - u) + right * u; }

// The cubic Hermite step with slopes in value units per frame, without the left value.
float hermiteStep(float delta, float m0, float m1, float length, float u)
{
    // At u = 1 the slope terms cancel and exactly delta is left, so the curve meets the right key.
    // With delta 10, both slopes 0 and length 20, u = 0.5 gives ((-20 * 0.5 + 30) * 0.5) * 0.5 =
    // 5.
    return ((((m1 + m0) * length - 2.0f * delta) * u + (3.0f * delta - (2.0f * m0 + m1) * length)) * u +
            m0 * length) * u;
}

float hermite(float left, float right, float m0, float m1, float length, float u)
{
    return hermiteStep(right - left, m0, m1, length, u) + left;
}

// Which kinds a mode writes at all; the rest write nothing at any time.
bool modeWrites(uint32_t kind, uint32_t interpolation)
{
    switch (interpolation) {
    case track::kConstant:
        return kind >= track::kFloat && kind <= track::kByteHeld;
    case track::kLinear:
        // The range ends at the colour kind, so unsigned and double tracks write nothing in plain
        // linear mode. Their cases in interpolateLinear are reached through per-key tracks.
        return kind >= track::kFloat && kind <= track::kColor;
    default: // Hermite and per key
        return kind == track::kFloat || kind == track::kInt || kind == track::kIntLinear ||
               kind == track::kUnsigned || kind == track::kDouble;
    }
}

// Copies the value bytes unchanged. For the two byte kinds a single byte is written, and whatever
// the caller has in the bytes after it stays.
void hold(uint32_t kind, const uint8_t* key, void* output)
{
    if (kind == track::kDouble)
        std::memcpy(output, key + kValue64, 8);
    else if (kind == track::kByte || kind == track::kByteHeld)
        std::memcpy(output, key + kValue, 1);
    else
        std::memcpy(output, key + kValue, 4);
}

void writeU32(void* output, uint32_t value) { std::memcpy(output, &value, 4); }

uint8_t channel(float value)
{
    // The negated test sends NaN to 0 as well. The fraction is cut off, so 127.9 gives 127.
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

void interpolateLinear(uint32_t kind, const Span& s, void* output)
{
    switch (kind) {
    case track::kFloat: {
        float v = linear(rec::f32(s.left, kValue), rec::f32(s.right, kValue), s.u);
        std::memcpy(output, &v, 4);
        break;
    }
    case track::kInt:
    case track::kIntLinear: {
        // The result is cut toward zero: halfway between 1 and 4 is 2.5 and writes 2. Kind 0x20
        // comes here only from per-key tracks, since evaluateTrack holds it in linear mode.
        float v = linear(static_cast<float>(rec::s32(s.left, kValue)), static_cast<float>(rec::s32(s.right, kValue)), s.u);
        writeU32(output, static_cast<uint32_t>(floatToI32(v)));
        break;
    }
    case track::kColor: {
        uint8_t out[4];
        for (size_t c = 0; c < 4; ++c) {
            uint8_t l = s.left[kValue + c], r = s.right[kValue + c];
            // Equal channels skip the blend, because the two rounded products can add up to
            // slightly less than the common value, and cutting the fraction would then lose a
            // whole step.
            out[c] = l == r ? l : channel(linear(l, r, s.u));
        }
        std::memcpy(output, out, 4);
        break;
    }
    case track::kUnsigned: {
        float v = linear(static_cast<float>(rec::u32(s.left, kValue)), static_cast<float>(rec::u32(s.right, kValue)), s.u);
        writeU32(output, floatToU32(v));
        break;
    }
    case track::kDouble: {
        double l = rec::f64(s.left, kValue64), r = rec::f64(s.right, kValue64);
        double v = l * (1.0 - s.u) + r * s.u;
        std::memcpy(output, &v, 8);
        break;
    }
    default:
        break;
    }
}

void interpolateHermite(uint32_t kind, const Span& s, void* output)
{
    if (kind == track::kDouble) {
        double l = rec::f64(s.left, kValue64), r = rec::f64(s.right, kValue64);
        // Only the step away from the left value is computed in float and then added in double.
        // Near 1e9 a float can move only in steps of 64, so blending the full values in float
        // would lose small movements.
        float step = hermiteStep(static_cast<float>(r - l), rec::f32(s.left, kOutSlope64), rec::f32(s.right, kInSlope64),
                                 s.length, s.u);
        double v = l + static_cast<double>(step);
        std::memcpy(output, &v, 8);
        return;
    }
    const float m0 = rec::f32(s.left, kOutSlope), m1 = rec::f32(s.right, kInSlope);
    switch (kind) {
    case track::kFloat: {
        float v = hermite(rec::f32(s.left, kValue), rec::f32(s.right, kValue), m0, m1, s.length, s.u);
        std::memcpy(output, &v, 4);
        break;
    }
    case track::kInt:
    case track::kIntLinear: {
        // Two 32-bit values can lie almost 2^32 apart, so the difference is taken in 64 bits,
        // where it cannot overflow.
        int64_t l = rec::s32(s.left, kValue), r = rec::s32(s.right, kValue);
        float v = hermiteStep(static_cast<float>(r - l), m0, m1, s.length, s.u) + static_cast<float>(l);
        writeU32(output, static_cast<uint32_t>(floatToI32(v)));
        break;
    }
    case track::kUnsigned: {
        // A falling span (right below left) takes the signed difference instead of the
        // wrapped unsigned one, so it falls rather than jumping towards 2^32.
        uint32_t l = rec::u32(s.left, kValue), r = rec::u32(s.right, kValue);
        float delta = r >= l ? static_cast<float>(r - l) : -static_cast<float>(l - r);
        float v = hermiteStep(delta, m0, m1, s.length, s.u) + static_cast<float>(l);
        writeU32(output, floatToU32(v));
        break;
    }
    default:
        break;
    }
}

// Per-key interpolation field of the span's left key: 0 hold, 2 Hermite, else linear.
uint32_t perKeyMode(uint32_t kind, const uint8_t* left)
{
    uint32_t mode = rec::u32(left, kind == track::kDouble ? kKeyInterpolation64 : kKeyInterpolation);
    return mode == 0 ? track::kConstant : mode == 2 ? track::kHermite : track::kLinear;
}

struct CellRect {
    float left, top, right, bottom;
};

bool lookUpCell(int64_t index, const CellRefTable& refs, const TextureListTable& lists, CellRect& rect)
{
    // The index arrives as int64_t so that a negative key value stays negative here; compared as a
    // 32-bit number with the unsigned count it would wrap to a large one.
    if (index < 0 || index >= refs.count)
        return false;
    const uint8_t* entry = refs.entries + static_cast<size_t>(index) * rec::kCellRefSize;
    int16_t list = rec::s16(entry, 0), texture = rec::s16(entry, 2), cell = rec::s16(entry, 4);
    // The signs are tested before the casts to unsigned. The slot itself can be null, because
    // buildTextureLists leaves it empty when an allocation fails.
    if (list < 0 || texture < 0 || cell < 0 || static_cast<uint32_t>(list) >= lists.count || !lists.lists[list])
        return false;
    float out[4];
    if (!lists.lists[list]->getCell(static_cast<uint32_t>(texture), static_cast<uint32_t>(cell), out))
        return false;
    rect = {out[0], out[1], out[2], out[3]};
    return true;
}

uint16_t toCellIndex(float value)
{
    // Clamps to the 16-bit range, with NaN going to 0, and cuts the fraction: halfway from cell 2
    // to cell 5 is 3.5 and gives 3.
    if (!(value > 0.0f))
        return 0;
    return value >= 65535.0f ? 65535 : static_cast<uint16_t>(value);
}

} // namespace

int32_t floatToI32(float value)
{
    if (std::isnan(value))
        return 0;
    // The limit is written as 2^31 because the largest int32_t has no exact float and would round
    // up to this value. The lower test is strict, since -2^31 itself still fits.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (value < -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

uint32_t floatToU32(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 4294967296.0f)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

size_t trackKeySize(uint32_t flags)
{
    // Indexed by the interpolation bits. Constant and linear keys hold a frame and a value,
    // Hermite keys add two slopes, and per-key tracks add the mode field after the slopes.
    static const size_t kFourByte[4] = {8, 8, 16, 20};
    static const size_t kEightByte[4] = {16, 16, 24, 32};
    return (flags & track::kKindMask) == track::kDouble ? kEightByte[flags & 3] : kFourByte[flags & 3];
}

float repeatTime(const uint8_t* trackRecord, float time)
{
    if ((rec::u32(trackRecord, rec::track::kFlags) & track::kRepeatMask) != track::kRepeat)
        return time;
    const float first = static_cast<float>(rec::s32(trackRecord, rec::track::kFirst));
    const float last = static_cast<float>(rec::s32(trackRecord, rec::track::kLast));
    const float range = last - first;
    // A range that is empty or reversed cannot repeat: the time stays as it is.
    if (!(range > 0.0f) || (time >= first && time < last))
        return time;
    // Subtracts whole ranges. With first 10 and last 30, time 75 is 3.25 ranges in and becomes 75
    // - 60 = 15; time 5 is -0.25 ranges in, floor gives -1, and it becomes 25. Time 30 maps to 10,
    // so the last frame itself is never returned by the fold.
    return time - std::floor((time - first) / range) * range;
}

KeySpan findKeySpan(const uint8_t* keys, uint32_t count, size_t keySize, float time)
{
    KeySpan span;
    if (count == 0)
        return span;
    auto frame = [&](int32_t i) { return keyFrame(keys + static_cast<size_t>(i) * keySize); };
    const int32_t n = static_cast<int32_t>(count);
    // Both ends are settled before the search, so for sorted keys the time lies strictly between
    // the first and last frames and a neighbour exists on either side.
    if (n == 1 || time <= frame(0)) {
        span.left = span.right = 0;
        span.held = true;
        return span;
    }
    if (time >= frame(n - 1)) {
        span.left = span.right = n - 1;
        span.held = true;
        return span;
    }
    int32_t lo = 0, hi = n - 1, mid = 0;
    bool exact = false;
    while (lo <= hi) {
        // The sum goes through float and is cut to an integer, which is exact for the 16-bit key
        // counts the evaluators pass in.
        mid = static_cast<int32_t>(static_cast<float>(lo + hi) * 0.5f);
        float f = frame(mid);
        if (f == time) {
            exact = true;
            break;
        }
        if (time > f)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // The last key probed is next to the time, and the side the time falls on tells which
    // neighbour completes the span. With keys at 0, 10, 20 and 30 and time 14, the search probes
    // 1, then 2, and ends with left 1 and right 2. An exact hit starts the span at that key, so u
    // becomes 0.
    if (exact || time > frame(mid)) {
        span.left = mid;
        span.right = mid + 1;
    } else {
        span.left = mid - 1;
        span.right = mid;
    }
    // Out-of-order keys (or a NaN time) can steer the search off either end.
    if (span.left < 0) {
        span.left = 0;
        span.right = 1;
    }
    if (span.right > n - 1) {
        span.right = n - 1;
        span.left = n - 2;
    }
    return span;
}

bool evaluateTrack(float time, const uint8_t* trackRecord, void* output)
{
    const uint32_t count = rec::u16(trackRecord, rec::track::kKeyCount);
    if (count == 0)
        return false;
    const uint32_t flags = rec::u32(trackRecord, rec::track::kFlags);
    const uint32_t kind = flags & track::kKindMask, interpolation = flags & track::kInterpolationMask;
    if (!modeWrites(kind, interpolation))
        return true;
    const uint8_t* keys = rec::ptr(trackRecord, rec::track::kKeys);
    const size_t keySize = trackKeySize(flags);
    const float t = repeatTime(trackRecord, time);
    const KeySpan found = findKeySpan(keys, count, keySize, t);
    // A held result uses one key and skips spanOf, which needs two distinct keys to give a
    // position.
    if (found.held) {
        hold(kind, keys + static_cast<size_t>(found.left) * keySize, output);
        return true;
    }
    const Span span = spanOf(keys, keySize, found, t);
    uint32_t mode = interpolation == track::kPerKey ? perKeyMode(kind, span.left) : interpolation;
    // The byte kind and the i32 kind 0x20 hold in linear mode.
    if (interpolation == track::kLinear && (kind == track::kInt || kind == track::kByte))
        mode = track::kConstant;
    if (mode == track::kConstant)
        hold(kind, span.left, output);
    else if (mode == track::kLinear)
        interpolateLinear(kind, span, output);
    else
        interpolateHermite(kind, span, output);
    return true;
}

bool evaluatePatternTrack(float time, const uint8_t* trackRecord, uint16_t* cellIndex, float topLeft[2],
                          float bottomRight[2], const CellRefTable* cellRefs, const TextureListTable* textureLists)
{
    const uint32_t count = rec::u16(trackRecord, rec::track::kKeyCount);
    if (count == 0 || !cellRefs || !textureLists)
        return false;
    const uint32_t flags = rec::u32(trackRecord, rec::track::kFlags);
    const uint32_t interpolation = flags & track::kInterpolationMask;
    const uint8_t* keys = rec::ptr(trackRecord, rec::track::kKeys);
    // The kind bits are cleared so that the 4-byte key layout is used whatever kind the record
    // names; a cell index is always read as a 32-bit value at kValue.
    const size_t keySize = trackKeySize(flags & ~track::kKindMask);
    const float t = repeatTime(trackRecord, time);
    const KeySpan found = findKeySpan(keys, count, keySize, t);

    const uint8_t* left = keys + static_cast<size_t>(found.left) * keySize;
    bool heldResult = found.held || interpolation == track::kConstant ||
                      (interpolation == track::kPerKey && rec::u32(left, kKeyInterpolation) == 0);
    CellRect rect{};
    if (heldResult) {
        int32_t index = rec::s32(left, kValue);
        *cellIndex = static_cast<uint16_t>(index);
        // The index is written even when it names no cell; only the rectangle depends on the
        // lookup.
        if (lookUpCell(index, *cellRefs, *textureLists, rect)) {
            topLeft[0] = rect.left;
            topLeft[1] = rect.top;
            bottomRight[0] = rect.right;
            bottomRight[1] = rect.bottom;
        }
        return true;
    }
    const Span span = spanOf(keys, keySize, found, t);
    const int32_t l = rec::s32(span.left, kValue), r = rec::s32(span.right, kValue);
    if (interpolation == track::kHermite)
        *cellIndex = toCellIndex(hermite(static_cast<float>(l), static_cast<float>(r), rec::f32(span.left, kOutSlope),
                                         rec::f32(span.right, kInSlope), span.length, span.u));
    else
        *cellIndex = toCellIndex(linear(static_cast<float>(l), static_cast<float>(r), span.u));
    CellRect a{}, b{};
    // Both end cells must resolve before the rectangle is touched, so it is never half updated.
    // The lookups use the keys' own indices, not the index written above, and the edges are
    // blended by u even when the index follows a Hermite curve.
    if (lookUpCell(l, *cellRefs, *textureLists, a) && lookUpCell(r, *cellRefs, *textureLists, b)) {
        topLeft[0] = linear(a.left, b.left, span.u);
        topLeft[1] = linear(a.top, b.top, span.u);
        bottomRight[0] = linear(a.right, b.right, span.u);
        bottomRight[1] = linear(a.bottom, b.bottom, span.u);
    }
    return true;
}

// A track may be skipped only when the old and the new time are both past its end, because the
// step that crosses the end must still write the final value. With last frame 30, moving from 28
// to 32 is active and moving from 32 to 34 is not.
bool isTrackActive(const uint8_t* trackRecord, float time, float previousTime, bool reverse)
{
    const uint32_t flags = rec::u32(trackRecord, rec::track::kFlags);
    // Going backwards, the end is the first frame. The repeat flag is not consulted here, so a
    // repeating track also becomes inactive there.
    if (reverse) {
        const float first = static_cast<float>(rec::s32(trackRecord, rec::track::kFirst));
        return !(time <= first && previousTime <= first);
    }
    if ((flags & track::kRepeatMask) == track::kRepeat)
        return true;
    const float last = static_cast<float>(rec::s32(trackRecord, rec::track::kLast));
    return !(time >= last && previousTime >= last);
}

} // namespace Flitmark
