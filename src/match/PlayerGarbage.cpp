/*
 * Reports how much garbage waits in a player's gauges, spends it through offsets and drops, and
 * holds or releases the shares of each sender. A sender's slot is the source index in the
 * receiver's gauges, so hold calls reach into the target player and pass this player's own slot.
 * Offsets leave marks in offsetFlags, which afterOffset turns into callbacks to the senders and
 * then wipes. The attack masks at the end keep one bit per target slot.
 */
#include "match/Player.h"

#include "match/NubiManager.h"
#include "rules/FieldTasks.h"
#include "rules/GarbageShare.h"
#include "rules/MatchServices.h"
#include "rules/OjamaGauge.h"
#include "rules/VoiceGate.h"

namespace Nubi::Player {

namespace {

int matchPlayerCount()
{
    const int n = managerInstance ? managerInstance->getPlayerCount() : 4;
    // A count of zero or above kMaxSlots becomes kMaxSlots, so per-slot loops stay inside their
    // arrays and the modulo in offsetFromSources never divides by zero.
    return n > 0 && n <= NubiPlayerBase::kMaxSlots ? n : NubiPlayerBase::kMaxSlots;
}

bool validSlot(int s) { return s >= 0 && s < NubiPlayerBase::kMaxSlots; }

} // namespace

// ---------------------------------------------------------------------------------------
// Gauge queries
// ---------------------------------------------------------------------------------------

uint32_t NubiPlayerBase::pendingFrom(int source, int gauge)
{
    // A gauge index of zero or more reads that gauge alone, and a missing gauge counts as 0. A
    // negative index sums over all gauges.
    if (gauge >= 0) {
        OjamaGauge::NubiOjamaGaugeBase* g = getGauge(gauge);
        return g ? g->sourceAll(source) : 0;
    }
    uint32_t sum = 0;
    for (OjamaGauge::NubiOjamaGaugeBase* g : gauges)
        if (g) sum = g->add(sum, g->sourceAll(source));
    return sum;
}

uint32_t NubiPlayerBase::pendingTotal()
{
    uint32_t sum = 0;
    for (OjamaGauge::NubiOjamaGaugeBase* g : gauges)
        if (g) sum = g->add(sum, g->allSources());
    return sum;
}

uint32_t NubiPlayerBase::activeFallingFrom(int source)
{
    OjamaGauge::NubiOjamaGaugeBase* g = getGauge(activeGauge);
    return g ? g->sourceFalling(source) : 0;
}

uint32_t NubiPlayerBase::activeFallingTotal()
{
    OjamaGauge::NubiOjamaGaugeBase* g = getGauge(activeGauge);
    return g ? g->allFalling() : 0;
}

uint32_t NubiPlayerBase::fallingTotal()
{
    uint32_t sum = 0;
    for (OjamaGauge::NubiOjamaGaugeBase* g : gauges)
        if (g) sum = g->add(sum, g->allFalling());
    return sum;
}

void NubiPlayerBase::recountGauges(int source)
{
    // The second argument differs per gauge: with activeGauge 0 both get false, with 1 both get
    // true, and with 2 gauge 0 gets true and gauge 1 false.
    if (gauges[0]) gauges[0]->recount(source, activeGauge != 0);
    if (gauges[1]) gauges[1]->recount(source, activeGauge == 1);
}

void NubiPlayerBase::clearGauges()
{
    for (OjamaGauge::NubiOjamaGaugeBase* g : gauges) {
        if (!g) continue;
        g->clear();
        // The recount follows the clear so that it works on the emptied gauge; -1 stands in place
        // of a single source slot.
        g->recount(-1, false);
    }
}

// ---------------------------------------------------------------------------------------
// Offsets and drops
// ---------------------------------------------------------------------------------------

uint32_t NubiPlayerBase::offsetPending(uint32_t power)
{
    return OjamaGauge::offsetSpread(gauges, activeGauge, matchPlayerCount(), rotatingStart, offsetFlags, power);
}

uint32_t NubiPlayerBase::takeFalling(uint32_t amount, uint8_t* perSlot)
{
    // The split is collected locally so callers may pass null for perSlot. A caller's array needs
    // kMaxSlots entries, since all of them are overwritten, with 0 for slots that gave nothing.
    uint8_t out[kMaxSlots] = {};
    const uint32_t taken =
        OjamaGauge::takeFallingSpread(getGauge(activeGauge), matchPlayerCount(), rotatingStart, out, amount);
    if (perSlot)
        for (int i = 0; i < kMaxSlots; ++i) perSlot[i] = out[i];
    return taken;
}

// Takes a given amount from each source of the active gauge. perSlot must hold an entry for each
// match player, and the result is the sum of the requested amounts, whatever offsetKeepCredit
// returns.
uint32_t NubiPlayerBase::offsetFromSources(const uint32_t* perSlot)
{
    OjamaGauge::NubiOjamaGaugeBase* g = getGauge(activeGauge);
    if (!g || !perSlot) return 0;
    const int n = matchPlayerCount();
    uint32_t sum = 0;
    for (int s = 0; s < n; ++s) {
        g->offsetKeepCredit(s, perSlot[s]);
        sum = g->add(sum, perSlot[s]);
    }
    if (sum != 0) {
        // The start slot moves on only when something was requested, and wraps: with four players,
        // 3 is followed by 0.
        rotatingStart = static_cast<uint8_t>((rotatingStart + 1) % n);
        g->recount(-1, true);
    }
    return sum;
}

void NubiPlayerBase::afterOffset()
{
    for (int s = 0; s < kMaxSlots; ++s) {
        if (!offsetFlags[s]) continue;
        NubiPlayerBase* sender = playerAt(s);
        if (sender && !sender->hasLost()) sender->onOffsetBy(this);
    }
    // Flags are wiped after the whole loop, including those of senders that have lost or left, so
    // no mark carries over to the next offset.
    for (uint8_t& flag : offsetFlags) flag = 0;
}

// ---------------------------------------------------------------------------------------
// Holding and releasing
// ---------------------------------------------------------------------------------------

void NubiPlayerBase::setSourceBlocked(int s, bool on)
{
    if (validSlot(s)) blockedSources[s] = on ? 1 : 0;
}

bool NubiPlayerBase::isSourceBlocked(int s) const { return validSlot(s) && blockedSources[s] != 0; }

void NubiPlayerBase::holdAt(int s)
{
    // The hold is set in the target's gauges under this player's slot; an absent target is
    // skipped.
    if (NubiPlayerBase* target = playerAt(s)) target->setSourceHold(slot, true);
}

void NubiPlayerBase::releaseAt(int s)
{
    if (NubiPlayerBase* target = playerAt(s)) target->setSourceHold(slot, false);
}

void NubiPlayerBase::releaseAll()
{
    // Blocked slots keep their hold here, while a direct releaseAt does not look at the block.
    for (int s = 0; s < kMaxSlots; ++s)
        if (!blockedSources[s]) releaseAt(s);
}

void NubiPlayerBase::setSourceHold(int source, bool on)
{
    // Every gauge gets the hold, not just the active one, so it still applies after activeGauge
    // changes.
    for (OjamaGauge::NubiOjamaGaugeBase* g : gauges)
        if (g) g->setHold(source, on);
}

void NubiPlayerBase::setSourceDelayBase(int source, uint32_t frame)
{
    for (OjamaGauge::NubiOjamaGaugeBase* g : gauges)
        if (g) g->setDelayBase(source, frame);
}

void NubiPlayerBase::endChainFor(int s, uint32_t frame)
{
    NubiPlayerBase* target = playerAt(s);
    // This player's own field is required even on the network path, which puts the task into the
    // target's pool.
    if (!target || !field) return;
    if (NetPlay::isExchangeRunning()) {
        // A network match releases on the target's own ticks, a fixed number of frames
        // later, so every cabinet releases on the same frame of the target.
        Field::NubiFieldBase* host = target->getField();
        if (!host) return;
        new (host->getWorkPool()) Field::EndChainTask(host->getWorkTask(1), frame + NetPlay::effectDelay(), slot, s);
        return;
    }
    // The release waits on the target's frame counter, so it is stepped with this field's
    // Work items in match ticks.
    new (field->getWorkPool()) Field::EndChainTask(field->getWorkTask(1), frame, slot, s);
}

void NubiPlayerBase::endChainAll(uint32_t frame)
{
    for (int s = 0; s < kMaxSlots; ++s) endChainFor(s, frame);
}

// ---------------------------------------------------------------------------------------
// Attacks the rules engine reports
// ---------------------------------------------------------------------------------------

void NubiPlayerBase::setAttacking(int targetSlot, bool on)
{
    // Shifting a 32-bit value by a negative amount or by 32 and more is undefined, so such slots
    // are ignored. Target 2 maps to bit value 4.
    if (targetSlot < 0 || targetSlot > 31) return;
    if (on) attackingMask |= 1u << targetSlot;
    else attackingMask &= ~(1u << targetSlot);
}

void NubiPlayerBase::noteAttackedTarget(int targetSlot)
{
    if (targetSlot >= 0 && targetSlot < 32) attackedTargets |= 1u << targetSlot;
}

void NubiPlayerBase::attackEnded(int targetSlot)
{
    // Ending an attack is recorded in its own mask; the bit in attackingMask stays until
    // setAttacking clears it.
    if (targetSlot >= 0 && targetSlot < 32) endedAttacks |= 1u << targetSlot;
}

void NubiPlayerBase::chainVoice(int link, int variant)
{
    (void)variant;
    voicePlayChainLink(slot, link);
}

} // namespace Nubi::Player
