// Hex digits of the key settings and of the match key.

#include "kesto/gs/GsConfig.h"

#include <gtest/gtest.h>

namespace hex_digit_test {

TEST(HexDigit, EitherCaseAndNothingElse)
{
    const struct {
        char c;
        int value;
    } cases[] = {
        {'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
        {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {' ', -1}, {'\0', -1}, {'\xff', -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ux::kesto::hexDigit(c.c), c.value) << int(c.c);
}

} // namespace hex_digit_test
