#pragma once

// Starts Debian's coturn relay (`turnserver`) on loopback for the link tests: its own UDP
// ports (never 3478 nor the link's 40900-40909) on 127.0.0.1 and 127.0.0.2, so that the
// second address is the RFC 5780 OTHER-ADDRESS; long-term credentials with a fixed user and
// realm; loopback peers allowed; no TLS, no CLI; a log in a temporary folder. Stopped by its
// process id.

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace support {

class TurnServerFixture {
public:
    static constexpr const char* kUser = "kesto";
    static constexpr const char* kPassword = "link-test-pass";
    static constexpr const char* kRealm = "tumbalo.test";

    TurnServerFixture() = default;
    ~TurnServerFixture();
    TurnServerFixture(const TurnServerFixture&) = delete;
    TurnServerFixture& operator=(const TurnServerFixture&) = delete;

    // Start the server and wait until it answers a Binding request. False with the reason
    // in failure() when turnserver is missing or does not come up.
    bool start();
    void stop();

    bool running() const { return pid > 0; }
    // The server's process id (-1 when not running).
    pid_t processId() const { return pid; }
    // The listening port; the alternate port (for CHANGE-REQUEST) is one above.
    uint16_t port() const { return listeningPort; }
    const std::string& failure() const { return reason; }
    // The server's log so far (for test failure messages).
    std::string logText() const;

private:
    bool answersBinding() const;

    pid_t pid = -1;
    uint16_t listeningPort = 0;
    std::string folder;
    std::string reason;
};

} // namespace support
