/*
 * Sets up the transfer wrapper and the slots' codecs for the game server, and composes the JSON
 * text of each request. sendData gives postComposed a function that builds the text, so the slot
 * is checked first and a refused one costs no composing; the pool then frames and posts the
 * result. Until setConfig has succeeded once, sends are refused with -4.
 */
#include "kesto/gs/Request.h"

#include "kesto/util/JsonMember.h"

#include <picojson.h>

#include <new>

namespace ux::kesto {

Request::Request()
    : CodecRequestPool({"ux::kesto::Request::sendData", "ux::kesto::Request::update", "ux::kesto::Request::getResult"})
{
}

int Request::setConfig(const GsHttpConfig& http, const GsTitleServerConfig& title, const GsClientConfig& client)
{
    const std::string module = http.moduleName.empty() ? "kestogs" : http.moduleName;
    curl->setUserAgent(module + "/" + title.gameId + "/" + client.zentikId);
    curl->setContentType("Content-Type: application/octet-stream");
    for (HttpData& codec : codecs) {
        // The level is set first because setParam passes it on to the AES object.
        codec.setLogLevel(logLevel);
        if (codec.setParam(title.majorVersion, title.minorVersion, title.gameId, title.titleKey, title.keyMask) != 0)
            return -1;
        codec.setFlags(http.useCompression, http.useEncryption);
    }
    curl->setMaxSpeed(http.maxSpeedKiB);
    curl->setTimeout(http.timeoutSec);
    configured = true;
    return 0;
}

std::string Request::composeBody(const std::string& body, const util::json::Members& client,
                                 const util::json::Members& control)
{
    const std::string& base = body.empty() ? std::string("{}") : body;
    std::string json;
    json.reserve(base.size() + 256);
    json.append(base, 0, base.size() - 1);
    // The comma needs a member before it, so a non-empty body must be an object with at least one
    // member and its brace as the last character. {"a":1} gives {"a":1,"client":{...}}, and an
    // empty body gives {"client":{...}}.
    if (!body.empty())
        json += ',';
    util::json::appendMember(json, "client", client);
    if (control.present()) {
        json += ',';
        util::json::appendMember(json, "control", control);
    }
    json += base.back();
    return json;
}

int Request::sendData(uint8_t slot, const std::string& url, const util::json::Members& client,
                      const util::json::Members& control, const std::string& body)
{
    return sendData(slot, url, client, control, body, nullptr);
}

int Request::sendData(uint8_t slot, const std::string& url, const util::json::Members& client,
                      const util::json::Members& control, const std::string& body, std::string* answer)
{
    return postComposed(slot, url, [&] { return composeBody(body, client, control); }, answer);
}

} // namespace ux::kesto
