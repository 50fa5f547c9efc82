// The handicap menu's badges drawn from the painted window sheet the way the menu draws them:
// a chooser's marker and tag, standing on the corner of the row of its level, hide no letter
// of any level row (the chosen one, or the one above or below it), whichever slot chooses,
// whatever its level, person or computer; the tags of two people who share a window keep
// apart at every pair of levels; and every level's word stays inside its row's plate.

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

#include <algorithm>
#include <cmath>
#include <map>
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

// A rectangle in screen pixels, ends excluded.
struct Box {
    float left, top, right, bottom;
    bool overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

// Where a sprite's painted texels land on the screen: the bounds of its cell's opaque texels,
// placed as the sprite places its cell.
Box paintedBox(const Formats::RgbaImage& sheet, const Sprite& sprite)
{
    static std::map<std::pair<float, float>, Box> cells;  // the opaque bounds of a cell, in texels
    auto found = cells.find({sprite.u, sprite.v});
    if (found == cells.end()) {
        Box b{sprite.width, sprite.height, -1.0f, -1.0f};
        for (int ty = 0; ty < int(sprite.height); ++ty)
            for (int tx = 0; tx < int(sprite.width); ++tx) {
                const uint8_t* t = texel(sheet, sprite.u + float(tx) + 0.5f, sprite.v + float(ty) + 0.5f);
                if (!t || t[3] < 128) continue;
                b = {std::min(b.left, float(tx)), std::min(b.top, float(ty)), std::max(b.right, float(tx + 1)),
                     std::max(b.bottom, float(ty + 1))};
            }
        found = cells.emplace(std::make_pair(sprite.u, sprite.v), b).first;
    }
    const Box& cell = found->second;
    const float left = sprite.position.x + sprite.offset.x - sprite.pivot.x * sprite.scale.x;
    const float top = sprite.position.y + sprite.offset.y - sprite.pivot.y * sprite.scale.y;
    return {left + cell.left * sprite.scale.x, top + cell.top * sprite.scale.y, left + cell.right * sprite.scale.x,
            top + cell.bottom * sprite.scale.y};
}

// The menu of a versus of people and computers (after the people), built with the sheet.
HandiMenu* builtMenu(int players, int computers)
{
    menutest::setUpEntries(players, computers, 0);
    auto* menu = new HandiMenu(new menutest::StillScene(nullptr), 5);
    menu->setTextures(new ResTex(menu, 3), new ResTex(menu, 3));
    menu->build();
    return menu;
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
        HandiMenu* menu = builtMenu(c.players, c.computers);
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

// Four people: slots 0 and 2 choose in one window, 1 and 3 in the other, the upper slot's
// marker on the line above its row and the lower slot's on the line below. Whatever levels
// the two stand at (one a row below the other puts both on the same line), while the window
// grows and while both sway choosing or blink confirming, neither tag hides the other's.
TEST_F(HandicapBadgeArt, TheTagsOfTwoPeopleInOneWindowKeepApartAtEveryPairOfLevels)
{
    const Formats::RgbaImage sheet = paintSheet();
    ASSERT_GT(sheet.width, 0u);
    HandiMenu* menu = builtMenu(4, 0);
    for (int upperSlot : {0, 1}) {
        HandiSelector* upper = menu->selector(upperSlot);
        HandiSelector* lower = menu->selector(upperSlot + 2);
        ASSERT_TRUE(upper && lower && upper->label && lower->label);
        ASSERT_EQ(upper->windowIndex, lower->windowIndex) << "partners share a window";
        HandiDrawerTex* window = menu->window(upper->windowIndex);
        ASSERT_NE(window, nullptr);
        std::string hidden;
        for (float scale : {2.0f / 3.0f, 5.0f / 6.0f, 1.0f})
            for (int upperLevel = 0; upperLevel < HandiDrawerTex::kRows; ++upperLevel)
                for (int lowerLevel = 0; lowerLevel < HandiDrawerTex::kRows; ++lowerLevel)
                    for (int state : {int(HandiSelector::kChoosing), int(HandiSelector::kConfirming)})
                        for (int frame = 0; frame < (state == HandiSelector::kChoosing ? 256 : 1); ++frame) {
                            window->scale = scale;
                            window->openness = 1.0f;
                            menu->frames = frame;
                            for (HandiSelector* s : {upper, lower}) {
                                s->activate(s->controller, 0, true);
                                s->level = s == upper ? upperLevel : lowerLevel;
                                s->state = state;
                                s->frames = 0;
                                s->update();
                            }
                            if (!paintedBox(sheet, *upper->label).overlaps(paintedBox(sheet, *lower->label))) continue;
                            hidden += " (" + std::to_string(upperLevel) + "," + std::to_string(lowerLevel) + " scale " +
                                      std::to_string(scale) + (state ? " confirming" : " choosing") + ")";
                            frame = 256;
                        }
        EXPECT_EQ(hidden, "") << "slots " << upperSlot << " and " << upperSlot + 2 << ": tags overlap at levels";
    }
}

// Each level's word stands inside its row's plate, its letters with some plate beside them
// (their outline clear of the plate's border): the rows as the window draws them, cut from
// the painted sheet.
TEST_F(HandicapBadgeArt, EveryLevelsWordStaysInsideItsRowsPlate)
{
    const Formats::RgbaImage sheet = paintSheet();
    ASSERT_GT(sheet.width, 0u);
    HandiMenu* menu = builtMenu(1, 0);
    HandiDrawerTex* window = menu->window(0);
    ASSERT_NE(window, nullptr);
    window->scale = 1.0f;
    window->openness = 1.0f;
    RecordingGraphic g;
    setPresentGfx(&g);
    window->draw();
    setPresentGfx(nullptr);
    ASSERT_EQ(g.rects.size(), 1u + HandiDrawerTex::kRows) << "the body and five rows";
    constexpr int kMargin = 3;  // texels of plate beside the letters: their outline and a little more
    for (int row = 0; row < HandiDrawerTex::kRows; ++row) {
        const RecordingGraphic::Rect& r = g.rects[1 + size_t(row)];
        const int u0 = int(r.u), v0 = int(r.v), w = int(r.uw), h = int(r.vh);
        auto rgb = [](const uint8_t* t) { return uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2]; };
        // The plate is the row's commonest opaque colour.
        std::map<uint32_t, int> colours;
        for (int y = v0; y < v0 + h; ++y)
            for (int x = u0; x < u0 + w; ++x)
                if (const uint8_t* t = sheet.at(uint32_t(x), uint32_t(y)); t[3] == 255) ++colours[rgb(t)];
        ASSERT_FALSE(colours.empty()) << "row " << row;
        const uint32_t plate = std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
                                   return a.second < b.second;
                               })->first;
        Box plateBox{float(w), float(h), -1.0f, -1.0f}, word{float(w), float(h), -1.0f, -1.0f};
        auto grow = [](Box& b, int x, int y) {
            b = {std::min(b.left, float(x)), std::min(b.top, float(y)), std::max(b.right, float(x + 1)),
                 std::max(b.bottom, float(y + 1))};
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* t = sheet.at(uint32_t(u0 + x), uint32_t(v0 + y));
                if (t[3] == 255 && rgb(t) == plate) grow(plateBox, x, y);
                if (isLetter(t)) grow(word, x, y);
            }
        ASSERT_GT(word.right - word.left, 20.0f) << "row " << row << " shows a word";
        EXPECT_GE(word.left, plateBox.left + kMargin) << "row " << row << ": the word crosses the plate's left edge";
        EXPECT_LE(word.right, plateBox.right - kMargin) << "row " << row << ": the word crosses the plate's right edge";
        EXPECT_GE(word.top, plateBox.top + kMargin) << "row " << row << ": the word crosses the plate's top";
        EXPECT_LE(word.bottom, plateBox.bottom - kMargin) << "row " << row << ": the word crosses the plate's bottom";
    }
}

} // namespace handicap_badge_art_test
