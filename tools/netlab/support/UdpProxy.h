#pragma once

// A UDP proxy on loopback that stands between two peers A and B: A sends to portFacingA()
// to reach B, B sends to portFacingB() to reach A. Each datagram is forwarded after a delay
// or dropped, by rules the test sets; a seeded generator makes the drops repeatable.
// The proxy runs one thread of its own and keeps its own wall-clock schedule (its delays
// are real), so tests never assert on its timing, only on what arrives.

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace support {

// 127.0.0.1 at the port (0: any free port), for binding and sending.
sockaddr_in loopbackAddress(uint16_t port);

class UdpProxy {
public:
    struct Rules {
        uint32_t delayMs = 0;       // added to every forwarded datagram
        uint32_t jitterMs = 0;      // plus 0..jitterMs, drawn per datagram (order may change)
        uint32_t dropPerMille = 0;  // chance of dropping each datagram, in 1/1000
        bool blockAtoB = false;     // drop everything from A to B
        bool blockBtoA = false;     // drop everything from B to A
    };

    explicit UdpProxy(uint32_t seed = 1);
    ~UdpProxy();
    UdpProxy(const UdpProxy&) = delete;
    UdpProxy& operator=(const UdpProxy&) = delete;

    // Forward between 127.0.0.1:portA and 127.0.0.1:portB through two ephemeral loopback
    // ports; false when a socket cannot be made.
    bool start(uint16_t portA, uint16_t portB);
    void stop();

    uint16_t portFacingA() const { return facingA; }
    uint16_t portFacingB() const { return facingB; }

    void setRules(const Rules& rules);
    Rules rules() const;

    uint64_t forwarded() const { return forwardedCount.load(); }
    uint64_t dropped() const { return droppedCount.load(); }

private:
    struct Pending {
        int64_t dueUs = 0;
        bool towardsB = true;
        std::vector<uint8_t> bytes;
    };

    void run();
    void receive(int fromSocket, bool towardsB);
    void flushDue();

    int socketA = -1;  // faces A; sends to A
    int socketB = -1;  // faces B; sends to B
    int wakePipe[2] = {-1, -1};
    uint16_t facingA = 0;
    uint16_t facingB = 0;
    uint16_t peerPortA = 0;
    uint16_t peerPortB = 0;
    std::thread thread;
    mutable std::mutex mutex;
    Rules current;
    std::mt19937 generator;
    std::deque<Pending> pending;  // ordered by due time
    std::atomic<uint64_t> forwardedCount{0};
    std::atomic<uint64_t> droppedCount{0};
};

} // namespace support
