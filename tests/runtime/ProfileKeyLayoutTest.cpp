// The key layout in the profile word: nine layouts in bits 13 and up, any other index read as
// layout 0, and a layout written without touching bits 0-12.

#include "runtime/ProfileKeyLayout.h"

#include <gtest/gtest.h>

namespace profile_key_layout_test {
namespace {

TEST(ProfileKeyLayout, IndicesAboveEightReadAsZero)
{
    const struct {
        uint32_t word;
        int layout;
    } cases[] = {{0u, 0}, {0x1FFFu, 0}, {1u << 13, 1}, {(8u << 13) | 0x1E00u, 8}, {9u << 13, 0}, {31u << 13, 0},
                 {0xFFFFFFFFu, 0}, {(4u << 13) | 0x1FFFu, 4}};
    for (const auto& c : cases) EXPECT_EQ(profileKeyLayout(c.word), c.layout) << std::hex << c.word;
}

TEST(ProfileKeyLayout, WritingALayoutKeepsTheLowBits)
{
    EXPECT_EQ(profileWithKeyLayout(0x1ABCu | (31u << 13), 0), 0x1ABCu);
    EXPECT_EQ(profileWithKeyLayout(0x0FFFu, 8), 0x0FFFu | (8u << 13));
    EXPECT_EQ(profileKeyLayout(profileWithKeyLayout(0x1E00u | (3u << 13), 6)), 6);
}

} // namespace
} // namespace profile_key_layout_test
