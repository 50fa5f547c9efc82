/*
 * Prepares the link server's HTTP requests. setConfig must succeed once before data is sent; after
 * that both send methods end in the pool's postComposed, which gets a callback that adds the
 * client member to the caller's body. The transfer wrapper, the codecs and the configured flag
 * come from the base pool.
 */
#include "kesto/link/LinkRequest.h"

#include "kesto/util/JsonMember.h"

#include <picojson.h>

#include <new>

namespace ux::kesto::link {

Request::Request()
    : CodecRequestPool({"ux::kesto::link::Request::sendData", "ux::kesto::link::Request::update",
                   "ux::kesto::link::Request::getResult"})
{
}

// Settings are applied one after another, so a refusal part-way leaves the earlier ones in force.
int Request::setConfig(const LinkHttpConfig& http, const LinkTitleServerConfig& title, const LinkClientConfig& client)
{
    const std::string module = http.moduleName.empty() ? "kestolink" : http.moduleName;
    curl->setUserAgent(module + "/" + title.gameId + "/" + client.zentikId);
    if (curl->setContentType("Content-Type: application/octet-stream") != 0)
        return -1;
    for (HttpData& codec : codecs) {
        codec.setLogLevel(logLevel);
        if (codec.setParam(title.majorVersion, title.minorVersion, title.gameId, title.keyMix) != 0)
            return -1;
        codec.setFlags(http.useCompression, http.useEncryption);
    }
    // A negative figure is no speed or time the wrapper could take.
    if (http.maxSpeedKiB < 0 || curl->setMaxSpeed(static_cast<uint32_t>(http.maxSpeedKiB)) != 0)
        return -1;
    if (http.timeoutSec < 0 || curl->setTimeout(static_cast<uint32_t>(http.timeoutSec)) != 0)
        return -1;
    configured = true;
    return 0;
}

std::string Request::composeBody(const std::string& body, const util::json::Members& client)
{
    // The conditional yields a temporary copy, which the reference keeps alive until the function
    // returns.
    const std::string& base = body.empty() ? std::string("{}") : body;
    const size_t close = base.rfind('}');
    if (close == std::string::npos)
        return base;
    std::string json(base, 0, close);
    // The comma follows the caller's last member: {"a":1} becomes {"a":1,"client":...}, while an
    // empty body becomes {"client":...}.
    if (!body.empty())
        json += ',';
    util::json::appendMember(json, "client", client);
    json.append(base, close, std::string::npos);
    return json;
}

int Request::sendDataInternal(uint8_t slot, const std::string& url, const util::json::Members& client,
                              const std::string& body)
{
    // A null answer selects the slot's own text.
    return sendData(slot, url, client, body, nullptr);
}

int Request::sendData(uint8_t slot, const std::string& url, const util::json::Members& client, const std::string& body,
                      std::string* answer)
{
    // The lambda refers to body and client, so it must not be kept beyond this call.
    return postComposed(slot, url, [&] { return composeBody(body, client); }, answer);
}

} // namespace ux::kesto::link
