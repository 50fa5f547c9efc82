// File layer speed: a cached archive open with every slot in use, a resource-record
// lookup among 2000 live records, and a 64 MiB archive load against a raw read.

#include "runtime/FileArchive.h"
#include "runtime/Memory.h"
#include "runtime/ResDat.h"

#include "formats/NarcWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A private working folder holding the asset root, for the whole run.
struct BenchRoot {
    // Making this folder the current directory is what lets the benchmarks open archives by names
    // relative to the asset root, so it has to happen before the first open.
    BenchRoot()
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tumbalo-bench-XXXXXX";
        folder = mkdtemp(pattern);
        std::filesystem::create_directories(folder + "/gameAsset/ps4/gameAsset");
        std::filesystem::current_path(folder);
    }
    ~BenchRoot() { std::filesystem::remove_all(folder); }
    void write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        Formats::writeFileBytesMakingFolders(folder + "/gameAsset/ps4/gameAsset/" + name, bytes);
    }
    std::string folder;
};

// The folder is made on the first call and removed when the program exits, so every benchmark
// shares one set of files.
BenchRoot& root()
{
    static BenchRoot r;
    return r;
}

std::string slotName(int i)
{
    char name[64];
    std::snprintf(name, sizeof name, "ui/layout/scene_%02d.narc", i);
    return name;
}

void BM_OpenArchiveCacheHit(benchmark::State& state)
{
    fileSystemInit();
    Formats::NarcWriter w;
    w.add(std::vector<uint8_t>(64, 1));
    const std::vector<uint8_t> archive = w.build();
    // These opens are not paired with closes, so the slots stay occupied while the loop below
    // opens and closes the last one.
    for (int i = 0; i < kArchiveSlotCount; ++i) {
        root().write(slotName(i), archive);
        fileOpenArchive(slotName(i).c_str(), 0, true);
    }
    // The last slot: the name scan passes every other slot first.
    const std::string last = slotName(kArchiveSlotCount - 1);
    for (auto _ : state) {
        uint32_t h = fileOpenArchive(last.c_str(), 0, true);
        benchmark::DoNotOptimize(h);
        fileCloseArchive(h);
    }
    fileSystemTerm();
}
BENCHMARK(BM_OpenArchiveCacheHit);

void BM_ResDatLookupAmong2000(benchmark::State& state)
{
    fileSystemInit();
    resDatSystemInit();
    Formats::NarcWriter w;
    for (int i = 0; i < 2000; ++i) w.add(std::vector<uint8_t>(8, uint8_t(i)));
    root().write("records.narc", w.build());
    uint32_t h = fileOpenArchive("records.narc", 0, true);
    // Asks for each record once before the timing starts, so the loop measures lookups among live
    // records and not their creation.
    for (uint16_t i = 0; i < 2000; ++i) resDatGetEntry(h, i);
    uint16_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(resDatGetEntry(h, i));
        // 997 shares no factor with 2000, so the walk goes 0, 997, 1994, 991 and so on, reaching
        // every record before any repeats, and neighbouring lookups are far apart.
        i = uint16_t((i + 997) % 2000);
    }
    resDatSystemTerm();
    fileSystemTerm();
}
BENCHMARK(BM_ResDatLookupAmong2000);

constexpr size_t kBigArchive = 64u << 20;

const std::string& bigArchive()
{
    // The static's initialiser writes the file once, for whichever benchmark asks first. The
    // payload is 64 bytes short of 64 MiB to leave room for the archive's own headers.
    static std::string name = [] {
        Formats::NarcWriter w;
        w.add(std::vector<uint8_t>(kBigArchive - 64, 0x5A));
        root().write("big.narc", w.build());
        return std::string("big.narc");
    }();
    return name;
}

void BM_LoadArchive64MiB(benchmark::State& state)
{
    fileSystemInit();
    const std::string& name = bigArchive();
    for (auto _ : state) {
        uint32_t h = fileOpenArchive(name.c_str(), 0, true);
        benchmark::DoNotOptimize(h);
        // Clears the slot instead of just closing the handle, so the next pass has to load the
        // file again and does not find it cached.
        fileClearArchiveSlot(fileGetArchiveSlot(h));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBigArchive));
    fileSystemTerm();
}
BENCHMARK(BM_LoadArchive64MiB)->Unit(benchmark::kMillisecond);

void BM_RawPread64MiB(benchmark::State& state)
{
    const std::string path = root().folder + "/gameAsset/ps4/gameAsset/" + bigArchive();
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY);
        off_t size = lseek(fd, 0, SEEK_END);
        // Allocating and freeing inside the loop keeps the buffer's cost in the baseline, as a
        // load into fresh memory would have it.
        void* buffer = memAlloc(size_t(size), 1, 64, 1);
        size_t done = 0;
        // pread may return fewer bytes than asked for, so reading resumes at done; end of file or
        // an error ends the loop.
        while (done < size_t(size)) {
            ssize_t n = pread(fd, static_cast<char*>(buffer) + done, size_t(size) - done, off_t(done));
            if (n <= 0) break;
            done += size_t(n);
        }
        benchmark::DoNotOptimize(buffer);
        memFree(buffer);
        close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBigArchive));
}
BENCHMARK(BM_RawPread64MiB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
