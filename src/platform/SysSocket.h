#pragma once

// IPv4 datagram sockets and the system resolver behind a flat interface, for the online
// link. Socket handles are plain ints (-1 while closed); addresses are raw socket-address
// bytes of at most kSysSockAddrBytes. Failures leave the system's error code readable
// through sysSocketLastError.

#include <cstdint>
#include <vector>

constexpr uint32_t kSysSockAddrBytes = 128;
// The address family values the socket layer takes.
uint16_t sysSocketFamilyInet();
uint16_t sysSocketFamilyInet6();

// [SECTION] Sockets

// The error code of the last failed socket call on this thread.
uint32_t sysSocketLastError();

// A new IPv4 datagram socket, or -1.
int sysUdpSocketCreate();
// Two connected local datagram sockets (reliable and in order); false when none can be made.
bool sysDatagramPairCreate(int out[2]);
// A socket of the given family, type and protocol (as a resolver result names them), or -1.
int sysSocketCreate(int family, int type, int protocol);
bool sysSocketSetReuseAddress(int socket);
bool sysSocketSetSendTimeoutMs(int socket, int32_t ms);
bool sysSocketSetReceiveTimeoutMs(int socket, int32_t ms);
// Sends and receives that cannot go on at once fail instead of waiting.
bool sysSocketSetNonBlocking(int socket);
// Ask for a receive buffer of `bytes` (the system may cap it); false when refused.
bool sysSocketSetReceiveBufferBytes(int socket, int32_t bytes);
bool sysSocketBind(int socket, const void* address, uint32_t length);
// For a datagram socket this sends nothing; it fails only when there is no route.
bool sysSocketConnect(int socket, const void* address, uint32_t length);
// The socket's own address; `length` is the room on the way in and the size on the way out.
bool sysSocketLocalAddress(int socket, void* address, uint32_t* length);
// Bytes sent, or -1.
int64_t sysSocketSendTo(int socket, const void* data, uint32_t length, const void* address,
                        uint32_t addressLength);
// Bytes of one datagram (cut to `length`), or -1. `addressLength` is the room on the way in.
int64_t sysSocketReceiveFrom(int socket, void* data, uint32_t length, void* address,
                             uint32_t* addressLength);
// Whether a datagram waits, waiting at most `us` microseconds.
bool sysSocketWaitReadable(int socket, uint32_t us);
void sysSocketShutdown(int socket);
void sysSocketClose(int socket);

// [SECTION] Test hooks

// Hold every datagram this process sends through sysSocketSendTo for `ms` milliseconds before
// it leaves, in the order sent, as a long line would (0 sends at once again). The send itself
// answers at once with the full length; a datagram the socket refuses when it is due is lost,
// as on a line. For tests that put cabinets of one machine at a distance.
void sysSocketTestDelayDatagrams(uint32_t ms);

// [SECTION] Resolver

struct SysResolvedAddress {
    int family = 0;
    int type = 0;
    int protocol = 0;
    uint32_t length = 0;
    uint8_t bytes[kSysSockAddrBytes] = {};
};

struct SysResolveHints {
    bool ipv4Only = true;
    bool datagram = true;
    bool numericHost = false;     // no name lookup
    bool numericService = false;  // the port must be a number
    bool addressConfig = false;   // only families configured on this machine
};

constexpr int kSysResolveOk = 0;
constexpr int kSysResolveNoMemory = -1;
constexpr int kSysResolveFailed = -2;

// Resolve host and port into every matching address, in the resolver's order.
int sysResolve(const char* host, const char* port, const SysResolveHints& hints,
               std::vector<SysResolvedAddress>& out);
