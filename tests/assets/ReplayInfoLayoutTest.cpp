// The replay library's information panel as its layout draws it: the thumbnail shows the
// players' character pictures, image by image as the panel picks them; the player tags and
// winner badges stand clear of every name line, of the thumbnail and of the user plate; the
// help bar keeps its three hints apart. The hint over a playing replay names its button for
// the keyboard and for a pad.

#include "LayoutSource.h"
#include "support/PictureTexts.h"
#include "formats/NarcWriter.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace replay_info_layout_test {

namespace {

constexpr const char* kArchive = "mydata/kansyou/kansyou.narc/";

using layout_source::overlap;
using layout_source::Rect;

std::string sourceText(const std::string& source) { return layout_source::text(source); }

picojson::value layout() { return layout_source::layout(std::string(kArchive) + "00-kansyou.json"); }

// A cast of a layer of the "kansyou" scene by name, anywhere under the layer's roots.
bool castIn(const picojson::value& project, const std::string& layerName, const std::string& cast, Rect* out)
{
    return layout_source::castRect(project, layerName, cast, out, false, "kansyou");
}

Rect moved(const Rect& r, double x, double y) { return {r.left + x, r.top + y, r.right + x, r.bottom + y}; }

} // namespace

// The thumbnail's image i is a character picture: character 0 is image 0, characters 1 and 2
// images 1 and 2, characters 3-6 images 4-7, characters 7-23 images 9-25, and images 3 and
// 8 are the second pictures of characters 2 and 6. The pictures are the generated sheet of
// the 24 characters, eight a row.
TEST(ReplayInfoLayout, ThumbnailImagesAreTheCharactersPictures)
{
    const std::string recipe = sourceText(std::string(kArchive) + "01-kansyou.packed.texpack/faces.dds.icons");
    EXPECT_NE(recipe.find("kind pictures"), std::string::npos);
    EXPECT_NE(recipe.find("count 24"), std::string::npos);
    std::smatch size;
    ASSERT_TRUE(std::regex_search(recipe, size, std::regex("size ([0-9]+)")));
    const double side = std::stod(size[1]);

    const picojson::value project = layout();
    const picojson::value* faces = nullptr;
    for (const picojson::value& texture : project.get("textureLists").get(0).get("textures").get<picojson::array>())
        if (texture.get("name").to_str() == "faces") faces = &texture;
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(faces->get("width").get<double>(), 8 * side);
    EXPECT_EQ(faces->get("height").get<double>(), 3 * side);
    const picojson::array& cells = faces->get("cells").get<picojson::array>();
    ASSERT_EQ(cells.size(), 26u);
    auto imageOf = [](int c) { return c == 0 ? 0 : c <= 2 ? c : c <= 6 ? c + 1 : c + 2; };
    auto expectCell = [&](int image, int character) {
        const picojson::value& cell = cells[size_t(image)];
        EXPECT_DOUBLE_EQ(cell.get(0).get<double>(), (character % 8) / 8.0) << "image " << image;
        EXPECT_DOUBLE_EQ(cell.get(1).get<double>(), (character / 8) / 3.0) << "image " << image;
        EXPECT_DOUBLE_EQ(cell.get(2).get<double>(), (character % 8 + 1) / 8.0) << "image " << image;
        EXPECT_DOUBLE_EQ(cell.get(3).get<double>(), (character / 8 + 1) / 3.0) << "image " << image;
    };
    for (int c = 0; c < 24; ++c) expectCell(imageOf(c), c);
    expectCell(3, 2);
    expectCell(8, 6);
    // Every thumbnail cast can show all 26 images.
    Rect unused;
    for (int j = 0; j < 4; ++j) {
        char name[32];
        std::snprintf(name, sizeof name, "thumbnail_chara%02d", j);
        EXPECT_TRUE(castIn(project, "thumbnail", name, &unused)) << name;
    }
}

// The panel puts each player's tag panel ("player1" copy j) on "pos_player" j of
// "playerinfo": its tag and winner badge must not cover a name window (the player's own or
// another's), the thumbnail frame above the names or the user plate below them.
TEST(ReplayInfoLayout, PlayerTagsStandClearOfTheNameLines)
{
    const picojson::value project = layout();
    Rect tag, win, frame, plate;
    ASSERT_TRUE(castIn(project, "player1", "player_logo", &tag));
    ASSERT_TRUE(castIn(project, "player1", "win", &win));
    ASSERT_TRUE(castIn(project, "thumbnail_mask", "thumbnail_frame", &frame));
    ASSERT_TRUE(castIn(project, "userinfo_anatano", "userinfo_plate", &plate));
    Rect windows[4], anchors[4];
    for (int j = 0; j < 4; ++j) {
        ASSERT_TRUE(castIn(project, "playerinfo", "name" + std::to_string(j) + "_window", &windows[j])) << j;
        ASSERT_TRUE(castIn(project, "playerinfo", "pos_player" + std::to_string(j), &anchors[j])) << j;
    }
    for (int j = 0; j < 4; ++j) {
        const double x = anchors[j].left, y = anchors[j].top;  // an anchor has no size
        for (const Rect& badge : {moved(tag, x, y), moved(win, x, y)}) {
            for (int k = 0; k < 4; ++k)
                EXPECT_FALSE(overlap(badge, windows[k])) << "player " << j << "'s tag covers name line " << k;
            EXPECT_FALSE(overlap(badge, frame)) << "player " << j << "'s tag covers the thumbnail";
            EXPECT_FALSE(overlap(badge, plate)) << "player " << j << "'s tag covers the user plate";
        }
        EXPECT_FALSE(overlap(windows[j], plate)) << "name line " << j << " under the user plate";
    }
}

// The help bar under the panel: three hints, each kept apart from the next by a mark, since
// the picture's text runs are drawn with their spaces collapsed.
TEST(ReplayInfoLayout, HelpBarKeepsItsHintsApart)
{
    const std::string svg = sourceText(std::string(kArchive) + "01-kansyou.packed.texpack/info_bar.dds.svg");
    std::smatch text;
    ASSERT_TRUE(std::regex_search(svg, text, std::regex("<text[^>]*>([^<]*)</text>")));
    const std::string shown = std::regex_replace(text[1].str(), std::regex("\\s+"), " ");
    const char* hints[3] = {"LEFT / RIGHT: CHANGE", "DECIDE: PLAY", "BACK: RETURN"};
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t found = shown.find(hints[i], at);
        ASSERT_NE(found, std::string::npos) << hints[i] << " in \"" << shown << "\"";
        if (i > 0) {
            const std::string between = shown.substr(at, found - at);
            EXPECT_NE(between.find_first_not_of(' '), std::string::npos)
                << "nothing but a space between \"" << hints[i - 1] << "\" and \"" << hints[i] << "\"";
        }
        at = found + std::string(hints[i]).size();
    }
}

// The hint over a playing replay names the button that turns the players' information on
// and off, the cabinet's button 4, as both the keyboard (S) and a pad (Y) have it: a replay
// is watched with either, and the hint stays the same picture for both.
TEST(ReplayInfoLayout, TheInfoHintNamesTheKeyboardsKeyAndThePadsButton)
{
    const std::vector<std::string> texts = pictureTexts(assetSourceFolder(__FILE__) + "nubi/nubi2P/nubi2P.narc/45-replay_hint_info.svg");
    const auto has = [&](const std::string& word) { return std::find(texts.begin(), texts.end(), word) != texts.end(); };
    EXPECT_TRUE(has("S")) << "the keyboard's key";
    EXPECT_TRUE(has("Y")) << "the pad's button";
    EXPECT_TRUE(has("Player info on / off"));
}

} // namespace replay_info_layout_test
