// Text tables: lookups by row and column, replacing and emptying the table, loading by
// language, refusal of broken offset runs, and the readable source the tables come from.

#include "graphic/ResText.h"
#include "graphic/TextCodes.h"

#include "formats/ByteWriter.h"
#include "formats/MtxWriter.h"
#include "runtime/AssetPath.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"
#include "support/AssetRootFixture.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace res_text_test {

namespace {

using Formats::MtxRow;

// A memAlloc copy of a file image, as the file layer hands one over.
void* imageOf(const std::vector<uint8_t>& bytes)
{
    // An empty image still gets one byte, so attach receives a real pointer with size 0 rather
    // than null, which is the call that empties a table. The copy is skipped then, because data()
    // of an empty vector may be null and memcpy must not be given that.
    void* image = memAlloc(bytes.size() ? bytes.size() : 1, kHeapThreadDefault, 16, 0);
    if (!bytes.empty()) std::memcpy(image, bytes.data(), bytes.size());
    return image;
}

// Nothing here frees the image, whether attach accepts or refuses it, so its release is left to
// the table.
bool attachBytes(ResText& table, const std::vector<uint8_t>& bytes) { return table.attach(imageOf(bytes), bytes.size()); }

// The text of a message up to its end tag, bounded by the table's end.
std::u16string textAt(const ResText& table, int row, int column)
{
    // A missing message and an empty one both come back as an empty string, so tests that care
    // about the difference compare message() with nullptr themselves. The bound is tested before
    // the unit is read, which keeps a message without an end tag from being read past the table.
    const char16_t* p = table.message(row, column);
    std::u16string out;
    if (!p) return out;
    for (; p < table.textEnd() && *p != TextCode::kTagEnd; ++p) out.push_back(*p);
    return out;
}

TEST(ResText, OneRowOfThreeAnswersColumnsZeroToTwoOnly)
{
    ResText table(nullptr);
    // The braced second argument fills the first writer option, which must come back unchanged as
    // headerWord().
    ASSERT_TRUE(attachBytes(table, Formats::buildMtx({{u"one", u"two", u"three"}}, {0x12345678u})));
    EXPECT_EQ(table.headerWord(), 0x12345678u);
    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_EQ(textAt(table, 0, 0), u"one");
    EXPECT_EQ(textAt(table, 0, 1), u"two");
    EXPECT_EQ(textAt(table, 0, 2), u"three");
    // These four lookups are each one step outside the valid range, where a missing bounds check
    // would take a neighbouring entry for a message offset.
    EXPECT_EQ(table.message(0, 3), nullptr);
    EXPECT_EQ(table.message(0, -1), nullptr);
    EXPECT_EQ(table.message(1, 0), nullptr);
    EXPECT_EQ(table.message(-1, 0), nullptr);
}

TEST(ResText, RowsOfDifferentWidthsIncludingEmptyOnes)
{
    // Rows 1 and 4 are empty, one in the middle and one at the end, so an empty row is tried both
    // with a row after it and against the end of the offset run.
    const std::vector<MtxRow> rows = {{u"a0"}, {}, {u"c0", u"c1", u""}, {u"d0", u"d1"}, {}};
    ResText table(nullptr);
    ASSERT_TRUE(attachBytes(table, Formats::buildMtx(rows)));
    ASSERT_EQ(table.rowCount(), 5);
    for (int r = 0; r < 5; ++r) {
        ASSERT_EQ(table.columnCount(r), int(rows[r].size())) << r;
        for (size_t c = 0; c < rows[r].size(); ++c) EXPECT_EQ(textAt(table, r, int(c)), rows[r][c]);
        // One past the last column must answer null. For the two empty rows this is column 0, so
        // it also shows that they hold no message at all.
        EXPECT_EQ(table.message(r, int(rows[r].size())), nullptr);
    }
    // The empty message is there: just its end tag.
    ASSERT_NE(table.message(2, 2), nullptr);
    EXPECT_EQ(*table.message(2, 2), TextCode::kTagEnd);
}

TEST(ResText, AttachingAgainReplacesAndNullEmpties)
{
    ResText table(nullptr);
    ASSERT_TRUE(attachBytes(table, Formats::buildMtx({{u"first"}})));
    ASSERT_TRUE(attachBytes(table, Formats::buildMtx({{u"second", u"x"}})));
    EXPECT_EQ(textAt(table, 0, 0), u"second");
    EXPECT_EQ(table.columnCount(0), 2);

    // Attaching null returns false although it does its work: the earlier table is gone
    // afterwards, and every lookup answers as for a table never filled.
    EXPECT_FALSE(table.attach(nullptr, 0));
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.message(0, 0), nullptr);
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.textEnd(), nullptr);
}

TEST(ResText, AMessageWithoutItsEndTagStopsAtTheTableEnd)
{
    Formats::MtxOptions options;
    // With no end tags the texts lie back to back as "abcde", so only the last message has a
    // definite end. Reading column 0 through textAt would run on into column 1.
    options.appendEndTags = false;
    ResText table(nullptr);
    ASSERT_TRUE(attachBytes(table, Formats::buildMtx({{u"ab", u"cde"}}, options)));
    // The second message runs to the end of the file and no further.
    EXPECT_EQ(textAt(table, 0, 1), u"cde");
    // The difference counts char16_t units, not bytes: "cde" is 3 units, 6 bytes, with no padding
    // after it.
    EXPECT_EQ(table.textEnd() - table.message(0, 1), 3);
}

TEST(ResText, TheTableDiesWithItsOwnerTask)
{
    taskSystemInit();
    TaskBase* owner = new TaskBase(1, nullptr);
    ResText* table = new ResText(owner);
    ASSERT_TRUE(attachBytes(*table, Formats::buildMtx({{u"x"}})));
    // Building the table with an owner hooks it into the owner's work list. That is why this test
    // deletes neither object itself.
    EXPECT_EQ(owner->firstWork, table);
    taskSystemTerm();  // deletes the owner, which deletes its work items (ASan sees leaks)
}

// Offsets in a valid two-row table (rows {"ab","c"} and {"d"}): 8 row-index offset,
// 16 row index, 32 column arrays, 56 first text.
struct Defect {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
};

// Writes v with its low byte first: 44 at offset 24 gives 0x2C there and seven zero bytes after
// it. The caller must keep at + 8 within the vector.
void put64(std::vector<uint8_t>& b, size_t at, uint64_t v)
{
    for (int i = 0; i < 8; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(ResText, BrokenOffsetRunsAreRefused)
{
    const std::vector<uint8_t> good = Formats::buildMtx({{u"ab", u"c"}, {u"d"}});
    {
        // The unedited table has to be accepted first, otherwise the refusals below could come
        // from something other than the edit each case makes.
        ResText table(nullptr);
        ASSERT_TRUE(attachBytes(table, good));
        ASSERT_EQ(table.rowCount(), 2);
    }
    // Each edit breaks one rule. The valid offsets give the counts: (32 - 16) / 8 = 2 rows and (56
    // - 32) / 8 = 3 column entries, with row 1 starting at 48. So 24 lies before row 0, 64 lies
    // beyond the run's end at 56, and 44 is no multiple of 8. The value 2^64-8 is aligned, and
    // adding a size to it wraps round to a small number, so a plain sum compared with the file
    // size would miss it.
    const Defect defects[] = {
        {"too short for a header", [](auto& b) { b.resize(12); }},
        {"row index misaligned", [](auto& b) { put64(b, 8, 17); }},
        {"row index inside the header", [](auto& b) { put64(b, 8, 8); }},
        {"row index past the end", [](auto& b) { put64(b, 8, b.size() + 8); }},
        {"row index at 2^64-8", [](auto& b) { put64(b, 8, ~uint64_t(7)); }},
        {"first column array before the row index", [](auto& b) { put64(b, 16, 8); }},
        {"first column array past the end", [](auto& b) { put64(b, 16, 1u << 20); }},
        {"rows descending", [](auto& b) { put64(b, 24, 24); }},
        {"row past the offset run", [](auto& b) { put64(b, 24, 64); }},
        {"row misaligned", [](auto& b) { put64(b, 24, 44); }},
        {"offset run ends past the file", [](auto& b) { put64(b, 32, b.size() + 8); }},
        {"message odd", [](auto& b) { put64(b, 40, 63); }},
        {"message past the file", [](auto& b) { put64(b, 48, b.size()); }},
        {"file cut inside the column arrays", [](auto& b) { b.resize(44); }},
    };
    for (const Defect& d : defects) {
        // A fresh copy for each case, so that defects never add up.
        std::vector<uint8_t> bytes = good;
        d.apply(bytes);
        ResText table(nullptr);
        EXPECT_FALSE(attachBytes(table, bytes)) << d.name;
        EXPECT_TRUE(table.empty()) << d.name;
        EXPECT_EQ(table.message(0, 0), nullptr) << d.name;
    }
}

TEST(ResText, MessagesInAnyOrderAreAnsweredByTheirOffsets)
{
    // Offsets as above: the entries at 32, 40 and 48 point at "ab" (56), "c" (62) and "d"
    // (66), each text with its end tag. The entry at 32 also ends the offset run.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> apply;
        // The texts expected at (0,0), (0,1) and (1,0), in that order.
        std::u16string first, second, third;
    };
    // The entry at 32 is left alone because moving it would change the length of the offset run.
    // In the first case entry 48 holds 56, so row 1 reads "ab" again; a message's length therefore
    // cannot be taken from the offset that follows it.
    const Case cases[] = {
        {"last message back on the first", [](auto& b) { put64(b, 48, 56); }, u"ab", u"c", u"ab"},
        {"second and third swapped", [](auto& b) { put64(b, 40, 66); put64(b, 48, 62); }, u"ab", u"d", u"c"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Formats::buildMtx({{u"ab", u"c"}, {u"d"}});
        c.apply(bytes);
        ResText table(nullptr);
        ASSERT_TRUE(attachBytes(table, bytes)) << c.name;
        EXPECT_EQ(textAt(table, 0, 0), c.first) << c.name;
        EXPECT_EQ(textAt(table, 0, 1), c.second) << c.name;
        EXPECT_EQ(textAt(table, 1, 0), c.third) << c.name;
    }
}

class ResTextFiles : public AssetRootFixture {};

TEST_F(ResTextFiles, LoadsTheTableOfTheCurrentLanguage)
{
    root.write("vost/text/menu/mainmenuJapanese.mtx", Formats::buildMtx({{u"japanese"}}));
    root.write("vost/text/menu/mainmenuEnglish.mtx", Formats::buildMtx({{u"english"}}));
    ResText table(nullptr);
    ASSERT_TRUE(table.load("vost/text/menu/mainmenuJapanese.mtx"));
    EXPECT_EQ(textAt(table, 0, 0), u"japanese");

    const Language list[4] = {LanguageEnglish, LanguageEnd, LanguageEnd, LanguageEnd};
    // The path still names the Japanese file. No Korean file exists here, and the table that loads
    // is the English one, the first language in the list.
    fileSetLanguage(LanguageKorean, list);
    ASSERT_TRUE(table.load("vost/text/menu/mainmenuJapanese.mtx"));
    EXPECT_EQ(textAt(table, 0, 0), u"english");

    // The table held the English text until now, so this also shows that a failed load drops the
    // old contents.
    EXPECT_FALSE(table.load("vost/text/menu/missingJapanese.mtx"));
    EXPECT_TRUE(table.empty());
}

TEST_F(ResTextFiles, ARefusedFileLeavesTheTableEmpty)
{
    // Every offset in this file reads as 2^64-1, which is both odd and far past the 64 bytes.
    root.write("vost/text/badJapanese.mtx", std::vector<uint8_t>(64, 0xFF));
    ResText table(nullptr);
    EXPECT_FALSE(table.load("vost/text/badJapanese.mtx"));
    EXPECT_TRUE(table.empty());
}

TEST(MtxSource, TagsAreWrittenByName)
{
    std::u16string m;
    std::string error;
    ASSERT_TRUE(Formats::parseMtxMessage("A{br}B{color:4}C{default-color}{speed:2}{delay:30}{pause}{clear}"
                                         "{nop}{placeholder:7}{placeholder2:65535}{end}{{x}{}",
                                         m, &error))
        << error;
    // A tag with a number becomes two units, the code and then the raw number: {color:4} gives
    // 0xF800, 4. At the end, {{ gives one literal brace, the single closing brace stands for
    // itself, and {} adds nothing.
    const std::u16string expected = {u'A', 0xF8FD, u'B', 0xF800, 4, u'C', 0xF801, 0xF880, 2, 0xF881, 30, 0xF813,
                                     0xF812, 0xF8FE, 0xF882, 7, 0xF883, 0xFFFF, 0xF8FF, u'{', u'x', u'}'};
    EXPECT_EQ(m, expected);
    // The same string is passed again and must hold just the two new characters, so parsing
    // replaces its contents instead of appending.
    ASSERT_TRUE(Formats::parseMtxMessage("\xE3\x81\x82\xC3\xA9", m, &error));  // U+3042, U+00E9
    EXPECT_EQ(m, (std::u16string{0x3042, 0x00E9}));
}

TEST(MtxSource, MistakesAreRefusedWithTheirLine)
{
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"hello\n", "line 1: message before the first [row]"},
        {"[row]\n{colour:1}\n", "line 2: unknown tag {colour:1}"},
        {"[row]\n{color}\n", "line 2: tag {color} needs a number"},
        {"[row]\n{color:70000}\n", "line 2: tag {color}: number above 65535"},
        {"[row]\n{color:-1}\n", "line 2: tag {color}: bad number '-1'"},
        {"[row]\n{br:1}\n", "line 2: tag {br} takes no argument"},
        {"[row]\nopen {br\n", "line 2: unclosed tag"},
        {"[row]\n\xEF\xA3\xBF\n", "line 2: control code in text (write tags by name)"},  // U+F8FF
        {"[row]\n\xF0\x9F\x98\x80\n", "line 2: character above U+FFFF"},
        {"[row]\n\xC0\x80\n", "line 2: malformed UTF-8"},
        {"[row]\n\xE3\x81\n", "line 2: malformed UTF-8"},
        {"# nothing\n[row]\n\n", "no message"},
    };
    for (const Case& c : cases) {
        std::vector<MtxRow> rows;
        std::string error;
        EXPECT_FALSE(Formats::parseMtxSource(c.source, rows, &error)) << c.source;
        EXPECT_EQ(error, c.message) << c.source;
    }
}

TEST(MtxSource, RowsCommentsAndEmptyMessages)
{
    std::vector<MtxRow> rows;
    std::string error;
    // Blank lines are skipped, so an empty message has to be written as {}. The carriage returns
    // must not end up in the texts, and two [row] lines in succession leave an empty row between
    // them.
    ASSERT_TRUE(Formats::parseMtxSource("# menu texts\r\n[row title]\r\nStart\r\n{}\r\n\r\n[row]\r\n[row]\r\nEnd\r\n", rows,
                                        &error))
        << error;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (MtxRow{u"Start", u""}));
    EXPECT_TRUE(rows[1].empty());
    EXPECT_EQ(rows[2], (MtxRow{u"End"}));
}

TEST(TextCodes, StrippingRemovesEveryControlCodeAndTerminates)
{
    char16_t text[] = {u'a', 0xF800, 0xF805, u'b', 0xF8FF, 0xF7FF, 0xF900, 0, u'z'};
    // 0xF7FF and 0xF900 sit just outside the removed range and stay. The zero ends the text before
    // u'z', so the count is 4 without the terminator.
    EXPECT_EQ(textStripControlCodes(text, 9), 4u);
    EXPECT_EQ(std::u16string(text), (std::u16string{u'a', u'b', 0xF7FF, 0xF900}));

    // Without a terminator inside the capacity nothing past it is read or written.
    char16_t full[3] = {0xF8FD, u'x', u'y'};
    // The array is full and has no terminator; removing one unit makes the room in which the
    // closing zero is written.
    EXPECT_EQ(textStripControlCodes(full, 3), 2u);
    EXPECT_EQ(full[0], u'x');
    EXPECT_EQ(full[1], u'y');
    EXPECT_EQ(full[2], 0);
    EXPECT_EQ(textStripControlCodes(nullptr, 5), 0u);

    // Control characters go too: C0 (tab, escape, line feed), DEL and C1; the printable
    // neighbours stay.
    char16_t mixed[] = {0x09, u' ', 0x1B, u'~', 0x7F, 0x80, 0x9F, 0xA0, 0x0A, 0x1F, u'!', 0};
    EXPECT_EQ(textStripControlCodes(mixed, 12), 4u);
    EXPECT_EQ(std::u16string(mixed), (std::u16string{u' ', u'~', 0xA0, u'!'}));

    // A surrogate pair stays; a lone high or low half goes, and so does a high half whose low
    // half lies past the capacity.
    const struct {
        std::u16string in;
        size_t capacity;
        std::u16string kept;
    } halves[] = {
        {{u'a', 0xD83D, 0xDE00, u'b'}, 5, {u'a', 0xD83D, 0xDE00, u'b'}},
        {{u'a', 0xD83D, u'b'}, 4, {u'a', u'b'}},
        {{u'a', 0xDE00, 0xD83D}, 4, {u'a'}},
        {{0xDE00, 0xD83D, 0xDE00}, 4, {0xD83D, 0xDE00}},
        {{u'a', 0xD83D, 0xDE00}, 2, {u'a'}},
    };
    for (const auto& c : halves) {
        std::u16string text = c.in;
        // One unit more than the capacity: shorter inputs are filled up with zeros, while in the
        // last case the low half stays in memory at index 2, just past the capacity of 2, where it
        // must not be used to complete the pair.
        text.resize(c.capacity + 1, 0);
        EXPECT_EQ(textStripControlCodes(text.data(), c.capacity), c.kept.size());
        EXPECT_EQ(std::u16string(text.c_str()), c.kept) << c.in.size();
    }
}

} // namespace

} // namespace res_text_test
