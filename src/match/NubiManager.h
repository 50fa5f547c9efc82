#pragma once

#include "rules/MatchServices.h"
#include "rules/RuleRecord.h"
#include <cstddef>  // before the task header, which uses size_t
#include "runtime/TaskBase.h"

#include <cstdint>

// The match manager: owns the players of a running match, the match's seeded random source
// and its rule record. Only one exists at a time.

namespace Nubi::ColorBuf { class Base; }
namespace Nubi::Player { class IPlayer; }

namespace Nubi {

constexpr int kMaxPlayers = 4;

class ManagerBase : public TaskBase {
public:
    ManagerBase(int group, TaskBase* parent) : TaskBase(group, parent) {}
};

class Manager : public ManagerBase {
public:
    // A manager of update group 1 under a match scene, for a rule (0 Blaze, 1 classic).
    Manager(TaskBase* parent, int rule, int playerCount);
    ~Manager() override;

    int getRule() const { return rule; }
    void setRule(int value) { rule = value; }

    // Let the game mode fill the rule record and patch it for the scene kind and player count.
    void setupRuleRecord();
    const RuleRecord& getRuleRecord() const { return ruleRecord; }

    // The match random source: the seed steps as a linear congruential sequence and the
    // high 16 bits scale into 0..n-1 (n = 0 gives them raw). All cabinets of a match and
    // every replay draw the same values because every draw happens inside a tick.
    void setSeed(uint32_t value) { seed = value; }
    uint32_t getSeed() const { return seed; }
    uint32_t random(uint32_t n);

    // The match's frame counter (the piece blobs' axis blink follows it); the match tick
    // counts it on.
    uint32_t getFrameCounter() const { return frameCounter; }
    void setFrameCounter(uint32_t frame) { frameCounter = frame; }

    int getPlayerCount() const { return playerCount; }
    // The player of a slot; null for an empty slot or a slot outside 0..3.
    Player::IPlayer* getPlayer(int slot) const;
    // Put a player into a slot (null empties it).
    void attachPlayer(int slot, Player::IPlayer* player);

    // Colour buffers registered by the game mode: 0 for every player, 1 for odd slots in
    // scene kind 2.
    void setColourBuffer(int index, ColorBuf::Base* buffer);
    ColorBuf::Base* getColourBuffer(int index) const;
    // Put every registered buffer's colour order and sequences in place for a new game.
    void resetColourBuffers();

    void setEffectDispatcher(Effect::Base* effect) { effectDispatcher = effect; }
    Effect::Base* getEffectDispatcher() const { return effectDispatcher; }
    void setCutInDisplay(CutIn::Base* display) { cutInDisplay = display; }
    CutIn::Base* getCutInDisplay() const { return cutInDisplay; }

    uint16_t getGamesPerSet() const { return gamesPerSet; }
    void setGamesPerSet(uint16_t n) { gamesPerSet = n; }
    uint16_t getSetsToWin() const { return setsToWin; }
    void setSetsToWin(uint16_t n) { setsToWin = n; }

    // The voice-sequence record of a slot (4 bytes: 2 x count + 1 while waiting, voice, 8, 8).
    uint8_t* voiceSequence(int slot) { return slot >= 0 && slot < kMaxPlayers ? voiceSequences[slot] : nullptr; }

    // Network synchronisation phase of a slot (0 to 3) as its field moves through a turn.
    void setSyncPhase(int slot, int phase);
    int getSyncPhase(int slot) const;
    // A slot's danger/voice level; a level of 6 or more is kept against 5 or less.
    void setStickyLevel(int slot, int level);
    int getStickyLevel(int slot) const;
    // Whether a losing player may act now: with two players not while the other one still
    // offsets with a chain.
    bool mayAct(int slot) const;
    // Mark a slot's player for the lose voice.
    void flagPlayerVoice(int slot);
    bool isPlayerVoiceFlagged(int slot) const;
    // Whether the other players are close enough behind the player of a slot in frames
    // (always without the in-match message exchange).
    bool isWithinLead(int slot, int margin, bool sameTeamOnly) const;
    // The frame at which the peers agreed to halt (0 none).
    uint32_t getHaltFrame() const { return haltFrame; }
    void setHaltFrame(uint32_t frame) { haltFrame = frame; }

    // The manager's run state as the players read it (1 running, 4 stopped).
    void start() { state = 1; }
    void stop() { state = 4; }
    bool isRunning() const { return state == 1; }
    // Present players whose field is not over.
    int countPlayersInPlay() const;
    // The display position of a slot.
    uint32_t getPosition(int slot) const;
    void setPosition(int slot, uint32_t position);
    // A winner's call once its garbage is settled: the losers are blown away and a deciding
    // game ends the music. Nothing to announce until the decision exists.
    void announceIfDecided() {}
    // Every player that lost has its field finished.
    bool areLosersSettled() const;
    // This machine's slot.
    int getLocalSlot() const { return localSlot; }
    void setLocalSlot(int slot) { localSlot = slot; }
    // The network peer state of a slot (1: the peer's input arrives).
    int getPeerState(int slot) const { return slot >= 0 && slot < kMaxPlayers ? peerStates[slot] : 0; }
    void setPeerState(int slot, int value)
    {
        if (slot >= 0 && slot < kMaxPlayers) peerStates[slot] = value;
    }

    // The match settings' scene kind and match kind.
    int getSceneKind() const { return sceneKind; }
    void setSceneKind(int kind) { sceneKind = kind; }
    int getMatchKind() const { return matchKind; }
    void setMatchKind(int kind) { matchKind = kind; }

private:
    uint32_t seed = 0;
    uint32_t frameCounter = 0;
    int32_t rule;
    int32_t playerCount;
    Player::IPlayer* players[kMaxPlayers] = {};
    Effect::Base* effectDispatcher = nullptr;
    CutIn::Base* cutInDisplay = nullptr;
    RuleRecord ruleRecord = {};
    ColorBuf::Base* colourBuffers[2] = {};
    uint16_t setsToWin = 1;
    uint16_t gamesPerSet = 1;
    int32_t sceneKind = 0;
    int32_t matchKind = 0;
    uint8_t voiceSequences[kMaxPlayers][4] = {};
    int32_t syncPhases[kMaxPlayers] = {};
    int32_t stickyLevels[kMaxPlayers] = {};
    uint8_t voiceFlags = 0;
    uint32_t haltFrame = 0;
    int32_t state = 0;
    int32_t localSlot = 0;
    uint32_t positions[kMaxPlayers] = {0, 1, 2, 3};
    int32_t peerStates[kMaxPlayers] = {};
};

// The live manager from the start of its construction to the end of its destruction.
extern Manager* managerInstance;
// The live manager once its members are set up (the game modes use it).
extern Manager* managerReadyInstance;

} // namespace Nubi
