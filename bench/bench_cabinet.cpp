// The cabinet's records and operator test mode as the main thread sees them: a counted play
// must not wait on the disk (its save is copied, a writer thread stores it), and a frame of
// the test mode is a few flag changes unless the operator changed something.
//
// Run in the build folder (build-bench/), where the asset root is; without it the test mode
// runs without its font and texts, which only makes redraws cheaper.

#include "online/ArcadePlayState.h"
#include "online/BackupRecords.h"
#include "cabinet/clVyn3TestMode.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "runtime/Input.h"
#include "runtime/TaskBase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <vector>

namespace {

std::string benchFolder()
{
    char pattern[] = "/tmp/tumbalo-cabinet-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    return std::string(pattern) + "/";
}

void removeFolder(const std::string& dir)
{
    vynShutdown();
    nftw(dir.c_str(), [](const char* path, const struct stat*, int, FTW*) { return std::remove(path); }, 8,
         FTW_DEPTH | FTW_PHYS);
}

// backupSaveRecords on the main thread; the counters report the 99th percentile (target:
// at most 1 ms).
void BM_BackupSaveRecords(benchmark::State& state)
{
    const std::string dir = benchFolder();
    VynTest::reset(dir.c_str());
    Backup_setupRecords(operatorBackupTable(), kOperatorBackupRecords);
    arcadePlayState.rule = 1;
    std::vector<double> micros;
    micros.reserve(1 << 20);
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        backupSaveRecords(true);
        const auto end = std::chrono::steady_clock::now();
        if (micros.size() < micros.capacity())
            micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
        state.counters["max_us"] = micros.back();
    }
    removeFolder(dir);
}
BENCHMARK(BM_BackupSaveRecords);

// One test-mode frame on the top page: every page hidden, the top page's input run. With an
// argument of 1 every frame also moves the cursor (a redraw). Target: at most 0.2 ms of CPU.
void BM_TestModeFrame(benchmark::State& state)
{
    const std::string dir = benchFolder();
    VynTest::reset(dir.c_str());
    Backup_setupRecords(operatorBackupTable(), kOperatorBackupRecords);
    taskSystemInit();
    clVyn3TestMode* mode = new clVyn3TestMode(nullptr);
    mode->update();
    ::Input::InputPlayerState& player = ::Input::inputPlayerStates[0];
    const bool moving = state.range(0) != 0;
    for (auto _ : state) {
        player.repeat = moving ? 0x80u : 0u;
        mode->update();
    }
    player.repeat = 0;
    taskSystemTerm();
    removeFolder(dir);
}
BENCHMARK(BM_TestModeFrame)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
