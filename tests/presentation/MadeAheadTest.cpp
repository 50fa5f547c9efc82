// The store of textures and layouts a match scene makes ahead of its set-up: how much each
// call makes. A frame of the standing scene that made three items whatever their size took
// 40 ms with a 4 MB sheet among them; a call now takes steps while their bytes stay within
// its budget (a texture's device texture and its copy into texture memory are a step each),
// and a step bigger than the budget on a call of its own.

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

// Each case: the members' unpacked sizes, each queued as a texture (two steps of its size),
// the budget, and what each call finishes and counts, worked out by hand.
TEST_F(MadeAheadTest, ACallTakesStepsWhileTheirBytesStayWithinItsBudget)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> sizes;
        uint32_t budget;
        std::vector<int> made;
        std::vector<uint64_t> bytes;
    };
    const Case cases[] = {
        // 600 | 600 | 600 | 600+300 | 300 | 3072 alone | 3072 alone | 100+100+100+100.
        {"mixed", {600 * kKiB, 600 * kKiB, 300 * kKiB, 3072 * kKiB, 100 * kKiB, 100 * kKiB}, 1024 * kKiB,
         {0, 1, 0, 1, 1, 0, 1, 2},
         {600 * kKiB, 600 * kKiB, 600 * kKiB, 900 * kKiB, 300 * kKiB, 3072 * kKiB, 3072 * kKiB, 400 * kKiB}},
        // Exactly the budget fits: both steps of a texture on one call.
        {"exact fit", {512 * kKiB, 512 * kKiB, 512 * kKiB}, 1024 * kKiB, {1, 1, 1},
         {1024 * kKiB, 1024 * kKiB, 1024 * kKiB}},
        // Steps each bigger than the budget: one a call, never none.
        {"all big", {2048 * kKiB, 2048 * kKiB, 4096 * kKiB}, 1024 * kKiB, {0, 1, 0, 1, 0, 1},
         {2048 * kKiB, 2048 * kKiB, 2048 * kKiB, 2048 * kKiB, 4096 * kKiB, 4096 * kKiB}},
        // An empty member weighs nothing and goes with its neighbours.
        {"empty member", {900 * kKiB, 0, 100 * kKiB, 100 * kKiB}, 1024 * kKiB, {0, 2, 2},
         {900 * kKiB, 1000 * kKiB, 300 * kKiB}},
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

// A layout project is one step of its layout and picture pack together; a member or
// archive that is not there weighs nothing.
TEST_F(MadeAheadTest, AProjectWeighsItsLayoutAndItsPackAndAMissingOneNothing)
{
    writeArchive({100 * kKiB, 700 * kKiB, 400 * kKiB});
    store.queueProject(kArchive, 0, 1);   // 800 KiB in one step
    store.queueTexture(kArchive, 2);      // 400 KiB a step: past a 1 MiB budget beside the project
    store.queueTexture(kArchive, 9);      // no such member
    store.queueTexture("test/none.narc", 0);
    std::vector<uint64_t> bytes;
    EXPECT_EQ(callsUntilDone(1024 * kKiB, &bytes), (std::vector<int>{1, 3}));
    EXPECT_EQ(bytes, (std::vector<uint64_t>{800 * kKiB, 800 * kKiB}));
}

// A texture begun on a call that could not finish it keeps its archive open until it is
// finished or the store lets go: nothing is left open after the release.
TEST_F(MadeAheadTest, ATextureBegunAndNotFinishedLetsItsArchiveGoWithTheStore)
{
    writeArchive({800 * kKiB, 800 * kKiB});
    store.queueTexture(kArchive, 0);
    store.queueTexture(kArchive, 1);
    store.makeQueued(1024 * kKiB);
    ASSERT_EQ(store.lastSteps(), 1);
    ASSERT_EQ(store.lastMade(), 0);
    ASSERT_EQ(store.queued(), 2);
    EXPECT_GT(archiveReferences(), 0);
    store.release();
    EXPECT_EQ(archiveReferences(), 0);
    EXPECT_EQ(store.queued(), 0);
}

} // namespace

} // namespace made_ahead_test
