#include "match/NubiManager.h"
#include "match/ReplayPlayer.h"
#include "match/ReplayRecord.h"

#include "match/Input.h"
#include "match/MatchLinks.h"
#include "match/NetPlay.h"
#include "match/Player.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "rules/MatchServices.h"
#include "runtime/TaskBase.h"

#include <algorithm>

// How the cabinets of a network match stay together: a player runs only while it is not too
// far ahead of the confirmed frames of the other machines' humans (with hysteresis, so a
// player held back does not stutter on the edge), and the computer players are halted on a
// frame every cabinet agreed on.

namespace Nubi {

Manager::LeadLimits Manager::leadLimitsFor(int kind, bool computer)
{
    if (computer || kind == 1 || kind == 2) return {30, 22};
    return {200, 160};
}

bool Manager::checkLead(int slot, int j, uint32_t f, uint32_t confirmed, LeadLimits limits)
{
    if (slot < 0 || slot >= kMaxPlayers || j < 0 || j >= kMaxPlayers) return true;
    const uint8_t bit = static_cast<uint8_t>(1u << j);
    const uint64_t c = confirmed;
    if (!(leadMasks[slot] & bit)) {
        if (c + limits.hold < f) {
            leadMasks[slot] |= bit;
            return false;
        }
        return true;
    }
    if (c + limits.release < f) return false;
    leadMasks[slot] &= static_cast<uint8_t>(~bit);
    return true;
}

bool Manager::isAnyPlayerBehind(const Player::NubiPlayerBase* player) const
{
    if (!player) return false;
    for (const Player::NubiPlayerBase* other : matchPlayers)
        if (other && other != player && other->getConfirmedFrame() > player->getFrame()) return true;
    return false;
}

bool Manager::mayRunAsWaiting(const Player::NubiPlayerBase* player) const
{
    if (!player) return false;
    for (const Player::NubiPlayerBase* other : matchPlayers)
        if (other && other != player && other->getFrame() < player->getFrame()) return false;
    return true;
}

bool Manager::mayRunAsComputer(const Player::NubiPlayerBase* player)
{
    if (!mayRunAsWaiting(player)) return false;
    const int slot = player->getSlot();
    bool ok = true;
    for (int j = 0; j < kMaxPlayers; ++j) {
        const Player::NubiPlayerBase* other = matchPlayers[j];
        if (!other || j == slot || other->isComputer()) continue;
        ok = checkLead(slot, j, player->getFrame(), other->getConfirmedFrame(), leadLimitsFor(matchKind, true)) && ok;
    }
    return ok;
}

bool Manager::mayRunAsRemote(const Player::NubiPlayerBase* player) const
{
    if (!player) return false;
    const int slot = player->getSlot();
    if (getSyncPhase(slot) == 0) return true;
    if (NetPlay::Exchange* exchange = NetPlay::exchangeInstance()) return exchange->inputs().hasUnread(slot);
    const auto* wireless = dynamic_cast<const Input::Wireless*>(player->getInput());
    return wireless && wireless->hasPending();
}

bool Manager::mayRunAsLocal(const Player::NubiPlayerBase* player)
{
    if (!player) return false;
    const int slot = player->getSlot();
    if (getSyncPhase(slot) != 1) return true;
    bool ok = true;
    for (int j = 0; j < kMaxPlayers; ++j) {
        const Player::NubiPlayerBase* other = matchPlayers[j];
        if (!other || j == slot || other->isComputer()) continue;
        ok = checkLead(slot, j, player->getFrame(), other->getConfirmedFrame(), leadLimitsFor(matchKind, false)) && ok;
    }
    return ok;
}

void Manager::applyRunChecks()
{
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        Player::NubiPlayerBase* player = matchPlayers[slot];
        if (!player) continue;
        const bool remoteHuman = slot != localSlot && !player->isComputer();
        bool run = false;
        if (haltState < kHaltCatchingUp || haltState > kHaltAgreed || (syncPhases[slot] == 1 && remoteHuman) ||
            isAnyPlayerBehind(player)) {
            if (player->isComputer()) run = mayRunAsComputer(player);
            else if (syncPhases[slot] == 2) run = mayRunAsWaiting(player);
            else if (slot == localSlot) run = mayRunAsLocal(player);
            else run = mayRunAsRemote(player);
        }
        player->setStepEnabled(run);
    }
}

bool Manager::isInternetMatch()
{
    const NetworkManager* net = networkManager;
    return net && net->phase != NetworkManager::kPhaseIdle && net->connectionOpen == 1 &&
           net->connectionKind == NetworkManager::kConnectionInternet && net->matching &&
           net->matching->isNetworkMatchRunning() && !Replay::replayPlaying();
}

namespace {

BaseMatching* liveMatching() { return networkManager ? networkManager->matching : nullptr; }

void setOwnStatus(uint8_t status)
{
    if (BaseMatching* matching = liveMatching()) matching->setOwnHaltStatus(status);
}

bool inPlay(Player::NubiPlayerBase* p)
{
    if (!p || p->hasLost()) return false;
    const Field::NubiFieldBase* field = p->getField();
    return !(field && field->isOverRequested());
}

} // namespace

bool Manager::haltComputerPlayers(bool probe)
{
    if (isDecided()) return false;
    int humans = 0;
    // The strongest computer plays on when no human is left: the one set to its top level,
    // else the highest strength (the first in slot order on a tie).
    Player::NubiPlayerBase* strongest = nullptr;
    int strongestValue = -1;
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        Player::NubiPlayerBase* p = matchPlayers[slot];
        if (!inPlay(p)) continue;
        const MatchEntry& e = matchSettings.entries[slot];
        if (entryComputerNumber(e) == 0) {
            ++humans;
            continue;
        }
        const int value = (e.comFlags & kComStrongest) ? 16 : (e.comFlags & kComStrengthMask) >> kComStrengthShift;
        if (value > strongestValue) {
            strongest = p;
            strongestValue = value;
        }
    }
    const bool exchange = NetPlay::exchangeInstance() != nullptr;
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        Player::NubiPlayerBase* p = matchPlayers[slot];
        if (!inPlay(p) || entryComputerNumber(matchSettings.entries[slot]) == 0) continue;
        if (probe || humans > 1) return true;
        if (humans == 1 || p != strongest) {
            if (!exchange) haltFrame = p->getFrame();
            p->setHalted(true);
            p->requestFieldOver();
            halted = 1;
        }
    }
    // A recorded replay halts its computer players on the same frame when played back.
    if (!probe)
        if (Replay::Record* recorder = Replay::Record::instance()) recorder->setHaltFrame(haltFrame);
    return false;
}

bool Manager::mayRequestHalt()
{
    if (Replay::replayPlaying()) return false;
    if (isInternetMatch() && haltState != kHaltNone) return false;
    return haltComputerPlayers(true);
}

void Manager::requestHalt(bool on)
{
    const bool exchange = NetPlay::exchangeInstance() != nullptr;
    if (on) {
        if (haltState != kHaltNone) return;
        // Only computers still in play need halting: one that has lost or whose game is
        // decided plays no more frames to agree on.
        const bool computers = haltComputerPlayers(true);
        haltState = computers ? kHaltRequested : kHaltDone;
        if (!exchange) setOwnStatus(computers ? 0 : 255);
    } else if (haltState != kHaltDone) {
        haltState = kHaltNone;
        if (!exchange) setOwnStatus(0);
    }
}

bool Manager::netReceive()
{
    bool runs = isRunning() && taskPauseCounts[0][2] == 0;
    if (haltState == kHaltRequested) {
        const NetworkManager* net = networkManager;
        const BaseMatching* matching = liveMatching();
        if (!net || net->connectionOpen != 1 || (matching && matching->isGameLinkOpen()) || Replay::replayPlaying())
            haltState = kHaltCatchingUp;
        else
            runs = false;
    }
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        Player::NubiPlayerBase* p = matchPlayers[slot];
        if (!p || slot == localSlot) continue;
        if (auto* wireless = dynamic_cast<Input::Wireless*>(p->getInput())) wireless->receive();
    }
    for (Player::NubiPlayerBase* p : matchPlayers) {
        if (!p) continue;
        if (!isRunning()) p->setStepEnabled(true);
        else if (!runs) p->setStepEnabled(false);
    }
    return runs;
}

void Manager::netThrottle()
{
    if (!netReceive()) return;
    applyRunChecks();
    netHaltStep();
}

void Manager::netHaltStep()
{
    if (haltState == kHaltNone || haltState == kHaltDone) return;
    const BaseMatching* matching = liveMatching();
    if (!((matching && matching->isGameLinkOpen()) || Replay::replayPlaying())) return;

    bool caughtUp = true;
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        const Player::NubiPlayerBase* p = matchPlayers[slot];
        if (!p) continue;
        const auto* wireless = dynamic_cast<const Input::Wireless*>(p->getInput());
        if (!p->isComputer() && wireless && wireless->queuedCount() > 0) caughtUp = false;
        if (p->hasRemoteInputPending() || isAnyPlayerBehind(p)) caughtUp = false;
    }
    // The remote humans' status bytes: 255 from any of them ends the agreement at once.
    bool allNonzero = true;
    bool allAgreed = true;
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        const Player::NubiPlayerBase* p = matchPlayers[slot];
        if (!p || slot == localSlot || p->isComputer()) continue;
        const uint8_t status = matching ? matching->peerHaltStatus(slot) : 0;
        if (status == 255) {
            haltState = kHaltDone;
            return;
        }
        if (status == 0) allNonzero = false;
        if (status != 2) allAgreed = false;
    }
    switch (haltState) {
    case kHaltCatchingUp:
        if (caughtUp) {
            setOwnStatus(1);
            haltState = kHaltOffered;
        }
        break;
    case kHaltOffered:
        if (caughtUp && allNonzero) {
            setOwnStatus(2);
            haltState = kHaltAgreed;
        } else if (!caughtUp) {
            setOwnStatus(0);
            haltState = kHaltCatchingUp;
        }
        break;
    case kHaltAgreed:
        if (caughtUp && allAgreed) {
            haltAtAgreedFrame();
            setOwnStatus(0);
            haltState = kHaltDone;
        }
        break;
    default:
        setOwnStatus(0);
        haltState = kHaltCatchingUp;
        break;
    }
}

void Manager::netPlayHaltStep()
{
    NetPlay::Exchange* exchange = NetPlay::exchangeInstance();
    if (!exchange) return;
    if (haltState == kHaltRequested) {
        if (exchange->proposeHalt(haltFrame)) haltState = kHaltCatchingUp;
        return;
    }
    if (haltState != kHaltCatchingUp) return;
    uint32_t smallest = 0;
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        const Player::NubiPlayerBase* p = matchPlayers[slot];
        if (!p || p->isComputer()) continue;
        const uint32_t v = exchange->haltProposal(slot);
        if (v == 0) return;  // still waiting for this human's machine
        if (smallest == 0 || v < smallest) smallest = v;
    }
    if (smallest == 0) return;
    exchange->clearHaltProposals();
    haltFrame = smallest - 1;
    haltAtAgreedFrame();
    haltState = kHaltDone;
}

bool Manager::isDeclaredHere(int slot, const Player::NubiPlayerBase* player) const
{
    // A network match's replay declares the winner where the recording cabinet did.
    if (const Replay::Player* replay = Replay::replayPlayer; replay && replay->valid && player)
        if (const uint32_t frame = replay->declaredFrame(slot)) return player->getFrame() >= frame;
    NetPlay::Exchange* exchange = NetPlay::exchangeInstance();
    if (!exchange || !player || exchange->isSlotEmpty(slot) || exchange->isOwnedHere(slot)) return true;
    uint32_t frame = 0;
    return exchange->ownerEndFrame(slot, &frame) && player->getFrame() >= frame;
}

bool Manager::isTooFarAhead(const Player::NubiPlayerBase* player) const
{
    if (!player || player->getPhase() > 1 || player->hasLost()) return false;
    for (const Player::NubiPlayerBase* other : matchPlayers) {
        if (!other || other == player || other->getPhase() > 1 || other->hasLost()) continue;
        if (uint64_t{player->getFrame()} >= uint64_t{other->getFrame()} + NetPlay::leadLimit()) return true;
    }
    return false;
}

bool Manager::waitsForOwner(const Player::NubiPlayerBase* player, int slot)
{
    NetPlay::Exchange* exchange = NetPlay::exchangeInstance();
    if (!exchange || !player || exchange->isSlotEmpty(slot) || exchange->isOwnedHere(slot)) return false;
    // Once declared the winner or out, the copy follows its own phases on its owner's bytes
    // (a field that has lost only plays out its fall, which needs nothing from the owner, who
    // may already have left the game).
    if (player->getPhase() > 1 || player->hasLost()) return false;
    return player->getFrame() >= exchange->ownerFrame(slot);
}

void Manager::limitPeerInput(NetPlay::Exchange& exchange) const
{
    uint64_t ceiling = UINT32_MAX;
    bool bounded = false;
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        const Player::NubiPlayerBase* player = matchPlayers[slot];
        if (!player || !exchange.isOwnedHere(slot) || exchange.isSlotEmpty(slot) || player->getPhase() > 1 ||
            player->hasLost())
            continue;
        const uint64_t reach = uint64_t{player->getFrame()} + NetPlay::leadLimit();
        ceiling = bounded ? std::max(ceiling, reach) : reach;
        bounded = true;
    }
    exchange.setReceiveCeiling(static_cast<uint32_t>(std::min<uint64_t>(ceiling, UINT32_MAX)));
}

void Manager::stepPlayersWithExchange(int catchUpPasses)
{
    // The leader: the highest frame among the players still in play (a later slot wins a tie).
    uint32_t leader = 0;
    for (const Player::NubiPlayerBase* player : matchPlayers)
        if (player && !player->hasLost() && player->getFrame() >= leader) leader = player->getFrame();
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        Player::NubiPlayerBase* player = matchPlayers[slot];
        if (!player) continue;
        if (isTooFarAhead(player)) continue;
        if (waitsForOwner(player, slot)) {
            // It does not step, but its owner's end message (which says how far it is to
            // play) must still be taken.
            if (NetPlay::Exchange* exchange = NetPlay::exchangeInstance()) exchange->processPlayerMessages(slot);
            continue;
        }
        stepOnePlayer(player, slot, nullptr);
        if (!player->hasLost() && player->getFrame() >= leader) leader = player->getFrame();
    }
    // A remote player that fell behind (its owner's inputs came late) catches up a few steps a
    // tick, up to the leader.
    for (int pass = 1; pass < catchUpPasses; ++pass) {
        for (int slot = 0; slot < kMaxPlayers; ++slot) {
            Player::NubiPlayerBase* player = matchPlayers[slot];
            if (!player || slot == localSlot || player->getFrame() >= leader || waitsForOwner(player, slot) ||
                isTooFarAhead(player))
                continue;
            stepOnePlayer(player, slot, nullptr);
        }
    }
    // After the steps: the frames this cabinet reports to its peers from now on.
    if (NetPlay::Exchange* exchange = NetPlay::exchangeInstance()) limitPeerInput(*exchange);
}

} // namespace Nubi
