/*
 * Builds the game-server requests and follows each one until its outcome is collected. An API call
 * prepares a "control" member and hands it to send, which adds a freshly stamped "client" member
 * and passes everything to the request layer under a slot number. A slot carries one request at a
 * time and stays busy from an accepted send until getResult collects it or clearRequest drops it.
 * setConfig has to succeed before the first call, since it fills the base URL and the client
 * values. From a successful kept answer, getResult stores the sequence id and token that later
 * saves and heartbeats of that slot send back.
 */
#include "kesto/gs/Task.h"

#include "platform/SysTime.h"

#include <picojson.h>

#include <cstdio>

namespace ux::kesto {

namespace {

// The API paths; the first two entries are the scheme and the port suffix of a cabinet.
const char* const kPaths[] = {
    "http://", ":80", "/api/user/load", "/api/user/save", "/api/user/heartbeat", "/api/ranking/list",
    "/api/ranking/archive", "/api/ranking/aggregate", "/api/data/load", "/api/data/save",
    "/api/server/alive", "/api/log/upload", "/api/code/convert", "/api/code/create",
};
enum PathIndex { kScheme = 0, kUserLoad = 2, kUserSave = 3, kUserHeartbeat = 4, kDataLoad = 8, kDataSave = 9, kServerAlive = 10 };

// The text after `"name":"` up to the next double quote; empty when the member is absent
// or its value has no closing quote.
std::string memberText(const std::string& text, const char* name)
{
    // The match is literal, with no space allowed after the colon: `"token":"ab"` yields ab, while
    // `"token": "ab"` yields an empty string.
    const std::string key = std::string("\"") + name + "\":\"";
    const size_t start = text.find(key);
    if (start == std::string::npos)
        return {};
    const size_t from = start + key.size();
    const size_t end = text.find('"', from);
    if (end == std::string::npos)
        return {};
    return text.substr(from, end - from);
}

// A flag as the number 1 or 0.
picojson::value flag(bool set) { return picojson::value(set ? 1.0 : 0.0); }

} // namespace

int Task::setConfig(const GsHttpConfig& http, const GsTitleServerConfig& title, const GsClientConfig& client)
{
    request.setLogLevel(logLevel);
    // A refusal returns before clientInfo and baseUrl are touched, so the values of an earlier
    // successful call stay in place.
    if (request.setConfig(http, title, client) != 0)
        return -1;
    clientInfo.serial = client.zentikId;
    clientInfo.gameId = title.gameId;
    clientInfo.gameVer = gameVersionText(title.majorVersion, title.minorVersion);
    clientInfo.locationId = client.locationId;
    // No slash is added at the end, because the API paths bring their own: the URI `srv` with port
    // 8080 gives a base that ends in `srv:8080`.
    baseUrl = std::string(kPaths[kScheme]) + title.strServerURI + ":" + std::to_string(title.serverPort);
    return 0;
}

util::json::Members Task::makeClientMember() const { return makeClientMember(clientInfo); }

util::json::Members Task::makeClientMember(const GsClientInfo& clientInfo)
{
    SysDateTime now;
    sysLocalTime(&now);
    char stamp[32];
    // Zero-padded fields keep the stamp at a fixed width: hour 7, minute 8 and second 9 end it as
    // 070809.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    util::json::Members client;
    client.add("serial", picojson::value(clientInfo.serial))
        .add("game_id", picojson::value(clientInfo.gameId))
        .add("game_ver", picojson::value(clientInfo.gameVer))
        .add("location_id", picojson::value(static_cast<double>(clientInfo.locationId)))
        .add("create_time", picojson::value(std::string(stamp)));
    return client;
}

// `slot` indexes the per-slot arrays directly, so it has to be below REQUEST_NUM_MAX. With
// keepAnswer set, the string behind `answer` must outlive the request, because getResult reads it
// through answerTargets.
Task::STATUS Task::send(uint8_t slot, const char* path, const util::json::Members& control, const std::string& body,
                        std::string* answer, bool keepAnswer)
{
    if (busy[slot])
        return STATUS_BUSY;
    const std::string url = baseUrl + path;
    answerTargets[slot] = keepAnswer ? answer : nullptr;
    const int sent = keepAnswer ? request.sendData(slot, url, makeClientMember(), control, body, answer)
                                : request.sendData(slot, url, makeClientMember(), control, body);
    if (sent != 0) {
        answerTargets[slot] = nullptr;
        return STATUS_FAILED;
    }
    // Set only after the request layer has accepted the request, so a refused send leaves the slot
    // free for another try.
    busy[slot] = true;
    return STATUS_DONE;
}

Task::STATUS Task::serverAlive(uint8_t slot)
{
    return send(slot, kPaths[kServerAlive], util::json::Members(), "", nullptr, false);
}

Task::STATUS Task::userLoad(uint8_t slot, bool startGame, const std::string& body, std::string* answer)
{
    util::json::Members control;
    control.add("start_game", flag(startGame));
    return send(slot, kPaths[kUserLoad], control, body, answer, true);
}

Task::STATUS Task::userSave(uint8_t slot, bool endGame, const std::string& body)
{
    const GsSlotTokens& tokens = slotTokens[slot];
    // The sequence id first, then the end-game mark.
    util::json::Members control;
    // Without a sequence id from an earlier answer the save carries the token alone, and endGame
    // is not sent.
    if (tokens.seqId.empty()) {
        control.add("token", picojson::value(tokens.token));
    } else {
        control.add("seq_id", picojson::value(tokens.seqId)).add("end_game", flag(endGame));
    }
    // The answer goes into a member string because it is needed after this call has returned, when
    // getResult searches it for the next sequence id and token.
    return send(slot, kPaths[kUserSave], control, body, &saveAnswers[slot], true);
}

Task::STATUS Task::userHeartbeat(uint8_t slot, const std::string& body)
{
    const GsSlotTokens& tokens = slotTokens[slot];
    util::json::Members control = util::json::Members::object();
    if (!tokens.seqId.empty())
        control.add("seq_id", picojson::value(tokens.seqId));
    return send(slot, kPaths[kUserHeartbeat], control, body, nullptr, false);
}

Task::STATUS Task::dataLoad(uint8_t slot, const std::string& body, std::string* answer)
{
    return send(slot, kPaths[kDataLoad], util::json::Members(), body, answer, true);
}

Task::STATUS Task::dataSave(uint8_t slot, const std::string& body)
{
    return send(slot, kPaths[kDataSave], util::json::Members(), body, nullptr, false);
}

Task::STATUS Task::clearRequest(uint8_t slot)
{
    if (!busy[slot])
        return STATUS_DONE;
    // On a refusal the slot stays busy and keeps its answer target, so the call can be repeated.
    // The stored tokens are left alone in either case.
    if (request.clearRequest(slot) != 0)
        return STATUS_FAILED;
    answerTargets[slot] = nullptr;
    busy[slot] = false;
    return STATUS_DONE;
}

int Task::update() { return request.update(); }

Task::STATUS Task::getResult(uint8_t slot, uint16_t status[2])
{
    const int result = request.getResult(slot, status);
    STATUS task;
    switch (result) {
    case 0: task = STATUS_DONE; break;
    // Still in progress: returning here skips the release below, so the slot can be polled again.
    // Every other code, failures included, ends the request and frees the slot.
    case -2: return STATUS_BUSY;
    case -5: task = STATUS_TIMEOUT; break;
    case -6:
    case -7: task = STATUS_UNREACHABLE; break;
    default: task = STATUS_FAILED; break;
    }
    if (result == 0 && answerTargets[slot]) {
        // Plain text search: the answer is not parsed. With a non-zero result code the
        // answer was not rewritten and its previous text is searched.
        const std::string& answer = *answerTargets[slot];
        // A member the answer lacks comes back empty and replaces the stored value; an empty seqId
        // makes the next userSave send the token instead.
        slotTokens[slot].seqId = memberText(answer, "seq_id");
        slotTokens[slot].token = memberText(answer, "token");
    }
    // From here on the caller's answer string is no longer referenced by this class.
    answerTargets[slot] = nullptr;
    busy[slot] = false;
    return task;
}

} // namespace ux::kesto
