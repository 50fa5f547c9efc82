/*
 * Exercises the file layer from end to end: archives are built in memory, written under a
 * temporary asset root, then opened, read, evicted and loaded in the background. A handle names a
 * slot in a shared table. A slot holds its archive as an image in memory or as an open stream, and
 * stays cached after the last close until it is evicted or cleared. Background reads use a fixed
 * pool of request records and take effect only when the pump, or a call that waits, delivers them.
 * Buffers handed out belong to the caller.
 */
#include "runtime/FileArchive.h"
#include "runtime/FileInputStream.h"
#include "runtime/Memory.h"

#include "formats/NarcWriter.h"
#include "platform/AssetReport.h"
#include "support/AssetRootFixture.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace file_archive_test {

namespace {

using Bytes = std::vector<uint8_t>;
using Order = ByteWriter::Order;

// Frees a buffer of the file layer when the test is done with it.
struct Owned {
    // May hold null, which is what an empty or refused read gives. Copying is deleted because two
    // owners would free the same buffer twice.
    explicit Owned(void* p = nullptr) : p(p) {}
    ~Owned() { memFree(p); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    void* p;
};

// Copies n bytes, so the result stays usable after the buffer is freed. n has to be the exact
// length, not the rounded size that a load reports.
Bytes bytesOf(const void* p, size_t n)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return Bytes(b, b + n);
}

// The members every twin archive holds: plain, empty, odd-sized, packed.
std::vector<std::pair<Bytes, bool>> sampleMembers()
{
    // Tests refer to these by index: 0 is plain, 1 empty, 2 has an odd size, 3 and 4 are packed.
    // Member 4 lies last, so damage at the end of the data hits it and leaves member 2 whole.
    return {{patternBytes(64, 1), false},
            {{}, false},
            {patternBytes(13, 2), false},
            {patternBytes(5000, 3), true},
            {Bytes(3000, 0x41), true}};
}

Bytes sampleArchive(Order order)
{
    Formats::NarcWriter writer;
    for (auto& [bytes, packed] : sampleMembers()) writer.add(bytes, packed);
    return writer.build(order);
}

// Pump until `done` holds, with a generous bound so a fault fails instead of hanging.
template <typename Done>
bool pumpUntil(Done done)
{
    // The pump runs before the condition is checked because delivery is what changes the state.
    // With a pause of at least 1 ms a round, giving up takes five seconds or more.
    for (int i = 0; i < 5000; ++i) {
        filePumpRequests();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class FileArchiveTest : public AssetRootFixture {
protected:
    // Every member of an open archive as the loaders see it (unpacked).
    std::vector<Bytes> loadAll(uint32_t handle)
    {
        std::vector<Bytes> out;
        // A refused handle gives an empty list, so a comparison with the expected members fails
        // instead of reading through null.
        ArchiveSlot* slot = fileGetArchiveSlot(handle);
        for (uint16_t i = 0; slot && i < slot->memberCount; ++i) {
            uint32_t size = 0;
            Owned p(fileLoadArchiveEntry(handle, i, &size));
            uint32_t stored = 0;
            // Returns the unpacked size and writes the stored size. The exact length is needed
            // here because the load reports its size rounded up to a multiple of four: 13 bytes
            // are reported as 16.
            uint32_t unpacked = fileQueueArchiveEntry(handle, i, &stored);
            out.push_back(p.p ? bytesOf(p.p, unpacked) : Bytes{});
            if (p.p) {
                EXPECT_EQ(size, (unpacked + 3) & ~3u);
            }
        }
        return out;
    }
};

TEST_F(FileArchiveTest, HandlesCarryTheNameHashAndTheSlot)
{
    root.write("ui/title.narc", sampleArchive(Order::Little));
    root.write("ui/menu.narc", sampleArchive(Order::Little));
    uint32_t title = fileOpenArchive("ui/title.narc", 0, true);
    // The top byte is 0x80, the middle two hold the name hash 0xA979 and the lowest is the slot
    // index, 0.
    EXPECT_EQ(title, 0x80A97900u);
    uint32_t menu = fileOpenArchive("ui/menu.narc", 0, false);
    EXPECT_EQ(menu & 0xFF, 1u);
    EXPECT_EQ(menu >> 8, 0x800000u | fileNameHash("ui/menu.narc"));

    // A second open of the same name finds the slot again: same handle, one more reference and one
    // more counted open.
    EXPECT_EQ(fileOpenArchive("ui/title.narc", 0, true), title);
    ArchiveSlot* slot = fileGetArchiveSlot(title);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->refCount, 2);
    EXPECT_EQ(slot->flags & kArchiveOpenCountMask, 2u);
    EXPECT_STREQ(slot->path, "ui/title.narc");
    fileCloseArchive(title);
    EXPECT_EQ(slot->refCount, 1);
    fileCloseArchive(title);
    // One close more than there were opens: the reference count stays at 0 and does not wrap.
    fileCloseArchive(title);
    EXPECT_EQ(slot->refCount, 0);
    // Cached after the last close.
    EXPECT_EQ(fileGetArchiveSlot(title), slot);
    EXPECT_NE(slot->image, nullptr);

    // In turn: zero, all ones, a hash that differs in one bit, slot index 80 (one past the last)
    // and a handle without its top bit.
    for (uint32_t bad : {0u, 0xFFFFFFFFu, title ^ 0x100u, (title & ~0xFFu) | 80u, title & 0x7FFFFFFFu})
        EXPECT_EQ(fileGetArchiveSlot(bad), nullptr) << std::hex << bad;
    EXPECT_EQ(fileOpenArchive("ui/missing.narc", 0, true), kArchiveHandleNone);
    EXPECT_EQ(fileOpenArchive("ui/missing.narc", 0, false), kArchiveHandleNone);
}

struct TwinCase {
    Order order;
    bool preload;
};

// Both byte orders and both ways of opening have to give the same members, so that loaders need
// not know which one they got.
TEST_F(FileArchiveTest, LittleAndBigEndianTwinsGiveTheSameMembersInBothModes)
{
    std::vector<Bytes> expected;
    for (auto& [bytes, packed] : sampleMembers()) expected.push_back(bytes);
    const Bytes big = sampleArchive(Order::Big);
    // The marks of a big-endian file, byte for byte.
    EXPECT_EQ(Bytes(big.begin(), big.begin() + 6), (Bytes{0x43, 0x52, 0x41, 0x4E, 0xFF, 0xFE}));
    EXPECT_EQ(Bytes(big.begin() + 16, big.begin() + 20), (Bytes{0x46, 0x41, 0x54, 0x42}));
    root.write("le.narc", sampleArchive(Order::Little));
    root.write("be.narc", big);

    for (TwinCase c : {TwinCase{Order::Little, true}, TwinCase{Order::Little, false}, TwinCase{Order::Big, true},
                       TwinCase{Order::Big, false}}) {
        const char* name = c.order == Order::Little ? "le.narc" : "be.narc";
        SCOPED_TRACE(std::string(name) + (c.preload ? " image" : " stream"));
        uint32_t h = fileOpenArchive(name, 0, c.preload);
        ASSERT_NE(h, kArchiveHandleNone);
        ArchiveSlot* slot = fileGetArchiveSlot(h);
        EXPECT_EQ(slot->memberCount, expected.size());
        // The two ways exclude each other: a preloaded archive has an image and no stream, any
        // other has a stream and no image.
        EXPECT_EQ(slot->image != nullptr, c.preload);
        EXPECT_EQ(slot->stream != nullptr, !c.preload);
        EXPECT_EQ(loadAll(h), expected);

        // Stored bytes and sizes.
        Owned plain(fileReadArchiveEntry(h, 0));
        ASSERT_NE(plain.p, nullptr);
        EXPECT_EQ(bytesOf(plain.p, 64), expected[0]);
        uint32_t stored = 0;
        // The unpacked size comes back as the result and the stored size through the pointer; for
        // this packed member they differ.
        EXPECT_EQ(fileQueueArchiveEntry(h, 3, &stored), 5000u);
        EXPECT_EQ(stored, Formats::packComp(expected[3]).size());
        // Reading hands out the stored bytes, still packed, where loading would unpack them.
        Owned packed(fileReadArchiveEntry(h, 3));
        EXPECT_EQ(0, std::memcmp(packed.p, "COMP", 4));
        // An empty member and an index past the table read as nothing.
        EXPECT_EQ(fileReadArchiveEntry(h, 1), nullptr);
        EXPECT_EQ(fileLoadArchiveEntry(h, 1, &stored), nullptr);
        EXPECT_EQ(fileQueueArchiveEntry(h, 1, &stored), 0u);
        EXPECT_EQ(fileReadArchiveEntry(h, 5), nullptr);
        EXPECT_EQ(fileQueueArchiveEntry(h, 5, &stored), 0u);
        EXPECT_EQ(stored, 0u);
        fileCloseArchive(h);
        // Closing alone leaves the slot cached, and a cached archive is returned whatever mode is
        // asked for. Without the clear the stream round would get the image of the round before.
        fileClearArchiveSlot(slot);
    }
}

TEST_F(FileArchiveTest, ABigEndianHeaderIsSwappedOnceOnly)
{
    root.write("be.narc", sampleArchive(Order::Big));
    uint32_t h = fileOpenArchive("be.narc", 0, true);
    ASSERT_NE(h, kArchiveHandleNone);
    ArchiveSlot* slot = fileGetArchiveSlot(h);
    EXPECT_TRUE(slot->flags & kArchiveHeaderParsed);
    // The file holds 0xFF, 0xFE at offset 4; after the swap in place the pair is reversed.
    EXPECT_EQ(slot->image[4], 0xFE);  // now little-endian in memory
    // The parsed flag makes a second call harmless. Swapping again would turn the header back into
    // big-endian numbers.
    EXPECT_TRUE(fileParseArchiveHeader(slot));
    EXPECT_EQ(fileOpenArchive("be.narc", 0, true), h);
    // The table holds a start and an end for each member, so entry 1 is the end of member 0, which
    // is 64 bytes long.
    EXPECT_EQ(slot->memberTable[1], 64u);
    EXPECT_EQ(loadAll(h)[2], patternBytes(13, 2));
}

TEST_F(FileArchiveTest, AnArchiveWithoutMembersOpensAndOtherFilesDoNot)
{
    // No members is a valid archive: it opens with a count of 0, and a read of index 0 gives null.
    root.write("empty.narc", Formats::NarcWriter().build(Order::Big));
    root.write("plain.bin", patternBytes(200, 4));
    root.write("zero.bin", {});
    for (bool preload : {true, false}) {
        uint32_t h = fileOpenArchive("empty.narc", 0, preload);
        ASSERT_NE(h, kArchiveHandleNone);
        EXPECT_EQ(fileGetArchiveSlot(h)->memberCount, 0);
        EXPECT_EQ(fileReadArchiveEntry(h, 0), nullptr);
        fileClearArchiveSlot(fileGetArchiveSlot(h));
        EXPECT_EQ(fileOpenArchive("plain.bin", 0, preload), kArchiveHandleNone);
        EXPECT_EQ(fileOpenArchive("zero.bin", 0, preload), kArchiveHandleNone);
    }
    // Refused opens leave no slot behind.
    for (const ArchiveSlot& slot : fileArchiveSlots) EXPECT_EQ(slot.handle, 0u);
}

struct DefectCase {
    Formats::NarcDefect defect;
    bool opens;        // the header is still readable
    int badMember;     // the member that must read as nothing (-1: none)
};

TEST_F(FileArchiveTest, BrokenArchivesAreRefusedOrTheirBrokenMembersReadAsNothing)
{
    using D = Formats::NarcDefect;
    // Damage to the header or its tables refuses the whole archive. Damage to one member's offsets
    // or data costs only that member.
    const std::vector<DefectCase> cases = {
        {D::BadMagic, false, -1},     {D::BadVersion, false, -1},   {D::BadChunkMagic, false, -1},
        {D::ShortHeader, false, -1},  {D::TruncatedTable, false, -1}, {D::HugeCount, false, -1},
        {D::HugeNameChunk, false, -1}, {D::MemberPastEnd, true, 4},  {D::EndBeforeStart, true, 0},
        {D::OffsetOverflow, true, 0}, {D::TruncatedData, true, 4},
    };
    // Makes a defect added to the writer fail here until it gets a row of its own.
    ASSERT_EQ(cases.size(), Formats::narcAllDefects().size());
    for (const DefectCase& c : cases) {
        for (Order order : {Order::Little, Order::Big}) {
            for (bool preload : {true, false}) {
                SCOPED_TRACE(std::string(Formats::narcDefectName(c.defect)) + (order == Order::Big ? " BE" : " LE") +
                             (preload ? " image" : " stream"));
                Bytes archive = sampleArchive(order);
                Formats::narcCorrupt(archive, c.defect);
                root.write("bad.narc", archive);
                uint32_t h = fileOpenArchive("bad.narc", 0, preload);
                if (!c.opens) {
                    EXPECT_EQ(h, kArchiveHandleNone);
                    // A refused open left no slot, so there is nothing to clear before the next
                    // round.
                    continue;
                }
                ASSERT_NE(h, kArchiveHandleNone);
                // Both sizes start at 7 so that a zero afterwards must have been written by the
                // call.
                uint32_t size = 7, stored = 7;
                EXPECT_EQ(fileReadArchiveEntry(h, uint16_t(c.badMember)), nullptr);
                EXPECT_EQ(fileLoadArchiveEntry(h, uint16_t(c.badMember), &size), nullptr);
                EXPECT_EQ(size, 0u);
                EXPECT_EQ(fileQueueArchiveEntry(h, uint16_t(c.badMember), &stored), 0u);
                // The members that are whole still read.
                Owned other(fileReadArchiveEntry(h, 2));
                ASSERT_NE(other.p, nullptr);
                EXPECT_EQ(bytesOf(other.p, 13), patternBytes(13, 2));
                // Each round rewrites the same file name. A slot left cached would answer the next
                // open with the old archive.
                fileClearArchiveSlot(fileGetArchiveSlot(h));
            }
        }
    }
}

struct CompCase {
    const char* what;
    Bytes stored;
};

TEST_F(FileArchiveTest, PackedDataMustUnpackToExactlyItsStatedSize)
{
    const Bytes text = patternBytes(1000, 9);
    Bytes good = Formats::packComp(text);
    // Rewrites the size word at bytes 4 to 7, lowest byte first. The unpacked size sits in its
    // upper 24 bits: 1001 is 0x3E9, so the bytes become 0, 0xE9, 0x03, 0.
    auto withSize = [&](uint32_t unpacked) {
        Bytes b = good;
        uint32_t word = unpacked << 8;
        for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(word >> (8 * i));
        return b;
    };
    Bytes cut(good.begin(), good.end() - 9);
    Bytes flipped = good;
    // Byte 20 lies past the eight-byte header, so the damage is in the packed stream and the
    // stated size stays right.
    flipped[20] ^= 0x55;
    // The last two rows are written by hand: one states 16 bytes and ends after its header, the
    // other states 4 and follows with bytes that are no zlib stream.
    const std::vector<CompCase> bad = {
        {"states more", withSize(1001)},
        {"states less", withSize(999)},
        {"stream cut short", cut},
        {"stream damaged", flipped},
        {"no packed bytes", Bytes{'C', 'O', 'M', 'P', 0, 0x10, 0, 0}},
        {"not zlib", Bytes{'C', 'O', 'M', 'P', 0, 4, 0, 0, 1, 2, 3, 4}},
    };
    Formats::NarcWriter writer;
    writer.addStored(good);
    for (const CompCase& c : bad) writer.addStored(c.stored);
    root.write("comp.narc", writer.build(Order::Big));
    root.write("good.bin", good);

    uint32_t size = 0;
    Owned file(fileLoadFile("good.bin", 0, &size));
    ASSERT_NE(file.p, nullptr);
    EXPECT_EQ(size, 1000u);
    EXPECT_EQ(bytesOf(file.p, 1000), text);
    // The low byte of the size word is passed on, not read.
    root.write("low.bin", Formats::packComp(text, 0xA7));
    Owned low(fileLoadFile("low.bin", 0, &size));
    ASSERT_NE(low.p, nullptr);
    EXPECT_EQ(bytesOf(low.p, 1000), text);
    // fileReadAll hands out the stored bytes.
    Owned raw(fileReadAll("good.bin", 0));
    // The raw read returns the file as stored, header included.
    EXPECT_EQ(bytesOf(raw.p, good.size()), good);

    for (bool preload : {true, false}) {
        uint32_t h = fileOpenArchive("comp.narc", 0, preload);
        ASSERT_NE(h, kArchiveHandleNone);
        Owned first(fileLoadArchiveEntry(h, 0, &size));
        ASSERT_NE(first.p, nullptr);
        EXPECT_EQ(bytesOf(first.p, 1000), text);
        for (size_t i = 0; i < bad.size(); ++i) {
            size = 5;
            // Bad blocks start at member 1, since member 0 is the good one. Each is tried as a
            // member and again as a file, so both ways of loading have to refuse it.
            EXPECT_EQ(fileLoadArchiveEntry(h, uint16_t(i + 1), &size), nullptr) << bad[i].what;
            EXPECT_EQ(size, 0u) << bad[i].what;
            root.write("bad.bin", bad[i].stored);
            EXPECT_EQ(fileLoadFile("bad.bin", 0, &size), nullptr) << bad[i].what;
        }
        fileClearArchiveSlot(fileGetArchiveSlot(h));
    }
}

TEST_F(FileArchiveTest, NamesThatShareAHashKeepSlotsOfTheirOwn)
{
    const char* first = "internet/greeting/pack_def/greeting_04_bc3.dat";
    const char* second = "vost/text/network/networkpop_F0Japanese.narc";
    // The test has a point only while these two names collide, so this is checked before anything
    // else.
    ASSERT_EQ(fileNameHash(first), fileNameHash(second));
    Formats::NarcWriter a, b;
    a.add(patternBytes(40, 11));
    b.add(patternBytes(40, 12));
    root.write(first, a.build());
    root.write(second, b.build(Order::Big));

    uint32_t ha = fileOpenArchive(first, 0, true);
    uint32_t hb = fileOpenArchive(second, 0, false);
    ASSERT_NE(ha, kArchiveHandleNone);
    ASSERT_NE(hb, kArchiveHandleNone);
    EXPECT_EQ(ha, 0x80C6F700u);
    // Both handles carry the hash 0xC6F7 and differ only in the slot byte.
    EXPECT_EQ(hb, 0x80C6F701u);
    Owned ma(fileReadArchiveEntry(ha, 0)), mb(fileReadArchiveEntry(hb, 0));
    EXPECT_EQ(bytesOf(ma.p, 40), patternBytes(40, 11));
    EXPECT_EQ(bytesOf(mb.p, 40), patternBytes(40, 12));
    // The hash alone would lead to the first archive; opening again has to compare the whole path
    // to find the second.
    EXPECT_EQ(fileOpenArchive(second, 0, false), hb);
}

TEST_F(FileArchiveTest, AStaleHandleIsRefusedByEveryOperation)
{
    root.write("one.narc", sampleArchive(Order::Little));
    root.write("two.narc", sampleArchive(Order::Little));
    uint32_t old = fileOpenArchive("one.narc", 0, true);
    fileCloseArchive(old);
    // Clearing frees the slot and the next open takes it again. The old handle then has the right
    // index but the wrong hash, and that is how it is told apart.
    fileClearArchiveSlot(fileGetArchiveSlot(old));
    uint32_t fresh = fileOpenArchive("two.narc", 0, true);
    ASSERT_EQ(fresh & 0xFF, old & 0xFF);
    uint32_t size = 1;
    EXPECT_EQ(fileGetArchiveSlot(old), nullptr);
    EXPECT_EQ(fileReadArchiveEntry(old, 0), nullptr);
    EXPECT_EQ(fileLoadArchiveEntry(old, 0, &size), nullptr);
    EXPECT_EQ(fileQueueArchiveEntry(old, 0, &size), 0u);
    EXPECT_FALSE(fileIsArchiveBusy(old));
    // Closing through the old handle must not take the reference of the archive that now lives in
    // the slot.
    fileCloseArchive(old);
    EXPECT_EQ(fileGetArchiveSlot(fresh)->refCount, 1);
}

std::string numberedName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "a%d.narc", i);
    return name;
}

// Fill all 80 slots with cached image archives, then shape their scores.
class EvictionTest : public FileArchiveTest {
protected:
    void SetUp() override
    {
        FileArchiveTest::SetUp();
        Formats::NarcWriter w;
        w.add(patternBytes(16, 1));
        Bytes archive = w.build();
        // Writes 81 files for 80 slots; the last, a80.narc, stays closed until a test needs an
        // archive that fits only after an eviction.
        for (int i = 0; i <= kArchiveSlotCount; ++i) root.write(numberedName(i), archive);
        for (int i = 0; i < kArchiveSlotCount; ++i) {
            uint32_t h = fileOpenArchive(numberedName(i).c_str(), 0, true);
            // Slots are taken in order, so slot i holds archive i. The tests below rely on this.
            ASSERT_EQ(h & 0xFF, uint32_t(i));
            // Closed at once: an archive with a reference could not be evicted.
            fileCloseArchive(h);
            // Fixed times replace the real ones so that scores do not depend on the speed of the
            // run. A test then lowers the slots it wants evicted.
            fileArchiveSlots[i].lastOpenMs = 1000000 + i;
        }
    }
    // Slot that the 81st archive lands in.
    int openExtra(bool preload = true)
    {
        uint32_t h = fileOpenArchive("a80.narc", 0, preload);
        return h == kArchiveHandleNone ? -1 : int(h & 0xFF);
    }
};

TEST_F(EvictionTest, TheLowestScoreGoesFirstAndEachOpenWeighsTenSeconds)
{
    // Slot 7 was opened once, slightly later than slot 3, which was opened often.
    fileArchiveSlots[3].lastOpenMs = 1000;
    // The score is the last open time plus 10000 for each open. Slot 3 gets 1000 + 50000 = 51000
    // and slot 7 gets 2000 + 10000 = 12000, so slot 7 goes although it was opened later.
    fileArchiveSlots[3].flags = (fileArchiveSlots[3].flags & ~kArchiveOpenCountMask) | 5;
    fileArchiveSlots[7].lastOpenMs = 2000;
    EXPECT_EQ(fileEvictCandidate(), &fileArchiveSlots[7]);
    EXPECT_EQ(openExtra(), 7);
    EXPECT_EQ(fileArchiveSlots[3].path, std::string("a3.narc"));
}

TEST_F(EvictionTest, EqualScoresEvictTheLaterSlot)
{
    fileArchiveSlots[10].lastOpenMs = 5;
    // Both slots score 5 + 10000 = 10005, and the tie goes to the higher index.
    fileArchiveSlots[20].lastOpenMs = 5;
    EXPECT_EQ(openExtra(false), 20);
}

TEST_F(EvictionTest, OpenLockedAndStreamSlotsAreNeverEvicted)
{
    fileArchiveSlots[0].lastOpenMs = 1;
    fileArchiveSlots[0].refCount = 1;
    fileArchiveSlots[1].lastOpenMs = 1;
    fileArchiveSlots[1].flags |= kArchiveLocked;
    fileArchiveSlots[2].lastOpenMs = 2;
    // Slots 0 and 1 have the lower scores, but a reference holds the first and the lock the
    // second, so slot 2 is next.
    EXPECT_EQ(openExtra(), 2);

    for (ArchiveSlot& slot : fileArchiveSlots) slot.refCount = 1;
    EXPECT_EQ(fileEvictCandidate(), nullptr);
    // a2.narc lost its slot to the extra archive above, so it is no cache hit and needs a slot.
    // With every slot referenced, both ways of opening give up.
    EXPECT_EQ(fileOpenArchive("a2.narc", 0, true), kArchiveHandleNone);
    EXPECT_EQ(fileLoadArchiveAsync("a2.narc", 0, false, false), kArchiveHandleNone);
}

// Takes heap 1 until its largest free block is below `room` bytes, and gives it back.
struct HeapOneFiller {
    explicit HeapOneFiller(uint64_t room)
    {
        // Each pass fills the largest free block except for half the room. With a room of 128, a
        // free block of 1000 bytes gives up 936 and keeps about 64, too little to count again.
        for (uint64_t largest = memLargestFree(1); largest >= room; largest = memLargestFree(1)) {
            // A remainder of about half the room stays behind the filler, too small to hold it.
            void* p = memAlloc(static_cast<size_t>(largest - room / 2), 1, 4, 0);
            // A refused allocation ends the filling early, so the test checks the largest free
            // block itself before relying on it.
            if (!p) break;
            blocks.push_back(p);
        }
    }
    ~HeapOneFiller()
    {
        for (void* p : blocks) memFree(p);
    }
    std::vector<void*> blocks;
};

TEST_F(FileArchiveTest, APreloadWithHeapOneFullEvictsByScoreUntilItFits)
{
    Formats::NarcWriter small;
    small.add(patternBytes(200, 1));
    Formats::NarcWriter large;
    large.add(patternBytes(64 * 1024, 2));
    root.write("often.narc", small.build());
    root.write("once.narc", large.build());
    root.write("new.narc", small.build());

    // "often" was opened five times, "once" a single time slightly later: each open weighs
    // ten seconds, so "once" has the lower score.
    const uint32_t often = fileOpenArchive("often.narc", 0, true);
    const uint32_t once = fileOpenArchive("once.narc", 0, true);
    ASSERT_NE(often, kArchiveHandleNone);
    ASSERT_NE(once, kArchiveHandleNone);
    fileCloseArchive(often);
    fileCloseArchive(once);
    ArchiveSlot* oftenSlot = fileGetArchiveSlot(often);
    oftenSlot->lastOpenMs = 1000;
    // Sets the open count in the flags to 5: the score is 1000 + 50000 = 51000, against 2000 +
    // 10000 = 12000 for the other archive.
    oftenSlot->flags = (oftenSlot->flags & ~kArchiveOpenCountMask) | 5;
    fileGetArchiveSlot(once)->lastOpenMs = 2000;

    {
        // Not even the new archive's stream object fits any more.
        HeapOneFiller filler(128);
        ASSERT_LT(memLargestFree(1), 128u);
        // The heap has no room while plenty of slots are free, so it is the failed allocation that
        // triggers the eviction here.
        const uint32_t added = fileOpenArchive("new.narc", 0, true);
        ASSERT_NE(added, kArchiveHandleNone);
        EXPECT_NE(fileGetArchiveSlot(added)->image, nullptr);
        // Evicting the 64 KiB archive made room; the often-opened one is still cached.
        EXPECT_EQ(fileGetArchiveSlot(once), nullptr);
        EXPECT_EQ(fileGetArchiveSlot(often), oftenSlot);
        EXPECT_NE(oftenSlot->image, nullptr);
    }
}

TEST_F(FileArchiveTest, AWholeFileReadOfAnArchiveKeepsItBusyUntilDelivered)
{
    root.write("busy.narc", sampleArchive(Order::Little));
    const uint32_t h = fileOpenArchive("busy.narc", 0, true);
    ASSERT_NE(h, kArchiveHandleNone);
    EXPECT_FALSE(fileIsArchiveBusy(h));
    void* bytes = nullptr;
    // This read is independent of the archive's own image, yet it counts against the archive
    // because both go by the same file name.
    ASSERT_TRUE(fileReadFileAsync("busy.narc", &bytes, nullptr));
    EXPECT_TRUE(fileIsArchiveBusy(h));
    // Closing waits for the read to be delivered.
    fileCloseArchive(h);
    // The pointer is taken over only now: delivery fills it, and that happened inside the close.
    // Earlier it would still have been null.
    Owned owned(bytes);
    EXPECT_FALSE(fileIsArchiveBusy(h));
    EXPECT_NE(bytes, nullptr);
    EXPECT_EQ(fileGetArchiveSlot(h)->refCount, 0);
}

TEST_F(FileArchiveTest, AsynchronousLoadArrivesThroughThePump)
{
    root.write("async.narc", sampleArchive(Order::Big));
    // The third argument, when true, loads without taking a reference; the fourth locks the slot
    // against eviction. The handle is valid at once, long before the data is there.
    uint32_t h = fileLoadArchiveAsync("async.narc", 0, false, true);
    ASSERT_NE(h, kArchiveHandleNone);
    ArchiveSlot* slot = fileGetArchiveSlot(h);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(fileIsArchiveBusy(h));
    EXPECT_TRUE(slot->flags & kArchiveLoadPending);
    // No image until delivery: code that holds the handle has to wait for the busy state to end
    // before it reads members.
    EXPECT_EQ(slot->image, nullptr);
    EXPECT_TRUE(slot->flags & kArchiveLocked);
    EXPECT_EQ(slot->refCount, 1);
    ASSERT_TRUE(pumpUntil([&] { return !fileIsArchiveBusy(h); }));
    EXPECT_FALSE(slot->flags & kArchiveLoadPending);
    EXPECT_NE(slot->image, nullptr);
    EXPECT_EQ(loadAll(h)[3], patternBytes(5000, 3));
    // Now a cache hit.
    EXPECT_EQ(fileOpenArchive("async.narc", 0, false), h);
    EXPECT_EQ(slot->refCount, 2);
    fileCloseArchive(h);
    fileCloseArchive(h);
    // Locked: not a candidate even with no reference.
    EXPECT_EQ(fileEvictCandidate(), nullptr);
    // Without a reference the open count is left alone.
    EXPECT_EQ(fileLoadArchiveAsync("async.narc", 0, true, false), h);
    EXPECT_EQ(slot->refCount, 0);
}

TEST_F(FileArchiveTest, ClosingOrOpeningAnArchiveStillLoadingWaitsForIt)
{
    root.write("slow.narc", sampleArchive(Order::Little));
    uint32_t h = fileLoadArchiveAsync("slow.narc", 0, false, false);
    ASSERT_NE(h, kArchiveHandleNone);
    // The close comes before any pump. It has to deliver the load itself, so the slot ends up
    // idle, with its image and without a reference.
    fileCloseArchive(h);
    ArchiveSlot* slot = fileGetArchiveSlot(h);
    ASSERT_NE(slot, nullptr);
    EXPECT_FALSE(fileIsArchiveBusy(h));
    EXPECT_NE(slot->image, nullptr);
    EXPECT_EQ(slot->refCount, 0);

    root.write("slow2.narc", sampleArchive(Order::Little));
    uint32_t h2 = fileLoadArchiveAsync("slow2.narc", 0, true, false);
    // Asked for a stream, the open waits for the pending load and returns that image instead of
    // opening the file a second time.
    EXPECT_EQ(fileOpenArchive("slow2.narc", 0, false), h2);
    EXPECT_NE(fileGetArchiveSlot(h2)->image, nullptr);
    EXPECT_EQ(fileGetArchiveSlot(h2)->stream, nullptr);
    EXPECT_EQ(loadAll(h2).size(), 5u);
}

TEST_F(FileArchiveTest, AFailedAsynchronousLoadGivesBackWhatItClaimed)
{
    root.write("plain.bin", patternBytes(100, 5));
    // A missing file is noticed when the load starts, so the call fails at once and the slot it
    // had claimed is free again.
    EXPECT_EQ(fileLoadArchiveAsync("missing.narc", 0, false, true), kArchiveHandleNone);
    for (const ArchiveSlot& slot : fileArchiveSlots) EXPECT_EQ(slot.handle, 0u);
    // A plain file loads, is found not to be an archive and is dropped.
    uint32_t h = fileLoadArchiveAsync("plain.bin", 0, false, false);
    ASSERT_NE(h, kArchiveHandleNone);
    ASSERT_TRUE(pumpUntil([&] { return !fileIsArchiveBusy(h); }));
    EXPECT_EQ(fileGetArchiveSlot(h), nullptr);
    // Every request record is free again.
    std::vector<FileAsyncRequest*> taken;
    while (FileAsyncRequest* r = fileAllocRequest()) taken.push_back(r);
    // Draining the pool counts its free records; a record lost by one of the failed loads would
    // make the number too small.
    EXPECT_EQ(taken.size(), size_t(kFileRequestCount));
    for (FileAsyncRequest* r : taken) fileReleaseRequest(r);
}

// The completion callback is a plain function and cannot capture, so the order of delivery is
// gathered in a global that the test clears first.
std::vector<int> g_delivered;
void recordDelivery(FileAsyncRequest* r)
{
    g_delivered.push_back(r->index);
    // With a callback set, the buffer is the callback's to free.
    memFree(r->buffer);
}

TEST_F(FileArchiveTest, RequestsFinishedInOneFrameAreDeliveredInTheOrderMade)
{
    root.write("big.bin", patternBytes(4 << 20, 6));
    root.write("small.bin", patternBytes(10, 7));
    g_delivered.clear();
    FileAsyncRequest* requests[3];
    const char* names[3] = {"big.bin", "small.bin", "small.bin"};
    for (int i = 0; i < 3; ++i) {
        requests[i] = fileAllocRequest();
        ASSERT_NE(requests[i], nullptr);
        requests[i]->flags = kRequestKindFile;
        requests[i]->index = uint16_t(i);
        // The size has to match the file, since a read that comes up short delivers nothing. The 4
        // MiB file goes first so that the small ones are likely to finish before it.
        requests[i]->size = i == 0 ? (4u << 20) : 10u;
        requests[i]->onComplete = recordDelivery;
        ASSERT_TRUE(fileStartRequest(requests[i], names[i], 0));
    }
    // Waits for all three reads without delivering, so that one pump finds them finished together
    // and has to choose the order.
    for (FileAsyncRequest* r : requests) r->stream->waitAsync();
    filePumpRequests();
    EXPECT_EQ(g_delivered, (std::vector<int>{0, 1, 2}));
}

TEST_F(FileArchiveTest, TheRequestPoolHoldsSixteen)
{
    root.write("f.bin", patternBytes(10, 8));
    std::vector<FileAsyncRequest*> taken;
    while (FileAsyncRequest* r = fileAllocRequest()) taken.push_back(r);
    ASSERT_EQ(taken.size(), 16u);
    // A non-null marker; a call that clears the output can then be told from one that leaves it
    // alone.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(fileLoadFileAsync("f.bin", 0, &out, nullptr));
    root.write("a.narc", sampleArchive(Order::Little));
    EXPECT_EQ(fileLoadArchiveAsync("a.narc", 0, false, false), kArchiveHandleNone);
    // The archive load claims a slot as well as a record, and has to give the slot back when no
    // record is free.
    for (const ArchiveSlot& slot : fileArchiveSlots) EXPECT_EQ(slot.handle, 0u);
    // One record returned allows exactly one more allocation.
    fileReleaseRequest(taken.back());
    EXPECT_NE(fileAllocRequest(), nullptr);
    EXPECT_EQ(fileAllocRequest(), nullptr);
}

TEST_F(FileArchiveTest, AsynchronousFileReadsDeliverPlainAndPackedBytes)
{
    const Bytes text = patternBytes(3000, 10);
    root.write("plain.bin", text);
    root.write("packed.bin", Formats::packComp(text));
    Bytes broken = Formats::packComp(text);
    // Damages the packed stream and leaves the header readable, so the load starts normally and
    // fails only when it is unpacked.
    broken[broken.size() / 2] ^= 0xFF;
    root.write("broken.bin", broken);

    void* plain = reinterpret_cast<void*>(1);
    void* packed = nullptr;
    void* bad = nullptr;
    uint32_t plainSize = 0, packedSize = 0, badSize = 0;
    ASSERT_TRUE(fileLoadFileAsync("plain.bin", 0, &plain, &plainSize));
    ASSERT_TRUE(fileLoadFileAsync("packed.bin", 0, &packed, &packedSize));
    ASSERT_TRUE(fileLoadFileAsync("broken.bin", 0, &bad, &badSize));
    // The marker is replaced with null at once; a plain file's buffer is handed over only on
    // delivery.
    EXPECT_EQ(plain, nullptr);
    EXPECT_EQ(plainSize, 3000u);
    EXPECT_NE(packed, nullptr);  // handed out at once, filled on delivery
    EXPECT_EQ(packedSize, 3000u);
    // The key of a whole-file request is the top bit plus the name hash, which lets a caller wait
    // for a file by its name.
    const uint32_t plainKey = 0x80000000u + fileNameHash("plain.bin");
    fileWaitRequest(plainKey);
    fileWaitRequest(0x80000000u + fileNameHash("packed.bin"));
    fileWaitRequest(0x80000000u + fileNameHash("broken.bin"));
    // Ownership is taken after the waits, because delivery may still change the pointers: the
    // broken file's ends as null.
    Owned a(plain), b(packed), c(bad);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(bytesOf(plain, 3000), text);
    EXPECT_EQ(bytesOf(packed, 3000), text);
    EXPECT_EQ(bad, nullptr);

    void* missing = reinterpret_cast<void*>(1);
    EXPECT_FALSE(fileLoadFileAsync("missing.bin", 0, &missing, nullptr));
    EXPECT_EQ(missing, nullptr);
}

TEST_F(FileArchiveTest, AsynchronousStoredReadsDeliverPackedFilesAsTheyAre)
{
    const Bytes text = patternBytes(3000, 12);
    const Bytes stored = Formats::packComp(text);
    // If packing left the bytes unchanged, the checks below could not tell a stored read from an
    // unpacked one.
    ASSERT_NE(stored, text);
    root.write("packed.bin", stored);
    root.write("plain.bin", text);

    void* packed = reinterpret_cast<void*>(1);
    void* plain = nullptr;
    uint32_t packedSize = 0, plainSize = 0;
    // Unlike fileLoadFileAsync, this reports the stored size of a packed file and leaves the
    // unpacking to the caller.
    ASSERT_TRUE(fileReadFileAsync("packed.bin", &packed, &packedSize));
    ASSERT_TRUE(fileReadFileAsync("plain.bin", &plain, &plainSize));
    // Nothing is handed out before delivery, packed or not.
    EXPECT_EQ(packed, nullptr);
    EXPECT_EQ(packedSize, uint32_t(stored.size()));
    EXPECT_EQ(plainSize, 3000u);
    fileWaitRequest(0x80000000u + fileNameHash("packed.bin"));
    fileWaitRequest(0x80000000u + fileNameHash("plain.bin"));
    Owned a(packed), b(plain);
    ASSERT_NE(packed, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(bytesOf(packed, uint32_t(stored.size())), stored);
    EXPECT_EQ(bytesOf(plain, 3000), text);

    void* missing = reinterpret_cast<void*>(1);
    EXPECT_FALSE(fileReadFileAsync("missing.bin", &missing, nullptr));
    EXPECT_EQ(missing, nullptr);
}

TEST_F(FileArchiveTest, AShortAsynchronousReadDeliversNothing)
{
    root.write("f.bin", patternBytes(100, 11));
    void* out = reinterpret_cast<void*>(1);
    FileAsyncRequest* r = fileAllocRequest();
    r->flags = kRequestKindFile;
    // Asks for 150 bytes of a 100-byte file. The request still starts, as the shortage shows only
    // once the read ends.
    r->size = 150;
    r->destination = &out;
    // Any number serves as a key as long as the wait below uses the same one.
    r->key = 77;
    ASSERT_TRUE(fileStartRequest(r, "f.bin", 0));
    fileWaitRequest(77);
    EXPECT_EQ(out, nullptr);
}

// Start-up preloads archives and plain files alike; an archive that arrives damaged is named
// once as it arrives, a plain file (which only warms the file system) is not.
TEST_F(FileArchiveTest, ADamagedArchivePreloadedAtStartUpIsNamedOnce)
{
    int refusedCount = 0;
    for (Formats::NarcDefect defect : Formats::narcAllDefects()) {
        SCOPED_TRACE(Formats::narcDefectName(defect));
        std::vector<uint8_t> bytes = sampleArchive(Order::Little);
        Formats::narcCorrupt(bytes, defect);
        root.write("common/icons.narc", bytes);
        root.write("chain_seed/drop3.dat", patternBytes(64, 3));
        // Clears what has been reported, since the same file name must be named afresh for each
        // defect.
        assetReportReset();
        testing::internal::CaptureStderr();
        uint32_t handles[2] = {fileLoadArchiveAsync("common/icons.narc", 0, true, false),
                               fileLoadArchiveAsync("chain_seed/drop3.dat", 0, true, false)};
        ASSERT_TRUE(pumpUntil([&] { return !fileIsArchiveBusy(handles[0]) && !fileIsArchiveBusy(handles[1]); }));
        const std::string err = testing::internal::GetCapturedStderr();
        // Noted before the cleanup, after which no handle would find its slot.
        const bool refused = fileGetArchiveSlot(handles[0]) == nullptr;
        // A slot that survived would be a cache hit in the next round, and the newly damaged file
        // would never be read.
        for (uint32_t h : handles)
            if (fileGetArchiveSlot(h)) fileClearArchiveSlot(fileGetArchiveSlot(h));
        EXPECT_EQ(err.find("drop3.dat"), std::string::npos) << err;
        // A defect of the header itself is always seen; others may be left to the member reads.
        const bool inTheHeader = defect == Formats::NarcDefect::BadMagic || defect == Formats::NarcDefect::BadVersion ||
                                 defect == Formats::NarcDefect::ShortHeader || defect == Formats::NarcDefect::TruncatedTable;
        EXPECT_TRUE(refused || !inTheHeader);
        if (!refused) continue;
        ++refusedCount;
        EXPECT_NE(err.find("\"common/icons.narc\": is not an archive the game reads"), std::string::npos) << err;
        // One newline means one line of output: the archive is named once and nothing else is
        // reported.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // The four header defects have to be refused. Without this bound the loop could skip its
    // checks in every round and still pass.
    EXPECT_GE(refusedCount, 4);
}

TEST_F(FileArchiveTest, TwoMemberReadsOfOneStreamedArchiveKeepTheirOwnOffsets)
{
    Formats::NarcWriter w;
    // The 2 MiB member is still likely to be in flight when the next reads start on the same
    // stream, which would show if they shared one file position.
    w.add(patternBytes(2 << 20, 12));
    w.add(patternBytes(300, 13));
    w.add(patternBytes(5000, 14), true);
    root.write("s.narc", w.build(Order::Big));
    uint32_t h = fileOpenArchive("s.narc", 0, false);
    ASSERT_NE(h, kArchiveHandleNone);
    void* out[3] = {};
    for (uint16_t i = 0; i < 3; ++i) {
        FileAsyncRequest* r = fileAllocRequest();
        r->flags = kRequestKindMember;
        r->archiveHandle = h;
        r->index = i;
        // The name hash goes in the upper half and the member index in the lower, so the three
        // requests have keys of their own.
        r->key = (uint32_t(fileNameHash("s.narc")) << 16) | i;
        r->size = 0;
        // Fills in the stored size, which is the number of bytes to read. The packed member
        // therefore arrives packed, as the last comparison shows.
        fileQueueArchiveEntry(h, i, &r->size);
        r->destination = &out[i];
        // No path is passed: a member request finds its data through the archive handle.
        ASSERT_TRUE(fileStartRequest(r, nullptr, 2));
    }
    EXPECT_TRUE(fileIsArchiveBusy(h));
    ASSERT_TRUE(pumpUntil([&] { return !fileIsArchiveBusy(h); }));
    Owned a(out[0]), b(out[1]), c(out[2]);
    EXPECT_EQ(bytesOf(out[0], 2 << 20), patternBytes(2 << 20, 12));
    EXPECT_EQ(bytesOf(out[1], 300), patternBytes(300, 13));
    EXPECT_EQ(0, std::memcmp(out[2], "COMP", 4));
    // A request for a member past the table does not start and is given back.
    FileAsyncRequest* r = fileAllocRequest();
    r->flags = kRequestKindMember;
    r->archiveHandle = h;
    r->index = 9;
    EXPECT_FALSE(fileStartRequest(r, nullptr, 2));
    // Flags of 0 mark a free record. The failed start has already returned it, so the caller must
    // not release it again.
    EXPECT_EQ(r->flags, 0);
}

TEST_F(FileArchiveTest, OverlongNamesAreRefused)
{
    std::string longName(300, 'x');
    uint32_t size = 0;
    void* out = nullptr;
    // Opening, background loading, plain loading and the existence check each take a path of their
    // own, so each is tried with the 300-character name.
    EXPECT_EQ(fileOpenArchive(longName.c_str(), 0, true), kArchiveHandleNone);
    EXPECT_EQ(fileOpenArchive(longName.c_str(), 0, false), kArchiveHandleNone);
    EXPECT_EQ(fileLoadArchiveAsync(longName.c_str(), 0, false, false), kArchiveHandleNone);
    EXPECT_EQ(fileLoadFile(longName.c_str(), 0, &size), nullptr);
    EXPECT_FALSE(fileLoadFileAsync(longName.c_str(), 0, &out, &size));
    EXPECT_FALSE(fileExists(longName.c_str(), 2));
}

} // namespace

} // namespace file_archive_test
