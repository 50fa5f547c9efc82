/*
 * Keeps the record that the link's states share, and the event by which a caller learns that its
 * command was taken. Match data that other threads read is changed here under statusLock:
 * clearMatch and setPeerPath take the lock themselves, while copyStatus does not, so its caller
 * must hold it. The two wait helpers turn settings in seconds into clock ticks.
 */
#include "kesto/link/LinkContext.h"

#include "kesto/link/LinkClock.h"
#include "platform/SysThread.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ux::kesto {

// [SECTION] Context

LinkContext::LinkContext()
{
    // One reading serves all four times, so elapsed time counts from construction and not from an
    // unset value.
    const int64_t now = linkNowTicks();
    lastRequestTime = now;
    nextServerCheckTime = now;
    allocationTime = now;
    channelBindTime = now;
}

LinkContext::~LinkContext()
{
    // The key is match material: leave nothing of it behind in freed memory.
    std::memset(matchKey, 0, sizeof matchKey);
}

void LinkContext::clearMatch()
{
    {
        // Counts and paths fall in one locked step, so sendPacket on another thread sees the old
        // match whole or not at all.
        std::lock_guard<std::recursive_mutex> guard(statusLock);
        connected = 0;
        memberCount = 0;
        matched = 0;
        connectedPeerCount = 0;
        matchId.clear();
        for (PeerRecord& peer : peers) {
            peer.address.reset();
            peer.channelNumber = 0;
            peer.paths.clear();
            peer.candidates.clear();
            peer.disconnected = 0;
            peer.missCount = 0;
        }
    }
    std::memset(matchKey, 0, sizeof matchKey);
    matchKeyLength = 0;
    // The paths of the match left behind are not answered any more.
    if (connectivityResponder)
        connectivityResponder->clearTargets();
    if (sender)
        sender->clearCryptKey();
    if (receiver)
        receiver->clearCryptKey();
}

void LinkContext::setPeerPath(uint32_t index, const RemoteAddressPtr& address, uint16_t channel)
{
    // An index beyond the table is ignored without a report.
    if (index >= kMaxPeers)
        return;
    std::lock_guard<std::recursive_mutex> guard(statusLock);
    peers[index].address = address;
    peers[index].channelNumber = channel;
}

void LinkContext::copyStatus(uint8_t (&out)[kStatusBytes]) const
{
    out[kStatusServerKnown] = serverStatusKnown;
    out[kStatusServerAvailable] = serverAvailable;
    out[kStatusConnected] = connected;
    out[kStatusEnded] = ended;
    out[kStatusHost] = host;
    out[kStatusMatched] = matched;
    out[kStatusConnectedPeers] = connectedPeerCount;
}

int64_t LinkContext::retryWaitTicks(uint32_t retry) const
{
    // Retries 0 to 4 have their own entry and later ones share the last: with the default table
    // retry 3 waits 8 s and retry 9 waits 15 s.
    const uint32_t index = retry < 4 ? retry : 4;
    return int64_t(retryWaitSeconds[index]) * kTicksPerSecond;
}

int64_t LinkContext::quietMemberKeptTicks() const
{
    // With a polling interval of 2 s the product is 10 s and the floor of 15 s wins; with 6 s it
    // is 30 s.
    constexpr int64_t kIntervals = 5;
    constexpr int64_t kLeastSeconds = 15;
    return std::max<int64_t>(kLeastSeconds, kIntervals * int64_t(matchSetting.polling)) * kTicksPerSecond;
}

// [SECTION] Fence

Fence::Fence() : event(sysEventCreate(true, false))
{
    // A fence without an event could never release its waiter, so queueCommand fails here, before
    // the command is queued.
    if (!event)
        throw std::runtime_error("Error : cannot create the fence event.");
}

Fence::~Fence() { sysEventDestroy(event); }

void Fence::signal() { sysEventSet(event); }

bool Fence::wait(uint32_t timeoutMs) { return sysEventWait(event, timeoutMs) == kSysWaitSignalled; }

void Fence::reset() { sysEventReset(event); }

} // namespace ux::kesto
