// The option screen's controller picture as a player sees it: each key layout's card (its
// name and what the two turn buttons do) is drawn over the pad, and every stroke of its words
// stands on the pad's plain face, clear of the body's outline, the cross and the buttons.

#include "LayoutSource.h"
#include "SvgRaster.h"

#include "formats/DdsWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace key_layout_picture_test {
namespace {

using layout_source::Rect;

const std::string kOption = "mydata/option/option.narc/";

Formats::RgbaImage paint(const std::string& texture)
{
    Formats::RgbaImage image;
    std::string error;
    const std::string source = kOption + "01-option.packed.texpack/" + texture + ".dds.svg";
    EXPECT_TRUE(SvgRaster::render(layout_source::text(source), image, &error)) << source << ": " << error;
    return image;
}

// The pad's plain face: opaque and light. Its outline and cross are dark ink, its buttons
// coloured, and outside the body the picture is clear.
bool plainFace(const Formats::RgbaImage& pad, int x, int y)
{
    if (x < 0 || y < 0 || x >= int(pad.width) || y >= int(pad.height)) return false;
    const uint8_t* p = pad.at(uint32_t(x), uint32_t(y));
    return p[3] == 255 && p[0] > 190 && p[1] > 190 && p[2] > 190;
}

} // namespace

TEST(KeyLayoutPicture, EveryCardsWordsStandOnThePadsPlainFace)
{
    const picojson::value layout = layout_source::layout(kOption + "00-option.json");
    Rect pad{};
    ASSERT_TRUE(layout_source::castRect(layout, "control", "contorol_pic", &pad));
    const Formats::RgbaImage padPicture = paint("controller");
    const Formats::RgbaImage cards = paint("layout_cards");
    ASSERT_GT(padPicture.width, 0u);
    ASSERT_GT(cards.width, 0u);
    // Nine cards, one a row of the cards' picture; the pad and the cards are drawn at their
    // casts' sizes (y runs up in the layout, down in the pictures).
    constexpr int kCards = 9;
    constexpr int kClearance = 6;  // pixels of plain face kept around every stroke
    const double cellHeight = double(cards.height) / kCards;
    const double padScaleX = padPicture.width / (pad.right - pad.left);
    const double padScaleY = padPicture.height / (pad.top - pad.bottom);
    for (int i = 0; i < kCards; ++i) {
        SCOPED_TRACE("card " + std::to_string(i));
        Rect card{};
        ASSERT_TRUE(layout_source::castRect(layout, "control", "layout_card" + std::to_string(i), &card));
        int strokes = 0, offFace = 0, lowestOffFace = -1;
        for (uint32_t v = uint32_t(i * cellHeight); v < uint32_t((i + 1) * cellHeight); ++v)
            for (uint32_t u = 0; u < cards.width; ++u) {
                if (cards.at(u, v)[3] < 128) continue;
                ++strokes;
                const double x = card.left + (u + 0.5) * (card.right - card.left) / cards.width;
                const double y = card.top - (v - i * cellHeight + 0.5) * (card.top - card.bottom) / cellHeight;
                const int px = int(std::floor((x - pad.left) * padScaleX));
                const int py = int(std::floor((pad.top - y) * padScaleY));
                bool clear = true;
                for (int dy = -kClearance; dy <= kClearance && clear; ++dy)
                    for (int dx = -kClearance; dx <= kClearance && clear; ++dx) clear = plainFace(padPicture, px + dx, py + dy);
                if (!clear) {
                    ++offFace;
                    lowestOffFace = std::max(lowestOffFace, py);
                }
            }
        EXPECT_GT(strokes, 200) << "the card draws its words";
        EXPECT_EQ(offFace, 0) << "strokes of the card's words within " << kClearance
                              << " pixels of the pad's outline, cross or buttons; the lowest at pad row "
                              << lowestOffFace << " of " << padPicture.height;
    }
}

} // namespace key_layout_picture_test
