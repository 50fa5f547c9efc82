#pragma once

#include "match/Input.h"
#include "match/MatchLinks.h"
#include "match/Operate.h"
#include "rules/AttackHistory.h"
#include "rules/NubiFieldBase.h"
#include "rules/PlayerInterface.h"
#include "rules/PooledWork.h"
#include "rules/RuleRecord.h"
#include "runtime/TaskBase.h"

#include <cstdint>

// A player: one slot of the match with its field, next-piece queue, garbage gauges, score,
// input source, piece operator and, for a computer player, its computer opponent. The game
// mode builds it and hangs the parts on it; the match manager starts it and steps it in
// lock-step with the others. Its own logic is the phase machine that runs the field through
// play, win and loss, its frame counter and random sequence, its target points and chain
// power, the danger state that drives music and voices, the sharing of garbage among the
// senders, and the silence watchdog of internet matches.
//
// [SECTION] index of the sources:
//   Player.cpp        construction, parts, the frame and the phase machine, danger
//   PlayerGarbage.cpp gauges, offsets, holding and releasing
//   BlazePlayer.cpp   the Blaze player, its gauge tasks and the dummy player

namespace Nubi::Score { class IBase; }
namespace Nubi::OjamaGauge { class NubiOjamaGaugeBase; }

namespace Nubi::Player {

// The phases of a player.
enum Phase : uint32_t {
    kPhaseCreated = 0,
    kPhasePlaying = 1,
    kPhaseDeclaredWinner = 2,
    kPhaseWinSettling = 3,
    kPhaseWon = 4,
    kPhaseWonFinal = 5,
    kPhaseLost = 6,
    kPhaseLostFinal = 7,
};

// Match-entry bits the player reads.
constexpr uint16_t kEntrySlotKindMask = 0x0007;     // slot flags bits 0-2
constexpr uint16_t kEntryComputerMask = 0x0078;     // slot flags bits 3-6: computer or owner
constexpr int kEntryTeamShift = 10;                 // slot flags bits 10-13
constexpr uint16_t kEntryComputerSubstitute = 0x0002;  // bit 1 of the variant (com flags) word

// The player's view of its slot's match entry. The match set-up points it at the entry of the
// match settings; until then it points at the player's own copy.
struct EntryLink {
    uint16_t* slotFlags = nullptr;
    uint16_t* variant = nullptr;
    uint8_t* keyLayout = nullptr;
};

class NubiPlayerBase : public TaskBase, public IPlayer {
public:
    static constexpr int kChainPowerLinks = 24;
    static constexpr int kSilenceLimit = 600;
    // The slowest peer waited for, as a fraction of this cabinet's frame rate: a stall of
    // kSilenceLimit times this many frames ends the match whatever the link brings.
    static constexpr uint32_t kSlowPeerFactor = 8;
    static constexpr int kMaxSlots = 4;

    // A player under its game mode's task (update group 2) for a slot, with the entry's team
    // number (0 none) and character.
    NubiPlayerBase(TaskBase* parent, int slot, int teamNumber, int character);
    // Deletes the player's Work items first (its parts die with it).
    ~NubiPlayerBase() override;

    // The manager steps players; the task tree does not.
    void update() override {}

    // -- set-up and phases ----------------------------------------------------------------
    virtual void setupForMatch();
    int getPhase() const override { return static_cast<int>(phase); }
    virtual void start();
    virtual bool isPlaying() const { return phase == kPhasePlaying; }
    virtual void declareWinner();
    bool hasWon() const override;

    // -- field forwards -----------------------------------------------------------------------
    virtual bool isFieldWinner() const;
    virtual void loseField();
    virtual void requestFieldOver();
    bool hasLost() const override;
    virtual bool isFieldFinished() const;

    // -- rule record ------------------------------------------------------------------------------
    const RuleRecord& getRuleRecord() const override { return ruleRecord; }
    virtual void setRuleRecord(const RuleRecord& record) { ruleRecord = record; }
    virtual void setRuleFlag(bool on);

    // -- chain power, target points, random -----------------------------------------------------
    uint32_t chainPower(uint32_t link) const override;
    uint32_t getTargetPoints() const override;
    virtual void setSeed(uint32_t value) { seed = value; }
    uint32_t getSeed() const { return seed; }
    uint32_t random(uint32_t n) override;
    uint32_t getFrame() const override { return frameCounter; }
    void setFrame(uint32_t frame) override;
    float shiftFrames() const override { return 8.0f; }

    // -- identity -------------------------------------------------------------------------------------
    bool isComputer() const override { return computer != 0; }
    // Network play: the slot is played on the other cabinet (the message exchange owns it
    // there, or the internet match's link names another slot as this cabinet's).
    bool isRemote() const override;
    void setComputer(bool on) { computer = on ? 1 : 0; }
    int getSlot() const override { return slot; }
    int getTeam() const override { return team; }
    // The bit of the player's team in a team mask (teams reach 18, so masks are 32 bits).
    uint32_t teamBit() const { return team < 32 ? 1u << team : 0u; }
    virtual uint32_t getPosition() const { return position; }
    virtual void setPosition(uint32_t value) { position = value; }
    int getCharacter() const override { return character; }
    virtual uint32_t getRuleConstant() const { return ruleConstant; }

    // -- parts ------------------------------------------------------------------------------------------
    Field::NubiFieldBase* getField() override { return field; }
    Field::NubiFieldBase* getFieldConst() const { return field; }
    virtual void setField(Field::NubiFieldBase* value) { field = value; }
    virtual Input::NubiInputBase* getInput() const { return input; }
    virtual void setInput(Input::NubiInputBase* value) { input = value; }
    virtual void padEvent(int) {}
    virtual void padEventEx(int, int, int) {}
    Next::IBase* getNextQueue() override { return nextQueue; }
    virtual void setNextQueue(Next::IBase* value) { nextQueue = value; }
    Operate::NubiOperateBase* getOperator() override { return pieceOperator; }
    virtual void setOperator(Operate::NubiOperateBase* value) { pieceOperator = value; }
    Score::IBase* getScore() override { return score; }
    virtual void setScore(Score::IBase* value) { score = value; }
    // The chain simulator, the chain-hint search and the chain seed, which the field uses.
    virtual void setChainSimulator(ChainSimulate::NubiChainSimulateBase* value) { chainSimulator = value; }
    virtual void setEntertainment(ChainSimulate::Entertainment* value) { entertainment = value; }
    virtual void setChainSeed(ChainSeed::NubiChainSeedBase* value) { chainSeed = value; }
    ChainSimulate::NubiChainSimulateBase* getChainSimulator() override { return chainSimulator; }
    ChainSimulate::Entertainment* getEntertainment() override { return entertainment; }
    ChainSeed::NubiChainSeedBase* getChainSeed() override { return chainSeed; }
    virtual void setThink(Think::IThink* value) { think = value; }
    Think::IThink* getThink() const override { return think; }
    // A dropped chain seed's key reaches the think (which keeps it when its row asks to).
    void seedKeyDropped(int column, int row, int chainLength) override;
    virtual void setActiveGauge(int index) { activeGauge = static_cast<uint8_t>(index == 1 ? 1 : 0); }
    int getActiveGauge() const override { return activeGauge; }
    virtual void setGauge(int index, OjamaGauge::NubiOjamaGaugeBase* gauge);
    OjamaGauge::NubiOjamaGaugeBase* getGauge(int index) override;
    AttackHistory& attackHistory() override { return history; }
    // Point the player at its slot's match entry.
    void bindEntry(const EntryLink& link);
    uint16_t entrySlotFlags() const { return *entry.slotFlags; }
    uint16_t entryVariant() const { return *entry.variant; }
    uint8_t entryKeyLayout() const { return *entry.keyLayout; }

    // -- garbage exchange ----------------------------------------------------------------------------
    virtual void setSourceBlocked(int slot, bool on);
    bool isSourceBlocked(int slot) const override;
    virtual void holdAt(int slot);
    void releaseAt(int slot) override;
    virtual void releaseAll();
    virtual void setSourceHold(int source, bool on);
    void setSourceDelayBase(int source, uint32_t frame) override;
    void endChainAll(uint32_t frame) override;
    virtual void endChainFor(int slot, uint32_t frame);
    void raiseBlazeLevel() override {}
    void afterOffset() override;
    virtual void onOffsetBy(NubiPlayerBase*) {}
    virtual uint32_t pendingFrom(int source, int gauge);
    uint32_t pendingTotal() override;
    virtual uint32_t activeFallingFrom(int source);
    virtual uint32_t activeFallingTotal();
    virtual uint32_t fallingTotal();
    void recountGauges(int source) override;
    uint32_t offsetPending(uint32_t power) override;
    uint32_t takeFalling(uint32_t amount, uint8_t* perSlot) override;
    virtual uint32_t offsetFromSources(const uint32_t* perSlot);
    virtual void clearGauges();
    void chainVoice(int link, int variant) override;
    // The slot's voice sequence waits or its voice channel still sounds (the match manager's
    // answer for the slot; nothing speaks without a manager).
    bool isVoiceBusy() const override;
    bool isInBlazePhase() const override { return false; }
    void setAttacking(int targetSlot, bool on) override;
    // Whether an attack of this player is on its way to the slot (set at its launch, cleared
    // when it lands).
    bool isAttacking(int targetSlot) const
    {
        return targetSlot >= 0 && targetSlot < 32 && ((attackingMask >> targetSlot) & 1u) != 0;
    }
    void noteAttackedTarget(int targetSlot) override;
    void attackEnded(int targetSlot) override;
    void onAttackLanded() override {}
    void recordAttackFrame(uint32_t frame) override { lastAttackFrame = frame; }

    // -- marks, handicap, danger -------------------------------------------------------------------
    virtual void setMarkByte(uint8_t value) { markByte = value; }
    virtual uint8_t getMarkByte() const { return markByte; }
    virtual int getWarningLevel() const;
    virtual void applyHandicap(int level, bool full);
    virtual void scaleChainPower(uint32_t percent);
    virtual uint32_t getChainPowerPercent() const { return chainPowerPercent; }
    virtual void setSuspended(bool on) { suspended = on ? 1 : 0; }
    virtual bool isSuspended() const { return suspended != 0; }
    virtual void scriptEventA();
    virtual void scriptEventB();
    virtual int getDangerLevel() const { return dangerLevel; }
    // Write the computer-substitute bit of the entry; the old word without that bit.
    virtual uint16_t setComputerSubstitute(bool on);
    virtual void wakeThink();
    // A think woken before the match starts (the scene wakes the computers as its start call
    // begins) works through the call, but for no more frames than the normal call lasts:
    // at the start it is given the frames of them it has not had. So what the computers have
    // thought when play starts is the same whether the call was shown, how long it took on
    // this cabinet, or a replay is checked without any presentation.
    static constexpr uint32_t kThinkFramesBeforeStart = 194;
    void thinkThroughStartCall();
    bool canStep() const override { return stepEnabled != 0 && !suspended; }
    virtual void setStepEnabled(bool on) { stepEnabled = on ? 1 : 0; }
    virtual bool isSettled() const;
    virtual bool hasRemoteInputPending() const;
    virtual uint32_t getConfirmedFrame() const { return confirmedFrame; }
    virtual void setConfirmedFrame(uint32_t frame) { confirmedFrame = frame; }
    virtual uint32_t getLoseFrame() const { return loseFrame; }
    void markLoseFrame() override { loseFrame = frameCounter; }
    virtual uint32_t getFinishFrame() const { return finishFrame; }
    // The frame on which the player was declared the winner (0 while it was not).
    uint32_t getDeclaredFrame() const override { return declaredFrame; }
    void markFinishFrame() override { finishFrame = frameCounter; }

    // -- the frame -------------------------------------------------------------------------------------
    // One frame of play; true when the manager should step the player again this tick.
    virtual bool stepFrame();
    // The chain hint that matters to this player: with two players, the opponent's chain
    // when its landed field runs exactly the chain it was hinted; else this field's own.
    virtual int opponentChainHint();
    virtual uint32_t getNetworkFrame() const;
    virtual void watchSilence();
    void setStalled(bool on) override { stalled = on ? 1 : 0; }
    virtual bool isStalled() const { return stalled != 0; }
    virtual void setHalted(bool on) { halted = on ? 1 : 0; }
    virtual bool isHalted() const { return halted != 0; }
    // Running (allowed to step) and not halted: what shown motion tied to the player waits on.
    bool isActive() const { return stepEnabled != 0 && halted == 0; }
    virtual void syncOperatorFrame(uint32_t frame);
    virtual uint32_t getDangerOnsets() const { return dangerOnsets; }
    virtual bool isLoudDanger() const { return loudDanger[0] != 0; }
    virtual bool isVeryLoudDanger() const { return loudDanger[1] != 0; }
    virtual bool isReady() const { return true; }
    virtual bool getHeightDanger() const { return heightDanger != 0; }
    bool getGarbageDanger() const { return garbageDanger != 0; }
    virtual void setGarbageSuppressed(bool on);
    virtual bool isSuppressionSettled() const;
    virtual void updateTargetPoints();
    virtual void stepBlazeGauge() {}
    virtual void lose();
    virtual void stepIdle() {}
    virtual void stepStarted();
    virtual void updateDangerLevel();
    virtual bool updateDanger();
    virtual bool updateTimeWarning();
    virtual bool updateHeightDanger();
    virtual bool updateGarbageDanger();
    virtual void updateLoudDanger();
    virtual void playWinVoice();
    virtual void playLoseVoice();
    virtual void stepPhase();
    // The think's work of one frame (before the start, within its frames for the call).
    void stepThink();
    static uint16_t speedStepValue(int step);
    virtual bool mayAdvanceAfterLoss() const;
    virtual bool mayStepParts() const { return true; }

    // What the field needs of its player beyond the above.
    void setChainThreshold(bool on) override { chainThreshold = on ? 1 : 0; }
    bool getChainThreshold() const override { return chainThreshold != 0; }
    void pieceEnd() override {}

    // -- helpers -----------------------------------------------------------------------------------------
    // Waiting and falling garbage less the chain estimate the field recorded, not below 0.
    uint32_t dangerGarbage();
    // The playable width (stored width - 2) and the stored height of the field.
    int playableWidth() const;
    int storedHeight() const;
    // The clock kind of the field (2: a timed field) and its remaining frames; none here.
    virtual int fieldClockKind() const { return 0; }
    virtual int32_t fieldRemainingTime() const { return 0; }
    // The garbage the chain simulator estimated for the chain the field hinted at last.
    virtual uint32_t chainHintEstimate() const { return field ? field->chainHintGarbage : 0; }
    // The player of another slot, or null.
    static NubiPlayerBase* playerAt(int slot);
    // Whether the network manager is connected in internet mode.
    static bool internetConnected();

    // Fields, in the order the player keeps them.
    uint32_t phase = kPhaseCreated;
    uint32_t phaseTimer = 0;
    uint32_t seed = 0;
    uint8_t computer = 0;
    uint8_t slot;
    uint8_t team;
    int32_t character;
    uint32_t position = 0;
    uint32_t frameCounter = 0;
    uint32_t confirmedFrame = 0;
    uint32_t loseFrame = 0;
    uint32_t finishFrame = 0;
    uint32_t declaredFrame = 0;
    // Stalled frames on which the link brought the peer's turn, and stalled frames in all,
    // since the player last advanced.
    uint32_t silenceCounter = 0;
    uint32_t stalledFrames = 0;
    uint8_t stalled = 0;
    uint8_t halted = 0;
    // The frames the think has worked before the match started.
    uint32_t thinkFramesBeforeStart = 0;
    uint8_t silenceAborted = 0;  // the watchdog has aborted the match once

    Field::NubiFieldBase* field = nullptr;
    Input::NubiInputBase* input = nullptr;
    Next::IBase* nextQueue = nullptr;
    Operate::NubiOperateBase* pieceOperator = nullptr;
    uint8_t rotatingStart = 0;
    uint8_t activeGauge = 0;
    OjamaGauge::NubiOjamaGaugeBase* gauges[2] = {};
    Score::IBase* score = nullptr;
    ChainSimulate::NubiChainSimulateBase* chainSimulator = nullptr;
    ChainSimulate::Entertainment* entertainment = nullptr;
    ChainSeed::NubiChainSeedBase* chainSeed = nullptr;
    Think::IThink* think = nullptr;

    RuleRecord ruleRecord;
    uint32_t chainPowerTable[kChainPowerLinks] = {};
    uint32_t chainPowerStep = 0;
    uint32_t chainPowerPercent = 1;
    uint16_t targetPoints = 0;
    uint8_t offsetFlags[kMaxSlots] = {};
    uint8_t blockedSources[kMaxSlots] = {};
    uint8_t markByte = 0;
    uint8_t suspended = 0;
    uint8_t offsetPendingFlag = 0;
    int32_t dangerLevel = 0;
    uint8_t stepEnabled = 1;
    uint8_t heightDanger = 0;
    uint8_t garbageDanger = 0;
    int32_t garbageDangerHold = 0;
    int32_t freeCells = 0;
    uint8_t dangerLatch = 0;
    uint32_t dangerOnsets = 0;
    uint8_t loudDanger[2] = {};
    uint32_t ruleConstant = 7;
    AttackHistory history;
    uint8_t garbageSuppressed = 0;
    // A full handicap asked for the computer substitute; the game mode acts on it.
    uint8_t substituteRequested = 0;

    // Bookkeeping the rules engine reports.
    uint8_t chainThreshold = 0;
    uint32_t attackingMask = 0;
    uint32_t attackedTargets = 0;
    uint32_t endedAttacks = 0;
    uint32_t lastAttackFrame = 0;

protected:
    // Set the danger flags after the level is decided (hook of the Blaze player).
    void finishDangerLevel();
    EntryLink entry;
    uint16_t ownSlotFlags = 0;
    uint16_t ownVariant = 0;
    uint8_t ownKeyLayout = 0;
};

// The classic player: passes pad events on to the input service.
class NubiPlayer : public NubiPlayerBase {
public:
    NubiPlayer(TaskBase* parent, int slot, int teamNumber, int character)
        : NubiPlayerBase(parent, slot, teamNumber, character)
    {
    }

    void padEvent(int kind) override;
    void padEventEx(int kind, int value, int count) override;
    // Whether pad events reach the input service now.
    bool padEventsAllowed() const;
};

// The Blaze player: adds the Blaze gauge and the chain power of Blaze time.
class BlazePlayer : public NubiPlayer {
public:
    BlazePlayer(TaskBase* parent, int slot, int teamNumber, int character);

    void setupForMatch() override;
    uint32_t chainPower(uint32_t link) const override;
    void raiseBlazeLevel() override;
    void offsetReturned() override;
    void onOffsetBy(NubiPlayerBase* offsetter) override;
    int getWarningLevel() const override;
    void applyHandicap(int level, bool full) override;
    void scaleChainPower(uint32_t percent) override;
    void stepBlazeGauge() override;
    void updateDangerLevel() override;
    bool updateDanger() override;
    bool updateHeightDanger() override;
    bool isInBlazePhase() const override { return inBlazeTime != 0; }
    // The Blaze field's state (2 while its time runs) and the frames of time left.
    int fieldClockKind() const override;
    int32_t fieldRemainingTime() const override;

    void setBlazeGauge(BlazeGauge* gauge) { blazeGauge = gauge; }
    BlazeGauge* getBlazeGauge() override { return blazeGauge; }
    void setInBlazeTime(bool on) { inBlazeTime = on ? 1 : 0; }
    void setInBlazePhase(bool on) override { setInBlazeTime(on); }
    bool isBlazeEnabled() const override { return blazeEnabled != 0; }
    bool isBlazeTimeUp() const { return blazeTimeUp != 0; }
    // The time add of an offset (through its task or at once).
    void addOffsetTime();
    // Whether an offset's time is taken now: outside Blaze time, the store not full (a player
    // that has lost still takes it).
    bool takesOffsetTime() const;
    // The field's attack travel speed toward this player's opponents (1 when unknown).
    float travelSpeed() const;

    BlazeGauge* blazeGauge = nullptr;
    uint8_t inBlazeTime = 0;
    uint32_t blazeChainPower[kChainPowerLinks] = {};
    uint8_t blazeEnabled = 1;
    uint8_t ruleByte = 0;
    uint8_t blazeTimeUp = 0;

private:
    void offsetByInNetworkMatch(NubiPlayerBase* offsetter);
};

// The placeholder of an empty slot, so that other players can address it.
class Dummy : public NubiPlayer {
public:
    Dummy(TaskBase* parent, int slot) : NubiPlayer(parent, slot, slot, -1) {}

    void setupForMatch() override {}
    void start() override {}
    void declareWinner() override {}
    void loseField() override {}
    bool hasLost() const override { return false; }
    bool isFieldFinished() const override { return false; }
    void applyHandicap(int, bool) override {}
    void scriptEventA() override {}
    void scriptEventB() override {}
    void lose() override {}
    void stepStarted() override {}
    bool stepFrame() override;
};

// A Blaze gauge gain flying to the player: lands when the player's frame reaches it.
class BlazeGaugeAddTask : public Field::PooledWork {
public:
    BlazeGaugeAddTask(TaskBase* host, BlazePlayer* player, int32_t actFrame);
    void update() override;

    BlazePlayer* player;
    int32_t actFrame;
};

// Blaze time flying to the player after its garbage was offset.
class BlazeTimeAddTask : public Field::PooledWork {
public:
    BlazeTimeAddTask(TaskBase* host, BlazePlayer* player, float actFrame);
    void update() override;

    BlazePlayer* player;
    float actFrame;
    uint8_t done = 0;
    // Set in a network match: whether the time is taken is decided on the act frame (see
    // BlazePlayer::onOffsetBy).
    uint8_t decidedOnLanding = 0;
};

} // namespace Nubi::Player
