// The art of the windows that stand over a match: the result windows, the match menu and
// the system dialog hide what lies under them; the title and rows of the menu after a
// match stand apart inside its board's frame; the next-piece window's sheet is cut where the next-piece display
// cuts it (its back opaque under the opening, its front open there); the replay's playback
// timer stands clear of the portraits and name plates.

#include "SvgRaster.h"

#include "formats/DdsWriter.h"
#include "formats/NarcWriter.h"
#include "formats/SwifJson.h"
#include "presentation/BattleHistoryTimecountDraw.h"
#include "presentation/Layout8PCells.h"
#include "presentation/NextNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/TimeDigits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace match_window_pictures_test {

namespace {

std::string sourceText(const std::string& source)
{
    std::vector<uint8_t> text;
    EXPECT_TRUE(Formats::readFileBytes(std::string(TUMBALO_ASSETS_DIR) + "/" + source, text)) << source;
    return std::string(text.begin(), text.end());
}

Formats::RgbaImage paint(const std::string& source)
{
    Formats::RgbaImage image;
    std::string error;
    EXPECT_TRUE(SvgRaster::render(sourceText(source), image, &error)) << source << ": " << error;
    return image;
}

// The least alpha of the texels of a rectangle (texel units, ends excluded).
int leastAlpha(const Formats::RgbaImage& image, float x0, float y0, float x1, float y1)
{
    int least = 255;
    for (uint32_t y = uint32_t(y0); y < uint32_t(y1) && y < image.height; ++y)
        for (uint32_t x = uint32_t(x0); x < uint32_t(x1) && x < image.width; ++x) least = std::min<int>(least, image.at(x, y)[3]);
    return least;
}

int mostAlpha(const Formats::RgbaImage& image, float x0, float y0, float x1, float y1)
{
    int most = 0;
    for (uint32_t y = uint32_t(y0); y < uint32_t(y1) && y < image.height; ++y)
        for (uint32_t x = uint32_t(x0); x < uint32_t(x1) && x < image.width; ++x) most = std::max<int>(most, image.at(x, y)[3]);
    return most;
}

} // namespace

// A window's plate is opaque inside its rounded border: nothing of the fields shows through.
TEST(MatchWindowPictures, WindowsOverTheMatchAreOpaque)
{
    const char* const plates[] = {
        "nubi/result/result_01/result_01.narc/01-result_01.packed.texpack/result_panel.dds.svg",
        "nubi/result/result_02/result_02.narc/01-result_02.packed.texpack/point_panel.dds.svg",
        "nubi/result/result_03/result_03.narc/01-result_03.packed.texpack/set_panel.dds.svg",
        "nubi/result/result_04/result_04.narc/01-result_04.packed.texpack/league_panel.dds.svg",
        "nubi/result/result_05/result_05.narc/01-result_05.packed.texpack/single_panel.dds.svg",
        "toko/toko.narc/01-toko.texpack/toko_wins_plate.dds.svg",
        "common/vyn3_window_popup.narc/01-vyn3_window_popup.texpack/pop_window.dds.svg",
        "vost/Nubi/menu/vyn3_nubi_menu.narc/01-vyn3_nubi_menu.packed.texpack/menu_board.dds.svg",
    };
    for (const char* source : plates) {
        const Formats::RgbaImage image = paint(source);
        ASSERT_GT(image.width, 64u) << source;
        ASSERT_GT(image.height, 64u) << source;
        EXPECT_EQ(leastAlpha(image, 32, 32, float(image.width - 32), float(image.height - 32)), 255) << source;
    }
}

// A page of the match menu's layout: its board, title, rows and replay row (y down).
struct MenuPage {
    std::string name;
    const swif::Cast* board = nullptr;
    const swif::Cast* title = nullptr;
    std::vector<float> rows;  // sorted, top first
    float replay = -1.0f;
};

std::vector<MenuPage> menuPages(const swif::Scene& scene)
{
    std::vector<MenuPage> pages;
    for (const swif::Layer& layer : scene.layers) {
        if (layer.name.rfind("pause_index_", 0) != 0) continue;
        MenuPage page;
        page.name = scene.name + " " + layer.name;
        for (const swif::Cast& cast : layer.casts) {
            if (cast.name == "board") page.board = &cast;
            if (cast.name == "title") page.title = &cast;
            if (cast.name.rfind("lay_panel_", 0) == 0) page.rows.push_back(cast.data.position[1]);
            if (cast.name == "lay_replay") page.replay = cast.data.position[1];
        }
        std::sort(page.rows.begin(), page.rows.end());
        pages.push_back(page);
    }
    return pages;
}

// The height of an image cast of a layer of the scene, 0 without one.
float imageHeight(const swif::Scene& scene, const std::string& layerName, const std::string& castName)
{
    for (const swif::Layer& layer : scene.layers)
        for (const swif::Cast& cast : layer.casts)
            if (layer.name == layerName && cast.name == castName) return cast.image.height;
    return 0.0f;
}

swif::Layout matchMenuLayout()
{
    swif::Layout layout;
    std::string error;
    EXPECT_TRUE(swif::layoutFromJson(sourceText("vost/Nubi/menu/vyn3_nubi_menu.narc/00-vyn3_nubi_menu.json"), layout,
                                     error))
        << error;
    return layout;
}

// The board's art is 720 tall with its frame line 22 texels in from every edge.
constexpr float kBoardArtHeight = 720.0f, kBoardFrameIn = 22.0f;

float boardFrame(const swif::Cast& board) { return kBoardFrameIn * board.image.height / kBoardArtHeight; }

// Every page of the menu after a match (two to six rows): the title stands below the board's
// frame line, every row stands apart from the title and the others, all inside the frame; the
// replay row, when a list has one, stands under the board on its own small board.
TEST(MatchWindowPictures, MatchMenuTitleAndRowsStandApartInsideTheFrame)
{
    const swif::Layout layout = matchMenuLayout();
    constexpr float kGap = 12.0f;
    int pages = 0;
    for (const swif::Scene& scene : layout.scenes) {
        if (scene.name != "result_menu") continue;
        const float rowHeight = imageHeight(scene, "pause_panel", "panel");
        const float tabHeight = imageHeight(scene, "replay_panel", "tab");
        for (const MenuPage& page : menuPages(scene)) {
            SCOPED_TRACE(page.name);
            ASSERT_TRUE(page.board && page.title);
            ASSERT_GT(rowHeight, 0.0f);
            ASSERT_GT(tabHeight, rowHeight);
            ASSERT_GE(page.rows.size(), 2u);
            ++pages;
            const swif::Cast& board = *page.board;
            const float top = board.data.position[1] - board.image.height / 2 + boardFrame(board);
            const float edge = board.data.position[1] + board.image.height / 2;
            const float bottom = edge - boardFrame(board);
            const float titleTop = page.title->data.position[1] - page.title->image.height / 2;
            float above = page.title->data.position[1] + page.title->image.height / 2;
            EXPECT_GE(titleTop, top + kGap);
            for (float row : page.rows) {
                EXPECT_GE(row - rowHeight / 2, above + kGap) << "row at " << row;
                above = row + rowHeight / 2;
            }
            EXPECT_LE(above, bottom - kGap);
            EXPECT_GE(page.replay - tabHeight / 2, edge) << "the replay row's board under the menu's board";
            EXPECT_LE(page.replay + tabHeight / 2, 1080.0f);
        }
    }
    EXPECT_GE(pages, 5);
}

// The balloon that says a result menu waits for the other player stands where it is seen: clear
// of every page's board and of the replay row's small board under it (a later layer, drawn
// over it), and of the countdown, inside the screen.
TEST(MatchWindowPictures, ResultMenuWaitingBalloonStandsClearOfTheMenuAndTheCountdown)
{
    const swif::Layout layout = matchMenuLayout();
    struct Box {
        float left, right, top, bottom;
        bool overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    };
    const auto boxOf = [](const swif::Cast& c) {
        return Box{c.data.position[0] - c.image.width / 2, c.data.position[0] + c.image.width / 2,
                   c.data.position[1] - c.image.height / 2, c.data.position[1] + c.image.height / 2};
    };
    int checked = 0;
    for (const swif::Scene& scene : layout.scenes) {
        if (scene.name != "result_menu") continue;
        const swif::Cast* balloon = nullptr;
        std::vector<Box> clear;
        float tabWidth = 0.0f;
        for (const swif::Layer& layer : scene.layers)
            for (const swif::Cast& cast : layer.casts) {
                if (layer.name == "pause_baloon" && cast.name == "balloon") balloon = &cast;
                if (layer.name == "time" && cast.image.width > 0) clear.push_back(boxOf(cast));
                if (layer.name == "replay_panel" && cast.name == "tab") tabWidth = cast.image.width;
            }
        const float tabHeight = imageHeight(scene, "replay_panel", "tab");
        ASSERT_GT(tabWidth, 0.0f);
        for (const MenuPage& page : menuPages(scene)) {
            ASSERT_TRUE(page.board) << page.name;
            clear.push_back(boxOf(*page.board));
            clear.push_back({960 - tabWidth / 2, 960 + tabWidth / 2, page.replay - tabHeight / 2, page.replay + tabHeight / 2});
        }
        ASSERT_NE(balloon, nullptr) << "the result menu's balloon";
        const Box b = boxOf(*balloon);
        EXPECT_GE(b.left, 0.0f);
        EXPECT_LE(b.right, 1920.0f);
        EXPECT_GE(b.top, 0.0f);
        EXPECT_LE(b.bottom, 1080.0f);
        for (const Box& other : clear)
            EXPECT_FALSE(b.overlaps(other)) << "the balloon (" << b.left << ", " << b.top << ")-(" << b.right << ", "
                                            << b.bottom << ") under (" << other.left << ", " << other.top << ")-("
                                            << other.right << ", " << other.bottom << ")";
        ++checked;
    }
    EXPECT_EQ(checked, 1);
}

// A page's board ends under its last row as close as it begins over its title: a list that has
// no replay row (the endless mode's menu after a play, the replay's end menu, every pause menu)
// shows no empty band under its last item.
TEST(MatchWindowPictures, MatchMenuBoardEndsUnderItsLastRowAsItBeginsOverItsTitle)
{
    const swif::Layout layout = matchMenuLayout();
    int pages = 0;
    for (const swif::Scene& scene : layout.scenes) {
        const float rowHeight = imageHeight(scene, "pause_panel", "panel");
        for (const MenuPage& page : menuPages(scene)) {
            SCOPED_TRACE(page.name);
            ASSERT_TRUE(page.board && page.title);
            ASSERT_FALSE(page.rows.empty());
            if (rowHeight <= 0.0f) continue;  // a scene of index pages only, drawn over another
            ++pages;
            const swif::Cast& board = *page.board;
            const float over = page.title->data.position[1] - page.title->image.height / 2 -
                               (board.data.position[1] - board.image.height / 2);
            const float under = board.data.position[1] + board.image.height / 2 - (page.rows.back() + rowHeight / 2);
            EXPECT_NEAR(under, over, 1.0f) << "room under the last row against room over the title";
        }
    }
    EXPECT_GE(pages, 10);
}

// A cast of a layer of a layout source, found by name, as a screen rectangle (layouts of
// these overlays are y up about the screen's centre; children sit on their parent's place).
struct ScreenRect {
    float left = 0, right = 0, top = 0, bottom = 0;
    bool overlaps(const ScreenRect& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

ScreenRect castOnScreen(const swif::Layout& layout, const std::string& layerName, const std::string& castName,
                        float parentX = 0.0f, float parentY = 0.0f)
{
    for (const swif::Scene& scene : layout.scenes)
        for (const swif::Layer& layer : scene.layers)
            for (const swif::Cast& cast : layer.casts)
                if (layer.name == layerName && cast.name == castName) {
                    const float x = 960.0f + parentX + cast.data.position[0];
                    const float y = 540.0f - (parentY + cast.data.position[1]);
                    return {x - cast.image.width / 2, x + cast.image.width / 2, y - cast.image.height / 2,
                            y + cast.image.height / 2};
                }
    ADD_FAILURE() << layerName << "/" << castName << " not found";
    return {};
}

float castPosition(const swif::Layout& layout, const std::string& castName, int axis)
{
    for (const swif::Scene& scene : layout.scenes)
        for (const swif::Layer& layer : scene.layers)
            for (const swif::Cast& cast : layer.casts)
                if (cast.name == castName) return cast.data.position[axis];
    ADD_FAILURE() << castName << " not found";
    return 0.0f;
}

// The endless mode's overlays: the count of wins, which stays up while the next challenger
// plays, stands on the screen clear of the challenger's field (the right one) and its frame;
// the count of the run's wins at its end stands over the player's own field; the matching
// state ("STOPPED") stands clear of the challenger's field frame and of the count.
TEST(MatchWindowPictures, EndlessOverlaysKeepClearOfTheChallengersFieldAndEachOther)
{
    swif::Layout toko, lifeTimer;
    std::string error;
    ASSERT_TRUE(swif::layoutFromJson(sourceText("toko/toko.narc/00-toko.json"), toko, error)) << error;
    ASSERT_TRUE(swif::layoutFromJson(
        sourceText("nubi/vyn3_life_and_timer/vyn3_life_and_timer.narc/00-vyn3_life_and_timer.json"), lifeTimer, error))
        << error;
    // The right field's frame: its side bars 20 px out, its top bar 52 px above the field and
    // the score's panel below its 720 rows.
    const Nubi::P2P::Vec2f origin = Nubi::P2P::fieldOrigin(1);
    const ScreenRect frame{origin.x - 20, origin.x + 424, origin.y - 52, origin.y + 788};
    const ScreenRect inner{origin.x, origin.x + 400, origin.y, origin.y + 720};
    const float openerX = castPosition(toko, "opener_root", 0), openerY = castPosition(toko, "opener_root", 1);
    const ScreenRect count = castOnScreen(toko, "opener_anime", "plate", openerX, openerY);
    EXPECT_FALSE(count.overlaps(frame));
    EXPECT_FALSE(count.overlaps(inner));
    EXPECT_GE(count.left, 0.0f);
    EXPECT_LE(count.right, 1920.0f);
    EXPECT_GE(count.top, 0.0f);
    EXPECT_LE(count.bottom, 1080.0f);
    // The run's count of wins at its end: over the player's own field, clear of the
    // challenger's field and its next-piece window.
    const float scoreX = castPosition(toko, "score_root", 0), scoreY = castPosition(toko, "score_root", 1);
    const ScreenRect runWins = castOnScreen(toko, "score_anime", "plate", scoreX, scoreY);
    const Nubi::P2P::Vec2f own = Nubi::P2P::fieldOrigin(0);
    const float runMiddleX = (runWins.left + runWins.right) / 2;
    EXPECT_GT(runMiddleX, own.x + 100);
    EXPECT_LT(runMiddleX, own.x + 300);
    const Nubi::P2P::NextNubi2P::WindowRect next = Nubi::P2P::NextNubi2P::windowRect(1, false);
    const float nextLeft = origin.x + next.x;
    EXPECT_FALSE(runWins.overlaps(frame));
    EXPECT_FALSE(runWins.overlaps({nextLeft, nextLeft + next.width, origin.y + next.y, origin.y + next.y + next.height}));
    EXPECT_GE(runWins.left, 0.0f);
    EXPECT_LE(runWins.bottom, 1080.0f);
    for (const char* layer : {"match_stop", "match_icon"}) {
        const ScreenRect state = castOnScreen(lifeTimer, layer, layer == std::string("match_stop") ? "match_off" : "match_on");
        SCOPED_TRACE(layer);
        EXPECT_FALSE(state.overlaps(frame));
        EXPECT_FALSE(state.overlaps(count));
        EXPECT_GE(state.left, 0.0f);
        EXPECT_LE(state.right, 1920.0f);
    }
}

// Both sheets (a player on its usual side and on the other): under each side's opening the
// back, where it stands on the screen, is opaque everywhere, so the depth mark it leaves lets
// the pieces show wherever the opening is; the front is clear there and solid on its rim.
TEST(MatchWindowPictures, NextWindowSheetsAreCutWhereTheDisplayCutsThem)
{
    using Nubi::P2P::NextNubi2P;
    for (const char* source : {"nubi/nubi2P/nubi2P.narc/38-next_window.svg", "nubi/nubi2P/nubi2P.narc/37-next_window_swapped.svg"}) {
        const Formats::RgbaImage image = paint(source);
        for (int position : {0, 1}) {
            SCOPED_TRACE(testing::Message() << source << " position " << position);
            const NextNubi2P::WindowRect front = NextNubi2P::windowRect(position, false);
            const NextNubi2P::WindowRect back = NextNubi2P::windowRect(position, true);
            const float left = NextNubi2P::kWindowRim, right = front.width - NextNubi2P::kWindowRim;
            const float top = NextNubi2P::kWindowBand, bottom = front.height - NextNubi2P::kWindowRim;
            // The back stands a few pixels left of the front on the left-hand side.
            const float backU = back.u + (front.x - back.x), backV = back.v + (front.y - back.y);
            EXPECT_EQ(leastAlpha(image, backU + left, backV + top, backU + right, backV + bottom), 255);
            EXPECT_EQ(mostAlpha(image, front.u + left + 1, front.v + top + 1, front.u + right - 1, front.v + bottom - 1), 0);
            // The rim at the middle of each side, and the band.
            const float midY = front.v + front.height / 2, midX = front.u + front.width / 2;
            EXPECT_EQ(leastAlpha(image, front.u + 1, midY, front.u + left - 1, midY + 1), 255);
            EXPECT_EQ(leastAlpha(image, front.u + right + 1, midY, front.u + front.width - 1, midY + 1), 255);
            EXPECT_EQ(leastAlpha(image, midX, front.v + 1, midX + 1, front.v + top - 1), 255);
            EXPECT_EQ(leastAlpha(image, midX, front.v + bottom + 1, midX + 1, front.v + front.height - 1), 255);
        }
    }
}

// The replay's playback timer stands in the bottom-right corner, its cells reaching over the
// right player's portrait and the end of his name plate: its glyphs are drawn whole from their
// cells at a fixed place, so what keeps them clear is where the sheet puts the ink inside each
// cell. Every glyph that can stand in each of the timer's eight places keeps its ink clear of
// both players' portraits and name plates (and of the name plates of a four-player replay),
// and every digit stays tall enough to read.
TEST(MatchWindowPictures, ReplayTimerStandsClearOfThePortraitsAndNamePlates)
{
    const Formats::RgbaImage sheet = paint("nubi/nubi2P/nubi2P.narc/35-time_digits.svg");
    // Where the match draws them: a portrait is a 96-texel square about its place, a name
    // plate 552 x 56 from its corner; a four-player replay's plates are 412 x 44.
    struct Keep {
        std::string what;
        ScreenRect box;
    };
    std::vector<Keep> clear = {
        {"left portrait", {170 - 48, 170 + 48, 975 - 48, 975 + 48}},
        {"right portrait", {1750 - 48, 1750 + 48, 975 - 48, 975 + 48}},
        {"left name plate", {198, 198 + 552, 950, 950 + 56}},
        {"right name plate", {1174, 1174 + 552, 950, 950 + 56}},
    };
    for (int position = 0; position < Nubi::P8P::Layout8PCells::kPositions; ++position) {
        const Nubi::P2P::Vec2f origin = Nubi::P8P::Layout8PCells::fieldOrigin(position);
        const float x = origin.x + Nubi::P8P::Layout8POffsets::kNamePlate.x;
        const float y = origin.y + Nubi::P8P::Layout8POffsets::kNamePlate.y;
        clear.push_back({"four-player name plate " + std::to_string(position), {x, x + 412, y, y + 44}});
    }
    // The eight places from the right, 34 apart: hundredths, the point, seconds, the colon,
    // minutes.
    constexpr float kAdvance = 34.0f;
    constexpr int kPoint = 10, kColon = 11;
    constexpr float kLeastDigitHeight = 14.0f;
    int glyphs = 0;
    for (int place = 0; place < 8; ++place) {
        std::vector<int> codes = {kPoint};
        if (place == 5) codes = {kColon};
        if (place != 2 && place != 5) codes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        for (int code : codes) {
            SCOPED_TRACE(testing::Message() << "place " << place << " glyph " << code);
            const Nubi::TimeGlyphCell& cell = Nubi::timeGlyphCell(code);
            // The ink's rectangle inside the cell.
            int left = int(cell.width), right = -1, top = int(cell.height), bottom = -1;
            for (int y = 0; y < int(cell.height); ++y)
                for (int x = 0; x < int(cell.width); ++x)
                    if (sheet.at(uint32_t(cell.u) + x, uint32_t(cell.v) + y)[3] > 0) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            ASSERT_GE(right, 0) << "a glyph without ink";
            if (code <= 9) {
                EXPECT_GE(float(bottom + 1 - top), kLeastDigitHeight);
            }
            const float x = Nubi::P2P::BattleHistoryTimecountDraw::kX - kAdvance * float(place);
            const float y = Nubi::P2P::BattleHistoryTimecountDraw::kY;
            const ScreenRect ink{x + float(left), x + float(right + 1), y + float(top), y + float(bottom + 1)};
            EXPECT_LE(ink.right, 1920.0f);
            EXPECT_LE(ink.bottom, 1080.0f);
            for (const Keep& keep : clear)
                EXPECT_FALSE(ink.overlaps(keep.box)) << "ink (" << ink.left << ", " << ink.top << ")-(" << ink.right << ", "
                                                     << ink.bottom << ") over the " << keep.what;
            ++glyphs;
        }
    }
    EXPECT_EQ(glyphs, 62);
}

} // namespace match_window_pictures_test
