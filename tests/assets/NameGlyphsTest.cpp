// Names are drawn in two ways: through the system font (the league window, the standby rooms,
// the winner's dialogue, the replay lists) and through the shared glyph table (the name
// plates of the four-player field). Players write their names in kana as often as in letters,
// and the game's own names (the league window's placeholder, the default room text, the
// placeholder profile of a peer) are kana too: a character either lacks is drawn as nothing.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "graphic/ResArchiveFont.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"

namespace name_glyphs_test {
namespace {

constexpr const char* kSystemFont = "vost/text/vyn3/vyn3_font_all_text_F0Japanese.narc";
constexpr const char* kSharedGlyphs = "common/shared_glyphs.narc";

// Names as the game and its players write them.
const char16_t* const kNames[] = {
    u"ああああ",          // the league window's placeholder name
    u"タンバロ",          // the default room text
    u"PC版は仮データ",    // the placeholder profile's name
    u"たなか ゆうこ",     // hiragana
    u"ヴィクトリー・ペア", // katakana with the long vowel and the middle dot
    u"ＮＵＢＩ－２０２６",  // full-width letters, digits and sign
    u"ぱぴぷぺぽ　ガギグ",  // voiced kana and the Japanese space
    u"ぁぃぅぇぉっゃゅょゎ", // small kana
};

// Every kana a name may hold: both syllabaries, small and voiced forms included.
std::u16string everyKana()
{
    std::u16string kana;
    for (char16_t c = 0x3041; c <= 0x3096; ++c) kana.push_back(c);
    for (char16_t c = 0x30A1; c <= 0x30FC; ++c) kana.push_back(c);
    return kana;
}

std::string hex(char16_t c)
{
    char text[8];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(c));
    return text;
}

// The codes of the shared glyph archive's list (member 0: a count, then the codes).
std::set<char16_t> sharedCodes()
{
    std::set<char16_t> codes;
    const uint32_t archive = fileOpenArchive(kSharedGlyphs, 0, true);
    if (archive == kArchiveHandleNone) return codes;
    uint32_t size = 0;
    auto* list = static_cast<uint8_t*>(fileLoadArchiveEntry(archive, 0, &size));
    if (list && size >= 2) {
        const uint32_t count = list[0] | (uint32_t(list[1]) << 8);
        for (uint32_t i = 0; i < count && 2 + 2 * i + 1 < size; ++i)
            codes.insert(char16_t(list[2 + 2 * i] | (list[3 + 2 * i] << 8)));
    }
    memFree(list);
    fileCloseArchive(archive);
    return codes;
}

TEST(NameGlyphs, TheSystemFontDrawsEveryCharacterOfKanaNames)
{
    ResArchiveFont font(nullptr);
    ASSERT_TRUE(font.load(kSystemFont, 0)) << "the tests run in the build folder, where the asset root is";
    std::u16string all = everyKana();
    for (const char16_t* name : kNames) all += name;
    for (char16_t c : all) {
        ::FontGlyph glyph;
        font.getGlyph(glyph, uint16_t(c));
        EXPECT_GE(glyph.page, 0) << "no glyph for " << hex(c);
    }
    // Letters still come from the first face, as every text of the game was laid out for.
    ::FontGlyph a;
    font.getGlyph(a, u'A');
    EXPECT_EQ(a.fontIndex, 0);
}

TEST(NameGlyphs, TheSharedGlyphTableHoldsEveryCharacterOfKanaNamesAndFitsItsTable)
{
    const std::set<char16_t> codes = sharedCodes();
    ASSERT_FALSE(codes.empty()) << kSharedGlyphs;
    EXPECT_LE(codes.size(), size_t(kFontSharedCapacity)) << "the table keeps the first ones only";
    std::u16string all = everyKana();
    for (const char16_t* name : kNames) all += name;
    for (char16_t c = 0x20; c <= 0x7E; ++c) all.push_back(c);
    for (char16_t c : all) EXPECT_EQ(codes.count(c), 1u) << "no glyph for " << hex(c);
}

// The name plates draw through the table: its letters keep the face's spacing, so a name
// reads as one word and not as letters set a square apart ("u s e r 1").
TEST(NameGlyphs, TheSharedGlyphTableSpacesLettersAsTheFaceDoes)
{
    ASSERT_GT(fontLoadShared(kSharedGlyphs), 0) << kSharedGlyphs;
    const float square = 32.0f;
    auto width = [](const char16_t* text) { return fontDrawText(0, 0, 32, 1.0f, 0, text); };
    EXPECT_LT(width(u"user1"), 5 * square * 0.75f);
    EXPECT_GT(width(u"user1"), 5 * square * 0.25f);
    EXPECT_LT(width(u"i"), width(u"W"));
    EXPECT_LT(width(u" "), square);
    // A full-width letter is wider than its half-width form.
    EXPECT_GT(width(u"Ｗ"), width(u"i"));
    fontReleaseShared();
}

} // namespace
} // namespace name_glyphs_test
