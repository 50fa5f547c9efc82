/*
 * Checks the results of the cabinet's file readers on arbitrary bytes, and builds the seeds to
 * start from. Settings are parsed and their ranges checked; a record that decodes as intact is
 * encoded again and compared with the input. A failed check ends in __builtin_trap, which kills
 * the process so that a fuzzing run sees a crash, while refused input simply returns 0.
 */
#include "CabinetFuzzTargets.h"

#include "platform/vyn/VynBackup.h"
#include "platform/vyn/VynSettings.h"

#include <cstring>
#include <string>

extern "C" int cabinetSettingsFuzzTestOneInput(const uint8_t* data, size_t size)
{
    // Empty input may come with a null pointer, which std::string must not be given.
    const std::string text = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    std::vector<std::string> problems;
    const Vyn::Settings settings = Vyn::parseSettings(text, problems);
    for (const Vyn::KeyList& list : settings.keys)
        if (list.count < 0 || list.count > Vyn::kKeysPerBinding) __builtin_trap();
    if (settings.matchingGroup != 0 && (settings.matchingGroup < 'A' || settings.matchingGroup > 'Z')) __builtin_trap();
    return 0;
}

extern "C" int backupRecordFuzzTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that a read past the image is a heap overflow.
    const std::vector<uint8_t> image(data, data + size);
    const uint8_t* bytes = size ? image.data() : data;
    // The claimed size sits at byte 8, so reading it takes 12 bytes; shorter input leaves the
    // claim at 0.
    uint32_t claimed = 0;
    if (size >= 12) std::memcpy(&claimed, bytes + 8, 4);
    for (size_t expected : {size_t(claimed), size >= Vyn::kRecordHeaderSize ? size - Vyn::kRecordHeaderSize : 0, size_t(64)}) {
        if (Vyn::decodeRecord(bytes, size, expected) != Vyn::kRecordIntact) continue;
        // What was taken as intact is exactly what the encoder makes of its bytes.
        if (size < Vyn::kRecordHeaderSize || expected != size - Vyn::kRecordHeaderSize) __builtin_trap();
        std::vector<uint8_t> again;
        Vyn::encodeRecord(bytes + Vyn::kRecordHeaderSize, uint32_t(expected), again);
        if (again != image) __builtin_trap();
    }
    return 0;
}

std::vector<std::vector<uint8_t>> cabinetSettingsFuzzSeeds()
{
    const std::string defaults = Vyn::defaultSettingsText();
    // The last two hold bad values: five keys where a list takes four, a card number beyond 64
    // bits, the hour 25, and two letters for the group.
    const std::string edits[] = {
        defaults,
        "free_play = no\ncoins_per_credit = 3\ngame_cost = 2\nclosing_time = 23:30\nmatching_group = Q\n",
        "# comment only\n\n   \n=\nkey_button1 = a, b, c, d, e\nunknown = 1\n",
        "card_id = 99999999999999999999\nclosing_time = 25:61\nmatching_group = ab\n",
    };
    std::vector<std::vector<uint8_t>> seeds;
    for (const std::string& text : edits) seeds.emplace_back(text.begin(), text.end());
    return seeds;
}

std::vector<std::vector<uint8_t>> backupRecordFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (uint32_t size : {0u, 1u, 16u, 64u, 300u}) {
        std::vector<uint8_t> record(size);
        for (uint32_t i = 0; i < size; ++i) record[i] = uint8_t(i * 29 + size);
        std::vector<uint8_t> image;
        Vyn::encodeRecord(record.data(), size, image);
        seeds.push_back(image);
    }
    return seeds;
}
