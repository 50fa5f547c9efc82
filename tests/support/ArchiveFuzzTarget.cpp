/*
 * Runs arbitrary bytes through the archive reader by way of a real file, since the reader opens
 * paths. Each input replaces the contents of one scratch file, which is opened as an archive with
 * preload on, then off, and at last loaded as a plain file. The file system is started and ended
 * around these reads for each input. No result is compared: a run looks only for crashes and
 * memory errors.
 */
#include "ArchiveFuzzTarget.h"

#include "runtime/FileArchive.h"
#include "runtime/Memory.h"

#include "formats/NarcWriter.h"
#include "TempAssetRoot.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// One scratch file for the whole run, removed at exit.
struct Scratch {
    Scratch()
    {
        // An array, because mkstemp writes the chosen name over the X's.
        char pattern[] = "/tmp/tumbalo-fuzz-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd >= 0) close(fd);
        path = pattern;
    }
    ~Scratch() { std::remove(path.c_str()); }
    std::string path;
};

bool writeAll(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // Buffered bytes may be written only in fclose, so its result counts as well.
    return std::fclose(f) == 0 && ok;
}

// Members read per archive: enough for every member of a small input.
constexpr uint16_t kMemberLimit = 256;

} // namespace

extern "C" int archiveFuzzTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    if (!writeAll(scratch.path, data, size)) return 0;
    fileSystemInit();
    for (bool preload : {true, false}) {
        uint32_t handle = fileOpenArchive(scratch.path.c_str(), 2, preload);
        ArchiveSlot* slot = fileGetArchiveSlot(handle);
        if (!slot) continue;
        for (uint16_t i = 0; i < slot->memberCount && i < kMemberLimit; ++i) {
            uint32_t stored = 0, loaded = 0;
            fileQueueArchiveEntry(handle, i, &stored);
            memFree(fileReadArchiveEntry(handle, i));
            memFree(fileLoadArchiveEntry(handle, i, &loaded));
        }
        // The index one past the last member, tried on every archive that opens.
        memFree(fileReadArchiveEntry(handle, slot->memberCount));
        fileCloseArchive(handle);
        fileClearArchiveSlot(slot);
    }
    uint32_t loaded = 0;
    memFree(fileLoadFile(scratch.path.c_str(), 2, &loaded));
    fileSystemTerm();
    return 0;
}

std::vector<std::vector<uint8_t>> archiveFuzzSeeds()
{
    // Five seeds: a four-member archive and one with no members, each in both byte orders, then a
    // packed block on its own.
    std::vector<std::vector<uint8_t>> seeds;
    for (auto order : {ByteWriter::Order::Little, ByteWriter::Order::Big}) {
        Formats::NarcWriter w;
        w.add(patternBytes(40, 1));
        w.add({});
        w.add(patternBytes(300, 2), true);
        w.add(patternBytes(7, 3));
        seeds.push_back(w.build(order));
        seeds.push_back(Formats::NarcWriter().build(order));
    }
    seeds.push_back(Formats::packComp(patternBytes(500, 4)));
    return seeds;
}
