#pragma once

// Replay library files for the library page's tests and gallery: headers laid out byte by byte from a plain description, written as the data folder's library file.

#include "formats/SaveDataWriter.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/PlayerSaveFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ftw.h>
#include <string>
#include <vector>

namespace replay_fixture {

struct FixturePlayer {
    std::u16string name;
    uint8_t character = 0;
    uint8_t computer = 0;
    uint8_t winner = 0;
};

// One stored replay of the library, described as a person would.
struct FixtureReplay {
    int slot = 1;
    uint8_t origin = 0;  // 0 own, 1 everyone's
    uint16_t year = 26, month = 5, day = 1, hour = 12, minute = 0;  // recorded
    uint16_t postYear = 26, postMonth = 5, postDay = 2, postHour = 9, postMinute = 30;
    uint8_t sceneKind = 1;
    uint8_t rule = 0;
    uint8_t players = 2;
    uint32_t flags = 0;  // bit 0 seen, bit 1 favourite
    uint16_t seconds = 125;
    uint8_t tags[2] = {0, 0};
    uint8_t titleBadge = 0;
    std::u16string poster;
    std::vector<FixturePlayer> playerList;
    bool magic = true;
};

inline void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// The 368 header bytes of a replay (the machine's order, as the library keeps them).
inline std::vector<uint8_t> headerBytes(const FixtureReplay& r)
{
    std::vector<uint8_t> h(ExtSaveDataUtility::kHeaderBytes, 0);
    if (r.magic) std::memcpy(h.data(), "PREP", 4);
    h[4] = 1;
    h[5] = r.sceneKind;
    h[6] = r.rule;
    h[7] = r.players;
    std::memcpy(h.data() + 0x0c, &r.flags, 4);
    h[0x10] = r.origin;
    h[0x12] = r.tags[0];
    h[0x13] = r.tags[1];
    put16(h.data() + 0x16, r.seconds);
    h[0x1e] = r.titleBadge;
    put16(h.data() + 0x20, r.year);
    h[0x22] = uint8_t(r.month), h[0x23] = uint8_t(r.day), h[0x24] = uint8_t(r.hour), h[0x25] = uint8_t(r.minute);
    for (size_t j = 0; j < r.playerList.size() && j < 4; ++j) {
        uint8_t* block = h.data() + 0x28 + 64 * j;
        const FixturePlayer& p = r.playerList[j];
        for (size_t u = 0; u < p.name.size() && u < 17; ++u) put16(block + 2 * u, p.name[u]);
        block[45] = p.computer;
        block[57] = p.winner;
        block[36] = p.character;
    }
    for (size_t u = 0; u < r.poster.size() && u < 17; ++u) put16(h.data() + 0x13c + 2 * u, r.poster[u]);
    put16(h.data() + 0x160, r.postYear);
    h[0x162] = uint8_t(r.postMonth), h[0x163] = uint8_t(r.postDay), h[0x164] = uint8_t(r.postHour),
    h[0x165] = uint8_t(r.postMinute);
    return h;
}

// The library file's bytes for these replays (index only unless `bodies`).
inline std::vector<uint8_t> libraryFile(const std::vector<FixtureReplay>& replays, size_t bodies = 0)
{
    std::vector<uint8_t> image(ExtSaveDataUtility::kBodiesOffset + bodies * ExtSaveDataUtility::kBodyBytes, 0);
    for (const FixtureReplay& r : replays) {
        const std::vector<uint8_t> h = headerBytes(r);
        std::memcpy(image.data() + ExtSaveDataUtility::kIndexOffset + ExtSaveDataUtility::kHeaderBytes * size_t(r.slot),
                    h.data(), h.size());
    }
    return Formats::buildSaveFile({{'T', 'R', 'L', 'B'}, 1, false}, Formats::buildLibraryPayload(image));
}

// Store a library file in the data folder and let a new save-data utility read it.
inline ExtSaveDataUtility* loadLibraryFile(const std::string& folder, const std::vector<uint8_t>& file)
{
    ExtSaveDataUtility::destroy();
    std::ofstream(folder + ExtSaveDataUtility::kFileName, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return ExtSaveDataUtility::create();
}

// A data folder of its own holding a library file, and the save-data utility that read it:
// for screen tests that run without a test fixture of their own for the folder.
class ScopedReplayLibrary {
public:
    explicit ScopedReplayLibrary(const std::vector<uint8_t>& file)
    {
        char pattern[] = "/tmp/tumbalo-replays-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir_ = std::string(pattern) + "/";
        VynTest::reset(dir_.c_str());
        utility = loadLibraryFile(dir_, file);
    }
    ~ScopedReplayLibrary()
    {
        ExtSaveDataUtility::destroy();
        PlayerSaveFile::shutdown();
        vynShutdown();
        if (!dir_.empty())
            nftw(dir_.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 8,
                 FTW_DEPTH | FTW_PHYS);
    }
    ScopedReplayLibrary(const ScopedReplayLibrary&) = delete;
    ScopedReplayLibrary& operator=(const ScopedReplayLibrary&) = delete;

    std::string path(const char* name) const { return dir_ + name; }
    // The library as stored now (the file's payload is the image the utility keeps).
    std::vector<uint8_t> storedFile() const
    {
        std::ifstream in(dir_ + ExtSaveDataUtility::kFileName, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    ExtSaveDataUtility* utility = nullptr;

private:
    std::string dir_;
};

} // namespace replay_fixture
