// The memory read function that tests and benchmarks hand to the music stream.

#include "formats/AdxWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace adx_read_encoded_test {

// Reads a five-byte file at several offsets, checking each returned length, the copied bytes and
// the byte just after them.
TEST(AdxReadEncoded, CopiesWhatIsLeftAndNothingPastTheEnd)
{
    const std::vector<uint8_t> file = {10, 11, 12, 13, 14};
    const struct {
        // The 1 << 40 case would become offset 0 if cut to 32 bits, and copy four bytes instead of
        // none.
        uint64_t offset;
        size_t count;
        int64_t copied;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, 2, 2, {10, 11}},
        {3, 8, 2, {13, 14}},
        {4, 1, 1, {14}},
        {5, 1, 0, {}},
        {uint64_t(1) << 40, 4, 0, {}},
        {1, 0, 0, {}},
    };
    for (const auto& c : cases) {
        // 0xEE is not in the file, so an untouched byte shows; eight bytes also hold the largest
        // count asked for.
        std::vector<uint8_t> buffer(8, 0xEE);
        const int64_t copied =
            AdxWriter::readEncoded(const_cast<std::vector<uint8_t>*>(&file), c.offset, buffer.data(), c.count);
        EXPECT_EQ(copied, c.copied) << c.offset;
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + c.bytes.size()), c.bytes) << c.offset;
        EXPECT_EQ(buffer[c.bytes.size()], 0xEE) << "nothing written past the copy, offset " << c.offset;
    }
}

} // namespace adx_read_encoded_test
