// Names are drawn through the system font (the league window, the standby rooms, the
// winner's dialogue, the replay lists). Players write their names in kana as often as in letters,
// and the game's own names (the league window's placeholder, the default room text, the
// placeholder profile of a peer) are kana too: a character either lacks is drawn as nothing.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "graphic/ResArchiveFont.h"

namespace name_glyphs_test {
namespace {

constexpr const char* kSystemFont = "vost/text/vyn3/vyn3_font_all_text_F0Japanese.narc";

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

} // namespace
} // namespace name_glyphs_test
