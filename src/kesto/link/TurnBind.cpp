/*
 * Walks through the copied peers and asks the TURN client for one channel bind at a time: setup
 * arms the run, then execute starts a bind, polls the running one or passes over a peer.
 */
#include "kesto/link/TurnBind.h"

#include "kesto/link/LinkClock.h"

namespace ux::kesto {

void TurnBind::setup(const std::shared_ptr<TurnPacketProcessor>& client, const PeerRecord (&records)[kMaxPeers],
                     uint64_t count)
{
    turn = client;
    for (uint32_t i = 0; i < kMaxPeers; ++i)
        peers[i] = records[i];
    peerCount = count < kMaxPeers ? count : kMaxPeers;
    busy = false;
    done = false;
    candidateIndex = 1;
    peerIndex = 0;
    armed = true;
}

void TurnBind::advance()
{
    peerIndex += 1;
    candidateIndex = 1;
    if (peerIndex >= peerCount)
        done = true;
}

void TurnBind::execute()
{
    if (!armed) {
        KESTO_REPORT_AT("ux::kesto::TurnBind::execute", 37, "ERROR: not set data for bind\n");
        return;
    }
    if (done)
        return;
    if (peerIndex >= peerCount) {
        done = true;
        return;
    }
    if (busy) {
        if (turn)
            turn->update();
        bool ok = false;
        if (!turn || !turn->getChannelBindResult(ok))
            return;
        busy = false;
        // A failed bind moves on to the next peer like a successful one; ok is not looked at.
        advance();
        return;
    }
    const PeerRecord& peer = peers[peerIndex];
    // Candidate 1 is the one used, and a peer without it is passed over in this step. An id of 3
    // asks for channel 0x4003.
    if (peer.candidates.size() > size_t(candidateIndex)) {
        const PeerCandidate& candidate = peer.candidates[size_t(candidateIndex)];
        const bool started =
            turn && candidate.address &&
            turn->requestChannelBind(candidate.address->getHostText(), candidate.address->getPortText(),
                                     uint16_t(candidate.id | 0x4000));
        if (started) {
            busy = true;
            return;
        }
    }
    advance();
}

} // namespace ux::kesto
