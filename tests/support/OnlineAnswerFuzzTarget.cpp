/*
 * Each input is read as one text by four readers in turn, and every broken promise ends in
 * __builtin_trap, which stops the process at once. Settings and user record are built afresh for
 * each call, so only the gTaken counter lasts from one input to the next. The seed texts are kept
 * once as strings, and the byte seeds are derived from them.
 */
#include "OnlineAnswerFuzzTarget.h"

#include "online/CardPlayerRecord.h"
#include "online/GameSettings.h"
#include "online/UserDocuments.h"

#include <cstring>

namespace {

size_t gTaken = 0;

bool rulesInRange(const OnlineRuleRecord& r)
{
    // 0xFFFF is let through beside the plain range 0 to 256: 65535 passes, 257 does not.
    auto marginOk = [](uint16_t m) { return m == 0xFFFF || m <= 256; };
    auto pointsOk = [](uint16_t p) { return p >= 10 && p <= 990; };
    auto winsOk = [](uint8_t w) { return w >= 1 && w <= 100; };
    return marginOk(r.classicMarginTime) && marginOk(r.blazeMarginTime) && pointsOk(r.classicTargetPoints) &&
           pointsOk(r.blazeTargetPoints) && winsOk(r.classicWinsNeeded) && winsOk(r.blazeWinsNeeded) &&
           r.blazeGaugeCountAdd <= 2 && r.blazeRevise <= 200 && r.classicQuickDrop <= 1 && r.blazeQuickDrop <= 1;
}

bool sameSettings(const GameSettings& a, const GameSettings& b)
{
    return a.dayStartHour == b.dayStartHour && a.closeMinutesPlay == b.closeMinutesPlay &&
           a.penalty.ratingStep == b.penalty.ratingStep && std::memcmp(&a.rules, &b.rules, sizeof a.rules) == 0 &&
           std::memcmp(a.widening, b.widening, sizeof a.widening) == 0 && a.rateDiffRematch == b.rateDiffRematch &&
           a.platformAccounting == b.platformAccounting;
}

} // namespace

extern "C" int onlineAnswerFuzzTestOneInput(const uint8_t* data, size_t size)
{
    // The explicit length keeps zero bytes inside the text; an input of size 0 never touches data.
    const std::string text = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();

    // Starting from the built-in values gives a refused answer something to be compared with. The
    // range check further down runs after a refusal too, so the built-in settings must satisfy it
    // as well.
    GameSettings settings = builtInGameSettings;
    const bool settingsTaken = readGameSettings(text, settings);
    if (!settingsTaken && !sameSettings(settings, builtInGameSettings)) __builtin_trap();
    if (!rulesInRange(settings.rules) || settings.dailyBonusEnabled > 1 || settings.platformAccounting > 1) __builtin_trap();

    readOnlineControl(text);
    readControlSeqId(text);

    CardPlayerRecord record;
    // The checks below run whether or not the reader takes the text, so the values reset() leaves
    // must also lie within the limits.
    record.reset(1);
    const bool userTaken = readUserDocument(text, record);
    if (record.name.size() > 17) __builtin_trap();
    for (char16_t unit : record.name)
        if (unit >= 0xF800 && unit <= 0xF8FF) __builtin_trap();
    if (record.classicRating > 50000 || record.blazeRating > 50000 || record.favouriteChara >= 24 ||
        record.iconChara >= 156 || record.iconBg >= 30 || record.iconFrame >= 30 || record.pieceSkin > 14 ||
        record.bonusUsedToday > 1)
        __builtin_trap();

    // An input counts once even when both readers take it.
    if (settingsTaken || userTaken)
        ++gTaken;
    return 0;
}

size_t onlineAnswerFuzzTaken()
{
    return gTaken;
}

std::vector<std::string> onlineAnswerSeedTexts()
{
    // Several values sit on or past the limits checked above: 23, 155 and 14 are the highest that
    // pass, while 60000 and the 26-letter name exceed 50000 and 17, so the reader has to deal with
    // them first.
    return {
        "{\"free_buckets\":{\"misc_hour_of_daystart\":\"7\",\"misc_close_minutes_play\":\"40\","
        "\"rule_nubi2_margin_time\":\"65535\",\"rule_blaze_revice\":\"250\",\"matching_range_rate_diff_0\":\"50\","
        "\"matching_range_black_max_3\":\"2\",\"misc_enable_daily_bonus\":\"1\"}}",
        "{\"control\":{\"online\":0},\"user\":{\"user_id\":3000000000,\"name\":\"Ann\\uf801\",\"savedata\":{"
        "\"lastplaytime\":\"1551500000\",\"rating_nubi2\":\"60000\",\"mycharaid\":\"23\",\"iconbody\":\"155\","
        "\"nubi_skin\":\"14\",\"games_nubi2\":\"40\",\"lastkardbonustime\":\"1551510000\"}}}",
        "{\"control\":{\"seq_id\":\"SEQ-0001\"}}",
        "{\"control\":{\"online\":1},\"user\":{\"user_id\":1,\"name\":\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\",\"savedata\":{}}}",
    };
}

std::vector<std::vector<uint8_t>> onlineAnswerFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> out;
    for (const std::string& text : onlineAnswerSeedTexts()) out.emplace_back(text.begin(), text.end());
    return out;
}
