/*
 * Exercises the asset file layer on real files: building full paths, blocking and threaded reads,
 * directory walks, and choosing the language variant of a name. Tests write small files through
 * the fixture's `root`, then look them up by name and root kind; kinds 0 and 1 go below the asset
 * root, while kind 2 takes the path as given. The name resolvers also depend on the language
 * choice made by fileSetLanguage, which has to be set before the call. The last test needs no
 * files, as it checks the answers given when there is no downloaded content.
 */
#include "runtime/AssetPath.h"
#include "runtime/Directory.h"
#include "runtime/DownloadContent.h"
#include "runtime/FileArchive.h"
#include "runtime/FileInputStream.h"

#include "support/AssetRootFixture.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace file_stream_test {

namespace {

class FileStreamTest : public AssetRootFixture {};

TEST_F(FileStreamTest, RootKindsZeroAndOneReadBelowTheAssetRootOtherKindsUseThePath)
{
    root.write("data/seed.dat", {1, 2, 3, 4, 5});
    for (int kind : {0, 1}) {
        File::FileInputStream stream(kind);
        ASSERT_TRUE(stream.openOk("data/seed.dat")) << kind;
        EXPECT_EQ(stream.getSize(), 5);
        EXPECT_EQ(stream.getRootKind(), kind);
    }
    // Kind 2 adds no asset root, so the short name that opened above is not found. The same stream
    // then opens the absolute path, so a failed open leaves the object usable.
    File::FileInputStream unchanged(2);
    EXPECT_FALSE(unchanged.openOk("data/seed.dat"));
    EXPECT_TRUE(unchanged.openOk(root.assetPath("data/seed.dat").c_str()));
    File::FileInputStream relative(2);
    // The path starts at the folder that holds gameAsset, so it opens only while that folder is
    // the current directory.
    EXPECT_TRUE(relative.openOk("gameAsset/ps4/gameAsset/data/seed.dat"));
}

TEST_F(FileStreamTest, FullPathKeepsTheRootLiteralAndRefusesOverlongPaths)
{
    char out[261];
    ASSERT_EQ(fileBuildFullPath("a/b.narc", 0, out), 0);
    // The mixed, doubled separator is expected: the root text is joined as it stands, and a slash
    // goes before the name.
    EXPECT_STREQ(out, ".\\gameAsset\\ps4\\gameAsset\\/a/b.narc");
    ASSERT_EQ(fileBuildFullPath("/tmp/x", 2, out), 0);
    EXPECT_STREQ(out, "/tmp/x");

    // 27 characters of root and separator leave 233 for the name.
    std::string fits(233, 'a');
    std::string tooLong(234, 'a');
    EXPECT_EQ(fileBuildFullPath(fits.c_str(), 0, out), 0);
    // 27 + 233 = 260 characters, which with the terminator exactly fill the 261 bytes of `out`.
    // One more letter is refused, not cut off.
    EXPECT_EQ(std::strlen(out), 260u);
    EXPECT_EQ(fileBuildFullPath(tooLong.c_str(), 0, out), -1);
    // A refusal empties the buffer, so the path left by the call before cannot be mistaken for a
    // result.
    EXPECT_STREQ(out, "");
    File::FileInputStream stream(0);
    EXPECT_FALSE(stream.openOk(tooLong.c_str()));
    EXPECT_FALSE(stream.isOpen());
}

TEST_F(FileStreamTest, ReadsWholeBlocksOrNothing)
{
    std::vector<uint8_t> bytes = patternBytes(100, 1);
    root.write("f.bin", bytes);
    File::FileInputStream stream(0);
    ASSERT_TRUE(stream.openOk("f.bin"));
    uint8_t buffer[128] = {};
    EXPECT_EQ(stream.read(buffer, 40), 40u);
    EXPECT_EQ(0, std::memcmp(buffer, bytes.data(), 40));
    EXPECT_EQ(stream.tell(), 40);
    // More than remains: a short read is a failed read.
    EXPECT_EQ(stream.read(buffer, 61), 0u);

    // Origin 2 counts from the end: 100 - 10 = 90, wherever the failed read left the position.
    EXPECT_EQ(stream.seek(-10, 2), 0);
    EXPECT_EQ(stream.tell(), 90);
    EXPECT_EQ(stream.read(buffer, 10), 10u);
    EXPECT_EQ(0, std::memcmp(buffer, bytes.data() + 90, 10));
    // Origin 0 counts from the start and skip moves on from there: 5 + 3 = 8.
    EXPECT_EQ(stream.seek(5, 0), 0);
    EXPECT_EQ(stream.skip(3), 0);
    EXPECT_EQ(stream.tell(), 8);
    // Origin 1 counts from the current position, so this asks for 8 - 9 = -1. A seek to before the
    // start fails and leaves the position alone.
    EXPECT_EQ(stream.seek(-9, 1), -1);
    EXPECT_EQ(stream.tell(), 8);
    stream.close();
    EXPECT_FALSE(stream.isOpen());
    EXPECT_EQ(stream.read(buffer, 1), 0u);
}

TEST_F(FileStreamTest, MissingFileLeavesTheStreamClosedWithACode)
{
    File::FileInputStream stream(0);
    const File::FileResult& result = stream.open("no/such/file.bin");
    EXPECT_FALSE(result.isSuccess());
    EXPECT_NE(result.code, 0);
    EXPECT_FALSE(stream.isOpen());
    EXPECT_EQ(stream.getSize(), 0);
    EXPECT_EQ(fileReadAll("no/such/file.bin", 0), nullptr);
    EXPECT_FALSE(fileExists("no/such/file.bin", 0));
}

TEST_F(FileStreamTest, AsynchronousReadFillsTheBufferOnItsThread)
{
    std::vector<uint8_t> bytes = patternBytes(1 << 20, 2);
    root.write("big.bin", bytes);
    File::FileInputStream stream(0);
    ASSERT_TRUE(stream.openOk("big.bin"));
    // Two separate buffers that outlive both reads, since the reads may still be writing after
    // readAsync has returned.
    std::vector<uint8_t> first(4096), rest(bytes.size() - 4096);
    stream.readAsync(first.data(), static_cast<uint32_t>(first.size()));
    // The next read starts where the first ends, even while the first still runs.
    stream.readAsync(rest.data(), static_cast<uint32_t>(rest.size()));
    while (stream.isBusy()) std::this_thread::yield();
    // The count belongs to the latest read alone: 1048576 - 4096 = 1044480 bytes, not the sum of
    // both.
    EXPECT_EQ(stream.asyncCountRead(), rest.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), bytes.begin()));
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), bytes.begin() + 4096));

    // Past the end: the thread reports what it got and the pump will refuse it.
    stream.seek(-8, 2);
    uint8_t tail[16];
    // Only 8 bytes follow the new position. Where a blocking read would return 0, the asynchronous
    // count gives the 8 that arrived.
    stream.readAsync(tail, 16);
    stream.waitAsync();
    EXPECT_FALSE(stream.isBusy());
    EXPECT_EQ(stream.asyncCountRead(), 8u);
}

TEST_F(FileStreamTest, LettersCaseAndBackslashesAreForgiven)
{
    root.write("Nubi2P/Skin_A.bin", {9, 8, 7});
    for (const char* name : {"Nubi2P/Skin_A.bin", "nubi2p/skin_a.bin", "NUBI2P\\SKIN_A.BIN"}) {
        File::FileInputStream stream(0);
        EXPECT_TRUE(stream.openOk(name)) << name;
        EXPECT_EQ(stream.getSize(), 3) << name;
    }
    // The folder matches but no file in it does, so loose matching must not settle for the
    // neighbouring skin_a.
    EXPECT_FALSE(fileExists("nubi2p/skin_b.bin", 0));
}

struct Listed {
    std::string name;
    bool isDirectory;
    // Names within one folder are unique, so ordering by name alone is enough for the sort;
    // equality also checks the kind of entry.
    bool operator<(const Listed& o) const { return name < o.name; }
    bool operator==(const Listed& o) const { return name == o.name && isDirectory == o.isDirectory; }
};

TEST_F(FileStreamTest, DirectoryWalkSkipsDotsAndEndsWithCode13)
{
    root.write("list/a.bin", {1});
    root.write("list/b.narc", {2});
    root.write("list/sub/c.bin", {3});

    File::Directory dir;
    ASSERT_EQ(dir.open("list", 0).code, 0);
    std::vector<Listed> seen;
    File::DirectoryEntry entry;
    while (dir.next(entry).code == 0) seen.push_back({entry.name, entry.isDirectory != 0});
    EXPECT_EQ(dir.result().code, 13);
    // Code 13 marks the end yet counts as success, so a loop over the entries must test for code
    // 0; one testing isSuccess would run on.
    EXPECT_TRUE(dir.result().isSuccess());
    EXPECT_TRUE(dir.result().isEnd());
    EXPECT_EQ(dir.next(entry).code, 13);
    // The system promises no order for directory entries, so they are sorted before the
    // comparison.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<Listed>{{"a.bin", false}, {"b.narc", false}, {"sub", true}}));
    EXPECT_EQ(dir.close().code, 0);

    // Code 22 answers a second close, a walk on a closed directory, a missing folder and a plain
    // file alike.
    EXPECT_EQ(dir.close().code, 22);
    EXPECT_EQ(dir.next(entry).code, 22);
    EXPECT_FALSE(dir.result().isSuccess());
    EXPECT_EQ(dir.open("missing", 0).code, 22);
    EXPECT_EQ(dir.open("list/a.bin", 0).code, 22);
    ASSERT_EQ(dir.open(root.assetPath("list/sub").c_str(), 2).code, 0);
    ASSERT_EQ(dir.next(entry).code, 0);
    EXPECT_STREQ(entry.name, "c.bin");
}

TEST_F(FileStreamTest, TextNamesResolveOnlyWhenTheStemEndsInJapanese)
{
    root.write("vost/text/menu/mainmenuJapanese.mtx", {1});
    root.write("vost/text/menu/mainmenuEnglish.mtx", {1});
    char out[512];
    const char* in = "vost/text/menu/mainmenuJapanese.mtx";
    EXPECT_STREQ(ResolveName_TextFile(in, out, 0), in);

    const char* plain = "vost/text/menu/mainmenu.mtx";
    // Compares pointers, not text: a name that needs no resolving comes back as the caller's own
    // string, not as a copy in `out`.
    EXPECT_EQ(ResolveName_TextFile(plain, out, 0), plain);
    EXPECT_EQ(ResolveName_TextFile("Japan.mtx", out, 0), std::string("Japan.mtx"));

    const Language list[4] = {LanguageKorean, LanguageEnglish, LanguageEnd, LanguageEnd};
    fileSetLanguage(LanguageTradChinese, list);
    // Traditional Chinese, the current language, has no file here and neither has Korean, so the
    // walk reaches English and swaps the language word in the stem.
    EXPECT_STREQ(ResolveName_TextFile(in, out, 0), "vost/text/menu/mainmenuEnglish.mtx");
}

struct ArchiveCase {
    Language current;
    Language fallback[4];
    std::vector<const char*> present;
    const char* expected;
};

TEST_F(FileStreamTest, ArchiveNamesWalkTheFallbackList)
{
    // A name without a suffix is the Japanese file, `_e` the English and `_kr` the Korean one. The
    // current language is tried first, then the list in order. In the fourth case neither English
    // nor traditional Chinese has a file, so Japanese gives a/b.narc; b_kr.narc exists, but Korean
    // is not listed. With no match the plain name comes back, even when, as in the sixth case,
    // there is no such file.
    const std::vector<ArchiveCase> cases = {
        {LanguageJapanese, {LanguageJapanese, LanguageJapanese, LanguageJapanese, LanguageJapanese}, {"b.narc", "b_e.narc"}, "a/b.narc"},
        {LanguageEnglish, {LanguageKorean, LanguageJapanese, LanguageEnd, LanguageEnd}, {"b.narc", "b_e.narc", "b_kr.narc"}, "a/b_e.narc"},
        {LanguageEnglish, {LanguageKorean, LanguageJapanese, LanguageEnd, LanguageEnd}, {"b.narc", "b_kr.narc"}, "a/b_kr.narc"},
        {LanguageEnglish, {LanguageTradChinese, LanguageJapanese, LanguageEnd, LanguageEnd}, {"b.narc", "b_kr.narc"}, "a/b.narc"},
        {LanguageEnglish, {LanguageEnglish, LanguageKorean, LanguageEnd, LanguageEnd}, {"b_kr.narc"}, "a/b_kr.narc"},
        // The walk ends after the fourth entry even without the end mark.
        {LanguageEnglish, {LanguageTradChinese, LanguageTradChinese, LanguageTradChinese, LanguageTradChinese}, {"b_kr.narc"}, "a/b.narc"},
        {LanguageEnglish, {LanguageEnd, LanguageJapanese, LanguageJapanese, LanguageJapanese}, {"b.narc"}, "a/b.narc"},
    };
    int n = 0;
    for (const ArchiveCase& c : cases) {
        // A new root for each case, so files written for an earlier one cannot satisfy a later
        // one.
        TempAssetRoot local;
        for (const char* name : c.present) local.write(std::string("a/") + name, {1});
        fileSetLanguage(c.current, c.fallback);
        char out[512];
        EXPECT_STREQ(ResolveName_ArchiveFile("a/b.narc", out, 0), c.expected) << "case " << n;
        ++n;
    }
}

TEST_F(FileStreamTest, ArchiveNamesKeepFoldersWithDotsAndNamesWithoutExtension)
{
    root.write("v1.2/pack_e.narc", {1});
    root.write("v1.2/raw_e", {1});
    root.write("v1.2/two_e.tar.gz", {1});
    const Language list[4] = {LanguageJapanese, LanguageEnd, LanguageEnd, LanguageEnd};
    fileSetLanguage(LanguageEnglish, list);
    char out[512];
    // The suffix goes before the first dot of the file name, not of the path: the dot in `v1.2` is
    // passed over, and a name without a dot gets the suffix at its end.
    EXPECT_STREQ(ResolveName_ArchiveFile("v1.2/pack.narc", out, 0), "v1.2/pack_e.narc");
    EXPECT_STREQ(ResolveName_ArchiveFile("v1.2/raw", out, 0), "v1.2/raw_e");
    EXPECT_STREQ(ResolveName_ArchiveFile("v1.2/two.tar.gz", out, 0), "v1.2/two_e.tar.gz");
}

TEST(DownloadContent, ReportsNoContent)
{
    DownloadContent content;
    EXPECT_TRUE(content.initialize().isSuccess());
    EXPECT_TRUE(content.refresh().isSuccess());
    EXPECT_EQ(content.queryContent(0).code, -1);
    EXPECT_FALSE(content.queryContent(3).isSuccess());
    EXPECT_EQ(content.prepareContent(1).code, 22);
    // A refused prepare must not look in progress, or a caller polling for its end would keep
    // waiting.
    EXPECT_FALSE(content.prepareContent(1).isInProgress());
    EXPECT_TRUE(content.finish().isSuccess());
}

} // namespace

} // namespace file_stream_test
