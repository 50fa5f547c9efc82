/*
 * Keeps one player's chain power, pending garbage, attack marks and random stream for the rules
 * engine. Chain power is held in 1/32 units, the scale in which the score computes its multiplier.
 * Offsetting and falling hand the gauges to shared helpers with the same player count and rotating
 * start. The flags passed to an offset stay set until afterOffset counts and clears them.
 */
#include "rules/RulesPlayer.h"

#include "rules/GarbageShare.h"
#include "rules/MatchServices.h"
#include "rules/OjamaGauge.h"
#include "rules/VoiceGate.h"
#include "runtime/Random.h"

namespace Nubi::Player {

RulesPlayer::RulesPlayer(int slotNumber, int teamNumber, int characterId, const RuleRecord& record)
    : slot(slotNumber), team(teamNumber), character(characterId), rule(record), targetPoints(record.targetPoints)
{
}

void RulesPlayer::setChainPower(const uint16_t* table24, uint32_t stepPastTable)
{
    // A table entry of 8 is stored as 256; a null table zeroes all 24 links.
    for (int i = 0; i < 24; ++i)
        chainPowerTable[i] = table24 ? table24[i] * 32u : 0u;
    chainPowerStep = stepPastTable;
}

uint32_t RulesPlayer::chainPower(uint32_t linkIndex) const
{
    if (linkIndex < 24) return chainPowerTable[linkIndex];
    // Past the table the power grows linearly: index 25 gives the last entry plus two steps.
    return chainPowerTable[23] + (linkIndex - 23) * chainPowerStep * 32;
}

uint32_t RulesPlayer::getTargetPoints() const { return targetPoints != 0 ? targetPoints : 1; }

OjamaGauge::NubiOjamaGaugeBase* RulesPlayer::getGauge(int index)
{
    return index == 0 || index == 1 ? gauges[index] : nullptr;
}

uint32_t RulesPlayer::pendingTotal()
{
    uint32_t sum = 0;
    for (OjamaGauge::NubiOjamaGaugeBase* gauge : gauges)
        if (gauge) sum = gauge->add(sum, gauge->allSources());
    return sum;
}

uint32_t RulesPlayer::offsetPending(uint32_t power)
{
    return OjamaGauge::offsetSpread(gauges, activeGauge, playerCount, rotatingStart, offsetFlags, power);
}

void RulesPlayer::recountGauges(int source)
{
    if (gauges[0]) gauges[0]->recount(source, activeGauge != 0);
    if (gauges[1]) gauges[1]->recount(source, activeGauge == 1);
}

void RulesPlayer::afterOffset()
{
    for (uint8_t& flag : offsetFlags) {
        if (flag) ++offsetNotices;
        flag = 0;
    }
}

void RulesPlayer::setAttacking(int targetSlot, bool on)
{
    // The mask has eight bits, so slots outside 0 to 7 are ignored.
    if (targetSlot < 0 || targetSlot > 7) return;
    if (on) attackingMask |= static_cast<uint8_t>(1u << targetSlot);
    else attackingMask &= static_cast<uint8_t>(~(1u << targetSlot));
}

void RulesPlayer::noteAttackedTarget(int targetSlot)
{
    if (targetSlot >= 0 && targetSlot < 8) attackedTargets |= static_cast<uint8_t>(1u << targetSlot);
}

void RulesPlayer::attackEnded(int targetSlot)
{
    if (targetSlot >= 0 && targetSlot < 8) endedAttacks |= static_cast<uint8_t>(1u << targetSlot);
}

uint32_t RulesPlayer::random(uint32_t n)
{
    seed = randStep(seed);
    const uint32_t r = seed >> 16;
    const uint32_t range = n & 0xFFFF;
    // Scaling the upper half of the seed gives 0 to n - 1: n = 6 with r = 32768 gives 3. When the
    // low 16 bits of n are zero, the raw 16-bit value is returned.
    return range != 0 ? (range * r) >> 16 : r;
}

uint32_t RulesPlayer::takeFalling(uint32_t amount, uint8_t* perSlot)
{
    return OjamaGauge::takeFallingSpread(getGauge(activeGauge), playerCount, rotatingStart, perSlot, amount);
}

void RulesPlayer::chainVoice(int link, int variant)
{
    (void)variant;
    voicePlayChainLink(slot, link);
}

} // namespace Nubi::Player
