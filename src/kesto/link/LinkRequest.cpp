#include "kesto/link/LinkRequest.h"

#include <new>

namespace ux::kesto::link {

Request::Request() : curl(new impl::Curl) {}

Request::~Request()
{
    answerTargets.fill(nullptr);
    delete curl;
}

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

std::string Request::composeBody(const std::string& body, const std::string& clientMember)
{
    if (body.empty())
        return "{" + clientMember + "}";
    std::string json = body;
    const size_t close = json.rfind('}');
    if (close == std::string::npos)
        return json;
    json.insert(close, "," + clientMember);
    return json;
}

int Request::sendDataInternal(uint8_t slot, const std::string& url, const std::string& clientMember,
                              const std::string& body)
{
    if (slot < REQUEST_NUM_MAX && configured && !busy[slot])
        ownAnswers[slot].clear();
    return sendData(slot, url, clientMember, body, nullptr);
}

int Request::sendData(uint8_t slot, const std::string& url, const std::string& clientMember, const std::string& body,
                      std::string* answer)
{
    static const char* const kName = "ux::kesto::link::Request::sendData";
    if (!configured)
        return -4;
    if (slot >= REQUEST_NUM_MAX)
        return -3;
    if (busy[slot])
        return -2;
    try {
        const std::string json = composeBody(body, clientMember);
        answerTargets[slot] = answer ? answer : &ownAnswers[slot];
        frames[slot].clear();
        if (codecs[slot].makeRequestData(json, frames[slot]) != 0) {
            KESTO_REPORT(kName, "ERROR: make request data\n");
            answerTargets[slot] = nullptr;
            return -1;
        }
    } catch (const std::bad_alloc&) {
        answerTargets[slot] = nullptr;
        return -1;
    }
    if (curl->request(slot, url, frames[slot].data(), static_cast<int32_t>(frames[slot].size()),
                      &responses[slot]) != 0) {
        KESTO_REPORT(kName, "ERROR: post request data\n");
        answerTargets[slot] = nullptr;
        return -1;
    }
    busy[slot] = true;
    return 0;
}

int Request::update()
{
    if (!configured)
        return -4;
    if (curl->update() != 0) {
        KESTO_REPORT("ux::kesto::link::Request::update", "ERROR: request update\n");
        return -1;
    }
    return 0;
}

int Request::getResult(uint8_t slot, uint16_t status[2])
{
    static const char* const kName = "ux::kesto::link::Request::getResult";
    if (!configured)
        return -4;
    if (slot >= REQUEST_NUM_MAX)
        return -3;
    if (!busy[slot])
        return 0;
    uint16_t httpStatus = 0;
    const int transfer = curl->getResult(slot, &httpStatus);
    if (transfer == -2)
        return -2;

    int result;
    uint16_t resultCode = 0;
    switch (transfer) {
    case 0: {
        int opened = -1;
        try {
            const std::string received(responses[slot].begin(), responses[slot].end());
            opened = codecs[slot].makeResponseData(received, *answerTargets[slot], resultCode);
        } catch (const std::bad_alloc&) {
            opened = -1;
        }
        if (opened == 0) {
            result = 0;
        } else {
            if (opened == -1)
                KESTO_REPORT(kName, "ERROR: uncompress response data\n");
            else
                KESTO_REPORT(kName, "ERROR: response data (%d)\n", opened);
            result = -1;
        }
        break;
    }
    case -7: result = -6; break;
    case -8: result = -5; break;
    case -9: result = -7; break;
    default: result = -1; break;
    }
    answerTargets[slot] = nullptr;
    ownAnswers[slot].clear();
    responses[slot].clear();
    busy[slot] = false;
    status[0] = httpStatus;
    status[1] = resultCode;
    return result;
}

int Request::clearRequest(uint8_t slot)
{
    if (!configured)
        return -4;
    if (slot >= REQUEST_NUM_MAX)
        return -3;
    if (busy[slot] && curl->cancel(slot) != 0)
        return -1;
    answerTargets[slot] = nullptr;
    busy[slot] = false;
    return 0;
}

} // namespace ux::kesto::link
