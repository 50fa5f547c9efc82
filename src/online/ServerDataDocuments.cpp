/*
 * Each builder here fills a picojson tree from the inside out, moves the finished parts into the
 * root object and returns its serialised text. Two file-local helpers shape the repeated entries:
 * one makes a named row of numbered columns, the other pairs an id with a text value. The play
 * statistics come from the play passed in. The cabinet properties come from given sources, or,
 * without arguments, from the platform and the program's own counters and settings, which are
 * passed on to the other overload.
 */
#include "online/ServerDataDocuments.h"

#include "online/ArcadePlayState.h"
#include "online/BackupRecords.h"
#include "online/JsonAccess.h"
#include "platform/vyn/Vyn.h"
#include "platform/TextUtil.h"

#include <cstdio>

namespace {

// The board id begins 17 wide characters into the platform's block.
constexpr int kBoardIdOffsetUnits = 17;
constexpr size_t kBoardIdBytes = 256;

// The key name shared by a play's counter and histogram rows, and the column its credits are put
// in.
struct PlayKindNames {
    const char* keyName;
    const char* valueKey;
};

// Indexed [kind][rule]: kind 0 nationwide, 1 in-store, 2 single; rule 0 classic, 1 Blaze.
constexpr PlayKindNames kPlayKindNames[3][2] = {
    {{"nubi2_global", "val1"}, {"blaze_global", "val4"}},
    {{"nubi2_local", "val2"}, {"blaze_local", "val5"}},
    {{"nubi2_sa", "val3"}, {"blaze_sa", "val6"}},
};

// The columns are numbered from 1, so values[0] goes to "val1" and values[count - 1] to the last
// one.
picojson::value collection(int id, const char* keyName, const uint32_t* values, int count)
{
    picojson::object entry;
    entry["collection_id"] = jsonNumber(id);
    entry["key_name"] = picojson::value(std::string(keyName));
    // Room for "val", up to four digits and the terminator; a longer number would be cut and its
    // key could fall on another column.
    char name[8];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "val%d", i + 1);
        entry[name] = jsonNumber(values[i]);
    }
    return picojson::value(std::move(entry));
}

picojson::value property(int id, std::string value)
{
    picojson::object entry;
    entry["id"] = jsonNumber(id);
    entry["value"] = picojson::value(std::move(value));
    return picojson::value(std::move(entry));
}

// Numbers travel as text here, so that each property's value has the same JSON type whichever
// overload made it.
picojson::value property(int id, uint32_t value) { return property(id, jsonDecimal(value).get<std::string>()); }

} // namespace

std::string buildSettingsKeysRequest()
{
    picojson::array keys;
    for (const char* key : {"misc_*", "penalty_*", "rule_*", "matching_*"})
        keys.emplace_back(std::string(key));
    picojson::object buckets;
    buckets["keys"] = picojson::value(std::move(keys));
    picojson::object root;
    root["free_buckets"] = picojson::value(std::move(buckets));
    return jsonSerialize(root);
}

std::string buildCollectionsDocument(const ArcadePlayState& play)
{
    // Single is tested first, so it wins should both flags be set; with neither flag the play is
    // nationwide.
    const int kind = play.hasFlag(ArcadePlayState::kSingleMode) ? 2 : play.hasFlag(ArcadePlayState::kInStoreMode) ? 1 : 0;
    // A rule other than 1 takes the Blaze names. An in-store play with rule 1 reads [1][0]:
    // "nubi2_local" and "val2".
    const PlayKindNames& names = kPlayKindNames[kind][play.rule == 1 ? 0 : 1];

    picojson::array entries;
    picojson::object credits;
    credits["collection_id"] = jsonNumber(1);
    credits["key_name"] = picojson::value(std::string(play.cardPlayer.playerId != 0 ? "kard_play" : "guest_play"));
    // Both credit rows use one collection id, so the column tells kind and rule apart: a single
    // Blaze play fills "val6" alone.
    credits[names.valueKey] = jsonNumber(play.cardPlayer.credits);
    entries.emplace_back(std::move(credits));
    const ArcadeMatchStats& stats = play.stats;
    entries.push_back(collection(2, names.keyName, stats.playCounters, ArcadeMatchStats::kPlayCounters));
    if (kind == 0) {
        entries.push_back(collection(3, names.keyName, stats.waitHistogram, ArcadeMatchStats::kBins));
        entries.push_back(collection(4, names.keyName, stats.ratingGapHistogram, ArcadeMatchStats::kBins));
    }
    picojson::object root;
    root["collections"] = picojson::value(std::move(entries));
    return jsonSerialize(root);
}

std::string buildCabinetPropertiesDocument()
{
    const char16_t* block = static_cast<const char16_t*>(System_getBoardId());
    // The offset is added only when a block came back, since arithmetic on a null pointer is
    // undefined. A null bookkeeping pointer is passed on and handled in the overload.
    return buildCabinetPropertiesDocument(block ? block + kBoardIdOffsetUnits : u"", Sequence_getBookkeeping(0),
                                          playCounters, operatorSettings);
}

std::string buildCabinetPropertiesDocument(const char16_t* boardId, const uint32_t* bookkeeping,
                                           const PlayCounters& counters, const OperatorSettings& settings)
{
    // Zeros take the place of missing bookkeeping, so ids 1, 2 and 9 are still sent.
    static const uint32_t kNoBookkeeping[3] = {};
    if (!bookkeeping)
        bookkeeping = kNoBookkeeping;
    char board[kBoardIdBytes];
    utf16ToUtf8(boardId, board, sizeof board);

    picojson::array entries;
    entries.reserve(24);
    entries.push_back(property(0, std::string(board)));
    entries.push_back(property(1, bookkeeping[1]));
    entries.push_back(property(2, bookkeeping[2]));
    // The words are not in id order: word 0 belongs to id 9, while words 1 and 2 match their ids.
    entries.push_back(property(9, bookkeeping[0]));
    entries.push_back(property(20, counters.bonusPlays));
    // Counter i gets id 21 + i. The settings begin at id 33, so more than 12 counters would
    // collide with them.
    for (int i = 0; i < PlayCounters::kCounts; ++i)
        entries.push_back(property(21 + i, counters.counts[i]));
    // The game assignments as the test mode lists them; "continue offered" is not sent.
    entries.push_back(property(33, settings.inStoreRules.classicWinsNeeded));
    entries.push_back(property(34, settings.inStoreMatchLimit));
    entries.push_back(property(35, settings.livesPerCredit));
    entries.push_back(property(36, settings.playMinutes));
    entries.push_back(property(37, settings.nationwideEnabled));
    entries.push_back(property(38, settings.inStoreEnabled));
    entries.push_back(property(39, settings.cardBonusEnabled));
    picojson::object root;
    root["cabinet_properties"] = picojson::value(std::move(entries));
    return jsonSerialize(root);
}
