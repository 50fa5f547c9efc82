/*
 * Forwards datagrams between two loopback peers through a pair of sockets, holding each one in a
 * time-ordered queue until it is due. One thread does all the socket work: it polls, lets
 * receive() judge and queue a datagram, then has flushDue() send what is ripe. The mutex guards
 * the rules, generator and queue, because callers may change the rules while traffic flows.
 * start() must succeed before anything moves, and stop() ends the thread before the descriptors
 * go.
 */
#include "UdpProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <iterator>

namespace support {

namespace {

// Monotonic time, so a change of the system clock cannot shift due times already in the queue.
int64_t nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}


// A bound loopback socket on an ephemeral port, or -1.
int openSocket(uint16_t& port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    // Binding to port 0 lets the kernel choose; getsockname then overwrites the address with the
    // port it chose.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

sockaddr_in loopbackAddress(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

UdpProxy::UdpProxy(uint32_t seed) : generator(seed) {}

UdpProxy::~UdpProxy() { stop(); }

bool UdpProxy::start(uint16_t portA, uint16_t portB)
{
    peerPortA = portA;
    peerPortB = portB;
    if (pipe(wakePipe) != 0)
        return false;
    socketA = openSocket(facingA);
    socketB = openSocket(facingB);
    // stop() also cleans up a half-made start: it closes whichever descriptors were opened and
    // skips the join, as no thread exists yet.
    if (socketA < 0 || socketB < 0) {
        stop();
        return false;
    }
    thread = std::thread([this] { run(); });
    return true;
}

void UdpProxy::stop()
{
    if (thread.joinable()) {
        const char wake = 1;
        (void)!write(wakePipe[1], &wake, 1);
        // Join before closing, since run() polls these descriptors without a lock.
        thread.join();
    }
    for (int* fd : {&socketA, &socketB, &wakePipe[0], &wakePipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

// Applies to datagrams received from now on; those already queued keep their due time.
void UdpProxy::setRules(const Rules& rules)
{
    std::lock_guard<std::mutex> lock(mutex);
    current = rules;
}

UdpProxy::Rules UdpProxy::rules() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

void UdpProxy::receive(int fromSocket, bool towardsB)
{
    uint8_t buffer[65536];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t got = recvfrom(fromSocket, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                 &length);
    if (got < 0)
        return;
    // Only the two peers are forwarded; anything else reaching the proxy is dropped.
    const uint16_t expected = towardsB ? peerPortA : peerPortB;
    if (ntohs(from.sin_port) != expected || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
        ++droppedCount;
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    const bool blocked = towardsB ? current.blockAtoB : current.blockBtoA;
    // A blocked direction or a zero drop rate draws no number, so it does not advance the seeded
    // sequence.
    if (blocked || (current.dropPerMille > 0 && generator() % 1000 < current.dropPerMille)) {
        ++droppedCount;
        return;
    }
    int64_t delayUs = int64_t(current.delayMs) * 1000;
    // Drawn in microseconds with both ends included: jitterMs 2 gives 0 to 2000.
    if (current.jitterMs > 0)
        delayUs += int64_t(generator() % (uint64_t(current.jitterMs) * 1000 + 1));
    Pending entry;
    entry.dueUs = nowUs() + delayUs;
    entry.towardsB = towardsB;
    entry.bytes.assign(buffer, buffer + got);
    // Keep the queue ordered by due time (a later datagram with less jitter overtakes).
    auto at = pending.end();
    // The strict comparison keeps datagrams with equal due times in arrival order.
    while (at != pending.begin() && std::prev(at)->dueUs > entry.dueUs)
        --at;
    pending.insert(at, std::move(entry));
}

void UdpProxy::flushDue()
{
    const int64_t now = nowUs();
    for (;;) {
        Pending entry;
        {
            // Held only while taking the entry, so sending does not keep setRules() waiting.
            std::lock_guard<std::mutex> lock(mutex);
            if (pending.empty() || pending.front().dueUs > now)
                return;
            entry = std::move(pending.front());
            pending.pop_front();
        }
        // A datagram for B leaves through the socket B knows as A, and the other way round.
        const int out = entry.towardsB ? socketB : socketA;
        const sockaddr_in to = loopbackAddress(entry.towardsB ? peerPortB : peerPortA);
        sendto(out, entry.bytes.data(), entry.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        ++forwardedCount;
    }
}

void UdpProxy::run()
{
    for (;;) {
        int timeoutMs = 50;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!pending.empty()) {
                // Rounded up to whole milliseconds: 1 us left waits 1 ms, where rounding down
                // would spin on zero timeouts until the datagram was due.
                const int64_t wait = (pending.front().dueUs - nowUs() + 999) / 1000;
                timeoutMs = wait < 0 ? 0 : wait > 50 ? 50 : int(wait);
            }
        }
        pollfd fds[3] = {{socketA, POLLIN, 0}, {socketB, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        poll(fds, 3, timeoutMs);
        if (fds[2].revents & POLLIN)
            return;
        if (fds[0].revents & POLLIN)
            receive(socketA, true);
        if (fds[1].revents & POLLIN)
            receive(socketB, false);
        flushDue();
    }
}

} // namespace support
