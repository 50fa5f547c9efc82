// The current piece skin: built-in, downloadable and unknown ids, and skin files that are
// missing or too short.
#include "PresentTextures.h"
#include "platform/AssetReport.h"
#include "presentation/CurrentSkin.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace current_skin_test {

namespace {

using namespace Nubi::P2P;

std::vector<uint8_t> skinImage(uint32_t size) { return presentSolidDds(size, size, 0x80, 0x80, 0x80); }

class PresentCurrentSkin : public ::testing::Test {
protected:
    void SetUp() override
    {
        fileSystemInit();
        resDatSystemInit();
        root = std::make_unique<TempAssetRoot>();
        root->write("nubi/nubi2P/nubi_tide.dat", skinImage(16));
        root->write("nubi/nubi2P/nubi_handy.dat", skinImage(8));
        root->write("nubi/nubi2P/nubi_crayon.dat", skinImage(4));
        root->write("nubi/nubi2P/nubi_retro.dat", std::vector<uint8_t>(40, 7));  // too short
        skin.release();
    }
    void TearDown() override
    {
        skin.release();
        root.reset();
        resDatSystemTerm();
        fileSystemTerm();
    }
    bool holds(const char* path) const { return skin.data && std::strcmp(skin.data->name, path) == 0; }
    bool eyesOf(int id) const { return std::memcmp(skin.eyes, builtInSkinEyes(id), kEyeTableBytes) == 0; }

    std::unique_ptr<TempAssetRoot> root;
    CurrentSkin skin;
};

TEST_F(PresentCurrentSkin, SkinIdsGiveTheirFilesOrFallBackToTide)
{
    struct Case {
        int id;
        int resultId;
        const char* file;
    };
    const Case cases[] = {
        {0, 0, "nubi/nubi2P/nubi_tide.dat"},
        {14, 14, "nubi/nubi2P/nubi_handy.dat"},
        {8, 8, "nubi/nubi2P/nubi_crayon.dat"},
        {15, 0, "nubi/nubi2P/nubi_tide.dat"},   // downloadable content is not available here
        {20, 0, "nubi/nubi2P/nubi_tide.dat"},
        {59, 0, "nubi/nubi2P/nubi_tide.dat"},
        {3, 0, "nubi/nubi2P/nubi_tide.dat"},    // missing file
        {2, 0, "nubi/nubi2P/nubi_tide.dat"},    // a file too short to be an image
        {-4, 0, "nubi/nubi2P/nubi_tide.dat"},
    };
    for (const Case& c : cases) {
        skin.release();
        skin.select(c.id);
        EXPECT_EQ(skin.id, c.resultId) << c.id;
        EXPECT_TRUE(holds(c.file)) << c.id << " holds " << (skin.data ? skin.data->name : "nothing");
        // A built-in skin brings its own eyes; a fallback brings skin 0's.
        EXPECT_TRUE(eyesOf(c.resultId)) << c.id;
    }
}

// A random skin is drawn for every match: a skin file that is missing or too short falls back
// to skin 0 and is named on stderr once, however many matches draw it.
TEST_F(PresentCurrentSkin, AMissingOrShortSkinIsNamedOnce)
{
    assetReportReset();
    testing::internal::CaptureStderr();
    for (int match = 0; match < 3; ++match)
        for (int id : {2, 3, 14}) skin.select(id);
    const std::string err = testing::internal::GetCapturedStderr();
    auto count = [&](const std::string& word) {
        int n = 0;
        for (size_t at = err.find(word); at != std::string::npos; at = err.find(word, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("nubi_retro.dat\": is too short to be a piece skin"), 1) << err;
    EXPECT_EQ(count("nubi_season.dat"), 1) << err;
    EXPECT_EQ(count("\n"), 2) << err;
    assetReportReset();
}

TEST_F(PresentCurrentSkin, IdsPastTheTableOnlyChangeTheId)
{
    skin.select(14);
    ASSERT_TRUE(holds("nubi/nubi2P/nubi_handy.dat"));
    skin.eyes[5] = 99;
    skin.select(60);
    EXPECT_EQ(skin.id, 60);
    EXPECT_TRUE(holds("nubi/nubi2P/nubi_handy.dat"));
    EXPECT_EQ(skin.eyes[5], 99);
}

TEST_F(PresentCurrentSkin, WithoutTideThereIsNoSkinData)
{
    root.reset();
    resDatSystemTerm();
    fileSystemTerm();
    fileSystemInit();
    resDatSystemInit();
    root = std::make_unique<TempAssetRoot>();
    skin.select(0);
    EXPECT_EQ(skin.id, 0);
    EXPECT_EQ(skin.data.get(), nullptr);
    skin.select(5);
    EXPECT_EQ(skin.id, 0);
    EXPECT_EQ(skin.data.get(), nullptr);
}

TEST(PresentSkinTable, BuiltInFiles)
{
    EXPECT_STREQ(builtInSkinFile(0), "nubi/nubi2P/nubi_tide.dat");
    EXPECT_STREQ(builtInSkinFile(8), "nubi/nubi2P/nubi_crayon.dat");
    EXPECT_STREQ(builtInSkinFile(14), "nubi/nubi2P/nubi_handy.dat");
    EXPECT_EQ(builtInSkinFile(15), nullptr);
    EXPECT_EQ(builtInSkinFile(-1), nullptr);
    EXPECT_FALSE(downloadSkinAvailable(1));
    // Skin 0's first eye row as the table gives it.
    const int8_t row0[16] = {-8, -23, 7, -8, -8, 8, -23, -8, -8, -24, 7, -9, -8, 7, -23, -9};
    EXPECT_EQ(std::memcmp(builtInSkinEyes(0), row0, 16), 0);
    EXPECT_EQ(builtInSkinEyes(0)[239], -10);
    // Ids outside the built-in table answer skin 0's eyes.
    EXPECT_EQ(builtInSkinEyes(15), builtInSkinEyes(0));
    EXPECT_EQ(builtInSkinEyes(-1), builtInSkinEyes(0));
}

TEST(PresentSkinTable, EverySkinHasEyesOfItsOwn)
{
    for (int a = 0; a < kBuiltInSkins; ++a)
        for (int b = a + 1; b < kBuiltInSkins; ++b)
            EXPECT_NE(std::memcmp(builtInSkinEyes(a), builtInSkinEyes(b), kEyeTableBytes), 0) << a << " and " << b;
}

} // namespace

} // namespace current_skin_test
