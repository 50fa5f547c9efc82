// The handicap menu's badges drawn from the painted window sheet the way the menu draws them:
// a chooser's marker and tag, standing on the corner of the row of its level, hide no letter
// of any level row (the chosen one, or the one above or below it), whichever slot chooses,
// whatever its level, person or computer.

#include "SvgRaster.h"

#include "formats/DdsWriter.h"
#include "formats/NarcWriter.h"
#include "graphic/ResTex.h"
#include "graphic/Sprite.h"
#include "presentation/HandiDrawerTex.h"
#include "presentation/HandiMenu.h"
#include "presentation/HandiSelector.h"
#include "presentation/MatchMenuTestSupport.h"
#include "presentation/PresentGfx.h"
#include "presentation/RecordingGraphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace handicap_badge_art_test {

namespace {

using Nubi::HandiDrawerTex;
using Nubi::HandiMenu;
using Nubi::HandiSelector;

constexpr const char* kSheet = "nubi/nubi2P/nubi2P.narc/44-handicap_window.svg";

Formats::RgbaImage paintSheet()
{
    std::vector<uint8_t> text;
    EXPECT_TRUE(Formats::readFileBytes(std::string(TUMBALO_ASSETS_DIR) + "/" + kSheet, text));
    Formats::RgbaImage image;
    std::string error;
    EXPECT_TRUE(SvgRaster::render(std::string(text.begin(), text.end()), image, &error)) << error;
    return image;
}

const uint8_t* texel(const Formats::RgbaImage& sheet, float u, float v)
{
    const long x = std::lround(std::floor(u)), y = std::lround(std::floor(v));
    if (x < 0 || y < 0 || x >= long(sheet.width) || y >= long(sheet.height)) return nullptr;
    return sheet.at(uint32_t(x), uint32_t(y));
}

// The letters of a level row are painted white; its plate and outlines are darker.
bool isLetter(const uint8_t* t) { return t && t[3] > 200 && t[0] > 200 && t[1] > 200 && t[2] > 200; }

// Letter texels of the window's rows that the sprite's opaque texels land on.
int lettersCovered(const Formats::RgbaImage& sheet, const Sprite& sprite, const std::vector<RecordingGraphic::Rect>& rows)
{
    int covered = 0;
    for (int ty = 0; ty < int(sprite.height); ++ty)
        for (int tx = 0; tx < int(sprite.width); ++tx) {
            const uint8_t* own = texel(sheet, sprite.u + float(tx) + 0.5f, sprite.v + float(ty) + 0.5f);
            if (!own || own[3] < 128) continue;
            const float sx = sprite.position.x - sprite.pivot.x + float(tx) + 0.5f;
            const float sy = sprite.position.y - sprite.pivot.y + float(ty) + 0.5f;
            for (const RecordingGraphic::Rect& r : rows) {
                if (sx < r.x || sx >= r.x + r.w || sy < r.y || sy >= r.y + r.h) continue;
                if (isLetter(texel(sheet, r.u + (sx - r.x) / r.w * r.uw, r.v + (sy - r.y) / r.h * r.vh))) ++covered;
            }
        }
    return covered;
}

class HandicapBadgeArt : public ::testing::Test {
protected:
    void SetUp() override { menutest::startMenuTest(); }
    void TearDown() override
    {
        setPresentGfx(nullptr);
        taskSystemTerm();
        taskSystemInit();
    }
};

} // namespace

TEST_F(HandicapBadgeArt, ABadgeHidesNoLetterOfTheLevelRows)
{
    const Formats::RgbaImage sheet = paintSheet();
    ASSERT_GT(sheet.width, 0u);
    struct Case {
        int players, computers;
    };
    // Four people (one window each for slots 0 and 2, 1 and 3; every corner taken), and a
    // person with a computer (the computer's own tag).
    for (const Case& c : {Case{4, 0}, Case{2, 1}}) {
        menutest::setUpEntries(c.players, c.computers, 0);
        auto* scene = new menutest::StillScene(nullptr);
        auto* menu = new HandiMenu(scene, 5);
        menu->setTextures(new ResTex(menu, 3), new ResTex(menu, 3));
        menu->build();
        RecordingGraphic g;
        setPresentGfx(&g);
        for (int slot = 0; slot < c.players; ++slot) {
            HandiSelector* s = menu->selector(slot);
            ASSERT_NE(s, nullptr) << slot;
            HandiDrawerTex* window = menu->window(s->windowIndex);
            ASSERT_NE(window, nullptr) << slot;
            ASSERT_TRUE(s->marker && s->label) << slot;
            // Its window open and grown as while it chooses.
            window->scale = 1.0f;
            window->openness = 1.0f;
            g.rects.clear();
            window->draw();
            ASSERT_EQ(g.rects.size(), 1u + HandiDrawerTex::kRows) << "the body and five rows";
            const std::vector<RecordingGraphic::Rect> rows(g.rects.begin() + 1, g.rects.end());
            // Every row shows its name in letters to be hidden.
            for (const RecordingGraphic::Rect& r : rows) {
                int letters = 0;
                for (float v = r.v; v < r.v + r.vh; v += 1.0f)
                    for (float u = r.u; u < r.u + r.uw; u += 1.0f) letters += isLetter(texel(sheet, u + 0.5f, v + 0.5f));
                ASSERT_GT(letters, 40) << "row at " << r.y;
            }
            s->activate(s->controller, 0, true);
            for (int level = 0; level < HandiDrawerTex::kRows; ++level) {
                s->level = level;
                s->state = HandiSelector::kConfirming;
                s->frames = 0;
                s->update();
                const std::string what = std::to_string(c.players) + " players, " + std::to_string(c.computers) +
                                         " computers: slot " + std::to_string(slot) + " level " + std::to_string(level);
                EXPECT_EQ(lettersCovered(sheet, *s->label, rows), 0) << what << ": its tag hides letters";
                EXPECT_EQ(lettersCovered(sheet, *s->marker, rows), 0) << what << ": its marker hides letters";
            }
        }
        setPresentGfx(nullptr);
        taskSystemTerm();
        taskSystemInit();
    }
}

} // namespace handicap_badge_art_test
