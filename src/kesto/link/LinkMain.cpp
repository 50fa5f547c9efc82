/*
 * Forwards the game's calls to the implementation, which it owns from construction to destruction.
 * The yes/no queries here read single bytes of a status snapshot that the link's thread refreshes
 * after its turns, so an answer can lag behind the live state by a turn.
 */
#include "kesto/link/LinkMain.h"

#include "kesto/link/LinkMainImpl.h"

namespace ux::kesto {

LinkMain::LinkMain() : impl(new ImplLink(KestoSettings{})) {}

LinkMain::LinkMain(const KestoSettings& settings) : impl(new ImplLink(settings)) {}

LinkMain::~LinkMain() { delete impl; }

int LinkMain::setup(const LinkSetupConfig& config, const LinkReceiveHandler& handler) { return impl->setup(config, handler); }

// start, end, sendPacket, getReceivePacketSize, receivePacket and getPlayerState are in
// LinkMainImpl.cpp, beside the state they read.

bool LinkMain::isServerAvailable() { return impl->snapshotByte(kStatusServerAvailable) != 0; }

bool LinkMain::isConnected() { return impl->snapshotByte(kStatusConnected) != 0; }

bool LinkMain::isHost() { return impl->snapshotByte(kStatusHost) != 0; }

bool LinkMain::isEnded() { return impl->snapshotByte(kStatusEnded) != 0; }

bool LinkMain::isMatched() { return impl->snapshotByte(kStatusMatched) != 0; }

} // namespace ux::kesto
