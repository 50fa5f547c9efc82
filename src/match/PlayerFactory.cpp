// The game modes' player factory: every player of a match is built here with its field,
// next queue, garbage gauges, score, input source, piece operator and, for a computer
// player, its think.

#include "match/PlayerFactory.h"

#include "match/Input.h"
#include "match/MatchLinks.h"
#include "match/NubiManager.h"
#include "match/Operate.h"
#include "match/Player.h"
#include "match/Think.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "rules/BlazeField.h"
#include "rules/BlazeGauge.h"
#include "rules/ChainSeed.h"
#include "rules/ChainSimulate.h"
#include "rules/Next.h"
#include "rules/NubiFieldClassic.h"
#include "rules/OjamaGauge.h"
#include "rules/RuleOptions.h"
#include "rules/Score.h"
#include "runtime/SceneId.h"

#include <cstring>

namespace Nubi::GameMode {

namespace {

bool exchangeRuns() { return NetPlay::messageExchange() != nullptr || NetPlay::isExchangeRunning(); }

bool networkVersusRuns()
{
    const NetworkManager* net = networkManager;
    return net && net->phase != NetworkManager::kPhaseIdle && net->connectionOpen == 1 &&
           net->connectionKind == NetworkManager::kConnectionInternet;
}

MatchEntry& entryOf(int slot) { return matchSettings.entries[slot & 3]; }

bool isComputerEntry(const MatchEntry& entry)
{
    return (entry.slotFlags & kSlotComputerMask) != 0 || (entry.comFlags & kComOneGame) != 0;
}

int sceneKindNow() { return managerInstance ? managerInstance->getSceneKind() : matchSettings.sceneKind; }

// A player who starts a game behind (the handicap the boost raises after each lost game, or
// the solo match's) gets a pre-built chain ready to drop when the turn first comes back: the
// further behind, the longer, up to five links; the two values past that ask for length 0,
// which the pattern files answer with their shortest.
void prepareEntrySeed(Player::NubiPlayerBase& player, const MatchEntry& entry)
{
    static constexpr int kSeedLength[8] = {0, 3, 3, 4, 4, 5, 0, 0};
    const int value = entryHandicap(entry);
    if (value == 0) return;
    if (ChainSeed::NubiChainSeedBase* seed = player.getChainSeed()) seed->prepare(kSeedLength[value & 7], -1);
}

} // namespace

int comLevelFor(int slotKind, uint16_t variant, int sceneKind)
{
    if (sceneKind <= SceneKind::Endless && (variant & kComStrongest)) return 9;
    static constexpr int kBase[5] = {-2, -1, 0, 1, 2};
    const int base = slotKind >= 0 && slotKind < 5 ? kBase[slotKind] : 0;
    int level = base + variant / 4;
    if (level > 9) level = 9;
    return level < 0 ? 0 : level;
}

// The match's player factory: the game modes' player operations land here.
class MatchPlayerFactory : public PlayerFactory {
public:
    Player::NubiPlayerBase* createClassicPlayer(Nubi2Mode& mode, int slot) override;
    Player::NubiPlayerBase* createBlazePlayer(BlazeMode& mode, int slot) override;
    void createInput(Base& mode, Player::NubiPlayerBase& player) override;
    void createOperator(Base& mode, Player::NubiPlayerBase& player) override;
    Think::IThink* createThink(Base& mode, Player::NubiPlayerBase& player, const ComParameterRow& row) override;
    void comParametersFromEntry(const Base& mode, const Player::NubiPlayerBase& player, const MatchEntry& entry,
                                ComParameterRow& out) override;
    void makeComOperators(Base& mode, Player::NubiPlayerBase& player) override;
    void applyEntrySettings(Base& mode, Player::NubiPlayerBase& player) override;

private:
    // The steps shared by both families' players: the entry binding, next queue, score,
    // input, operator and entry settings. The field and gauges are the family's.
    void attachCommonParts(Base& mode, Player::NubiPlayerBase& player, int slot);
    // The think set-up shared by makeComOperators and applyEntrySettings.
    bool giveThink(Base& mode, Player::NubiPlayerBase& player, bool fromEntrySettings);
};

void MatchPlayerFactory::createInput(Base&, Player::NubiPlayerBase& player)
{
    const int slot = player.getSlot();
    Input::NubiInputBase* input = nullptr;
    if (networkVersusRuns() && !Replay::replayPlaying() && !exchangeRuns()) {
        input = new Input::Wireless(&player, slot);
    } else {
        uint32_t device = static_cast<uint32_t>(slot);
        if (sceneKindNow() == 4) device = entryOf(slot).inputSlot;
        else if (exchangeRuns()) device = 0;
        input = new Input::NubiInputBase(&player, device);
    }
    if (input) player.setInput(input);
}

void MatchPlayerFactory::createOperator(Base&, Player::NubiPlayerBase& player)
{
    Field::NubiFieldBase* field = player.getField();
    if (!field) return;
    const bool computer = isComputerEntry(entryOf(player.getSlot()));
    Operate::NubiOperateBase* op = nullptr;
    if (exchangeRuns()) op = new Operate::Network(&player, field);
    else if (computer) op = new Operate::Com(&player, field);
    else op = new Operate::NubiOperateBase(&player, field);
    if (op) player.setOperator(op);
}

Think::IThink* MatchPlayerFactory::createThink(Base&, Player::NubiPlayerBase& player, const ComParameterRow& row)
{
    if (!player.getField()) return nullptr;
    return new Think::PlayerThink(player, row, Think::thinkSeedFor(player.getSlot()));
}

void MatchPlayerFactory::comParametersFromEntry(const Base&, const Player::NubiPlayerBase& player,
                                                const MatchEntry& entry, ComParameterRow& out)
{
    const int style = characterStyleByte(player.getCharacter()) & 7;
    const int level = comLevelFor(entry.slotFlags & kSlotKindMask, entry.comFlags, sceneKindNow());
    std::memcpy(out.bytes, comParameterBytes(style, level), sizeof out.bytes);
}

bool MatchPlayerFactory::giveThink(Base& mode, Player::NubiPlayerBase& player, bool fromEntrySettings)
{
    const int slot = player.getSlot();
    const MatchEntry& entry = entryOf(slot);
    const bool computer = isComputerEntry(entry);
    if (fromEntrySettings && !computer && !(entry.keyLayout & kKeySubstitute)) return false;
    if (NetPlay::IMessageExchange* exchange = NetPlay::messageExchange()) {
        if (entryIsEmpty(entry)) return false;
        const int local = managerInstance ? managerInstance->getLocalSlot() : matchSettings.localSlot;
        if (computer ? !exchange->isOwnedHere(slot) : slot != local) {
            // The copy of a computer run on another cabinet has no think of its own (its
            // moves come from the owner's bytes), but plays by the computer's rules like its
            // owner's (no level counter, no landing preview, no buffered presses).
            if (computer) player.setComputer(true);
            return false;
        }
    }
    ComParameterRow row;
    mode.comParametersFromEntry(player, entry, row);
    Think::IThink* think = mode.createThink(player, row);
    player.setThink(think);
    player.setComputer(think != nullptr);
    return true;
}

void MatchPlayerFactory::makeComOperators(Base& mode, Player::NubiPlayerBase& player)
{
    if (!giveThink(mode, player, false) || exchangeRuns()) return;
    if (Operate::NubiOperateBase* old = player.getOperator()) delete old;
    player.setOperator(nullptr);
    if (Field::NubiFieldBase* field = player.getField()) {
        Operate::NubiOperateBase* op = new Operate::Com(&player, field);
        if (op) player.setOperator(op);
    }
}

void MatchPlayerFactory::applyEntrySettings(Base& mode, Player::NubiPlayerBase& player)
{
    giveThink(mode, player, true);
}

void MatchPlayerFactory::attachCommonParts(Base& mode, Player::NubiPlayerBase& player, int slot)
{
    MatchEntry& entry = entryOf(slot);
    player.bindEntry({&entry.slotFlags, &entry.comFlags, &entry.keyLayout});

    if (auto* queue = new Next::Normal(&player, &player)) {
        if (sceneKindNow() == 2 && (slot & 1) && managerInstance)
            if (ColorBuf::Base* second = managerInstance->getColourBuffer(1)) queue->setColourBuffer(second);
        player.setNextQueue(queue);
    }
    if (auto* score = new Score::Base(&player, &player)) {
        score->setHandicapLevel(entryHandicap(entry));
        player.setScore(score);
    }
    mode.createInputAndOperator(player);
    mode.applyEntrySettings(player);
    prepareEntrySeed(player, entry);
}

Player::NubiPlayerBase* MatchPlayerFactory::createClassicPlayer(Nubi2Mode& mode, int slot)
{
    if (slot < 0 || slot > 3) return nullptr;
    const MatchEntry& entry = entryOf(slot);
    auto* player = new Player::NubiPlayer(&mode, slot, entryTeam(entry), entry.character);
    if (!player) return nullptr;
    player->chainPowerStep = 32;
    using Field::NubiFieldClassic;
    if (auto* field = new NubiFieldClassic(player, player, 6, 12, NubiFieldClassic::kStartFallSpeed,
                                           NubiFieldClassic::kObjectFallSpeed, NubiFieldClassic::kObjectFallAccel)) {
        field->setGarbageKind(classicRuleOptions.garbageKind);
        player->setField(field);
    }
    if (auto* gauge = new OjamaGauge::NubiOjamaGaugeBase(player, player, true, entryHandicap(entry))) {
        player->setGauge(0, gauge);
        // The classic gauge never shows the largest icon.
        gauge->setFirstRank(1);
    }
    // The simulator sizes the chain hint (and the computer's judgement of it), the seed drops
    // a pre-built chain after an all clear.
    player->setChainSimulator(new ChainSimulate::NubiChainSimulateBase(player, player));
    player->setChainSeed(new ChainSeed::NubiChainSeedBase(player, player));
    attachCommonParts(mode, *player, slot);
    // Only a player at this machine's controls gets the chain-hint search.
    if ((entry.slotFlags & kSlotKindMask) <= 1 && !isComputerEntry(entry) && !player->isRemote())
        player->setEntertainment(new ChainSimulate::Entertainment(player, player));
    return player;
}

Player::NubiPlayerBase* MatchPlayerFactory::createBlazePlayer(BlazeMode& mode, int slot)
{
    if (slot < 0 || slot > 3) return nullptr;
    const MatchEntry& entry = entryOf(slot);
    auto* player = new Player::BlazePlayer(&mode, slot, entryTeam(entry), entry.character);
    if (!player) return nullptr;
    if (auto* field = new Field::BlazeField(player, player)) player->setField(field);
    for (int g = 0; g < 2; ++g)
        if (auto* gauge = new OjamaGauge::NubiOjamaGaugeBase(player, player, false, entryHandicap(entry)))
            player->setGauge(g, gauge);
    // The simulator sizes the chain hint, the seed fills the Blaze phase with pre-built
    // chains, the gauge decides when that phase comes and how long it lasts.
    player->setChainSimulator(new ChainSimulate::NubiChainSimulateBase(player, player));
    player->setChainSeed(new ChainSeed::NubiChainSeedBase(player, player));
    player->setBlazeGauge(new BlazeGauge(player, player));
    attachCommonParts(mode, *player, slot);
    // Only a player at this machine's controls gets the chain-hint search.
    if ((entry.slotFlags & kSlotKindMask) <= 1 && !isComputerEntry(entry) && !player->isRemote())
        player->setEntertainment(new ChainSimulate::Entertainment(player, player));
    return player;
}

PlayerFactory& matchPlayerFactory()
{
    static MatchPlayerFactory factory;
    return factory;
}

} // namespace Nubi::GameMode
