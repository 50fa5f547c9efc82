// The generated asset root stays small enough to ship and copy: the whole "gameAsset/"
// folder (pictures, layouts, fonts, sounds and music) under 50 MB, and a large picture is
// stored packed in its archive even when its source name does not ask for it.

#include "AssetBuilder.h"

#include "formats/NarcWriter.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace asset_root_size_test {

namespace {

namespace fs = std::filesystem;

constexpr uintmax_t kRootLimitBytes = 50ull * 1000 * 1000;

// The bytes of every file below a folder; the generator's own book-keeping (dot files)
// does not ship and is left out.
uintmax_t bytesUnder(const fs::path& folder)
{
    uintmax_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        if (!entry.is_regular_file()) continue;
        if (entry.path().filename().string()[0] == '.') continue;
        total += entry.file_size();
    }
    return total;
}

// A flat picture of `side` x `side` pixels: its DDS is side * side * 4 bytes and more.
std::string flatPicture(int side)
{
    const std::string s = std::to_string(side);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + s + "\" height=\"" + s + "\">" +
           "<rect x=\"0\" y=\"0\" width=\"" + s + "\" height=\"" + s + "\" fill=\"#336699\"/></svg>";
}

void writeText(const fs::path& path, const std::string& text)
{
    ASSERT_TRUE(Formats::writeFileBytesMakingFolders(path.string(), std::vector<uint8_t>(text.begin(), text.end()))) << path;
}

// The first four bytes of a member as it is stored in the archive file.
std::string storedTag(uint32_t archive, uint16_t index)
{
    void* stored = fileReadArchiveEntry(archive, index);
    if (!stored) return "";
    std::string tag(static_cast<const char*>(stored), 4);
    memFree(stored);
    return tag;
}

} // namespace

TEST(AssetRootSizeTest, TheGeneratedRootStaysUnderFiftyMegabytes)
{
    // Tests run in the build folder, beside the root the build made.
    const fs::path root = "gameAsset";
    ASSERT_TRUE(fs::is_directory(root / "ps4/gameAsset")) << "the build makes the asset root first";
    const uintmax_t bytes = bytesUnder(root);
    EXPECT_GT(bytes, 0u);
    EXPECT_LT(bytes, kRootLimitBytes) << "the asset root holds " << bytes / 1000 << " kB: pack large textures "
                                      << "(\".packed.\"), draw sheets no larger than the screen shows them, "
                                      << "and share sheets instead of copying them";
}

TEST(AssetRootSizeTest, LargePicturesArePackedAndSmallOnesStayAsTheyAre)
{
    TempAssetRoot root;
    const fs::path sources = fs::path(root.folder()) / "src";
    // 128 x 128 is 64 KiB of texels, over the packing size; 8 x 8 is well below it.
    writeText(sources / "ui/sizes.narc/00-large.svg", flatPicture(128));
    writeText(sources / "ui/sizes.narc/01-small.svg", flatPicture(8));
    writeText(sources / "ui/sizes.narc/02-pack.texpack/wide.dds.svg", flatPicture(128));
    writeText(sources / "ui/sizes.narc/03-named.packed.svg", flatPicture(8));
    fileSystemInit();

    AssetBuilder::Options options;
    options.sources = sources.string();
    options.root = root.assetPath("");
    options.root.pop_back();
    options.statePath = (fs::path(root.folder()) / "state").string();
    AssetBuilder builder(options);
    ASSERT_TRUE(builder.run()) << builder.error();

    const uint32_t archive = fileOpenArchive("ui/sizes.narc", 0, true);
    ASSERT_NE(archive, kArchiveHandleNone);
    EXPECT_EQ(storedTag(archive, 0), "COMP");
    EXPECT_EQ(storedTag(archive, 1), "DDS ") << "a small picture is not worth unpacking";
    EXPECT_EQ(storedTag(archive, 2), "COMP") << "a large texture pack packs as a whole";
    EXPECT_EQ(storedTag(archive, 3), "COMP") << "a name that asks for packing still gets it";

    // Packed or not, the game's reader gets the same picture: every texel the flat colour.
    uint32_t size = 0;
    void* dds = fileLoadArchiveEntry(archive, 0, &size);
    ASSERT_NE(dds, nullptr);
    ASSERT_GE(size, 128u + 128u * 128u * 4u);
    const uint8_t* texels = static_cast<const uint8_t*>(dds) + 128;
    int wrong = 0;
    for (uint32_t i = 0; i < 128u * 128u; ++i)
        wrong += !(texels[i * 4] == 0x33 && texels[i * 4 + 1] == 0x66 && texels[i * 4 + 2] == 0x99 && texels[i * 4 + 3] == 255);
    EXPECT_EQ(wrong, 0);
    memFree(dds);
    fileCloseArchive(archive);
    fileSystemTerm();
}

} // namespace asset_root_size_test
