#include "rules/GameMode.h"

#include "match/NubiManager.h"
#include "rules/ColorBuf.h"
#include "rules/Fire.h"
#include "rules/PlayerInterface.h"
#include "runtime/SceneId.h"

namespace Nubi::GameMode {

namespace {

Base* g_currentMode = nullptr;

bool perCharacter(const Player::IPlayer& player)
{
    return (player.getRuleRecord().flags & kRulePerCharacter) != 0;
}

} // namespace

Base* currentMode() { return g_currentMode; }

RuleRecord classicDefaultRuleRecord()
{
    RuleRecord record = {};
    record.flags = 0x1029D;
    record.eraseCount = 4;
    record.minAttackChain = 1;
    record.targetPoints = 70;
    record.marginTime = 96;
    const uint8_t group[12] = {0, 0, 0, 0, 2, 3, 4, 5, 6, 7, 10, 10};
    const uint8_t colour[5] = {0, 3, 6, 12, 24};
    for (int i = 0; i < 12; ++i) record.groupBonus[i] = group[i];
    for (int i = 0; i < 5; ++i) record.colourBonus[i] = colour[i];
    return record;
}

RuleRecord blazeDefaultRuleRecord()
{
    RuleRecord record = {};
    record.flags = 0x29C93;
    record.eraseCount = 4;
    record.minAttackChain = 1;
    record.targetPoints = 120;
    record.marginTime = 192;
    const uint8_t group[12] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 8, 8};
    const uint8_t colour[5] = {0, 2, 4, 8, 16};
    for (int i = 0; i < 12; ++i) record.groupBonus[i] = group[i];
    for (int i = 0; i < 5; ++i) record.colourBonus[i] = colour[i];
    return record;
}

Base::Base(TaskBase* parent, bool classic) : TaskBase(2, parent), classicPairs(classic ? 1 : 0)
{
    g_currentMode = this;
    // The launcher is a work item of the mode, so it goes with it.
    new Fire::Manager(this);
}

Base::~Base()
{
    if (managerInstance) {
        for (int i = 0; i < 2; ++i)
            if (colourBuffers[i] && managerInstance->getColourBuffer(i) == colourBuffers[i])
                managerInstance->setColourBuffer(i, nullptr);
    }
    if (g_currentMode == this) g_currentMode = nullptr;
}

void Base::createColourBuffers(bool classic)
{
    Manager* manager = managerReadyInstance;
    const int count = manager && manager->getSceneKind() == SceneKind::Endless ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        colourBuffers[i] = classic ? new ColorBuf::Classic(this) : new ColorBuf::Base(this);
        if (manager) manager->setColourBuffer(i, colourBuffers[i]);
    }
}

void Base::giveWinCounts(uint8_t gamesToWin, uint8_t setsToWin)
{
    Manager* manager = managerReadyInstance;
    if (!manager) return;
    const int scene = manager->getSceneKind();
    if (scene == SceneKind::Single || scene == SceneKind::Versus || scene == SceneKind::AttractDemo ||
        scene == SceneKind::Roster)
        manager->setGamesPerSet(gamesToWin);
    // Set matches of network play are decided by the matching service; with no network
    // service in the build, a network match (match kind 2) never reports one.
    const bool setMatch = manager->getMatchKind() != MatchKind::Network;
    if ((scene == SceneKind::Single || scene == SceneKind::Versus || scene == SceneKind::Roster) && setMatch)
        manager->setSetsToWin(setsToWin);
}

const uint32_t* Base::pieceShapeTable(const Player::IPlayer& player) const
{
    if (perCharacter(player)) return characterShapeList(player.getCharacter());
    return classicPairs ? classicShapeList() : blazeShapeList();
}

Nubi2Mode::Nubi2Mode(TaskBase* parent) : Base(parent, true)
{
    createColourBuffers(true);
    if (managerReadyInstance && managerReadyInstance->getCutInDisplay())
        managerReadyInstance->getCutInDisplay()->modeWord = 1;
    giveWinCounts(classicRuleOptions.gamesToWin, classicRuleOptions.setsToWin);
}

void Nubi2Mode::fillRuleRecord(RuleRecord& record, bool fromOptions)
{
    record = classicDefaultRuleRecord();
    if (!fromOptions) {
        resetRuleOptions(classicRuleOptions);
        return;
    }
    record.eraseCount = classicRuleOptions.eraseCount;
    record.minAttackChain = classicRuleOptions.minAttackChain;
    record.targetPoints = classicRuleOptions.targetPoints;
    record.marginTime = static_cast<int16_t>(classicRuleOptions.marginTime);
    if (classicRuleOptions.flag100Option) record.flags |= kRuleUpHardDrop;
}

const uint16_t* Nubi2Mode::chainPowerTable(const Player::IPlayer&) const { return classicChainPower(); }

bool Nubi2Mode::getRuleOptions(RuleOptionsExchange& exchange) const
{
    writeRuleOptions(classicRuleOptions, exchange);
    return true;
}

bool Nubi2Mode::setRuleOptions(const RuleOptionsExchange& exchange)
{
    readRuleOptions(exchange, classicRuleOptions);
    return true;
}

BlazeMode::BlazeMode(TaskBase* parent) : Base(parent, false)
{
    createColourBuffers(false);
    giveWinCounts(blazeRuleOptions.gamesToWin, blazeRuleOptions.setsToWin);
}

void BlazeMode::fillRuleRecord(RuleRecord& record, bool fromOptions)
{
    record = blazeDefaultRuleRecord();
    if (!fromOptions) {
        resetRuleOptions(blazeRuleOptions);
        return;
    }
    record.minAttackChain = blazeRuleOptions.minAttackChain;
    record.targetPoints = blazeRuleOptions.targetPoints;
    record.marginTime = static_cast<int16_t>(blazeRuleOptions.marginTime);
    if (blazeRuleOptions.flag100Option) record.flags |= kRuleUpHardDrop;
}

const uint16_t* BlazeMode::chainPowerTable(const Player::IPlayer& player) const
{
    return blazeChainPower(perCharacter(player) ? player.getCharacter() : 0);
}

const uint16_t* BlazeMode::blazePhaseChainPowerTable(const Player::IPlayer& player) const
{
    return blazePhaseChainPower(perCharacter(player) ? player.getCharacter() : 0);
}

bool BlazeMode::getRuleOptions(RuleOptionsExchange& exchange) const
{
    writeRuleOptions(blazeRuleOptions, exchange);
    return true;
}

bool BlazeMode::setRuleOptions(const RuleOptionsExchange& exchange)
{
    readRuleOptions(exchange, blazeRuleOptions);
    return true;
}

} // namespace Nubi::GameMode
