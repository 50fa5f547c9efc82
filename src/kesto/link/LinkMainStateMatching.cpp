// The matching states: relay allocation, the match request, relay channel binding and the
// wait until every member is ready; and the turn that every state of a match attempt takes.

#include "kesto/gs/GsConfig.h"
#include "kesto/link/LinkClock.h"
#include "kesto/link/LinkMainState.h"
#include "kesto/link/LinkMainStateShared.h"
#include "kesto/link/LinkRoute.h"
#include "kesto/link/RouteAddress.h"

#include <algorithm>
#include <cstring>

namespace ux::kesto {

namespace {

// Route tokens past this count are ignored: only the first two are ever used, and a
// candidate id (peer × 10 + token + 1) then stays within its peer's decade.
constexpr size_t kMaxRouteTokens = 9;

// A digit of the match key. The key comes from the server, so a character that is no digit
// must not stop the link: it counts 0.
int keyDigit(char c) { return std::max(0, hexDigit(c)); }

// A value of zero or more goes into the request unchanged. A negative one becomes 2, except that a
// mapping value equal to MappingNoNat becomes 0; filtering has no such case, so its negatives end
// as 2.
int32_t natTypeForRequest(int32_t value, bool mapping)
{
    if (value >= 0)
        return value;
    if (mapping && value == StunChecker::MappingNoNat)
        return 0;
    return 2;
}

} // namespace

// [SECTION] Turns and the match attempt

bool LinkMainStateBase::noteTurn(LinkContext& context)
{
    const int64_t now = linkNowTicks();
    // A last turn time of 0 means no turn has been noted yet, so the first turn is not taken for a
    // stand-still. The time lives in the context, so the gap is measured across a change of state
    // too.
    const bool stoodStill = context.lastTurnTime != 0 && now - context.lastTurnTime > context.quietMemberKeptTicks();
    context.lastTurnTime = now;
    return stoodStill;
}

// Wraps execute() so that a long stand-still abandons the match attempt without ending the link.
// It borrows the state's own end path: endRequested lets execute() wait for whatever it has
// pending, and the kStatePlayEnd that comes out of it is turned into kStateCleanupMatch, from
// where matching starts again.
int32_t LinkMainStateBaseMatchAttempt::turn(LinkContext& context)
{
    // An end the game asked for before the stand-still is noticed stays an end.
    if (noteTurn(context) && !endRequested) {
        endRequested = true;
        searchAnew = true;
    }
    const int32_t next = execute(context);
    // Winding down can take several turns, for example while a server request is still running, so
    // searchAnew stays set until the state is left.
    if (next == getStateId())
        return next;
    const bool anew = searchAnew;
    searchAnew = false;
    // Just the end path is redirected. A next state other than kStatePlayEnd passes through as
    // execute() chose it.
    return anew && next == kStatePlayEnd ? kStateCleanupMatch : next;
}

// An end command from the game overrides a wind-down begun by a stand-still: with searchAnew
// cleared, turn() lets kStatePlayEnd stand and no new search follows.
void LinkMainStateBaseMatchAttempt::notify(int32_t command)
{
    if (command == kCommandEnd)
        searchAnew = false;
    LinkMainStateBasePlayEndReceivable::notify(command);
}

// [SECTION] MatchingAllocate

LinkMainStateMatchingAllocate::LinkMainStateMatchingAllocate() : lastAttemptTime(linkNowTicks()) {}

// lastAttemptTime is left alone, so re-entering the state still keeps the wait since the last
// failed attempt.
void LinkMainStateMatchingAllocate::reset()
{
    LinkMainStateBasePlayEndReceivable::reset();
    allocating = false;
    retryCount = 0;
}

// Asks the relay for an allocation, steps the turn processor until the answer is there, and then
// publishes the addresses that the match request will carry. A failure leads to another attempt
// after a wait chosen by retryCount, which runs from 0 to 4.
int32_t LinkMainStateMatchingAllocate::execute(LinkContext& context)
{
    TurnPacketProcessor* turn = context.turn.get();
    if (!turn)
        return endRequested ? kStatePlayEnd : kStateMatchingAllocate;
    if (endRequested) {
        // With nothing in flight the state can leave at once. Otherwise it keeps stepping the
        // processor until the allocation is answered, whether granted or not, so that PlayEnd does
        // not ask for a release in the middle of it.
        if (!allocating)
            return kStatePlayEnd;
        turn->update();
        bool finished = false, ok = false;
        turn->getAllocateResult(finished, ok);
        return finished ? kStatePlayEnd : kStateMatchingAllocate;
    }
    const int64_t now = linkNowTicks();
    if (!allocating) {
        if (now - lastAttemptTime < context.retryWaitTicks(uint32_t(retryCount))) {
            // The processor is stepped during the wait as well, though no allocation is pending.
            turn->update();
            return kStateMatchingAllocate;
        }
        if (turn->requestAllocate(context.turnServerAddress, context.turnUserName, context.turnPassword)) {
            allocating = true;
        } else {
            // A request that could not be started counts as a failed attempt and waits like one;
            // without the new time it would be tried again on the next turn.
            lastAttemptTime = now;
            retryCount = std::min(retryCount + 1, 4);
        }
        return kStateMatchingAllocate;
    }
    turn->update();
    bool finished = false, ok = false;
    turn->getAllocateResult(finished, ok);
    context.turnAllocated = ok ? 1 : 0;
    if (!finished)
        return kStateMatchingAllocate;
    if (ok) {
        context.serverAvailable = 1;
        turn->getRelayedAddress(context.relayedHost, context.relayedPort);
        // With scope 2 and a configured local address, peers are told that address and the local
        // port in place of the mapped address the relay reported.
        if (context.startConfig.scope == 2 && !context.startConfig.localIpAddress.empty()) {
            context.publicHost = context.startConfig.localIpAddress;
            context.publicPort = std::to_string(context.localPort);
        } else {
            turn->getMappedAddress(context.publicHost, context.publicPort);
        }
        context.allocationTime = now;
        return kStateMatchingMatch;
    }
    lastAttemptTime = now;
    retryCount = std::min(retryCount + 1, 4);
    allocating = false;
    // Counting from 0, the fourth failure in a row brings the count to 4. The processor is then
    // reset, the server marked unavailable with its next check due now, and the count starts over
    // at 0, so the next wait is the one for 0 again.
    if (retryCount == 4) {
        retryCount = 0;
        turn->reset();
        context.serverAvailable = 0;
        context.nextServerCheckTime = now;
    }
    return kStateMatchingAllocate;
}

// [SECTION] MatchingMatch

void LinkMainStateMatchingMatch::reset()
{
    LinkMainStateBaseMatchAttempt::reset();
    requestSent = false;
    // This also drops the reqId of the earlier search, so the first request of a new one does not
    // continue it.
    answer = LinkMatchResult{};
}

// Builds this machine's two route entries as host:port. The request sends them and takeMatch()
// compares them with the members' routes as text, so both must get them from here: a difference in
// format would make this machine appear as its own peer.
void LinkMainStateMatchingMatch::ownRoute(const LinkContext& context, std::string& publicEntry, std::string& relayedEntry)
{
    publicEntry = context.publicHost + ":" + context.publicPort;
    relayedEntry = context.relayedHost + ":" + context.relayedPort;
}

// Fills the request kept in the context. The wait-ready state sends the same request again with
// just its reqId replaced, so the contents must stay valid after this state is left.
void LinkMainStateMatchingMatch::fillMatchRequest(LinkContext& context, const std::string& reqId)
{
    const LinkStartConfig& start = context.startConfig;
    LinkMatchRequest& request = context.matchRequest;
    std::string publicEntry, relayedEntry;
    ownRoute(context, publicEntry, relayedEntry);
    request.userId = start.userId;
    request.rating = start.rating;
    request.ratingMin = start.ratingMin;
    request.ratingMax = start.ratingMax;
    request.minPlayer = start.minPlayer;
    request.maxPlayer = start.maxPlayer;
    request.scope = uint8_t(start.scope);
    request.country = context.setupConfig.countryCode;
    // The order matters: takeMatch() uses a member's first usable entry as the direct path and the
    // second for the path through the relay.
    request.route = publicEntry + "," + relayedEntry;
    request.reqId = reqId;
    request.natMappingType = uint8_t(natTypeForRequest(context.natMappingType, true));
    request.natFilteringType = uint8_t(natTypeForRequest(context.natFilteringType, false));
    for (size_t i = 0; i < LinkStartConfig::kTitleKeys; ++i)
        request.titleKeys[i] = start.titleKeys[i];
    for (size_t i = 0; i < LinkStartConfig::kAccessControls; ++i) {
        request.accessControl[i].param = start.accessControl[i].param;
        request.accessControl[i].type = start.accessControl[i].type;
        request.accessControl[i].list = start.accessControl[i].list;
    }
}

// Turns a matched answer into the link's working state: the key for sender and receiver, the peer
// list, and up to two paths for each peer. Candidates and paths are appended, so the peer records
// must be empty on entry.
void LinkMainStateMatchingMatch::takeMatch(LinkContext& context, const LinkMatchResult& result)
{
    // The match key: hexadecimal text, two digits a byte, an odd last digit the high half.
    context.matched = 1;
    std::memset(context.matchKey, 0, sizeof context.matchKey);
    // At most 64 digits are read, which gives 32 bytes. The length is rounded up, so 5 digits make
    // 3 bytes.
    const size_t digits = std::min<size_t>(result.key.size(), 64);
    context.matchKeyLength = (digits + 1) / 2;
    for (size_t k = 0; k < context.matchKeyLength; ++k) {
        // For the key "A5F" the first byte is 10 * 16 + 5 = 0xA5; the second has no low digit and
        // becomes 15 * 16 = 0xF0.
        int value = keyDigit(result.key[2 * k]) * 16;
        if (2 * k + 1 < digits)
            value += keyDigit(result.key[2 * k + 1]);
        context.matchKey[k] = uint8_t(value);
    }
    if (context.sender)
        context.sender->setCryptKey(context.matchKey, context.matchKeyLength);
    if (context.receiver)
        context.receiver->setCryptKey(context.matchKey, context.matchKeyLength);

    // The peers: every member whose route is not this machine's own.
    std::string publicEntry, relayedEntry;
    ownRoute(context, publicEntry, relayedEntry);
    const bool hostTopology = context.startConfig.topology == 1;
    std::lock_guard<std::recursive_mutex> guard(context.statusLock);
    context.memberCount = 0;
    // The announced number may exceed the list that came with it; the smaller of the two keeps the
    // index inside the list.
    const size_t members = std::min<size_t>(result.num, result.members.size());
    for (size_t i = 0; i < members && context.memberCount < int32_t(kMaxPeers); ++i) {
        std::vector<std::string> tokens = splitRoute(result.members[i].route, kMaxRouteTokens);
        tokens.erase(std::remove_if(tokens.begin(), tokens.end(),
                                    [&](const std::string& token) { return token == publicEntry || token == relayedEntry; }),
                     tokens.end());
        // Nothing left means the entry was this machine's own or had no tokens, and it makes no
        // peer. In the host topology the first member is the host, so an own entry in that place
        // makes this machine the host.
        if (tokens.empty()) {
            if (hostTopology && i == 0)
                context.host = 1;
            continue;
        }
        const int32_t p = context.memberCount;
        PeerRecord& peer = context.peers[p];
        for (size_t j = 0; j < tokens.size(); ++j) {
            std::string hostText, portText;
            if (!splitRouteToken(tokens[j], hostText, portText))
                continue;
            RemoteAddressPtr address;
            if (createNumericRemoteAddress(address, hostText, portText) != 0)
                continue;
            // The id keeps the token's position even when an earlier token was skipped as
            // unreadable. Peer 2 with its second token gets 2 * 10 + 1 + 1 = 22.
            peer.candidates.push_back(PeerCandidate{address, uint16_t(p * 10 + int32_t(j) + 1)});
        }
        // A peer counts even if none of its tokens could be read. It then has no path, and the
        // connectivity check cannot choose one for it.
        context.memberCount += 1;
        // A machine that is not the host links to the host alone, so the list ends after this
        // first peer.
        if (hostTopology && i == 0) {
            context.host = 0;
            break;
        }
    }

    // The paths: the first candidate directly, the second through this machine's relay.
    for (int32_t p = 0; p < context.memberCount; ++p) {
        PeerRecord& peer = context.peers[p];
        if (peer.candidates.empty())
            continue;
        // Id 0 stands for the direct path, which needs no relay channel; the quality check
        // likewise recognises a direct peer by channel number 0.
        peer.candidates[0].id = 0;
        const RemoteAddressPtr& direct = peer.candidates[0].address;
        peer.paths.push_back(PeerPath{direct, 0});
        registerPath(context, uint32_t(p), 0, direct, 0);
        if (peer.candidates.size() < 2)
            continue;
        // The relay server's address was resolved at set-up from the same host and port;
        // a copy of it serves, so nothing is looked up while the status lock is held.
        if (!context.turnServerAddress)
            continue;
        RemoteAddressPtr relay = std::make_shared<RemoteAddress>(*context.turnServerAddress);
        // The candidate's id doubles as the relay channel number. It differs between peers because
        // each has its own decade.
        const uint16_t channel = peer.candidates[1].id;
        peer.paths.push_back(PeerPath{relay, channel});
        registerPath(context, uint32_t(p), 1, relay, channel);
    }
}

// Polls the link server until it reports a match. One request runs at a time, and the reqId of the
// last readable answer goes into the next one.
int32_t LinkMainStateMatchingMatch::execute(LinkContext& context)
{
    if (endRequested) {
        // A running request still holds a pointer to answerText, so the state waits for it to
        // finish before leaving.
        return pollLinkServer(context).running ? kStateMatchingMatch : kStatePlayEnd;
    }
    const int64_t now = linkNowTicks();
    if (!requestSent) {
        // The interval runs from the last answer or refused request, not from the last send. The
        // time is shared with the wait-ready state, so the spacing also holds across the change of
        // state.
        if (linkWholeSeconds(now, context.lastRequestTime) < int64_t(context.matchSetting.polling)) {
            context.linkServer.update();
            return kStateMatchingMatch;
        }
        fillMatchRequest(context, answer.reqId);
        requestBody = link::makeMatchRequestJson(context.matchRequest);
        if (context.linkServer.requestMatch(kLinkServerSlot, 0, requestBody, &answerText) == 0)
            requestSent = true;
        else
            context.lastRequestTime = now;
        return kStateMatchingMatch;
    }
    const LinkServerAnswer polled = pollLinkServer(context);
    if (polled.running)
        return kStateMatchingMatch;
    context.lastRequestTime = now;
    if (!polled.succeeded()) {
        KESTO_REPORT_AT("ux::kesto::LinkMainStateMatchingMatch::execute", 58, "Error : getResult() %d.\n", polled.result);
        KESTO_REPORT_AT("ux::kesto::LinkMainStateMatchingMatch::execute", 59, "link status : %u\n", unsigned(polled.resultCode));
        KESTO_REPORT_AT("ux::kesto::LinkMainStateMatchingMatch::execute", 60, "http status : %u\n", unsigned(polled.httpStatus));
        // These results mean the server itself cannot be used, and the state gives way to
        // kStateUnavailable. Other failures stay here and are asked again after the interval.
        if (polled.resultCode == 1 || polled.resultCode == 2 || polled.result == kLinkServerUnreachable) {
            context.serverAvailable = 0;
            context.nextServerCheckTime = now;
            return kStateUnavailable;
        }
        requestSent = false;
        return kStateMatchingMatch;
    }
    context.serverAvailable = 1;
    requestSent = false;
    // An answer that cannot be read is a failed poll: the next one follows after the interval.
    LinkMatchResult parsed = answer;
    // Parsing works on a copy, so an unreadable answer leaves the stored one, and with it the
    // reqId for the next request, as it was.
    if (link::parseMatchResult(answerText, parsed) != 0)
        return kStateMatchingMatch;
    answer = parsed;
    context.matchId = answer.reqId;
    // Status 1 means the match is made; with another status the polling goes on.
    if (answer.status != 1)
        return kStateMatchingMatch;
    takeMatch(context, answer);
    return kStateMatchingChannelBind;
}

// [SECTION] MatchingChannelBind

void LinkMainStateMatchingChannelBind::reset()
{
    LinkMainStateBaseMatchAttempt::reset();
    started = false;
}

void LinkMainStateMatchingChannelBind::setLogLevel(int32_t level)
{
    LinkMainStateBaseMatchAttempt::setLogLevel(level);
    binder.setLogLevel(level);
}

// The first turn hands the binder the turn processor and the peers, and later turns step it until
// it is done. An end command also waits for a binding that has started.
int32_t LinkMainStateMatchingChannelBind::execute(LinkContext& context)
{
    if (endRequested) {
        if (!started)
            return kStatePlayEnd;
        binder.execute();
        return binder.isDone() ? kStatePlayEnd : kStateMatchingChannelBind;
    }
    if (!started) {
        // A negative count would become a huge number in the unsigned conversion, so it is raised
        // to 0 first.
        binder.setup(context.turn, context.peers, uint64_t(std::max(context.memberCount, 0)));
        started = true;
        return kStateMatchingChannelBind;
    }
    binder.execute();
    if (!binder.isDone())
        return kStateMatchingChannelBind;
    context.channelBindTime = linkNowTicks();
    return kStateMatchingWaitReady;
}

// [SECTION] MatchingWaitReady

void LinkMainStateMatchingWaitReady::reset()
{
    LinkMainStateBaseMatchAttempt::reset();
    requestSent = false;
}

// Keeps sending the match request under the matched id until the server answers status 10, which
// means the members are ready and the checks between the peers can begin.
int32_t LinkMainStateMatchingWaitReady::execute(LinkContext& context)
{
    if (endRequested)
        return pollLinkServer(context).running ? kStateMatchingWaitReady : kStatePlayEnd;
    const int64_t now = linkNowTicks();
    if (!requestSent) {
        if (linkWholeSeconds(now, context.lastRequestTime) >= int64_t(context.matchSetting.polling)) {
            context.matchRequest.reqId = context.matchId;
            requestBody = link::makeMatchRequestJson(context.matchRequest);
            if (context.linkServer.requestMatch(kLinkServerSlot, 1, requestBody, &answerText) == 0)
                requestSent = true;
            else
                context.lastRequestTime = now;
        }
        return kStateMatchingWaitReady;
    }
    const LinkServerAnswer polled = pollLinkServer(context);
    if (polled.running)
        return kStateMatchingWaitReady;
    context.lastRequestTime = now;
    if (!polled.succeeded()) {
        KESTO_REPORT_AT("ux::kesto::LinkMainStateMatchingWaitReady::execute", 72, "Error : match request.\n");
        KESTO_REPORT_AT("ux::kesto::LinkMainStateMatchingWaitReady::execute", 73, "link status : %u\n", unsigned(polled.resultCode));
        KESTO_REPORT_AT("ux::kesto::LinkMainStateMatchingWaitReady::execute", 74, "http status : %u\n", unsigned(polled.httpStatus));
        // An unreachable server is not singled out here as it is while matching: unless the result
        // code is 1 or 2, the request is repeated after the interval.
        if (polled.resultCode == 1 || polled.resultCode == 2)
            return kStateUnavailable;
        requestSent = false;
        return kStateMatchingWaitReady;
    }
    requestSent = false;
    LinkMatchResult parsed;
    if (link::parseMatchResult(answerText, parsed) != 0)
        return kStateMatchingWaitReady;
    if (parsed.status == 10)
        return kStateMatchingConnectivityCheck;
    // The server may move the match to another id, which the next request then carries. An empty
    // id means there is no match left to wait for, and the attempt is cleaned up.
    context.matchId = parsed.reqId;
    return context.matchId.empty() ? kStateCleanupMatch : kStateMatchingWaitReady;
}

} // namespace ux::kesto
