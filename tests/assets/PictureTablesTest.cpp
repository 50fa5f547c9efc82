// Pictures that stand for an entry of a table show that entry: each per-character archive
// shows the character its code names, each player-icon part looks as its name on the icon
// tab says, each stage thumbnail of the decoration tab is the stage the match shows for that
// background and each skin thumbnail that skin's pieces, and the online top menu's panels carry a picture of where they lead.
//
// The expectations come from the tables and from what the names mean, never from the
// pictures: the character code table, the roster's colours (Pim red, Tobo green, Rilla navy,
// Mizu yellow, Kaspo purple, then round again: the tide skin's colours 1 to 5), the colour a
// word such as "Sky" or "Gold" names, and the match's own background table.

#include "PieceAtlas.h"
#include "PlayerIcons.h"
#include "SvgRaster.h"

#include "formats/DdsWriter.h"
#include "formats/SwifJson.h"
#include "graphic/ResText.h"
#include "graphic/TextCodes.h"
#include "menu/LayoutHolder.h"
#include "presentation/Bg2P.h"
#include "presentation/CurrentSkin.h"
#include "presentation/DecoChoiceLists.h"
#include "presentation/PlayerIconCode.h"
#include "runtime/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace picture_tables_test {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string sourceText(const std::string& source)
{
    Bytes text;
    EXPECT_TRUE(Formats::readFileBytes(std::string(TUMBALO_ASSETS_DIR) + "/" + source, text)) << source;
    return std::string(text.begin(), text.end());
}

PieceAtlas::Style tideStyle()
{
    PieceAtlas::Style style;
    std::string error;
    EXPECT_TRUE(PieceAtlas::parseStyle(sourceText("nubi/nubi2P/nubi_tide.dat.packed.pieces"), style, &error)) << error;
    return style;
}

// A pictures recipe of the source tree painted at a small common size.
std::vector<Formats::RgbaImage> paintRecipe(const std::string& recipePath, int size = 48)
{
    PlayerIcons::Recipe recipe;
    std::string error;
    EXPECT_TRUE(PlayerIcons::parseRecipe(sourceText(recipePath), recipe, &error)) << recipePath << ": " << error;
    recipe.size = size;
    return PlayerIcons::paint(recipe, tideStyle());
}

struct Rgb {
    double r = 0, g = 0, b = 0;
};

Rgb rgbOf(uint32_t hex) { return Rgb{double(hex >> 16 & 0xFF), double(hex >> 8 & 0xFF), double(hex & 0xFF)}; }

double distance(const Rgb& a, const Rgb& b) { return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b)); }

// The mean colour of the opaque texels of a rectangle.
Rgb meanColour(const Formats::RgbaImage& image, uint32_t x0 = 0, uint32_t y0 = 0, uint32_t x1 = ~0u, uint32_t y1 = ~0u)
{
    Rgb sum;
    double n = 0;
    for (uint32_t y = y0; y < std::min(y1, image.height); ++y)
        for (uint32_t x = x0; x < std::min(x1, image.width); ++x) {
            const uint8_t* p = image.at(x, y);
            if (p[3] < 200) continue;
            sum.r += p[0], sum.g += p[1], sum.b += p[2], n += 1;
        }
    return n > 0 ? Rgb{sum.r / n, sum.g / n, sum.b / n} : Rgb{};
}

// Hue in degrees (0-360), saturation and lightness (0-1) of a colour.
struct Hsl {
    double h, s, l;
};
Hsl hslOf(const Rgb& c)
{
    const double r = c.r / 255, g = c.g / 255, b = c.b / 255;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), l = (mx + mn) / 2, d = mx - mn;
    if (d < 1e-9) return Hsl{0, 0, l};
    const double s = d / (1 - std::fabs(2 * l - 1));
    double h = mx == r ? std::fmod((g - b) / d, 6.0) : mx == g ? (b - r) / d + 2 : (r - g) / d + 4;
    h *= 60;
    if (h < 0) h += 360;
    return Hsl{h, s, l};
}

// Which of the skin's five colours covers most of a picture (texels near one of them), -1
// when none covers any.
int dominantPieceColour(const Formats::RgbaImage& image, const PieceAtlas::Style& style)
{
    int counts[5] = {};
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.at(x, y);
            if (p[3] < 200) continue;
            const Rgb c{double(p[0]), double(p[1]), double(p[2])};
            int best = -1;
            double bestDistance = 60;
            for (int k = 0; k < 5; ++k)
                if (const double d = distance(c, rgbOf(style.colours[k])); d < bestDistance) best = k, bestDistance = d;
            if (best >= 0) ++counts[best];
        }
    const int* top = std::max_element(std::begin(counts), std::end(counts));
    return *top > 0 ? int(top - counts) : -1;
}

// The roster in character order, each with its colour (the tide skin's colour number - 1).
struct Member {
    const char* name;
    int colour;
};
constexpr Member kRoster[24] = {
    {"Pim", 0},  {"Tobo", 1}, {"Rilla", 2}, {"Mizu", 3}, {"Kaspo", 4}, {"Nell", 0}, {"Quor", 1}, {"Bixi", 2},
    {"Oda", 3},  {"Vell", 4}, {"Juno", 0},  {"Fenn", 1}, {"Arlo", 2},  {"Sima", 3}, {"Toru", 4}, {"Wren", 0},
    {"Lumo", 1}, {"Ziva", 2}, {"Cade", 3},  {"Hopi", 4}, {"Rune", 0},  {"Mako", 1}, {"Elby", 2}, {"Dax", 3},
};

// The per-character archives' codes, in character order.
constexpr const char* kCodes[24] = {"k04", "k03", "k16", "k08", "k22", "k19", "k20", "k13", "k06", "k09", "k17", "k14",
                                    "k23", "k02", "k12", "k15", "k07", "k24", "k10", "k21", "k05", "k18", "k11", "k01"};

// The icon-name table the icon tab reads, as the build made it.
std::vector<std::vector<std::string>> builtIconNames()
{
    Bytes bytes;
    EXPECT_TRUE(Formats::readFileBytes("gameAsset/ps4/gameAsset/vost/text/mydata/myiconJapanese.mtx", bytes))
        << "the build makes the asset root first";
    ResText table(nullptr);
    void* image = memAlloc(bytes.size() ? bytes.size() : 1, kHeapThreadDefault, 16, 0);
    if (!bytes.empty()) std::memcpy(image, bytes.data(), bytes.size());
    EXPECT_TRUE(table.attach(image, bytes.size()));
    std::vector<std::vector<std::string>> rows(3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < table.columnCount(row); ++column) {
            std::string name;
            for (const char16_t* p = table.message(row, column); p && p < table.textEnd() && *p != TextCode::kTagEnd; ++p)
                name.push_back(char(*p));
            rows[size_t(row)].push_back(name);
        }
    return rows;
}

std::string firstWord(const std::string& name) { return name.substr(0, name.find(' ')); }
std::string lastWord(const std::string& name) { return name.substr(name.rfind(' ') + 1); }

} // namespace

// Every archive named by a character code shows that code's character: the same picture the
// character select shows for it, in the character's colour. The right-hand variants
// ("k16_2p", "k20_2p") show the characters that use them (2 and 6).
TEST(PictureTables, EveryCharacterArchiveShowsTheCharacterItsCodeNames)
{
    const PieceAtlas::Style style = tideStyle();
    const std::vector<Formats::RgbaImage> select =
        paintRecipe("menu/charaselect_2p.narc/01-charaselect_2p.packed.texpack/characters.dds.icons");
    ASSERT_EQ(select.size(), 24u);
    struct Family {
        const char* pattern;
        bool rightHand;  // has the two right-hand variants
    };
    const Family families[] = {
        {"common/chara_tex_L_%s.narc.icons", true},           {"common/chara_tex_LL_%s.narc.icons", true},
        {"cutin/cutin_2p/cutin_chara_tex_2p_%s.narc.icons", true}, {"cutin/cutin_4p/cutin_chara_tex_4p_%s.narc.icons", false},
        {"nubi/sousai_2p/sousai_chara_tex_%s.narc.icons", true}, {"nubi/sousai_4p/sousai_chara_tex_%s.narc.icons", false},
    };
    for (const Family& family : families) {
        std::vector<std::pair<std::string, int>> archives;
        for (int c = 0; c < 24; ++c) archives.emplace_back(kCodes[c], c);
        if (family.rightHand) archives.insert(archives.end(), {{"k16_2p", 2}, {"k20_2p", 6}});
        for (const auto& [code, character] : archives) {
            char path[128];
            std::snprintf(path, sizeof path, family.pattern, code.c_str());
            SCOPED_TRACE(std::string(path) + " (" + kRoster[character].name + ")");
            const std::vector<Formats::RgbaImage> pictures = paintRecipe(path);
            ASSERT_FALSE(pictures.empty());
            for (const Formats::RgbaImage& picture : pictures) {
                EXPECT_EQ(dominantPieceColour(picture, style), kRoster[character].colour) << "the character's colour";
                EXPECT_TRUE(picture.pixels == select[size_t(character)].pixels) << "the character select's picture";
            }
        }
    }
}

// The icon tab's names describe the pictures: "Pim Winking" is Pim (red) with a face of
// its own, "Blue Piece" a blue piece; the icon a match shows for a character is named after
// that character.
TEST(PictureTables, EveryIconPictureShowsWhatItsNameSays)
{
    const std::vector<std::vector<std::string>> names = builtIconNames();
    ASSERT_EQ(names.size(), 3u);
    ASSERT_EQ(names[1].size(), 156u);
    const PieceAtlas::Style style = tideStyle();
    const std::vector<Formats::RgbaImage> icons = paintRecipe("common/playericon_LL.narc.icons", 64);
    ASSERT_EQ(icons.size(), 216u);
    const std::map<std::string, int> pieceColours = {{"Red", 0}, {"Green", 1}, {"Blue", 2}, {"Yellow", 3}, {"Purple", 4}};
    const std::vector<std::string> faces = {"Smiling", "Cheering", "Thinking", "Winking", "Surprised", "Sleepy"};
    std::map<std::string, std::vector<int>> picturesOf;
    for (int p = 0; p < 156; ++p) {
        const std::string& name = names[1][size_t(p)];
        SCOPED_TRACE("picture " + std::to_string(p) + " \"" + name + "\"");
        const Formats::RgbaImage& picture = icons[size_t(30 + p)];
        const auto member = std::find_if(std::begin(kRoster), std::end(kRoster),
                                         [&](const Member& m) { return firstWord(name) == m.name; });
        if (member != std::end(kRoster)) {
            EXPECT_EQ(dominantPieceColour(picture, style), member->colour);
            EXPECT_NE(std::find(faces.begin(), faces.end(), lastWord(name)), faces.end()) << "a face";
            picturesOf[member->name].push_back(p);
        } else if (lastWord(name) == "Piece" && pieceColours.count(firstWord(name))) {
            EXPECT_EQ(dominantPieceColour(picture, style), pieceColours.at(firstWord(name)));
        } else {
            EXPECT_FALSE(name.empty());
        }
    }
    for (int c = 0; c < 24; ++c) {
        SCOPED_TRACE(kRoster[c].name);
        const int own = Nubi::P2P::PlayerIconCode::defaultIcon(c).picture;
        EXPECT_EQ(firstWord(names[1][size_t(own)]), kRoster[c].name) << "the character's own icon is named after it";
        // Each of the character's pictures shows another face.
        const std::vector<int>& mine = picturesOf[kRoster[c].name];
        EXPECT_EQ(mine.size(), 6u);
        for (size_t i = 0; i < mine.size(); ++i)
            for (size_t j = i + 1; j < mine.size(); ++j)
                EXPECT_FALSE(icons[size_t(30 + mine[i])].pixels == icons[size_t(30 + mine[j])].pixels)
                    << names[1][size_t(mine[i])] << " and " << names[1][size_t(mine[j])] << " look the same";
    }
}

// Backgrounds and frames are the colour their names say; the ten styles of a metal and the
// thirty backgrounds all differ.
TEST(PictureTables, EveryIconBackgroundAndFrameIsTheColourItsNameSays)
{
    const std::vector<std::vector<std::string>> names = builtIconNames();
    ASSERT_EQ(names.size(), 3u);
    ASSERT_EQ(names[0].size(), 30u);
    ASSERT_EQ(names[2].size(), 30u);
    const std::vector<Formats::RgbaImage> icons = paintRecipe("common/playericon_LL.narc.icons", 64);
    ASSERT_EQ(icons.size(), 216u);

    // What a background's name says of its colour: a hue range (degrees, wrapping past 360),
    // or only how light it is.
    struct Look {
        double hueFrom, hueTo;  // -1: any hue
        double lightFrom, lightTo;
    };
    const std::map<std::string, Look> looks = {
        {"Sky", {185, 235, 0.45, 1}},   {"Sea", {190, 230, 0, 0.6}},     {"Grass", {80, 150, 0, 1}},
        {"Sand", {30, 55, 0.55, 1}},    {"Snow", {-1, -1, 0.85, 1}},     {"Night", {-1, -1, 0, 0.2}},
        {"Rose", {320, 360, 0.4, 1}},   {"Lemon", {45, 65, 0.5, 1}},     {"Mint", {130, 175, 0.5, 1}},
        {"Lilac", {250, 290, 0.5, 1}},  {"Peach", {10, 35, 0.6, 1}},     {"Ember", {0, 25, 0, 0.65}},
        {"Forest", {90, 160, 0, 0.4}},  {"Meadow", {65, 110, 0.45, 1}},  {"Canyon", {10, 35, 0, 0.7}},
        {"Glacier", {180, 210, 0.6, 1}}, {"Lagoon", {165, 195, 0, 1}},   {"Stardust", {-1, -1, 0, 0.25}},
    };
    int checked = 0;
    for (int b = 0; b < 30; ++b) {
        const std::string& name = names[2][size_t(b)];
        SCOPED_TRACE("background " + std::to_string(b) + " \"" + name + "\"");
        const Hsl c = hslOf(meanColour(icons[size_t(b)]));
        for (int other = 0; other < b; ++other)
            EXPECT_FALSE(icons[size_t(b)].pixels == icons[size_t(other)].pixels) << "the same as " << names[2][size_t(other)];
        const auto look = looks.find(name);
        if (look == looks.end()) continue;
        ++checked;
        if (look->second.hueFrom >= 0) {
            EXPECT_GE(c.h, look->second.hueFrom) << "hue";
            EXPECT_LE(c.h, look->second.hueTo) << "hue";
        }
        EXPECT_GE(c.l, look->second.lightFrom) << "lightness";
        EXPECT_LE(c.l, look->second.lightTo) << "lightness";
    }
    EXPECT_EQ(checked, int(looks.size())) << "every name with a colour is in the table";

    for (int f = 0; f < 30; ++f) {
        const std::string& name = names[0][size_t(f)];
        SCOPED_TRACE("frame " + std::to_string(f) + " \"" + name + "\"");
        const Formats::RgbaImage& picture = icons[size_t(186 + f)];
        // The band along the top edge is the metal (the corner signs stay out of it).
        const Hsl c = hslOf(meanColour(picture, 20, 0, 44, 5));
        const std::string metal = firstWord(name);
        if (metal == "Silver") {
            EXPECT_LT(c.s, 0.3);
            EXPECT_GT(c.l, 0.6);
        } else if (metal == "Gold") {
            EXPECT_GE(c.h, 35);
            EXPECT_LE(c.h, 55);
        } else {
            EXPECT_EQ(metal, "Ruby");
            EXPECT_TRUE(c.h >= 340 || c.h <= 10) << c.h;
        }
        for (int other = f / 10 * 10; other < f; ++other)
            EXPECT_FALSE(picture.pixels == icons[size_t(186 + other)].pixels) << "the same as " << names[0][size_t(other)];
    }
}

// The my-data player screen's layout, as its source writes it.
void readPlayerLayout(swif::Layout& layout)
{
    std::string error;
    ASSERT_TRUE(swif::layoutFromJson(sourceText("mydata/player/player.narc/00-player.json"), layout, error)) << error;
}

// The decoration tab's thumbnail cast of that name (null when the layout has none).
const swif::Cast* thumbnailCast(const swif::Layout& layout, const char* name)
{
    const swif::Cast* found = nullptr;
    for (const swif::Scene& scene : layout.scenes)
        for (const swif::Layer& layer : scene.layers)
            for (const swif::Cast& cast : layer.casts)
                if (layer.name == "mydeco_thumbnail" && cast.name == name) found = &cast;
    return found;
}

// The decoration tab's stage thumbnails are the stages: the cell the thumbnail cast shows
// for each background of the menu order has the colours of the picture the match's own
// background table draws for that background.
TEST(PictureTables, EveryStageThumbnailShowsItsStage)
{
    swif::Layout layout;
    ASSERT_NO_FATAL_FAILURE(readPlayerLayout(layout));
    std::string error;
    const swif::Cast* thumbnail = thumbnailCast(layout, "pattern_bg");
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_GE(thumbnail->image.crops[0].size(), size_t(Nubi::P2P::kDecoBuiltinBackgrounds + 1));

    std::map<std::string, Formats::RgbaImage> sheets;
    for (int position = 0; position < Nubi::P2P::kDecoBuiltinBackgrounds; ++position) {
        const int background = Nubi::P2P::decoBackgroundOrder[position];
        const LayoutDesc* row = Nubi::P2P::Bg2P::tableRow(background);
        ASSERT_NE(row, nullptr) << background;
        SCOPED_TRACE("position " + std::to_string(position) + ", background " + std::to_string(background) + ", " + row->archive);

        // The stage as the match draws it: its texture's drawing, or the corner wash of a layout
        // that carries no texture.
        const fs::path folder = fs::path(TUMBALO_ASSETS_DIR) / row->archive;
        Rgb stage;
        bool drawn = false;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (!entry.is_directory() || entry.path().extension() != ".texpack") continue;
            for (const auto& file : fs::directory_iterator(entry.path())) {
                Formats::RgbaImage picture;
                ASSERT_TRUE(SvgRaster::render(sourceText(fs::relative(file.path(), TUMBALO_ASSETS_DIR).string()), picture, &error));
                stage = meanColour(picture);
                drawn = true;
            }
        }
        if (!drawn) {
            swif::Layout wash;
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (entry.path().extension() != ".json") continue;
                ASSERT_TRUE(swif::layoutFromJson(sourceText(fs::relative(entry.path(), TUMBALO_ASSETS_DIR).string()), wash, error));
            }
            ASSERT_FALSE(wash.scenes.empty());
            const swif::Cast& bg = wash.scenes[0].layers[0].casts[0];
            // A corner colour holds red in its low byte, then green, blue and alpha.
            for (uint32_t corner : bg.image.vertexColors)
                stage.r += (corner & 0xFF) / 4.0, stage.g += (corner >> 8 & 0xFF) / 4.0, stage.b += (corner >> 16 & 0xFF) / 4.0;
        }

        // The thumbnail's cell.
        const swif::CellRef& crop = thumbnail->image.crops[0][size_t(position)];
        const swif::Texture& texture = layout.textureLists[size_t(crop.list)].textures[size_t(crop.texture)];
        if (!sheets.count(texture.name)) {
            ASSERT_TRUE(SvgRaster::render(sourceText("mydata/player/player.narc/01-player.packed.texpack/" + texture.name + ".dds.svg"),
                                          sheets[texture.name], &error));
        }
        const Formats::RgbaImage& sheet = sheets[texture.name];
        const swif::Cell& cell = texture.cells[size_t(crop.cell)];
        const Rgb shown = meanColour(sheet, uint32_t(cell.left * sheet.width), uint32_t(cell.top * sheet.height),
                                     uint32_t(cell.right * sheet.width), uint32_t(cell.bottom * sheet.height));
        EXPECT_LT(distance(shown, stage), 20.0) << "thumbnail " << shown.r << "," << shown.g << "," << shown.b << " stage "
                                                << stage.r << "," << stage.g << "," << stage.b;
    }
}

// The skin thumbnails show each skin's pieces: the cell the thumbnail cast shows for a skin
// holds the first three piece colours of that skin's own recipe (the skin table's file).
TEST(PictureTables, EverySkinThumbnailShowsItsSkinsColours)
{
    swif::Layout layout;
    ASSERT_NO_FATAL_FAILURE(readPlayerLayout(layout));
    std::string error;
    const swif::Cast* thumbnail = thumbnailCast(layout, "pattern_nubi");
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_GE(thumbnail->image.crops[0].size(), size_t(Nubi::P2P::kBuiltInSkins));
    Formats::RgbaImage sheet;
    std::string sheetName;
    for (int skin = 0; skin < Nubi::P2P::kBuiltInSkins; ++skin) {
        const std::string recipe = std::string(Nubi::P2P::builtInSkinFile(skin)) + ".packed.pieces";
        SCOPED_TRACE(recipe);
        PieceAtlas::Style style;
        ASSERT_TRUE(PieceAtlas::parseStyle(sourceText(recipe), style, &error)) << error;
        const swif::CellRef& crop = thumbnail->image.crops[0][size_t(skin)];
        const swif::Texture& texture = layout.textureLists[size_t(crop.list)].textures[size_t(crop.texture)];
        if (sheetName != texture.name) {
            sheetName = texture.name;
            ASSERT_TRUE(SvgRaster::render(sourceText("mydata/player/player.narc/01-player.packed.texpack/" + texture.name + ".dds.svg"),
                                          sheet, &error));
        }
        const swif::Cell& cell = texture.cells[size_t(crop.cell)];
        const uint32_t x0 = uint32_t(cell.left * sheet.width), y0 = uint32_t(cell.top * sheet.height);
        const uint32_t x1 = uint32_t(cell.right * sheet.width), y1 = uint32_t(cell.bottom * sheet.height);
        for (int colour = 0; colour < 3; ++colour) {
            int near = 0;
            for (uint32_t y = y0; y < y1; ++y)
                for (uint32_t x = x0; x < x1; ++x) {
                    const uint8_t* p = sheet.at(x, y);
                    if (p[3] > 200 && distance(Rgb{double(p[0]), double(p[1]), double(p[2])}, rgbOf(style.colours[colour])) < 24) ++near;
                }
            EXPECT_GT(near, int((x1 - x0) * (y1 - y0) / 20)) << "colour " << colour + 1;
        }
    }
}

// The online top menu's panels that lead to a screen show a picture of it on their plate:
// the league, the club and my data, as the sign-in check and the station show theirs.
TEST(PictureTables, TheOnlinePanelsCarryPictures)
{
    for (const char* picture : {"panel_league", "panel_club", "panel_mydata"}) {
        SCOPED_TRACE(picture);
        Formats::RgbaImage image;
        std::string error;
        ASSERT_TRUE(SvgRaster::render(sourceText(std::string("menu/nettop.narc/01-nettop.packed.texpack/") + picture + ".dds.svg"),
                                      image, &error))
            << error;
        // Below the label's place, the plate's colour covers well under most of the panel.
        const uint32_t top = image.height * 2 / 5;
        const uint8_t* plate = image.at(image.width / 12, image.height / 2);
        int other = 0, all = 0;
        for (uint32_t y = top; y < image.height * 9 / 10; ++y)
            for (uint32_t x = image.width / 4; x < image.width * 3 / 4; ++x, ++all) {
                const uint8_t* p = image.at(x, y);
                if (std::abs(p[0] - plate[0]) + std::abs(p[1] - plate[1]) + std::abs(p[2] - plate[2]) > 30) ++other;
            }
        EXPECT_GT(other, all / 5) << "a bare plate";
    }
}

} // namespace picture_tables_test
