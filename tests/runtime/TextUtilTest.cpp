#include "runtime/DebugTrace.h"
#include "runtime/TextUtil.h"

#include <gtest/gtest.h>

#include <cstring>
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

TEST(Utf16ToUtf8, ConvertsWholeCharactersOnlyAndNeverPassesTheBuffer)
{
    struct Case {
        const char16_t* text;
        size_t bytes;
        const char* expected;
    } cases[] = {
        {u"abc", 16, "abc"},
        {u"\u00e9\u3042\U0001F600", 16, "\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80"},
        {u"ab\u3042", 5, "ab"},           // the three-byte character needs 6 bytes with the terminator
        {u"ab\u3042", 6, "ab\xe3\x81\x82"},
        {u"a\U0001F600", 5, "a"},         // a pair is four bytes: never half of it
        {u"\xD800x\xDC00", 16, "\xef\xbf\xbdx\xef\xbf\xbd"},  // lone surrogates
        {u"", 1, ""},
        {nullptr, 4, ""},
    };
    for (const Case& c : cases) {
        char out[32];
        std::memset(out, 0x7f, sizeof out);
        const size_t written = utf16ToUtf8(c.text, out, c.bytes);
        EXPECT_STREQ(out, c.expected);
        EXPECT_EQ(written, std::strlen(c.expected));
        EXPECT_EQ(out[c.bytes], 0x7f) << "wrote past the buffer";
    }
}

TEST(Utf8ToUtf16, ConvertsWholeCharactersAndReplacesInvalidBytes)
{
    struct Case {
        const char* text;
        size_t units;
        std::u16string expected;
    } cases[] = {
        {"abc", 8, u"abc"},
        {"\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80", 8, u"\u00e9\u3042\U0001F600"},
        {"a\xf0\x9f\x98\x80", 3, u"a"},  // the pair and the terminator do not fit
        {"\xff" "a", 8, u"\uFFFDa"},
        {"\xc0\xaf", 8, u"\uFFFD"},       // overlong
        {"\xe3\x81" "a", 8, u"\uFFFDa"},  // cut sequence
        {"\xed\xa0\x80", 8, u"\uFFFD"},   // an encoded surrogate
    };
    for (const Case& c : cases) {
        char16_t out[16];
        for (char16_t& unit : out) unit = 0x7f7f;
        utf8ToUtf16(c.text, out, c.units);
        EXPECT_EQ(std::u16string(out), c.expected) << c.text;
        EXPECT_EQ(out[c.units], 0x7f7f) << "wrote past the buffer";
    }
}


// Bytes from a file echoed to a terminal: printable ASCII as it is, everything else \xNN.
TEST(TextEscapeForLog, BytesOutsideThePrintableRangeAreShownInHex)
{
    EXPECT_EQ(textEscapeForLog("key = value"), "key = value");
    EXPECT_EQ(textEscapeForLog(std::string("a\x1b[2Jb\n\t\x7f\xff\x80", 11)), "a\\x1b[2Jb\\x0a\\x09\\x7f\\xff\\x80");
    EXPECT_EQ(textEscapeForLog(std::string("\0z", 2)), "\\x00z");
    EXPECT_EQ(textEscapeForLog(" ~"), " ~");
}
