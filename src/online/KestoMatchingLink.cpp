/*
 * Forwards each matching-link call to the link client with its arguments unchanged and hands the
 * client's answer straight back. Nothing is cached, checked or translated on the way, so return
 * codes, player states and packet sizes keep the meaning the client gives them.
 */
#include "online/KestoMatchingLink.h"

#include "kesto/link/LinkMain.h"

// Asked anew on each call, so an answer is only as current as that call.
bool KestoMatchingLink::isConnected() const { return link.isConnected(); }
bool KestoMatchingLink::isServerAvailable() const { return link.isServerAvailable(); }
bool KestoMatchingLink::isEnded() const { return link.isEnded(); }
bool KestoMatchingLink::isMatched() const { return link.isMatched(); }
bool KestoMatchingLink::isHost() const { return link.isHost(); }
uint8_t KestoMatchingLink::getPlayerState(uint32_t peer) const { return link.getPlayerState(peer); }
int KestoMatchingLink::start(const ux::kesto::LinkStartConfig& config) { return link.start(config); }
int KestoMatchingLink::end() { return link.end(); }
int KestoMatchingLink::sendPacket(uint32_t peer, const void* data, uint64_t size) { return link.sendPacket(peer, data, size); }
uint64_t KestoMatchingLink::getReceivePacketSize(uint32_t peer) { return link.getReceivePacketSize(peer); }
int KestoMatchingLink::receivePacket(uint32_t peer, void* buffer, uint64_t size) { return link.receivePacket(peer, buffer, size); }
