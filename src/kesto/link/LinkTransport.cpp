/*
 * Carries link packets both ways over a shared UDP socket. Outgoing packets are encoded by
 * LinkSend::send with a copy of the current key and queued as finished bytes; sendAll later hands
 * the due ones to the socket. Incoming datagrams are read and parsed on the receive thread, which
 * passes application data straight to a callback and puts other packets in a Fifo for
 * getReceivePackets. Sender and receiver each hold their own key, so setting one does not reach
 * the other. The receiver's callbacks are read without a lock and must be in place before start.
 */
#include "kesto/link/LinkTransport.h"

#include "kesto/link/LinkClock.h"
#include "platform/SysThread.h"

#include <openssl/crypto.h>

#include <cstring>
#include <memory>

namespace ux::kesto {

namespace {

constexpr uint32_t kBufferBytes = kLinkMaxDatagramBytes;
constexpr uint32_t kKeyBytes = 32;
// One pass waits at most this long for a datagram, so a stop request is seen within
// about 51 ms.
constexpr uint32_t kPassWaitUs = 50000;
// How long the destructor waits for endedEvent before it goes on to thread.stop. A pass without a
// datagram takes about 51 ms, so the rest is room for a callback that is still running.
constexpr uint32_t kStopWaitMs = 3000;

// A copy of a key buffer taken under its lock, wiped when it goes.
struct KeyCopy {
    uint8_t bytes[kKeyBytes];
    uint64_t length;
    // A plain memset on memory about to go out of scope may be optimised away; OPENSSL_cleanse is
    // not.
    ~KeyCopy() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// Replaces the key under its lock, so a reader copying it sees the old key or the new one, never a
// mix. A null pointer or a length above 32 leaves the old key in force. The buffer is wiped first:
// after a 32-byte key is replaced by a 16-byte one, bytes 16 to 31 are zero rather than leftovers,
// and keyLength is 16.
void storeKey(std::mutex& lock, uint8_t* key, uint64_t& keyLength, const uint8_t* bytes, uint64_t length)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!bytes || length > kKeyBytes)
        return;
    OPENSSL_cleanse(key, kKeyBytes);
    std::memcpy(key, bytes, length);
    keyLength = length;
}

void wipeKey(std::mutex& lock, uint8_t* key, uint64_t& keyLength)
{
    std::lock_guard<std::mutex> guard(lock);
    OPENSSL_cleanse(key, kKeyBytes);
    keyLength = 0;
}

} // namespace

// [SECTION] Common thread base

template <class Impl>
CommThreadBase<Impl>::CommThreadBase(std::shared_ptr<Udp> socket, int64_t start)
    : stopEvent(sysEventCreate(true, false)),
      endedEvent(sysEventCreate(true, false)),
      udp(std::move(socket)),
      startTicks(start)
{
    // The destructor does not run for an object whose constructor throws, so whichever event was
    // created has to be released here.
    if (!stopEvent || !endedEvent) {
        sysEventDestroy(stopEvent);
        sysEventDestroy(endedEvent);
        throw std::runtime_error("Error: CreateEvent.");
    }
}

template <class Impl>
CommThreadBase<Impl>::~CommThreadBase()
{
    if (thread.isHeld())
        thread.stop(true);
    sysEventDestroy(stopEvent);
    sysEventDestroy(endedEvent);
}

// [SECTION] Send queue

struct SendEntry {
    // The earliest time the entry may leave, in the same ticks as linkNowTicks.
    int64_t dueTicks;
    // The datagram already encoded; a later key change does not affect it.
    std::unique_ptr<uint8_t[]> buffer;
    RemoteAddressPtr address;
    int32_t length;
};

class LinkSend::Impl : public CommThreadBase<LinkSend::Impl> {
public:
    Impl(std::shared_ptr<Udp> socket, int64_t start) : CommThreadBase(std::move(socket), start) {}
    ~Impl() override { OPENSSL_cleanse(key, sizeof key); }

    void sendAll();

    std::vector<std::unique_ptr<SendEntry>> queue;
    uint8_t key[kKeyBytes] = {};
    uint64_t keyLength = 0;
    // Kept apart from keyLock because sendAll holds this one across the socket calls: a key change
    // need not wait for a flush, but send and queuedCount do.
    mutable std::recursive_mutex queueLock;
    std::mutex keyLock;
};

// Sends due entries and closes the gaps in a single walk. With A due, B not yet due and C due, A
// and C are sent, B moves to position 0 and the queue shrinks to 1. Entries that stay keep their
// relative order.
void LinkSend::Impl::sendAll()
{
    std::lock_guard<std::recursive_mutex> guard(queueLock);
    const int64_t now = linkNowTicks();
    size_t kept = 0;
    for (size_t i = 0; i < queue.size(); ++i) {
        std::unique_ptr<SendEntry>& entry = queue[i];
        if (entry->dueTicks > now) {
            // While nothing has been sent yet, kept equals i and this moves the entry onto itself,
            // which std::unique_ptr survives with its pointer intact.
            queue[kept++] = std::move(entry);
            continue;
        }
        const uint8_t* address = entry->address ? entry->address->getSockAddr() : nullptr;
        const int32_t addressLength = entry->address ? int32_t(entry->address->getLength()) : 0;
        // A failed send is only reported. The entry is not kept, so it is dropped by the resize
        // below and not tried again.
        if (!udp || udp->send(entry->buffer.get(), entry->length, address, addressLength) != 0) {
            KESTO_REPORT_AT("ux::kesto::LinkSend::Impl::sendAll", 138, "Error: udp->send() remote addr:%s\n",
                            entry->address ? entry->address->toString().c_str() : ":");
        }
    }
    queue.resize(kept);
}

LinkSend::LinkSend(std::shared_ptr<Udp> udp, int64_t startTicks) : impl(new Impl(std::move(udp), startTicks))
{
    linkCrc16Prepare();
}

LinkSend::~LinkSend() { delete impl; }

void LinkSend::send(const std::shared_ptr<SendPacket>& packet, uint16_t delayMs)
{
    if (!packet)
        return;
    // Encoding needs room for the largest datagram; each thread that sends keeps one such
    // scratch buffer, and the queue entry takes only the datagram's own length.
    thread_local std::unique_ptr<uint8_t[]> scratch;
    if (!scratch)
        scratch = std::make_unique<uint8_t[]>(kBufferBytes);
    const int64_t now = linkNowTicks();
    // Milliseconds since startTicks, taken when the packet is queued and not when it leaves; a
    // delayed packet therefore carries the time of its encoding.
    const int32_t stamp = int32_t((now - impl->startTicks) / kTicksPerMs);
    // Copying the key keeps keyLock free during the encoding, and the copy is wiped on every way
    // out of the function.
    KeyCopy key;
    {
        std::lock_guard<std::mutex> guard(impl->keyLock);
        std::memcpy(key.bytes, impl->key, kKeyBytes);
        key.length = impl->keyLength;
    }
    uint32_t length = 0;
    if (buildLinkPacket(packet, scratch.get(), kBufferBytes, &length, key.bytes, key.length, stamp) != 0 || length == 0)
        return;
    auto entry = std::make_unique<SendEntry>();
    // The delay is a minimum: a packet queued with 20 ms leaves at the first sendAll that runs 20
    // ms or more from now.
    entry->dueTicks = now + int64_t(delayMs) * kTicksPerMs;
    entry->buffer = std::make_unique<uint8_t[]>(length);
    std::memcpy(entry->buffer.get(), scratch.get(), length);
    entry->address = packet->remoteAddress;
    entry->length = int32_t(length);
    std::lock_guard<std::recursive_mutex> guard(impl->queueLock);
    impl->queue.push_back(std::move(entry));
}

void LinkSend::sendAll() { impl->sendAll(); }

void LinkSend::setCryptKey(const uint8_t* key, uint64_t length) { storeKey(impl->keyLock, impl->key, impl->keyLength, key, length); }

void LinkSend::clearCryptKey() { wipeKey(impl->keyLock, impl->key, impl->keyLength); }

size_t LinkSend::queuedCount() const
{
    std::lock_guard<std::recursive_mutex> guard(impl->queueLock);
    return impl->queue.size();
}

void LinkSend::setLogLevel(int level)
{
    util::Base::setLogLevel(level);
    impl->setLogLevel(level);
}

// [SECTION] Receive thread

bool Fifo::push(ReceivePacketPtr packet)
{
    std::lock_guard<std::mutex> guard(lock);
    if (queue.size() >= kLimit)
        return false;
    queue.push_back(std::move(packet));
    return true;
}

// Packets are moved out under the lock but appended to the caller's vector after it is released,
// so growth of that vector does not hold up the receive thread. With 40 packets queued and a limit
// of 32, the first 32 are taken and 8 stay for the next call.
void Fifo::take(std::vector<ReceivePacketPtr>& out, size_t most)
{
    std::vector<ReceivePacketPtr> taken;
    {
        std::lock_guard<std::mutex> guard(lock);
        const size_t count = queue.size() < most ? queue.size() : most;
        // Reserving before anything is popped means a failed allocation leaves the queue whole.
        taken.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            taken.push_back(std::move(queue.front()));
            queue.pop_front();
        }
    }
    for (auto& packet : taken)
        out.push_back(std::move(packet));
}

size_t Fifo::size() const
{
    std::lock_guard<std::mutex> guard(lock);
    return queue.size();
}

class LinkReceiveThread::Impl : public CommThreadBase<LinkReceiveThread::Impl> {
public:
    Impl(std::shared_ptr<Udp> socket, int64_t start) : CommThreadBase(std::move(socket), start) {}
    ~Impl() override { OPENSSL_cleanse(key, sizeof key); }

    static uint32_t procedure(void* argument);
    void body();
    void handle(const uint8_t* data, int32_t size, const uint8_t* sender, int32_t senderLength);

    Fifo fifo;
    AppDataCallback appDataCallback;
    PeerLookup peerLookup;
    std::function<void()> queuedNotify;
    uint8_t key[kKeyBytes] = {};
    uint64_t keyLength = 0;
    RemoteAddressPtr relayServer;
    // Guards relayServer as well as the key and its length, so handle picks up all three in one
    // step.
    std::mutex keyLock;
    void* userPointer = nullptr;
};

uint32_t LinkReceiveThread::Impl::procedure(void* argument)
{
    auto* self = static_cast<Impl*>(argument);
    self->body();
    // Set only after body has returned; the destructor waits for this before it stops the thread
    // and deletes the implementation.
    sysEventSet(self->endedEvent);
    return 0;
}

void LinkReceiveThread::Impl::body()
{
    auto buffer = std::make_unique<uint8_t[]>(kBufferBytes);
    while (sysEventWait(stopEvent, 0) != kSysWaitSignalled) {
        // The local reference keeps the socket object alive for the whole pass.
        std::shared_ptr<Udp> socket = udp;
        // One wait for the whole pass: a datagram wakes it at once, and an idle link costs
        // one wake-up a pass instead of one every half millisecond.
        const bool readable = socket && socket->waitReadable(kPassWaitUs);
        if (!readable) {
            sysSleepMs(1);
            continue;
        }
        // The sender buffer and both lengths are set up afresh each pass because recv writes to
        // them; a short result from one datagram would otherwise limit the next.
        uint8_t sender[RemoteAddress::kStorageBytes] = {};
        int32_t senderLength = sizeof sender;
        int32_t size = int32_t(kBufferBytes);
        if (socket->recv(buffer.get(), &size, sender, &senderLength) != 0)
            continue;
        handle(buffer.get(), size, sender, senderLength);
    }
}

// Decodes one datagram on the receive thread and decides where it goes. The arrival time is taken
// first, so waiting for the lock and parsing do not count towards it. A datagram that does not
// parse is dropped silently.
void LinkReceiveThread::Impl::handle(const uint8_t* data, int32_t size, const uint8_t* sender, int32_t senderLength)
{
    const int32_t stamp = int32_t((linkNowTicks() - startTicks) / kTicksPerMs);
    KeyCopy copy;
    RemoteAddressPtr relay;
    {
        std::lock_guard<std::mutex> guard(keyLock);
        std::memcpy(copy.bytes, key, kKeyBytes);
        copy.length = keyLength;
        // Taking a reference lets setRelayServer swap the address while this datagram is still
        // being checked against the old one.
        relay = relayServer;
    }
    ReceivePacketPtr packet;
    if (size <= 0 || parseLinkPacket(packet, data, uint32_t(size), copy.bytes, copy.length) != 0 || !packet)
        return;
    auto address = RemoteAddress::create();
    address->setSockAddr(sender, uint32_t(senderLength));
    packet->remoteAddress = address;
    packet->receiveTimeMs = stamp;
    // Relayed traffic comes only from the relay: channel data from anyone else is forged.
    if (packet->hasAttribute<LinkPacketAttrChannelNumber>() && (!relay || !relay->equals(*address)))
        return;
    // This comes after the relay check, so relayed application data has passed it too. The
    // callback runs on this thread and delays the next read while it lasts; the packet is let go
    // afterwards, so the callback must copy data it wants to keep. Data from an unknown peer is
    // dropped. With no callback set, application data goes to the queue like other packets.
    if (packet->hasAttribute<LinkPacketAppData>() && appDataCallback) {
        const uint32_t peer = peerLookup ? peerLookup(packet) : kNoPeer;
        if (peer != kNoPeer)
            appDataCallback(int32_t(peer), packet->payload.data(), packet->payload.size(), userPointer);
        return;
    }
    // The notify runs after push has released the queue's lock, so it may call into the queue
    // itself. It is skipped when a full queue dropped the packet.
    if (fifo.push(std::move(packet)) && queuedNotify)
        queuedNotify();
}

LinkReceiveThread::LinkReceiveThread(std::shared_ptr<Udp> udp, int64_t startTicks, PeerLookup peerLookup,
                                     AppDataCallback appDataCallback, void* userPointer)
    : impl(new Impl(std::move(udp), startTicks))
{
    linkCrc16Prepare();
    impl->peerLookup = std::move(peerLookup);
    impl->appDataCallback = std::move(appDataCallback);
    impl->userPointer = userPointer;
}

LinkReceiveThread::~LinkReceiveThread()
{
    // The order matters: signal the stop, wait for the body to end, join the thread, then delete
    // what the body was using. A thread that was never started skips the waiting.
    sysEventSet(impl->stopEvent);
    if (impl->thread.isHeld()) {
        sysEventWait(impl->endedEvent, kStopWaitMs);
        // Waited for in any case: the body is about to lose its implementation.
        impl->thread.stop(true);
    }
    delete impl;
}

int LinkReceiveThread::start() { return impl->thread.start(&Impl::procedure, impl, "KestoLinkReceive"); }

int LinkReceiveThread::getReceivePackets(std::vector<ReceivePacketPtr>& out)
{
    if (!impl)
        return -1;
    impl->fifo.take(out, kMaxPacketsPerCall);
    return 0;
}

void LinkReceiveThread::setCryptKey(const uint8_t* key, uint64_t length)
{
    storeKey(impl->keyLock, impl->key, impl->keyLength, key, length);
}

void LinkReceiveThread::clearCryptKey() { wipeKey(impl->keyLock, impl->key, impl->keyLength); }

void LinkReceiveThread::setRelayServer(const RemoteAddressPtr& server)
{
    std::lock_guard<std::mutex> guard(impl->keyLock);
    impl->relayServer = server;
}

size_t LinkReceiveThread::queuedCount() const { return impl->fifo.size(); }

void LinkReceiveThread::setQueuedNotify(std::function<void()> notify) { impl->queuedNotify = std::move(notify); }

// [SECTION] Dispatcher

void LinkPacketDispatcher::addHandler(Handler handler) { handlers.push_back(std::move(handler)); }

// Empty handlers are skipped because calling an empty std::function throws. A handler must not
// call addHandler from here, since growing the vector would invalidate this loop.
void LinkPacketDispatcher::dispatch(const ReceivePacketPtr& packet)
{
    for (auto& handler : handlers)
        if (handler && handler(packet) != 0)
            return;
}

// The base's constructor and destructor are defined in this source file and not in the header, so
// they are instantiated here for both implementations.
template class CommThreadBase<LinkSend::Impl>;
template class CommThreadBase<LinkReceiveThread::Impl>;

} // namespace ux::kesto
