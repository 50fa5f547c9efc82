/*
 * Pins known results of the checksum and the random generator, so that stored name hashes and
 * seeded sequences stay the same.
 */
#include "platform/Crc.h"
#include "runtime/Random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace crc_random_test {

TEST(Crc, NameHashOfKnownTexts)
{
    EXPECT_EQ(crcCompute("abc", 3), 0xD9D5C2DBu);
    // The name hash is the low half of the checksum: 0xD9D5C2DB gives 0xC2DB.
    EXPECT_EQ(crcNameHash16("abc", 3), 0xC2DB);
    EXPECT_EQ(crcNameHash16("", 0), 0);
    EXPECT_EQ(crcNameHash16(nullptr, 5), 0);
}

TEST(Crc, BlockAndRunningValueAgreeWithOnePass)
{
    std::vector<uint8_t> block(4096);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7 + 3);
    Math::clsOOCrc32IEEE crc;
    crc.reset();
    // An uneven split, 1000 + 3096 = 4096, shows that the running value carries over between
    // updates.
    ASSERT_TRUE(crc.update(block.data(), 1000));
    ASSERT_TRUE(crc.update(block.data() + 1000, 3096));
    uint32_t digest = 0;
    ASSERT_TRUE(crc.final(&digest, sizeof digest));
    EXPECT_EQ(digest, crcBlock4096(block.data()));
    EXPECT_EQ(crcBlock4096(nullptr), 0u);
    EXPECT_TRUE(crc.update(nullptr, 0));
    EXPECT_FALSE(crc.update(nullptr, 4));
    // The digest takes four bytes, so a three-byte buffer is refused.
    EXPECT_FALSE(crc.final(&digest, 3));
    EXPECT_EQ(crc.digestSize(), 4u);
}

TEST(Random, StepsFromZero)
{
    randSeed(0);
    EXPECT_EQ(randNext(0), 38u);
    EXPECT_EQ(randState, 2531011u);
    // The limit scales the draw: 1906254514 is about 0.4438 of the 32-bit range, and times 100
    // that gives 44.
    EXPECT_EQ(randNext(100), 44u);
    EXPECT_EQ(randState, 1906254514u);
}

} // namespace crc_random_test
