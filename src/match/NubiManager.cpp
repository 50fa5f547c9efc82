#include "match/NubiManager.h"

#include "rules/ColorBuf.h"
#include "rules/GameMode.h"
#include "match/Player.h"
#include "rules/PlayerInterface.h"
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

void Manager::setSyncPhase(int slot, int phase)
{
    if (slot >= 0 && slot < kMaxPlayers) syncPhases[slot] = phase;
}

int Manager::getSyncPhase(int slot) const { return slot >= 0 && slot < kMaxPlayers ? syncPhases[slot] : 0; }

void Manager::setStickyLevel(int slot, int level)
{
    if (slot < 0 || slot >= kMaxPlayers) return;
    if (stickyLevels[slot] >= 6 && level <= 5) return;
    stickyLevels[slot] = level;
}

int Manager::getStickyLevel(int slot) const { return slot >= 0 && slot < kMaxPlayers ? stickyLevels[slot] : 0; }

bool Manager::mayAct(int slot) const
{
    if (playerCount != 2 || slot < 0 || slot > 1) return true;
    Player::IPlayer* other = getPlayer(1 - slot);
    if (!other || other->hasLost()) return true;
    Field::IAttackField* field = other->getField();
    return !(field && field->getOffsetFlag());
}

void Manager::flagPlayerVoice(int slot)
{
    if (slot >= 0 && slot < kMaxPlayers) voiceFlags |= static_cast<uint8_t>(1u << slot);
}

bool Manager::isPlayerVoiceFlagged(int slot) const
{
    return slot >= 0 && slot < kMaxPlayers && (voiceFlags & (1u << slot));
}

bool Manager::isWithinLead(int slot, int margin, bool sameTeamOnly) const
{
    if (!NetPlay::isExchangeRunning()) return true;
    const Player::IPlayer* self = getPlayer(slot);
    if (!self) return true;
    for (int other = 0; other < kMaxPlayers; ++other) {
        const Player::IPlayer* player = getPlayer(other);
        if (!player || other == slot || player->hasLost()) continue;
        if (sameTeamOnly && player->getTeam() != self->getTeam()) continue;
        const uint64_t reach = uint64_t{player->getFrame()} + static_cast<uint64_t>(margin < 0 ? 0 : margin) +
                               (other > slot ? 1u : 0u);
        if (reach < self->getFrame()) return false;
    }
    return true;
}

int Manager::countPlayersInPlay() const
{
    int n = 0;
    for (const Player::IPlayer* player : players)
        if (player && !player->hasLost()) ++n;
    return n;
}

uint32_t Manager::getPosition(int slot) const { return slot >= 0 && slot < kMaxPlayers ? positions[slot] : 0; }

void Manager::setPosition(int slot, uint32_t value)
{
    if (slot >= 0 && slot < kMaxPlayers) positions[slot] = value;
}

bool Manager::areLosersSettled() const
{
    for (Player::IPlayer* player : players) {
        if (!player || !player->hasLost()) continue;
        const auto* full = dynamic_cast<const Player::NubiPlayerBase*>(player);
        if (full && !full->isFieldFinished()) return false;
    }
    return true;
}

} // namespace Nubi
