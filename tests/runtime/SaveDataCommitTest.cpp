// A saved value changed by a screen reaches the disk even when the save writer is busy at that
// moment and no save-data utility runs to try again.

#include "runtime/SaveDataCommit.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/SaveFile.h"

#include "support/ScopedCabinetFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(SaveDataCommit, ABusyWriterIsWaitedForWithoutTheUtility)
{
    ScopedCabinetFolder folder;
    playerTableClear();
    playerSaveCreate(77, u"Rec");
    PlayerSaveFile::storeAndFlush();
    SaveFileWriter* writer = PlayerSaveFile::writer();
    ASSERT_NE(writer, nullptr);
    writer->flush();
    const uint32_t storedBefore = writer->storedCount();

    // Another thread holds the writer's buffer, as the writer does while it stores.
    std::atomic<bool> holding{false};
    std::thread holder([&] {
        ASSERT_NE(writer->tryBegin(), nullptr);
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        writer->cancel();
    });
    while (!holding) std::this_thread::yield();
    playerTable.entries[0].game.noticeBits |= 1;
    saveDataCommit();
    holder.join();
    writer->flush();
    EXPECT_GT(writer->storedCount(), storedBefore) << "the change was stored";

    PlayerTableEntry read{};
    PlayerSaveFile::LoadReport report;
    ASSERT_TRUE(PlayerSaveFile::load(u"Rec", &read, &report));
    EXPECT_EQ(read.game.noticeBits & 1, 1u);
    PlayerSaveFile::shutdown();
    playerTableClear();
}
