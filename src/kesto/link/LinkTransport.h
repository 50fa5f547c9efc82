#pragma once

// The link's transport over its one UDP socket: the send queue that the state-machine
// thread flushes once a turn (and the sender of an application packet at once), the receive
// thread that decodes every datagram, and the dispatcher that offers received packets to the
// packet processors in turn.

#include "kesto/link/LinkPacket.h"
#include "kesto/link/Udp.h"
#include "kesto/util/Base.h"
#include "kesto/util/Thread.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct SysEvent;

namespace ux::kesto {

// [SECTION] Common thread base

template <class Impl>
class CommThreadBase : public util::Base {
public:
    CommThreadBase(std::shared_ptr<Udp> socket, int64_t start);
    ~CommThreadBase() override;
    CommThreadBase(const CommThreadBase&) = delete;
    CommThreadBase& operator=(const CommThreadBase&) = delete;

    SysEvent* stopEvent;
    SysEvent* endedEvent;
    std::shared_ptr<Udp> udp;
    util::Thread thread;
    int64_t startTicks;
};

// [SECTION] Send queue

class LinkSend : public util::Base {
public:
    class Impl;

    LinkSend(std::shared_ptr<Udp> udp, int64_t startTicks);
    ~LinkSend() override;
    LinkSend(const LinkSend&) = delete;
    LinkSend& operator=(const LinkSend&) = delete;

    // Encode the packet now and queue it to leave no sooner than `delayMs` from now; a packet
    // that cannot be encoded is dropped.
    void send(const std::shared_ptr<SendPacket>& packet, uint16_t delayMs);
    // Send every due entry in queue order (the state-machine thread once a turn, and the
    // facade right after queueing an application packet).
    void sendAll();
    void setCryptKey(const uint8_t* key, uint64_t length);
    void clearCryptKey();
    size_t queuedCount() const;
    // The level applies to the object and its implementation, which does the reporting.
    void setLogLevel(int level);

    Impl* getImpl() const { return impl; }

private:
    Impl* impl;
};

// [SECTION] Receive thread

// A queue of received packets with its own lock. It holds at most `kLimit` packets: when the
// state-machine thread falls behind, the newest datagrams are dropped rather than memory
// growing without bound.
class Fifo : public util::Base {
public:
    static constexpr size_t kLimit = 4096;

    // False (the packet dropped) when the queue is full.
    bool push(ReceivePacketPtr packet);
    // Move up to `most` packets from the front to `out`.
    void take(std::vector<ReceivePacketPtr>& out, size_t most);
    size_t size() const;

private:
    std::deque<ReceivePacketPtr> queue;
    mutable std::mutex lock;
};

class LinkReceiveThread : public util::Base {
public:
    class Impl;
    using AppDataCallback = std::function<void(int32_t peer, const uint8_t* data, uint64_t size, void* user)>;
    using PeerLookup = std::function<uint32_t(const ReceivePacketPtr& packet)>;
    static constexpr uint32_t kNoPeer = 0xFFFFFFFFu;
    static constexpr size_t kMaxPacketsPerCall = 32;

    LinkReceiveThread(std::shared_ptr<Udp> udp, int64_t startTicks, PeerLookup peerLookup,
                      AppDataCallback appDataCallback, void* userPointer);
    // Stops the thread: it notices within about 51 ms and is waited for.
    ~LinkReceiveThread() override;
    LinkReceiveThread(const LinkReceiveThread&) = delete;
    LinkReceiveThread& operator=(const LinkReceiveThread&) = delete;

    // 0; -1 not started; -2 already running.
    int start();
    // Append up to 32 packets in arrival order: 0, or -1 without an implementation.
    int getReceivePackets(std::vector<ReceivePacketPtr>& out);
    void setCryptKey(const uint8_t* key, uint64_t length);
    void clearCryptKey();
    // Channel data is relayed traffic and is taken only from the relay server's address;
    // until one is set, no channel data is taken.
    void setRelayServer(const RemoteAddressPtr& server);
    // Packets waiting for getReceivePackets.
    size_t queuedCount() const;
    // Called on the receive thread each time a packet is queued for getReceivePackets, so
    // that the taker can sleep until there is something to take. Set it before start.
    void setQueuedNotify(std::function<void()> notify);

    Impl* getImpl() const { return impl; }

private:
    Impl* impl;
};

// [SECTION] Dispatcher

class LinkPacketDispatcher : public util::Base {
public:
    // Returns non-zero when it consumed the packet.
    using Handler = std::function<int32_t(const ReceivePacketPtr& packet)>;

    void addHandler(Handler handler);
    // Offer the packet to the handlers in the order they were added, until one consumes it.
    void dispatch(const ReceivePacketPtr& packet);

private:
    std::vector<Handler> handlers;
};

} // namespace ux::kesto
