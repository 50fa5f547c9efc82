#include "match/NubiManager.h"

#include "match/Input.h"
#include "match/NetPlay.h"
#include "match/Player.h"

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
        if (haltState < 2 || haltState > 4 || (syncPhases[slot] == 1 && remoteHuman) || isAnyPlayerBehind(player)) {
            if (player->isComputer()) run = mayRunAsComputer(player);
            else if (syncPhases[slot] == 2) run = mayRunAsWaiting(player);
            else if (slot == localSlot) run = mayRunAsLocal(player);
            else run = mayRunAsRemote(player);
        }
        player->setStepEnabled(run);
    }
}

void Manager::requestHalt(bool on)
{
    if (on) {
        if (haltState != 0) return;
        bool computers = false;
        for (const Player::NubiPlayerBase* p : matchPlayers)
            if (p && p->isComputer() && !p->isHalted()) computers = true;
        haltState = computers ? 1 : 5;
    } else if (haltState != 5) {
        haltState = 0;
    }
}

void Manager::netPlayHaltStep()
{
    NetPlay::Exchange* exchange = NetPlay::exchangeInstance();
    if (!exchange) return;
    if (haltState == 1) {
        if (exchange->proposeHalt(haltFrame)) haltState = 2;
        return;
    }
    if (haltState != 2) return;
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
    haltState = 5;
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
        stepOnePlayer(player, slot, nullptr);
        if (!player->hasLost() && player->getFrame() >= leader) leader = player->getFrame();
    }
    // A remote player that fell behind (its owner's inputs came late) catches up a few steps a
    // tick, up to the leader.
    for (int pass = 1; pass < catchUpPasses; ++pass) {
        for (int slot = 0; slot < kMaxPlayers; ++slot) {
            Player::NubiPlayerBase* player = matchPlayers[slot];
            if (!player || slot == localSlot || player->getFrame() >= leader) continue;
            stepOnePlayer(player, slot, nullptr);
        }
    }
}

} // namespace Nubi
