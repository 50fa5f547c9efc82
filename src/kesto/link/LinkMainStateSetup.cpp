// The states that bring a freshly set-up link to the point where a match can start, and
// hold it there: Startup, Setup (relay information, match settings, NAT check) and Standby
// (periodic alive check, start command).

#include "kesto/link/LinkClock.h"
#include "kesto/link/LinkMainState.h"
#include "kesto/link/LinkMainStateShared.h"
#include "kesto/link/SystemInfo.h"

#include <algorithm>

namespace ux::kesto {

// [SECTION] Startup

int32_t LinkMainStateStartup::execute(LinkContext&) { return kStateSetup; }

// [SECTION] Setup

void LinkMainStateSetup::reset()
{
    // Starting over also drops the failure count and any earlier NAT result, so
    // awaitCheckNatType() cannot finish on an answer from a previous pass.
    phase = kRequestTurnInfo;
    retryCount = 0;
    natCheckDone = false;
}

// Goes back to a request phase after a failure. The count stops at 4, the value that execute() and
// nextTurnTicks() test for, and it also selects the wait through retryWaitTicks(). Four failures
// in a row give 1, 2, 3, 4, and a fifth stays at 4.
void LinkMainStateSetup::retryFrom(int32_t backToPhase)
{
    phase = backToPhase;
    retryCount = std::min(retryCount + 1, 4);
}

int32_t LinkMainStateSetup::execute(LinkContext& context)
{
    // After four failures in a row the facade may report the server as known (unavailable).
    if (retryCount >= 4 && context.serverStatusKnown == 0)
        context.serverStatusKnown = 1;
    const int64_t now = linkNowTicks();
    // One phase runs per turn. A step that moves `phase` on takes effect at the next execute(),
    // not within the same call.
    switch (phase) {
    case kRequestTurnInfo: return requestTurnInfo(context, now);
    case kResponseTurnInfo: return responseTurnInfo(context, now);
    case kRequestMatchSetting: return requestMatchSetting(context, now);
    case kResponseMatchSetting: return responseMatchSetting(context, now);
    case kRequestCheckNatType: return requestCheckNatType(context);
    case kAwaitCheckNatType: return awaitCheckNatType(context);
    default: phase = kRequestTurnInfo; return kStateSetup;
    }
}

int64_t LinkMainStateSetup::nextTurnTicks(const LinkContext& context, int64_t now) const
{
    // The next turn reports the server as known: do not keep that waiting behind a retry.
    if (retryCount >= 4 && context.serverStatusKnown == 0)
        return now + kLinkPollTicks;
    // Before a request: nothing to do until its retry wait is over.
    if (phase == kRequestTurnInfo || phase == kRequestMatchSetting)
        return context.lastRequestTime + context.retryWaitTicks(uint32_t(retryCount));
    // The remaining phases wait for an answer or for the NAT check, and these move on only when
    // execute() pumps them, so the next turn comes after one poll interval.
    return now + kLinkPollTicks;
}

int32_t LinkMainStateSetup::requestTurnInfo(LinkContext& context, int64_t now)
{
    // The wait counts from the last failed start or the last finished answer, because those are
    // the places that stamp lastRequestTime; a request that starts well leaves it alone.
    if (now - context.lastRequestTime < context.retryWaitTicks(uint32_t(retryCount)))
        return kStateSetup;
    // The address of the member answerText is handed over here and the text is read turns later in
    // responseTurnInfo(), so the buffer has to outlive this call and stay untouched while the
    // request runs.
    const int result = context.linkServer.getTurnServerInfo(kLinkServerSlot, &answerText);
    if (result == 0) {
        phase = kResponseTurnInfo;
        return kStateSetup;
    }
    KESTO_REPORT_AT("ux::kesto::LinkMainStateSetup::requestTurnInfo", 73, "Error : getTurnServerInfo() %d.\n", result);
    retryFrom(kRequestTurnInfo);
    context.lastRequestTime = now;
    return kStateSetup;
}

int32_t LinkMainStateSetup::responseTurnInfo(LinkContext& context, int64_t now)
{
    const LinkServerAnswer answer = pollLinkServer(context);
    if (answer.running)
        return kStateSetup;
    // Stamped for good and bad answers alike: after a failure the retry wait runs from here, and
    // after a success so does the wait that requestMatchSetting() checks.
    context.lastRequestTime = now;
    TurnServerInfo info;
    // The text is parsed only if the request itself succeeded, and into a local, so a bad answer
    // leaves the relay fields of the context as they were.
    if (!answer.succeeded() || link::parseTurnServerInfo(answerText, info) != 0) {
        KESTO_REPORT_AT("ux::kesto::LinkMainStateSetup::responseTurnInfo", 92, "Error : getResult() %d.\n", answer.result);
        KESTO_REPORT_AT("ux::kesto::LinkMainStateSetup::responseTurnInfo", 93, "Error : httpStatus %d.\n", answer.httpStatus);
        KESTO_REPORT_AT("ux::kesto::LinkMainStateSetup::responseTurnInfo", 94, "Error : result code %d.\n", answer.resultCode);
        retryFrom(kRequestTurnInfo);
        return kStateSetup;
    }
    context.turnServerHost = info.host;
    context.turnServerPort = std::to_string(info.port);
    context.turnUserName = info.id;
    context.turnPassword = info.pw;
    // The context strings are already replaced at this point. If no address can be made from them,
    // the phase goes back to the request and the next good answer overwrites them.
    const int created = createRemoteAddress(context.turnServerAddress, context.turnServerHost, context.turnServerPort);
    if (created != 0) {
        KESTO_REPORT_AT("ux::kesto::LinkMainStateSetup::responseTurnInfo", 117, "Error : createRemoteAddress() %d.\n", created);
        retryFrom(kRequestTurnInfo);
        return kStateSetup;
    }
    // Relayed packets are taken only from the relay server the link itself uses.
    if (context.receiver)
        context.receiver->setRelayServer(context.turnServerAddress);
    phase = kRequestMatchSetting;
    // Each request has its own run of failures, so the match-setting request begins again with the
    // wait for count 0.
    retryCount = 0;
    return kStateSetup;
}

int32_t LinkMainStateSetup::requestMatchSetting(LinkContext& context, int64_t now)
{
    if (now - context.lastRequestTime < context.retryWaitTicks(uint32_t(retryCount)))
        return kStateSetup;
    std::string body;
    SystemInfo().makeJson(body);
    const int result = context.linkServer.getMatchSetting(kLinkServerSlot, body, &answerText);
    if (result == 0) {
        phase = kResponseMatchSetting;
        return kStateSetup;
    }
    KESTO_REPORT_AT("ux::kesto::LinkMainStateSetup::requestMatchSetting", 144, "Error : getMatchSetting() %d.\n", result);
    retryFrom(kRequestMatchSetting);
    context.lastRequestTime = now;
    return kStateSetup;
}

int32_t LinkMainStateSetup::responseMatchSetting(LinkContext& context, int64_t now)
{
    const LinkServerAnswer answer = pollLinkServer(context);
    if (answer.running)
        return kStateSetup;
    context.lastRequestTime = now;
    // Parsing works on a copy of the current settings, and the copy is stored back only after it
    // has parsed completely. A failed parse therefore cannot leave the context half updated.
    LinkMatchSetting setting = context.matchSetting;
    if (!answer.succeeded() || link::parseMatchSetting(answerText, setting) != 0) {
        KESTO_REPORT_AT("ux::kesto::LinkMainStateSetup::responseMatchSetting", 163, "Error : getResult() %d.\n", answer.result);
        KESTO_REPORT_AT("ux::kesto::LinkMainStateSetup::responseMatchSetting", 164, "Error : httpStatus %d.\n", answer.httpStatus);
        KESTO_REPORT_AT("ux::kesto::LinkMainStateSetup::responseMatchSetting", 165, "Error : result code %d.\n", answer.resultCode);
        // Only this request is repeated; the relay information already stored in the context stays
        // in use.
        retryFrom(kRequestMatchSetting);
        return kStateSetup;
    }
    context.matchSetting = setting;
    phase = kRequestCheckNatType;
    retryCount = 0;
    return kStateSetup;
}

int32_t LinkMainStateSetup::requestCheckNatType(LinkContext& context)
{
    StunChecker* checker = context.stunChecker.get();
    bool started = false;
    if (checker) {
        // The callback keeps `this` and a reference to the context, so both must live as long as
        // the checker may call it. It is installed before start() so that no result can arrive
        // without a receiver.
        checker->setResultCallback([this, &context](StunChecker::NATMappingType mapping, StunChecker::NATFilterType filtering) {
            context.natMappingType = mapping;
            context.natFilteringType = filtering;
            natCheckDone = true;
        });
        checker->setServerAddress(context.turnServerAddress);
        // If no local address can be made, the context keeps the one it had, and the checker gets
        // an empty string when there is none at all. Both addresses must be set before start().
        RemoteAddressPtr local;
        if (createLocalAddress(local, context.turnServerAddress, context.localPort) == 0)
            context.localAddress = local;
        checker->setLocalAddress(context.localAddress ? context.localAddress->toString() : std::string());
        started = checker->start();
    }
    if (started) {
        phase = kAwaitCheckNatType;
        return kStateSetup;
    }
    KESTO_REPORT_AT("ux::kesto::LinkMainStateSetup::requestCheckNatType", 194, "Error : cannot start check nat type.\n");
    // A check that cannot start, or a missing checker, is not retried here: the link goes on to
    // Standby with the NAT types unchanged. The reset makes a later entry begin with the relay
    // request again.
    reset();
    return kStateStandby;
}

int32_t LinkMainStateSetup::awaitCheckNatType(LinkContext& context)
{
    if (context.stunChecker)
        context.stunChecker->update();
    // The flag is tested after update(), so a result delivered during that call ends the state in
    // the same turn.
    if (!natCheckDone)
        return kStateSetup;
    context.ended = 1;
    return kStateStandby;
}

// [SECTION] Standby

void LinkMainStateStandby::notify(int32_t command)
{
    // The command is only noted here; execute() acts on it at its next turn. Other commands are
    // ignored.
    if (command == kCommandStart)
        startRequested = true;
}

void LinkMainStateStandby::reset()
{
    startRequested = false;
    phase = kIdle;
}

int32_t LinkMainStateStandby::execute(LinkContext& context)
{
    const int64_t now = linkNowTicks();
    // Pumped once per turn for all phases, which is why recvCheckServer() tells pollLinkServer()
    // not to pump again.
    context.linkServer.update();
    switch (phase) {
    case kIdle:
        // The comparison is strict: with a check time of 1000 nothing happens at tick 1000, and
        // the phase changes at 1001. nextTurnTicks() adds 1 for this reason.
        if (context.nextServerCheckTime < now)
            phase = kSendCheckServer;
        break;
    case kSendCheckServer: sendCheckServer(context, now); break;
    case kRecvCheckServer: recvCheckServer(context, now); break;
    default: phase = kIdle; break;
    }
    // Tested after the phase step, so a check sent in this very turn can be the one cancelled
    // below.
    if (!startRequested)
        return kStateStandby;
    context.clearMatch();
    // A running alive check is cancelled: the matching states need the slot.
    uint16_t status[2] = {};
    if (context.linkServer.getResult(kLinkServerSlot, status) == kLinkServerRunning)
        context.linkServer.clearRequest(kLinkServerSlot);
    return kStateMatchingAllocate;
}

int64_t LinkMainStateStandby::nextTurnTicks(const LinkContext& context, int64_t now) const
{
    // Between alive checks the only timer is the next check, due once the clock has passed
    // its time; a check on its way is polled.
    if (phase == kIdle && !startRequested)
        return context.nextServerCheckTime + 1;
    // A pending start command is polled as well, so it does not have to wait for the next alive
    // check.
    return now + kLinkPollTicks;
}

void LinkMainStateStandby::sendCheckServer(LinkContext& context, int64_t now)
{
    const int result = context.linkServer.checkServer(kLinkServerSlot);
    if (result == 0) {
        phase = kRecvCheckServer;
        return;
    }
    // Result 2 is not reported, but it delays the next try like any other failure to start.
    if (result != 2)
        KESTO_REPORT_AT("ux::kesto::LinkMainStateStandby::sendCheckServer", 76, "Error : checkServer() ret = %d.\n", result);
    phase = kIdle;
    // The count rises before the wait is looked up, so the first failure from 0 waits
    // retryWaitTicks(1). The server status is left alone, since no answer was received.
    context.serverCheckRetry = std::min<uint32_t>(context.serverCheckRetry + 1, 4);
    context.nextServerCheckTime = now + context.retryWaitTicks(context.serverCheckRetry);
}

void LinkMainStateStandby::recvCheckServer(LinkContext& context, int64_t now)
{
    const LinkServerAnswer answer = pollLinkServer(context, false);
    if (answer.running)
        return;
    // Even a failed answer settles the status: known with available 0 differs from not known yet.
    context.serverStatusKnown = 1;
    if (answer.succeeded()) {
        context.serverAvailable = 1;
        context.nextServerCheckTime = now + 300 * kTicksPerSecond;
    } else {
        KESTO_REPORT_AT("ux::kesto::LinkMainStateStandby::recvCheckServer", 115, "Error : getResult() %d.\n", answer.result);
        KESTO_REPORT_AT("ux::kesto::LinkMainStateStandby::recvCheckServer", 116, "Error : httpStatus %d.\n", answer.httpStatus);
        KESTO_REPORT_AT("ux::kesto::LinkMainStateStandby::recvCheckServer", 117, "Error : result code %d.\n", answer.resultCode);
        context.serverAvailable = 0;
        context.serverCheckRetry = std::min<uint32_t>(context.serverCheckRetry + 1, 4);
        context.nextServerCheckTime = now + context.retryWaitTicks(context.serverCheckRetry);
    }
    // Both outcomes return to idle, where execute() compares the clock with the check time set
    // above.
    phase = kIdle;
}

} // namespace ux::kesto
