#include "match/NubiManager.h"

#include "rules/ColorBuf.h"
#include "rules/GameMode.h"
#include "runtime/Random.h"

namespace Nubi {

Manager* managerInstance = nullptr;
Manager* managerReadyInstance = nullptr;

Manager::Manager(TaskBase* parent, int ruleValue, int count)
    : ManagerBase(1, parent), rule(ruleValue), playerCount(count)
{
    managerInstance = this;
    managerReadyInstance = this;
}

Manager::~Manager()
{
    managerReadyInstance = nullptr;
    if (managerInstance == this) managerInstance = nullptr;
}

void Manager::setupRuleRecord()
{
    if (GameMode::Base* mode = GameMode::currentMode())
        mode->fillRuleRecord(ruleRecord, true);
    if (sceneKind == 2) {
        ruleRecord.marginTime = -1;
        ruleRecord.flag28 = 1;
    }
    // The Blaze field objects and display assume at most four fields.
    if (playerCount > 4) ruleRecord.flags &= ~kRuleBlazeObjects;
}

uint32_t Manager::random(uint32_t n)
{
    seed = randStep(seed);
    const uint32_t r = seed >> 16;
    const uint32_t range = n & 0xFFFF;
    return range != 0 ? (range * r) >> 16 : r;
}

Player::IPlayer* Manager::getPlayer(int slot) const
{
    return slot >= 0 && slot < kMaxPlayers ? players[slot] : nullptr;
}

void Manager::attachPlayer(int slot, Player::IPlayer* player)
{
    if (slot >= 0 && slot < kMaxPlayers) players[slot] = player;
}

void Manager::setColourBuffer(int index, ColorBuf::Base* buffer)
{
    if (index >= 0 && index < 2) colourBuffers[index] = buffer;
}

ColorBuf::Base* Manager::getColourBuffer(int index) const
{
    return index >= 0 && index < 2 ? colourBuffers[index] : nullptr;
}

void Manager::resetColourBuffers()
{
    for (ColorBuf::Base* buffer : colourBuffers) {
        if (!buffer) continue;
        buffer->resetColourIds();
        buffer->generateAll(false);
    }
}

} // namespace Nubi
