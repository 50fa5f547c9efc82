#pragma once

#include "rules/PlayerInterface.h"

#include <cstdint>

// The player as far as the rules engine needs one: slot, team, character, frame counter,
// rule record, chain power, target points, gauges, score, field and attack history. The
// match's full player (phase machine, danger, input, operator) builds on the same
// operations; tools and tests run the rules engine with this one.

namespace Nubi::Player {

class RulesPlayer : public IPlayer {
public:
    RulesPlayer(int slot, int team, int character, const RuleRecord& rule);

    int getSlot() const override { return slot; }
    int getTeam() const override { return team; }
    int getCharacter() const override { return character; }
    uint32_t getFrame() const override { return frame; }
    const RuleRecord& getRuleRecord() const override { return rule; }
    uint32_t chainPower(uint32_t linkIndex) const override;
    uint32_t getTargetPoints() const override;
    float shiftFrames() const override { return shiftDuration; }

    Field::IAttackField* getField() override { return field; }
    Score::IBase* getScore() override { return score; }
    OjamaGauge::NubiOjamaGaugeBase* getGauge(int index) override;
    int getActiveGauge() const override { return activeGauge; }
    AttackHistory& attackHistory() override { return history; }

    uint32_t pendingTotal() override;
    uint32_t offsetPending(uint32_t power) override;
    void recountGauges(int source) override;
    void afterOffset() override;
    void raiseBlazeLevel() override { ++blazeLevelRaises; }
    void offsetReturned() override { ++offsetReturns; }
    bool isInBlazePhase() const override { return inBlazePhase; }

    void setAttacking(int targetSlot, bool on) override;
    void noteAttackedTarget(int targetSlot) override;
    void attackEnded(int targetSlot) override;
    void onAttackLanded() override { ++attacksLanded; }
    void recordAttackFrame(uint32_t frameNumber) override { lastAttackFrame = frameNumber; }

    uint32_t random(uint32_t n) override;
    void setFrame(uint32_t value) override { frame = value; }
    bool isComputer() const override { return computer; }
    bool isRemote() const override { return remote; }
    bool hasWon() const override { return won; }
    bool hasLost() const override { return lost; }
    int getPhase() const override { return phase; }
    void markLoseFrame() override { loseFrame = frame; }
    void markFinishFrame() override { finishFrame = frame; }
    void setStalled(bool on) override { stalled = on; }
    void setChainThreshold(bool on) override { chainThreshold = on; }
    bool getChainThreshold() const override { return chainThreshold; }
    uint32_t takeFalling(uint32_t amount, uint8_t* perSlot) override;
    void chainVoice(int link, int variant) override;
    void endChainAll(uint32_t frameNumber) override
    {
        ++chainEnds;
        lastChainEndFrame = frameNumber;
    }
    Operate::IOperator* getOperator() override { return pieceOperator; }
    Next::IBase* getNextQueue() override { return nextQueue; }
    ChainSimulate::NubiChainSimulateBase* getChainSimulator() override { return chainSimulator; }
    ChainSimulate::Entertainment* getEntertainment() override { return entertainment; }
    ChainSeed::NubiChainSeedBase* getChainSeed() override { return chainSeed; }
    Think::IThink* getThink() const override { return think; }
    BlazeGauge* getBlazeGauge() override { return blazeGauge; }
    void setInBlazePhase(bool on) override { inBlazePhase = on; }
    void setActiveGauge(int index) override { activeGauge = index == 1 ? 1 : 0; }
    bool isBlazeEnabled() const override { return blazeEnabled; }
    bool isVoiceBusy() const override { return voiceBusy; }
    void seedKeyDropped(int column, int row, int chainLength) override
    {
        seedKey[0] = column;
        seedKey[1] = row;
        seedKey[2] = chainLength;
    }

    // Take a rule family's 24-link table (scaled to 1/32 units) and the step past its end.
    void setChainPower(const uint16_t* table24, uint32_t stepPastTable);

    int slot;
    int team;
    int character;
    uint32_t frame = 0;
    RuleRecord rule;
    uint32_t chainPowerTable[24] = {};
    uint32_t chainPowerStep = 0;
    uint16_t targetPoints;
    float shiftDuration = 8.0f;
    int playerCount = 2;

    Field::IAttackField* field = nullptr;
    Score::IBase* score = nullptr;
    OjamaGauge::NubiOjamaGaugeBase* gauges[2] = {};
    int activeGauge = 0;
    uint8_t rotatingStart = 0;
    uint8_t offsetFlags[4] = {};
    AttackHistory history;
    bool inBlazePhase = false;

    uint8_t attackingMask = 0;       // slots this player is attacking now
    uint8_t attackedTargets = 0;     // slots whose gauge an attack of this player reached
    uint8_t endedAttacks = 0;        // slots where an attack of this player ended
    int attacksLanded = 0;
    int blazeLevelRaises = 0;
    int offsetReturns = 0;
    int offsetNotices = 0;           // senders told that their garbage was offset
    uint32_t lastAttackFrame = 0;

    uint32_t seed = 0;
    bool computer = false;
    bool remote = false;  // the copy of a player on another cabinet
    bool won = false;
    bool lost = false;
    int phase = 1;
    bool stalled = false;
    bool chainThreshold = false;
    uint32_t loseFrame = 0;
    uint32_t finishFrame = 0;
    int chainEnds = 0;
    uint32_t lastChainEndFrame = 0;
    Operate::IOperator* pieceOperator = nullptr;
    Next::IBase* nextQueue = nullptr;
    ChainSimulate::NubiChainSimulateBase* chainSimulator = nullptr;
    ChainSimulate::Entertainment* entertainment = nullptr;
    ChainSeed::NubiChainSeedBase* chainSeed = nullptr;
    Think::IThink* think = nullptr;  // a computer player's opponent logic, when it has one
    int seedKey[3] = {-1, -1, -1};
    BlazeGauge* blazeGauge = nullptr;
    bool blazeEnabled = false;
    bool voiceBusy = false;  // the key cell and length of the last seed dropped
};

} // namespace Nubi::Player
