/*
 * Builds the requests of a card player's session and reads the server's answers. One parser serves
 * both readers of a user-load answer: the refusal check wants only its verdict and reads into a
 * scratch record, while the loading reader copies its working record back unless the answer was
 * malformed. The parser looks at the save-data reader's failed flag after reading, because a value
 * that was not taken may be either absent or unreadable.
 */
#include "online/UserDocuments.h"

#include "graphic/TextCodes.h"
#include "online/CardPlayerRecord.h"
#include "online/GameSettings.h"
#include "online/JsonAccess.h"
#include "platform/SysTime.h"
#include "platform/TextUtil.h"

#include <cmath>

namespace {

constexpr size_t kNameUnits = 17;

picojson::object userIdObject(uint32_t userId)
{
    picojson::object user;
    user["user_id"] = jsonNumber(userId);
    return user;
}

// A player's name from outside: control codes stripped, then cut to 17 units without
// splitting a surrogate pair.
std::u16string nameFromServer(const std::string& utf8)
{
    std::u16string name = utf8ToUtf16(utf8);
    // Stripping comes before the cut, so control codes do not use up any of the 17 units.
    name.resize(textStripControlCodes(name.data(), name.size()));
    if (name.size() > kNameUnits) {
        size_t keep = kNameUnits;
        // A high surrogate as the 17th unit has its partner in the 18th, which is about to be cut
        // off; the name then ends after 16 units.
        if (name[keep - 1] >= 0xD800 && name[keep - 1] <= 0xDBFF)
            --keep;
        name.resize(keep);
    }
    return name;
}

// A value taken only when below `limit` (else the field keeps its value).
template <class T>
void readBelow(JsonObjectReader& savedata, int key, T limit, T& field)
{
    // Reading into a local keeps a refused value out of the field. The limit itself is refused: 24
    // admits 0 to 23.
    T value = 0;
    if (savedataReadUnsigned(savedata, key, value) && value < limit)
        field = value;
}

// Whether the last bonus falls on the shop's current game day, which begins at
// `dayStartHour`: both times are shifted back by that many hours before their local dates
// are compared.
bool bonusGivenToday(int64_t lastBonus)
{
    // With a day start of 5 the shift is 18000 seconds: a bonus at 04:00 counts towards the
    // previous date, one at 06:00 towards its own.
    const int64_t shift = static_cast<int64_t>(currentGameSettings().dayStartHour) * 3600;
    int64_t now = sysWallClockSeconds();
    // A time no greater than the shift is left alone, so neither subtraction gives zero or a
    // negative time.
    if (lastBonus > shift) lastBonus -= shift;
    if (now > shift) now -= shift;
    SysDateTime last, today;
    sysLocalTimeOf(lastBonus, &last);
    sysLocalTimeOf(now, &today);
    return last.year >= today.year && last.yearDay >= today.yearDay;
}

void readSavedata(JsonObjectReader& s, CardPlayerRecord& r)
{
    // The rating is read straight into the record and then clamped; when nothing was read, the old
    // rating stays unclamped.
    if (savedataReadUnsigned(s, kSaveRatingClassic, r.classicRating)) r.classicRating = CardPlayerRecord::clampRating(r.classicRating);
    if (savedataReadUnsigned(s, kSaveRatingBlaze, r.blazeRating)) r.blazeRating = CardPlayerRecord::clampRating(r.blazeRating);
    uint16_t skin = 0;
    // Skins 0 to 14 are accepted; with any other number the record keeps its skin.
    if (savedataReadUnsigned(s, kSaveNubiSkin, skin) && skin <= 14) r.pieceSkin = skin;
    readBelow<uint8_t>(s, kSaveMyCharaId, 24, r.favouriteChara);
    readBelow<uint8_t>(s, kSaveIconBody, 156, r.iconChara);
    readBelow<uint8_t>(s, kSaveIconBg, 30, r.iconBg);
    readBelow<uint8_t>(s, kSaveIconFrame, 30, r.iconFrame);
    // From here to the penalties no limit is applied in this function, and the results go
    // unchecked: the caller tests the reader's failed flag once after the whole set.
    savedataReadUnsigned(s, kSaveGamesClassic, r.classicGames);
    savedataReadUnsigned(s, kSaveWinsClassic, r.classicWins);
    savedataReadUnsigned(s, kSaveGamesBlaze, r.blazeGames);
    savedataReadUnsigned(s, kSaveWinsBlaze, r.blazeWins);
    savedataReadUnsigned(s, kSaveSaScoreClassic, r.classicSaScore);
    savedataReadUnsigned(s, kSaveSaWinsClassic, r.classicSaWins);
    savedataReadUnsigned(s, kSaveSaScoreBlaze, r.blazeSaScore);
    savedataReadUnsigned(s, kSaveSaWinsBlaze, r.blazeSaWins);
    savedataReadUnsigned(s, kSaveGameMode, r.gameMode);
    savedataReadUnsigned(s, kSaveDisconnectFlag, r.penaltyKind);
    savedataReadUnsigned(s, kSaveDisconnectCount, r.penaltyPoints);
    savedataReadUnsigned(s, kSaveIllegalDisconnects, r.disconnects);
    savedataReadUnsigned(s, kSaveIllegalPenalties, r.penalties);

    // Cleared first, because the record may bring a flag from an earlier read and the answer may
    // hold no bonus time.
    r.bonusUsedToday = 0;
    uint64_t lastBonus = 0;
    if (savedataReadUnsigned(s, kSaveLastCardBonusTime, lastBonus)) {
        r.lastBonusTime = static_cast<int64_t>(lastBonus);
        // A time of 0 is stored like the others but leaves the flag clear.
        if (lastBonus != 0 && bonusGivenToday(r.lastBonusTime))
            r.bonusUsedToday = 1;
    }
}

// NoSavedata is not a failure: the id and name were taken, and only the save data is absent.
enum class UserAnswer { Malformed, NoSavedata, Taken };

// Read a user-load answer into `record` (the caller's working copy).
UserAnswer readUserAnswer(const std::string& answer, CardPlayerRecord& record)
{
    picojson::value root;
    if (!jsonParseObject(answer, root))
        return UserAnswer::Malformed;
    JsonObjectReader document(root);
    JsonObjectReader user(jsonRequireObject(document, "user"));
    uint32_t userId = 0;
    const bool idTaken = jsonRequireUnsigned32(user, "user_id", userId);
    const std::string* name = jsonRequireString(user, "name");
    JsonObjectReader savedata(jsonRequireObject(user, "savedata"));
    // The id, the name and the savedata object are all checked before the first write to the
    // record.
    if (!idTaken || !name || savedata.failed)
        return UserAnswer::Malformed;
    record.playerId = userId;
    record.name = nameFromServer(*name);

    uint64_t lastPlayTime = 0;
    // Only the presence of this key matters; its value is dropped. When the read fails, the failed
    // flag separates an unreadable value from an absent one.
    if (!savedataReadUnsigned(savedata, kSaveLastPlayTime, lastPlayTime))
        return savedata.failed ? UserAnswer::Malformed : UserAnswer::NoSavedata;
    readSavedata(savedata, record);
    return savedata.failed ? UserAnswer::Malformed : UserAnswer::Taken;
}

} // namespace

std::string buildUserKeysRequest(uint32_t userId)
{
    picojson::array keys;
    keys.reserve(kSavedataKeyCount);
    for (const char* key : kSavedataKeys)
        keys.emplace_back(std::string(key));
    picojson::object savedata;
    savedata["keys"] = picojson::value(std::move(keys));
    // The id object is extended rather than rebuilt, so "user_id" and "savedata" end up side by
    // side under "user".
    picojson::object user = userIdObject(userId);
    user["savedata"] = picojson::value(std::move(savedata));
    picojson::object root;
    root["user"] = picojson::value(std::move(user));
    return jsonSerialize(root);
}

std::string buildUserIdDocument(uint32_t userId)
{
    picojson::object root;
    root["user"] = picojson::value(userIdObject(userId));
    return jsonSerialize(root);
}

std::string buildHeartbeatDocument(const CardPlayerRecord& record)
{
    picojson::object control;
    control["seq_id"] = picojson::value(record.seqId);
    picojson::object root;
    root["control"] = picojson::value(std::move(control));
    root["user"] = picojson::value(userIdObject(record.playerId));
    return jsonSerialize(root);
}

bool readOnlineControl(const std::string& answer)
{
    picojson::value root;
    if (!jsonParseObject(answer, root))
        return true;
    JsonObjectReader document(root);
    JsonObjectReader control(jsonRequireObject(document, "control"));
    const double* online = jsonRequireNumber(control, "online");
    if (!online)
        return true;
    // The fraction is dropped before comparing, so 1.7 counts as 1 and refuses the card, while 0.9
    // and 2.0 go on to the check below.
    if (std::trunc(*online) == 1.0)
        return true;
    // The rest of the answer gets a trial read into a record that is thrown away. NoSavedata does
    // not refuse, so a player without save data gets through.
    CardPlayerRecord scratch;
    return readUserAnswer(answer, scratch) == UserAnswer::Malformed;
}

bool readUserDocument(const std::string& answer, CardPlayerRecord& record)
{
    // Read on a copy: an answer that breaks off half-way changes nothing.
    CardPlayerRecord work = record;
    const UserAnswer outcome = readUserAnswer(answer, work);
    if (outcome == UserAnswer::Malformed)
        return false;
    // This also commits the id and name of a player without save data, although the result is then
    // false; the return value alone does not tell that case from a malformed answer.
    record = work;
    return outcome == UserAnswer::Taken;
}

std::string readControlSeqId(const std::string& answer)
{
    picojson::value root;
    if (!jsonParseObject(answer, root))
        return {};
    JsonObjectReader document(root);
    JsonObjectReader control(jsonRequireObject(document, "control"));
    const std::string* seqId = jsonRequireString(control, "seq_id");
    return seqId ? *seqId : std::string();
}
