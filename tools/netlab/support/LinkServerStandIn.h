#pragma once

// The link server on loopback for the link tests, built on the game-server stand-in's HTTP
// server and frame codec with the link's key (SHA-256 of the game id mixed with the
// unmasked key-mixing constant). Routes: "/api/alive" answers an empty object;
// "/api/turninfo" gives the relay (host, port, user and password, usually the coturn
// fixture's); "/api/config" the polling interval; "/api/match" pairs pollers into matches
// of a set size with a random key and the members' routes, and reports status 10 once every
// member has polled ready. Scripted replies queued on server() go first.
//
// Pollers meet only as the service would pair them: the same title keys in the same places
// (the version tag, the rule word, the rule settings' key and the shop's matching group),
// the same scope, each one's rating inside the other's window, neither one's refusal list
// (an access-control list of type 2, the recently met opponents) naming the other's user,
// and never a machine with itself (a shared route address). A search that has not polled
// for a while, or that its machine has replaced with a new one, is no longer waiting.
//
// A match is made at one member's poll, and its members then poll ready until all are. One
// that goes quiet before that (a cabinet stopped or gone), or whose machine starts a new
// search, has left it: the match is ended, and every other member's next poll is answered an
// empty "req_id", which ends the member's attempt, so that it searches again and can meet
// someone else. A match whose members are all ready is never ended.

#include "GameServerStandIn.h"
#include "TurnServerFixture.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace standin {

class LinkServerStandIn {
public:
    using Clock = std::chrono::steady_clock;

    // What a match poll asks for, as the pairing reads it.
    struct Request {
        std::string reqId;
        std::string route;
        uint32_t userId = 0;
        int64_t rating = 0;
        int64_t ratingMin = 0;
        int64_t ratingMax = 0;
        int64_t scope = 0;
        std::array<std::string, 6> titleKeys;
        std::vector<uint32_t> refused;  // users named by the poller's type-2 lists
    };

    struct Match {
        uint8_t id = 0;
        std::string key;                   // 64 hexadecimal digits
        std::vector<std::string> reqIds;   // one per member, in member order
        std::vector<std::string> routes;   // as the members sent them
        std::vector<uint8_t> ready;
        std::vector<uint8_t> told;         // the member has been answered status 1
        std::vector<Request> requests;     // what each member asked for when it was paired
        std::vector<Clock::time_point> lastPoll;  // each member's last poll, by the stand-in's clock
        bool ended = false;                // a member left before all were ready
    };

    // Rewrites the route of `member` as shown to `viewer` (e.g. through a UDP proxy).
    using RouteRewrite = std::function<std::string(size_t member, size_t viewer, const std::string& route)>;

    LinkServerStandIn(const std::string& gameId, const std::vector<uint8_t>& maskedMix, uint8_t mask);
    ~LinkServerStandIn();

    // The frame keys of the link codec, derived by the stand-in itself.
    static FrameKeys linkFrameKeys(const std::string& gameId, const std::vector<uint8_t>& maskedMix, uint8_t mask);

    // Bind 127.0.0.1 on `port` (0: an ephemeral one); false when that fails.
    bool start(uint16_t port = 0);
    void stop();
    uint16_t port() const { return http.port(); }
    GameServerStandIn& server() { return http; }

    void setTurnInfo(const std::string& host, uint16_t port, const std::string& user, const std::string& password);
    // Point "/api/turninfo" at the coturn fixture, with its user and password.
    void useRelay(const support::TurnServerFixture& relay);
    void setPolling(uint8_t seconds);
    // Members per match (2 by default).
    void setMatchSize(size_t members);
    void setRouteRewrite(RouteRewrite rewrite);
    // The time the stand-in judges a poller's silence by (the steady clock unless set): a test
    // puts time forward instead of waiting. An empty function puts the steady clock back; once
    // this returns, the clock it replaced is no longer called.
    void setClock(std::function<Clock::time_point()> clock);
    // How long a poller may be silent before it is taken to have left (at the current polling
    // interval).
    Clock::duration quietLimit() const;

    std::vector<Match> matches() const;
    // Match polls seen (ready or not).
    size_t pollCount() const;

    // Whether the service would pair the two searches.
    static bool canMeet(const Request& a, const Request& b);

private:
    struct Waiting {
        Request request;
        Clock::time_point lastPoll;
    };

    std::string answerMatch(const RecordedRequest& request);
    // Drop the searches whose poller has gone quiet (the caller holds the lock).
    void forgetQuietSearches(Clock::time_point at);
    Clock::duration quietLimitLocked() const;
    // End the matches not yet ready whose member has gone quiet, or (with a route) whose
    // member's machine searches anew (the caller holds the lock).
    void endQuietMatches(Clock::time_point at);
    void endMatchesOf(const std::string& route);
    std::string memberList(const Match& match, size_t viewer) const;

    GameServerStandIn http;
    mutable std::mutex mutex;
    std::string turnAnswer = "{}";
    uint8_t polling = 1;
    size_t matchSize = 2;
    RouteRewrite rewrite;
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    std::vector<Match> made;
    std::vector<Waiting> waiting;  // in the order they first polled
    uint32_t nextReqId = 1;
    size_t polls = 0;
};

} // namespace standin
