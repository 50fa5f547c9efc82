// The credit count at the bottom of the screen reads "CREDIT 3": the word is a picture of
// its own and the count a text cast drawn from a strip of glyphs. Both must read as one line
// of one font: the digits stand on the word's baseline and their letters are as tall as the
// word's. Measured on the painted pixels of the pictures, placed where the layout puts them.

#include "LayoutSource.h"
#include "SvgRaster.h"

#include "formats/DdsWriter.h"
#include "formats/NarcWriter.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace credit_count_art_test {

namespace {

const char* const kProject = "common/vyn3_system.narc/";

bool renderPicture(const std::string& name, Formats::RgbaImage& image)
{
    const std::string source = std::string(kProject) + "01-vyn3_system.texpack/" + name + ".dds.svg";
    std::string error;
    const bool drawn = SvgRaster::render(layout_source::text(source), image, &error);
    EXPECT_TRUE(drawn) << source << ": " << error;
    return drawn;
}

// The rows (from `top`, `height` rows down) that hold solid ink; false when none do.
bool inkRows(const Formats::RgbaImage& image, uint32_t top, uint32_t height, int* first, int* last)
{
    *first = -1;
    *last = -1;
    for (uint32_t y = top; y < top + height && y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            if (image.at(x, y)[3] >= 128) {
                if (*first < 0) *first = int(y - top);
                *last = int(y - top);
                break;
            }
    return *first >= 0;
}

const picojson::value* findCast(const picojson::value& layer, const std::string& name)
{
    for (const picojson::value& cast : layer.get("casts").get<picojson::array>())
        if (cast.get("name").to_str() == name) return &cast;
    return nullptr;
}

// The texture's cell of that index: its first row and its height in pixels.
bool cellRows(const picojson::value& layout, const std::string& texture, size_t cell, uint32_t pictureHeight,
              uint32_t* top, uint32_t* height)
{
    for (const picojson::value& list : layout.get("textureLists").get<picojson::array>())
        for (const picojson::value& t : list.get("textures").get<picojson::array>()) {
            if (t.get("name").to_str() != texture) continue;
            const picojson::array& cells = t.get("cells").get<picojson::array>();
            if (cell >= cells.size()) return false;
            const double v0 = cells[cell].get(1).get<double>(), v1 = cells[cell].get(3).get<double>();
            *top = uint32_t(std::lround(v0 * pictureHeight));
            *height = uint32_t(std::lround((v1 - v0) * pictureHeight));
            return true;
        }
    return false;
}

// The texture's cell of that index: its width in pixels.
bool cellWidth(const picojson::value& layout, const std::string& texture, size_t cell, uint32_t pictureWidth,
               double* width)
{
    for (const picojson::value& list : layout.get("textureLists").get<picojson::array>())
        for (const picojson::value& t : list.get("textures").get<picojson::array>()) {
            if (t.get("name").to_str() != texture) continue;
            const picojson::array& cells = t.get("cells").get<picojson::array>();
            if (cell >= cells.size()) return false;
            *width = (cells[cell].get(2).get<double>() - cells[cell].get(0).get<double>()) * pictureWidth;
            return true;
        }
    return false;
}

} // namespace

// The count is written from its cast's left edge, a glyph at its cell's width, and what passes
// the cast's right edge is cut: a credit partly paid ("1 1/2" with two coins a credit, "12 1/2"
// past ten) must be read whole, and the word beside it must keep its letters inside its own
// picture.
TEST(CreditCountArt, APartlyPaidCreditIsReadWhole)
{
    const picojson::value layout = layout_source::layout(std::string(kProject) + "00-vyn3_system.json");
    const picojson::value* layer = layout_source::findLayer(layout, "credit");
    ASSERT_NE(layer, nullptr);
    const picojson::value* count = findCast(*layer, "credit_num");
    ASSERT_NE(count, nullptr);
    const double castWidth = count->get("image").get("width").get<double>();
    Formats::RgbaImage glyphArt;
    ASSERT_TRUE(renderPicture("sys_glyphs", glyphArt));
    const picojson::array& glyphs = count->get("image").get("text").get("glyphs").get<picojson::array>();
    for (const char* shown : {"1 1/2", "9 3/4", "12 1/2", "99 3/4"}) {
        double width = 0.0;
        for (const char* ch = shown; *ch; ++ch) {
            const picojson::value* glyph = nullptr;
            for (const picojson::value& g : glyphs)
                if (int(g.get("code").get<double>()) == *ch) glyph = &g;
            ASSERT_NE(glyph, nullptr) << "no glyph for '" << *ch << "'";
            double cell = 0.0;
            ASSERT_TRUE(cellWidth(layout, "sys_glyphs", size_t(glyph->get("cell").get(2).get<double>()), glyphArt.width,
                                  &cell));
            width += cell;
        }
        EXPECT_LE(width, castWidth) << shown << " is cut at the cast's edge";
    }

    Formats::RgbaImage wordArt;
    ASSERT_TRUE(renderPicture("sys_label_credit", wordArt));
    uint32_t left = wordArt.width, right = 0;
    for (uint32_t y = 0; y < wordArt.height; ++y)
        for (uint32_t x = 0; x < wordArt.width; ++x)
            if (wordArt.at(x, y)[3] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LT(left, right) << "the word is painted";
    EXPECT_GT(left, 0u) << "the word's first letter reaches its picture's edge";
    EXPECT_LT(right, wordArt.width - 1) << "the word's last letter reaches its picture's edge";
}

TEST(CreditCountArt, TheDigitsStandOnTheWordsBaselineAtTheWordsHeight)
{
    const picojson::value layout = layout_source::layout(std::string(kProject) + "00-vyn3_system.json");
    const picojson::value* layer = layout_source::findLayer(layout, "credit");
    ASSERT_NE(layer, nullptr);
    const picojson::value* word = findCast(*layer, "credit_label_credit");
    const picojson::value* count = findCast(*layer, "credit_num");
    ASSERT_TRUE(word && count);

    // The word's picture fills its cast's rectangle (y up on the screen).
    Formats::RgbaImage wordArt;
    ASSERT_TRUE(renderPicture("sys_label_credit", wordArt));
    const double wordCentre = word->get("position").get(1).get<double>();
    const double wordHeight = word->get("image").get("height").get<double>();
    const double wordScale = wordHeight / wordArt.height;
    int wordFirst = 0, wordLast = 0;
    ASSERT_TRUE(inkRows(wordArt, 0, wordArt.height, &wordFirst, &wordLast));
    const double wordTop = wordCentre + wordHeight / 2 - wordFirst * wordScale;
    const double wordBaseline = wordCentre + wordHeight / 2 - (wordLast + 1) * wordScale;

    // The count's text is laid out from the cast's top edge, a glyph at its cell's own size.
    const picojson::value& text = count->get("image").get("text");
    ASSERT_EQ((uint32_t(text.get("flags").get<double>()) >> 4) & 3u, 0u) << "the count's text is top-aligned";
    const double countTop = count->get("position").get(1).get<double>() +
                            count->get("image").get("height").get<double>() / 2;
    Formats::RgbaImage glyphArt;
    ASSERT_TRUE(renderPicture("sys_glyphs", glyphArt));
    int digits = 0;
    for (const picojson::value& glyph : text.get("glyphs").get<picojson::array>()) {
        const int code = int(glyph.get("code").get<double>());
        if (code < '0' || code > '9') continue;
        ++digits;
        uint32_t top = 0, height = 0;
        ASSERT_TRUE(cellRows(layout, "sys_glyphs", size_t(glyph.get("cell").get(2).get<double>()), glyphArt.height,
                             &top, &height));
        int first = 0, last = 0;
        ASSERT_TRUE(inkRows(glyphArt, top, height, &first, &last)) << char(code) << " is painted";
        const double digitTop = countTop - first;
        const double digitBaseline = countTop - (last + 1);
        EXPECT_NEAR(digitBaseline, wordBaseline, 2.0) << char(code) << " stands off the word's baseline";
        EXPECT_NEAR(digitTop - digitBaseline, wordTop - wordBaseline, 2.0) << char(code) << " is not the word's height";
    }
    EXPECT_EQ(digits, 10);
}

} // namespace credit_count_art_test
