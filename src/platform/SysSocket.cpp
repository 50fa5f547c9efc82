/*
 * Wraps the POSIX socket calls and getaddrinfo in plain ints, raw address bytes and true/false
 * answers. Addresses found by sysResolve carry the family, type, protocol and length that the
 * create, bind, connect and send calls take. Sends go straight to the kernel unless a test has set
 * testDelayMs; then sysSocketSendTo gives a copy to the delay line, whose own thread sends it when
 * due. Time-outs set on a socket run on system time, while sysSocketWaitReadable converts its wait
 * from the game's clock.
 */
#include "platform/SysSocket.h"

#include "platform/SysTime.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

uint16_t sysSocketFamilyInet() { return AF_INET; }
uint16_t sysSocketFamilyInet6() { return AF_INET6; }

// Read this straight after the failure, since a later library call may overwrite errno. The
// resolver answers with its own status instead.
uint32_t sysSocketLastError() { return static_cast<uint32_t>(errno); }

int sysUdpSocketCreate() { return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP); }

int sysSocketCreate(int family, int type, int protocol)
{
    return ::socket(family, type | SOCK_CLOEXEC, protocol);
}

bool sysSocketSetReuseAddress(int socket)
{
    const int on = 1;
    return ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

namespace {

bool setTimeout(int socket, int option, int32_t ms)
{
    timeval value{};
    // Split into whole seconds and the rest in microseconds: 2500 ms gives 2 s and 500000 us. With
    // 0 both parts are zero, which the system takes as no time-out.
    value.tv_sec = ms / 1000;
    value.tv_usec = static_cast<suseconds_t>(ms % 1000) * 1000;
    return ::setsockopt(socket, SOL_SOCKET, option, &value, sizeof value) == 0;
}

} // namespace

bool sysSocketSetSendTimeoutMs(int socket, int32_t ms) { return setTimeout(socket, SO_SNDTIMEO, ms); }
bool sysSocketSetReceiveTimeoutMs(int socket, int32_t ms) { return setTimeout(socket, SO_RCVTIMEO, ms); }

bool sysSocketSetNonBlocking(int socket)
{
    // The present flags are read first so that setting O_NONBLOCK keeps the others.
    const int flags = ::fcntl(socket, F_GETFL, 0);
    return flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool sysSocketSetReceiveBufferBytes(int socket, int32_t bytes)
{
    if (bytes <= 0)
        return false;
    const int value = bytes;
    return ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &value, sizeof value) == 0;
}

bool sysSocketBind(int socket, const void* address, uint32_t length)
{
    return ::bind(socket, static_cast<const sockaddr*>(address), length) == 0;
}

bool sysSocketConnect(int socket, const void* address, uint32_t length)
{
    return ::connect(socket, static_cast<const sockaddr*>(address), length) == 0;
}

bool sysSocketLocalAddress(int socket, void* address, uint32_t* length)
{
    socklen_t size = *length;
    if (::getsockname(socket, static_cast<sockaddr*>(address), &size) != 0)
        return false;
    *length = size;
    return true;
}

bool sysDatagramPairCreate(int out[2])
{
    // A local pair, so the caller's array is written only on success.
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    out[0] = fds[0];
    out[1] = fds[1];
    return true;
}

namespace {

// The hold sysSocketTestDelayDatagrams asks for: 0 outside such tests, and then no send
// touches the delay line.
std::atomic<uint32_t> testDelayMs{0};

// The delay line of sysSocketTestDelayDatagrams: datagrams wait in send order on a thread of
// their own, each with a duplicate of its socket, so that a socket closed meanwhile does not
// hand its number (and the datagram) to another.
class DatagramDelayLine {
public:
    static DatagramDelayLine& instance()
    {
        // Never deleted, so the detached thread cannot outlive the mutex and queue it uses.
        static DatagramDelayLine* line = new DatagramDelayLine;  // lives as long as the process
        return *line;
    }

    void hold(int socket, const void* data, uint32_t length, const void* address, uint32_t addressLength)
    {
        Held h;
        // The due time is fixed here, so a later change of the delay does not move datagrams
        // already held.
        h.dueUs = realUs() + uint64_t{testDelayMs.load()} * 1000u;
        h.socket = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
        if (h.socket < 0) return;
        h.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
        if (address && addressLength) {
            h.address.assign(static_cast<const uint8_t*>(address), static_cast<const uint8_t*>(address) + addressLength);
        }
        // The bytes are copied before locking. Starting the thread under the lock ensures that
        // concurrent first sends start only one.
        std::lock_guard<std::mutex> lock(mutex);
        if (!started) {
            std::thread(&DatagramDelayLine::run, this).detach();
            started = true;
        }
        queue.push_back(std::move(h));
        wake.notify_one();
    }

private:
    // The line's own clock: real time, whatever pace a test gives the game's clock.
    static uint64_t realUs()
    {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }

    struct Held {
        uint64_t dueUs = 0;
        int socket = -1;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> address;
    };

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (queue.empty()) {
                wake.wait(lock);
                continue;
            }
            const uint64_t now = realUs();
            // Only the front is checked, which keeps send order even when the delay shrinks: one
            // held at 0 ms for 200 and one held at 10 ms for 50 both leave at about 200.
            if (queue.front().dueUs > now) {
                // A new datagram or a spurious wake can end this wait early, so the loop checks
                // the queue and the clock again.
                wake.wait_for(lock, std::chrono::microseconds(queue.front().dueUs - now));
                continue;
            }
            Held h = std::move(queue.front());
            queue.pop_front();
            // The datagram now belongs to this thread alone; sending it unlocked keeps callers of
            // hold from waiting on the system call.
            lock.unlock();
            ::sendto(h.socket, h.bytes.data(), h.bytes.size(), MSG_NOSIGNAL,
                     h.address.empty() ? nullptr : reinterpret_cast<const sockaddr*>(h.address.data()),
                     static_cast<socklen_t>(h.address.size()));
            ::close(h.socket);
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Held> queue;
    bool started = false;
};

} // namespace

// Going back to 0 does not flush the line: datagrams already held still leave when due, so new
// ones can overtake them.
void sysSocketTestDelayDatagrams(uint32_t ms) { testDelayMs = ms; }

int64_t sysSocketSendTo(int socket, const void* data, uint32_t length, const void* address,
                        uint32_t addressLength)
{
    if (testDelayMs.load(std::memory_order_relaxed) != 0) {
        DatagramDelayLine::instance().hold(socket, data, length, address, addressLength);
        return static_cast<int64_t>(length);
    }
    // MSG_NOSIGNAL makes a broken connection an error return instead of a SIGPIPE that could end
    // the process.
    const ssize_t sent = ::sendto(socket, data, length, MSG_NOSIGNAL,
                                  static_cast<const sockaddr*>(address), addressLength);
    return sent < 0 ? -1 : static_cast<int64_t>(sent);
}

int64_t sysSocketReceiveFrom(int socket, void* data, uint32_t length, void* address,
                             uint32_t* addressLength)
{
    // Working on a copy leaves the caller's length as it was when the receive fails.
    socklen_t size = *addressLength;
    const ssize_t got = ::recvfrom(socket, data, length, 0, static_cast<sockaddr*>(address), &size);
    if (got < 0)
        return -1;
    *addressLength = size;
    return static_cast<int64_t>(got);
}

bool sysSocketWaitReadable(int socket, uint32_t us)
{
    // An fd_set has room only for descriptors below FD_SETSIZE; FD_SET on another would write
    // outside it.
    if (socket < 0 || socket >= FD_SETSIZE)
        return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    // The wait is on the game's clock, which a test may run faster than the system's.
    us = static_cast<uint32_t>(sysMonotonicSpanSystemUs(us));
    timeval wait{};
    wait.tv_sec = us / 1000000u;
    wait.tv_usec = us % 1000000u;
    // select takes the highest descriptor plus one. A time-out (0) and an error (-1) both answer
    // false.
    return ::select(socket + 1, &readable, nullptr, nullptr, &wait) > 0;
}

void sysSocketShutdown(int socket) { ::shutdown(socket, SHUT_RDWR); }

void sysSocketClose(int socket)
{
    if (socket >= 0)
        ::close(socket);
}

int sysResolve(const char* host, const char* port, const SysResolveHints& hints,
               std::vector<SysResolvedAddress>& out)
{
    addrinfo request{};
    request.ai_family = hints.ipv4Only ? AF_INET : AF_UNSPEC;
    // Type 0 accepts every socket type, so one address may come back several times, once for each
    // type.
    request.ai_socktype = hints.datagram ? SOCK_DGRAM : 0;
    request.ai_protocol = 0;
    if (hints.numericHost)
        request.ai_flags |= AI_NUMERICHOST;
    if (hints.numericService)
        request.ai_flags |= AI_NUMERICSERV;
    if (hints.addressConfig)
        request.ai_flags |= AI_ADDRCONFIG;
    addrinfo* results = nullptr;
    const int status = ::getaddrinfo(host, port, &request, &results);
    // On failure there is no list to free, and `out` is untouched.
    if (status != 0)
        return status == EAI_MEMORY ? kSysResolveNoMemory : kSysResolveFailed;
    for (const addrinfo* r = results; r; r = r->ai_next) {
        // An address too long for the fixed byte array is skipped rather than cut.
        if (!r->ai_addr || r->ai_addrlen > kSysSockAddrBytes)
            continue;
        SysResolvedAddress item;
        item.family = r->ai_family;
        item.type = r->ai_socktype;
        item.protocol = r->ai_protocol;
        item.length = static_cast<uint32_t>(r->ai_addrlen);
        std::memcpy(item.bytes, r->ai_addr, r->ai_addrlen);
        // Results are added after whatever `out` already holds; it is not cleared.
        out.push_back(item);
    }
    ::freeaddrinfo(results);
    return kSysResolveOk;
}
