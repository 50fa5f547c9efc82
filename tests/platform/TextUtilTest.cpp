/*
 * Checks the text conversions between UTF-16, UTF-8 and a Japanese code page, along with name
 * shortening, log escaping and the debug trace call. Most tests walk a table of inputs and
 * expected results. Output buffers are filled with a marker value beforehand, so that a write past
 * the stated size shows up in the unit just behind it. Stated sizes include the terminator while
 * returned lengths leave it out, and a character that does not fit is dropped whole.
 */
#include "runtime/DebugTrace.h"
#include "platform/TextUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace text_util_test {

namespace {

// Runs copyNameEllipsis on a buffer with spare units behind the kNameEllipsisUnits it may use. The
// first spare one must still hold the marker afterwards.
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
    // A null name is treated like an empty one.
    EXPECT_EQ(shorten(nullptr), u"");
    EXPECT_EQ(shorten(u"Mika"), u"Mika");
    EXPECT_EQ(shorten(u"ABCDEFGHIJKLMNOP"), u"ABCDEFGHIJKLMNOP");  // exactly 16
}

TEST(CopyNameEllipsis, LongNamesEndInAnEllipsis)
{
    // One unit over the limit is enough: the first 16 are kept and the ellipsis is added as a
    // 17th, so the result is as long as the name was.
    EXPECT_EQ(shorten(u"ABCDEFGHIJKLMNOPQ"), u"ABCDEFGHIJKLMNOP\u2026");  // 17
    EXPECT_EQ(shorten(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"), u"ABCDEFGHIJKLMNOP\u2026");
}

TEST(CopyNameEllipsis, NeverSplitsASurrogatePair)
{
    // 15 letters, then a character outside the basic plane, then more.
    EXPECT_EQ(shorten(u"ABCDEFGHIJKLMNO\U0001F600XY"), u"ABCDEFGHIJKLMNO\u2026");
    // Here 14 letters and the pair's two units fill the 16 exactly, so the pair stays. With 15
    // letters its second half would be unit 17, so the whole pair goes and only 15 letters remain.
    EXPECT_EQ(shorten(u"ABCDEFGHIJKLMN\U0001F600XY"), u"ABCDEFGHIJKLMN\U0001F600\u2026");
}

TEST(DebugTrace, DoesNothing)
{
    // It accepts a printf-style format with arguments and reports 0, which in printf's terms means
    // no characters written.
    EXPECT_EQ(debugTrace("[ResolveName_TextFile] %s -> %s\n", "a", "b"), 0);
}

TEST(Utf16ToUtf8, ConvertsWholeCharactersOnlyAndNeverPassesTheBuffer)
{
    // The size counts the terminator: two letters, a three-byte character and the zero need 2 + 3
    // + 1 = 6 bytes, so with 5 the character is left out.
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
        // The array is larger than any size in the table, so the byte behind the stated size can
        // be checked in each case.
        std::memset(out, 0x7f, sizeof out);
        const size_t written = utf16ToUtf8(c.text, out, c.bytes);
        EXPECT_STREQ(out, c.expected);
        EXPECT_EQ(written, std::strlen(c.expected));
        EXPECT_EQ(out[c.bytes], 0x7f) << "wrote past the buffer";
    }
}

TEST(Utf8ToUtf16, ConvertsWholeCharactersAndReplacesInvalidBytes)
{
    // The size is in UTF-16 units with the terminator: a letter, a pair and the zero need 1 + 2 +
    // 1 = 4, one more than the 3 given. Bad input gives one U+FFFD for each part that can't be
    // continued: E3 81 is a proper beginning and gives one, while ED A0 80 gives three, as A0 may
    // not follow ED.
    struct Case {
        const char* text;
        size_t units;
        std::u16string expected;
    } cases[] = {
        {"abc", 8, u"abc"},
        {"\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80", 8, u"\u00e9\u3042\U0001F600"},
        {"a\xf0\x9f\x98\x80", 3, u"a"},  // the pair and the terminator do not fit
        {"\xff" "a", 8, u"\uFFFDa"},
        {"\xc0\xaf", 8, u"\uFFFD\uFFFD"},  // over-long: C0 can start nothing
        {"\xe3\x81" "a", 8, u"\uFFFDa"},  // cut sequence
        {"\xed\xa0\x80", 8, u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate: ED cannot take A0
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
// Expected characters from the code page's published table: 0x82A0 is HIRAGANA A, 0x8140 the
// ideographic space, 0xB1 HALFWIDTH KATAKANA A.
TEST(CodePageToUtf16, PairsSinglesAndBadBytes)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t outUnits;
        std::u16string expected;
    };
    // What follows a bad lead byte depends on whether it could be a trail byte. A space can't be
    // one, so it is kept after the U+FFFD. The letter A can, so 82 41 is read as a pair without a
    // character and A disappears with it.
    const Case cases[] = {
        {"ASCII", {'a', 'b', '1'}, 16, u"ab1"},
        {"pairs", {0x82, 0xA0, 0x82, 0xA2, 0x81, 0x40}, 16, u"\u3042\u3044\u3000"},
        {"half-width kana", {0xB1, 0xDD}, 16, u"\uFF71\uFF9D"},
        {"stops at a zero byte", {'k', 0, 'x'}, 16, u"k"},
        {"a lead byte cut short by the end", {'a', 0x82}, 16, u"a\uFFFD"},
        {"a lead byte without a trail keeps the next", {0x82, ' ', 'b'}, 16, u"\uFFFD b"},
        {"a pair with no character", {0x82, 'A', 'b'}, 16, u"\uFFFDb"},
        {"a byte that starts nothing", {0xA0, 'z'}, 16, u"\uFFFDz"},
        {"the buffer ends the text", {'a', 'b', 'c', 'd'}, 3, u"ab"},
        {"a pair never split by the buffer", {'a', 0x82, 0xA0}, 2, u"a"},
    };
    for (const Case& c : cases) {
        char16_t out[16];
        for (char16_t& unit : out) unit = 0xFFFF;
        // The length is passed in, yet a zero byte inside it still ends the text.
        const size_t n = codePageToUtf16(c.bytes.data(), c.bytes.size(), out, c.outUnits);
        EXPECT_EQ(std::u16string(out), c.expected) << c.what;
        EXPECT_EQ(n, c.expected.size()) << c.what;
        // With a stated size of 16 the array has no unit left behind it to look at.
        if (c.outUnits < 16) {
            EXPECT_EQ(out[c.outUnits], char16_t(0xFFFF)) << c.what << ": wrote past the buffer";
        }
    }
}

// The other direction, with the same published table: a character the code page has no bytes
// for becomes "?", as does an unpaired surrogate, and the buffer never takes half a pair.
TEST(Utf16ToCodePage, PairsSinglesAndCharactersWithoutBytes)
{
    struct Case {
        const char* what;
        std::u16string text;
        size_t outBytes;
        std::string expected;
    };
    // The question mark stands for a character, not a unit: U+1F600 takes two units but gives a
    // single one. A letter, a two-byte character and the terminator need 1 + 2 + 1 = 4 bytes, so
    // with 3 only the letter is written.
    const Case cases[] = {
        {"ASCII and controls", u"ab1\n\x1B~", 16, "ab1\n\x1B~"},
        {"pairs", u"\u3042\u3044\u3000", 16, "\x82\xa0\x82\xa2\x81\x40"},
        {"half-width kana", u"\uFF71\uFF9D", 16, "\xb1\xdd"},
        {"no bytes in the code page", u"a\u00E9b\u202E", 16, "a?b?"},
        {"a pair past the plane is one character", u"x\U0001F600y", 16, "x?y"},
        {"unpaired surrogates", std::u16string(u"1\xDC00" u"2\xD800", 4), 16, "1?2?"},
        {"the buffer ends the text", u"abcd", 3, "ab"},
        {"a pair never split by the buffer", u"a\u3042", 3, "a"},
        {"a pair that just fits", u"a\u3042", 4, "a\x82\xa0"},
        {"empty", u"", 16, ""},
    };
    for (const Case& c : cases) {
        char out[16];
        std::memset(out, 0x55, sizeof out);
        const size_t n = utf16ToCodePage(c.text.c_str(), out, c.outBytes);
        EXPECT_EQ(std::string(out), c.expected) << c.what;
        EXPECT_EQ(n, c.expected.size()) << c.what;
        if (c.outBytes < 16) {
            EXPECT_EQ(out[c.outBytes], char(0x55)) << c.what << ": wrote past the buffer";
        }
    }
    // Filled with letters, so that a zero in the first place can only come from the call.
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(utf16ToCodePage(nullptr, out, sizeof out), 0u);
    EXPECT_EQ(out[0], 0) << "no text gives an empty string";
    // A null output gives 0 as well, even with a size that is not.
    EXPECT_EQ(utf16ToCodePage(u"a", nullptr, 4), 0u);
}

TEST(TextEscapeForLog, BytesOutsideThePrintableRangeAreShownInHex)
{
    EXPECT_EQ(textEscapeForLog("key = value"), "key = value");
    // The printable range runs from the space to the tilde. Everything else, including tab,
    // newline and 7F, becomes a backslash, an x and two lower-case hex digits.
    EXPECT_EQ(textEscapeForLog(std::string("a\x1b[2Jb\n\t\x7f\xff\x80", 11)), "a\\x1b[2Jb\\x0a\\x09\\x7f\\xff\\x80");
    // The explicit length is needed: built from the literal alone, the string would end at the
    // zero byte and be empty.
    EXPECT_EQ(textEscapeForLog(std::string("\0z", 2)), "\\x00z");
    EXPECT_EQ(textEscapeForLog(" ~"), " ~");
}

namespace {

// A UTF-8 conversion case: the bytes and the characters Unicode's recommended practice
// gives for them (one U+FFFD for each maximal part of a bad sequence).
struct Utf8Case {
    // The name only labels a failure. The bytes are a std::string, not a plain pointer, because
    // one case contains a zero byte.
    const char* name;
    std::string bytes;
    std::u16string expected;
};

const std::u16string kFFFD = u"\uFFFD";

// Gives the expected text for a run of bad parts, one U+FFFD for each.
std::u16string replacements(int count)
{
    std::u16string out;
    for (int i = 0; i < count; ++i) out += kFFFD;
    return out;
}

} // namespace

// The boundaries of each encoded length (RFC 3629) and the ill-formed examples of the
// Unicode Standard's section on substituting maximal subparts, tables 3-8 to 3-11.
TEST(Utf8DecodeTable, WellFormedAndIllFormedBytesAsUnicodeRecommends)
{
    // Table 3-8 as an example: after the a, F1 80 80, E1 80 and C2 are three beginnings cut short
    // and give one U+FFFD each. The lone 80 after b gives one, and 80 BF after c gives two, as
    // neither can start anything. In the over-long forms no byte continues the one before it, so
    // the eight bytes give eight.
    const Utf8Case cases[] = {
        {"one byte", std::string("\x00\x7f", 2), std::u16string(1, u'\0') + u"\u007F"},
        {"two bytes", "\xc2\x80\xdf\xbf", u"\u0080\u07FF"},
        {"three bytes", "\xe0\xa0\x80\xef\xbf\xbf", u"\u0800\uFFFF"},
        {"four bytes", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", u"\U00010000\U0010FFFF"},
        {"last before surrogates", "\xed\x9f\xbf", u"\uD7FF"},
        {"table 3-8", "\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64",
         u"a" + replacements(3) + u"b" + kFFFD + u"c" + replacements(2) + u"d"},
        {"over-long forms (3-9)", "\xc0\xaf\xe0\x80\xbf\xf0\x81\x82\x41", replacements(8) + u"A"},
        {"over-long NUL", "\xc0\x80", replacements(2)},
        {"encoded surrogates (3-10)", "\xed\xa0\x80\xed\xbf\xbf\xed\xaf\x41", replacements(8) + u"A"},
        {"past U+10FFFF and bad bytes (3-11)", "\xf4\x91\x92\x93\xff\x41\x80\xbf\x42",
         replacements(5) + u"A" + replacements(2) + u"B"},
        {"cut sequences", "\xe1\x80\xe2\xf0\x91\x92\xf1\xbf\x41", replacements(4) + u"A"},
        {"cut at the end", "a\xf0\x9f\x98", u"a" + kFFFD},
        {"F5 and above start nothing", "\xf5\x80\xf8\xfe", replacements(4)},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(utf8ToUtf16(std::string_view(c.bytes)), c.expected) << c.name;

        // The single-character reader agrees and says which reads were well-formed.
        std::u16string read;
        // The loop has no step of its own: utf8Decode moves the position past what it read.
        for (size_t at = 0; at < c.bytes.size();) {
            const size_t before = at;
            char32_t ch = 0;
            const bool valid = utf8Decode(c.bytes.data(), c.bytes.size(), &at, &ch);
            // Stops the test here, as a reader that stays in place would keep the loop running
            // forever.
            ASSERT_GT(at, before) << c.name << ": no progress";
            // This holds because no case contains a properly encoded U+FFFD (EF BF BD), which
            // would be well-formed and still give that character. Adding such a case means
            // changing this check.
            EXPECT_EQ(valid, ch != 0xFFFD) << c.name;
            // Splits the character into a surrogate pair by hand. U+10FFFF less 0x10000 is
            // 0xFFFFF: its upper ten bits give DBFF and its lower ten DFFF.
            if (ch >= 0x10000) {
                read += char16_t(0xD800 + ((ch - 0x10000) >> 10));
                read += char16_t(0xDC00 + ((ch - 0x10000) & 0x3FF));
            } else {
                read += char16_t(ch);
            }
        }
        EXPECT_EQ(read, c.expected) << c.name;
    }
}

TEST(Utf16EncodeTable, PairsJoinAndLoneSurrogatesAreReplaced)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::string expected;
    } cases[] = {
        {"boundaries", u"\u007F\u0080\u07FF\u0800\uFFFF", "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"},
        {"pairs", u"\U00010000\U0001F600\U0010FFFF", "\xf0\x90\x80\x80\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},
        {"lone high then text", std::u16string(1, char16_t(0xD83D)) + u"x", "\xef\xbf\xbdx"},
        {"lone high at the end", u"x" + std::u16string(1, char16_t(0xDBFF)), "x\xef\xbf\xbd"},
        {"lone low", std::u16string(1, char16_t(0xDC00)), "\xef\xbf\xbd"},
        {"low before high", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xef\xbf\xbd\xef\xbf\xbd"},
        {"two highs then a low", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
         "\xef\xbf\xbd\xf0\x9f\x98\x80"},
        {"empty", u"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf16ToUtf8(c.text), c.expected) << c.name;
        // The terminated-buffer form gives the same bytes when they fit.
        if (c.text.find(u'\0') == std::u16string::npos) {
            // The longest result in the table is 12 bytes, so all of them fit. Text with a zero in
            // it is left out above because the terminated form would stop there.
            char out[64];
            EXPECT_EQ(utf16ToUtf8(c.text.c_str(), out, sizeof out), c.expected.size()) << c.name;
            EXPECT_EQ(std::string(out), c.expected) << c.name;
        }
    }
}

} // namespace text_util_test
