// Runs the save-data readers' fuzz entries over save files made by the project's writer and
// mutated at random (a fixed seed, so a failure repeats). Under the asan preset every
// out-of-bounds read or undefined step fails the run.

#include "support/FuzzMutate.h"

#include "formats/SaveDataWriter.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes sectionBytes(size_t size, uint8_t seed)
{
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t(seed + i * 13);
    return b;
}

std::vector<Bytes> playerCorpus()
{
    const std::vector<Formats::PlayerSection> sections = {
        {{'G', 'A', 'M', 'E'}, 1, sectionBytes(sizeof(PlayerSaveGame), 1), false},
        {{'N', 'E', 'T', 'W'}, 1, sectionBytes(sizeof(PlayerSaveNet), 2), false},
        {{'S', 'S', 'T', 'M'}, 1, sectionBytes(sizeof(PlayerSaveSystem), 3), false},
    };
    std::vector<Bytes> seeds;
    seeds.push_back(Formats::buildPlayerPayload(u"user1", sections));
    seeds.push_back(Formats::buildPlayerPayload(u"user1", {sections[2]}));
    seeds.push_back(Formats::buildSaveFile({{'T', 'P', 'L', 'Y'}, 1, false}, seeds[0]));
    return seeds;
}

// Payload sizes stay small: the library reader is driven through its index and frame checks.
std::vector<Bytes> libraryCorpus()
{
    Bytes image(ExtSaveDataUtility::kBodiesOffset + 64, 0);
    std::memcpy(image.data() + 8, "PREP", 4);
    std::vector<Bytes> seeds;
    seeds.push_back(Formats::buildSaveFile({{'T', 'R', 'L', 'B'}, 1, false}, Formats::buildLibraryPayload(image)));
    return seeds;
}

template <typename Entry>
void drive(const std::vector<Bytes>& seeds, Entry entry, uint32_t seed, int rounds)
{
    std::mt19937 rng(seed);
    for (const Bytes& s : seeds) entry(s.data(), s.size());
    for (int i = 0; i < rounds; ++i) {
        Bytes bytes = seeds[size_t(i) % seeds.size()];
        const int changes = 1 + int(rng() % 4);
        for (int c = 0; c < changes; ++c) fuzzMutate(bytes, rng, 128);
        entry(bytes.data(), bytes.size());
    }
}

TEST(SaveDataFuzz, MutatedPlayerSavesNeverCrashTheReader)
{
    drive(playerCorpus(), PlayerSaveFile::fuzzOneInput, 20241212, 3000);
}

TEST(SaveDataFuzz, MutatedReplayLibrariesNeverCrashTheReader)
{
    drive(libraryCorpus(), replayLibraryFuzzOneInput, 20241213, 1500);
}

} // namespace
