/*
 * Owns one UDP socket whose descriptor lives in an atomic, where a negative value means closed.
 * Opening checks the configuration, creates, binds and sets up the socket, and only then stores
 * the descriptor for the other methods to use. Sending, receiving, waiting and the port query each
 * load the descriptor once and work with that value. Closing swaps in -1, after which these calls
 * report the socket as not open and it can be opened again.
 */
#include "kesto/link/Udp.h"

#include "kesto/link/LinkClock.h"
#include "platform/ByteReader.h"
#include "platform/SysSocket.h"

namespace ux::kesto {

// The exchange takes the descriptor and marks the object closed in one step, so after an earlier
// close() this finds -1 and does nothing.
Udp::~Udp()
{
    const int socket = handle.exchange(-1);
    if (socket >= 0) {
        sysSocketShutdown(socket);
        sysSocketClose(socket);
    }
}

// Runs before any socket exists, so a refused configuration leaves nothing to undo.
int Udp::validatePortConfig(const UdpPortConfig& config)
{
    static const char* const kName = "ux::kesto::Udp::validatePortConfig";
    if (config.family != sysSocketFamilyInet()) {
        KESTO_REPORT_AT(kName, 305, "Error: Unsupported address family. %u.\n", unsigned(config.family));
        return -2;
    }
    if (config.sendTimeoutMs < 0 || config.receiveTimeoutMs < 0) {
        KESTO_REPORT_AT(kName, 311, "Error: Invalid timeout.\n");
        return -2;
    }
    // The length must fit the 128-byte address field: 1 to 128 pass, while 0 and 129 are refused.
    if (config.addressLength <= 0 || config.addressLength > int32_t(sizeof config.address)) {
        KESTO_REPORT_AT(kName, 316, "Error: Address length is too small.\n");
        return -2;
    }
    return 0;
}

int Udp::createSocket()
{
    const int socket = sysUdpSocketCreate();
    if (socket < 0)
        KESTO_REPORT_AT("ux::kesto::Udp::createSocket", 328, "Error: socket(). ErrorCode %u.\n", sysSocketLastError());
    return socket;
}

// Address reuse has to be set before the bind, because it has no effect on a bind already made.
// The socket stays the caller's to close on failure.
int Udp::bindAddress(int socket, const UdpPortConfig& config)
{
    static const char* const kName = "ux::kesto::Udp::bindAddress";
    if (config.reuseAddress && !sysSocketSetReuseAddress(socket)) {
        KESTO_REPORT_AT(kName, 343, "Error: setsockopt(). ErrorCode %u.\n", sysSocketLastError());
        return -4;
    }
    if (!sysSocketBind(socket, config.address, uint32_t(config.addressLength))) {
        KESTO_REPORT_AT(kName, 355, "Error: bind(). ErrorCode %u.\n", sysSocketLastError());
        return -4;
    }
    return 0;
}

int Udp::setTimeout(int socket, const UdpPortConfig& config)
{
    static const char* const kName = "ux::kesto::Udp::setTimeout";
    if (!sysSocketSetSendTimeoutMs(socket, config.sendTimeoutMs)) {
        KESTO_REPORT_AT(kName, 372, "Error: setsockopt(). ErrorCode %u.\n", sysSocketLastError());
        return -4;
    }
    if (!sysSocketSetReceiveTimeoutMs(socket, config.receiveTimeoutMs)) {
        KESTO_REPORT_AT(kName, 383, "Error: setsockopt(). ErrorCode %u.\n", sysSocketLastError());
        return -4;
    }
    // Not fatal: the default buffer still works, it only overflows sooner in a burst.
    if (config.receiveBufferBytes > 0 && !sysSocketSetReceiveBufferBytes(socket, config.receiveBufferBytes))
        KESTO_REPORT_AT(kName, 388, "Error: setsockopt(). ErrorCode %u.\n", sysSocketLastError());
    return 0;
}

int Udp::open(const UdpPortConfig& config)
{
    // A second open leaves the running socket untouched; close() has to come first.
    if (handle.load() >= 0) {
        KESTO_REPORT_AT("ux::kesto::Udp::open", 61, "Error: Already opened.\n");
        return -5;
    }
    if (validatePortConfig(config) != 0)
        return -2;
    const int socket = createSocket();
    if (socket < 0)
        return -4;
    // Until the descriptor is stored, this local variable is its only holder, so a failure here
    // must close it or it would leak.
    if (bindAddress(socket, config) != 0 || setTimeout(socket, config) != 0) {
        sysSocketClose(socket);
        return -4;
    }
    // Stored last, so a thread that sees an open handle also gets a socket already bound and with
    // its timeouts set.
    handle.store(socket);
    return 0;
}

int Udp::recv(uint8_t* buffer, int32_t* size, uint8_t* address, int32_t* addressLength)
{
    static const char* const kName = "ux::kesto::Udp::recv";
    const int socket = handle.load();
    if (socket < 0) {
        KESTO_REPORT_AT(kName, 189, "Error: Not opened.\n");
        return -6;
    }
    if (!buffer || !size || !address || !addressLength) {
        KESTO_REPORT_AT(kName, 194, "Error: Invalid argument.\n");
        return -2;
    }
    if (*size <= 0 || *addressLength <= 0) {
        KESTO_REPORT_AT(kName, 199, "Error: Invalid data size.\n");
        return -3;
    }
    // The length goes in as the room for the sender's address and comes back as the length
    // written. On an error return neither of the caller's two sizes is changed.
    uint32_t senderLength = uint32_t(*addressLength);
    const int64_t got = sysSocketReceiveFrom(socket, buffer, uint32_t(*size), address, &senderLength);
    // Only a negative count is an error; a count of 0 is passed on as success with a size of 0.
    if (got < 0) {
        KESTO_REPORT_AT(kName, 206, "Error: recvfrom(). ErrorCode %u.\n", sysSocketLastError());
        return -4;
    }
    *size = int32_t(got);
    *addressLength = int32_t(senderLength);
    return 0;
}

int Udp::send(const uint8_t* data, int32_t length, const uint8_t* address, int32_t addressLength)
{
    static const char* const kName = "ux::kesto::Udp::send";
    const int socket = handle.load();
    if (socket < 0) {
        KESTO_REPORT_AT(kName, 138, "Error: Not opened.\n");
        return -6;
    }
    if (!data || !address) {
        KESTO_REPORT_AT(kName, 143, "Error: Invalid argument.\n");
        return -2;
    }
    // Empty datagrams are refused here, although recv can report one.
    if (length < 1 || addressLength < 1) {
        KESTO_REPORT_AT(kName, 148, "Error: Invalid data size.\n");
        return -3;
    }
    const int64_t sent = sysSocketSendTo(socket, data, uint32_t(length), address, uint32_t(addressLength));
    if (sent < 0) {
        KESTO_REPORT_AT(kName, 155, "Error: sendto(). ErrorCode %u.\n", sysSocketLastError());
        return -4;
    }
    // The rest of a datagram cannot follow in a second call, since that would be a separate
    // datagram, so a short count is a failure.
    if (sent < length) {
        KESTO_REPORT_AT(kName, 159, "Error: sendto(). send size %d.\n", int(sent));
        return -4;
    }
    return 0;
}

// False covers both a closed socket and a wait that ended with nothing to read, so a caller that
// must tell them apart asks isOpen().
bool Udp::waitReadable(uint32_t us)
{
    const int socket = handle.load();
    return socket >= 0 && sysSocketWaitReadable(socket, us);
}

int Udp::close()
{
    const int socket = handle.exchange(-1);
    if (socket >= 0)
        sysSocketClose(socket);
    return 0;
}

uint16_t Udp::localPort() const
{
    const int socket = handle.load();
    if (socket < 0)
        return 0;
    uint8_t address[128] = {};
    uint32_t length = sizeof address;
    if (!sysSocketLocalAddress(socket, address, &length) || length < 4)
        return 0;
    // In an IPv4 socket address the port sits at offset 2 in network byte order, hence the minimum
    // length of 4 above. Bytes 0x1F 0x90 there read as 0x1F90, which is 8080.
    ByteReader port(address, length, ByteReader::Order::Big);
    port.seek(2);
    return port.u16();
}

} // namespace ux::kesto
