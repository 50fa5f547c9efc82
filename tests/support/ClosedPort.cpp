/*
 * Binds TCP sockets to loopback ports the system picks; one function closes the socket and returns
 * its port, the other listens and hands it over open.
 */
#include "ClosedPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A TCP socket bound to a free loopback port, and the port; -1 on failure.
int bindLoopback(uint16_t* port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port field is still zero here, so bind picks a free port and getsockname reads back
    // which one.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

} // namespace

uint16_t closedLoopbackPort()
{
    uint16_t port = 0;
    const int fd = bindLoopback(&port);
    if (fd >= 0) close(fd);
    // Still 0 when no socket could be bound.
    return port;
}

int listenOnLoopback(uint16_t* port, int backlog)
{
    const int fd = bindLoopback(port);
    if (fd < 0) return -1;
    if (listen(fd, backlog) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}
