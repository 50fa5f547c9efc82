#include "kesto/link/LinkMain.h"

#include "kesto/link/LinkMainImpl.h"

namespace ux::kesto {

LinkMain::LinkMain() : impl(new ImplLink(KestoSettings{})) {}

LinkMain::LinkMain(const KestoSettings& settings) : impl(new ImplLink(settings)) {}

LinkMain::~LinkMain() { delete impl; }

int LinkMain::setup(const LinkSetupConfig& config, const LinkReceiveHandler& handler) { return impl->setup(config, handler); }

int LinkMain::start(const LinkStartConfig& config) { return impl->start(config); }

int LinkMain::end() { return impl->end(); }

int LinkMain::sendPacket(uint32_t peer, const void* data, uint64_t size) { return impl->sendPacket(peer, data, size); }

uint64_t LinkMain::getReceivePacketSize(uint32_t peer) { return impl->getReceivePacketSize(peer); }

int LinkMain::receivePacket(uint32_t peer, void* buffer, uint64_t size) { return impl->receivePacket(peer, buffer, size); }

bool LinkMain::isServerAvailable() { return impl->isServerAvailable(); }

bool LinkMain::isConnected() { return impl->isConnected(); }

uint8_t LinkMain::getPlayerState(uint32_t peer) { return impl->getPlayerState(peer); }

bool LinkMain::isHost() { return impl->isHost(); }

bool LinkMain::isEnded() { return impl->isEnded(); }

bool LinkMain::isMatched() { return impl->isMatched(); }

} // namespace ux::kesto
