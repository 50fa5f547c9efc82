#pragma once

// The link's one UDP socket, shared by the send queue (sends from the state-machine thread)
// and the receive thread.

#include "kesto/util/Base.h"

#include <atomic>
#include <cstdint>

namespace ux::kesto {

struct UdpPortConfig {
    uint16_t family = 0;
    bool reuseAddress = false;
    int32_t receiveTimeoutMs = 0;
    int32_t sendTimeoutMs = 0;
    // The socket's receive buffer; 0 keeps the system's default.
    int32_t receiveBufferBytes = 0;
    uint8_t address[128] = {};  // the local address to bind
    int32_t addressLength = 0;
};

class Udp : public util::Base {
public:
    Udp() = default;
    ~Udp() override;
    Udp(const Udp&) = delete;
    Udp& operator=(const Udp&) = delete;

    // 0; -2 invalid configuration; -4 a socket call failed (the socket stays closed);
    // -5 already open.
    int open(const UdpPortConfig& config);
    // One datagram: `size` is the room on the way in and the byte count on the way out,
    // `addressLength` likewise for the sender's address. 0; -2 null argument; -3 bad size;
    // -4 receive error; -6 not open.
    int recv(uint8_t* buffer, int32_t* size, uint8_t* address, int32_t* addressLength);
    // One datagram: 0; -2 null argument; -3 bad size; -4 send error or short send; -6 not open.
    int send(const uint8_t* data, int32_t length, const uint8_t* address, int32_t addressLength);
    // Whether a datagram waits, waiting at most `us` microseconds; false while closed.
    bool waitReadable(uint32_t us);
    int close();

    bool isOpen() const { return handle.load() >= 0; }
    // The bound local port (host order), 0 while closed.
    uint16_t localPort() const;

private:
    int validatePortConfig(const UdpPortConfig& config);
    int createSocket();
    int bindAddress(int socket, const UdpPortConfig& config);
    int setTimeout(int socket, const UdpPortConfig& config);

    std::atomic<int> handle{-1};
};

} // namespace ux::kesto
