// The store of textures and layouts a match scene makes ahead of its set-up: how much each
// call makes. A frame of the standing scene that made three items whatever their size took
// 40 ms with a 4 MB sheet among them; a call now makes items while their bytes stay within
// its budget, and one bigger than the budget on a call of its own.

#include "support/TempAssetRoot.h"

#include "formats/NarcWriter.h"
#include "presentation/MadeAhead.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace made_ahead_test {

namespace {

using Nubi::P2P::MadeAhead;

constexpr uint32_t kKiB = 1024;
constexpr const char* kArchive = "test/made_ahead.narc";

class MadeAheadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fileSystemInit();
        resDatSystemInit();
    }
    void TearDown() override
    {
        store.release();
        resDatSystemTerm();
        fileSystemTerm();
    }

    // An archive whose members unpack to the given sizes; each is stored packed, so that what
    // the archive stores is far smaller than what a member makes.
    void writeArchive(const std::vector<uint32_t>& sizes)
    {
        Formats::NarcWriter narc;
        for (size_t i = 0; i < sizes.size(); ++i)
            narc.add(std::vector<uint8_t>(sizes[i], static_cast<uint8_t>(i + 1)), sizes[i] != 0);
        root.write(kArchive, narc.build());
    }

    // The items each call made until nothing was left (at most 50 calls).
    std::vector<int> callsUntilDone(uint32_t budget, std::vector<uint64_t>* bytes = nullptr)
    {
        std::vector<int> made;
        for (int call = 0; call < 50 && store.queued() > 0; ++call) {
            store.makeQueued(budget);
            made.push_back(store.lastMade());
            if (bytes) bytes->push_back(store.lastBytes());
        }
        return made;
    }

    // References held on the test archive's slot (0 when it is not open).
    static int archiveReferences()
    {
        for (const ArchiveSlot& slot : fileArchiveSlots)
            if (slot.handle != 0 && std::strstr(slot.path, kArchive)) return slot.refCount;
        return 0;
    }

    TempAssetRoot root;
    MadeAhead store;
};

// Each case: the members' unpacked sizes, what is queued (texture members), the budget, and
// the items each call makes, worked out by hand.
TEST_F(MadeAheadTest, ACallMakesItemsWhileTheirBytesStayWithinItsBudget)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> sizes;
        uint32_t budget;
        std::vector<int> made;
        std::vector<uint64_t> bytes;
    };
    const Case cases[] = {
        // 600 + 600 passes 1024; 600 + 300 does not; 3 MB is made alone; the two small
        // ones share the last call.
        {"mixed", {600 * kKiB, 600 * kKiB, 300 * kKiB, 3072 * kKiB, 100 * kKiB, 100 * kKiB}, 1024 * kKiB,
         {1, 2, 1, 2},
         {600 * kKiB, 900 * kKiB, 3072 * kKiB, 200 * kKiB}},
        // Exactly the budget fits.
        {"exact fit", {512 * kKiB, 512 * kKiB, 512 * kKiB}, 1024 * kKiB, {2, 1}, {1024 * kKiB, 512 * kKiB}},
        // Items each bigger than the budget: one a call, never none.
        {"all big", {2048 * kKiB, 2048 * kKiB, 4096 * kKiB}, 1024 * kKiB, {1, 1, 1},
         {2048 * kKiB, 2048 * kKiB, 4096 * kKiB}},
        // An empty member weighs nothing and goes with its neighbours.
        {"empty member", {900 * kKiB, 0, 100 * kKiB, 100 * kKiB}, 1024 * kKiB, {3, 1}, {1000 * kKiB, 100 * kKiB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.release();
        writeArchive(c.sizes);
        for (size_t i = 0; i < c.sizes.size(); ++i) store.queueTexture(kArchive, static_cast<int>(i));
        std::vector<uint64_t> bytes;
        EXPECT_EQ(callsUntilDone(c.budget, &bytes), c.made);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(store.queued(), 0);
        store.release();
        fileSystemTerm();
        fileSystemInit();
    }
}

// A layout project weighs its layout and its picture pack together; a member or archive that
// is not there weighs nothing.
TEST_F(MadeAheadTest, AProjectWeighsItsLayoutAndItsPackAndAMissingOneNothing)
{
    writeArchive({100 * kKiB, 700 * kKiB, 400 * kKiB});
    store.queueProject(kArchive, 0, 1);   // 800 KiB
    store.queueTexture(kArchive, 2);      // 400 KiB: past a 1 MiB budget beside the project
    store.queueTexture(kArchive, 9);      // no such member
    store.queueTexture("test/none.narc", 0);
    std::vector<uint64_t> bytes;
    EXPECT_EQ(callsUntilDone(1024 * kKiB, &bytes), (std::vector<int>{1, 3}));
    EXPECT_EQ(bytes, (std::vector<uint64_t>{800 * kKiB, 400 * kKiB}));
}

// An item weighed for a call that could not take it keeps its archive open until it is made
// or the store lets go: nothing is left open after the release.
TEST_F(MadeAheadTest, AnItemWeighedAndNotMadeLetsItsArchiveGoWithTheStore)
{
    writeArchive({800 * kKiB, 800 * kKiB});
    store.queueTexture(kArchive, 0);
    store.queueTexture(kArchive, 1);
    store.makeQueued(1024 * kKiB);
    ASSERT_EQ(store.lastMade(), 1);
    ASSERT_EQ(store.queued(), 1);
    EXPECT_GT(archiveReferences(), 0);
    store.release();
    EXPECT_EQ(archiveReferences(), 0);
    EXPECT_EQ(store.queued(), 0);
}

} // namespace

} // namespace made_ahead_test
