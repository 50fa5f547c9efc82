#include "runtime/ResDatPrefetch.h"

#include "ResDatFixture.h"
#include "formats/NarcWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace res_dat_prefetch_test {

namespace {

// Poll once a frame, as a scene does, the pump delivering between polls.
bool pollUntilArrived(ResDatPrefetch& reads)
{
    for (int i = 0; i < 5000; ++i) {
        filePumpRequests();
        if (reads.poll()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class ResDatPrefetchTest : public ResDatFixture {};

TEST_F(ResDatPrefetchTest, WhatArrivesIsWhatALaterSynchronousReadFinds)
{
    Formats::NarcWriter w;
    w.add(patternBytes(300, 1));
    w.add(patternBytes(70000, 2), true);
    root.write("pics.narc", w.build());
    root.write("skin.dat", Formats::packComp(patternBytes(50000, 3)));

    ResDatPrefetch reads;
    reads.addMember("pics.narc", 0);
    reads.addMember("pics.narc", 1);
    reads.addFile("skin.dat");
    // Asked twice, an item is read once and takes one place.
    reads.addMember("pics.narc", 1);
    reads.addFile("skin.dat");
    EXPECT_EQ(reads.size(), 3);
    ASSERT_TRUE(pollUntilArrived(reads));
    EXPECT_EQ(resDatCount(), 3);

    // The set-up opens the archive as it always did and reads the same bytes, unpacked,
    // from the records that are already there.
    const uint32_t h = fileOpenArchive("pics.narc", 0, true);
    ASSERT_NE(h, kArchiveHandleNone);
    const struct {
        ResDat* record;
        std::vector<uint8_t> expected;
    } cases[] = {
        {resDatGetEntry(h, 0), patternBytes(300, 1)},
        {resDatGetEntry(h, 1), patternBytes(70000, 2)},
        {resDatGetFile("skin.dat", 0), patternBytes(50000, 3)},
    };
    EXPECT_EQ(resDatCount(), 3);
    for (const auto& c : cases) EXPECT_EQ(dataOf(c.record, c.expected.size()), c.expected);

    // Released, the records go and the archive keeps only the set-up's own reference.
    reads.release();
    EXPECT_EQ(resDatCount(), 0);
    EXPECT_EQ(fileGetArchiveSlot(h)->refCount, 1);
    fileCloseArchive(h);
}

TEST_F(ResDatPrefetchTest, AMemberOfAnArchiveReadWholeIsStillUnpackedOnTheReaderThreads)
{
    Formats::NarcWriter w;
    w.add(patternBytes(4 << 20, 4), true);
    root.write("big.narc", w.build());
    const uint32_t h = fileOpenArchive("big.narc", 0, true);
    ResDat* record = resDatPrefetchEntry(h, 0);
    ASSERT_NE(record, nullptr);
    // Nothing was unpacked in this call: the bytes come with the pump.
    EXPECT_TRUE(resDatPending(record));
    ResDatPrefetch reads;
    reads.addMember("big.narc", 0);
    ASSERT_TRUE(pollUntilArrived(reads));
    EXPECT_EQ(resDatCount(), 1);
    EXPECT_EQ(dataOf(record, 4 << 20), patternBytes(4 << 20, 4));
    fileCloseArchive(h);
}

TEST_F(ResDatPrefetchTest, MissingItemsEndThePrefetchAndLeaveNoEmptyRecord)
{
    Formats::NarcWriter w;
    w.add(patternBytes(64, 5));
    w.add({});
    root.write("small.narc", w.build());
    ResDatPrefetch reads;
    reads.addMember("absent.narc", 0);
    reads.addMember("small.narc", 1);  // empty
    reads.addMember("small.narc", 9);  // beyond the table
    reads.addFile("absent.bin");
    ASSERT_TRUE(pollUntilArrived(reads));
    EXPECT_EQ(resDatCount(), 0);
    // A later reader still reads for itself.
    const uint32_t h = fileOpenArchive("small.narc", 0, true);
    EXPECT_EQ(dataOf(resDatGetEntry(h, 0), 64), patternBytes(64, 5));
    fileCloseArchive(h);
}

TEST_F(ResDatPrefetchTest, ManyItemsLeaveRequestsToTheRestOfTheGame)
{
    constexpr int kMembers = 30;
    Formats::NarcWriter w;
    for (int i = 0; i < kMembers; ++i) w.add(patternBytes(20000 + i, 100 + i), i % 2 == 0);
    root.write("many.narc", w.build());
    ResDatPrefetch reads;
    for (int i = 0; i < kMembers; ++i) reads.addMember("many.narc", static_cast<uint16_t>(i));
    bool arrived = false;
    for (int frame = 0; frame < 5000 && !arrived; ++frame) {
        filePumpRequests();
        arrived = reads.poll();
        ASSERT_GE(fileFreeRequestCount(), ResDatPrefetch::kSpareRequests) << frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(arrived);
    const uint32_t h = fileOpenArchive("many.narc", 0, true);
    for (int i = 0; i < kMembers; ++i)
        EXPECT_EQ(dataOf(resDatGetEntry(h, static_cast<uint16_t>(i)), 20000 + i), patternBytes(20000 + i, 100 + i)) << i;
    EXPECT_EQ(resDatCount(), kMembers);
    fileCloseArchive(h);
}

// Starting a read opens its file on the calling frame: a scene that queued a dozen archives
// paid for all the opens on one frame. A poll given a number of starts opens no more files
// than that (members of an archive already on its way are not counted) and the rest on
// later polls; what arrives is the same.
TEST_F(ResDatPrefetchTest, APollStartsNoMoreReadsThanItIsGiven)
{
    constexpr int kArchives = 5;
    ResDatPrefetch reads;
    char name[32];
    for (int a = 0; a < kArchives; ++a) {
        Formats::NarcWriter w;
        for (int m = 0; m < 3; ++m) w.add(patternBytes(1000 + m, a * 10 + m), m == 1);
        std::snprintf(name, sizeof name, "part%d.narc", a);
        root.write(name, w.build());
        for (int m = 0; m < 3; ++m) reads.addMember(name, static_cast<uint16_t>(m));
    }
    root.write("whole.dat", patternBytes(5000, 77));
    reads.addFile("whole.dat");
    const int free = fileFreeRequestCount();
    // Nothing delivered between the polls: every read started holds its request.
    const int expectedStarted[] = {2, 4, 6, 6};
    for (int poll = 0; poll < 4; ++poll) {
        reads.poll(2);
        EXPECT_EQ(free - fileFreeRequestCount(), expectedStarted[poll]) << "after poll " << poll;
    }
    ASSERT_TRUE(pollUntilArrived(reads));
    for (int a = 0; a < kArchives; ++a) {
        std::snprintf(name, sizeof name, "part%d.narc", a);
        const uint32_t h = fileOpenArchive(name, 0, true);
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(dataOf(resDatGetEntry(h, static_cast<uint16_t>(m)), 1000 + m), patternBytes(1000 + m, a * 10 + m));
        fileCloseArchive(h);
    }
    EXPECT_EQ(dataOf(resDatGetFile("whole.dat", 0), 5000), patternBytes(5000, 77));
    EXPECT_EQ(resDatCount(), kArchives * 3 + 1);
}

} // namespace

} // namespace res_dat_prefetch_test
