#include "SaveDataFuzzTargets.h"

#include "formats/SaveDataWriter.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"

#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes sectionBytes(size_t size, uint8_t seed)
{
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t(seed + i * 13);
    return b;
}

} // namespace

std::vector<std::vector<uint8_t>> playerSaveFuzzSeeds()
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
    // Today's GAME section beside the earlier one above (whose decoration records are read in
    // their earlier order).
    std::vector<Formats::PlayerSection> today = sections;
    today[0].version = PlayerSaveFile::kSectionVersions[0];
    seeds.push_back(Formats::buildPlayerPayload(u"user1", today));
    return seeds;
}

// Payload sizes stay small: the library reader is driven through its index and frame checks.
std::vector<std::vector<uint8_t>> replayLibraryFuzzSeeds()
{
    Bytes image(ExtSaveDataUtility::kBodiesOffset + 64, 0);
    std::memcpy(image.data() + 8, "PREP", 4);
    std::vector<Bytes> seeds;
    seeds.push_back(Formats::buildSaveFile({{'T', 'R', 'L', 'B'}, 1, false}, Formats::buildLibraryPayload(image)));
    return seeds;
}

