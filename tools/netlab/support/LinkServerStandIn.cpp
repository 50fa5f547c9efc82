#include "LinkServerStandIn.h"

#include <openssl/rand.h>
#include <openssl/sha.h>
#include <picojson.h>

#include <cstdio>

namespace standin {

namespace {

std::string hexOf(const uint8_t* bytes, size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

std::string statusAnswer(int status, const std::string& reqId)
{
    picojson::object root;
    root["status"] = picojson::value(double(status));
    root["req_id"] = picojson::value(reqId);
    return picojson::value(root).serialize();
}

} // namespace

FrameKeys LinkServerStandIn::linkFrameKeys(const std::string& gameId, const std::vector<uint8_t>& maskedMix,
                                           uint8_t mask)
{
    FrameKeys keys;
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const uint8_t*>(gameId.data()), gameId.size(), digest);
    keys.titleKey.assign(digest, digest + sizeof digest);
    for (size_t i = 0; i < 32 && i < maskedMix.size(); ++i)
        keys.maskTable[i] = maskedMix[i];
    keys.maskConstant = mask;
    return keys;
}

LinkServerStandIn::LinkServerStandIn(const std::string& gameId, const std::vector<uint8_t>& maskedMix, uint8_t mask)
    : http(linkFrameKeys(gameId, maskedMix, mask))
{
    http.setRouteAnswer("/api/alive", "{}");
    http.setRouteHandler("/api/turninfo", [this](const RecordedRequest&) {
        std::lock_guard<std::mutex> lock(mutex);
        return turnAnswer;
    });
    http.setRouteHandler("/api/config", [this](const RecordedRequest&) {
        std::lock_guard<std::mutex> lock(mutex);
        picojson::object root;
        root["polling"] = picojson::value(double(polling));
        root["xx_host"] = picojson::value(std::string("127.0.0.1"));
        root["xx_port"] = picojson::value(double(8080));
        return picojson::value(root).serialize();
    });
    http.setRouteHandler("/api/match", [this](const RecordedRequest& request) { return answerMatch(request); });
}

LinkServerStandIn::~LinkServerStandIn() { stop(); }

bool LinkServerStandIn::start(uint16_t port) { return http.start(port); }

void LinkServerStandIn::stop() { http.stop(); }

void LinkServerStandIn::setTurnInfo(const std::string& host, uint16_t port, const std::string& user,
                                    const std::string& password)
{
    picojson::object root;
    root["host"] = picojson::value(host);
    root["port"] = picojson::value(double(port));
    root["id"] = picojson::value(user);
    root["pw"] = picojson::value(password);
    std::lock_guard<std::mutex> lock(mutex);
    turnAnswer = picojson::value(root).serialize();
}

void LinkServerStandIn::useRelay(const support::TurnServerFixture& relay)
{
    setTurnInfo("127.0.0.1", relay.port(), support::TurnServerFixture::kUser, support::TurnServerFixture::kPassword);
}

void LinkServerStandIn::setPolling(uint8_t seconds)
{
    std::lock_guard<std::mutex> lock(mutex);
    polling = seconds;
}

void LinkServerStandIn::setMatchSize(size_t members)
{
    std::lock_guard<std::mutex> lock(mutex);
    matchSize = members < 1 ? 1 : members;
}

void LinkServerStandIn::setRouteRewrite(RouteRewrite routeRewrite)
{
    std::lock_guard<std::mutex> lock(mutex);
    rewrite = std::move(routeRewrite);
}

std::vector<LinkServerStandIn::Match> LinkServerStandIn::matches() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return made;
}

size_t LinkServerStandIn::pollCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return polls;
}

// The match as member `viewer` is told of it (status 1, or status 10 once all are ready).
std::string LinkServerStandIn::memberList(const Match& match, size_t viewer) const
{
    // The viewer's own route goes through the rewrite first, so a rewrite that pairs two
    // members' routes (a proxy between them) knows both before it shows the viewer the other.
    std::vector<std::string> shown(match.routes);
    if (rewrite) {
        if (viewer < shown.size()) shown[viewer] = rewrite(viewer, viewer, match.routes[viewer]);
        for (size_t i = 0; i < shown.size(); ++i)
            if (i != viewer) shown[i] = rewrite(i, viewer, match.routes[i]);
    }
    picojson::array members;
    for (size_t i = 0; i < match.routes.size(); ++i) {
        picojson::object member;
        member["route"] = picojson::value(shown[i]);
        member["ready"] = picojson::value(double(match.ready[i]));
        members.push_back(picojson::value(member));
    }
    picojson::object body;
    body["id"] = picojson::value(double(match.id));
    body["key"] = picojson::value(match.key);
    body["num"] = picojson::value(double(match.routes.size()));
    body["members"] = picojson::value(members);
    return picojson::value(body).serialize();
}

std::string LinkServerStandIn::answerMatch(const RecordedRequest& request)
{
    picojson::value root;
    std::string error;
    picojson::parse(root, request.frame.payload.begin(), request.frame.payload.end(), &error);
    if (!error.empty() || !root.is<picojson::object>() || !root.get("match").is<picojson::object>())
        return statusAnswer(0, "");
    const picojson::value& poll = root.get("match");
    const std::string reqId = poll.get("req_id").is<std::string>() ? poll.get("req_id").get<std::string>() : "";
    const std::string route = poll.get("route").is<std::string>() ? poll.get("route").get<std::string>() : "";
    const bool ready = poll.get("ready").is<double>() && poll.get("ready").get<double>() != 0;

    std::lock_guard<std::mutex> lock(mutex);
    ++polls;
    // A poller already in a match: tell it the match, or note it ready.
    for (Match& match : made) {
        for (size_t i = 0; i < match.reqIds.size(); ++i) {
            if (match.reqIds[i] != reqId)
                continue;
            if (ready)
                match.ready[i] = 1;
            bool all = true;
            for (uint8_t flag : match.ready)
                all = all && flag != 0;
            const int status = ready ? (all ? 10 : 0) : 1;
            match.told[i] = 1;
            std::string text = statusAnswer(status, reqId);
            text.pop_back();
            return text + ",\"match\":" + memberList(match, i) + "}";
        }
    }
    if (ready)
        return statusAnswer(0, "");  // no such match: the poller gives up

    std::string id = reqId;
    bool known = false;
    for (const auto& entry : waiting)
        known = known || entry.first == id;
    if (!known) {
        if (id.empty())
            id = "r" + std::to_string(nextReqId++);
        waiting.emplace_back(id, route);
    }
    if (waiting.size() < matchSize)
        return statusAnswer(0, id);

    Match match;
    match.id = static_cast<uint8_t>(made.size() + 1);
    uint8_t key[32];
    RAND_bytes(key, sizeof key);
    match.key = hexOf(key, sizeof key);
    for (size_t i = 0; i < matchSize; ++i) {
        match.reqIds.push_back(waiting[i].first);
        match.routes.push_back(waiting[i].second);
        match.ready.push_back(0);
        match.told.push_back(0);
    }
    waiting.erase(waiting.begin(), waiting.begin() + long(matchSize));
    made.push_back(match);
    Match& formed = made.back();
    size_t self = 0;
    for (size_t i = 0; i < formed.reqIds.size(); ++i)
        if (formed.reqIds[i] == id)
            self = i;
    formed.told[self] = 1;
    std::string text = statusAnswer(1, id);
    text.pop_back();
    return text + ",\"match\":" + memberList(formed, self) + "}";
}

} // namespace standin
