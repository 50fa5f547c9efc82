// Costs of the game-server documents: each builder (targets: at most 200 us a document) and
// the reading of a full settings answer (target: at most 100 us).

#include "online/ArcadePlayState.h"
#include "online/CardPlayerRecord.h"
#include "online/GameSettings.h"
#include "online/SavedataUpload.h"
#include "online/ServerDataDocuments.h"
#include "online/UserDocuments.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Fills each field set here with a non-default value so the upload and heartbeat builders have
// real text and digits to write. reset comes first and gives the record its id; the other fields
// are laid over it.
CardPlayerRecord busyPlayer()
{
    CardPlayerRecord r;
    r.reset(3000000001u);
    r.name = u"ABCDEFGHIJKLMNOPQ";
    r.classicGames = 120;
    r.classicWins = 77;
    r.blazeGames = 45;
    r.blazeWins = 21;
    r.classicSaScore = 1234567;
    r.blazeSaScore = 7654321;
    r.disconnects = 3;
    r.lastPlayTime = 1551517507;
    r.seqId = "SEQ-0001-0002-0003";
    return r;
}

// Every key the settings reader knows, as the server would answer them.
std::string fullSettingsAnswer()
{
    // Opens two objects, the outer one and free_buckets, so two closing braces are owed at the
    // end.
    std::string text = "{\"free_buckets\":{";
    const char* keys[] = {"misc_hour_of_daystart", "misc_close_minutes_display", "misc_close_minutes_play",
                          "misc_enable_daily_bonus", "misc_other_location_win_streak_max", "penalty_add_cnt",
                          "penalty_discnct_cnt", "penalty_rate_dec", "penalty_rate_min", "rule_nubi2_ojama_rate",
                          "rule_nubi2_margin_time", "rule_blaze_ojama_rate", "rule_blaze_margin_time",
                          "rule_nubi2_num_win", "rule_nubi2_quick_drop", "rule_blaze_gauge_count_add",
                          "rule_blaze_revice", "rule_blaze_num_win", "rule_blaze_quick_drop", "matching_range_interval",
                          "matching_rate_diff_rematch", "misc_enable_veyra_accounting"};
    // Values are written as quoted strings, not bare numbers, and each entry leaves a trailing
    // comma behind it.
    for (const char* key : keys) text += std::string("\"") + key + "\":\"42\",";
    // Nine numbered pairs with differing values: index 0 gets a rate difference of 50 and a black
    // maximum of 9, index 8 gets 450 and 1.
    for (int i = 0; i < 9; ++i) {
        text += "\"matching_range_rate_diff_" + std::to_string(i) + "\":\"" + std::to_string(50 * (i + 1)) + "\",";
        text += "\"matching_range_black_max_" + std::to_string(i) + "\":\"" + std::to_string(9 - i) + "\",";
    }
    // Turns the last entry's trailing comma into the brace that closes free_buckets; the return
    // adds the outer one. This relies on at least one entry having been appended, otherwise it
    // would overwrite an opening brace.
    text.back() = '}';
    return text + "}";
}

void BM_UserKeysRequest(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(buildUserKeysRequest(3000000001u));
}

void BM_UserIdDocument(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(buildUserIdDocument(3000000001u));
}

void BM_HeartbeatDocument(benchmark::State& state)
{
    // Built outside the loop, so only the document builder is timed.
    const CardPlayerRecord r = busyPlayer();
    for (auto _ : state) benchmark::DoNotOptimize(buildHeartbeatDocument(r));
}

void BM_SavedataUploadWithPlayLog(benchmark::State& state)
{
    const CardPlayerRecord r = busyPlayer();
    // The two flags are the reverse of those in BM_SavedataUploadWithProfile, so each option is
    // timed apart from the other.
    for (auto _ : state) benchmark::DoNotOptimize(buildSavedataUpload(r, false, true));
}

void BM_SavedataUploadWithProfile(benchmark::State& state)
{
    const CardPlayerRecord r = busyPlayer();
    for (auto _ : state) benchmark::DoNotOptimize(buildSavedataUpload(r, true, false));
}

void BM_SettingsKeysRequest(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(buildSettingsKeysRequest());
}

void BM_CollectionsNationwide(benchmark::State& state)
{
    ArcadePlayState play;
    // Reset before the player is copied in, so the filled record goes onto a state that is already
    // set up.
    play.reset();
    play.cardPlayer = busyPlayer();
    for (auto _ : state) benchmark::DoNotOptimize(buildCollectionsDocument(play));
}

void BM_CabinetProperties(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(buildCabinetPropertiesDocument());
}

void BM_ReadSettingsAnswer(benchmark::State& state)
{
    const std::string answer = fullSettingsAnswer();
    for (auto _ : state) {
        // A fresh copy for each pass, so no read starts from the values of the one before; the
        // copy is part of the measured time.
        GameSettings settings = builtInGameSettings;
        benchmark::DoNotOptimize(readGameSettings(answer, settings));
        // Index 8 matches the last numbered pair in the answer.
        benchmark::DoNotOptimize(settings.widening[8].rateDiff);
    }
}

} // namespace

// No unit is set here, so times print in the library's default nanoseconds: a 200 us target reads
// as 200000.
BENCHMARK(BM_UserKeysRequest);
BENCHMARK(BM_UserIdDocument);
BENCHMARK(BM_HeartbeatDocument);
BENCHMARK(BM_SavedataUploadWithPlayLog);
BENCHMARK(BM_SavedataUploadWithProfile);
BENCHMARK(BM_SettingsKeysRequest);
BENCHMARK(BM_CollectionsNationwide);
BENCHMARK(BM_CabinetProperties);
BENCHMARK(BM_ReadSettingsAnswer);
BENCHMARK_MAIN();
