// The asset generator: a small source tree built into an asset root and read back with the
// game's own readers; generator errors name their file and line; only changed sources are
// made again; the piece atlas follows the game's cell table.

#include "AssetBuilder.h"
#include "ContactSheet.h"
#include "GreetingPictures.h"
#include "PieceAtlas.h"
#include "PlayerIcons.h"
#include "SvgRaster.h"

#include "formats/DdsWriter.h"
#include "formats/MtxWriter.h"
#include "formats/NarcWriter.h"
#include "formats/SwifJson.h"
#include "formats/SwifWriter.h"
#include "graphic/ResText.h"
#include "graphic/ResTex.h"
#include "presentation/PieceCellTable.h"
#include "presentation/PlayerIconCode.h"
#include "presentation/ResultResourceCache.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"
#include "support/JsonDocument.h"
#include "support/LayoutJsonCasts.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace asset_gen_test {

namespace {

namespace fs = std::filesystem;

// Every cell the drawers read on a skin's atlas: the numbered cells, the loss marks and
// the garbage-warning icons.
std::vector<SpriteCell> everyAtlasCell()
{
    std::vector<SpriteCell> cells(PieceCellTable::normalCells().begin(), PieceCellTable::normalCells().end());
    for (const SpriteCell& c : PieceCellTable::lossMarkCells()) cells.push_back(c);
    for (const SpriteCell& c : PieceCellTable::warningCells()) cells.push_back(c);
    return cells;
}

// The texels of a cell that are more opaque than not.
int opaqueTexels(const Formats::RgbaImage& atlas, const SpriteCell& c)
{
    int opaque = 0;
    for (uint32_t y = uint32_t(c.v); y < uint32_t(c.v + c.height); ++y)
        for (uint32_t x = uint32_t(c.u); x < uint32_t(c.u + c.width); ++x) opaque += atlas.at(x, y)[3] > 128;
    return opaque;
}

using Bytes = std::vector<uint8_t>;

const char kLayout[] = R"({"scenes": [{"name": "main", "id": 0, "layers": [{"name": "front", "id": 0,
  "casts": [{"name": "root", "id": 1, "kind": "plain"}],
  "animations": [{"name": "in", "id": 1, "end": 10}]}]}]})";

const char kSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="4">
  <rect x="0" y="0" width="4" height="4" fill="#ff0000"/>
  <rect x="4" y="0" width="4" height="4" fill="#0000ff"/>
</svg>)";

const char kMessages[] = "# a table\n[row 0]\nHello\nSecond{br}line\n[row 1]\n{}\n";

const char kStyle[] = R"(colour1 #ef4f3f
mark1 ring
colour2 #38c172
mark2 triangle
colour3 #2f5bd3
mark3 diamond
colour4 #ffd23f
mark4 star
colour5 #9b4dca
mark5 cross
)";

void writeText(const fs::path& path, const std::string& text)
{
    ASSERT_TRUE(Formats::writeFileBytesMakingFolders(path.string(), Bytes(text.begin(), text.end()))) << path;
}

// A source tree in the temporary folder, beside the asset root the builder fills.
class AssetGenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sources = fs::path(root.folder()) / "src";
        writeText(sources / "ui/sample.narc/00-layout.json", kLayout);
        writeText(sources / "ui/sample.narc/02-picture.svg", kSvg);
        writeText(sources / "ui/sample.narc/03-pack.texpack/dot.dds.svg", kSvg);
        writeText(sources / "text/table.mtx.messages", kMessages);
        writeText(sources / "plain.fx", "kept as it is\n");
        writeText(sources / "sound/se/bank.sfx", "entries 2\nrate 48000\neffect 1 tick\n  sine freq 880 len 0.02 gain 0.5\n");
        writeText(sources / "sound/README.md", "notes for people, not an asset\n");
        fileSystemInit();
    }
    void TearDown() override { fileSystemTerm(); }

    AssetBuilder::Options options()
    {
        AssetBuilder::Options o;
        o.sources = sources.string();
        o.root = root.assetPath("");
        o.root.pop_back();
        o.statePath = (fs::path(root.folder()) / "state").string();
        return o;
    }

    TempAssetRoot root;
    fs::path sources;
};

TEST_F(AssetGenTest, TheRootReadsBackThroughTheGamesReaders)
{
    AssetBuilder builder(options());
    ASSERT_TRUE(builder.run()) << builder.error();
    EXPECT_EQ(builder.built(), 4) << "the archive, the table, the copied file and the sound bank";

    // The archive: the layout as the JSON writer makes it, an empty member 1, the texture.
    const uint32_t archive = fileOpenArchive("ui/sample.narc", 0, true);
    ASSERT_NE(archive, kArchiveHandleNone);
    uint32_t size = 0;
    void* layout = fileLoadArchiveEntry(archive, 0, &size);
    ASSERT_NE(layout, nullptr);
    swif::Layout expected;
    std::string error;
    ASSERT_TRUE(swif::layoutFromJson(kLayout, expected, error)) << error;
    const Bytes swifBytes = swif::writeSwif(expected);
    ASSERT_GE(size, swifBytes.size());
    EXPECT_EQ(std::memcmp(layout, swifBytes.data(), swifBytes.size()), 0);
    memFree(layout);
    EXPECT_EQ(fileReadArchiveEntry(archive, 1), nullptr) << "an unused index stays an empty member";

    // The picture: a DDS the game's loader reads, red on the left, blue on the right.
    void* dds = fileLoadArchiveEntry(archive, 2, &size);
    ASSERT_NE(dds, nullptr);
    ASSERT_GT(size, 128u + 8 * 4 * 4 - 1);
    const uint8_t* pixels = static_cast<const uint8_t*>(dds) + 128;
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[2], 0);
    EXPECT_EQ(pixels[7 * 4 + 2], 255);
    EXPECT_EQ(pixels[7 * 4 + 0], 0);
    memFree(dds);

    // The texture pack answers its entry by the name the layout gives.
    void* pack = fileLoadArchiveEntry(archive, 3, &size);
    ASSERT_NE(pack, nullptr);
    const uint8_t* image = nullptr;
    uint32_t imageSize = 0;
    EXPECT_TRUE(texturePackFind(pack, size, "dot.dds", &image, &imageSize));
    EXPECT_FALSE(texturePackFind(pack, size, "dot.dds.svg", &image, &imageSize));
    memFree(pack);
    fileCloseArchive(archive);

    // The text table, read by the game's table.
    ResText table(nullptr);
    ASSERT_TRUE(table.load("text/table.mtx"));
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(std::u16string(table.message(0, 0), 5), u"Hello");
    EXPECT_EQ(table.columnCount(1), 1);

    // Copied as it is.
    Bytes plain;
    ASSERT_TRUE(Formats::readFileBytes(root.assetPath("plain.fx"), plain));
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "kept as it is\n");

    // The sound folder lies beside the root ("gameAsset/sound/"), not in it; notes stay out.
    EXPECT_FALSE(fs::exists(root.assetPath("sound")));
    const fs::path soundFolder = fs::path(root.assetPath("")) / "../../sound";
    Bytes bank;
    ASSERT_TRUE(Formats::readFileBytes((soundFolder / "se/bank.xwb").string(), bank));
    EXPECT_EQ(std::string(bank.begin(), bank.begin() + 4), "WBND");
    EXPECT_FALSE(fs::exists(soundFolder / "README.md"));
}

TEST_F(AssetGenTest, OnlyChangedSourcesAreMadeAgain)
{
    {
        AssetBuilder first(options());
        ASSERT_TRUE(first.run()) << first.error();
    }
    AssetBuilder unchanged(options());
    ASSERT_TRUE(unchanged.run()) << unchanged.error();
    EXPECT_EQ(unchanged.built(), 0);
    EXPECT_EQ(unchanged.skipped(), 4);

    writeText(sources / "ui/sample.narc/03-pack.texpack/dot.dds.svg", std::string(kSvg) + "\n");
    AssetBuilder changed(options());
    ASSERT_TRUE(changed.run()) << changed.error();
    EXPECT_EQ(changed.built(), 1) << "a member's change makes its archive again, and only it";

    // A removed output is made again even though its source did not change.
    fs::remove(root.assetPath("plain.fx"));
    AssetBuilder removed(options());
    ASSERT_TRUE(removed.run()) << removed.error();
    EXPECT_EQ(removed.built(), 1);
    EXPECT_TRUE(fs::exists(root.assetPath("plain.fx")));

    // Music and effects are made again only when their own recipe changed.
    writeText(sources / "sound/se/bank.sfx", "entries 3\nrate 48000\neffect 2 tock\n  sine freq 440 len 0.02 gain 0.5\n");
    AssetBuilder sound(options());
    ASSERT_TRUE(sound.run()) << sound.error();
    EXPECT_EQ(sound.built(), 1);
}

TEST_F(AssetGenTest, AGeneratorErrorNamesTheSourceAndItsLine)
{
    struct Case {
        const char* file;
        const char* text;
        const char* where;  // what the error starts with after the path
    } cases[] = {
        {"text/bad.mtx.messages", "[row 0]\nfine\n{nosuchtag}\n", ":3:"},
        {"skin.dat.pieces", "colour1 #ef4f3f\nmark1 blob\n", ":2:"},
        {"fonts/f.narc.font", "size 20\nfont\n", ":2:"},
        {"pic.dds.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\"", ":"},
        {"ui/broken.narc/00-layout.json", "{\"scenes\": [{\"nme\": 1}]}", ":"},
        {"ui/unnumbered.narc/layout.json", kLayout, ":"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = sources / c.file;
        writeText(path, c.text);
        AssetBuilder builder(options());
        EXPECT_FALSE(builder.run());
        EXPECT_EQ(builder.error().rfind(path.string() + c.where, 0), 0u) << builder.error();
        fs::remove_all(path.parent_path() == sources ? path : fs::path(path).parent_path());
        if (fs::exists(path)) fs::remove(path);
    }
}

TEST(AssetGenAtlasTest, EveryCellOfTheTableIsPaintedInsideTheAtlasAndNoneOverlap)
{
    PieceAtlas::Style style;
    std::string error;
    ASSERT_TRUE(PieceAtlas::parseStyle(kStyle, style, &error)) << error;
    const Formats::RgbaImage atlas = PieceAtlas::paint(style);
    ASSERT_EQ(atlas.width, uint32_t(PieceCellTable::kAtlasWidth));
    ASSERT_EQ(atlas.height, uint32_t(PieceCellTable::kAtlasHeight));
    // The numbered cells, then the loss marks and the warning icons beside them.
    const std::vector<SpriteCell> cells = everyAtlasCell();
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        const SpriteCell& c = cells[i];
        ASSERT_GT(c.width, 0.0f);
        ASSERT_LE(c.u + c.width, float(atlas.width));
        ASSERT_LE(c.v + c.height, float(atlas.height));
        EXPECT_GT(opaqueTexels(atlas, c), 0) << "a cell the drawers read shows something";
        for (size_t j = 0; j < i; ++j) {
            const SpriteCell& d = cells[j];
            const bool apart = c.u + c.width <= d.u || d.u + d.width <= c.u || c.v + c.height <= d.v || d.v + d.height <= c.v;
            EXPECT_TRUE(apart) << "cells " << j << " and " << i << " overlap";
        }
    }
}

// The loss marks and warning icons lie where the field drawers read them: marks on the
// 72-texel grid from (0, 776), the large warning icon at (400, 776), the small ones on the
// grid from (512, 776).
TEST(AssetGenAtlasTest, LossMarksAndWarningIconsLieWhereTheDrawersReadThem)
{
    struct Place {
        bool warning;
        int index;
        float u, v, width, height;
    } places[] = {{false, 0, 0, 776, 64, 60},   {false, 1, 72, 776, 64, 60},  {false, 2, 144, 776, 64, 60},
                  {false, 3, 216, 776, 64, 60}, {false, 4, 288, 776, 64, 60}, {true, 0, 400, 776, 104, 120},
                  {true, 1, 512, 776, 64, 60},  {true, 2, 584, 776, 64, 60},  {true, 3, 656, 776, 64, 60},
                  {true, 4, 728, 776, 64, 60},  {true, 5, 800, 776, 64, 60},  {true, 6, 872, 776, 64, 60}};
    for (const Place& p : places) {
        const SpriteCell& c = p.warning ? PieceCellTable::warningCells()[size_t(p.index)]
                                        : PieceCellTable::lossMarkCells()[size_t(p.index)];
        SCOPED_TRACE((p.warning ? "warning " : "loss mark ") + std::to_string(p.index));
        EXPECT_EQ(c.u, p.u);
        EXPECT_EQ(c.v, p.v);
        EXPECT_EQ(c.width, p.width);
        EXPECT_EQ(c.height, p.height);
    }
}

// The loss mark turns about its upright axis over its five steps: each step shows a
// narrower badge than the one before, and the icons of the larger garbage amounts cover at
// least as much of their cell as the smaller ones (codes 4, 6, 7 are one blob shrinking).
TEST(AssetGenAtlasTest, TheLossMarkTurnsAndTheWarningBlobsShrink)
{
    PieceAtlas::Style style;
    std::string error;
    ASSERT_TRUE(PieceAtlas::parseStyle(kStyle, style, &error)) << error;
    const Formats::RgbaImage atlas = PieceAtlas::paint(style);
    int previous = 1 << 30;
    for (const SpriteCell& c : PieceCellTable::lossMarkCells()) {
        int widest = 0;
        for (uint32_t y = uint32_t(c.v); y < uint32_t(c.v + c.height); ++y) {
            int row = 0;
            for (uint32_t x = uint32_t(c.u); x < uint32_t(c.u + c.width); ++x) row += atlas.at(x, y)[3] > 128;
            widest = std::max(widest, row);
        }
        EXPECT_LT(widest, previous);
        EXPECT_GT(widest, 0);
        previous = widest;
    }
    const auto& w = PieceCellTable::warningCells();
    EXPECT_GT(opaqueTexels(atlas, w[3]), opaqueTexels(atlas, w[5]));
    EXPECT_GT(opaqueTexels(atlas, w[5]), opaqueTexels(atlas, w[6]));
}

TEST(AssetGenAtlasTest, TheTableKeepsTheNumberingTheDrawersRelyOn)
{
    const auto& cells = PieceCellTable::normalCells();
    // Linked blobs of colour c at (72 i, 72 (c - 1)), 64 x 60.
    for (int c = 1; c <= 5; ++c) {
        for (int i = 0; i < 16; ++i) {
            const SpriteCell& cell = cells[size_t(32 * (c - 1) + i)];
            EXPECT_EQ(cell.u, 72.0f * i);
            EXPECT_EQ(cell.v, 72.0f * (c - 1));
            EXPECT_EQ(cell.width, 64.0f);
            EXPECT_EQ(cell.height, 60.0f);
        }
    }
    // Sizes by cell of a colour block and of the other kinds.
    struct Size {
        int cell;
        float width, height;
    } sizes[] = {{18, 64, 120}, {19, 128, 120}, {20, 80, 120}, {21, 128, 120}, {22, 64, 64}, {29, 64, 64},
                 {31, 64, 128}, {186, 64, 62}, {188, 64, 64}, {189, 48, 44}, {203, 14, 20}, {204, 40, 40}};
    for (const Size& s : sizes) {
        EXPECT_EQ(cells[size_t(s.cell)].width, s.width) << s.cell;
        EXPECT_EQ(cells[size_t(s.cell)].height, s.height) << s.cell;
    }
    // The garbage pop takes its fragment from colour 1's drop guide moved up by 72 texels.
    EXPECT_EQ(cells[22].u, 1080.0f);
    EXPECT_EQ(cells[22].v, 432.0f);
    EXPECT_EQ(PieceCellTable::kGarbageFragment.v, cells[22].v - 72.0f);
}

// The shipped skins: colours told apart without their hue too.
TEST(AssetGenAtlasTest, BlobsShowTheirColourAndColoursDifferInLightness)
{
    int skins = 0;
    for (const auto& entry : fs::directory_iterator(std::string(TUMBALO_ASSETS_DIR) + "/nubi/nubi2P")) {
        const std::string skin = entry.path().string();
        if (entry.path().extension() != ".pieces") continue;
        ++skins;
        SCOPED_TRACE(skin);
        Bytes source;
        ASSERT_TRUE(Formats::readFileBytes(skin, source));
        PieceAtlas::Style style;
        std::string error;
        ASSERT_TRUE(PieceAtlas::parseStyle(std::string(source.begin(), source.end()), style, &error)) << error;
        const Formats::RgbaImage atlas = PieceAtlas::paint(style);
        std::vector<double> lightness;
        for (int c = 1; c <= 5; ++c) {
            const auto& table = style.animated ? PieceCellTable::animatedCells() : PieceCellTable::normalCells();
            const SpriteCell& cell = table[size_t(32 * (c - 1))];
            // Inside the body, left of the mark: the fill colour itself.
            const uint8_t* p = atlas.at(uint32_t(cell.u + 12), uint32_t(cell.v + cell.height / 2));
            const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            EXPECT_EQ(rgb, style.colours[c - 1]) << "colour " << c;
            lightness.push_back(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]);
        }
        // Every two colours differ in lightness by a tenth of the range or more.
        for (size_t i = 0; i < lightness.size(); ++i)
            for (size_t j = 0; j < i; ++j) EXPECT_GT(std::abs(lightness[i] - lightness[j]), 25.0) << i << " " << j;
    }
    EXPECT_GE(skins, 1);
}

TEST(AssetGenAtlasTest, ARecipeMustGiveEachColourItsOwnMark)
{
    PieceAtlas::Style style;
    std::string error;
    const std::string shared = std::string(kStyle) + "mark5 ring\n";
    EXPECT_FALSE(PieceAtlas::parseStyle(shared, style, &error));
    EXPECT_NE(error.find("share a mark"), std::string::npos) << error;
}

// A pictures recipe of the source tree painted at a small common size, so that the
// pictures of two archives compare texel for texel.
std::vector<Formats::RgbaImage> paintSourcePictures(const std::string& recipePath)
{
    Bytes text;
    EXPECT_TRUE(Formats::readFileBytes(std::string(TUMBALO_ASSETS_DIR) + "/" + recipePath, text)) << recipePath;
    PlayerIcons::Recipe recipe;
    std::string error;
    EXPECT_TRUE(PlayerIcons::parseRecipe(std::string(text.begin(), text.end()), recipe, &error)) << error;
    Bytes styleText;
    EXPECT_TRUE(Formats::readFileBytes(std::string(TUMBALO_ASSETS_DIR) + "/" + recipe.style, styleText)) << recipe.style;
    PieceAtlas::Style style;
    EXPECT_TRUE(PieceAtlas::parseStyle(std::string(styleText.begin(), styleText.end()), style, &error)) << error;
    recipe.size = 48;
    return PlayerIcons::paint(recipe, style);
}

// The result windows and the champion page read a character's picture at the entry of a
// fixed table; that entry must show the same character the character select shows.
TEST(AssetGenPicturesTest, EveryResultPictureEntryShowsItsCharacter)
{
    constexpr int kEntryOfCharacter[24] = {3, 2, 15, 7, 23, 19, 20, 12, 5, 8, 17, 13,
                                           24, 1, 11, 14, 6, 25, 9, 22, 4, 18, 10, 0};
    const std::vector<Formats::RgbaImage> results =
        paintSourcePictures("nubi/result/result_01_chara_tex/result_01_chara_tex.narc.icons");
    const std::vector<Formats::RgbaImage> select =
        paintSourcePictures("menu/charaselect_2p.narc/01-charaselect_2p.packed.texpack/characters.dds.icons");
    ASSERT_EQ(results.size(), 26u);
    ASSERT_EQ(select.size(), 24u);
    for (int c = 0; c < 24; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(Nubi::P2P::characterPictureEntry(c), kEntryOfCharacter[c]);
        EXPECT_TRUE(results[size_t(kEntryOfCharacter[c])].pixels == select[size_t(c)].pixels);
        // And it is no other character's picture: the characters look different.
        EXPECT_FALSE(results[size_t(kEntryOfCharacter[c])].pixels == select[size_t((c + 1) % 24)].pixels);
    }
}

// The standby rooms show each member's character where its picture stands: the rooms set the
// cast "1p_chara" (and "2p_chara" to "4p_chara") to image c for character frame c, so image c
// must be character c of the pictures character select shows, from a sheet of eight a row.
TEST(AssetGenPicturesTest, TheStandbyRoomsShowTheCharacterSelectPictures)
{
    struct Room {
        const char* archive;
        const char* scene;
        int slots;
    };
    const Room rooms[] = {{"internet/standby_club_2p.narc", "standby_club_2p", 2},
                          {"internet/standby_club_4p.narc", "standby_club_4p", 4},
                          {"internet/standby_puzzleleague.narc", "standby_puzzleleague", 2}};
    const std::vector<Formats::RgbaImage> select =
        paintSourcePictures("menu/charaselect_2p.narc/01-charaselect_2p.packed.texpack/characters.dds.icons");
    ASSERT_EQ(select.size(), 24u);
    for (const Room& room : rooms) {
        SCOPED_TRACE(room.archive);
        const std::string folder = std::string(room.archive) + "/";
        const std::string recipe = folder + "01-" + room.scene + ".packed.texpack/characters.dds.icons";
        ASSERT_TRUE(fs::exists(std::string(TUMBALO_ASSETS_DIR) + "/" + recipe)) << "the room draws characters of its own";
        const std::vector<Formats::RgbaImage> pictures = paintSourcePictures(recipe);
        ASSERT_EQ(pictures.size(), select.size());
        for (size_t c = 0; c < select.size(); ++c) EXPECT_TRUE(pictures[c].pixels == select[c].pixels) << "character " << c;

        Bytes text;
        ASSERT_TRUE(Formats::readFileBytes(std::string(TUMBALO_ASSETS_DIR) + "/" + folder + "00-" + room.scene + ".json", text));
        const picojson::value document = standin::parsedJson(std::string(text.begin(), text.end()));
        ASSERT_TRUE(document.is<picojson::object>());
        const picojson::array& textures = document.get("textureLists").get(0).get("textures").get<picojson::array>();
        int sheet = -1;
        for (size_t t = 0; t < textures.size(); ++t)
            if (textures[t].get("name").to_str() == "characters") sheet = int(t);
        ASSERT_GE(sheet, 0);
        const picojson::array& cells = textures[size_t(sheet)].get("cells").get<picojson::array>();
        ASSERT_EQ(cells.size(), 24u);
        for (int c = 0; c < 24; ++c) {
            const double expected[4] = {(c % 8) / 8.0, (c / 8) / 3.0, (c % 8 + 1) / 8.0, (c / 8 + 1) / 3.0};
            for (int k = 0; k < 4; ++k)
                EXPECT_DOUBLE_EQ(cells[size_t(c)].get(size_t(k)).get<double>(), expected[k]) << "cell " << c;
        }
        int found = 0;
        for (const picojson::value& scene : document.get("scenes").get<picojson::array>()) {
            for (const picojson::value& layer : scene.get("layers").get<picojson::array>()) {
                for (int slot = 1; slot <= room.slots; ++slot) {
                    const std::string name = std::to_string(slot) + "p_chara";
                    const picojson::value* cast = support::findLayoutCast(layer.get("casts").get<picojson::array>(), name);
                    if (!cast) continue;
                    ++found;
                    const picojson::array& crops = cast->get("image").get("crops").get<picojson::array>();
                    ASSERT_EQ(crops.size(), 24u) << name;
                    for (int c = 0; c < 24; ++c) {
                        EXPECT_EQ(int(crops[size_t(c)].get(1).get<double>()), sheet) << name << " image " << c;
                        EXPECT_EQ(int(crops[size_t(c)].get(2).get<double>()), c) << name << " image " << c;
                    }
                }
            }
        }
        EXPECT_EQ(found, room.slots) << "one character cast per member";
    }
}

// The smallest icon set is drawn 48 texels square: the 8-player match takes its whole
// picture (0, 0, 48, 48) about the centre at three quarters.
TEST(AssetGenPicturesTest, TheSmallestIconsAreFortyEightTexelsSquare)
{
    Bytes text;
    ASSERT_TRUE(Formats::readFileBytes(std::string(TUMBALO_ASSETS_DIR) + "/common/playericon_SS.narc.icons", text));
    PlayerIcons::Recipe recipe;
    std::string error;
    ASSERT_TRUE(PlayerIcons::parseRecipe(std::string(text.begin(), text.end()), recipe, &error)) << error;
    EXPECT_EQ(recipe.size, 48);
}

// A character's own player icon (the champion page's, the computers') shows the character
// the character select shows; pictures 0-155 follow the 30 backgrounds in the archive.
TEST(AssetGenPicturesTest, EveryCharactersOwnIconShowsItsCharacter)
{
    constexpr int kOwnPicture[24] = {0, 2, 3, 70, 68, 9, 5, 4, 71, 69, 8, 6, 13, 26, 31, 7, 11, 12, 32, 30, 1, 10, 72, 74};
    const std::vector<Formats::RgbaImage> icons = paintSourcePictures("common/playericon_M.narc.icons");
    const std::vector<Formats::RgbaImage> select =
        paintSourcePictures("menu/charaselect_2p.narc/01-charaselect_2p.packed.texpack/characters.dds.icons");
    ASSERT_EQ(icons.size(), 216u);
    ASSERT_EQ(select.size(), 24u);
    std::vector<bool> own(156, false);
    for (int c = 0; c < 24; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(Nubi::P2P::PlayerIconCode::defaultIcon(c).picture, kOwnPicture[c]);
        EXPECT_TRUE(icons[size_t(30 + kOwnPicture[c])].pixels == select[size_t(c)].pixels);
        own[size_t(kOwnPicture[c])] = true;
    }
    // No other picture passes for a character.
    for (int p = 0; p < 156; ++p) {
        if (own[size_t(p)]) continue;
        for (int c = 0; c < 24; ++c)
            EXPECT_FALSE(icons[size_t(30 + p)].pixels == select[size_t(c)].pixels) << "picture " << p << " character " << c;
    }
}

// A greeting's balloon and thumbnail are drawn from that greeting's drawing: number 3 shows
// the fifth balloon file and number 6 the fourth (they trade places), number 14 the last;
// thumbnail 5 is the sixth file (there is no 06). Each file of the root is the drawing's
// picture, made again here from the source.
TEST(AssetGenPicturesTest, EachGreetingFileShowsItsOwnGreetingsDrawing)
{
    struct Row {
        int drawing;
        bool balloon;
        const char* path;
    };
    const Row rows[] = {
        {3, true, "internet/greeting/pack_def/greeting_05_bc3.dat"},
        {6, true, "internet/greeting/pack_def/greeting_04_bc3.dat"},
        {14, true, "internet/greeting/pack_def/greeting_16_bc3.dat"},
        {0, false, "internet/greeting_tmb/pack_def/greeting_tmb_01_bc3.dat"},
        {5, false, "internet/greeting_tmb/pack_def/greeting_tmb_07_bc3.dat"},
    };
    std::vector<std::string> drawings;
    std::string error;
    ASSERT_TRUE(GreetingPictures::findDrawings(std::string(TUMBALO_ASSETS_DIR) + "/internet/greeting.greetings", 15,
                                               drawings, &error))
        << error;
    fileSystemInit();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        Bytes text;
        ASSERT_TRUE(Formats::readFileBytes(drawings[size_t(row.drawing)], text));
        std::string svg;
        ASSERT_TRUE(GreetingPictures::compose(std::string(text.begin(), text.end()), row.balloon, svg, &error)) << error;
        Formats::DdsImage dds;
        dds.format = 77;
        ASSERT_TRUE(SvgRaster::render(svg, dds.surfaces.emplace_back(), &error)) << error;
        dds.width = dds.surfaces[0].width;
        dds.height = dds.surfaces[0].height;
        const Bytes expected = Formats::ddsWrite(dds);
        uint32_t size = 0;
        auto* bytes = static_cast<uint8_t*>(fileLoadFile(row.path, 0, &size));
        ASSERT_NE(bytes, nullptr);
        EXPECT_GE(size, expected.size());
        EXPECT_TRUE(size >= expected.size() && std::memcmp(bytes, expected.data(), expected.size()) == 0);
        memFree(bytes);
    }
    fileSystemTerm();
}

// A greetings folder needs one drawing per number, and drawings of the size the pictures
// are laid out for.
TEST(AssetGenPicturesTest, GreetingDrawingsAreCheckedBeforeTheyAreDrawn)
{
    TempAssetRoot folder;
    const std::string greetings = folder.folder() + "/g.greetings";
    fs::create_directories(greetings);
    const std::string drawing =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"0 0 128 128\">"
        "<circle cx=\"64\" cy=\"64\" r=\"20\"/></svg>";
    for (const char* name : {"00-a.svg", "01-b.svg"})
        ASSERT_TRUE(Formats::writeFileBytes(greetings + "/" + name, Bytes(drawing.begin(), drawing.end())));
    std::vector<std::string> files;
    std::string error;
    EXPECT_TRUE(GreetingPictures::findDrawings(greetings, 2, files, &error)) << error;
    EXPECT_FALSE(GreetingPictures::findDrawings(greetings, 3, files, &error));
    EXPECT_NE(error.find("greeting 2 has no drawing"), std::string::npos) << error;
    ASSERT_TRUE(Formats::writeFileBytes(greetings + "/01-again.svg", Bytes(drawing.begin(), drawing.end())));
    EXPECT_FALSE(GreetingPictures::findDrawings(greetings, 2, files, &error));
    EXPECT_NE(error.find("two drawings"), std::string::npos) << error;
    std::string svg;
    EXPECT_TRUE(GreetingPictures::compose(drawing, true, svg, &error)) << error;
    std::string wrongSize = drawing;
    wrongSize.replace(wrongSize.find("0 0 128 128"), 11, "0 0 64 64");
    EXPECT_FALSE(GreetingPictures::compose(wrongSize, true, svg, &error));
    EXPECT_FALSE(GreetingPictures::compose("not a drawing", false, svg, &error));
}

// The two notices after power-on draw their frame in the middle of the screen: on the
// middle row, the first and the last pixel that is not the dark ground lie as far from the
// left edge as from the right one.
TEST(AssetGenPicturesTest, TheNoticesFramesStandInTheMiddleOfTheScreen)
{
    for (const char* name : {"00-notice_records.packed.svg", "01-notice_play.packed.svg"}) {
        SCOPED_TRACE(name);
        Bytes text;
        ASSERT_TRUE(Formats::readFileBytes(std::string(TUMBALO_ASSETS_DIR) + "/logo/Attention.narc/" + name, text));
        Formats::RgbaImage image;
        std::string error;
        ASSERT_TRUE(SvgRaster::render(std::string(text.begin(), text.end()), image, &error)) << error;
        const uint32_t row = image.height / 2;
        const uint8_t* ground = image.at(0, row);
        auto isGround = [&](uint32_t x) {
            const uint8_t* p = image.at(x, row);
            return std::abs(p[0] - ground[0]) + std::abs(p[1] - ground[1]) + std::abs(p[2] - ground[2]) < 60;
        };
        uint32_t left = 0, right = image.width - 1;
        while (left < image.width && isGround(left)) ++left;
        while (right > left && isGround(right)) --right;
        ASSERT_LT(left, right) << "no frame on the middle row";
        EXPECT_NEAR(double(left), double(image.width - 1 - right), 3.0) << "frame from " << left << " to " << right;
    }
}

// The title's falling pair stands clear of the wordmark: its lower (yellow) blob shows as
// a whole disc, not cut flat by the first letter drawn over it.
TEST(AssetGenPicturesTest, TheTitlesFallingPairIsNotHiddenByTheWordmark)
{
    Bytes text;
    ASSERT_TRUE(Formats::readFileBytes(
        std::string(TUMBALO_ASSETS_DIR) + "/title/title.narc/01-title.packed.texpack/title_logo.dds.svg", text));
    Formats::RgbaImage image;
    std::string error;
    ASSERT_TRUE(SvgRaster::render(std::string(text.begin(), text.end()), image, &error)) << error;
    // The yellow of the blob, in the left quarter above the row of colour dots.
    uint32_t left = image.width, right = 0, top = image.height, bottom = 0, count = 0;
    for (uint32_t y = 0; y < image.height * 3 / 4; ++y) {
        for (uint32_t x = 0; x < image.width / 4; ++x) {
            const uint8_t* p = image.at(x, y);
            if (std::abs(p[0] - 0xf9) + std::abs(p[1] - 0xd5) + std::abs(p[2] - 0x6e) > 40 || p[3] < 200) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            ++count;
        }
    }
    ASSERT_GT(count, 0u);
    const double width = right - left + 1, height = bottom - top + 1;
    EXPECT_NEAR(height, width, 3.0) << "the blob is cut";
    EXPECT_GT(double(count), 0.9 * 3.14159 / 4 * width * height);
}

// The match's pause window, for every number of items: its board ends above the row of the
// scores and name plates under the fields (from y 880), its title stands inside the board's
// frame (24 pixels in from the board's edge at this height), every item's panel (88 high) on
// the board; and a backdrop covers the screen, where the paused match draws no fields or stage.
TEST(AssetGenLayoutTest, ThePauseWindowStandsAboveTheScoresWithItsTitleInsideItsFrame)
{
    Bytes text;
    ASSERT_TRUE(Formats::readFileBytes(
        std::string(TUMBALO_ASSETS_DIR) + "/vost/Nubi/menu/vyn3_nubi_menu.narc/00-vyn3_nubi_menu.json", text));
    const picojson::value document = standin::parsedJson(std::string(text.begin(), text.end()));
    ASSERT_TRUE(document.is<picojson::object>());
    int windows = 0;
    for (const picojson::value& scene : document.get("scenes").get<picojson::array>()) {
        if (scene.get("name").to_str() != "pause_menu") continue;
        for (const picojson::value& layer : scene.get("layers").get<picojson::array>()) {
            const std::string name = layer.get("name").to_str();
            if (name.rfind("pause_index_", 0) != 0) continue;
            SCOPED_TRACE(name);
            ++windows;
            // Pictures are centred on their position, in screen pixels (y down).
            auto y = [](const picojson::value& cast) { return cast.get("position").get(1).get<double>(); };
            auto height = [](const picojson::value& cast) { return cast.get("image").get("height").get<double>(); };
            bool backdrop = false;
            for (const picojson::value& cast : layer.get("casts").get<picojson::array>())
                if (cast.get("name").to_str() == "backdrop")
                    backdrop = cast.get("image").get("width").get<double>() >= 1920 && height(cast) >= 1080;
            EXPECT_TRUE(backdrop);
            double boardTop = 0, boardBottom = 0, titleTop = 0;
            std::vector<double> panels;
            for (const picojson::value& cast : layer.get("casts").get<picojson::array>()) {
                if (cast.get("name").to_str() != "root") continue;
                for (const picojson::value& child : cast.get("children").get<picojson::array>()) {
                    const std::string child_name = child.get("name").to_str();
                    if (child_name == "board") boardTop = y(child) - height(child) / 2, boardBottom = y(child) + height(child) / 2;
                    if (child_name == "title") titleTop = y(child) - height(child) / 2;
                    if (child_name.rfind("lay_panel_", 0) == 0) panels.push_back(y(child));
                }
            }
            ASSERT_FALSE(panels.empty());
            EXPECT_LE(boardBottom, 880.0);
            EXPECT_GE(titleTop, boardTop + 24.0);
            for (double panel : panels) {
                EXPECT_GE(panel - 44.0, titleTop + 80.0) << "a panel under the title";
                EXPECT_LE(panel + 44.0, boardBottom) << "a panel on the board";
            }
        }
    }
    EXPECT_EQ(windows, 7);
}

// A bracket seat shows its character once: the participant's badge (face and label) starts
// on the seat's own face ("pos_base") at the first frame of its climb, so that it covers it,
// rather than standing a second face above it.
TEST(AssetGenLayoutTest, ABracketSeatsBadgeStartsOnTheSeatsFace)
{
    Bytes text;
    ASSERT_TRUE(Formats::readFileBytes(std::string(TUMBALO_ASSETS_DIR) + "/tournament/bracket.narc/00-bracket.json", text));
    const picojson::value document = standin::parsedJson(std::string(text.begin(), text.end()));
    ASSERT_TRUE(document.is<picojson::object>());
    int seats = 0;
    for (const picojson::value& scene : document.get("scenes").get<picojson::array>()) {
        for (const picojson::value& layer : scene.get("layers").get<picojson::array>()) {
            const std::string name = layer.get("name").to_str();
            if (name.rfind("chara_icon_pos", 0) != 0) continue;
            SCOPED_TRACE(name);
            ++seats;
            double faceX = 1e9, faceY = 1e9;
            for (const picojson::value& cast : layer.get("casts").get<picojson::array>())
                if (cast.get("name").to_str() == "pos_base")
                    faceX = cast.get("position").get(0).get<double>(), faceY = cast.get("position").get(1).get<double>();
            double startX = -1e9, startY = -1e9;
            for (const picojson::value& animation : layer.get("animations").get<picojson::array>()) {
                if (animation.get("name").to_str() != "length") continue;
                for (const picojson::value& binding : animation.get("bindings").get<picojson::array>()) {
                    if (binding.get("cast").to_str() != "null_chara") continue;
                    for (const picojson::value& t : binding.get("tracks").get<picojson::array>()) {
                        const picojson::value& first = t.get("keys").get(0);
                        ASSERT_EQ(first.get(0).get<double>(), 0.0);
                        if (t.get("property").to_str() == "positionX") startX = first.get(1).get<double>();
                        if (t.get("property").to_str() == "positionY") startY = first.get(1).get<double>();
                    }
                }
            }
            EXPECT_EQ(startX, faceX);
            EXPECT_EQ(startY, faceY);
        }
    }
    EXPECT_EQ(seats, 8);
}

// Character select's timer stands between the title bar and the top of the info panels of
// every layout kind, touching neither (positions from the screen's centre, y up; pictures
// centred on their casts).
TEST(AssetGenLayoutTest, CharacterSelectsTimerStandsBetweenTheTitleBarAndThePanels)
{
    auto layout = [](const std::string& archive) {
        Bytes text;
        EXPECT_TRUE(Formats::readFileBytes(std::string(TUMBALO_ASSETS_DIR) + "/menu/" + archive, text)) << archive;
        return standin::parsedJson(std::string(text.begin(), text.end()));
    };
    // The cast of that name anywhere in the document, its world y and height.
    struct Place {
        double y = 0, height = 0;
        bool found = false;
    };
    std::function<void(const picojson::value&, const std::string&, double, Place&)> find =
        [&](const picojson::value& casts, const std::string& name, double parentY, Place& out) {
            for (const picojson::value& cast : casts.get<picojson::array>()) {
                const double y = parentY + cast.get("position").get(1).get<double>();
                if (cast.get("name").to_str() == name && cast.contains("image")) {
                    out = {y, cast.get("image").get("height").get<double>(), true};
                    return;
                }
                if (cast.contains("children")) find(cast.get("children"), name, y, out);
            }
        };
    auto place = [&](const picojson::value& document, const std::string& name) {
        Place out;
        for (const picojson::value& scene : document.get("scenes").get<picojson::array>())
            for (const picojson::value& layer : scene.get("layers").get<picojson::array>())
                if (!out.found) find(layer.get("casts"), name, 0.0, out);
        EXPECT_TRUE(out.found) << name;
        return out;
    };
    const Place timer = place(layout("charaselect_icon.narc/00-charaselect_icon.json"), "time_bg");
    for (const char* kind : {"1p", "2p", "4p", "8p"}) {
        SCOPED_TRACE(kind);
        const picojson::value document = layout(std::string("charaselect_") + kind + ".narc/00-charaselect_" + kind + ".json");
        const Place bar = place(document, "title_bar");
        EXPECT_LT(timer.y + timer.height / 2, bar.y - bar.height / 2) << "below the title bar";
        const std::string panel = std::string("bg") + (std::string(kind) == "1p" ? "" : "_1p");
        const Place seat = place(document, panel);
        EXPECT_GT(timer.y - timer.height / 2, seat.y + seat.height / 2) << "above the first seat's panel";
    }
}

TEST_F(AssetGenTest, TheContactSheetShowsEveryTexture)
{
    AssetBuilder::Options o = options();
    o.keepTextures = true;
    AssetBuilder builder(o);
    ASSERT_TRUE(builder.run()) << builder.error();
    ASSERT_EQ(builder.textures().size(), 2u) << "the picture and the pack's entry";
    const std::string sheet = (fs::path(root.folder()) / "sheet.png").string();
    std::string error;
    ASSERT_TRUE(ContactSheet::write(builder.textures(), sheet, &error)) << error;
    Bytes png;
    ASSERT_TRUE(Formats::readFileBytes(sheet, png));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG", 4), 0);
}

// The sheet keeps every texture only as large as it draws it, so a whole root fits in the
// memory a tool has; the size it has in the root is still what the label says.
TEST_F(AssetGenTest, TheContactSheetKeepsTexturesAtTheSizeItDrawsThem)
{
    writeText(sources / "ui/sample.narc/04-wide.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"512\">\n"
              "  <rect x=\"0\" y=\"0\" width=\"512\" height=\"512\" fill=\"#ff0000\"/>\n"
              "  <rect x=\"512\" y=\"0\" width=\"512\" height=\"512\" fill=\"#0000ff\"/>\n</svg>");
    AssetBuilder::Options o = options();
    o.keepTextures = true;
    AssetBuilder builder(o);
    ASSERT_TRUE(builder.run()) << builder.error();
    const AssetBuilder::Texture* wide = nullptr;
    for (const AssetBuilder::Texture& t : builder.textures())
        if (t.label.find("04-wide") != std::string::npos) wide = &t;
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->width, 1024u);
    EXPECT_EQ(wide->height, 512u);
    EXPECT_EQ(wide->image.width, ContactSheet::kTile);
    EXPECT_EQ(wide->image.height, ContactSheet::kTile / 2);
    // The left half stays red and the right half blue.
    EXPECT_EQ(wide->image.at(10, 10)[0], 255);
    EXPECT_EQ(wide->image.at(10, 10)[2], 0);
    EXPECT_EQ(wide->image.at(ContactSheet::kTile - 10, 10)[2], 255);
    EXPECT_EQ(wide->image.at(ContactSheet::kTile - 10, 10)[0], 0);
}

// A reduced texel is the mean of the texels it covers: black and white columns become grey.
TEST(ContactSheetThumbnail, ATexelIsTheMeanOfTheTexelsItCovers)
{
    Formats::RgbaImage stripes = Formats::makeImage(2 * ContactSheet::kTile, 3);
    for (uint32_t x = 0; x < stripes.width; ++x)
        for (uint32_t y = 0; y < stripes.height; ++y)
            for (int c = 0; c < 4; ++c) stripes.at(x, y)[c] = (x & 1) ? 255 : 0;
    const Formats::RgbaImage small = ContactSheet::thumbnail(stripes);
    ASSERT_EQ(small.width, ContactSheet::kTile);
    ASSERT_EQ(small.height, 1u);
    for (uint32_t x = 0; x < small.width; ++x) EXPECT_EQ(small.at(x, 0)[0], 128) << x;
    const Formats::RgbaImage fits = Formats::makeImage(ContactSheet::kTile, 7, 0x11223344u);
    EXPECT_EQ(ContactSheet::thumbnail(fits).pixels, fits.pixels);
}

// A sheet of as many textures as a whole root has is drawn on a canvas the drawing library
// can make: more columns, never a taller canvas than it allows.
TEST(ContactSheetLayout, ASheetOfAThousandTexturesIsWritten)
{
    TempAssetRoot root;
    std::vector<AssetBuilder::Texture> textures;
    for (int i = 0; i < 1000; ++i)
        textures.push_back({"texture " + std::to_string(i), Formats::makeImage(4, 4, 0xFF00FF00u), 4096, 4096});
    const std::string sheet = (fs::path(root.folder()) / "sheet.png").string();
    std::string error;
    ASSERT_TRUE(ContactSheet::write(textures, sheet, &error)) << error;
    Bytes png;
    ASSERT_TRUE(Formats::readFileBytes(sheet, png));
    ASSERT_GT(png.size(), 24u);
    // The header's width and height (big-endian at 16 and 20).
    auto be32 = [&](size_t at) { return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3]; };
    EXPECT_LE(be32(20), uint32_t(ContactSheet::kMaxHeight));
    EXPECT_LE(be32(16), uint32_t(ContactSheet::kMaxHeight));
    EXPECT_GT(be32(16), 4u * ContactSheet::kTile);
}

} // namespace

} // namespace asset_gen_test
