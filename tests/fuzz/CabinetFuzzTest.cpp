// Runs the fuzz entries of the cabinet settings parser and the backup-record decoder over
// seeds made by the game's own writers, mutated at random (a fixed seed, so a failure
// repeats). An entry traps when the reader breaks a promise; under the asan preset every
// out-of-bounds read fails the run too.

#include "support/CabinetFuzzTargets.h"
#include "support/FuzzMutate.h"

#include "platform/vyn/VynBackup.h"
#include "platform/vyn/VynSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cabinet_fuzz_test {

namespace {

using Bytes = std::vector<uint8_t>;

} // namespace

TEST(CabinetSettingsFuzz, SeedsAreTheDefaultFileAndEditsOfIt)
{
    const std::vector<Bytes> seeds = cabinetSettingsFuzzSeeds();
    ASSERT_GE(seeds.size(), 2u);
    // The first seed is the file the game writes: it reads back with no problem.
    std::vector<std::string> problems;
    Vyn::parseSettings(std::string(seeds[0].begin(), seeds[0].end()), problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    // The bad lines of the others are reported.
    problems.clear();
    Vyn::parseSettings(std::string(seeds.back().begin(), seeds.back().end()), problems);
    EXPECT_FALSE(problems.empty());
}

TEST(CabinetSettingsFuzz, MutatedSettingsNeverCrashTheParser)
{
    fuzzDrive(cabinetSettingsFuzzSeeds(), cabinetSettingsFuzzTestOneInput, 31001, 5000, 256);
}

TEST(BackupRecordFuzz, SeedsAreIntactRecords)
{
    for (const Bytes& seed : backupRecordFuzzSeeds()) {
        ASSERT_GE(seed.size(), Vyn::kRecordHeaderSize);
        EXPECT_EQ(Vyn::decodeRecord(seed.data(), seed.size(), seed.size() - Vyn::kRecordHeaderSize), Vyn::kRecordIntact);
        ASSERT_EQ(backupRecordFuzzTestOneInput(seed.data(), seed.size()), 0);
    }
}

TEST(BackupRecordFuzz, MutatedRecordsNeverCrashTheDecoder)
{
    fuzzDrive(backupRecordFuzzSeeds(), backupRecordFuzzTestOneInput, 31002, 5000, 16);
}

} // namespace cabinet_fuzz_test
