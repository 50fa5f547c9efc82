// Walks over table messages: tag table, measuring width and height, placeholders and the
// stripped copy, each bounded by the end of the table.

#include "graphic/MessageText.h"
#include "graphic/TextCodeBuffer.h"

#include "support/TextTestFont.h"

#include <gtest/gtest.h>

#include <string>

namespace message_text_test {

namespace {

using namespace MessageText;

constexpr char16_t BR = 0xF8FD, END = 0xF8FF, COLOR = 0xF800, SPEED = 0xF880, HOLD = 0xF882, HOLD2 = 0xF883,
                   CLEAR = 0xF812, UNKNOWN = 0xF8F0;

class MessageTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        font.glyphs[u'A'] = {0, 8, 10, 0};
        font.glyphs[u'B'] = {0, 8, 20, 0};
        font.glyphs[u'Z'] = {0, 0, 0, 0};  // a glyph that does not advance
        font.height = 16;
        writer.setFont(&font);
    }
    const char16_t* end(const std::u16string& s) const { return s.data() + s.size(); }
    TextTestFont font;
    TextCodeBuffer writer{16};
};

TEST_F(MessageTextTest, TheTagTableGivesArgumentCounts)
{
    EXPECT_EQ(tagArguments(0x0000), 0);
    EXPECT_EQ(tagArguments(END), 0);
    EXPECT_EQ(tagArguments(COLOR), 1);
    EXPECT_EQ(tagArguments(0xF881), 1);
    EXPECT_EQ(tagArguments(HOLD2), 1);
    EXPECT_EQ(tagArguments(CLEAR), 0);
    EXPECT_EQ(tagArguments(UNKNOWN), -1);
    EXPECT_EQ(tagArguments(0x000A), -1);
    EXPECT_TRUE(isTagCode(0x000A));
    EXPECT_FALSE(isTagCode(u'A'));
}

TEST_F(MessageTextTest, WidthIsTheWidestLineWithTagsSkipped)
{
    const std::u16string m = {u'A', COLOR, u'B', u'B', BR, u'B', u'Z', SPEED, 3, u'A', CLEAR, UNKNOWN, u'A', END, u'B', u'B'};
    // Line 1: A + B = 30 (the colour argument 'B' is not a character); line 2: B Z A A = 40,
    // the unknown tag skipped alone; nothing after the end tag counts.
    EXPECT_FLOAT_EQ(measureWidth(m.data(), end(m), writer, 0.0f), 40.0f);
    EXPECT_FLOAT_EQ(measureWidth(m.data(), end(m), writer, 25.0f), 25.0f);
    writer.setScale(2.0f, 1.0f);
    EXPECT_FLOAT_EQ(measureWidth(m.data(), end(m), writer, 0.0f), 80.0f);
}

TEST_F(MessageTextTest, HeightCountsLinesIncludingAnEmptyLastLine)
{
    writer.setScale(1.0f, 2.0f);
    const float line = 16.0f * 2.0f + 3.0f;
    struct Case {
        std::u16string text;
        float wrap;
        int lines;
    };
    const Case cases[] = {
        {{u'A', u'B', END}, 0.0f, 1},
        {{u'A', u'B', BR, END}, 0.0f, 2},
        {{u'A', BR, u'B', BR, u'A', END}, 0.0f, 3},
        {{COLOR, 1, END}, 0.0f, 0},
        {{u'B', u'B', u'B', u'A', END}, 30.0f, 2},     // 40 > 30 after the second B
        {{u'B', u'B', u'B', u'B', u'B', END}, 30.0f, 3},
        {{u'A', u'B'}, 0.0f, 1},                        // no end tag: the table's end stops it
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(measureHeight(c.text.data(), end(c.text), writer, c.wrap, 3.0f), c.lines * line)
            << "lines " << c.lines;
    }
    TextCodeBuffer fontless(4);
    const std::u16string one = {u'A', END};
    EXPECT_FLOAT_EQ(measureHeight(one.data(), end(one), fontless, 0.0f, 0.0f), 24.0f);
}

TEST_F(MessageTextTest, TheNextLineEndsAtANewline)
{
    const std::u16string m = {u'B', COLOR, 2, u'A', BR, u'B', u'B', END};
    EXPECT_FLOAT_EQ(nextLineWidth(m.data(), end(m), writer, 0.0f), 30.0f);
    EXPECT_FLOAT_EQ(nextLineWidth(m.data() + 5, end(m), writer, 0.0f), 40.0f);
    EXPECT_FLOAT_EQ(nextLineWidth(m.data() + 5, end(m), writer, 35.0f), 35.0f);
}

TEST_F(MessageTextTest, ATypedLineEndsWhereWrappingBreaksIt)
{
    const std::u16string m = {u'B', COLOR, 2, u'A', u'B', BR, u'B', END};
    EXPECT_FLOAT_EQ(typedLineWidth(m.data(), end(m), writer, 0.0f), 50.0f);
    EXPECT_FLOAT_EQ(typedLineWidth(m.data(), end(m), writer, 35.0f), 30.0f);
    EXPECT_FLOAT_EQ(typedLineWidth(m.data(), end(m), writer, 50.0f), 50.0f);
    // A glyph wider than the wrap width makes an empty line, as typing does.
    EXPECT_FLOAT_EQ(typedLineWidth(m.data(), end(m), writer, 15.0f), 0.0f);
}

TEST_F(MessageTextTest, PlaceholdersAreFilledUpToTheEndTagAndNoFurther)
{
    std::u16string m = {u'H', HOLD, 3, u'_', u'_', COLOR, 4, u'_', END, u'x', u'y'};
    ASSERT_TRUE(fillPlaceholder(m.data(), end(m), HOLD, u"abcdef"));
    // The tag and its argument stay, the colour tag is skipped, the end tag stops.
    EXPECT_EQ(m, (std::u16string{u'H', HOLD, 3, u'a', u'b', COLOR, 4, u'c', END, u'x', u'y'}));

    std::u16string shorter = {HOLD2, 1, u'_', u'_', u'_', END};
    ASSERT_TRUE(fillPlaceholder(shorter.data(), end(shorter), HOLD2, u"ok"));
    EXPECT_EQ(shorter, (std::u16string{HOLD2, 1, u'o', u'k', u'_', END}));
}

TEST_F(MessageTextTest, APlaceholderPastTheEndTagWritesNothing)
{
    std::u16string m = {u'A', END, HOLD, 0, u'_', u'_'};
    const std::u16string before = m;
    EXPECT_FALSE(fillPlaceholder(m.data(), end(m), HOLD, u"zz"));
    EXPECT_EQ(m, before);
    // Without an end tag the table's end bounds it.
    std::u16string open = {HOLD, 0, u'_'};
    EXPECT_TRUE(fillPlaceholder(open.data(), end(open), HOLD, u"long text"));
    EXPECT_EQ(open, (std::u16string{HOLD, 0, u'l'}));
    EXPECT_FALSE(fillPlaceholder(open.data(), end(open), HOLD2, u"x"));
}

TEST_F(MessageTextTest, FillTextFromOutsideNeverWritesControlCodes)
{
    std::u16string m = {HOLD, 0, u'_', u'_', u'_', u'_', END};
    const char16_t hostile[] = {u'N', 0xF805, 0x1111, 0xF8FF, u'M', 0};
    ASSERT_TRUE(fillPlaceholder(m.data(), end(m), HOLD, hostile));
    EXPECT_EQ(m, (std::u16string{HOLD, 0, u'N', 0x1111, u'M', u'_', END}));
}

TEST_F(MessageTextTest, StrippedCopiesTurnNewlinesIntoLineFeedsAndDropTags)
{
    const std::u16string m = {u'A', COLOR, 4, u'B', 0x000A, 0x0000, BR, u'C', UNKNOWN, SPEED, 2, u'D', END, u'E'};
    char16_t out[16];
    ASSERT_TRUE(textCopyStripped(out, 16, m.data(), end(m)));
    EXPECT_EQ(std::u16string(out), u"AB\nCD");

    // Cut to fit: at most count - 1 characters and the terminator, reported as false.
    char16_t four[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_FALSE(textCopyStripped(four, 4, m.data(), end(m)));
    EXPECT_EQ(std::u16string(four, 4), (std::u16string{u'A', u'B', u'\n', 0}));
    // Exactly filling the buffer is no cut, and tags after the last character never are.
    const std::u16string fits = {u'A', u'B', u'C', COLOR, 1, END};
    EXPECT_TRUE(textCopyStripped(four, 4, fits.data(), end(fits)));
    EXPECT_EQ(std::u16string(four), u"ABC");

    char16_t none[1] = {u'x'};
    EXPECT_FALSE(textCopyStripped(none, 0, m.data(), end(m)));
    EXPECT_EQ(none[0], u'x');
    EXPECT_FALSE(textCopyStripped(nullptr, 8, m.data(), end(m)));
    out[0] = u'x';
    EXPECT_FALSE(textCopyStripped(out, 16, nullptr, nullptr));
    EXPECT_EQ(out[0], 0);
}

TEST_F(MessageTextTest, StrippedCopiesNeverReadPastTheTableOrTheString)
{
    // A message without its end tag, whose colour tag's argument would lie past the table.
    const std::u16string m = {u'A', u'B', COLOR};
    char16_t out[8];
    ASSERT_TRUE(textCopyStripped(out, 8, m.data(), end(m)));
    EXPECT_EQ(std::u16string(out), u"AB");
    // A message that starts at the table's end is empty.
    ASSERT_TRUE(textCopyStripped(out, 8, end(m), end(m)));
    EXPECT_EQ(out[0], 0);

    // Without a table end the message is a plain string that ends at its 0, an argument's
    // place included; within a table a 0 is a tag that is dropped.
    struct Case {
        std::u16string text;
        size_t count;
        bool whole;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"a\uF8FDb", 4, true, u"a\nb"},
        {u"abcd", 4, false, u"abc"},
        {u"\n\uF801x\uF8FFyz", 4, true, u"x"},      // 0xF801 takes no argument
        {u"\n\uF800x\uF8FFyz", 4, true, u""},       // 'x' is the colour tag's argument
        {u"ab\U0001F600", 4, false, u"ab"},         // a pair that does not fit is dropped whole
        {u"ab\U0001F600", 5, true, u"ab\U0001F600"},
    };
    for (const Case& c : cases) {
        char16_t buffer[8];
        for (char16_t& unit : buffer) unit = 0x7F7F;
        EXPECT_EQ(textCopyStripped(buffer, c.count, c.text.c_str()), c.whole) << c.count;
        EXPECT_EQ(std::u16string(buffer), c.expected) << c.count;
        EXPECT_EQ(buffer[c.count], 0x7F7F) << "wrote past the buffer";
    }
    const char16_t zeroArgument[] = {u'a', COLOR, 0, u'b', 0};
    ASSERT_TRUE(textCopyStripped(out, 8, zeroArgument));
    EXPECT_EQ(std::u16string(out), u"a");
    const std::u16string inTable = {u'a', 0x0000, u'b', END};
    ASSERT_TRUE(textCopyStripped(out, 8, inTable.data(), end(inTable)));
    EXPECT_EQ(std::u16string(out), u"ab");
}

} // namespace

} // namespace message_text_test
