#pragma once

#include "rules/MatchContext.h"
#include "rules/MatchServices.h"
#include "rules/PooledWork.h"
#include "rules/RuleRecord.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"

#include <cstdint>

// The match manager: the one object that owns the players of a running match and advances
// them. Every frame it runs whole ticks by its speed factor; a tick steps the match state,
// the game mode and every player in lock-step. It decides when a game is over (at most one
// team left in play), counts game and set wins, keeps per-player statistics, owns the
// match's seeded random source, and plays the match's music and voices. Only one exists at
// a time.
//
// [SECTION] index of the sources:
//   NubiManager.cpp       construction, set-up, the tick, lock-step, decisions, statistics
//   NubiManagerMusic.cpp  music tracks, fades, voice queue and sequences, win sounds

namespace Nubi::Player { class NubiPlayerBase; }
namespace Nubi::NetPlay { class Exchange; }
namespace ParamEdit { class ParameterEditor; }

namespace Nubi {

// The whole ticks a frame runs for a speed factor, with the fraction carried in the
// accumulator. A factor below 0, NaN, or above kMaxTicksPerFrame counts as 0 or that
// maximum, so replay seeking (negative factors) and absurd factors never run away; the
// accumulator stays within [0, 1) between frames.
constexpr int kMaxTicksPerFrame = 16;
int ticksForFrame(float& accumulator, float speedFactor);

// Scripted-match garbage: clears the target's active gauge and drops an amount on it once the
// target's frame counter reaches the fire frame (a Work item of the field's first host).
class ReserveOjama : public Field::PooledWork {
public:
    ReserveOjama(TaskBase* host, Player::NubiPlayerBase* target, uint32_t fireFrame, int32_t amount);
    void update() override;

    Player::NubiPlayerBase* target;
    uint32_t fireFrame;
    int32_t amount;
};

class ManagerBase : public TaskBase {
public:
    ManagerBase(int group, TaskBase* parent) : TaskBase(group, parent) {}
};

// The manager is the rules engine's match context: it installs itself while it lives.
class Manager : public ManagerBase, public MatchContext {
public:
    // The match states.
    enum State : int32_t {
        kStateSetUp = 0,
        kStateRunning = 1,
        kStateDecided = 2,
        kStateSettling = 3,
        kStateStopped = 4,
    };
    static constexpr uint32_t kPlayFramesCap = 21602340;
    static constexpr uint16_t kSetWinsCap = 999;
    static constexpr int kSettleFrames = 30;
    // The frames a survivor plays past the last loss before it is declared the winner.
    static constexpr uint32_t kDecisionMargin = 5;
    static constexpr int kVoiceQueueSize = 4;

    // A manager of update group 1 under a match scene, for a rule (0 Blaze, 1 classic) and a
    // player count; scene kind, match kind and local slot come from the match settings.
    Manager(TaskBase* parent, int rule, int playerCount);
    ~Manager() override;

    // -- [SECTION] lifecycle ------------------------------------------------------------------
    // Once a frame: whole ticks by the speed factor, then music and voices.
    void update() override;
    int getRule() const final { return rule; }
    void setRule(int value) { rule = value; }
    // Let the game mode fill the rule record and patch it for the scene kind and player count.
    void setupRuleRecord();
    const RuleRecord& getRuleRecord() const final { return ruleRecord; }
    void start();
    // Start one player (also one that joins a running match).
    void startPlayer(Player::NubiPlayerBase* player);
    void stop();
    // End the match where it stands (a scripted lesson that is over): every present
    // player's field finishes its play and the manager stops. The scene learns of it through
    // its per-frame test of isDecided. A match already decided or stopped is left as it is.
    void finishMatch();
    int getState() const { return state; }
    bool isIdle() const { return state == kStateSetUp; }
    bool isRunning() const { return state == kStateRunning; }
    bool isDecided() const { return state > kStateRunning; }
    bool isInPlay() const { return state < kStateSettling; }
    bool isStopped() const { return state == kStateStopped; }
    bool isSetDecided() const { return setDecided != 0; }
    void markSetDecided() { setDecided = 1; }
    void beginSet();
    void setupMatch();
    void endMatch();
    // Raise the handicap level of every player marked for it and clear the marks.
    void applyHandicapRaises();
    // The pending handicap raise marks (a match scene carries them over its restart).
    uint16_t getHandicapRaise(int slot) const { return slot >= 0 && slot < kMaxPlayers ? handicapRaise[slot] : 0; }
    void setHandicapRaise(int slot, uint16_t mark)
    {
        if (slot >= 0 && slot < kMaxPlayers) handicapRaise[slot] = mark;
    }
    // Tell the cut-in display that the scene restarts the match.
    void forwardToCutIn();
    // A pause menu holds the play timer: the match scene's play is frozen under it.
    static bool isPlayTimerHeld();

    // -- [SECTION] the tick --------------------------------------------------------------------
    void tick();
    void stepPlayers();
    // Whether the game is decided (probe: nothing changes but the winner team).
    bool decide(bool probe);
    bool areAllPlayersSettled() const;
    bool isResultReady() const;
    void recordGameStatistics();
    void countGameWin();
    void setSpeedFactor(float factor) { speedFactor = factor; }
    float getSpeedFactor() const final { return speedFactor; }
    // The speed the objects' timers advance by this frame.
    float getSpeed() const { return speedFactor; }
    int getWinnerTeam() const { return winnerTeam; }
    // The hash of the game decided last (see match/GameHash.h), taken on its decision frame.
    uint64_t getGameHash() const { return gameHash; }
    int getFinishKind() const { return finishKind; }
    int getFinishChain() const { return finishChain; }
    // No finish to show: finish kind 0, no finishing chain (a match scene leaving or going on).
    void clearFinish()
    {
        finishKind = 0;
        finishChain = -1;
    }

    // -- [SECTION] random source ------------------------------------------------------------------
    // seed := seed * 1566083941 + 2531011; the high 16 bits scaled into 0..n-1 (n = 0: raw).
    void setSeed(uint32_t value) { seed = value; }
    uint32_t getSeed() const { return seed; }
    uint32_t random(uint32_t n) final;

    // -- [SECTION] counts and time ---------------------------------------------------------------------
    int32_t getFrameCount() const { return frameCount; }
    // The frame counter the piece blobs' axis blink follows (the tick count).
    uint32_t getFrameCounter() const final { return static_cast<uint32_t>(frameCount); }
    void setFrameCounter(uint32_t frame) { frameCount = static_cast<int32_t>(frame); }
    uint32_t getPlayFrames() const { return playFrames; }
    uint32_t getPlaySeconds() const { return playFrames / 60; }
    void setPlaySeconds(uint32_t s);
    uint32_t getDecisionFrame() const { return decisionFrame; }
    uint32_t getDecisionSeconds() const { return decisionFrame / 60; }
    uint32_t getDecisionHundredths() const { return (decisionFrame % 60) * 100 / 60; }
    int32_t getTotalPlaySeconds() const { return totalPlaySeconds; }

    // -- [SECTION] players -------------------------------------------------------------------------------
    int getPlayerCount() const final { return playerCount; }
    int countPlayersInPlay() const;
    // The players in play as the player of `slot` sees them on its frame `frame`. On a single
    // cabinet that is everyone not yet out; a network match counts another player out only
    // from the lead after its loss, which every cabinet's copy has played by then.
    int countPlayersInPlayAt(int slot, uint32_t frame) const;
    // Build the player of a slot through the game mode (an empty entry leaves the slot null).
    void createPlayer(int slot);
    // A placeholder player with a 6 x 12 field and a garbage gauge.
    void createDummyPlayer(int slot);
    void removePlayer(int slot);
    // The player of a slot as the rules engine sees it; null for an empty slot or one outside 0..3.
    Player::IPlayer* getPlayer(int slot) const final;
    // The match player of a slot (the one the manager steps); null when the slot has none.
    Player::NubiPlayerBase* getMatchPlayer(int slot) const;
    // Put a player into a slot (null empties it). A rules-engine player is seen by the rules
    // engine but not stepped; a match player is both.
    void attachPlayer(int slot, Player::IPlayer* player);
    void attachMatchPlayer(int slot, Player::NubiPlayerBase* player);
    uint32_t getPosition(int slot) const;
    // The display position a manager of `players` gives a slot when it is made: the local
    // slot is position 0 and the others follow in slot order; with three or four players
    // every slot is numbered in slot order.
    static uint32_t initialPosition(int slot, int players, int localSlot);
    void setPosition(int slot, uint32_t position);
    int getSlotAtPosition(int position) const;
    int getLocalSlot() const final { return localSlot; }
    void setLocalSlot(int slot) { localSlot = slot; }
    // The network peer state of a slot (1: the peer's input arrives).
    int getPeerState(int slot) const;
    void setPeerState(int slot, int value);

    // -- [SECTION] games and sets -------------------------------------------------------------------
    uint16_t getGamesPerSet() const { return gamesPerSet; }
    void setGamesPerSet(uint16_t n) final { gamesPerSet = n; }
    uint16_t getSetsToWin() const { return setsToWin; }
    void setSetsToWin(uint16_t n) final { setsToWin = n; }
    uint16_t getGameWins(int slot) const;
    uint16_t getSetWins(int slot) const;
    void setSetWins(int slot, uint16_t n);
    uint16_t getDrawCount() const { return drawCount; }
    void setDrawLimit(uint16_t n) { drawLimit = n; }
    bool isDrawLimitReached() const { return drawCount >= drawLimit; }
    void setHold(bool on) { holdFlag = on ? 1 : 0; }
    bool isHoldReached() const { return holdReached != 0; }
    uint16_t getLocalGameWins() const { return getGameWins(localSlot); }
    uint32_t queryLocalPlayer() const;
    void announceIfDecided();
    bool isLastTeam(int slot) const;
    bool areLosersSettled() const;
    bool hasSets() const { return setsFlag != 0; }
    bool isAtMatchPoint(int slot) const { return slot >= 0 && slot < kMaxPlayers && matchPoint[slot] != 0; }
    bool isMatchPointContested() const { return matchPointContested != 0; }
    void updateMatchPoint();
    void applySlotKinds();
    void endLocalTeam();
    void wakeThinkAll();
    bool areAllPlayersReady() const;
    void reserveOjama(int slot, int32_t amount, uint32_t delay);
    // The rule a match script put the match in (0 Blaze, 1 classic), kept for the script's
    // own use; the running match reads its rule from its players' records.
    void setInitMode(int32_t mode) { initMode = mode; }
    int32_t initMode = -1;

    // -- [SECTION] statistics ------------------------------------------------------------------------------
    struct GameRecordA {
        uint8_t maxPerStep;
        uint8_t maxChain;
    };
    struct GameRecordB {
        uint32_t counters[15];
    };
    struct GameRecordC {
        uint32_t counters[10];  // six field counters, max per step, two counters, max chain
        uint8_t played;
    };
    const GameRecordA* getGameRecordA(int slot) const;
    const GameRecordB* getGameRecordB(int slot) const;
    const GameRecordC* getGameRecordC(int slot) const;
    void clearGameRecordA();
    void clearGameRecordsBC();
    uint8_t getLongestChain(int slot) const;
    uint8_t getAllClearTotal(int slot) const;
    uint8_t getSpareByte(int slot) const;

    // -- [SECTION] services set by the scene and the game mode -----------------------------------------------
    void setEffectDispatcher(Effect::Base* effect) { effectDispatcher = effect; }
    Effect::Base* getEffectDispatcher() const final { return effectDispatcher; }
    void setCutInDisplay(CutIn::Base* display) { cutInDisplay = display; }
    CutIn::Base* getCutInDisplay() const final { return cutInDisplay; }
    // Colour buffers registered by the game mode: 0 for every player, 1 for odd slots in
    // scene kind 2.
    void setColourBuffer(int index, ColorBuf::Base* buffer) final;
    GameMode::PlayerFactory* getPlayerFactory() const final;
    ColorBuf::Base* getColourBuffer(int index) const final;
    // Put every registered buffer's colour order and sequences in place for a new game.
    void resetColourBuffers();
    void setProfileOption(bool on) { profileOption = on ? 1 : 0; }
    bool getProfileOption() const { return profileOption != 0; }

    // -- [SECTION] music and voices ----------------------------------------------------------------------------
    void selectMusic();
    void musicFadeOut(int frames);
    void musicFadeIn(int frames);
    void musicStopAll(bool force);
    void musicStop();
    void setMusicOn(bool on) { musicOn = on ? 1 : 0; }
    bool isMusicOn() const { return musicOn != 0; }
    void setTeamMusicOption(bool on) { teamMusicOption = on ? 1 : 0; }
    void setVoicesOn(bool on) { voicesOn = on ? 1 : 0; }
    bool getVoicesOn() const override { return voicesOn != 0; }
    // Queue a voice of a slot behind the others; a fifth is dropped. False when dropped.
    bool queueVoice(int slot, int voice);
    void stepVoiceQueue();
    void stepVoiceSequences();
    void stepChannelCountdowns();
    void flagPlayerVoice(int slot) final;
    bool isPlayerVoiceFlagged(int slot) const;
    void playWinSound();
    void playGameEndSound();
    int getCurrentTrack() const { return currentTrack; }
    bool isMusicStopped() const { return musicStopped != 0; }
    int getFadeNesting() const { return fadeNesting; }
    int getVoiceQueueCount() const { return voiceQueueCount; }
    // The voice-sequence record of a slot (flags, voice, countdown, interval).
    uint8_t* voiceSequence(int slot) final { return slot >= 0 && slot < kMaxPlayers ? voiceSequences[slot] : nullptr; }
    // Whether a slot still speaks: a voice sequence of it waits, or its voice channel still
    // sounds. Whatever would speak next for the slot waits for this to end.
    bool isSlotVoiceBusy(int slot) const;

    // -- [SECTION] network synchronisation phases and levels ----------------------------------
    void setSyncPhase(int slot, int phase) final;
    int getSyncPhase(int slot) const;
    // A slot's danger/voice level; a level of 6 or more is kept against 5 or less.
    void setStickyLevel(int slot, int level) final;
    int getStickyLevel(int slot) const;
    // Whether a losing player may act now: with two players not while the other one still
    // offsets with a chain.
    bool mayAct(int slot) const final;
    // The same as of a frame of the player in `slot`: 1 may act, 0 may not, -1 not known yet
    // (network play: this cabinet's copy of the other player has not played that far).
    int mayActAt(int slot, uint32_t frame) const final;
    // Two players: the other player's field as the tick of `slot`'s player on `frame` sees
    // it on a single cabinet (the other's state after the same frame when it plays first, or
    // after the one before), in a network match as of the lead before that frame. 1 with
    // *state filled, 0 when there is no other field or the other player had lost by then, -1
    // while this cabinet's copy has not played that far.
    int otherFieldAt(int slot, uint32_t frame, Field::SharedFieldState* state) const final;
    // Whether the other players are close enough behind the player of a slot in frames
    // (always without the in-match message exchange).
    bool isWithinLead(int slot, int margin, bool sameTeamOnly) const final;
    bool isWithinLeadOf(int slot, uint32_t frame, int margin, bool sameTeamOnly) const;
    uint32_t getHaltFrame() const final { return haltFrame; }
    void setHaltFrame(uint32_t frame) { haltFrame = frame; }
    bool isHalted() const { return halted != 0; }
    void haltAtAgreedFrame();

    // -- [SECTION] network run checks and halt agreement (NubiManagerNet.cpp) -------------------
    // The lead a player may take over a remote human's confirmed frame before it is held
    // (hold), and the lead it must fall back to before it runs again (release).
    struct LeadLimits {
        uint32_t hold;
        uint32_t release;
    };
    static LeadLimits leadLimitsFor(int matchKind, bool computer);
    // One hysteresis step of slot's hold bit j for a player at frame f against a confirmed
    // frame; false refuses the run.
    bool checkLead(int slot, int j, uint32_t f, uint32_t confirmed, LeadLimits limits);
    uint8_t getLeadMask(int slot) const { return slot >= 0 && slot < kMaxPlayers ? leadMasks[slot] : 0; }
    bool isAnyPlayerBehind(const Player::NubiPlayerBase* player) const;
    bool mayRunAsWaiting(const Player::NubiPlayerBase* player) const;
    bool mayRunAsComputer(const Player::NubiPlayerBase* player);
    bool mayRunAsRemote(const Player::NubiPlayerBase* player) const;
    bool mayRunAsLocal(const Player::NubiPlayerBase* player);
    // The run permission of every present player by the checks that fit it.
    void applyRunChecks();
    // An internet match: the network manager is connected in internet mode, its matching
    // object runs a network match, and no replay plays.
    static bool isInternetMatch();
    // Once a frame in an internet match without the message exchange: take in the remote
    // inputs, set the run permissions, step the halt agreement of the status bytes.
    void netThrottle();
    // Answers whether the match runs for this machine.
    bool netReceive();
    void netHaltStep();
    // Whether the scene may ask to halt the computer players now.
    bool mayRequestHalt();
    // The early end when the humans are out: a probe answers whether computer players are
    // in play; otherwise the computers are halted (see the source).
    bool haltComputerPlayers(bool probe);
    // Halt agreement: none, requested, then the machines catch up and acknowledge through
    // their status bytes (catching up -> offered -> agreed), done.
    enum HaltState : int32_t {
        kHaltNone = 0, kHaltRequested = 1, kHaltCatchingUp = 2, kHaltOffered = 3, kHaltAgreed = 4, kHaltDone = 5,
    };
    void requestHalt(bool on);
    // An agreement on the halt is only ever under way between the machines of an internet
    // match; elsewhere nothing is waited for.
    bool isHaltPending() const { return isInternetMatch() && haltState != kHaltNone && haltState != kHaltDone; }
    int getHaltState() const { return haltState; }
    void netPlayHaltStep();

    // The match settings' scene kind and match kind (copied at construction).
    int getSceneKind() const final { return sceneKind; }
    void setSceneKind(int kind) { sceneKind = kind; }
    int getMatchKind() const final { return matchKind; }
    void setMatchKind(int kind) { matchKind = kind; }

private:
    // The loser that decided the game and the attack that did it (null when none qualifies).
    struct Decider {
        Player::NubiPlayerBase* loser = nullptr;
        const void* entry = nullptr;  // AttackHistory::Entry
        bool byAttack = false;
    };
    Decider findDecider() const;
    void computeFinishKind();
    bool isOnWinnerTeam(const Player::NubiPlayerBase* player) const;
    void stepOnePlayer(Player::NubiPlayerBase* player, int slot, bool* again);
    // A replay halts the computer players once a player reaches the frame its match halted
    // them on.
    void haltAtReplayStopFrame(const Player::NubiPlayerBase* player);
    // The lock-step of a match with the in-match message exchange: every player once, then
    // the remote players that fell behind the leader up to `catchUpPasses` - 1 times more.
    void stepPlayersWithExchange(int catchUpPasses);
    // Whether this cabinet may declare a surviving player the winner now: always, unless the
    // player is run on another cabinet in a network match, where its owner's end message
    // names the frame and the copy here is declared when it has played up to it.
    bool isDeclaredHere(int slot, const Player::NubiPlayerBase* player) const;
    // Whether the copy of a player run on another cabinet must wait for its owner before it
    // plays another frame (it is never ahead of its owner).
    static bool waitsForOwner(const Player::NubiPlayerBase* player, int slot);
    // Whether a player in play is leadLimit() frames ahead of another player in play (network
    // play: it waits for the other one).
    bool isTooFarAhead(const Player::NubiPlayerBase* player) const;
    // Tell the exchange the furthest input frame a peer may send until the next tick: the lead
    // past the furthest of this cabinet's players in play (none in play: no limit).
    void limitPeerInput(NetPlay::Exchange& exchange) const;
    int musicRequestFor(const Player::NubiPlayerBase* player) const;
    bool voicesAllowedForRule() const;

    GameRecordA recordA[kMaxPlayers] = {};
    GameRecordB recordB[kMaxPlayers] = {};
    GameRecordC recordC[kMaxPlayers] = {};
    uint32_t seed = 0;
    int32_t rule;
    int32_t playerCount;
    Player::IPlayer* players[kMaxPlayers] = {};
    Player::NubiPlayerBase* matchPlayers[kMaxPlayers] = {};
    uint8_t positionOfSlot[kMaxPlayers] = {};
    uint8_t slotAtPosition[kMaxPlayers] = {};
    uint8_t advancedThisTick[kMaxPlayers] = {};
    Effect::Base* effectDispatcher = nullptr;
    CutIn::Base* cutInDisplay = nullptr;
    RuleRecord ruleRecord = {};
    ColorBuf::Base* colourBuffers[2] = {};
    int32_t state = kStateSetUp;
    int32_t settleCountdown = 0;
    uint32_t decisionFrame = 0;
    int32_t currentTrack = 5;
    uint8_t musicStopped = 0;
    uint8_t fadeNesting = 0;
    uint8_t trackHoldOff = 0;
    uint8_t profileOption = 0;
    uint8_t voicesOn = 1;
    uint8_t musicOn = 1;
    int32_t frameCount = 0;
    uint32_t playFrames = 0;
    uint16_t setsToWin = 1;
    int8_t winnerTeam = -1;
    uint16_t gamesPerSet = 1;
    uint16_t gameWins[kMaxPlayers] = {};
    uint16_t setWins[kMaxPlayers] = {};
    uint16_t drawCount = 0;
    uint16_t drawLimit = 0;
    uint8_t holdFlag = 0;
    uint8_t holdReached = 0;
    int32_t totalPlaySeconds = 0;
    uint8_t longestChain[kMaxPlayers] = {};
    uint16_t allClearTotal[kMaxPlayers] = {};
    uint8_t spareBytes[kMaxPlayers] = {};
    int32_t stickyLevels[kMaxPlayers] = {};
    uint8_t setsFlag = 0;
    uint8_t winSoundFlag = 0;
    uint8_t setDecided = 0;
    uint8_t matchPointContested = 0;
    uint8_t matchPoint[kMaxPlayers] = {};
    uint8_t teamMusicOption = 0;
    uint8_t localTeam = 0;
    struct QueuedVoice {
        uint8_t slot;
        uint8_t voice;
    };
    QueuedVoice voiceQueue[kVoiceQueueSize] = {};
    uint8_t voiceQueueCount = 0;
    uint8_t voiceQueueState = 0;
    int32_t soundSerial = -1;
    uint8_t winSoundPlayed = 0;
    uint8_t voiceRequests[kMaxPlayers] = {};
    int32_t syncPhases[kMaxPlayers] = {};
    uint8_t leadMasks[kMaxPlayers] = {};
    int32_t haltState = 0;
    uint32_t haltFrame = 0;
    float speedFactor = 1.0f;
    float speedAccumulator = 0.0f;
    int32_t finishKind = 0;
    int32_t finishChain = -1;
    uint16_t handicapRaise[kMaxPlayers] = {};
    uint8_t halted = 0;
    // Each player's state on the frame its game ended, and the game's hash (GameHash.cpp).
    void noteEndState(Player::NubiPlayerBase* player, int slot);
    void sealGameHash();
    uint64_t endStates[kMaxPlayers] = {};
    uint8_t endNoted[kMaxPlayers] = {};
    uint64_t gameHash = 0;

    int32_t sceneKind = SceneKind::Single;
    int32_t matchKind = MatchKind::Ordinary;
    int32_t localSlot = 0;
    int32_t peerStates[kMaxPlayers] = {};
    uint8_t voiceSequences[kMaxPlayers][4] = {};
    ParamEdit::ParameterEditor* ownEditor = nullptr;
};

namespace P2P {

// The manager the match scenes create; it adds nothing to the manager.
class ManagerDS : public Manager {
public:
    using Manager::Manager;
};

} // namespace P2P

// The live manager from the start of its construction to the end of its destruction.
extern Manager* managerInstance;
// The live manager once its members are set up (the game modes use it).
extern Manager* managerReadyInstance;

} // namespace Nubi
