/*
 * Drives the link's UDP socket, worker thread, send queue, receive thread, packet queue and
 * dispatcher, mostly with real datagrams over IPv4 loopback. openLoopback binds to port 0 so the
 * system picks a free port, and addressOf turns that port into the address a peer sends to. Tests
 * on the FrozenClock fixture move link time by hand with advanceMs, while waits for datagrams and
 * threads run in real time. Log text is captured by pointing the global util::logCallback at
 * collect, so a test clears gLog first and resets the callback before reading the entries.
 */
#include "kesto/link/LinkTransport.h"

#include "kesto/link/LinkClock.h"
#include "platform/SysThread.h"
#include "platform/SysTime.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace link_transport_test {

using namespace ux::kesto;
using Bytes = std::vector<uint8_t>;

namespace {

// Has no lock, so the callback is installed only around calls made on the test's own thread.
std::vector<std::string> gLog;

void collect(const char* text) { gLog.emplace_back(text); }

// Builds a configuration that opens as it stands, so a test can spoil one field and know which
// check refused it. Port 0 asks the system for a free port.
UdpPortConfig loopbackConfig(uint16_t port = 0)
{
    UdpPortConfig config;
    config.family = AF_INET;
    config.receiveTimeoutMs = 60000;
    config.sendTimeoutMs = 60000;
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::memcpy(config.address, &in, sizeof in);
    config.addressLength = sizeof in;
    return config;
}

// The socket must be open, since the port is read back from it. The structure starts zeroed
// because equals compares its unused tail bytes too.
RemoteAddressPtr addressOf(const Udp& udp)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(udp.localPort());
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto address = RemoteAddress::create();
    address->setSockAddr(&in, sizeof in);
    return address;
}

std::shared_ptr<Udp> openLoopback()
{
    auto udp = std::make_shared<Udp>();
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
    // After a failed open the caller still gets the closed socket.
    EXPECT_EQ(udp->open(loopbackConfig()), 0);
    return udp;
}

// Reads one datagram, waiting at most a second of real time.
Bytes receiveOne(Udp& udp)
{
    // The wait is given in microseconds. A timeout or a failed read returns an empty buffer, which
    // markerOf turns into 0, so the tests use markers from 1 up.
    if (!udp.waitReadable(1000000))
        return {};
    Bytes buffer(65536);
    uint8_t sender[128];
    // Both lengths go in as capacities and come back as the sizes received; 65536 is more than a
    // UDP datagram can carry.
    int32_t size = 65536, senderLength = 128;
    if (udp.recv(buffer.data(), &size, sender, &senderLength) != 0)
        return {};
    buffer.resize(size_t(size));
    return buffer;
}

// Fills the payload with copies of the marker, so one byte identifies the datagram. A null address
// is allowed here and makes the later send fail.
SendPacketPtr appPacket(uint8_t marker, const RemoteAddressPtr& to, size_t length = 4)
{
    auto packet = std::make_shared<SendPacket>();
    Bytes payload(length, marker);
    packet->setPayload(payload.data(), payload.size());
    packet->remoteAddress = to;
    return packet;
}

// The payload's first byte of a plain application-data datagram.
uint8_t markerOf(const Bytes& datagram) { return datagram.size() > 22 ? datagram[22] : 0; }

// Waits (real time, bounded) until the condition holds.
template <class Condition>
bool eventually(Condition condition)
{
    // About three seconds at 1 ms a try. The condition runs once more for the return value, so it
    // must give the same answer when asked again.
    for (int i = 0; i < 3000 && !condition(); ++i)
        sysSleepMs(1);
    return condition();
}

// Stops the monotonic clock so that delays and timestamps come out as exact numbers. The clock
// advances in microseconds, hence the factor of 1000. TearDown must release it, or later tests
// would run on a stopped clock.
class FrozenClock : public ::testing::Test {
protected:
    void SetUp() override { sysTimeTestFreezeMonotonic(5'000'000'000ull); }
    void TearDown() override { sysTimeTestReleaseMonotonic(); }
    static void advanceMs(uint64_t ms) { sysTimeTestAdvanceMonotonic(ms * 1000); }
};

} // namespace

// [SECTION] Socket

TEST(UdpTest, OpenValidatesAndReports)
{
    // Three configurations with one spoiled field each, then an open on a socket already open.
    // Each of the four failures logs one line and the successful open logs none, which gives the
    // four entries counted below.
    gLog.clear();
    util::logCallback = collect;
    Udp udp;
    udp.setLogLevel(1);
    UdpPortConfig v6 = loopbackConfig();
    v6.family = AF_INET6;
    EXPECT_EQ(udp.open(v6), -2);
    UdpPortConfig timeout = loopbackConfig();
    timeout.sendTimeoutMs = -1;
    EXPECT_EQ(udp.open(timeout), -2);
    UdpPortConfig empty = loopbackConfig();
    empty.addressLength = 0;
    EXPECT_EQ(udp.open(empty), -2);
    // A refused configuration must leave nothing open, or the valid open that follows would return
    // -5.
    EXPECT_FALSE(udp.isOpen());
    ASSERT_EQ(udp.open(loopbackConfig()), 0);
    EXPECT_EQ(udp.open(loopbackConfig()), -5);
    EXPECT_TRUE(udp.isOpen());
    util::logCallback = nullptr;
    // ASSERT ends the test here if entries are missing, before the indexing below reads past the
    // end.
    ASSERT_EQ(gLog.size(), 4u);
    // The expected text includes the method name and a literal line number, so both are part of
    // the message. The 10 is the value of AF_INET6 on Linux.
    EXPECT_NE(gLog[0].find("ux::kesto::Udp::validatePortConfig: Line305  Error: Unsupported address family. 10."),
              std::string::npos)
        << gLog[0];
    EXPECT_NE(gLog[1].find("Line311  Error: Invalid timeout."), std::string::npos);
    EXPECT_NE(gLog[2].find("Line316  Error: Address length is too small."), std::string::npos);
    EXPECT_NE(gLog[3].find("ux::kesto::Udp::open: Line61  Error: Already opened."), std::string::npos);
}

// The first socket stays open and holds its port, so binding the second one to it gives -4. The
// last open proves that the failure left the second socket reusable: a half-open one would answer
// -5.
TEST(UdpTest, BindingABusyPortFailsAndStaysClosed)
{
    auto first = openLoopback();
    Udp second;
    EXPECT_EQ(second.open(loopbackConfig(first->localPort())), -4);
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(second.open(loopbackConfig()), 0);
}

// A burst the receiver has no time to read while it lasts: with the larger receive buffer
// the link asks for, every datagram of it is kept, in order (the default buffer holds fewer
// than a hundred of these).
TEST(UdpTest, ALargerReceiveBufferKeepsAWholeBurst)
{
    UdpPortConfig roomy = loopbackConfig();
    roomy.receiveBufferBytes = 1 << 20;
    Udp receiver;
    ASSERT_EQ(receiver.open(roomy), 0);
    auto sender = openLoopback();
    const auto to = addressOf(receiver);
    // 300 datagrams of 1000 bytes are 300,000 bytes of payload, under the 1 MiB requested. All are
    // sent before the first read, so the receive buffer has to hold the whole burst.
    constexpr uint32_t kBurst = 300;
    Bytes datagram(1000, 0x5A);
    for (uint32_t i = 0; i < kBurst; ++i) {
        // The first four bytes carry the index, so the reading loop can detect reordering as well
        // as loss. Both ends run on one machine, so byte order does not matter.
        std::memcpy(datagram.data(), &i, sizeof i);
        ASSERT_EQ(sender->send(datagram.data(), int32_t(datagram.size()), to->getSockAddr(), int32_t(to->getLength())), 0);
    }
    for (uint32_t i = 0; i < kBurst; ++i) {
        const Bytes got = receiveOne(receiver);
        ASSERT_EQ(got.size(), datagram.size()) << "datagram " << i << " of the burst was dropped";
        uint32_t index = 0;
        std::memcpy(&index, got.data(), sizeof index);
        ASSERT_EQ(index, i);
    }
}

TEST(UdpTest, SendAndReceiveArguments)
{
    Udp closed;
    uint8_t data[4] = {1, 2, 3, 4};
    auto target = RemoteAddress::create();
    // A closed socket answers -6 to both send and recv, and waitReadable returns false.
    EXPECT_EQ(closed.send(data, 4, target->getSockAddr(), 16), -6);
    int32_t size = 4, length = 16;
    uint8_t sender[128];
    EXPECT_EQ(closed.recv(data, &size, sender, &length), -6);
    EXPECT_FALSE(closed.waitReadable(10));

    auto a = openLoopback();
    auto b = openLoopback();
    const auto to = addressOf(*b);
    // Missing pointers give -2, and lengths of zero give -3.
    EXPECT_EQ(a->send(data, 0, to->getSockAddr(), 16), -3);
    EXPECT_EQ(a->send(nullptr, 4, to->getSockAddr(), 16), -2);
    EXPECT_EQ(a->send(data, 4, nullptr, 16), -2);
    EXPECT_EQ(a->send(data, 4, to->getSockAddr(), 0), -3);
    size = 0;
    EXPECT_EQ(b->recv(data, &size, sender, &length), -3);
    // size was last set to 0, yet the answer is -2 and not -3: the null pointer is reported ahead
    // of the bad length.
    EXPECT_EQ(b->recv(nullptr, &size, sender, &length), -2);

    ASSERT_EQ(a->send(data, 4, to->getSockAddr(), int32_t(to->getLength())), 0);
    ASSERT_TRUE(b->waitReadable(1000000));
    uint8_t in[16];
    // The lengths must be set again before each recv because the call overwrites them. Here 16 and
    // 128 go in as capacities, and 4 data bytes and a 16-byte sockaddr_in come out.
    size = sizeof in;
    length = 128;
    ASSERT_EQ(b->recv(in, &size, sender, &length), 0);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(length, 16);
    auto from = RemoteAddress::create();
    // The reported sender bytes must equal the address built from a's port in all 16 bytes, so
    // recv has to deliver the unused tail as zeros too.
    from->setSockAddr(sender, uint32_t(length));
    EXPECT_TRUE(from->equals(*addressOf(*a)));
    EXPECT_EQ(a->close(), 0);
    EXPECT_FALSE(a->isOpen());
}

// [SECTION] Thread

TEST(UtilThreadTest, StartStopAndExitCode)
{
    util::Thread thread;
    // Stopping a thread that was never started gives -1.
    EXPECT_EQ(thread.stop(true), -1);
    // Static, because the procedure captures nothing and can reach only static storage. It keeps
    // its value between runs in one process, so it is reset before use.
    static std::atomic<bool> release{false};
    release = false;
    auto procedure = [](void*) -> uint32_t {
        while (!release.load())
            sysSleepMs(1);
        return 42;
    };
    ASSERT_EQ(thread.start(procedure, nullptr), 0);
    // The first run cannot end before release is set, so this second start surely meets a running
    // thread and gives -2.
    EXPECT_EQ(thread.start(procedure, nullptr), -2);
    release = true;
    EXPECT_EQ(thread.stop(true), 0);
    EXPECT_EQ(thread.getExitCode(), 42u);
    EXPECT_FALSE(thread.isHeld());
    // A waited stop leaves the object ready for another start. release is still true, so the
    // second run returns at once.
    EXPECT_EQ(thread.start(procedure, nullptr), 0);
    // Let go without waiting: the thread still ends on its own.
    EXPECT_EQ(thread.stop(false), 0);
}

// [SECTION] Send queue

using LinkSendTest = FrozenClock;

// The packet delayed by 40 ms is first in the queue but must not hold up the two behind it. After
// 39 ms it is still queued and at exactly 40 ms it leaves, so a packet is due once its delay is
// reached, not only when it is exceeded.
TEST_F(LinkSendTest, DelayedPacketsWaitWhileLaterOnesOvertake)
{
    auto udp = openLoopback();
    auto sink = openLoopback();
    const auto to = addressOf(*sink);
    LinkSend sender(udp, linkNowTicks());
    sender.send(appPacket(1, to), 40);
    sender.send(appPacket(2, to), 0);
    sender.send(appPacket(3, to), 0);
    EXPECT_EQ(sender.queuedCount(), 3u);
    sender.sendAll();
    EXPECT_EQ(sender.queuedCount(), 1u);
    EXPECT_EQ(markerOf(receiveOne(*sink)), 2);
    EXPECT_EQ(markerOf(receiveOne(*sink)), 3);

    advanceMs(39);
    sender.sendAll();
    EXPECT_EQ(sender.queuedCount(), 1u);
    advanceMs(1);
    sender.sendAll();
    EXPECT_EQ(sender.queuedCount(), 0u);
    EXPECT_EQ(markerOf(receiveOne(*sink)), 1);
}

// A packet without an address can be encoded, so it is queued and fails only in sendAll. There it
// is removed, logged once and not retried, and the loop goes on to the next packet.
TEST_F(LinkSendTest, FailedSendsAreDroppedAndTheRestStillLeave)
{
    auto udp = openLoopback();
    auto sink = openLoopback();
    const auto to = addressOf(*sink);
    LinkSend sender(udp, linkNowTicks());
    gLog.clear();
    util::logCallback = collect;
    sender.setLogLevel(1);
    sender.send(appPacket(1, nullptr), 0);  // nowhere to go
    sender.send(appPacket(2, to), 0);
    // Packets that cannot be encoded never reach the queue.
    sender.send(nullptr, 0);
    sender.send(std::make_shared<SendPacket>(), 0);
    EXPECT_EQ(sender.queuedCount(), 2u);
    sender.sendAll();
    util::logCallback = nullptr;
    EXPECT_EQ(sender.queuedCount(), 0u);
    EXPECT_EQ(markerOf(receiveOne(*sink)), 2);
    // One entry only: the two packets refused by send leave no log line at this level.
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_NE(gLog[0].find("ux::kesto::LinkSend::Impl::sendAll: Line138  Error: udp->send() remote addr::"), std::string::npos)
        << gLog[0];
}

TEST_F(LinkSendTest, ProbesCarryTheSenderClockAndKeysEncrypt)
{
    auto udp = openLoopback();
    auto sink = openLoopback();
    const auto to = addressOf(*sink);
    LinkSend sender(udp, linkNowTicks());
    // The sender took its start tick before this step, so a probe sent now carries 1234, the
    // milliseconds elapsed since then.
    advanceMs(1234);
    auto probe = std::make_shared<SendPacket>();
    probe->addAttribute(LinkPacketLineQuality{});
    probe->remoteAddress = to;
    sender.send(probe, 0);

    uint8_t key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = uint8_t(i * 5);
    // The key in force when send is called decides, not the one at sendAll. Marker 9 is queued
    // with the key set and marker 8 after it is cleared; both leave in the same sendAll, the first
    // encrypted and the second plain.
    sender.setCryptKey(key, 32);
    sender.send(appPacket(9, to, 20), 0);
    sender.clearCryptKey();
    sender.send(appPacket(8, to, 20), 0);
    sender.sendAll();

    ReceivePacketPtr packet;
    Bytes bytes = receiveOne(*sink);
    ASSERT_EQ(parseLinkPacket(packet, bytes.data(), uint32_t(bytes.size()), nullptr, 0), 0);
    EXPECT_EQ(packet->getAttribute<LinkPacketLineQuality>().value, 1234u);
    bytes = receiveOne(*sink);
    // The payload starts at offset 22. Encryption grows the 20 bytes to 32, while the plain packet
    // below keeps its 20.
    EXPECT_EQ(bytes.size(), 22u + 32u);
    ASSERT_EQ(parseLinkPacket(packet, bytes.data(), uint32_t(bytes.size()), key, 32), 0);
    EXPECT_EQ(packet->payload, Bytes(20, 9));
    bytes = receiveOne(*sink);
    EXPECT_EQ(bytes.size(), 22u + 20u);
}

// [SECTION] Receive thread

using LinkReceiveThreadTest = FrozenClock;

TEST_F(LinkReceiveThreadTest, BurstsAreHandedOverThirtyTwoAtATimeInOrder)
{
    auto udp = openLoopback();
    auto peer = openLoopback();
    // Receiver and sender share this start tick, so their times are on one scale. The clock is
    // then moved 250 ms, which makes the first probe read 250 and not 0.
    const int64_t start = linkNowTicks();
    advanceMs(250);
    LinkReceiveThread receiver(udp, start, nullptr, nullptr, nullptr);
    ASSERT_EQ(receiver.start(), 0);
    EXPECT_EQ(receiver.start(), -2);
    LinkSend sender(peer, start);
    const auto to = addressOf(*udp);
    for (int i = 0; i < 70; ++i) {
        auto packet = std::make_shared<SendPacket>();
        packet->addAttribute(LinkPacketLineQuality{});
        packet->remoteAddress = to;
        sender.send(packet, 0);
        advanceMs(1);
    }
    sender.sendAll();
    // All 70 must be queued first, or the first call could find fewer than 32 packets.
    ASSERT_TRUE(eventually([&] { return receiver.queuedCount() == 70; }));
    std::vector<ReceivePacketPtr> out;
    // Each call appends up to 32 packets to the vector: 32, then 64, then the last 6 to make 70. A
    // call on an empty queue still returns 0 and adds nothing.
    EXPECT_EQ(receiver.getReceivePackets(out), 0);
    EXPECT_EQ(out.size(), 32u);
    EXPECT_EQ(receiver.getReceivePackets(out), 0);
    EXPECT_EQ(out.size(), 64u);
    EXPECT_EQ(receiver.getReceivePackets(out), 0);
    ASSERT_EQ(out.size(), 70u);
    EXPECT_EQ(receiver.getReceivePackets(out), 0);
    EXPECT_EQ(out.size(), 70u);
    for (int i = 0; i < 70; ++i) {
        // Probe i was stamped when send was called, 250 + i ms after the start, although all of
        // them left later in one sendAll.
        EXPECT_EQ(out[size_t(i)]->getAttribute<LinkPacketLineQuality>().value, uint32_t(250 + i)) << i;
        EXPECT_TRUE(out[size_t(i)]->remoteAddress->equals(*addressOf(*peer)));
        // The 70 steps of 1 ms end before sendAll, so every packet arrives with the clock at 250 +
        // 70 = 320.
        EXPECT_EQ(out[size_t(i)]->receiveTimeMs, 320);
    }
}

TEST_F(LinkReceiveThreadTest, ApplicationDataGoesToTheCallbackOnlyFromPeers)
{
    auto udp = openLoopback();
    auto peer = openLoopback();
    auto stranger = openLoopback();
    const auto peerAddress = addressOf(*peer);
    // The callback runs on the receive thread, so the delivered list needs a lock. Lock, list and
    // tag are declared before the receiver and therefore outlive its thread.
    std::mutex lock;
    std::vector<std::pair<int32_t, Bytes>> delivered;
    int tag = 0;
    auto lookup = [&](const ReceivePacketPtr& packet) {
        return packet->remoteAddress->equals(*peerAddress) ? 2u : LinkReceiveThread::kNoPeer;
    };
    auto callback = [&](int32_t index, const uint8_t* data, uint64_t size, void* user) {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(user, &tag);
        delivered.emplace_back(index, Bytes(data, data + size));
    };
    LinkReceiveThread receiver(udp, linkNowTicks(), lookup, callback, &tag);
    uint8_t key[32] = {7};
    receiver.setCryptKey(key, 32);
    ASSERT_EQ(receiver.start(), 0);
    LinkSend fromPeer(peer, linkNowTicks());
    LinkSend fromStranger(stranger, linkNowTicks());
    fromPeer.setCryptKey(key, 32);
    // The stranger has the key as well, so its packet can be decrypted and is turned away by the
    // lookup alone.
    fromStranger.setCryptKey(key, 32);
    const auto to = addressOf(*udp);
    // The stranger sends first, so its datagram is ahead of the peer's in the socket. Once the
    // peer's data is delivered, the stranger's has already been handled.
    fromStranger.send(appPacket(5, to), 0);
    fromStranger.sendAll();
    fromPeer.send(appPacket(6, to), 0);
    fromPeer.sendAll();
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> guard(lock);
        return !delivered.empty();
    }));
    sysSleepMs(20);
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].first, 2);
    EXPECT_EQ(delivered[0].second, Bytes(4, 6));
    // With a callback set, the stranger's data is not put in the queue instead.
    EXPECT_EQ(receiver.queuedCount(), 0u);
}

TEST_F(LinkReceiveThreadTest, WithoutCallbackApplicationDataIsQueuedAndChannelDataNeedsTheRelay)
{
    auto udp = openLoopback();
    auto relay = openLoopback();
    auto other = openLoopback();
    LinkReceiveThread receiver(udp, linkNowTicks(), nullptr, nullptr, nullptr);
    ASSERT_EQ(receiver.start(), 0);
    const auto to = addressOf(*udp);
    LinkSend fromRelay(relay, linkNowTicks());
    LinkSend fromOther(other, linkNowTicks());
    auto framed = [&](uint8_t marker) {
        auto packet = appPacket(marker, to);
        // The number goes in as 0x4001 and reads back as 1 after parsing, as the last check shows.
        packet->addAttribute(LinkPacketAttrChannelNumber{0x4001});
        return packet;
    };
    // No relay known yet: channel data is dropped; plain application data is queued.
    fromRelay.send(framed(1), 0);
    fromRelay.send(appPacket(2, to), 0);
    fromRelay.sendAll();
    // Packet 1 was sent ahead of packet 2, so a count of 1 means it has already been dropped.
    // Setting the relay sooner could let it through.
    ASSERT_TRUE(eventually([&] { return receiver.queuedCount() == 1; }));
    receiver.setRelayServer(addressOf(*relay));
    fromOther.send(framed(3), 0);
    fromOther.sendAll();
    fromRelay.send(framed(4), 0);
    fromRelay.sendAll();
    ASSERT_TRUE(eventually([&] { return receiver.queuedCount() == 2; }));
    // If the packet from the other socket had been accepted, the count could pass through 2 on its
    // way to 3. The pause gives such an extra packet time to show up.
    sysSleepMs(20);
    std::vector<ReceivePacketPtr> out;
    receiver.getReceivePackets(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->payload, Bytes(4, 2));
    EXPECT_EQ(out[1]->payload, Bytes(4, 4));
    EXPECT_EQ(out[1]->getAttribute<LinkPacketAttrChannelNumber>().channelNumber, 1);
}

// Exactly kLimit packets fit. The next push returns false and does not evict an older packet to
// make room, and taking five out lets pushes succeed again.
TEST(FifoTest, QueueIsBounded)
{
    Fifo fifo;
    for (size_t i = 0; i < Fifo::kLimit; ++i)
        ASSERT_TRUE(fifo.push(std::make_shared<ReceivePacket>()));
    EXPECT_FALSE(fifo.push(std::make_shared<ReceivePacket>()));
    std::vector<ReceivePacketPtr> out;
    fifo.take(out, 5);
    EXPECT_EQ(out.size(), 5u);
    EXPECT_TRUE(fifo.push(std::make_shared<ReceivePacket>()));
}

TEST(LinkReceiveThreadStopTest, StopsPromptlyWhenIdle)
{
    auto udp = openLoopback();
    // Held by a plain pointer so that the delete, and with it the stop, can be timed on its own.
    auto* receiver = new LinkReceiveThread(udp, linkNowTicks(), nullptr, nullptr, nullptr);
    ASSERT_EQ(receiver->start(), 0);
    // Gives the thread time to enter its wait, so that the stop request meets an idle body.
    sysSleepMs(10);
    // The body waits at most 50 ms per pass, so it sees the stop request within one pass;
    // a body that missed it would hold the destructor for its whole 3 s stop wait. The
    // bound leaves room for a loaded machine and still tells the two apart.
    const auto before = std::chrono::steady_clock::now();
    delete receiver;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
    EXPECT_LT(took.count(), 1000) << "the receive thread took " << took.count() << " ms to stop";
}

// [SECTION] Dispatcher

TEST(LinkPacketDispatcherTest, HandlersRunInOrderUntilOneConsumes)
{
    // A handler that returns 0 passes the packet on, and one that returns 1 ends the dispatch. The
    // second handler switches on receiveTimeMs: with 7 it consumes the packet and the third is not
    // called.
    LinkPacketDispatcher dispatcher;
    std::vector<int> calls;
    dispatcher.addHandler([&](const ReceivePacketPtr&) { calls.push_back(1); return 0; });
    dispatcher.addHandler([&](const ReceivePacketPtr& p) { calls.push_back(2); return p->receiveTimeMs == 7 ? 1 : 0; });
    dispatcher.addHandler([&](const ReceivePacketPtr&) { calls.push_back(3); return 1; });
    auto packet = std::make_shared<ReceivePacket>();
    dispatcher.dispatch(packet);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    calls.clear();
    packet->receiveTimeMs = 7;
    dispatcher.dispatch(packet);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

} // namespace link_transport_test
