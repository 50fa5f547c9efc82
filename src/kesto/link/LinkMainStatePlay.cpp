// A running match and every way out of one: Playing probes the line to every peer,
// PlayEnd releases the relay after an end command, CleanupMatch throws a failed match away
// and Unavailable handles the link server's refusal; the last two start matching again.

#include "kesto/link/LinkClock.h"
#include "kesto/link/LinkMainState.h"

namespace ux::kesto {

namespace {

// How long one relay release may take before the attempt counts as failed.
constexpr int64_t kReleaseWaitTicks = 3 * kTicksPerSecond;

// The match's turn processor, stepped once for this frame (null when there is none).
TurnPacketProcessor* updatedTurn(LinkContext& context)
{
    TurnPacketProcessor* turn = context.turn.get();
    if (turn)
        turn->update();
    return turn;
}

// Whether the relay has answered the release.
bool releaseFinished(TurnPacketProcessor* turn)
{
    bool finished = false;
    if (turn)
        turn->getRefreshResult(finished);
    return finished;
}

// A release past its deadline, the attempt already counted: the state tries again while
// attempts are left; after the last one the match is given up and a new one allocated.
int32_t releaseOverdue(int32_t attemptsLeft, int32_t retryState, int32_t logLevel, const char* where, int line)
{
    if (attemptsLeft > 0)
        return retryState;
    KESTO_REPORT_AT(where, line, "Deallocate aborted()\n");
    return kStateMatchingAllocate;
}

} // namespace

// [SECTION] Playing

void LinkMainStatePlaying::reset()
{
    LinkMainStateBasePlayEndReceivable::reset();
    cycleActive = false;
    lastCycleTime = 0;
    cycleStartTime = 0;
}

int64_t LinkMainStatePlaying::nextTurnTicks(const LinkContext& context, int64_t now) const
{
    const LineQualityChecker* checker = context.lineQualityChecker.get();
    if (endRequested || !checker)
        return now + kLinkPollTicks;
    // The next cycle starts once more than the interval (in whole ms) has passed.
    if (!cycleActive)
        return lastCycleTime + (int64_t(context.startConfig.qcInterval) + 1) * kTicksPerMs;
    // Answers are received packets, which wake the thread; an unanswered probe is lost once
    // the checker's time-out has passed since it left, and is polled for from then on.
    const int64_t lostAt = cycleStartTime + (int64_t(checker->getTimeoutMs()) + 1) * kTicksPerMs;
    return lostAt > now ? lostAt : now + kLinkPollTicks;
}

int32_t LinkMainStatePlaying::execute(LinkContext& context)
{
    if (endRequested)
        return kStatePlayEnd;
    LineQualityChecker* checker = context.lineQualityChecker.get();
    if (!checker)
        return kStatePlaying;
    const int64_t now = linkNowTicks();
    if (!cycleActive) {
        if ((now - lastCycleTime) / kTicksPerMs > int64_t(context.startConfig.qcInterval)) {
            for (int32_t i = 0; i < context.memberCount; ++i)
                checker->checkQuality(uint32_t(i));
            cycleActive = true;
            cycleStartTime = now;
        }
        return kStatePlaying;
    }
    const uint16_t failLimit = context.startConfig.qcFailedCount;
    for (int32_t i = 0; i < context.memberCount; ++i) {
        std::lock_guard<std::recursive_mutex> guard(context.statusLock);
        int32_t latency = 0;
        if (!checker->isWaiting(uint32_t(i)) || !checker->getQualityResult(uint32_t(i), latency))
            continue;
        checker->clearQualityResult(uint32_t(i));
        PeerRecord& peer = context.peers[i];
        if (latency == -1) {
            if (!peer.disconnected && peer.missCount < 0xFF)
                peer.missCount += 1;
            if (failLimit != 0 && !peer.disconnected && peer.missCount >= failLimit) {
                KESTO_REPORT_AT("ux::kesto::LinkMainStatePlaying::execute", 62, "ERROR: Player[%d]: disconnect link \n", i);
                peer.disconnected = 1;
            }
        } else {
            peer.missCount = 0;
        }
        cycleActive = false;
        lastCycleTime = now;
    }
    return kStatePlaying;
}

// [SECTION] PlayEnd

int32_t LinkMainStatePlayEnd::execute(LinkContext& context)
{
    TurnPacketProcessor* turn = updatedTurn(context);
    if (phase == 0) {
        if (turn)
            turn->requestRefresh(0);
        phase = 1;
    } else if (phase == 1) {
        bool finished = true;
        if (turn)
            turn->getRefreshResult(finished);
        if (finished)
            phase = 2;
        if (context.serverAvailable == 0) {
            phase = 2;
            context.nextServerCheckTime = linkNowTicks();
        }
    }
    if (phase < 2)
        return kStatePlayEnd;
    if (context.lineQualityChecker)
        context.lineQualityChecker->resetAll();
    context.connected = 0;
    context.matched = 0;
    context.connectedPeerCount = 0;
    phase = 0;
    context.ended = 1;
    return kStateStandby;
}

// [SECTION] CleanupMatch

void LinkMainStateCleanupMatch::reset()
{
    LinkMainStateBasePlayEndReceivable::reset();
    phase = 0;
    attemptsLeft = 3;
}

void LinkMainStateCleanupMatch::attemptFailed()
{
    phase = 1;
    attemptsLeft -= 1;
}

int32_t LinkMainStateCleanupMatch::execute(LinkContext& context)
{
    if (endRequested)
        return kStatePlayEnd;
    TurnPacketProcessor* turn = updatedTurn(context);
    const int64_t now = linkNowTicks();
    switch (phase) {
    case 0:
        context.clearMatch();
        phase = 1;
        return kStateCleanupMatch;
    case 1:
        phase = (turn && turn->requestRefresh(0)) ? 2 : 3;
        deadline = now + kReleaseWaitTicks;
        return kStateCleanupMatch;
    case 2:
        if (releaseFinished(turn))
            return kStateMatchingAllocate;
        [[fallthrough]];
    default: {
        if (now <= deadline)
            return kStateCleanupMatch;
        const int line = phase == 2 ? 65 : 79;
        attemptFailed();
        return releaseOverdue(attemptsLeft, kStateCleanupMatch, logLevel,
                              "ux::kesto::LinkMainStateCleanupMatch::execute", line);
    }
    }
}

// [SECTION] Unavailable

void LinkMainStateUnavailable::reset()
{
    LinkMainStateBasePlayEndReceivable::reset();
    phase = 0;
    attemptsLeft = 3;
}

int32_t LinkMainStateUnavailable::execute(LinkContext& context)
{
    if (endRequested)
        return kStatePlayEnd;
    TurnPacketProcessor* turn = updatedTurn(context);
    const int64_t now = linkNowTicks();
    if (phase == 0) {
        phase = (turn && turn->requestRefresh(0)) ? 1 : 2;
        deadline = now + kReleaseWaitTicks;
        return kStateUnavailable;
    }
    if (phase == 1 && releaseFinished(turn))
        return kStateMatchingAllocate;
    if (now <= deadline)
        return kStateUnavailable;
    const int line = phase == 1 ? 61 : 75;
    phase = 0;
    attemptsLeft -= 1;
    return releaseOverdue(attemptsLeft, kStateUnavailable, logLevel,
                          "ux::kesto::LinkMainStateUnavailable::execute", line);
}

} // namespace ux::kesto
