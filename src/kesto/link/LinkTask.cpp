/*
 * Runs the link server's requests by slot. A send builds the client member from the settings
 * stored by setLinkParam, hands the body to request and marks the slot busy; the caller then
 * drives update and polls getResult, which frees the slot once the request is no longer running.
 * The busy flag makes a slot carry one request at a time.
 */
#include "kesto/link/LinkTask.h"

#include <picojson.h>

#include <cstdio>
#include <exception>

namespace ux::kesto::link {

int Task::setLinkParam(const LinkHttpConfig& http, const LinkTitleServerConfig& title, const LinkClientConfig& client)
{
    request.setLogLevel(logLevel);
    // A refused configuration leaves clientInfo and baseUrl as they were.
    if (request.setConfig(http, title, client) != 0)
        return 1;
    clientInfo.serial = client.zentikId;
    clientInfo.gameId = title.gameId;
    clientInfo.gameVer = gameVersionText(title.majorVersion, title.minorVersion);
    clientInfo.locationId = client.locationId;
    baseUrl = "http://" + title.serverUri + ":" + std::to_string(title.serverPort);
    return 0;
}

// Returns 0 when started, 1 on failure and 2 while the slot is still busy. The answer pointer is
// kept until getResult or clearRequest frees the slot, so the string must live that long.
int Task::sendRequest(uint8_t slot, const std::string& url, const std::string& body, std::string* answer)
{
    if (slot >= REQUEST_NUM_MAX)
        return 1;
    if (busy[slot])
        return 2;
    const util::json::Members client = ux::kesto::Task::makeClientMember(clientInfo);
    answerTargets[slot] = answer;
    const int sent = answer ? request.sendData(slot, url, client, body, answer)
                            : request.sendDataInternal(slot, url, client, body);
    if (sent != 0) {
        answerTargets[slot] = nullptr;
        return 1;
    }
    busy[slot] = true;
    return 0;
}

// With an empty body, only the client member is posted.
int Task::checkServer(uint8_t slot) { return sendRequest(slot, baseUrl + "/api/alive", "", nullptr); }

int Task::getTurnServerInfo(uint8_t slot, std::string* answer)
{
    return sendRequest(slot, baseUrl + "/api/turninfo", "", answer);
}

int Task::getMatchSetting(uint8_t slot, const std::string& body, std::string* answer)
{
    return sendRequest(slot, baseUrl + "/api/config", body, answer);
}

int Task::requestMatch(uint8_t slot, uint8_t ready, const std::string& matchJson, std::string* answer)
{
    std::string body;
    // Parsed rather than edited as text, because "ready" belongs inside the nested "match" object;
    // picojson throws on numbers beyond the double range.
    try {
        picojson::value root;
        std::string error;
        picojson::parse(root, matchJson.begin(), matchJson.end(), &error);
        if (!error.empty() || !root.is<picojson::object>())
            return 1;
        picojson::object& object = root.get<picojson::object>();
        const auto match = object.find("match");
        if (match == object.end() || !match->second.is<picojson::object>())
            return 1;
        picojson::object& members = match->second.get<picojson::object>();
        // An existing "ready" member keeps its value.
        members.emplace("ready", picojson::value(static_cast<double>(ready)));
        body = root.serialize();
    } catch (const std::exception&) {
        return 1;
    }
    return sendRequest(slot, baseUrl + "/api/match", body, answer);
}

int Task::getResult(uint8_t slot, uint16_t status[2])
{
    const int result = request.getResult(slot, status);
    int task;
    switch (result) {
    case 0: task = 0; break;
    // Still running: this returns before the release below, so the slot stays busy.
    case -2: return 2;
    case -5: task = 3; break;
    case -6:
    case -7: task = 4; break;
    default: task = 1; break;
    }
    // The transport's result for an out-of-range slot also arrives here and must not index the
    // arrays.
    if (slot < REQUEST_NUM_MAX) {
        answerTargets[slot] = nullptr;
        busy[slot] = false;
    }
    return task;
}

int Task::update() { return request.update(); }

int Task::clearRequest(uint8_t slot)
{
    if (slot >= REQUEST_NUM_MAX || !busy[slot])
        return 0;
    // If the transport refuses, the slot stays busy and the call can be repeated.
    if (request.clearRequest(slot) != 0)
        return 1;
    answerTargets[slot] = nullptr;
    busy[slot] = false;
    return 0;
}

} // namespace ux::kesto::link
