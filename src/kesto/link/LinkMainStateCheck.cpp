// The checks between the peers themselves before a match may start: which path reaches each
// peer (ConnectivityCheck), then latency and loss on the chosen paths, with one fall-back
// run through the relay for peers that fail (QualityCheck).

#include "kesto/link/LinkClock.h"
#include "kesto/link/LinkMainState.h"
#include "kesto/link/LinkMainStateShared.h"

#include <limits>

namespace ux::kesto {

// [SECTION] MatchingConnectivityCheck

void LinkMainStateMatchingConnectivityCheck::reset()
{
    LinkMainStateBaseMatchAttempt::reset();
    started = false;
}

int32_t LinkMainStateMatchingConnectivityCheck::execute(LinkContext& context)
{
    ConnectivityChecker* checker = context.connectivityChecker.get();
    if (!checker)
        return endRequested ? kStatePlayEnd : kStateCleanupMatch;
    if (endRequested) {
        checker->update();
        return checker->isFinished() ? kStatePlayEnd : kStateMatchingConnectivityCheck;
    }
    if (!started) {
        checker->setTimeout(uint32_t(context.matchSetting.polling) * 3000u);
        const int result = checker->requestConnectivity(uint8_t(context.memberCount));
        if (result != 0) {
            KESTO_REPORT_AT("ux::kesto::LinkMainStateMatchingConnectivityCheck::execute", 46,
                            "Error : requestConnectivity (%d)\n", result);
            return kStateCleanupMatch;
        }
        started = true;
        return kStateMatchingConnectivityCheck;
    }
    checker->update();
    if (!checker->isFinished())
        return kStateMatchingConnectivityCheck;
    for (int32_t i = 0; i < context.memberCount; ++i) {
        uint8_t reached[2] = {};
        const int result = checker->resultConnectivity(uint8_t(i), reached);
        if (result != 0) {
            KESTO_REPORT_AT("ux::kesto::LinkMainStateMatchingConnectivityCheck::execute", 63,
                            "Error : resultConnectivity (%d)\n", result);
            return kStateCleanupMatch;
        }
        const PeerRecord& peer = context.peers[i];
        const PeerPath* chosen = nullptr;
        if (reached[0] && !peer.paths.empty())
            chosen = &peer.paths[0];
        else if (reached[1] && peer.paths.size() >= 2)
            chosen = &peer.paths[1];
        if (chosen) {
            context.setPeerPath(uint32_t(i), chosen->address, chosen->channelNumber);
            context.connectedPeerCount += 1;
        }
    }
    if (int32_t(context.connectedPeerCount) == context.memberCount)
        return kStateMatchingQualityCheck;
    KESTO_REPORT_AT("ux::kesto::LinkMainStateMatchingConnectivityCheck::execute", 100, "Error : can't comunicate.\n");
    context.matched = 0;
    return kStateCleanupMatch;
}

// [SECTION] MatchingQualityCheck

void LinkMainStateMatchingQualityCheck::reset()
{
    LinkMainStateBaseMatchAttempt::reset();
    started = false;
    retried = false;
    for (PeerStats& entry : stats)
        entry = PeerStats{};
    for (uint8_t& flag : passed)
        flag = 0;
}

int32_t LinkMainStateMatchingQualityCheck::execute(LinkContext& context)
{
    if (endRequested) {
        reset();
        return kStatePlayEnd;
    }
    const int64_t now = linkNowTicks();
    // A turn that comes more whole seconds after the run's last one than a run lasts: this
    // link stood still (its process was stopped, its machine froze). Nothing of the peer was
    // measured meanwhile, and the peer's own run has judged this link's silence and may have
    // given the match up. The answers from before the stand-still would pass the line to a
    // peer that is no longer there, and the link would stand linked to nobody: the run fails
    // instead, and the peer's absence shows in the next run, or its presence lets that run pass.
    const bool stoodStill = started && linkWholeSeconds(now, lastTurnTime) > int64_t(context.qualityRunSeconds);
    lastTurnTime = now;
    if (!started) {
        startRun(context, now);
        return kStateMatchingQualityCheck;
    }
    if (!stoodStill && linkWholeSeconds(now, startTime) <= int64_t(context.qualityRunSeconds)) {
        measure(context, now);
        return kStateMatchingQualityCheck;
    }
    const bool ok = !stoodStill && evaluate(context);
    {
        std::lock_guard<std::recursive_mutex> guard(context.statusLock);
        context.connected = ok ? 1 : 0;
    }
    if (ok)
        return kStatePlaying;
    if (retried) {
        KESTO_REPORT_AT("ux::kesto::LinkMainStateMatchingQualityCheck::execute", 130, "Error : not enough quality.\n");
        return kStateCleanupMatch;
    }
    started = false;
    retried = true;
    for (PeerStats& entry : stats)
        entry = PeerStats{};
    return kStateMatchingQualityCheck;
}

void LinkMainStateMatchingQualityCheck::startRun(LinkContext& context, int64_t now)
{
    LineQualityChecker* checker = context.lineQualityChecker.get();
    started = true;
    startTime = now;
    if (!checker)
        return;
    checker->setTimeoutFromLatency(context.startConfig.worstLatency);
    for (int32_t i = 0; i < context.memberCount; ++i) {
        const PeerRecord& peer = context.peers[i];
        // The fall-back run: a peer that failed on its direct path tries the relay.
        if (retried && peer.channelNumber == 0 && passed[i] == 0 && peer.paths.size() >= 2)
            context.setPeerPath(uint32_t(i), peer.paths[1].address, peer.paths[1].channelNumber);
        checker->setProbeTarget(uint32_t(i), peer.address, peer.channelNumber);
    }
    for (int32_t i = 0; i < context.memberCount; ++i)
        checker->checkQuality(uint32_t(i));
}

void LinkMainStateMatchingQualityCheck::measure(LinkContext& context, int64_t now)
{
    LineQualityChecker* checker = context.lineQualityChecker.get();
    if (!checker)
        return;
    for (int32_t i = 0; i < context.memberCount; ++i) {
        std::lock_guard<std::recursive_mutex> guard(context.statusLock);
        PeerStats& entry = stats[i];
        if (!checker->isWaiting(uint32_t(i))) {
            if ((now - entry.lastResponseTime) / kTicksPerMs > probeIntervalMs)
                checker->checkQuality(uint32_t(i));
            continue;
        }
        int32_t latency = 0;
        if (!checker->getQualityResult(uint32_t(i), latency))
            continue;
        checker->clearQualityResult(uint32_t(i));
        // A negative time cannot be measured honestly (the echoed value is the peer's to
        // forge): it counts as a lost probe.
        if (latency < 0) {
            if (entry.lost < std::numeric_limits<uint32_t>::max())
                entry.lost += 1;
            checker->checkQuality(uint32_t(i));
            continue;
        }
        if (entry.received < std::numeric_limits<uint32_t>::max())
            entry.received += 1;
        const uint64_t sum = uint64_t(entry.latencySum) + uint64_t(latency);
        entry.latencySum = sum > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : uint32_t(sum);
        entry.lastResponseTime = now;
    }
}

bool LinkMainStateMatchingQualityCheck::evaluate(LinkContext& context)
{
    int32_t answered = 0;
    for (int32_t i = 0; i < context.memberCount; ++i)
        if (stats[i].received > 0)
            answered += 1;
    bool ok = false;
    if (answered == context.memberCount) {
        ok = true;
        for (int32_t i = 0; i < context.memberCount; ++i) {
            const PeerStats& entry = stats[i];
            const int64_t average = int64_t(float(entry.latencySum) / float(entry.received));
            const uint64_t total = uint64_t(entry.lost) + uint64_t(entry.received);
            const int64_t loss = int64_t(float(entry.lost) * 100.0f / float(total));
            ok = ok && average < int64_t(context.startConfig.worstLatency) &&
                 loss <= int64_t(context.startConfig.acceptableLossRate);
            if (ok)
                passed[i] = 1;
        }
        return ok;
    }
    for (int32_t i = 0; i < context.memberCount; ++i) {
        if (stats[i].received != 0)
            continue;
        PeerRecord& peer = context.peers[i];
        {
            std::lock_guard<std::recursive_mutex> guard(context.statusLock);
            peer.missCount = 0;
            peer.disconnected = 0;
        }
        KESTO_REPORT_AT("ux::kesto::LinkMainStateMatchingQualityCheck::execute", 84, "no-response player: %s <%u>\n",
                        peer.address ? peer.address->toString().c_str() : "None", unsigned(peer.channelNumber));
    }
    return ok;
}

} // namespace ux::kesto
