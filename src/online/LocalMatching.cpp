#include "online/LocalMatching.h"

#include "platform/SysSocket.h"

#include <cstring>

LocalMatching::LocalMatching(int linkSocket, int ownSlot, int peerSlot, int hostSlotValue)
    : socket(linkSocket), own(ownSlot), peer(peerSlot), host(hostSlotValue)
{
}

bool LocalMatching::sendBlock(uint8_t path, const uint8_t* message, size_t length)
{
    if (!linkOpen || socket < 0 || !message || length == 0 || length > kMaxMessage) return false;
    uint8_t block[kHeaderSize + kMaxMessage];
    block[0] = path;
    block[1] = 0;
    block[2] = 0;
    block[3] = static_cast<uint8_t>(length);
    block[4] = static_cast<uint8_t>(length >> 8);
    std::memcpy(block + kHeaderSize, message, length);
    const uint32_t total = static_cast<uint32_t>(kHeaderSize + length);
    return sysSocketSendTo(socket, block, total, nullptr, 0) == static_cast<int64_t>(total);
}

bool LocalMatching::sendToPeer(int destination, const uint8_t* message, size_t length)
{
    return destination == peer && sendBlock(0, message, length);
}

bool LocalMatching::sendToAll(const uint8_t* message, size_t length) { return sendBlock(0, message, length); }

bool LocalMatching::sendGamePacket(int destination, const uint8_t* message, size_t length)
{
    return destination == peer && sendBlock(1, message, length);
}

void LocalMatching::setReceiveCallback(ReceiveCallback fn, void* user)
{
    callback = fn;
    callbackUser = fn ? user : nullptr;
}

void LocalMatching::update()
{
    if (socket < 0) return;
    uint8_t block[512];
    uint8_t address[kSysSockAddrBytes];
    while (sysSocketWaitReadable(socket, 0)) {
        uint32_t addressLength = sizeof address;
        const int64_t got = sysSocketReceiveFrom(socket, block, sizeof block, address, &addressLength);
        if (got < 0) return;
        const size_t n = static_cast<size_t>(got);
        const size_t length = n >= kHeaderSize ? static_cast<size_t>(block[3] | (block[4] << 8)) : 0;
        if (n < kHeaderSize || block[0] > 1 || block[1] != 0 || block[2] != 0 || length != n - kHeaderSize ||
            length == 0 || length > kMaxMessage) {
            ++dropped;
            continue;
        }
        ++received;
        if (callback) callback(peer, block + kHeaderSize, length, callbackUser);
    }
}
