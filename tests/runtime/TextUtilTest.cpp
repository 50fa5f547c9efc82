#include "runtime/DebugTrace.h"
#include "runtime/TextUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string shorten(const char16_t* name)
{
    char16_t out[kNameEllipsisUnits + 2];
    for (char16_t& unit : out)
        unit = 0xFFFF;  // catches a missing terminator
    copyNameEllipsis(name, out);
    EXPECT_EQ(out[kNameEllipsisUnits], 0xFFFF) << "wrote past the output";
    return std::u16string(out);
}

} // namespace

TEST(CopyNameEllipsis, ShortNamesAreCopiedWhole)
{
    EXPECT_EQ(shorten(u""), u"");
    EXPECT_EQ(shorten(nullptr), u"");
    EXPECT_EQ(shorten(u"Mika"), u"Mika");
    EXPECT_EQ(shorten(u"ABCDEFGHIJKLMNOP"), u"ABCDEFGHIJKLMNOP");  // exactly 16
}

TEST(CopyNameEllipsis, LongNamesEndInAnEllipsis)
{
    EXPECT_EQ(shorten(u"ABCDEFGHIJKLMNOPQ"), u"ABCDEFGHIJKLMNOP\u2026");  // 17
    EXPECT_EQ(shorten(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"), u"ABCDEFGHIJKLMNOP\u2026");
}

TEST(CopyNameEllipsis, NeverSplitsASurrogatePair)
{
    // 15 letters, then a character outside the basic plane, then more.
    EXPECT_EQ(shorten(u"ABCDEFGHIJKLMNO\U0001F600XY"), u"ABCDEFGHIJKLMNO\u2026");
    EXPECT_EQ(shorten(u"ABCDEFGHIJKLMN\U0001F600XY"), u"ABCDEFGHIJKLMN\U0001F600\u2026");
}

TEST(DebugTrace, DoesNothing)
{
    EXPECT_EQ(debugTrace("[ResolveName_TextFile] %s -> %s\n", "a", "b"), 0);
}
