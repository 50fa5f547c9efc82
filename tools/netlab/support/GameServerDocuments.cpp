#include "GameServerDocuments.h"

#include <picojson.h>

#include <cstdio>

namespace standin {

namespace {

// Whether the payload is one JSON object (into `root`).
bool parseRoot(const std::string& payload, picojson::value& root)
{
    // parse returns its error text, so empty means success; a payload such as [1] parses but fails
    // the object check.
    return picojson::parse(root, payload).empty() && root.is<picojson::object>();
}

// Answers null both for a missing key and for a value that is no object, so lookups can be chained
// with pointer checks alone. The pointer leads into the given value and lasts only as long as that
// value stays unchanged.
const picojson::value* find(const picojson::value& object, const char* key)
{
    if (!object.is<picojson::object>())
        return nullptr;
    const auto& members = object.get<picojson::object>();
    const auto found = members.find(key);
    return found == members.end() ? nullptr : &found->second;
}

// Leaves `id` untouched on failure. The id must be a JSON number: 12 is taken, "12" in quotes is
// not.
bool userId(const picojson::value& root, uint32_t& id)
{
    const picojson::value* user = find(root, "user");
    const picojson::value* number = user ? find(*user, "user_id") : nullptr;
    if (!number || !number->is<double>())
        return false;
    id = static_cast<uint32_t>(number->get<double>());
    return true;
}

// A string comes back without quotes; other values come back as their JSON text, so 5 gives "5"
// and true gives "true".
std::string text(const picojson::value& value)
{
    if (value.is<std::string>())
        return value.get<std::string>();
    return value.serialize();
}

// -1.0 stands for a missing or non-numeric member, so a member really sent as -1 can't be told
// apart from an absent one.
double number(const picojson::value& object, const char* key)
{
    const picojson::value* v = find(object, key);
    return v && v->is<double>() ? v->get<double>() : -1.0;
}

} // namespace

// The handlers capture `this`, so the object must stay alive for as long as the server can call
// them.
GameServerDocuments::GameServerDocuments(GameServerStandIn& server)
{
    server.setRouteHandler("/api/user/load", [this](const RecordedRequest& r) { return userLoad(r.frame.payload); });
    server.setRouteHandler("/api/user/save", [this](const RecordedRequest& r) { return userSave(r.frame.payload); });
    server.setRouteHandler("/api/user/heartbeat", [this](const RecordedRequest& r) { return heartbeat(r.frame.payload); });
    server.setRouteHandler("/api/data/load", [this](const RecordedRequest& r) { return dataLoad(r.frame.payload); });
    server.setRouteHandler("/api/data/save", [this](const RecordedRequest& r) { return dataSave(r.frame.payload); });
}

// Replaces the whole record, including save data merged in by earlier user saves.
void GameServerDocuments::putUser(uint32_t id, const User& user)
{
    std::lock_guard<std::mutex> lock(mutex);
    users[id] = user;
}

// An unknown id gives a default User and adds no entry to the store.
GameServerDocuments::User GameServerDocuments::user(uint32_t id) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = users.find(id);
    return found == users.end() ? User{} : found->second;
}

void GameServerDocuments::putSetting(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(mutex);
    settings[key] = value;
}

// These accessors return copies made under the lock, so a later request can't change a list while
// the test walks it.
std::vector<uint32_t> GameServerDocuments::startedPlays() const { std::lock_guard<std::mutex> l(mutex); return started; }
std::vector<std::string> GameServerDocuments::heartbeatSeqIds() const { std::lock_guard<std::mutex> l(mutex); return beatSeqIds; }
std::vector<uint32_t> GameServerDocuments::heartbeatUsers() const { std::lock_guard<std::mutex> l(mutex); return beatUsers; }
std::vector<GameServerDocuments::PlayLog> GameServerDocuments::playLogs() const { std::lock_guard<std::mutex> l(mutex); return logs; }
std::vector<GameServerDocuments::RankingEntry> GameServerDocuments::rankings() const { std::lock_guard<std::mutex> l(mutex); return lastRankings; }
std::vector<std::string> GameServerDocuments::requestedSettingPatterns() const { std::lock_guard<std::mutex> l(mutex); return patterns; }
std::vector<GameServerDocuments::DataSave> GameServerDocuments::dataSaves() const { std::lock_guard<std::mutex> l(mutex); return saves; }
std::vector<std::string> GameServerDocuments::refused() const { std::lock_guard<std::mutex> l(mutex); return refusals; }

// A keys request answers the user's stored values of the asked keys; a start-game load
// answers the play's sequence id.
std::string GameServerDocuments::userLoad(const std::string& payload)
{
    std::lock_guard<std::mutex> lock(mutex);
    picojson::value root;
    uint32_t id = 0;
    if (!parseRoot(payload, root) || !userId(root, id)) {
        refusals.push_back("user load: " + payload);
        return "{}";
    }
    const picojson::value* control = find(root, "control");
    // Only the number 1 starts a play: a missing flag reads as -1.0, and true or "1" falls through
    // to the keys request.
    if (control && number(*control, "start_game") == 1.0) {
        started.push_back(id);
        picojson::object answerControl;
        answerControl["seq_id"] = picojson::value(seqId);
        picojson::object answer;
        answer["control"] = picojson::value(answerControl);
        return picojson::value(answer).serialize();
    }
    // Indexing creates a default record for an unknown id, so such a load is answered with default
    // values instead of being refused.
    const User& stored = users[id];
    picojson::object savedata;
    const picojson::value* user = find(root, "user");
    const picojson::value* keyHolder = user ? find(*user, "savedata") : nullptr;
    const picojson::value* keys = keyHolder ? find(*keyHolder, "keys") : nullptr;
    if (keys && keys->is<picojson::array>()) {
        for (const picojson::value& key : keys->get<picojson::array>()) {
            // A key that is no string is treated like one that isn't stored: both are left out of
            // the answer. Asking for ["a", 7, "b"] with only "a" stored answers "a" alone.
            const auto found = key.is<std::string>() ? stored.savedata.find(key.get<std::string>()) : stored.savedata.end();
            if (found != stored.savedata.end())
                savedata[found->first] = picojson::value(found->second);
        }
    }
    picojson::object answerUser;
    // picojson holds numbers as doubles, which represent every 32-bit id exactly.
    answerUser["user_id"] = picojson::value(static_cast<double>(id));
    answerUser["name"] = picojson::value(stored.name);
    answerUser["savedata"] = picojson::value(savedata);
    picojson::object answerControl;
    answerControl["online"] = picojson::value(static_cast<double>(stored.online));
    picojson::object answer;
    answer["control"] = picojson::value(answerControl);
    answer["user"] = picojson::value(answerUser);
    return picojson::value(answer).serialize();
}

// A user save merges the save-data pairs into the user's store and keeps the play log and
// the ranking entries.
std::string GameServerDocuments::userSave(const std::string& payload)
{
    std::lock_guard<std::mutex> lock(mutex);
    picojson::value root;
    uint32_t id = 0;
    if (!parseRoot(payload, root) || !userId(root, id)) {
        refusals.push_back("user save: " + payload);
        return "{}";
    }
    User& stored = users[id];
    // The dereference relies on userId above having succeeded, which it does only when "user" is
    // present.
    const picojson::value& user = *find(root, "user");
    if (const picojson::value* name = find(user, "name"); name && name->is<std::string>())
        stored.name = name->get<std::string>();
    if (const picojson::value* savedata = find(user, "savedata"); savedata && savedata->is<picojson::object>()) {
        for (const auto& [key, value] : savedata->get<picojson::object>()) {
            // The refusal is only a note here: the value is still stored as text, so 5 is kept as
            // "5" and the save goes on.
            if (!value.is<std::string>())
                refusals.push_back("savedata value of " + key + " is no string");
            stored.savedata[key] = text(value);
        }
    }
    if (const picojson::value* playlogs = find(user, "playlogs"); playlogs && playlogs->is<picojson::array>()) {
        for (const picojson::value& entry : playlogs->get<picojson::array>()) {
            const picojson::value* start = find(entry, "start");
            const picojson::value* end = find(entry, "end");
            // Logs pile up over all saves. An entry lacking members is still kept, with empty
            // times and a credit of -1.0.
            logs.push_back({start ? text(*start) : "", end ? text(*end) : "", number(entry, "credit")});
        }
    }
    // Cleared before the payload is looked at, so the list reflects the last accepted save alone
    // and is empty if that save had no rankings. A refused save returns earlier and leaves it
    // unchanged.
    lastRankings.clear();
    if (const picojson::value* entries = find(root, "rankings"); entries && entries->is<picojson::array>()) {
        for (const picojson::value& entry : entries->get<picojson::array>())
            lastRankings.push_back({number(entry, "ranking_id"), number(entry, "score"), number(entry, "sub_score"),
                                    number(entry, "filter1")});
    }
    // The play's sequence id again, so that the client keeps it for the next request.
    picojson::object answerControl;
    answerControl["seq_id"] = picojson::value(seqId);
    picojson::object answer;
    answer["control"] = picojson::value(answerControl);
    return picojson::value(answer).serialize();
}

std::string GameServerDocuments::heartbeat(const std::string& payload)
{
    std::lock_guard<std::mutex> lock(mutex);
    picojson::value root;
    uint32_t id = 0;
    const picojson::value* control = nullptr;
    const picojson::value* seq = nullptr;
    // The order matters: each lookup uses what the test before it has established, and `seq` is
    // read only once it is known to exist.
    if (!parseRoot(payload, root) || !userId(root, id) || !(control = find(root, "control")) ||
        !(seq = find(*control, "seq_id")) || !seq->is<std::string>()) {
        refusals.push_back("heartbeat: " + payload);
        return "{}";
    }
    // Both lists grow together under one lock, so equal indexes belong to the same heartbeat.
    beatUsers.push_back(id);
    beatSeqIds.push_back(seq->get<std::string>());
    return "{}";
}

// A settings keys request answers every stored setting whose key begins with a requested
// pattern's text before its '*'.
std::string GameServerDocuments::dataLoad(const std::string& payload)
{
    std::lock_guard<std::mutex> lock(mutex);
    picojson::value root;
    const picojson::value* buckets = nullptr;
    const picojson::value* keys = nullptr;
    if (!parseRoot(payload, root) || !(buckets = find(root, "free_buckets")) || !(keys = find(*buckets, "keys")) ||
        !keys->is<picojson::array>()) {
        refusals.push_back("data load: " + payload);
        return "{}";
    }
    picojson::object values;
    for (const picojson::value& key : keys->get<picojson::array>()) {
        const std::string pattern = text(key);
        // Recorded even when no setting matches, so a test sees what was asked for as well as what
        // was answered.
        patterns.push_back(pattern);
        // "shop_*" gives the prefix "shop_", and a lone "*" gives an empty one that matches every
        // setting. Without a star, find returns npos and the whole text is the prefix, so "shop"
        // also matches "shop_open".
        const std::string prefix = pattern.substr(0, pattern.find('*'));
        for (const auto& [name, value] : settings)
            if (name.compare(0, prefix.size(), prefix) == 0)
                values[name] = picojson::value(value);
    }
    picojson::object answer;
    answer["free_buckets"] = picojson::value(values);
    return picojson::value(answer).serialize();
}

std::string GameServerDocuments::dataSave(const std::string& payload)
{
    std::lock_guard<std::mutex> lock(mutex);
    picojson::value root;
    if (!parseRoot(payload, root)) {
        refusals.push_back("data save: " + payload);
        return "{}";
    }
    // One request can add two records, collections first whatever their order in the payload.
    for (const char* kind : {"collections", "cabinet_properties"}) {
        const picojson::value* entries = find(root, kind);
        // An absent or non-array kind is skipped without a refusal, while an empty array still
        // adds a record with no entries.
        if (!entries || !entries->is<picojson::array>())
            continue;
        DataSave save{kind, {}};
        for (const picojson::value& entry : entries->get<picojson::array>()) {
            std::map<std::string, std::string> members;
            if (entry.is<picojson::object>())
                for (const auto& [key, value] : entry.get<picojson::object>())
                    members[key] = text(value);
            // An entry that is no object is kept as an empty map, so positions match those in the
            // payload.
            save.entries.push_back(members);
        }
        saves.push_back(save);
    }
    return "{}";
}

} // namespace standin
