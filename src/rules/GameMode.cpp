/*
 * Sets up one match's rule set and answers the players' questions about it. A mode is a task: the
 * shared base hosts the pattern manager, the attack launcher and the colour buffers, and each of
 * the two rule sets adds its default record, options and power tables. Construction runs base
 * first, then the buffers, then the win counts, which go straight into the match context. Players,
 * input and computer control are delegated to the factory held by the match context, so without a
 * context or factory those calls do nothing or give null.
 */
#include "rules/GameMode.h"

#include "rules/ChainSeed.h"
#include "rules/ColorBuf.h"
#include "rules/Fire.h"
#include "rules/MatchContext.h"
#include "rules/MatchServices.h"
#include "rules/PlayerInterface.h"
#include "runtime/SceneId.h"

namespace Nubi::GameMode {

namespace {

// Set by the newest mode built; null once that mode has gone.
Base* g_currentMode = nullptr;

// The answer comes from the player's own rule record, so two players of one match can differ if
// their records do.
bool perCharacter(const Player::IPlayer& player)
{
    return (player.getRuleRecord().flags & kRulePerCharacter) != 0;
}

} // namespace

Base* currentMode() { return g_currentMode; }

// The record is cleared first, so a field not set below reads as zero.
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

// The mode becomes the current one before its derived part exists, so whatever runs from here must
// not rely on derived overrides.
Base::Base(TaskBase* parent, bool classic) : TaskBase(2, parent), classicPairs(classic ? 1 : 0)
{
    g_currentMode = this;
    // The pattern files of the pre-built chains (the Blaze phase, the seed after an all
    // clear) and the launcher are work items of the mode, so they go with it. The players'
    // seeds read the patterns through this manager: without it they would drop nothing.
    new ChainSeed::Manager(this);
    // The result needs no keeping: the launcher registers itself as the live one and is hosted on
    // this task.
    new Fire::Manager(this);
}

Base::~Base()
{
    if (MatchContext* match = matchContext()) {
        // A buffer is withdrawn only while the context still holds this mode's own, so one
        // registered since by another mode stays in place.
        for (int i = 0; i < 2; ++i)
            if (colourBuffers[i] && match->getColourBuffer(i) == colourBuffers[i]) match->setColourBuffer(i, nullptr);
    }
    // If a new mode was built before this one is destroyed, the pointer already names the new one
    // and must survive.
    if (g_currentMode == this) g_currentMode = nullptr;
}

// Endless gets two buffers, any other scene one. Without a match a single buffer is still made but
// registered nowhere. A second call would overwrite the pointers that the destructor compares.
void Base::createColourBuffers(bool classic)
{
    MatchContext* match = matchContext();
    const int count = match && match->getSceneKind() == SceneKind::Endless ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        colourBuffers[i] = classic ? new ColorBuf::Classic(this) : new ColorBuf::Base(this);
        if (match) match->setColourBuffer(i, colourBuffers[i]);
    }
}

void Base::giveWinCounts(uint8_t gamesToWin, uint8_t setsToWin)
{
    MatchContext* match = matchContext();
    if (!match) return;
    const int scene = match->getSceneKind();
    // The attract demo takes a games count but is left out of the sets count below.
    if (scene == SceneKind::Single || scene == SceneKind::Versus || scene == SceneKind::AttractDemo ||
        scene == SceneKind::Roster)
        match->setGamesPerSet(gamesToWin);
    // Set matches of network play are decided by the matching service; with no network
    // service in the build, a network match (match kind 2) never reports one.
    const bool setMatch = match->getMatchKind() != MatchKind::Network;
    if ((scene == SceneKind::Single || scene == SceneKind::Versus || scene == SceneKind::Roster) && setMatch)
        match->setSetsToWin(setsToWin);
}

// The per-character rule outranks the mode's own list, in classic as well as Blaze.
const uint32_t* Base::pieceShapeTable(const Player::IPlayer& player) const
{
    if (perCharacter(player)) return characterShapeList(player.getCharacter());
    return classicPairs ? classicShapeList() : blazeShapeList();
}

namespace {

PlayerFactory* playerFactory()
{
    MatchContext* match = matchContext();
    return match ? match->getPlayerFactory() : nullptr;
}

} // namespace

void Base::createInput(Player::NubiPlayerBase& player)
{
    if (PlayerFactory* factory = playerFactory()) factory->createInput(*this, player);
}

void Base::createOperator(Player::NubiPlayerBase& player)
{
    if (PlayerFactory* factory = playerFactory()) factory->createOperator(*this, player);
}

void Base::createInputAndOperator(Player::NubiPlayerBase& player)
{
    createInput(player);
    createOperator(player);
}

Think::IThink* Base::createThink(Player::NubiPlayerBase& player, const ComParameterRow& row)
{
    PlayerFactory* factory = playerFactory();
    return factory ? factory->createThink(*this, player, row) : nullptr;
}

// With no factory, out keeps whatever the caller put in it.
void Base::comParametersFromEntry(const Player::NubiPlayerBase& player, const MatchEntry& entry,
                                  ComParameterRow& out) const
{
    if (PlayerFactory* factory = playerFactory()) factory->comParametersFromEntry(*this, player, entry, out);
}

void Base::makeComOperators(Player::NubiPlayerBase& player)
{
    if (PlayerFactory* factory = playerFactory()) factory->makeComOperators(*this, player);
}

void Base::applyEntrySettings(Player::NubiPlayerBase& player)
{
    if (PlayerFactory* factory = playerFactory()) factory->applyEntrySettings(*this, player);
}

Nubi2Mode::Nubi2Mode(TaskBase* parent) : Base(parent, true)
{
    createColourBuffers(true);
    if (MatchContext* match = matchContext())
        if (CutIn::Base* cutIn = match->getCutInDisplay()) cutIn->modeWord = 1;
    giveWinCounts(classicRuleOptions.gamesToWin, classicRuleOptions.setsToWin);
}

Player::NubiPlayerBase* Nubi2Mode::createPlayer(int slot)
{
    PlayerFactory* factory = playerFactory();
    return factory ? factory->createClassicPlayer(*this, slot) : nullptr;
}

// Asking for the defaults also resets the stored options, so a later call with fromOptions set no
// longer finds the earlier choices.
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
    // The record holds a signed 16-bit value, so an option above 32767 would not survive the cast.
    record.marginTime = static_cast<int16_t>(classicRuleOptions.marginTime);
    // The option can add this flag but never removes it from the default flags.
    if (classicRuleOptions.flag100Option) record.flags |= kRuleUpHardDrop;
}

const uint16_t* Nubi2Mode::chainPowerTable(const Player::IPlayer&) const { return classicChainPower(); }

bool Nubi2Mode::getRuleOptions(RuleOptionsExchange& exchange) const
{
    writeRuleOptions(classicRuleOptions, exchange);
    return true;
}

// Records already filled keep their values, and the win counts were handed over in the
// constructor, so neither follows a change made here.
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

Player::NubiPlayerBase* BlazeMode::createPlayer(int slot)
{
    PlayerFactory* factory = playerFactory();
    return factory ? factory->createBlazePlayer(*this, slot) : nullptr;
}

// Unlike the classic version, this takes no erase count from the options: it stays at the default
// 4. The bonus tables also keep their defaults.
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

// Without the per-character rule everyone shares table 0: a player with character 5 gets table 5
// under the rule and table 0 otherwise.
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
