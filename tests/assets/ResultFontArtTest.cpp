// The win and lose words of a game's end stand over the middle of each field at the field's
// own scale; in the four-player layout the fields stand side by side with a few pixels
// between their frames. Each word's ink must stay inside its field, the lose word also at
// the widest of its breathing (its horizontal scale swings by a twelfth), clear of the
// field's frame: otherwise the words of neighbouring fields run into one another.

#include "SvgRaster.h"

#include "formats/DdsWriter.h"
#include "formats/NarcWriter.h"
#include "presentation/NubiField2P.h"
#include "presentation/ResultFontTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace result_font_art_test {

namespace {

// The horizontal reach of a cell's ink from its pivot (the cell's middle), the farther side.
float inkReach(const Formats::RgbaImage& image, uint32_t top, uint32_t height)
{
    const float pivot = Nubi::P2P::ResultFontTask::kWidth / 2.0f;
    float reach = 0.0f;
    for (uint32_t y = top; y < top + height && y < image.height; ++y)
        for (uint32_t x = 0; x < uint32_t(Nubi::P2P::ResultFontTask::kWidth) && x < image.width; ++x)
            if (image.at(x, y)[3] > 24) reach = std::max(reach, std::max(pivot - float(x), float(x) + 1.0f - pivot));
    return reach;
}

} // namespace

TEST(ResultFontArt, TheWordsStayInsideTheirFieldAlsoAtTheWidestBreath)
{
    std::vector<uint8_t> text;
    const std::string source = std::string(TUMBALO_ASSETS_DIR) + "/nubi/nubi2P/nubi2P.narc/51-result_fonts.svg";
    ASSERT_TRUE(Formats::readFileBytes(source, text)) << source;
    Formats::RgbaImage image;
    std::string error;
    ASSERT_TRUE(SvgRaster::render(std::string(text.begin(), text.end()), image, &error)) << error;
    ASSERT_GE(image.height, uint32_t(2 * Nubi::P2P::ResultFontTask::kHeight));

    // Half the field, less the frame and a clear gap on each side.
    constexpr float kClearance = 16.0f;
    const float room = Nubi::P2P::NubiField2P::kWidth / 2.0f - kClearance;
    struct Word {
        const char* name;
        uint32_t row;
        float widest;  // the largest horizontal scale the word is drawn at (field scale 1)
    };
    for (const Word& w : {Word{"WIN", 0, 1.0f}, Word{"LOSE", 1, 1.0f + 1.0f / 12.0f}}) {
        const float reach = inkReach(image, w.row * uint32_t(Nubi::P2P::ResultFontTask::kHeight),
                                     uint32_t(Nubi::P2P::ResultFontTask::kHeight));
        EXPECT_GT(reach, room / 2.0f) << w.name << " is drawn at all, and large";
        EXPECT_LE(reach * w.widest, room) << w.name << " reaches " << reach * w.widest << " px from the field's middle";
    }
}

} // namespace result_font_art_test
