/*
 * Runs a timed reachability check over a table with one entry per peer and path, and answers the
 * same checks from other machines. requestConnectivity only marks the start; update has to be
 * called repeatedly to send the first round, resend on silent paths and end the run. Answers enter
 * through recvResponseConnectivity, which matches them by random ID and sets the flags that
 * resultConnectivity reports after the run. One recursive lock guards the checker's state and is
 * released around sends. The responder has its own table and replies only to senders it finds
 * there.
 */
#include "kesto/link/ConnectivityChecker.h"

#include "kesto/util/Rand.h"
#include "platform/SysTime.h"

#include <cstring>

namespace ux::kesto {

namespace {

constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kResendMs = 1000;

int64_t monotonicNs() { return static_cast<int64_t>(sysMonotonicUs()) * 1000; }

// Peer 2 on path 1 gives 2 * 2 + 1 = 5, the last of the six entries.
uint32_t entryIndex(uint32_t peer, uint32_t path) { return peer * kConnectivityPaths + path; }

// Fill `target` from the arguments: -2 for a path above 1, a peer out of range or no
// address; 0 otherwise.
int writeTarget(ConnectivityTarget (&targets)[kConnectivityEntries], uint8_t peer, uint8_t path,
                const RemoteAddressPtr& address, const std::shared_ptr<LinkPacketAttrChannelNumber>& channel)
{
    // All tests come before the first write, so a refused call leaves the entry as it was.
    if (path > 1 || peer >= kConnectivityPeers || !address)
        return -2;
    ConnectivityTarget& target = targets[entryIndex(peer, path)];
    target.address = *address;
    if (channel)
        target.channelNumber = channel->channelNumber;
    target.set = true;
    return 0;
}

std::shared_ptr<SendPacket> packetTo(const ConnectivityTarget& target)
{
    auto packet = std::make_shared<SendPacket>();
    // The packet gets its own copy of the address, so a later change of the target does not reach
    // a packet already handed over.
    packet->remoteAddress = std::make_shared<RemoteAddress>(target.address);
    // Channel 0 stands for no channel, and the packet then carries no channel attribute.
    if (target.channelNumber != 0)
        packet->addAttribute(LinkPacketAttrChannelNumber{target.channelNumber});
    return packet;
}

} // namespace

// [SECTION] Checker

class ConnectivityChecker::Impl : public LinkPacketProcessorBase<ConnectivityChecker::Impl> {
public:
    Impl(ConnectivityChecker* checker, LinkSendFunction send)
        : LinkPacketProcessorBase<Impl>(std::move(send)), owner(checker)
    {
    }

    void sendConnectivityCheckPacket(uint32_t peer, uint32_t path);

    ConnectivityChecker* owner;
    ConnectivityTarget targets[kConnectivityEntries];
    bool reached[kConnectivityEntries] = {};
    // A check went out on the entry in the current run (its ID can be answered).
    bool issued[kConnectivityEntries] = {};
    int64_t lastSendTime[kConnectivityEntries] = {};
    uint32_t timeoutMs = 4000;
    bool running = false;
    bool startPending = false;
    // Recursive: a send function may hand an answer straight back on the same thread.
    mutable std::recursive_mutex lock;
    int64_t startTime = 0;
    uint8_t peerCount = 0;
    uint8_t expectedCount = 0;
};

// Sends one check under a fresh random ID. The ID replaces the one stored for the entry, so after
// a resend only the newest check can still be answered. The lock is taken in two short steps, and
// the target is copied under it, so that building and sending the packet need no lock.
void ConnectivityChecker::Impl::sendConnectivityCheckPacket(uint32_t peer, uint32_t path)
{
    const uint32_t index = entryIndex(peer, path);
    ConnectivityTarget target;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        // Stamped before anything can fail, so an entry whose random draw fails is tried again
        // after the resend interval and not on each update.
        lastSendTime[index] = monotonicNs();
        if (!targets[index].set)
            return;
        target = targets[index];
    }
    uint8_t tid[12];
    util::rand::Bcrypt random;
    const int drawn = random.GenRandom(tid, sizeof tid);
    if (drawn != 0) {
        KESTO_REPORT("ux::kesto::ConnectivityChecker::Impl::sendConnectivityCheckPacket", "ERROR: GenRandom (%d)\n",
                     drawn);
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        // The ID has to be in the table before the packet leaves, since an answer may arrive
        // before sendFunction returns.
        std::memcpy(targets[index].lastCheckId, tid, sizeof tid);
        issued[index] = true;
    }
    auto packet = packetTo(target);
    LinkPacketCommunicationConfirmation check;
    std::memcpy(check.tid, tid, sizeof tid);
    // Paths travel as 1 and 2: path 0 is sent as 1, and the receiving side subtracts 1 to get the
    // table index back.
    check.data[0] = static_cast<uint8_t>(path + 1);
    check.data[1] = 0;
    packet->addAttribute(check);
    if (owner->sendFunction)
        owner->sendFunction(packet);
}

// `send` is copied, not moved, into the base: the base is initialised first, and a move would take
// the function away from Impl.
ConnectivityChecker::ConnectivityChecker(LinkSendFunction send)
    : LinkPacketProcessorBase<ConnectivityChecker>(send), impl(std::make_unique<Impl>(this, send))
{
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type. The responder's destructor follows the same rule.
ConnectivityChecker::~ConnectivityChecker() = default;

int ConnectivityChecker::setTarget(uint8_t peer, uint8_t path, const RemoteAddressPtr& address,
                                   const std::shared_ptr<LinkPacketAttrChannelNumber>& channel)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    return writeTarget(impl->targets, peer, path, address, channel);
}

int ConnectivityChecker::setTimeout(uint32_t milliseconds)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->timeoutMs = milliseconds;
    return 0;
}

int ConnectivityChecker::requestConnectivity(uint8_t count)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    if (count > kConnectivityPeers || impl->running)
        return -1;
    impl->running = true;
    impl->startPending = true;
    std::memset(impl->reached, 0, sizeof impl->reached);
    // The table still holds IDs from an earlier run; with issued cleared, they cannot match until
    // a new check goes out on the entry.
    std::memset(impl->issued, 0, sizeof impl->issued);
    impl->peerCount = count;
    // Counts configured entries only: two peers with both paths and a third with one path make 5
    // expected answers.
    uint8_t expected = 0;
    for (uint32_t peer = 0; peer < count; ++peer)
        for (uint32_t path = 0; path < kConnectivityPaths; ++path)
            if (impl->targets[entryIndex(peer, path)].set)
                ++expected;
    impl->expectedCount = expected;
    return 0;
}

void ConnectivityChecker::update()
{
    std::unique_lock<std::recursive_mutex> guard(impl->lock);
    const uint8_t count = impl->peerCount;
    if (impl->startPending) {
        // peerCount cannot change while the lock is released, because requestConnectivity refuses
        // as long as running is set.
        guard.unlock();
        for (uint32_t peer = 0; peer < count; ++peer)
            for (uint32_t path = 0; path < kConnectivityPaths; ++path)
                impl->sendConnectivityCheckPacket(peer, path);
        guard.lock();
        // The time-out counts from the end of the first round of sends, not from
        // requestConnectivity.
        impl->startTime = monotonicNs();
        impl->startPending = false;
        return;
    }
    if (!impl->running)
        return;
    const int64_t now = monotonicNs();
    uint32_t answered = 0;
    for (uint32_t peer = 0; peer < count; ++peer) {
        for (uint32_t path = 0; path < kConnectivityPaths; ++path) {
            const uint32_t index = entryIndex(peer, path);
            // A silent path is checked again once the whole milliseconds since its last check
            // exceed 1000, so at 1001 but not at 1000. An answer handed back during that resend is
            // counted by the next update.
            if (impl->reached[index]) {
                ++answered;
            } else if (impl->targets[index].set && (now - impl->lastSendTime[index]) / kNsPerMs > kResendMs) {
                guard.unlock();
                impl->sendConnectivityCheckPacket(peer, path);
                guard.lock();
            }
        }
    }
    // With the default time-out, 4000 ms elapsed keeps the run going and 4001 ends it. When no
    // target is configured, 0 >= 0 holds and the update after the starting one ends the run.
    if (answered >= impl->expectedCount || (now - impl->startTime) / kNsPerMs > int64_t(impl->timeoutMs))
        impl->running = false;
}

bool ConnectivityChecker::isFinished() const
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    // Also true before the first request, when there is nothing to report: peerCount is then 0 and
    // resultConnectivity returns -1 for each peer.
    return !impl->running;
}

int ConnectivityChecker::resultConnectivity(uint8_t peer, uint8_t out[2]) const
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    if (impl->running || peer >= impl->peerCount)
        return -1;
    out[0] = impl->reached[entryIndex(peer, 0)] ? 1 : 0;
    out[1] = impl->reached[entryIndex(peer, 1)] ? 1 : 0;
    return 0;
}

int ConnectivityChecker::recvResponseConnectivity(const ReceivePacketPtr& packet)
{
    if (!packet || !packet->hasAttribute<LinkPacketResponseCommunicationConfirmation>())
        return 0;
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    // An answer that arrives after the run has ended is dropped, so the results already open to
    // resultConnectivity do not change.
    if (!impl->running || impl->startPending)
        return 0;
    const auto answer = packet->getAttribute<LinkPacketResponseCommunicationConfirmation>();
    const uint8_t k = answer.data[0];
    if (k != 1 && k != 2)
        return 0;
    int matched = 0;
    // The answer names its path but not its peer, so the ID is compared with that path's entry of
    // each peer in the run. A duplicate sets the same flag again and also returns 1.
    for (uint32_t peer = 0; peer < impl->peerCount; ++peer) {
        const uint32_t index = entryIndex(peer, k - 1u);
        // Only a configured path whose check went out in this run can be reached.
        if (impl->targets[index].set && impl->issued[index]
            && std::memcmp(answer.tid, impl->targets[index].lastCheckId, sizeof answer.tid) == 0) {
            impl->reached[index] = true;
            matched = 1;
        }
    }
    return matched;
}

void ConnectivityChecker::setLogLevel(int level)
{
    util::Base::setLogLevel(level);
    // Impl has a log level of its own, so the new one has to be passed on.
    impl->setLogLevel(level);
}

// [SECTION] Responder

class ConnectivityResponder::Impl : public util::Base {
public:
    explicit Impl(ConnectivityResponder* responder) : owner(responder) {}

    ConnectivityResponder* owner;
    ConnectivityTarget targets[kConnectivityEntries];
};

ConnectivityResponder::ConnectivityResponder(LinkSendFunction send)
    : LinkPacketProcessorBase<ConnectivityResponder>(std::move(send)), impl(std::make_unique<Impl>(this))
{
}

ConnectivityResponder::~ConnectivityResponder() = default;

int ConnectivityResponder::setTarget(uint8_t peer, uint8_t path, const RemoteAddressPtr& address,
                                     const std::shared_ptr<LinkPacketAttrChannelNumber>& channel)
{
    return writeTarget(impl->targets, peer, path, address, channel);
}

void ConnectivityResponder::clearTargets()
{
    // Assigning a fresh target also resets the channel number, which setTarget would otherwise
    // keep when it is given no channel.
    for (ConnectivityTarget& target : impl->targets)
        target = ConnectivityTarget{};
}

int ConnectivityResponder::recvCheckConnectivity(const ReceivePacketPtr& packet)
{
    if (!packet || !packet->remoteAddress || !packet->hasAttribute<LinkPacketCommunicationConfirmation>())
        return 0;
    const auto check = packet->getAttribute<LinkPacketCommunicationConfirmation>();
    const uint8_t k = check.data[0];
    const RemoteAddress& sender = *packet->remoteAddress;
    const uint16_t channel = packet->hasAttribute<LinkPacketAttrChannelNumber>()
                                 ? packet->getAttribute<LinkPacketAttrChannelNumber>().channelNumber
                                 : 0;
    // The sender has to match an entry in both address and channel; a packet without a channel
    // attribute matches only entries with channel 0. If entries of several peers match, the last
    // one wins.
    int found = -1;
    for (uint32_t peer = 0; peer < kConnectivityPeers; ++peer) {
        for (uint32_t path = 0; path < kConnectivityPaths; ++path) {
            const ConnectivityTarget& target = impl->targets[entryIndex(peer, path)];
            if (target.set && target.address.equals(sender) && target.channelNumber == channel)
                found = int(peer);
        }
    }
    if (found < 0 || (k != 1 && k != 2))
        return 0;
    // The reply takes the path named in the check, which need not be the entry that matched the
    // sender: k = 2 from peer 1 uses entry 1 * 2 + 1 = 3. If that path is not configured, no reply
    // is sent.
    const ConnectivityTarget& answering = impl->targets[entryIndex(uint32_t(found), k - 1u)];
    if (!answering.set)
        return 0;
    auto reply = packetTo(answering);
    LinkPacketResponseCommunicationConfirmation answer;
    // The echoed ID lets the checker find the peer, and data[0] tells it which path to mark as
    // reached.
    std::memcpy(answer.tid, check.tid, sizeof answer.tid);
    answer.data[0] = k;
    answer.data[1] = k;
    reply->addAttribute(answer);
    if (sendFunction)
        sendFunction(reply);
    return 1;
}

void ConnectivityResponder::setLogLevel(int level)
{
    util::Base::setLogLevel(level);
    impl->setLogLevel(level);
}

} // namespace ux::kesto
