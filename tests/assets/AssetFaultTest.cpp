// A missing or broken asset is reported once on stderr with its name and the reader goes
// down its own failure path: start-up's readers over a root with a cut archive, a table
// that is not a table and a missing font.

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

// Puts damaged or absent files in a temporary asset root, runs the real readers over them and
// counts how often each file's name turns up in the captured stderr. The fixture brings the file
// system up before each test and takes it down after, while the root outlives both steps. Capture
// has to start before the first load, or its report would be missed.
int occurrences(const std::string& text, const std::string& word)
{
    int n = 0;
    // The search resumes one character on, so overlapping matches count too: "aa" in "aaa" gives
    // 2.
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
        // The first test leaves its second screen alive, so it is destroyed here, while the file
        // system is still up.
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
    // A second create after the destroy meets the same cut archive; the count of 1 below spans
    // both attempts.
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
    const std::string err = testing::internal::GetCapturedStderr();
    // Neither file name contains the other, so each count sees only its own reports.
    EXPECT_EQ(occurrences(err, "vyn3_font_all_textJapanese.mtx"), 1) << err;
    EXPECT_EQ(occurrences(err, "vyn3_font_all_text_F0Japanese.narc"), 1) << err;
}

} // namespace

} // namespace asset_fault_test
