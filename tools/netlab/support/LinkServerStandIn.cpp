/*
 * Brings together cabinets that poll for a match, answering through the framed HTTP server it
 * holds, on whose thread the route handlers run. A match poll goes to answerMatch(), which looks
 * for the poller first in the matches made, then among the waiting searches, and forms a match
 * once enough searches can meet. A search then moves from waiting to made, where its id, route and
 * flags share one index across parallel lists. Silence past the quiet limit drops a search and
 * ends a match that is not all ready. One mutex guards this state, and helpers that do not lock
 * expect it to be held.
 */
#include "LinkServerStandIn.h"

#include <openssl/rand.h>
#include <openssl/sha.h>
#include <picojson.h>

#include <algorithm>
#include <cstdio>

namespace standin {

namespace {

std::string hexOf(const uint8_t* bytes, size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        // High half first, so the byte 0x3f becomes "3f" and the text is twice as long as the
        // input.
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

// The text ends in the object's closing brace, which answerMatch() relies on when it adds the
// match to it.
std::string statusAnswer(int status, const std::string& reqId)
{
    picojson::object root;
    root["status"] = picojson::value(double(status));
    root["req_id"] = picojson::value(reqId);
    return picojson::value(root).serialize();
}

// A poller is taken to have left once it has not polled for this many polling intervals
// (and never sooner than the floor): a cabinet polls every interval while it searches, so a
// loaded machine is seconds late at worst.
constexpr int kQuietIntervals = 5;
constexpr std::chrono::seconds kQuietFloor{15};

// A member that is missing or no number counts as 0. The poll has to be an object, which
// answerMatch() checks first; the double that picojson holds is exact for 32-bit ids.
int64_t numberOf(const picojson::value& poll, const char* name)
{
    const picojson::value& value = poll.get(name);
    return value.is<double>() ? static_cast<int64_t>(value.get<double>()) : 0;
}

std::string textOf(const picojson::value& poll, const std::string& name)
{
    const picojson::value& value = poll.get(name);
    return value.is<std::string>() ? value.get<std::string>() : std::string();
}

LinkServerStandIn::Request readRequest(const picojson::value& poll)
{
    LinkServerStandIn::Request request;
    request.reqId = textOf(poll, "req_id");
    request.route = textOf(poll, "route");
    // Ids travel as signed or unsigned 32-bit numbers; both name the same user.
    request.userId = static_cast<uint32_t>(numberOf(poll, "user_id"));
    request.rating = numberOf(poll, "rating");
    request.ratingMin = numberOf(poll, "rating_min");
    request.ratingMax = numberOf(poll, "rating_max");
    request.scope = numberOf(poll, "scope");
    // The names count from 1 and the slots from 0, so title_key1 lands in slot 0. An absent key
    // becomes empty text and still takes part in the comparison of canMeet().
    for (size_t n = 1; n <= request.titleKeys.size(); ++n)
        request.titleKeys[n - 1] = textOf(poll, "title_key" + std::to_string(n));
    // A list adds to the refused users only when its type is 2; one of another type, or one that
    // is no array, is passed over. The three lists are merged into one.
    for (int n = 1; n <= 3; ++n) {
        const std::string key = "param" + std::to_string(n);
        const picojson::value& list = poll.get(key + "_list");
        if (numberOf(poll, (key + "_type").c_str()) != 2 || !list.is<picojson::array>())
            continue;
        // These ids are converted as user_id is, so -1 and 4294967295 come out equal when
        // refuses() compares them.
        for (const picojson::value& id : list.get<picojson::array>())
            if (id.is<double>())
                request.refused.push_back(static_cast<uint32_t>(static_cast<int64_t>(id.get<double>())));
    }
    return request;
}

// The addresses of a route ("host:port,host:port"), spaces trimmed, empty ones left out.
std::vector<std::string> routeAddresses(const std::string& route)
{
    std::vector<std::string> out;
    size_t start = 0;
    // "a:1, ,b:2" gives a:1 and b:2: the middle piece is all blanks and is dropped. After the last
    // piece start is one past the size, which ends the loop.
    while (start <= route.size()) {
        size_t end = route.find(',', start);
        if (end == std::string::npos)
            end = route.size();
        std::string token = route.substr(start, end - start);
        const size_t first = token.find_first_not_of(" \t");
        const size_t last = token.find_last_not_of(" \t");
        if (first != std::string::npos)
            out.push_back(token.substr(first, last - first + 1));
        start = end + 1;
    }
    return out;
}

// One address in common is enough. Addresses are compared as text with their port, so h:1 and h:2
// differ, and a route without addresses matches nothing, not even another empty one.
bool sameMachine(const std::string& a, const std::string& b)
{
    const std::vector<std::string> left = routeAddresses(a);
    for (const std::string& address : routeAddresses(b))
        if (std::find(left.begin(), left.end(), address) != left.end())
            return true;
    return false;
}

// Both ends belong to the window: a rating of 1500 fits 1400 to 1500.
bool inWindow(const LinkServerStandIn::Request& of, const LinkServerStandIn::Request& window)
{
    return of.rating >= window.ratingMin && of.rating <= window.ratingMax;
}

bool refuses(const LinkServerStandIn::Request& poller, const LinkServerStandIn::Request& other)
{
    return std::find(poller.refused.begin(), poller.refused.end(), other.userId) != poller.refused.end();
}

} // namespace

// The windows and refusals are tested in both directions, so the order of the arguments does not
// matter. A rated 1500 accepting 1400-1600 and B rated 1550 accepting 1525-1700 do not meet,
// because A lies outside B's window.
bool LinkServerStandIn::canMeet(const Request& a, const Request& b)
{
    return a.titleKeys == b.titleKeys && a.scope == b.scope && inWindow(a, b) && inWindow(b, a) && !refuses(a, b) &&
           !refuses(b, a) && !sameMachine(a.route, b.route);
}

FrameKeys LinkServerStandIn::linkFrameKeys(const std::string& gameId, const std::vector<uint8_t>& maskedMix,
                                           uint8_t mask)
{
    FrameKeys keys;
    uint8_t digest[SHA256_DIGEST_LENGTH];
    // SHA-256 gives the 32 bytes a title key needs whatever the length of the game id;
    // derivedKey() then mixes in the table and the mask.
    SHA256(reinterpret_cast<const uint8_t*>(gameId.data()), gameId.size(), digest);
    keys.titleKey.assign(digest, digest + sizeof digest);
    // Copies at most 32 bytes; a shorter table leaves the rest of maskTable at zero.
    for (size_t i = 0; i < 32 && i < maskedMix.size(); ++i)
        keys.maskTable[i] = maskedMix[i];
    keys.maskConstant = mask;
    return keys;
}

LinkServerStandIn::LinkServerStandIn(const std::string& gameId, const std::vector<uint8_t>& maskedMix, uint8_t mask)
    : http(linkFrameKeys(gameId, maskedMix, mask))
{
    http.setRouteAnswer("/api/alive", "{}");
    // Handlers run per request and take the lock themselves, so a setting changed by a test
    // applies from the next request on.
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

// The thread has to end before members are destroyed, because the handlers captured this and use
// them. Stopping here ensures that whatever the order of the members.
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
    // The poller itself counts, so the smallest match is one member, and with size 1 a first poll
    // gets a match at once.
    matchSize = members < 1 ? 1 : members;
}

// The function is called with the mutex held, on the server thread, so it must not call back into
// methods that lock it.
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
    // Only the text shown to the viewer is rewritten. The match keeps the routes as they were
    // sent, which endMatchesOf() needs to recognise a machine.
    if (rewrite) {
        if (viewer < shown.size()) shown[viewer] = rewrite(viewer, viewer, match.routes[viewer]);
        for (size_t i = 0; i < shown.size(); ++i)
            if (i != viewer) shown[i] = rewrite(i, viewer, match.routes[i]);
    }
    picojson::array members;
    // The order is the same for all viewers, so an index means the same member to each of them.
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

void LinkServerStandIn::setClock(std::function<Clock::time_point()> clock)
{
    std::lock_guard<std::mutex> lock(mutex);
    // An empty function brings back the real clock, so now can still be called afterwards. It is
    // called under the mutex, and a replacement must not lock it again.
    now = clock ? std::move(clock) : [] { return Clock::now(); };
}

LinkServerStandIn::Clock::duration LinkServerStandIn::quietLimit() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return quietLimitLocked();
}

// For callers that hold the mutex already, as a std::mutex must not be locked twice by one thread.
LinkServerStandIn::Clock::duration LinkServerStandIn::quietLimitLocked() const
{
    // With polling at 2 seconds five intervals are 10, so the floor of 15 applies; at 10 seconds
    // the limit is 50.
    return std::max<Clock::duration>(kQuietFloor, std::chrono::seconds(kQuietIntervals * int(polling)));
}

// A search silent for exactly the limit stays; only a longer silence removes it. Removal shifts
// the entries, so iterators into waiting do not survive this call.
void LinkServerStandIn::forgetQuietSearches(Clock::time_point at)
{
    const Clock::duration quiet = quietLimitLocked();
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                 [&](const Waiting& entry) { return at - entry.lastPoll > quiet; }),
                  waiting.end());
}

namespace {

bool allReady(const LinkServerStandIn::Match& match)
{
    return std::all_of(match.ready.begin(), match.ready.end(), [](uint8_t flag) { return flag != 0; });
}

} // namespace

// One silent member ends the match for all. It is flagged and not erased, so that the others still
// find it on their next poll and are told to give up. A match whose members are all ready is left
// alone however long they are silent.
void LinkServerStandIn::endQuietMatches(Clock::time_point at)
{
    const Clock::duration quiet = quietLimitLocked();
    for (Match& match : made) {
        if (match.ended || allReady(match))
            continue;
        for (const Clock::time_point& last : match.lastPoll)
            match.ended = match.ended || at - last > quiet;
    }
}

// A machine that starts a new search has left its earlier match, so its partners there should not
// wait for it. Matches that are all ready stay as they are.
void LinkServerStandIn::endMatchesOf(const std::string& route)
{
    for (Match& match : made) {
        if (match.ended || allReady(match))
            continue;
        for (const std::string& member : match.routes)
            match.ended = match.ended || sameMachine(member, route);
    }
}

std::string LinkServerStandIn::answerMatch(const RecordedRequest& request)
{
    picojson::value root;
    std::string error;
    picojson::parse(root, request.frame.payload.begin(), request.frame.payload.end(), &error);
    // The type is checked before get(), which needs an object. A poll that cannot be read is
    // answered with status 0 and changes nothing, not even the poll count.
    if (!error.empty() || !root.is<picojson::object>() || !root.get("match").is<picojson::object>())
        return statusAnswer(0, "");
    const picojson::value& poll = root.get("match");
    Request asked = readRequest(poll);
    // Keeps the id as it was sent, because asked.reqId may be filled in further down.
    const std::string reqId = asked.reqId;
    const bool ready = poll.get("ready").is<double>() && poll.get("ready").get<double>() != 0;

    // Held to the end, so that a poll sees and changes the searches and matches in one step while
    // tests read them.
    std::lock_guard<std::mutex> lock(mutex);
    ++polls;
    // The poller's own silence counts as well: one that comes back after it was taken to
    // have left finds its match ended.
    const Clock::time_point at = now();
    endQuietMatches(at);
    // A poller already in a match: tell it the match, or note it ready; the match that was
    // ended ends its attempt.
    for (Match& match : made) {
        // An empty id finds nothing here, since a search is given an id before it can enter a
        // match.
        for (size_t i = 0; i < match.reqIds.size(); ++i) {
            if (match.reqIds[i] != reqId)
                continue;
            if (match.ended)
                return statusAnswer(0, "");
            match.lastPoll[i] = at;
            if (ready)
                match.ready[i] = 1;
            const bool all = allReady(match);
            // A poll without the ready flag gets 1. In a pair, the first to report ready gets 0,
            // the second gets 10, and the first gets 10 when it next reports ready.
            const int status = ready ? (all ? 10 : 0) : 1;
            match.told[i] = 1;
            std::string text = statusAnswer(status, reqId);
            // Takes off the closing brace, so the match can follow as one more member before the
            // object is closed again.
            text.pop_back();
            return text + ",\"match\":" + memberList(match, i) + "}";
        }
    }
    if (ready)
        return statusAnswer(0, "");  // no such match: the poller gives up

    // Comes before the poller is looked up, so one that was silent too long starts over as a new
    // search, and the iterator found next is not invalidated.
    forgetQuietSearches(at);
    auto self = std::find_if(waiting.begin(), waiting.end(),
                             [&](const Waiting& entry) { return !reqId.empty() && entry.request.reqId == reqId; });
    if (self == waiting.end()) {
        // A new search: the machine's earlier one, if it still waits, was given up, and so was
        // a match it was still in.
        waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                     [&](const Waiting& entry) { return sameMachine(entry.request.route, asked.route); }),
                      waiting.end());
        endMatchesOf(asked.route);
        // The made-up id goes back in the answer, and a poller that repeats it is recognised as
        // the same search.
        if (asked.reqId.empty())
            asked.reqId = "r" + std::to_string(nextReqId++);
        waiting.push_back({asked, at});
        // Adding an entry may move the others, so the iterator is taken afresh. From here on
        // waiting must not change until the members have been copied out.
        self = waiting.end() - 1;
    } else {
        self->lastPoll = at;
    }
    const Request& poller = self->request;

    // The poller and the earliest waiting searches it can meet that can meet each other.
    std::vector<size_t> members;
    // Takes the first that fits, in order of arrival, and never goes back on a choice. For a match
    // of three, if A, B and C can all meet the poller but A and B cannot meet, the result is A and
    // C. The + 1 stands for the poller.
    for (size_t i = 0; i < waiting.size() && members.size() + 1 < matchSize; ++i) {
        const Request& other = waiting[i].request;
        if (&waiting[i] == &*self || !canMeet(poller, other))
            continue;
        bool fits = true;
        for (size_t member : members)
            fits = fits && canMeet(waiting[member].request, other);
        if (fits)
            members.push_back(i);
    }
    // Too few for a match: status 0 carries the search's id and the entry keeps waiting, so the
    // next poll tries again.
    if (members.size() + 1 < matchSize)
        return statusAnswer(0, poller.reqId);
    members.push_back(size_t(self - waiting.begin()));
    // Puts the poller in its place by arrival, so member indexes do not depend on whose poll
    // completed the match. The erasing below needs the sorted order too.
    std::sort(members.begin(), members.end());

    Match match;
    match.id = static_cast<uint8_t>(made.size() + 1);
    uint8_t key[32];
    // The 32 random bytes are sent as 64 hex digits, the same key to all members.
    RAND_bytes(key, sizeof key);
    match.key = hexOf(key, sizeof key);
    // Copied because poller refers to an entry of waiting that is erased below.
    const std::string id = poller.reqId;
    for (size_t member : members) {
        match.reqIds.push_back(waiting[member].request.reqId);
        match.routes.push_back(waiting[member].request.route);
        match.requests.push_back(waiting[member].request);
        match.ready.push_back(0);
        match.told.push_back(0);
        // The time of the last poll is carried over, so a member that went silent while searching
        // is not given a fresh limit by the match.
        match.lastPoll.push_back(waiting[member].lastPoll);
    }
    // Highest index first: with members 1 and 3, erasing 1 first would move entry 3 to place 2.
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        waiting.erase(waiting.begin() + long(*it));
    made.push_back(match);
    Match& formed = made.back();
    // After sorting, the poller may be at any index, so its place is found by id. The other
    // members learn of the match on their next poll, through the search of made above.
    size_t own = 0;
    for (size_t i = 0; i < formed.reqIds.size(); ++i)
        if (formed.reqIds[i] == id)
            own = i;
    formed.told[own] = 1;
    std::string text = statusAnswer(1, id);
    text.pop_back();
    return text + ",\"match\":" + memberList(formed, own) + "}";
}

} // namespace standin
