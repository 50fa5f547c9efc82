#include "RulesFixture.h"

#include "rules/ColorBuf.h"
#include "rules/GameMode.h"

#include <cstring>
#include <utility>

namespace color_buf_test {

using Nubi::ColorBuf::Base;

namespace {

// Golden colour buffers for seed 0: the colour order, a weighted sum (sum of (i + 1) x
// entry i) of each whole sequence, the generator's seed after the game-start draws and the
// first sixteen entries of the 3-, 4- and 5-colour sequences. Other seeds are checked against
// the model below.
//
// Worked by hand for seed 0 (the generator is seed = seed x 1566083941 + 2531011, r = the
// high 16 bits, a draw below n = (n x r) >> 16):
//   draw 1: seed 2531011,    r 38,    (5 x 38) >> 16 = 0    -> colourIds[0] = 1 (2 3 4 5 left)
//   draw 2: seed 1906254514, r 29087, (4 x 29087) >> 16 = 1 -> colourIds[1] = 3 (2 4 5 left)
//   draw 3: seed 3539334397, r 54005, (3 x 54005) >> 16 = 2 -> colourIds[2] = 5 (2 4 left)
//   draw 4: seed 3878528404, r 59181, (2 x 59181) >> 16 = 1 -> colourIds[3] = 4
//   draw 5: a draw below 1 is always 0                      -> colourIds[4] = 2
// so the classic order is 1 3 5 4 2. The Blaze buffer keeps 1..5 and its first draw,
// (3 x 38) >> 16 = 0, is the fourth opening entry: every sequence opens 0 1 2 0.
// The classic sequences draw 656 values each (15 x 8 + 7 x 16 + 3 x 32 pairs), the Blaze
// ones 529 (1 + 8 x 2 + 16 x 16 x 2).
struct Golden {
    uint32_t seed;
    bool blaze;
    int32_t ids[5];
    uint32_t weightedSum[3];
    uint32_t seedAfter;
    uint8_t head[3][16];
};

const Golden kGolden[] = {
    {0u, false, {1, 3, 5, 4, 2}, {33954, 48255, 67983}, 458884823u, {{0, 0, 2, 0, 1, 1, 2, 1, 0, 2, 1, 0, 1, 0, 1, 1},
     {0, 0, 2, 0, 2, 3, 2, 3, 0, 1, 1, 1, 2, 1, 1, 2},
     {0, 0, 2, 0, 4, 1, 1, 2, 3, 1, 2, 1, 3, 1, 2, 0}}},
    {0u, true, {1, 2, 3, 4, 5}, {32724, 49488, 65769}, 2699427757u, {{0, 1, 2, 0, 0, 1, 1, 1, 2, 0, 0, 0, 2, 1, 2, 2},
     {0, 1, 2, 0, 1, 1, 2, 3, 0, 1, 3, 3, 0, 3, 1, 0},
     {0, 1, 2, 0, 2, 0, 0, 3, 3, 3, 1, 2, 4, 0, 4, 0}}},
};

// An independent model of the game-start draws of one colour buffer, written from the rules
// of the colour sequences rather than from src/rules: the generator, the classic colour
// order, the three sequences of counts 3, 4 and 5 (Blaze: fixed opening and shuffles inside
// blocks of sixteen; classic: swaps between neighbouring blocks of 16, 32 and 64), and the
// first four entries of sequence 0 copied over the other two.
struct ModelBuffer {
    int32_t ids[5];
    uint8_t sequences[3][256];
    uint32_t seedAfter;
};

ModelBuffer modelGameStart(uint32_t seed, bool blaze)
{
    uint32_t state = seed;
    const auto draw = [&state](uint32_t range) {
        state = state * 1566083941u + 2531011u;
        return ((state >> 16) * range) >> 16;
    };
    ModelBuffer m{};
    int32_t left[5] = {1, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i) {
        if (blaze) {
            m.ids[i] = i + 1;
            continue;
        }
        const uint32_t j = draw(uint32_t(5 - i));
        m.ids[i] = left[j];
        for (int k = int(j); k < 4 - i; ++k) left[k] = left[k + 1];
    }
    for (int k = 0; k < 3; ++k) {
        const uint32_t n = uint32_t(3 + k);
        uint8_t* s = m.sequences[k];
        for (int i = 0; i < 256; ++i) s[i] = uint8_t(uint32_t(i) % n);
        if (blaze) {
            const uint32_t r = draw(n);
            for (int t = 0; t < 8; ++t) {
                const uint32_t a = draw(4), b = draw(4);
                std::swap(s[a], s[b]);
            }
            for (int block = 0; block < 16; ++block)
                for (int t = 0; t < 16; ++t) {
                    const uint32_t a = draw(16), b = draw(16);
                    std::swap(s[16 * block + a], s[16 * block + b]);
                }
            s[0] = 0;
            s[1] = 1;
            s[2] = 2;
            s[3] = uint8_t(r);
        } else {
            for (uint32_t size : {16u, 32u, 64u})
                for (uint32_t i = 0; i + 1 < 256 / size; ++i)
                    for (uint32_t t = 0; t < size / 2; ++t) {
                        const uint32_t x = draw(size), y = draw(size);
                        std::swap(s[size * i + x], s[size * (i + 1) + y]);
                    }
        }
    }
    for (int k = 1; k < 3; ++k)
        for (int i = 0; i < 4; ++i) m.sequences[k][i] = m.sequences[0][i];
    m.seedAfter = state;
    return m;
}

class ColorBufTest : public MatchFixture {
protected:
    Base* startGame(bool blaze, uint32_t seed)
    {
        if (blaze) new Nubi::GameMode::BlazeMode(scene);
        else new Nubi::GameMode::Nubi2Mode(scene);
        manager->setupRuleRecord();
        manager->setSeed(seed);
        manager->resetColourBuffers();
        return manager->getColourBuffer(0);
    }
};

} // namespace

TEST_F(ColorBufTest, GoldenSequencesPerFamilyAndSeed)
{
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(testing::Message() << "seed " << g.seed << (g.blaze ? " Blaze" : " classic"));
        Base* buffer = startGame(g.blaze, g.seed);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(std::memcmp(buffer->colourIds, g.ids, sizeof g.ids), 0);
        for (int k = 0; k < 3; ++k) {
            uint32_t sum = 0;
            for (int i = 0; i < 256; ++i)
                sum += static_cast<uint32_t>(i + 1) * buffer->sequences[k][i];
            EXPECT_EQ(sum, g.weightedSum[k]) << "count " << 3 + k;
            EXPECT_EQ(std::memcmp(buffer->sequences[k], g.head[k], 16), 0) << "count " << 3 + k;
        }
        EXPECT_EQ(manager->getSeed(), g.seedAfter);
    }
}

TEST(ColorBufModel, ReproducesTheSequencesWorkedByHand)
{
    // The model is itself checked against the seed-0 rows worked by hand above.
    for (const Golden& g : kGolden) {
        const ModelBuffer m = modelGameStart(g.seed, g.blaze);
        EXPECT_EQ(std::memcmp(m.ids, g.ids, sizeof g.ids), 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(std::memcmp(m.sequences[k], g.head[k], 16), 0) << "count " << 3 + k;
    }
}

TEST_F(ColorBufTest, EverySeedDealsAsTheModel)
{
    for (uint32_t seed : {1u, 12345u, 65535u, 3735928559u, 4294967295u}) {
        for (bool blaze : {false, true}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (blaze ? " Blaze" : " classic"));
            const ModelBuffer m = modelGameStart(seed, blaze);
            Base* buffer = startGame(blaze, seed);
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(std::memcmp(buffer->colourIds, m.ids, sizeof m.ids), 0);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(std::memcmp(buffer->sequences[k], m.sequences[k], 256), 0) << "count " << 3 + k;
            EXPECT_EQ(manager->getSeed(), m.seedAfter);
        }
    }
}

TEST_F(ColorBufTest, ShufflesOnlySwapAndFirstFourAgree)
{
    for (bool blaze : {false, true}) {
        Base* buffer = startGame(blaze, 777);
        for (int k = 0; k < 3; ++k) {
            const int n = 3 + k;
            int counts[5] = {};
            for (int i = 0; i < 256; ++i) {
                ASSERT_LT(buffer->sequences[k][i], n);
                ++counts[buffer->sequences[k][i]];
            }
            if (k == 0 && !blaze) {
                // The classic shuffle only swaps: 86, 85, 85 as unshuffled. (The Blaze
                // opening overwrites four entries, so its counts may move.)
                EXPECT_EQ(counts[0], 86);
                EXPECT_EQ(counts[1], 85);
                EXPECT_EQ(counts[2], 85);
            }
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(buffer->sequences[k][i], buffer->sequences[0][i]);
        }
        if (blaze) {
            EXPECT_EQ(buffer->sequences[0][0], 0);
            EXPECT_EQ(buffer->sequences[0][1], 1);
            EXPECT_EQ(buffer->sequences[0][2], 2);
        }
    }
}

TEST_F(ColorBufTest, TwoCabinetsWithOneSeedDealTheSame)
{
    Base* first = startGame(false, 4242);
    Base copy(nullptr);
    copy.copyFrom(*first);
    Base* second = startGame(false, 4242);
    EXPECT_EQ(std::memcmp(copy.colourIds, second->colourIds, sizeof copy.colourIds), 0);
    EXPECT_EQ(std::memcmp(copy.sequences, second->sequences, sizeof copy.sequences), 0);
}

TEST_F(ColorBufTest, KeepFirstLeavesOpeningsAlone)
{
    Base* buffer = startGame(false, 99);
    buffer->generateAll(true);
    bool anyDiffers = false;
    for (int k = 1; k < 3; ++k)
        for (int i = 0; i < 4; ++i)
            anyDiffers |= buffer->sequences[k][i] != buffer->sequences[0][i];
    EXPECT_TRUE(anyDiffers);
}

TEST(ColorBuf, LookupsAndCounts)
{
    Base buffer(nullptr);
    for (int i = 0; i < 256; ++i)
        buffer.sequences[0][i] = static_cast<uint8_t>(i % 3);
    // Position 300 reads entry 44 (300 mod 256): 44 mod 3 = 2 -> colour id 3.
    EXPECT_EQ(buffer.colourAt(3, 300), 3);
    // Id 5 stands at index 4: the next id within 3 colours is colourIds[5 mod 3] = 3.
    EXPECT_EQ(buffer.nextColourId(3, 5), 3);
    EXPECT_EQ(buffer.nextColourId(3, 3), 1);
    EXPECT_EQ(buffer.nextColourId(4, 9), 3);   // absent: index 5, (5 + 1) mod 4 = 2 -> colourIds[2] = 3
    EXPECT_EQ(buffer.prevColourId(3, 1), 3);
    EXPECT_EQ(buffer.prevColourId(5, 4), 3);
    EXPECT_EQ(buffer.nextColourId(0, 2), 1);   // a count of 0 acts as 1 instead of dividing by 0
    EXPECT_EQ(buffer.colourId(7), 0);
    EXPECT_EQ(buffer.setBaseCount(7), 5);
    EXPECT_EQ(buffer.getBaseCount(), 3);
    EXPECT_EQ(buffer.setBaseCount(0), 4);
    EXPECT_EQ(buffer.getBaseCount(), 2);
}

} // namespace color_buf_test
