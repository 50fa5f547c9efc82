// A missing or broken asset is reported once on stderr with its name and the reader goes
// down its own failure path: start-up's readers over a root with a cut archive, a table
// that is not a table and a missing font.

#include "formats/DdsWriter.h"
#include "formats/FontWriter.h"
#include "formats/NarcWriter.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/ResText.h"
#include "platform/AssetReport.h"
#include "runtime/FileArchive.h"
#include "graphic/NowloadingScreen.h"
#include "support/FlitmarkTestAllocator.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <string>

namespace asset_fault_test {

namespace {

int occurrences(const std::string& text, const std::string& word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

class AssetFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FlitmarkTestAllocator::install();
        fileSystemInit();
        assetReportReset();
    }
    void TearDown() override
    {
        NowloadingScreen::destroy();
        fileSystemTerm();
    }
    TempAssetRoot root;
};

TEST_F(AssetFaultTest, ACutLoadingArchiveLeavesABlankScreenAndOneReport)
{
    Formats::NarcWriter narc;
    narc.add(std::vector<uint8_t>(64, 1));
    narc.add(std::vector<uint8_t>(64, 2));
    std::vector<uint8_t> bytes = narc.build();
    Formats::narcCorrupt(bytes, Formats::NarcDefect::TruncatedTable);
    root.write("common/loading.narc", bytes);

    testing::internal::CaptureStderr();
    NowloadingScreen* screen = NowloadingScreen::create();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->scenePlayer, nullptr);
    EXPECT_EQ(screen->drawObject, nullptr) << "the overlay draws the white ground only";
    screen->begin();
    for (int i = 0; i < 10; ++i) screen->step();
    NowloadingScreen::destroy();
    EXPECT_EQ(NowloadingScreen::create()->scenePlayer, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(err, "common/loading.narc"), 1) << err;
}

TEST_F(AssetFaultTest, ATableThatIsNotATableAndAMissingFontAreReportedByName)
{
    root.write("vost/text/vyn3/vyn3_font_all_textJapanese.mtx", std::vector<uint8_t>(40, 0xEE));
    testing::internal::CaptureStderr();
    ResText table(nullptr);
    EXPECT_FALSE(table.load("vost/text/vyn3/vyn3_font_all_textJapanese.mtx"));
    EXPECT_EQ(table.message(0, 0), nullptr);
    ResArchiveFont font(nullptr);
    EXPECT_FALSE(font.load("vost/text/vyn3/vyn3_font_all_text_F0Japanese.narc", 0));
    EXPECT_EQ(fontLoadShared("common/shared_glyphs.narc"), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(err, "vyn3_font_all_textJapanese.mtx"), 1) << err;
    EXPECT_EQ(occurrences(err, "vyn3_font_all_text_F0Japanese.narc"), 1) << err;
    EXPECT_EQ(occurrences(err, "common/shared_glyphs.narc"), 1) << err;
}

TEST_F(AssetFaultTest, AGlyphArchiveWithAShortCodeListAddsNothing)
{
    Formats::NarcWriter narc;
    narc.add({0x05, 0x00, 0x41, 0x00});  // five codes promised, one given
    narc.add(std::vector<uint8_t>(16, 0));
    root.write("common/shared_glyphs.narc", narc.build());
    testing::internal::CaptureStderr();
    EXPECT_EQ(fontLoadShared("common/shared_glyphs.narc"), 0);
    EXPECT_EQ(fontSharedTable().last, fontSharedTable().first - 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(err, "common/shared_glyphs.narc"), 1) << err;
}

// A font archive with 256 bytes damaged somewhere in it (its middle, and inside each of its
// members): the load never faults, the log names the archive (a line for each damaged member
// at most), and loading it again says nothing new.
TEST_F(AssetFaultTest, AFontArchiveDamagedInTheMiddleIsNamedOnce)
{
    Formats::FontFile file;
    file.pageCount = 2;
    file.pageWidth = file.pageHeight = 64;
    file.cellsPerRow = 4;
    file.rowsPerPage = 3;
    file.charWidth = 12;
    file.charHeight = 14;
    file.cellWidth = 16;
    file.cellHeight = 20;
    for (uint16_t i = 0; i < 24; ++i) file.glyphs.push_back({0, 9, 1, uint16_t(0x41 + i), uint16_t(i)});
    std::vector<Formats::FontArchiveEntry> fonts(2);
    for (Formats::FontArchiveEntry& font : fonts) {
        font.file = Formats::buildFontFile(file);
        for (int p = 0; p < file.pageCount; ++p) {
            Formats::DdsImage image;
            image.format = 65;
            image.width = image.height = 64;
            image.surfaces.push_back(Formats::makeImage(64, 64, 0x40 + 0x11 * uint32_t(p)));
            font.pages.push_back(Formats::ddsWrite(image));
        }
    }
    const std::vector<uint8_t> good = Formats::buildFontArchive(fonts);
    // The middle, and 8 bytes into each member's data (read from the archive's own table).
    std::vector<size_t> places = {good.size() / 2 - 128};
    const uint16_t members = uint16_t(good[Formats::kNarcMemberTable - 4] | good[Formats::kNarcMemberTable - 3] << 8);
    const std::string text(good.begin(), good.end());
    const size_t dataBase = text.find("GMIF") + 8;
    ASSERT_LT(dataBase, good.size());
    for (uint16_t m = 0; m < members; ++m) {
        const size_t entry = Formats::kNarcMemberTable + 8 * size_t(m);
        const uint32_t start = uint32_t(good[entry]) | uint32_t(good[entry + 1]) << 8 | uint32_t(good[entry + 2]) << 16;
        places.push_back(dataBase + start + 8);
    }
    ASSERT_EQ(places.size(), 7u);
    int n = 0;
    for (size_t place : places) {
        std::vector<uint8_t> bytes = good;
        const std::string name = "vost/text/f/damaged" + std::to_string(n++) + "Japanese.narc";
        SCOPED_TRACE(name);
        for (size_t i = 0; i < 256 && place + i < bytes.size(); ++i) bytes[place + i] ^= uint8_t(0xA5 + i);
        root.write(name, bytes);
        std::string err[2];
        for (std::string& said : err) {
            testing::internal::CaptureStderr();
            ResArchiveFont font(nullptr);
            font.load(name.c_str(), 0);
            for (char16_t code = u'A'; code < u'A' + 24; ++code) {
                ::FontGlyph glyph;
                font.getGlyph(glyph, code);
            }
            said = testing::internal::GetCapturedStderr();
        }
        const int lines = occurrences(err[0], "\n");
        EXPECT_GE(lines, 1) << err[0];
        EXPECT_LE(lines, 3) << err[0];
        EXPECT_EQ(occurrences(err[0], name), lines) << "every line names the archive\n" << err[0];
        EXPECT_EQ(err[1], "") << "said again";
    }
}

} // namespace

} // namespace asset_fault_test
