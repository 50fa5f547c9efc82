/*
 * Exercises the record list over real files in a temporary directory, then the match statistics
 * over a scripted source of match info. A lookup by path or by archive member returns the record
 * already in the list or makes a new one, without taking a reference; wrapping it in a RefPtr is
 * what later frees it. Asynchronous lookups return a record at once and its bytes come with
 * filePumpRequests(), or when something waits for them. The statistics tests fill g_info first,
 * since statsMatchBegin() reads it through infoSource().
 */
#include "runtime/ResDat.h"
#include "runtime/SceneId.h"
#include "runtime/Stats.h"
#include "runtime/Memory.h"

#include "ResDatFixture.h"
#include "formats/NarcWriter.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstring>
#include <thread>
#include <vector>

namespace res_dat_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Delivers finished reads and then tests the condition, up to 5000 times with a sleep of at least
// 1 ms between, so a read that never arrives fails the test after some seconds instead of hanging
// it.
bool pumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 5000; ++i) {
        filePumpRequests();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class ResDatTest : public ResDatFixture {};

TEST_F(ResDatTest, OnePathGivesOneRecordReadOnce)
{
    root.write("chain_seed/drop3.dat", patternBytes(30, 1));
    ResDat* first = resDatGetFile("chain_seed/drop3.dat", 0);
    ASSERT_NE(first, nullptr);
    // File records have the top bit set above the name hash, while member records carry the
    // archive's hash in the upper 16 bits.
    EXPECT_EQ(first->key, 0x80000000u + fileNameHash("chain_seed/drop3.dat"));
    // The size is rounded up, 30 bytes to 32 here and 999 to 1000 in the asynchronous test, so
    // comparisons use the length that was written.
    EXPECT_EQ(first->size, 32u);
    // The lookup takes no reference, and a record without owners stays in the list until one has
    // come and gone.
    EXPECT_EQ(first->refCount(), 0);
    // A changed file is not read again: the record already holds the bytes.
    root.write("chain_seed/drop3.dat", patternBytes(30, 2));
    EXPECT_EQ(resDatGetFile("chain_seed/drop3.dat", 0), first);
    EXPECT_EQ(dataOf(first, 30), patternBytes(30, 1));
    EXPECT_EQ(resDatCount(), 1);

    // A missing file leaves an empty record that is kept, not read again.
    ResDat* missing = resDatGetFile("chain_seed/drop4.dat", 0);
    EXPECT_EQ(missing->data, nullptr);
    EXPECT_EQ(missing->size, 0u);
    root.write("chain_seed/drop4.dat", patternBytes(8, 3));
    // The empty record answers for the path even though the file now exists, so a caller who wants
    // a fresh read must let the record go first.
    EXPECT_EQ(resDatGetFile("chain_seed/drop4.dat", 0), missing);
    EXPECT_EQ(missing->data, nullptr);
}

TEST_F(ResDatTest, TheLastOwnerFreesTheRecord)
{
    root.write("a.bin", patternBytes(10, 4));
    {
        RefPtr<ResDat> one(resDatGetFile("a.bin", 0));
        RefPtr<ResDat> two(resDatGetFile("a.bin", 0));
        EXPECT_EQ(one.get(), two.get());
        EXPECT_EQ(one->refCount(), 2);
        // One of two owners leaves and the record stays; the end of the block drops the other and
        // takes it off the list.
        two.reset();
        EXPECT_EQ(resDatCount(), 1);
    }
    EXPECT_EQ(resDatCount(), 0);
    // A new lookup reads again.
    root.write("a.bin", patternBytes(10, 5));
    RefPtr<ResDat> again(resDatGetFile("a.bin", 0));
    EXPECT_EQ(dataOf(again.get(), 10), patternBytes(10, 5));
}

TEST_F(ResDatTest, NamesSharingAHashKeepTheKeyButNotTheRecord)
{
    const char* first = "internet/greeting/pack_def/greeting_04_bc3.dat";
    const char* second = "vost/text/network/networkpop_F0Japanese.narc";
    root.write(first, patternBytes(20, 6));
    root.write(second, patternBytes(20, 7));
    ResDat* a = resDatGetFile(first, 0);
    ResDat* b = resDatGetFile(second, 0);
    // Both paths hash to 0xC6F7, so their keys are equal. A lookup that trusted the key alone
    // would hand the second caller the first file's bytes.
    ASSERT_NE(a, b);
    EXPECT_EQ(a->key, 0x8000C6F7u);
    EXPECT_EQ(b->key, 0x8000C6F7u);
    EXPECT_EQ(dataOf(a, 20), patternBytes(20, 6));
    EXPECT_EQ(dataOf(b, 20), patternBytes(20, 7));
    EXPECT_EQ(resDatGetFile(second, 0), b);
    EXPECT_EQ(resDatGetFile(first, 0), a);
}

TEST_F(ResDatTest, MemberRecordsAreKeyedByArchiveAndIndex)
{
    Formats::NarcWriter w1, w2;
    w1.add(patternBytes(16, 8));
    w1.add(patternBytes(700, 9), true);
    w2.add(patternBytes(16, 10));
    root.write("one.narc", w1.build());
    root.write("two.narc", w2.build(ByteWriter::Order::Big));
    uint32_t h1 = fileOpenArchive("one.narc", 0, true);
    uint32_t h2 = fileOpenArchive("two.narc", 0, false);
    ResDat* a = resDatGetEntry(h1, 0);
    ResDat* b = resDatGetEntry(h2, 0);
    ASSERT_NE(a, b);
    // The low 16 bits are zero because this is member 0.
    EXPECT_EQ(a->key, uint32_t(fileNameHash("one.narc")) << 16);
    EXPECT_EQ(dataOf(a, 16), patternBytes(16, 8));
    EXPECT_EQ(dataOf(b, 16), patternBytes(16, 10));
    // Opening the same archive again gives the same handle and so the same record.
    EXPECT_EQ(resDatGetEntry(fileOpenArchive("one.narc", 0, true), 0), a);
    ResDat* packed = resDatGetEntry(h1, 1);
    // A packed member reports its unpacked size, 700, and its data is already unpacked.
    EXPECT_EQ(packed->size, 700u);
    EXPECT_EQ(dataOf(packed, 700), patternBytes(700, 9));
    // This handle came from no open call; the result is still a record, with null data, so callers
    // test data and not the pointer.
    ResDat* none = resDatGetEntry(0x80000000u, 0);
    EXPECT_EQ(none->data, nullptr);
}

TEST_F(ResDatTest, AsynchronousRecordsFillThroughThePump)
{
    Formats::NarcWriter w;
    w.add(patternBytes(100, 11));
    w.add(patternBytes(5000, 12), true);
    w.add({});
    root.write("s.narc", w.build());
    root.write("file.bin", patternBytes(999, 13));
    root.write("packed.bin", Formats::packComp(patternBytes(2000, 14)));

    // Opened with false, the archive is streamed, so its members are read in the background; with
    // true the whole image is held and members come at once.
    uint32_t streamed = fileOpenArchive("s.narc", 0, false);
    RefPtr<ResDat> plain(resDatGetEntryAsync(streamed, 0));
    RefPtr<ResDat> packed(resDatGetEntryAsync(streamed, 1));
    RefPtr<ResDat> empty(resDatGetEntryAsync(streamed, 2));
    RefPtr<ResDat> file(resDatGetFileAsync("file.bin"));
    RefPtr<ResDat> packedFile(resDatGetFileAsync("packed.bin"));
    // The size is known before the bytes are, with kAsyncBit set on top while the read is pending,
    // so it must be masked off before use as a length. For packed items it is the unpacked size:
    // 5000 and 2000.
    EXPECT_EQ(plain->size, 100u | ResDat::kAsyncBit);
    EXPECT_EQ(packed->size, 5000u | ResDat::kAsyncBit);
    EXPECT_EQ(file->size, 1000u | ResDat::kAsyncBit);
    EXPECT_EQ(packedFile->size, 2000u | ResDat::kAsyncBit);
    EXPECT_EQ(empty->data, nullptr);
    // Asking again during the read finds the same record and does not make a second one.
    EXPECT_EQ(resDatGetEntryAsync(streamed, 0), plain.get());

    ASSERT_TRUE(pumpUntil([&] { return !fileIsArchiveBusy(streamed) && file->data; }));
    // The condition above covers the archive and file.bin but not packed.bin, so that read is
    // waited for by its key.
    fileWaitRequest(packedFile->key);
    EXPECT_EQ(dataOf(plain.get(), 100), patternBytes(100, 11));
    EXPECT_EQ(dataOf(packed.get(), 5000), patternBytes(5000, 12));
    EXPECT_EQ(dataOf(file.get(), 999), patternBytes(999, 13));
    EXPECT_EQ(dataOf(packedFile.get(), 2000), patternBytes(2000, 14));

    // An image-mode archive is read at once.
    root.write("i.narc", w.build());
    uint32_t image = fileOpenArchive("i.narc", 0, true);
    RefPtr<ResDat> now(resDatGetEntryAsync(image, 1));
    EXPECT_EQ(dataOf(now.get(), 5000), patternBytes(5000, 12));
}

TEST_F(ResDatTest, ReleasingARecordWithAPendingReadWaitsForIt)
{
    // The files are 8 MiB and 4 MiB so that the reads are still under way when the owners go; the
    // two asserts below confirm it.
    root.write("big.bin", patternBytes(8 << 20, 15));
    Formats::NarcWriter w;
    w.add(patternBytes(4 << 20, 16));
    root.write("big.narc", w.build());
    uint32_t h = fileOpenArchive("big.narc", 0, false);
    {
        RefPtr<ResDat> file(resDatGetFileAsync("big.bin"));
        RefPtr<ResDat> member(resDatGetEntryAsync(h, 0));
        ASSERT_TRUE(file->size & ResDat::kAsyncBit);
        ASSERT_TRUE(member->size & ResDat::kAsyncBit);
    }
    // Both reads were delivered before their records went away.
    EXPECT_EQ(resDatCount(), 0);
    EXPECT_FALSE(fileIsArchiveBusy(h));
    // Taking requests until none is left shows that both reads gave theirs back: the pool must
    // yield its full kFileRequestCount. They are then released for later use.
    std::vector<FileAsyncRequest*> free;
    while (FileAsyncRequest* r = fileAllocRequest()) free.push_back(r);
    EXPECT_EQ(free.size(), size_t(kFileRequestCount));
    for (FileAsyncRequest* r : free) fileReleaseRequest(r);
}

TEST_F(ResDatTest, ASynchronousReadOfARecordStillArrivingWaitsForItsBytes)
{
    Formats::NarcWriter w;
    w.add(patternBytes(2 << 20, 17));
    root.write("wait.narc", w.build());
    root.write("wait.bin", patternBytes(3 << 20, 18));
    const uint32_t h = fileOpenArchive("wait.narc", 0, false);
    RefPtr<ResDat> early(resDatGetEntryAsync(h, 0));
    RefPtr<ResDat> earlyFile(resDatGetFileAsync("wait.bin"));
    ASSERT_TRUE(resDatPending(early.get()));
    // No pump ran: the synchronous reads find the records and must not hand them out empty.
    ResDat* now = resDatGetEntry(h, 0);
    ResDat* nowFile = resDatGetFile("wait.bin", 0);
    // The same record comes back, but the call first waits for the read, so the pending state is
    // gone and the data can be compared at once.
    EXPECT_EQ(now, early.get());
    EXPECT_EQ(nowFile, earlyFile.get());
    EXPECT_FALSE(resDatPending(now));
    EXPECT_EQ(dataOf(now, 2 << 20), patternBytes(2 << 20, 17));
    EXPECT_EQ(dataOf(nowFile, 3 << 20), patternBytes(3 << 20, 18));
}

// --- statistics ---------------------------------------------------------------------

StatsMatchInfo g_info;
bool g_haveInfo = false;
// Leaves the output alone and answers false when there is no match info. The state is global
// because the source is installed as a plain function.
bool infoSource(StatsMatchInfo* out)
{
    if (g_haveInfo) *out = g_info;
    return g_haveInfo;
}

class StatsTest : public ::testing::Test {
protected:
    // The info is reset so that nothing carries over from another test, and the source is in place
    // before the service starts.
    void SetUp() override
    {
        g_info = StatsMatchInfo{};
        g_haveInfo = true;
        statsSetMatchInfoSource(infoSource);
        statsSystemInit();
    }
    void TearDown() override
    {
        statsSystemTerm();
        statsSetMatchInfoSource(nullptr);
    }
};

TEST_F(StatsTest, EveryReportAnswersFalse)
{
    IStats* s = statsService();
    ASSERT_NE(s, nullptr);
    // The service exists once initialised, but its reports answer false, so callers cannot take
    // the result as proof that something was sent.
    EXPECT_FALSE(s->countEvent(1, "TotalStartUp"));
    EXPECT_FALSE(s->reportMatchStart(0, 5, 1));
    EXPECT_FALSE(s->reportOnlineMatchEnd(0, 0, 3, 5, 1, 12.5f, 1));
}

TEST_F(StatsTest, LocalMultiPlayerRecordsEveryPlayerWithAUser)
{
    g_info.sceneKind = SceneKind::Versus;
    g_info.matchKind = MatchKind::Ordinary;
    g_info.rule = 0;
    g_info.playerCount = 3;
    g_info.slotFlags[0] = 0x02;
    g_info.slotFlags[1] = 0x08;  // excluded
    g_info.slotFlags[2] = 0x03;
    // Each of the three slots gets a user, so the flag 0x08 alone keeps slot 1 out.
    for (int i = 0; i < 3; ++i) {
        g_info.hasUser[i] = true;
        g_info.userId[i] = 100 + i;
    }
    statsMatchBegin();
    // A reference to the live state, so the checks after pause, resume and end see each change
    // without fetching it again.
    const StatsMatchState& m = statsMatchState();
    EXPECT_TRUE(m.recorded);
    EXPECT_TRUE(m.offline);
    EXPECT_EQ(m.mode, 1);
    // The recorded rule is not the number given: rule 0 becomes 5 here, and rule 1 becomes 0 in
    // the network match.
    EXPECT_EQ(m.rule, 5);
    EXPECT_TRUE(m.players[0].recorded);
    EXPECT_EQ(m.players[0].kind, 2);
    EXPECT_FALSE(m.players[1].recorded);
    EXPECT_TRUE(m.players[2].recorded);
    EXPECT_EQ(m.players[2].userId, 102u);

    statsMatchPause();
    EXPECT_TRUE(m.paused);
    statsMatchResume();
    EXPECT_FALSE(m.paused);
    statsMatchEnd(false);
    EXPECT_FALSE(m.recorded);
    EXPECT_FALSE(m.players[0].recorded);
    // An aborted end after a normal end does nothing; neither do pause and resume.
    statsMatchEnd(true);
    // With no match recorded, a pause must not set the flag.
    statsMatchPause();
    EXPECT_FALSE(m.paused);
}

TEST_F(StatsTest, NetworkAndOtherMatchKinds)
{
    g_info.sceneKind = SceneKind::AttractDemo;
    g_info.matchKind = MatchKind::Network;
    g_info.rule = 1;
    g_info.localSlot = 1;
    g_info.hasUser[1] = true;
    g_info.networkMissingOrFlagged = false;
    statsMatchBegin();
    const StatsMatchState& m = statsMatchState();
    EXPECT_FALSE(m.offline);
    EXPECT_EQ(m.mode, 3);
    EXPECT_EQ(m.rule, 0);
    // In a network match the local slot is the one recorded, here slot 1.
    EXPECT_TRUE(m.players[1].recorded);
    EXPECT_FALSE(m.players[0].recorded);
    statsMatchEnd(true);
    EXPECT_FALSE(m.recorded);

    g_info.matchKind = MatchKind::Legacy;  // not counted: nothing recorded, the rule kept
    g_info.rule = 0;
    statsMatchBegin();
    EXPECT_FALSE(m.recorded);
    // Rule 0 turned into 5 in the local match, so finding 0 here means the value from the network
    // match was left as it was.
    EXPECT_EQ(m.rule, 0);
}

// Uses no fixture, so neither the service nor a source is set up; begin and end must return
// without recording.
TEST(StatsIdle, NothingHappensBeforeTheServiceIsReady)
{
    statsMatchBegin();
    statsMatchEnd(true);
    EXPECT_FALSE(statsMatchState().recorded);
    EXPECT_EQ(statsService(), nullptr);
}

} // namespace

} // namespace res_dat_test
