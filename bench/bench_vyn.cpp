// The platform library's per-frame step and a backup save as the main thread sees them:
// neither may wait on the disk.

#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>

namespace {

std::string benchFolder()
{
    // mkdtemp writes the folder's real name over the six X's, so the pattern must be a writable
    // array and not a string literal.
    char pattern[] = "/tmp/tumbalo-vyn-bench-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    return pattern;
}

void removeFolder(const std::string& dir)
{
    // The library is shut down before its folder is taken away. FTW_DEPTH then visits the contents
    // before their folder, since remove fails on a folder that still holds files, and FTW_PHYS
    // keeps the walk from following symbolic links.
    vynShutdown();
    nftw(dir.c_str(), [](const char* path, const struct stat*, int, FTW*) { return std::remove(path); }, 8,
         FTW_DEPTH | FTW_PHYS);
}

void BM_CoreExecute(benchmark::State& state)
{
    std::string dir = benchFolder();
    VynTest::reset(dir.c_str());
    for (auto _ : state) {
        Core_execute();
        benchmark::DoNotOptimize(Input_isOnNow(kVynInputTest));
    }
    removeFolder(dir);
}
BENCHMARK(BM_CoreExecute);

void BM_BackupSaveRecord(benchmark::State& state)
{
    std::string dir = benchFolder();
    VynTest::reset(dir.c_str());
    static uint8_t counters[60];
    // All four records share one 60-byte buffer; only record 2 is saved.
    VynBackupRecordEntry table[4] = {{counters, 60}, {counters, 60}, {counters, 60}, {counters, 60}};
    Backup_setupRecords(table, 4);
    for (auto _ : state) {
        // Each pass saves content that differs from the last by one byte, which wraps from 255 to
        // 0.
        ++counters[8];
        Backup_saveRecord(2);
    }
    removeFolder(dir);
}
BENCHMARK(BM_BackupSaveRecord);

} // namespace

BENCHMARK_MAIN();
