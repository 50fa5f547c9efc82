/*
 * Checks how animation tracks turn a time into a value. A typical test builds a track record with
 * its keys in memory through TrackBytes, hands the record to evaluateTrack through a typed eval
 * helper and compares the result with a number worked out by hand. The flags of the record pick
 * the value kind and the interpolation mode, and the tests cover how the two combine, along with
 * time repeat, span search and damaged keys. Pattern tracks use a fixture that adds a loaded
 * project and a reference table, and the last test reads its tracks out of a written layout.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "formats/SwifWriter.h"
#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/Flitmark/Track.h"
#include "support/FlitmarkTestAllocator.h"
#include "support/SwifSamples.h"

namespace flitmark_track_test {

namespace {

using namespace Flitmark;

// One key as laid out in memory: the value is given as its raw bits (4 or 8 bytes).
struct K {
    int32_t frame;
    // The constructor stores the low 4 bytes, or all 8 for a double key, so a narrow value has to
    // sit in the low half.
    uint64_t value;
    float in = 0.0f;
    float out = 0.0f;
    // Stored only in per-key mode, where it governs the span that starts at this key: 0 holds, 1
    // is linear, 2 is Hermite. In the other modes the number given here has no effect.
    uint32_t interpolation = 1;
};

uint64_t f(float v) { return std::bit_cast<uint32_t>(v); }
// Going through uint32_t stops a negative value from being sign-extended: i(-10) is 0xfffffff6
// with the upper 32 bits clear.
uint64_t i(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t d(double v) { return std::bit_cast<uint64_t>(v); }
// Red is the lowest byte, so rgba(1, 2, 3, 4) is 0x04030201. Alpha becomes unsigned before the
// shift because 255 << 24 does not fit a signed int.
uint64_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return r | g << 8 | b << 16 | uint32_t(a) << 24; }

// A track record followed by its keys; the key pointer holds the keys' address, as in a
// relocated layout.
class TrackBytes {
public:
    // Lays out a 24-byte header (key count at 2, flags at 4, first and last frame at 8 and 12, key
    // address at 16) and the keys right behind it. The address is absolute, so bytes_ must not be
    // resized afterwards, and a copied TrackBytes would still point at the keys of its source.
    TrackBytes(uint32_t flags, std::vector<K> keys, int32_t first = 0, int32_t last = 0)
    {
        const size_t size = trackKeySize(flags);
        const bool wide = (flags & track::kKindMask) == track::kDouble;
        bytes_.assign(24 + size * keys.size(), 0);
        uint8_t* r = bytes_.data();
        rec::store(r + 2, keys.size(), 2);
        rec::store(r + 4, flags, 4);
        rec::store(r + 8, static_cast<uint32_t>(first), 4);
        rec::store(r + 12, static_cast<uint32_t>(last), 4);
        // Without keys the address stays 0 instead of pointing just past the buffer.
        rec::store(r + 16, keys.empty() ? 0 : reinterpret_cast<uintptr_t>(r + 24), 8);
        for (size_t k = 0; k < keys.size(); ++k) {
            uint8_t* key = r + 24 + size * k;
            rec::store(key, static_cast<uint32_t>(keys[k].frame), 4);
            // A double starts at offset 8, which leaves bytes 4 to 7 zero; the other kinds start
            // at 4. The later fields move with it: slopes at 16 and 20 instead of 8 and 12, the
            // interpolation word at 24 instead of 16.
            rec::store(key + (wide ? 8 : 4), keys[k].value, wide ? 8 : 4);
            // Keys too short for slopes, such as the 8-byte keys of a linear float track, silently
            // drop the in and out they were given. Storing them anyway would overwrite the next
            // key or run past the buffer.
            if (size >= (wide ? 24u : 16u)) {
                rec::store(key + (wide ? 16 : 8), std::bit_cast<uint32_t>(keys[k].in), 4);
                rec::store(key + (wide ? 20 : 12), std::bit_cast<uint32_t>(keys[k].out), 4);
            }
            if ((flags & 3) == 3)
                rec::store(key + (wide ? 24 : 16), keys[k].interpolation, 4);
        }
    }
    const uint8_t* record() const { return bytes_.data(); }

    float evalF(float t) const
    {
        // The start value is one that no test expects, so an evaluation that returns true without
        // writing shows up in the caller's comparison. The other eval helpers do the same.
        float out = -999.0f;
        EXPECT_TRUE(evaluateTrack(t, record(), &out));
        return out;
    }
    int32_t evalI(float t) const
    {
        int32_t out = -999;
        EXPECT_TRUE(evaluateTrack(t, record(), &out));
        return out;
    }
    uint32_t evalU(float t) const
    {
        uint32_t out = 0xdeadbeef;
        EXPECT_TRUE(evaluateTrack(t, record(), &out));
        return out;
    }
    double evalD(float t) const
    {
        double out = -999.0;
        EXPECT_TRUE(evaluateTrack(t, record(), &out));
        return out;
    }

private:
    std::vector<uint8_t> bytes_;
};

// Interpolation modes, held in the low two bits of the flags. kPer has both bits set, which is
// what the constructor tests before it stores the interpolation word.
constexpr uint32_t kConst = 0, kLin = 1, kHerm = 2, kPer = 3;

TEST(FlitmarkTrack, SingleKeyHoldsAtAnyTime)
{
    for (uint32_t mode : {kConst, kLin, kHerm, kPer}) {
        TrackBytes track(track::kFloat | mode, {{5, f(3.5f)}});
        for (float t : {-100.0f, 0.0f, 5.0f, 50.0f, 1e9f})
            EXPECT_EQ(track.evalF(t), 3.5f) << mode << " t=" << t;
    }
}

// Frame 10 is the left key of the span from 10 to 20, so the position inside the span is 0 and the
// key's own value must come out exactly, whatever the slopes. Its neighbours hold 0 and 40, so
// choosing a wrong key would be noticed.
TEST(FlitmarkTrack, TimeOnAMiddleKeyGivesThatKeyInEveryMode)
{
    for (uint32_t mode : {kConst, kLin, kHerm, kPer}) {
        TrackBytes track(track::kFloat | mode, {{0, f(0.0f), 0, 3.0f, 2}, {10, f(5.0f), 3.0f, 3.0f, 2}, {20, f(40.0f), 1, 1, 2}});
        EXPECT_EQ(track.evalF(10.0f), 5.0f) << mode;
    }
}

TEST(FlitmarkTrack, FloatSpansByMode)
{
    TrackBytes linear(track::kFloat | kLin, {{0, f(0.0f)}, {10, f(1.0f)}});
    EXPECT_FLOAT_EQ(linear.evalF(2.5f), 0.25f);
    TrackBytes held(track::kFloat | kConst, {{0, f(0.0f)}, {10, f(1.0f)}});
    // Just before the next key the left value still stands; there is no rounding to the nearer
    // key.
    EXPECT_EQ(held.evalF(9.9f), 0.0f);

    TrackBytes flat(track::kFloat | kHerm, {{0, f(0.0f), 0, 0}, {10, f(10.0f), 0, 0}});
    EXPECT_FLOAT_EQ(flat.evalF(5.0f), 5.0f);
    EXPECT_FLOAT_EQ(flat.evalF(2.5f), 1.5625f); // 10 × (3u² - 2u³) at u = 0.25
    // Slopes are per frame and are multiplied by the span length. At u = 0.25 the values give
    // 1.5625 and the slopes add 1 × 10 × (0.140625 - 0.046875) = 0.9375, together 2.5. Without the
    // length factor the result would be about 1.66.
    TrackBytes straight(track::kFloat | kHerm, {{0, f(0.0f), 1, 1}, {10, f(10.0f), 1, 1}});
    EXPECT_FLOAT_EQ(straight.evalF(5.0f), 5.0f);
    EXPECT_FLOAT_EQ(straight.evalF(2.5f), 2.5f);

    // Per key: each span follows the interpolation of its left key.
    TrackBytes perKey(track::kFloat | kPer,
                      {{0, f(0.0f), 0, 0, 0}, {10, f(10.0f), 0, 0, 1}, {20, f(20.0f), 0, 0, 2}, {30, f(30.0f), 0, 0, 1}});
    // The three spans use interpolation 0, 1 and 2 in turn. Frame 22.5 is a quarter into the last
    // one: 20 + 10 × 0.15625 = 21.5625.
    EXPECT_EQ(perKey.evalF(5.0f), 0.0f) << "hold";
    EXPECT_FLOAT_EQ(perKey.evalF(12.5f), 12.5f) << "linear";
    EXPECT_FLOAT_EQ(perKey.evalF(22.5f), 21.5625f) << "Hermite with flat slopes";
}

TEST(FlitmarkTrack, IntegerKinds)
{
    // 0x20 holds in linear mode; 0x40 interpolates and truncates toward zero.
    TrackBytes held(track::kInt | kLin, {{0, i(0)}, {10, i(-10)}});
    EXPECT_EQ(held.evalI(2.5f), 0);
    TrackBytes interpolated(track::kIntLinear | kLin, {{0, i(0)}, {10, i(-10)}});
    // The blend gives -2.5. Truncation makes it -2, where rounding down would give -3.
    EXPECT_EQ(interpolated.evalI(2.5f), -2);
    TrackBytes hermite(track::kInt | kHerm, {{0, i(0), 0, 0}, {10, i(100), 0, 0}});
    EXPECT_EQ(hermite.evalI(2.5f), 15); // 15.625 truncated
    TrackBytes perKey(track::kIntLinear | kPer, {{0, i(0), 0, 0, 1}, {10, i(7), 0, 0, 1}});
    // Halfway from 0 to 7 is 3.5, truncated to 3.
    EXPECT_EQ(perKey.evalI(5.0f), 3);

    // Unsigned Hermite, rising and (as chosen here) falling by the signed difference.
    TrackBytes rising(track::kUnsigned | kHerm, {{0, i(1000), 0, 0}, {10, i(2000), 0, 0}});
    EXPECT_EQ(rising.evalU(5.0f), 1500u);
    // The step from 2000 to 1000 has to count as -1000. Taken as an unsigned difference it would
    // wrap to about 4.29e9 and the midpoint would be far from 1500.
    TrackBytes falling(track::kUnsigned | kHerm, {{0, i(2000), 0, 0}, {10, i(1000), 0, 0}});
    EXPECT_EQ(falling.evalU(5.0f), 1500u);
    EXPECT_EQ(falling.evalU(10.0f), 1000u);
}

TEST(FlitmarkTrack, ByteAndColourKinds)
{
    // All four bytes are filled beforehand so that a write wider than one byte is visible. On a
    // little-endian machine the byte written is the lowest one, 0xdd becoming 0x11.
    uint32_t out = 0xaabbccdd;
    TrackBytes byte(track::kByte | kLin, {{0, 0x11}, {10, 0x22}});
    ASSERT_TRUE(evaluateTrack(7.0f, byte.record(), &out));
    EXPECT_EQ(out, 0xaabbcc11u) << "one byte written, held in linear mode";

    TrackBytes colour(track::kColor | kLin, {{0, rgba(255, 0, 0, 255)}, {10, rgba(0, 0, 255, 255)}});
    // Each channel blends on its own: red falls and blue rises to 127.5, both cut to 127, while
    // the equal alpha values stay at 255.
    EXPECT_EQ(colour.evalU(5.0f), rgba(127, 0, 127, 255));
    TrackBytes heldColour(track::kColor | kConst, {{0, rgba(1, 2, 3, 4)}, {10, rgba(0, 0, 0, 0)}});
    EXPECT_EQ(heldColour.evalU(9.0f), rgba(1, 2, 3, 4));
}

TEST(FlitmarkTrack, DoubleKind)
{
    TrackBytes held(track::kDouble | kConst, {{0, d(1.25)}, {10, d(2.0)}});
    EXPECT_EQ(held.evalD(5.0f), 1.25);
    // The difference is taken in double precision, so a large base keeps its small step.
    TrackBytes hermite(track::kDouble | kHerm, {{0, d(1e10), 0, 0}, {10, d(1e10 + 10), 0, 0}});
    // Near 1e10 neighbouring floats are 1024 apart, so a step of 10 taken in single precision
    // would be lost. The exact comparison depends on double arithmetic.
    EXPECT_EQ(hermite.evalD(5.0f), 1e10 + 5);
    TrackBytes perKey(track::kDouble | kPer, {{0, d(0.0), 0, 0, 0}, {10, d(1.0), 0, 0, 1}});
    EXPECT_EQ(perKey.evalD(5.0f), 0.0);
}

// A true result means that the track has keys, not that the output was written. Callers therefore
// need to set the output to a sensible value before the call.
TEST(FlitmarkTrack, CombinationsThatWriteNothingStillReturnTrue)
{
    struct Case {
        uint32_t flags;
    } cases[] = {{track::kDouble | kLin}, {track::kUnsigned | kLin}, {track::kByteHeld | kLin},
                 {track::kByte | kHerm},  {track::kColor | kHerm},   {track::kColor | kPer},
                 {track::kByte | kPer},   {0x00 | kConst},           {0xf0 | kLin}};
    for (const Case& c : cases) {
        TrackBytes track(c.flags, {{0, i(1), 0, 0, 1}, {10, i(2), 0, 0, 1}});
        // The output is 64 bits wide so that a stray write of any kind, up to a double, changes
        // the pattern. The three times lie before, between and after the keys, since held and
        // blended times may take different paths.
        uint64_t out = 0x1122334455667788;
        for (float t : {-5.0f, 5.0f, 50.0f})
            EXPECT_TRUE(evaluateTrack(t, track.record(), &out)) << std::hex << c.flags;
        EXPECT_EQ(out, 0x1122334455667788u) << std::hex << c.flags;
    }
    TrackBytes empty(track::kFloat | kLin, {});
    float out = 7.0f;
    EXPECT_FALSE(evaluateTrack(1.0f, empty.record(), &out));
    EXPECT_EQ(out, 7.0f);
}

TEST(FlitmarkTrack, RepeatMappingAndActiveTest)
{
    TrackBytes repeating(track::kFloat | kLin | track::kRepeat, {{0, f(0.0f)}, {20, f(20.0f)}}, 0, 20);
    // The range is 20 frames long: 45 - 2 × 20 = 5, and a time before the range wraps up from the
    // end, -5 + 20 = 15.
    EXPECT_EQ(repeatTime(repeating.record(), 45.0f), 5.0f);
    EXPECT_EQ(repeatTime(repeating.record(), -5.0f), 15.0f);
    EXPECT_EQ(repeatTime(repeating.record(), 7.0f), 7.0f);
    // evaluateTrack applies the repeat by itself. Without it, frame 45 would lie past the last key
    // and hold 20.
    EXPECT_FLOAT_EQ(repeating.evalF(45.0f), 5.0f);
    TrackBytes once(track::kFloat | kLin, {{0, f(0.0f)}}, 0, 20);
    EXPECT_EQ(repeatTime(once.record(), 45.0f), 45.0f);
    // A repeat range whose last frame is not after the first does not repeat (no 0/0).
    for (int32_t last : {10, 5}) {
        TrackBytes broken(track::kFloat | kLin | track::kRepeat, {{0, f(0.0f)}, {10, f(1.0f)}}, 10, last);
        EXPECT_EQ(repeatTime(broken.record(), 45.0f), 45.0f);
        EXPECT_EQ(broken.evalF(45.0f), 1.0f);
    }
    // The distance between these two frames does not fit an int32_t, so the range length must be
    // worked out in a wider type.
    TrackBytes extreme(track::kFloat | kLin | track::kRepeat, {{0, f(0.0f)}}, std::numeric_limits<int32_t>::min(),
                       std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(std::isfinite(repeatTime(extreme.record(), 1e30f)));

    TrackBytes forward(track::kFloat | kLin, {{0, f(0.0f)}}, 0, 30);
    // Both calls have 31 as the second time, and the first time decides: 30 has reached the last
    // frame, 29 has not. In reverse the limit is the first frame, as the last two checks show.
    EXPECT_FALSE(isTrackActive(forward.record(), 30.0f, 31.0f, false));
    EXPECT_TRUE(isTrackActive(forward.record(), 29.0f, 31.0f, false));
    EXPECT_TRUE(isTrackActive(repeating.record(), 100.0f, 99.0f, false)) << "a repeating track never finishes";
    EXPECT_FALSE(isTrackActive(repeating.record(), 0.0f, -1.0f, true)) << "reverse ignores the repeat";
    EXPECT_TRUE(isTrackActive(forward.record(), 1.0f, 0.0f, true));
}

TEST(FlitmarkTrack, KeySpanSearch)
{
    TrackBytes track(track::kFloat | kLin, {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
    // Offset 16 of the record holds the key address. The search below takes the bare keys, so
    // their count, 5, and their size, 8 bytes for linear floats, are passed by hand and must match
    // the track.
    const uint8_t* keys = rec::ptr(track.record(), 16);
    struct Case {
        float t;
        int32_t left, right;
        // At or before the first key, and at or after the last, left and right are the same key
        // and held is set. A time on an inner key, such as 10, opens the span to its right instead
        // of closing the one to its left.
        bool held;
    } cases[] = {{-1, 0, 0, true}, {0, 0, 0, true}, {5, 0, 1, false}, {10, 1, 2, false},
                 {25, 2, 3, false}, {39.5f, 3, 4, false}, {40, 4, 4, true}, {90, 4, 4, true}};
    for (const Case& c : cases) {
        KeySpan span = findKeySpan(keys, 5, 8, c.t);
        EXPECT_EQ(span.left, c.left) << c.t;
        EXPECT_EQ(span.right, c.right) << c.t;
        EXPECT_EQ(span.held, c.held) << c.t;
    }
}

TEST(FlitmarkTrack, BrokenKeysGiveDefinedValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Keys out of order, keys sharing a frame, a NaN time: every result is one of the
    // values between the keys, never garbage and never undefined behaviour.
    TrackBytes unsorted(track::kFloat | kLin, {{30, f(3.0f)}, {10, f(1.0f)}, {20, f(2.0f)}, {0, f(0.0f)}, {40, f(4.0f)}});
    // The two keys at frame 10 form a span of length 0, where dividing by the length would give an
    // infinity or a NaN.
    TrackBytes shared(track::kFloat | kHerm, {{0, f(0.0f), 1, 1}, {10, f(1.0f), 1, 1}, {10, f(5.0f), 1, 1}, {20, f(6.0f), 1, 1}});
    for (const TrackBytes* track : {&unsorted, &shared})
        for (float t : {-3.0f, 5.0f, 10.0f, 15.0f, 35.0f, 99.0f, nan}) {
            float v = track->evalF(t);
            // A NaN fails both comparisons, so this range check rejects it as well.
            EXPECT_TRUE(v >= 0.0f && v <= 6.0f) << t << " -> " << v;
        }
    for (uint32_t kind : {track::kInt, track::kIntLinear, track::kUnsigned}) {
        TrackBytes sharedInt(kind | kPer, {{0, i(1), 0, 0, 2}, {5, i(2), 0, 0, 1}, {5, i(3), 0, 0, 2}, {9, i(4), 0, 0, 1}});
        // Reading the signed kinds as unsigned turns a negative result into a huge number, so one
        // upper bound covers errors in both directions.
        for (float t : {2.0f, 5.0f, 7.0f, nan})
            EXPECT_LE(sharedInt.evalU(t), 4u) << kind << " " << t;
    }

    // Values beyond the integer range saturate instead of being converted undefined.
    const int32_t max = std::numeric_limits<int32_t>::max(), min = std::numeric_limits<int32_t>::min();
    // As a float, the largest int32_t rounds up to 2147483648, one past the range. Even a blend
    // between two equal keys therefore needs the saturating conversion.
    TrackBytes big(track::kIntLinear | kLin, {{0, i(max)}, {10, i(max)}});
    EXPECT_EQ(big.evalI(5.0f), max);
    TrackBytes steep(track::kInt | kHerm, {{0, i(min), -1e30f, -1e30f}, {10, i(max), 1e30f, 1e30f}});
    int32_t v = steep.evalI(3.0f);
    EXPECT_TRUE(v == min || v == max || (v > min && v < max));
    // At u = 0.1 the slopes alone contribute (0.081 - 0.009) × 10 × 1e30 = 7.2e29, which swamps
    // the key values.
    TrackBytes unsignedSteep(track::kUnsigned | kHerm, {{0, i(0), 1e30f, 1e30f}, {10, i(-1), 1e30f, 1e30f}});
    EXPECT_EQ(unsignedSteep.evalU(1.0f), 0xffffffffu); // about 7e29 before saturation
    TrackBytes nanSlope(track::kInt | kHerm, {{0, i(0), nan, nan}, {10, i(10), nan, nan}});
    EXPECT_EQ(nanSlope.evalI(5.0f), 0);

    // The conversion rules that the cases above rely on: NaN becomes 0, values out of range go to
    // the nearest limit, and fractions are cut toward zero, so -0.5 becomes 0 as unsigned.
    EXPECT_EQ(floatToI32(nan), 0);
    EXPECT_EQ(floatToI32(3e9f), max);
    EXPECT_EQ(floatToI32(-3e9f), min);
    EXPECT_EQ(floatToI32(-2.7f), -2);
    EXPECT_EQ(floatToU32(-0.5f), 0u);
    EXPECT_EQ(floatToU32(5e9f), 0xffffffffu);
}

// Pattern tracks read cells of the project's texture lists through a cast's references.
class FlitmarkPatternTrack : public ::testing::Test {
protected:
    void SetUp() override
    {
        FlitmarkTestAllocator::install();
        project = createProject(file.bytes.data(), file.bytes.size(), false);
        ASSERT_TRUE(project);
        // References: cell 0 and cell 1 of "ui"/"panel", a reference to nothing, one past the lists.
        const int16_t table[] = {0, 0, 0, 0, 0, 1, -1, -1, -1, 5, 0, 0};
        std::memcpy(refBytes, table, sizeof(table));
        refs.entries = refBytes;
        refs.count = 4;
    }
    bool eval(const TrackBytes& track, float t)
    {
        return evaluatePatternTrack(t, track.record(), &cell, topLeft, bottomRight, &refs, &project->textureLists());
    }

    // Members are destroyed in reverse order, so the project handle goes before the file bytes it
    // was created from.
    SwifFile file{swif::writeSwif(richSampleLayout())};
    ProjectHandle project;
    uint8_t refBytes[24];
    CellRefTable refs;
    // The starting values of the outputs match no expected result. They persist between eval calls
    // within a test, which is how a call that leaves the rectangle alone can be seen.
    uint16_t cell = 0xffff;
    float topLeft[2] = {-1, -1};
    float bottomRight[2] = {-1, -1};
};

TEST_F(FlitmarkPatternTrack, HeldCellsAndTheirRectangles)
{
    // Key values index the reference table: 1 is the second cell, 2 the reference to nothing, 3
    // the missing list, and 99 lies beyond the four entries.
    TrackBytes track(kConst, {{0, i(1)}, {10, i(2)}, {20, i(3)}, {30, i(99)}});
    ASSERT_TRUE(eval(track, 5.0f));
    EXPECT_EQ(cell, 1);
    EXPECT_EQ(topLeft[0], 0.5f);
    EXPECT_EQ(bottomRight[0], 1.0f);
    EXPECT_EQ(bottomRight[1], 0.5f);
    for (float t : {15.0f, 25.0f, 35.0f}) { // no cell, a missing list, past the table
        ASSERT_TRUE(eval(track, t));
        EXPECT_EQ(topLeft[0], 0.5f) << "the rectangle stays as it was at " << t;
    }
    // The output is the key's number itself, stored even when no reference stands behind it.
    EXPECT_EQ(cell, 99);

    EXPECT_FALSE(evaluatePatternTrack(0.0f, track.record(), &cell, topLeft, bottomRight, nullptr, &project->textureLists()));
    EXPECT_FALSE(evaluatePatternTrack(0.0f, track.record(), &cell, topLeft, bottomRight, &refs, nullptr));
    TrackBytes empty(kConst, {});
    EXPECT_FALSE(eval(empty, 0.0f));
}

TEST_F(FlitmarkPatternTrack, InterpolatedCellsBlendTheRectangle)
{
    TrackBytes linear(kLin, {{0, i(0)}, {10, i(1)}});
    ASSERT_TRUE(eval(linear, 5.0f));
    EXPECT_EQ(cell, 0); // integer part of 0.5
    // Reference 0 spans 0 to 0.5 in x and reference 1 spans 0.5 to 1, so halfway the edges are
    // 0.25 and 0.75.
    EXPECT_FLOAT_EQ(topLeft[0], 0.25f);
    EXPECT_FLOAT_EQ(bottomRight[0], 0.75f);
    ASSERT_TRUE(eval(linear, 9.0f));
    EXPECT_EQ(cell, 0);
    EXPECT_FLOAT_EQ(topLeft[0], 0.45f);

    // On the curve used for float tracks the cell number at u = 0.8 would be 0.896 - 3 × 0.128 =
    // 0.512, integer part 0. The rectangle ignores that curve: 0.8 × 0.5 = 0.4.
    TrackBytes hermite(kHerm, {{0, i(0), 0, 0}, {10, i(1), 0.3f, 0.3f}});
    ASSERT_TRUE(eval(hermite, 8.0f));
    EXPECT_EQ(cell, 0);
    EXPECT_FLOAT_EQ(topLeft[0], 0.4f) << "the rectangle is blended linearly in Hermite mode too";

    // Per key: interpolation 0 holds, any other value blends linearly.
    TrackBytes perKey(kPer, {{0, i(0), 0, 0, 0}, {10, i(1), 0, 0, 2}, {20, i(0), 0, 0, 1}});
    ASSERT_TRUE(eval(perKey, 5.0f));
    EXPECT_EQ(topLeft[0], 0.0f);
    ASSERT_TRUE(eval(perKey, 15.0f));
    // Interpolation 2 on the middle key still blends linearly here: halfway from 0.5 back to 0.
    EXPECT_FLOAT_EQ(topLeft[0], 0.25f);
}

TEST(FlitmarkTrackFromFile, WrittenTracksEvaluate)
{
    FlitmarkTestAllocator::install();
    SwifFile file(swif::writeSwif(richSampleLayout()));
    ProjectHandle project = createProject(file.bytes.data(), file.bytes.size(), false);
    ASSERT_TRUE(project);
    LayerHandle menu = project->findScene("title")->findLayer("menu");
    // Follows the stored addresses from the layer record to its first animation, that animation's
    // first binding and the binding's tracks. These are plain reads without bounds checks, so the
    // sample layout must keep this content at the front.
    const uint8_t* animation = rec::ptr(menu->record(), rec::layer::kAnimations);
    EXPECT_STREQ(rec::str(animation, 0), "in");
    const uint8_t* binding = rec::ptr(animation, rec::animation::kBindings);
    EXPECT_EQ(rec::u16(binding, 0), 2);
    const uint8_t* tracks = rec::ptr(binding, rec::animation::kBindingTracks);

    float alpha = 0.0f;
    ASSERT_TRUE(evaluateTrack(15.0f, tracks, &alpha));
    EXPECT_FLOAT_EQ(alpha, 0.5f);
    // The repeating per-key f64 track: frame 25 repeats to 5, a Hermite span with flat
    // slopes from 1.5 to 2.5 at u = 0.25: 1.5 + (3u² - 2u³).
    double wide = 0.0;
    // Track records lie next to each other, so the third one starts two record sizes in.
    ASSERT_TRUE(evaluateTrack(25.0f, tracks + 2 * rec::track::kSize, &wide));
    EXPECT_DOUBLE_EQ(wide, 1.65625);
}

} // namespace

} // namespace flitmark_track_test
