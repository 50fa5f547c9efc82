/*
 * Builds the pair in one pass: two loopback sockets are bound first, the proxy is started on the
 * ports they were given, and each socket is then connected to the proxy port that faces it.
 */
#include "ProxiedUdpPair.h"

#include "platform/SysSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace support {

namespace {


// A socket bound to a free loopback port, or -1.
int boundLoopbackSocket(uint16_t* port)
{
    const int fd = sysUdpSocketCreate();
    if (fd < 0) return -1;
    sockaddr_in address = loopbackAddress(0);
    uint32_t length = sizeof address;
    if (!sysSocketBind(fd, &address, sizeof address) || !sysSocketLocalAddress(fd, &address, &length)) {
        sysSocketClose(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

bool connectTo(int fd, uint16_t port)
{
    const sockaddr_in address = loopbackAddress(port);
    return sysSocketConnect(fd, &address, sizeof address);
}

} // namespace

ProxiedUdpPair::ProxiedUdpPair(uint32_t proxySeed) : proxy(proxySeed)
{
    fdA = boundLoopbackSocket(&portA);
    fdB = boundLoopbackSocket(&portB);
    // The chain stops at its first failure, so the proxy is not started unless both sockets are
    // bound, and its facing ports are read only once it has started.
    ok = fdA >= 0 && fdB >= 0 && proxy.start(portA, portB) && connectTo(fdA, proxy.portFacingA()) &&
         connectTo(fdB, proxy.portFacingB());
}

ProxiedUdpPair::~ProxiedUdpPair()
{
    proxy.stop();
    if (fdA >= 0) sysSocketClose(fdA);
    if (fdB >= 0) sysSocketClose(fdB);
}

} // namespace support
