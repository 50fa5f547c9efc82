/*
 * Builds the JSON text that uploads one player record. buildSavedataUpload reads the clock once,
 * has helpers turn the record into a savedata object, an optional play log and optional ranking
 * entries, then joins them under one root and serializes it. The helpers only read the record and
 * share no mutable state, so the time and the two flags decide what differs between uploads of the
 * same record. The two text functions at the end format win rates and times.
 */
#include "online/SavedataUpload.h"

#include "online/CardPlayerRecord.h"
#include "online/JsonAccess.h"
#include "online/RankTable.h"
#include "platform/SysTime.h"
#include "platform/vyn/Vyn.h"
#include "platform/TextUtil.h"

#include <cstdio>

namespace {

constexpr uint32_t kRankedMatches = 20;  // matches a player needs before the rating is ranked

// The key is an index into kSavedataKeys and must lie within it; putting the same key twice keeps
// the later value.
void put(picojson::object& savedata, int key, uint64_t value) { savedata[kSavedataKeys[key]] = jsonDecimal(value); }

// The win percentage of a ranking entry, in single precision as the rankings keep it.
float winPercent(uint32_t matches, uint32_t wins)
{
    // The zero test matters even for entries that are dropped: rankings computes this argument
    // before add looks at its condition, and 0 / 0 would give NaN, which JSON cannot express.
    return matches == 0 ? 0.0f : static_cast<float>(wins) / static_cast<float>(matches) * 100.0f;
}

picojson::object savedataObject(const CardPlayerRecord& r, int64_t now, bool withProfile)
{
    picojson::object s;
    put(s, kSaveLastPlayTime, static_cast<uint64_t>(now));
    put(s, kSaveRatingClassic, r.classicRating);
    put(s, kSaveGamesClassic, r.classicGames);
    put(s, kSaveWinsClassic, r.classicWins);
    put(s, kSaveRatingBlaze, r.blazeRating);
    put(s, kSaveGamesBlaze, r.blazeGames);
    put(s, kSaveWinsBlaze, r.blazeWins);
    put(s, kSaveSaScoreClassic, r.classicSaScore);
    put(s, kSaveSaWinsClassic, r.classicSaWins);
    put(s, kSaveSaScoreBlaze, r.blazeSaScore);
    put(s, kSaveSaWinsBlaze, r.blazeSaWins);
    put(s, kSaveGameMode, r.gameMode);
    put(s, kSaveRankClassic, static_cast<uint64_t>(ratingToRank(r.classicRating)));
    put(s, kSaveRankBlaze, static_cast<uint64_t>(ratingToRank(r.blazeRating)));
    // More wins than matches wraps, as the 32-bit counters do.
    put(s, kSaveLosesClassic, static_cast<uint32_t>(r.classicGames - r.classicWins));
    // The difference is cut to 32 bits before put widens it to 64, so 3 games with 5 wins gives
    // 4294967294.
    put(s, kSaveLosesBlaze, static_cast<uint32_t>(r.blazeGames - r.blazeWins));
    // The rates are finished text with a decimal point, so they bypass put, which takes whole
    // numbers.
    s[kSavedataKeys[kSaveWinRateClassic]] = picojson::value(winRateText(r.classicGames, r.classicWins));
    s[kSavedataKeys[kSaveWinRateBlaze]] = picojson::value(winRateText(r.blazeGames, r.blazeWins));
    put(s, kSaveDisconnectFlag, r.penaltyKind);
    put(s, kSaveDisconnectCount, r.penaltyPoints);
    put(s, kSaveIllegalDisconnects, r.disconnects);
    put(s, kSaveIllegalPenalties, r.penalties);
    put(s, kSaveLastCardBonusTime, static_cast<uint64_t>(r.lastBonusTime));
    if (withProfile) {
        put(s, kSaveMyCharaId, r.favouriteChara);
        put(s, kSaveIconBody, r.iconChara);
        put(s, kSaveIconBg, r.iconBg);
        put(s, kSaveIconFrame, r.iconFrame);
        put(s, kSaveNubiSkin, r.pieceSkin);
    }
    return s;
}

picojson::value playLogs(const CardPlayerRecord& r, int64_t now)
{
    picojson::object entry;
    // The start comes from the record, so lastPlayTime must still hold the earlier time here; if
    // it were already set to now, start and end would be equal.
    entry["start"] = picojson::value(timestampText(r.lastPlayTime));
    entry["end"] = picojson::value(timestampText(now));
    entry["credit"] = jsonNumber(r.credits);
    return picojson::value(picojson::array{picojson::value(std::move(entry))});
}

picojson::array rankings(const CardPlayerRecord& r)
{
    const double location = VeyraAuth_getLocationId();
    picojson::array entries;
    auto add = [&](int id, bool applies, double score, double subScore) {
        if (!applies)
            return;
        picojson::object entry;
        entry["ranking_id"] = jsonNumber(id);
        entry["score"] = jsonNumber(score);
        entry["sub_score"] = jsonNumber(subScore);
        entry["filter1"] = jsonNumber(location);
        entries.emplace_back(std::move(entry));
    };
    // The rating entries depend on matches played, not on the rating: 19 matches send nothing, 20
    // send the entry even with a rating of 0.
    add(1, r.classicGames >= kRankedMatches, r.classicRating, r.classicWins);
    add(2, r.blazeGames >= kRankedMatches, r.blazeRating, r.blazeWins);
    add(3, r.classicSaScore != 0, r.classicSaScore, r.classicSaWins);
    add(4, r.blazeSaScore != 0, r.blazeSaScore, r.blazeSaWins);
    add(5, r.classicWins != 0, r.classicWins, winPercent(r.classicGames, r.classicWins));
    add(6, r.blazeWins != 0, r.blazeWins, winPercent(r.blazeGames, r.blazeWins));
    add(7, r.disconnects != 0, r.disconnects, r.penalties);
    return entries;
}

} // namespace

std::string buildSavedataUpload(const CardPlayerRecord& record, bool withProfile, bool withPlayLog)
{
    // One reading of the clock serves "lastplaytime" and the play log's end.
    const int64_t now = sysWallClockSeconds();
    picojson::object user;
    user["savedata"] = picojson::value(savedataObject(record, now, withProfile));
    if (withPlayLog)
        user["playlogs"] = playLogs(record, now);
    user["user_id"] = jsonNumber(record.playerId);
    user["name"] = picojson::value(utf16ToUtf8(record.name));

    picojson::object root;
    // Rankings go out only without the profile fields, and the key is left out altogether when no
    // entry applies.
    if (!withProfile) {
        picojson::array entries = rankings(record);
        if (!entries.empty())
            root["rankings"] = picojson::value(std::move(entries));
    }
    root["user"] = picojson::value(std::move(user));
    return jsonSerialize(root);
}

std::string winRateText(uint32_t matches, uint32_t wins)
{
    if (matches == 0 || wins == 0)
        return "0.0";
    if (wins == matches)
        return "100.0";
    // Example: 2 wins in 3 matches give 0.6667 and the text "66.7". More wins than matches are
    // held at "100.0", and rounding can also reach it, as with 9999 wins in 10000.
    float ratio = static_cast<float>(wins) / static_cast<float>(matches);
    if (ratio > 1.0f)
        ratio = 1.0f;
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(ratio * 100.0f));
    return text;
}

std::string timestampText(int64_t seconds)
{
    SysDateTime t;
    sysLocalTimeOf(seconds, &t);
    char text[48];
    // Zero padding keeps every part after the year at two digits or more, so hour 9 becomes 09 and
    // a four-digit year gives 14 digits without separators.
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}
