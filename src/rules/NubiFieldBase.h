#pragma once

#include "rules/FieldCell.h"
#include "rules/NubiObjPool.h"
#include "rules/IObjField.h"
#include "rules/PlayerInterface.h"
#include "rules/SimCell.h"
#include "runtime/TaskBase.h"

#include <cstdint>

namespace Nubi::NetPlay { class IMessageExchange; }

// One player's playfield: the grid of cells with the objects lying in them, the walls, the
// per-column object lists, and the three machines that carry a match forward tick by tick:
// the field state (playing, stopped, losing, finished), the piece phase (a piece is handed
// out, falls, lands and hands over) and the chain phase (objects fall, groups are erased,
// the chain counter runs, garbage drops). The field's own task update does nothing: its
// player calls `update` once per match tick, so the field moves in lock-step with the match.
//
// [SECTION] index of the sources:
//   NubiFieldBase.cpp   construction, the tick, field state and piece machines, losing, speed
//   NubiFieldChain.cpp  group search, links, erasure, chain machine, all clear, garbage drop
//   NubiFieldFall.cpp   cells, objects, column lists, falls, garbage placement, shakes, queries
//   NubiFieldEvents.cpp listeners, effects and voices

namespace Nubi::Replay { struct FieldEventRecord; }

namespace Nubi::Field {

class NubiFieldListener;

// The hosts of the field's Work items. The task manager does not run their items (flag bit
// 3): the field runs them in its tick, so effects keep to match ticks.
class WorkExecTask : public TaskBase {
public:
    explicit WorkExecTask(TaskBase* parent);
};

enum FieldState : int32_t {
    kFieldBuilt = 0,
    kFieldPlaying = 1,
    kFieldSettling = 2,
    kFieldOverRequested = 3,
    kFieldStopRequested = 4,
    kFieldStopped = 5,
    kFieldState6 = 6,
    kFieldState7 = 7,
    kFieldResultShown = 8,
    kFieldCollapsing = 9,
    kFieldBlownAway = 10,
    kFieldLostWaiting = 11,
    kFieldFinished = 12,
};

enum PiecePhase : int32_t {
    kPieceSpawn = 0,
    kPieceStart = 1,
    kPieceFalling = 2,
    kPieceLanded = 3,
    kPieceHintCheck = 4,
    kPieceLanding = 5,
    kPieceNext = 6,
};

enum ChainPhase : int32_t {
    kChainFallStart = 0,
    kChainEffectWait = 1,
    kChainErase = 2,
    kChainIdle = 3,
    kChainAllClear = 4,
    kChainHandBackWhenStill = 5,
    kChainHookA = 6,
    kChainHookB = 7,
    kChainGarbageDrop = 8,
    kChainGarbageWait = 9,
    kChainGarbageLanded = 10,
};

// A damped shake: the swing of a column or of the whole field, falling to 95 % of its start
// amplitude each frame and ending below 8.
struct DampedShake {
    uint16_t angle = 0;
    uint16_t angleSpeed = 4096;
    uint16_t amplitude = 0;
    uint16_t startAmplitude = 0;
    float ticks = 0.0f;

    // One whole frame (not scaled by the speed factor): the swing, amplitude times the sine
    // of the phase, so it goes both ways; 0 once the shake has ended.
    float step();
};

class NubiFieldBase : public TaskBase, public IObjField, public IAttackField {
public:
    static constexpr int kMaxWidth = 8;
    static constexpr int kMaxHeight = 16;
    static constexpr int kCellCount = kMaxWidth * kMaxHeight;
    static constexpr int kMaxListeners = 8;
    static constexpr int kDrawRows = 14;
    static constexpr int kScatterMax = kCellCount;
    static constexpr int kDropMaximum = 30;
    // Work items alive on a field's hosts at once: chain links, projectiles flying at it,
    // garbage releases and timers of four players, with room to spare.
    static constexpr int kWorkSlots = 32;
    // The base field's hidden-row limit; the fall-speed scaling of tall fields counts rows
    // from it on every field, so a standard 12-row field never scales.
    static constexpr int kBaseTopRow = 2;

    // A field of a player (visible 6 x 12 in both rule families) under a parent task.
    NubiFieldBase(TaskBase* parent, Player::IPlayer* player, int visibleWidth, int visibleHeight);
    // Tells the listeners, deletes the objects it owns.
    ~NubiFieldBase() override;

    NubiFieldBase(const NubiFieldBase&) = delete;
    NubiFieldBase& operator=(const NubiFieldBase&) = delete;

    // The task update does nothing: the player steps the field.
    void update() override {}
    // One tick; true once the field is finished (state 12).
    virtual bool tick();

    Player::IPlayer* getPlayerRef() const { return player; }

    // -- [SECTION] field state requests --------------------------------------------------
    void setVisible(bool on) { visible = on ? 1 : 0; }
    bool isVisible() const { return visible != 0; }
    void start();
    void finishPlay();
    void requestStop();
    bool isStopped() const { return fieldState >= kFieldStopped && fieldState <= kFieldResultShown; }
    bool isWinShown() const { return fieldState == kFieldResultShown; }
    virtual void lose();
    void requestOver();
    void over();
    void collapse();
    void loseByAttack();
    void finish();
    bool isOver() const { return fieldState > kFieldResultShown; }
    bool isLostWaiting() const { return fieldState == kFieldLostWaiting; }
    bool isFinished() const { return fieldState == kFieldFinished; }
    bool isOverRequested() const { return fieldState == kFieldOverRequested; }
    bool isToppedOut() const { return toppedOut != 0; }
    virtual void scatterAll();
    bool isSettling() const { return fieldState == kFieldSettling; }
    void eraseAllGarbage();
    int getChainPhase() const { return chainPhase; }
    void setChainPhase(int phase) { chainPhase = phase; }
    int getFieldState() const { return fieldState; }
    void setFieldState(int state) { fieldState = state; }
    int getPiecePhase() const { return piecePhase; }
    bool isPlaying() const
    {
        return fieldState == kFieldPlaying || fieldState == kFieldOverRequested || fieldState == kFieldStopRequested;
    }

    // -- [SECTION] geometry and cells -----------------------------------------------------
    int getStoredWidth() override { return storedWidth; }
    int getStoredHeight() override { return storedHeight; }
    int cellIndex(int column, int row) const { return column + row * storedWidth; }
    // The cell of a column and row; null outside the stored grid.
    FieldCell* cellAt(int column, int row) override;
    FieldCell* cellAtIndex(int index);
    bool isCellEmpty(int column, int row);
    int getSpawnRow() const { return firstVisibleRow; }
    bool isSpawnColumn(int column) const;
    bool isSpawnBlocked();
    int getObjectCount() const { return objectCount; }
    int getColumnHeight(int column) const;
    int getStepCount() const { return stepCount; }
    void countStep() override { ++stepCount; }
    bool isFieldChanged() const { return fieldChanged != 0; }
    bool isErasingPresent() const { return erasingPresent != 0; }
    int getDrawCount(int column) const;
    Obj::NubiObjBase* const* getDrawList(int column) const;
    int getScatterCount() const { return scatterCount; }
    Obj::NubiObjBase* const* getScatterList() const { return scatterList; }
    void addToDrawList(Obj::NubiObjBase* object) override;
    int countCells(int kind);

    // -- [SECTION] objects and column lists -----------------------------------------------
    // Create an object of a kind (the rule family's classes); none for other kinds.
    virtual Obj::NubiObjBase* createObject(int column, int row, int kind);
    Obj::NubiObjBase* createAndPlace(int column, int row, int kind, int state);
    Obj::NubiObjBase* setCell(int column, int row, int kind, int state) override;
    void setCellObject(FieldCell* cell, Obj::NubiObjBase* object);
    void clearCellEntry(FieldCell* cell);
    void resetCells();
    void reset();
    void clearObjects();
    void insertIntoColumn(int column, Obj::NubiObjBase* object);
    void unlinkFromColumn(int column, Obj::NubiObjBase* object);
    void placeObject(Obj::NubiObjBase* object) override;
    void settleObject(Obj::NubiObjBase* object) override;
    void dropObjectIntoColumn(Obj::NubiObjBase* object);
    void removeFromCell(Obj::NubiObjBase* object) override;
    void removeObject(Obj::NubiObjBase* object);
    void deleteObject(Obj::NubiObjBase* object) override;
    Obj::NubiObjBase* columnHead(int column) const;
    Obj::NubiObjBase* columnTail(int column) const;
    // Load a 13-row x 6-column table of kinds (hidden row 2 to row 14) resting, then let the
    // chain machine run.
    void loadCells(const int32_t kinds[13][6]);
    // Set every playable cell from `count` kinds, row by row from the hidden row down, each
    // row left to right, then let the chain machine run on the new contents. Cells past the
    // values, and kinds no object class makes, are left empty.
    void setCells(const int32_t* kinds, int count);
    // Spawn a table of kinds falling, each column from its bottom row up, then run the chains.
    // A size of 0 or less is the field's; of a table taller than the field only the bottom
    // rows drop. The drop flag stays set until the turn returns to the player.
    void dropCells(const int32_t* kinds, int columns, int rows);
    // The field's break: every object leaves the field and the turn returns to the player.
    virtual void breakField();
    Obj::NubiObjBase* spawnFalling(int column, int kind, float delay);
    // Stack the objects still above the field (row 0 or less) onto their columns in a
    // simulator's copy of the cells, bottom object first, and append the cell indices of the
    // colours among them to `indices` from `*count` on (at most `capacity` entries in all),
    // raising `*count`. A column full to row 1 ends the pass.
    void stackAboveFieldObjects(ChainSimulate::SimCell* copy, uint16_t* indices, int32_t* count, int capacity);

    // -- [SECTION] falling and landing -----------------------------------------------------
    void scanColumns();
    bool startFalls(bool testOnly);
    bool anyUnsupported();
    bool isSupported(Obj::NubiObjBase* object) override;
    virtual void placeFalling(Obj::NubiObjBase* object, bool settle);
    void placeFallingTop(Obj::NubiObjBase* object, bool settle);
    // A landed piece blob becomes a field object; the object, or null when it vanished.
    virtual Obj::NubiObjBase* addPieceBlob(Obj::NubiObjBase* blob);
    void placePiece();
    void placePieceSimple();
    bool testSideCollision(Obj::NubiObjBase* object, float y, int columnStep, int rowOffset);
    bool testCellBlocked(Obj::NubiObjBase* object, int columnStep, int rowStep, float* outY);
    bool resolveOverlap(Obj::NubiObjBase* object, float* y);
    float computeLandingY(Obj::NubiObjBase* object) override;
    void stackSqueeze(Obj::NubiObjBase* object) override;
    void clearAllMarks();
    virtual int getTopRow() override { return 2; }
    // The highest row whose blobs still fall in a chain simulation of the field.
    virtual int getSecondTopRow() { return 2; }
    // The size scale of falls (delays between blobs of a column, rest estimates).
    virtual float getSizeScale() { return 1.0f; }

    // -- [SECTION] garbage ----------------------------------------------------------------
    void dropGarbage(int kind, int maximum);
    void placeGarbage(int kind, int count);
    void shuffleGarbageColumns(int count);
    virtual Obj::NubiObjBase* createGarbageBlob(int column, int kind, int sound, int damage, int index);
    int damageLevel(int count);
    void setGarbageKind(int kind) { garbageKind = kind; }
    void addOffsetCredit(uint32_t n) { offsetCredit += n; }
    uint32_t getOffsetCredit() const { return offsetCredit; }
    void joinBigGarbage();
    void releaseBigGarbage();
    void setGarbageSuppressed(bool on) { garbageSuppressed = on ? 1 : 0; }
    const uint8_t* getColumnOrder() const { return columnOrder; }
    int getColumnCursor() const { return columnCursor; }

    // -- [SECTION] motion -----------------------------------------------------------------
    void landingReaction(int column, int row, float size, int sound) override;
    void pressAndSound(int column, int row, float strength, int sound);
    void pressColumn(int column, int row, float strength);
    void shakeColumn(int column, int row, float amount);
    void setColumnShake(int column, int amplitude) override;
    void startFieldShake(int level);
    void startDamageShake(int amount) override;
    void damage(int amount);
    void resetShakes();
    bool areShakesDone() const;
    void stepShakes();
    float getColumnOffset(int column) const;
    float getFieldShakeOffset() const { return fieldShakeOffset; }
    int16_t getTilt() const { return tilt; }
    float getCollapseOffset(int column) const;
    int getCollapseDelay(int column) const;
    float getCollapseProgress() const { return collapseProgress; }
    int getIdleSprite() override { return idleSprite; }
    // The horizontal draw offset of a row in cells (rows from 1; 0 outside the field).
    float getRowOffset(int row) override { return row >= 1 && row < kMaxHeight ? rowOffsets[row] : 0.0f; }
    void setRowOffset(int row, float offset)
    {
        if (row >= 1 && row < kMaxHeight) rowOffsets[row] = offset;
    }
    void clearRowOffsets();
    int getRowCount() const { return storedHeight; }

    // -- [SECTION] group search, erasure, chains -------------------------------------------
    bool eraseCheck(bool testOnly);
    int groupSearch(FieldCell* start);
    void updateLinks(Obj::NubiObjBase* object) override;
    void removeLinks(Obj::NubiObjBase* object) override;
    void updateAllLinks();
    void removeAllLinks();
    void eraseGroup(FieldCell* start, int count);
    void eraseCell(FieldCell* cell, int delay);
    void eraseNeighbourGarbage(FieldCell* cell);
    void countErased() { ++erasedThisLink; }
    void setChainCount(int n);
    void setChainCountRaw(int n) { chainCount = static_cast<uint8_t>(n < 0 ? 0 : (n > 99 ? 99 : n)); }
    void endChainBookkeeping();
    virtual void scoreChain();
    virtual void chainStep();
    uint32_t chainGarbage();
    void endChain();
    bool isAllClear();
    void countAllClear();
    virtual void allClear();
    void onOffsetAttack(Fire::AttackRecord& record, uint32_t argument);
    void onGarbageSent(uint32_t amount);
    void readOpponents();
    void refreshChainHint();
    // Hand the chain-hint search's map to the listeners and keep its length as the hint
    // threshold (a new piece starts).
    void showSearchHint();
    void setEffectBusy(bool on) { effectBusy = on ? 1 : 0; }
    bool isEffectBusy() const { return effectBusy != 0; }
    void countErasedForLevel();
    const float* getErasePosition(int index) const;
    int getChainCount() const { return chainCount; }
    int getMaxChain() const { return maxChain; }
    void setMaxChain(int n) { maxChain = static_cast<uint8_t>(n); }
    int getLastChain() const { return lastChain; }
    int getChainHintSize() const { return chainHintSize; }
    int getChainsCounted() const { return chainsCounted; }
    int getAllClearCount() const { return allClearCount; }
    void setAllClearCount(int n) { allClearCount = static_cast<uint16_t>(n < 0 ? 0 : (n > 999 ? 999 : n)); }
    bool isAllClearFlag() const { return allClearFlag != 0; }
    void setNoAllClearBonus(bool on) { noAllClearReaction = on ? 1 : 0; }
    bool getOffsetFlag() override { return offsetFlag != 0; }
    bool sharedStateAsOf(uint32_t frame, SharedFieldState* out) override;
    void clearOffsetFlag() { offsetFlag = 0; }
    int getErasedThisLink() const { return erasedThisLink; }
    int getMaxPerStep() const { return maxPerStep; }
    bool getErasedThisDrop() const { return erasedThisDrop != 0; }
    // The tick on which the field is expected to be still again: worked out from the falls
    // and erasures on it when a chain's last hinted link launches its garbage.
    int32_t getRestEstimate() const { return restEstimate; }
    int32_t estimateRest();
    void setEraseCallback(void (*callback)(NubiFieldBase*, FieldCell*)) { eraseCallback = callback; }
    uint8_t* getVisitedMap() { return visited; }
    void clearVisitedMap();
    FieldCell* const* getFoundCells() const { return found; }

    // Statistics of the field (cleared by `clearStats`).
    struct Stats {
        uint32_t totalErased = 0;
        uint32_t twoColourLinks = 0;
        uint32_t threeColourLinks = 0;
        uint32_t fourColourLinks = 0;
        uint32_t chainsAtLeast[5] = {};   // chains of at least 3, 4, 5, 6 and 7 links
        uint32_t firstLinkColour[5] = {}; // chains reaching link 2 by the colours of link 1
        uint32_t allClears = 0;
        uint32_t thresholdLinks = 0;
        uint32_t hardDrops = 0;           // pieces locked by a hard drop
    };
    const Stats& getStats() const { return stats; }
    void countHardDrop() { ++stats.hardDrops; }
    void clearStats();

    // -- [SECTION] machines -----------------------------------------------------------------
    void beginChainPhase(bool giveBack);
    void setHold(bool on) { hold = on ? 1 : 0; }
    bool getHold() const { return hold != 0; }
    void setPausePiece(bool on) { pausePiece = on ? 1 : 0; }
    bool isPieceMachineEnabled() const { return pieceMachineEnabled != 0; }
    bool isPieceMachineActive() const { return pieceMachineEnabled && !hold; }
    bool isChainMachineActive() const { return chainMachineEnabled && !hold && fieldState != kFieldSettling; }
    bool isPieceWaiting() const { return pieceWait >= 1; }
    void stepPieceMachine();
    void stepChainMachine();
    void setWait(float ticks);
    bool tickWait();
    float getChainWait() const { return chainWait; }
    int getTick() const { return static_cast<int>(tickCounter); }
    bool lockstepReady();
    // Network play: whether a computer's piece may enter this frame (the owner has room for
    // its byte; a copy's next byte from the owner is not a wait byte). Waiting frames of a
    // copy take their wait byte; a frame with no byte yet is rolled back.
    bool computerPieceMayEnter();
    // Whether a chain effect of this field waits until no other player is behind.
    bool isEffectWaitingForOthers() const;
    // The exchange of a network match when this field's slot takes part in it, else null.
    NetPlay::IMessageExchange* networkExchange() const;
    void rollbackTick();
    bool isTickActive() const { return tickActive != 0; }
    // The chain effect's gate: outside network play it is always open.
    bool lockstepChainGateOpen() { return lockstepChainGate(); }

    // -- [SECTION] scripted lessons ----------------------------------------------------------
    // With the tutorial flag on, the field waits after each turn until the next is granted.
    void setTutorial(bool on) { tutorial = on ? 1 : 0; }
    bool isTutorial() const { return tutorial != 0; }
    // Whether the next turn may begin: always without the tutorial flag; with it, once the
    // turn has ended, and the ended turn is then used up.
    bool grantNextTurn();
    // The turn has ended: the field is playing, no chain runs and the piece machine waits
    // for its next piece.
    bool isTurnEnded() const;
    // Whether cells dropped into the field are still on their way (see dropCells).
    bool isDropping() const { return dropping != 0; }
    // The pieces on their way down under the player's control: 1 from the hand-out of a
    // piece until it lands, 0 between pieces and whenever the field does not play.
    int32_t getFallCounter() const
    {
        const bool falling = piecePhase == kPieceSpawn || piecePhase == kPieceStart || piecePhase == kPieceFalling;
        return isPlaying() && isPieceMachineActive() && falling ? 1 : 0;
    }
    // The pre-built chains that all clears and Blaze chains create for the player's seed
    // dropper; a lesson switches them off.
    void setChainSeedCreation(bool on) { chainSeedCreation = on ? 1 : 0; }
    bool isChainSeedCreationOn() const { return chainSeedCreation != 0; }
    // Drop a seed pattern of a length from the player's seed dropper now (its own choice of
    // pattern); false when the player has none or no pattern serves.
    bool dropSeedPattern(int length);

    // -- [SECTION] speed -------------------------------------------------------------------
    void applyLevel(int level);
    void levelUp();
    void setLevel(int n);
    void setLevelFromRecord(int speedLevel) { applyLevel(speedLevel); }
    void setLevelBoost(int n);
    void setSpeedMultiplier(float m);
    void recomputeSpeed();
    int getLevel() const { return level; }
    int getLevelRaw() const { return levelRaw; }
    int getLevelOverflow() const { return levelOverflow; }
    float getFallSpeed() const { return fallSpeed; }
    void setFallSpeed(float speed) { fallSpeed = speed; }
    int getLockDelay() const { return lockDelay; }
    float getSpeedFactor() override { return speedFactor; }

    // -- [SECTION] events, effects, voices -------------------------------------------------
    void addListener(NubiFieldListener* listener);
    void removeListener(NubiFieldListener* listener);
    void notifyFieldEvent(int type, int value) override;
    // The replay's record of a field event of `kind` with `value`: the player's frame, the
    // current piece's start frame, the slot, the chain count and the colour mask (the
    // current link's colours for kinds 2 and 3, the first link's for the others).
    void fillFieldEventRecord(Replay::FieldEventRecord& record, int kind, int value);
    // Log a field event into the replay when a recorder records.
    void logReplayEvent(int kind, int value);
    // The chain's garbage total as an event value.
    int garbageTotalValue() const { return chainGarbageTotal > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(chainGarbageTotal); }
    void hideChainHint();
    int playVoice(int index) override;
    void raisePop(Obj::NubiObjBase* object) override;
    void raiseChainFont(const float* position, int chain);
    void raiseFireEffects(int target, int b, int c, bool single);
    void raiseChainVoice(int link, int finalLink);
    void raiseReversalReaction();
    void showWin();
    void showLose();
    void setChainFontMode(int mode) { chainFontMode = mode; }
    // The voice-gate entry of an attack's hit by its chain number.
    int chainVoiceIndex(int kind) override;

    // -- [SECTION] tuning copies -----------------------------------------------------------
    void readFieldTuning();
    int getSeWaitFrame() const { return seWaitFrame; }
    int getEffectWaitFrame() const { return effectWaitFrame; }
    int getFireWaitFrame() const { return fireWaitFrame; }
    int getControllWaitFrame() const { return controllWaitFrame; }
    float getOjamaFallPowerRatio() const { return ojamaFallPowerRatio; }

    // -- [SECTION] Work hosts -----------------------------------------------------------------
    WorkExecTask* getWorkTask(int index) const { return index >= 0 && index < 3 ? workTasks[index] : nullptr; }
    // The pool the short-lived items on the hosts are made in (see PooledWork).
    Obj::NubiObjPool* getWorkPool() { return &workPool; }
    void runWorks(int host) override;
    void runAllWorks();

    // -- IObjField services ---------------------------------------------------------------------
    float initialFallSpeed() override { return objectFallSpeed; }
    float initialFallAccel() override { return objectFallAccel; }
    int random(int n) override;
    int restingAnimSelector() override { return 0; }
    uint32_t ruleFlags() override;
    Player::IPlayer* getPlayer() override { return player; }
    int playerSlot() override;
    Effect::Base* effects() override;
    void requestVibration(int pattern) override;

    // -- IAttackField services --------------------------------------------------------------------
    uint8_t getEraseFactor() override { return 1; }
    int32_t currentValue() override { return chainCount; }
    int gaugeChoiceFor(int) override { return 0; }
    uint8_t attackFlag() override { return 0; }
    int chainNumber() override { return chainCount; }
    // The attack is shown leaving: the erase flash and trail of each colour of the link, or
    // one trail from the field's top for an attack launched where an offset landed.
    void onAttackSent(int targetSlot, int kind, uint32_t flightFrames, bool fromLanding) override
    {
        raiseFireEffects(targetSlot, kind, static_cast<int>(flightFrames), fromLanding);
    }
    void onAttackArriving(int) override {}
    bool mayProcessFrame(uint32_t) override { return true; }
    void restoreAttackValues(Fire::AttackRecord&) override {}
    void onCounterAttack(uint32_t) override {}
    bool isCurrentAttack(const Fire::AttackRecord&) override { return false; }
    void setLandingFrame(uint32_t) override {}
    bool wantsLandedReaction() override { return true; }
    bool agreesToRecordAttack() override { return false; }
    TaskBase* projectileTask() override { return workTasks[2]; }
    Obj::NubiObjPool* projectilePool() override { return &workPool; }

protected:
    // Per-state work and the chain phase handlers.
    void stepSettle();
    void stepCollapse();
    void stepStateSeven();
    void stepIdleSprite();
    void stepFieldState();
    void chainEffectWait();
    void chainFallStart();
    void chainEraseStep();
    virtual void chainAllClearCheck();
    void chainGarbageDrop();
    // Phase 10: whether the turn may return to the player.
    virtual bool chainGarbageLanded();
    virtual void chainHandBackWhenStill();
    // Chain phases a field class adds (phases 11 and above); false for none.
    virtual bool stepExtraChainPhase(int) { return false; }
    void handBack();
    bool isChainPhase(int phase) const;
    bool lockstepChainGate();
    virtual bool garbageGate();
    // Drop the pre-built chain the player's seed holds ready; false when none dropped.
    virtual bool dropChainSeed();
    // The player's seed dropper when a new pre-built chain may be made for it, else null.
    ChainSeed::NubiChainSeedBase* seedToCreate() const;
    // The piece phases.
    void nextPiece();
    // A computer player's think starts over on the field as it is now (type 0) or on the
    // field its chain simulator has just played out (type 2).
    void restartThink(int type);
    // The player's chain simulator takes the field's contents again.
    void refreshChainSimulator();
    void spawnPiece();
    void startPiece();
    void stepPiece();
    void pieceLanded();
    void landing();
    void setPieceWait(int ticks) { pieceWait = ticks; }
    void initSpawnColumns();
    void damageEffectTest(int amount);
    // Detach an object of the list and delete it unless persistent.
    void releaseObject(Obj::NubiObjBase* object);
    // The two chain hooks of phases 6 and 7 (nothing in every field class).
    virtual void onChainHook(int) {}
    // Called for every object the field removes, before it is deleted.
    virtual void onObjectRemoved(Obj::NubiObjBase*) {}
    // Take an object out of the draw tables and the scatter list.
    void forgetDrawn(Obj::NubiObjBase* object);
    // The top of what lies in a cell for an object resting on it.
    float contentTop(const FieldCell* cell) const;

public:
    Player::IPlayer* player;
    NubiFieldListener* listeners[kMaxListeners] = {};
    int listenerCount = 0;
    WorkExecTask* workTasks[3] = {};
    uint8_t worksRunning = 0;  // bit per host whose items are being run

    // Geometry.
    uint8_t storedWidth;
    uint8_t storedHeight;
    uint8_t firstColumn = 1;
    uint8_t firstVisibleRow = 3;
    uint8_t visibleRows;
    uint8_t playingRows;
    FieldCell cells[kCellCount];
    // The slots of this field's objects, made at set-up (see NubiObjPool).
    Obj::NubiObjPool objectPool;
    // The slots of the short-lived work items on this field's hosts, made at set-up.
    Obj::NubiObjPool workPool;
    Obj::NubiObjBase* heads[kMaxWidth] = {};
    Obj::NubiObjBase* tails[kMaxWidth] = {};
    uint8_t columnHeights[kMaxWidth] = {};
    uint8_t spawnColumns[kMaxWidth] = {};

    // State.
    int32_t fieldState = kFieldBuilt;
    int32_t chainPhase = kChainFallStart;
    int32_t piecePhase = kPieceNext;
    int32_t pieceWait = 0;
    float chainWait = 0.0f;
    float chainWaitStart = 0.0f;
    float chainWaitEnd = 0.0f;
    int32_t waitTicks = 0;
    int32_t savedPieceWait = 0;
    float savedChainWait = 0.0f;
    uint32_t tickCounter = 0;
    uint8_t tickActive = 0;
    uint8_t pieceMachineEnabled = 0;
    uint8_t chainMachineEnabled = 0;
    uint8_t hold = 0;
    uint8_t pausePiece = 0;
    uint8_t tutorial = 0;
    uint8_t turnGranted = 0;
    uint8_t dropping = 0;
    uint8_t chainSeedCreation = 1;
    uint8_t toppedOut = 0;
    uint8_t visible = 1;
    uint32_t pieceStartTick = 0;

    // Chain bookkeeping.
    uint8_t chainCount = 0;
    uint8_t maxChain = 0;
    uint8_t lastChain = 0;
    uint8_t lastChainAtBookkeeping = 0;
    uint8_t chainsCounted = 0;
    uint32_t chainGarbageTotal = 0;
    uint8_t chainHintSize = 0;
    uint32_t chainHintGarbage = 0;  // the garbage the hinted chain would send
    uint8_t chainHintThreshold = 0;
    uint8_t chainHintShown = 0;
    uint8_t erasedThisLink = 0;
    uint8_t maxPerStep = 0;
    int32_t restEstimate = 0;
    // The rest estimate of the running chain went to the players (network play).
    uint8_t restHanded = 0;
    uint8_t linkColours[5] = {};
    uint8_t firstLinkColours[5] = {};
    uint8_t offsetEventLogged = 0;  // the chain's first offset is in the replay's event log
    uint8_t effectBusy = 0;
    uint8_t erasedThisDrop = 0;
    uint8_t droppedThisPass = 0;  // a piece landed, something fell or erased since the last all-clear test
    uint8_t allClearFlag = 0;
    uint16_t allClearCount = 0;
    uint8_t noAllClearReaction = 0;
    uint8_t offsetFlag = 0;
    // The offset flag and the last chain after the frames on which they changed, newest at
    // sharedHead (what sharedStateAsOf answers from). Enough for every change within the
    // longest lead: a chain changes them twice at most.
    struct SharedStateEntry {
        uint32_t frame;
        uint8_t offsetFlag;
        uint8_t lastChain;
    };
    static constexpr int kSharedStates = 32;
    SharedStateEntry sharedStates[kSharedStates] = {};
    uint8_t sharedCount = 0;
    uint8_t sharedHead = 0;
    void recordSharedState(uint32_t frame);
    // Network play: a lost field decides between its collapse and the lost wait on the tick
    // after the loss, as of the loss frame, once the other player's state it reads is known.
    uint8_t lostDecisionPending = 0;
    uint32_t lostFrame = 0;
    // Network play, the lost wait: whether the other player has played far enough for this
    // tick's decision (else the tick waits, undone).
    bool lostWaitReady();
    uint32_t offsetReversal = 0;
    uint8_t reversalThisLink = 0;
    uint8_t opponentGauges[4] = {};
    float erasePositions[6][2] = {};
    void (*eraseCallback)(NubiFieldBase*, FieldCell*) = nullptr;
    uint8_t levelCounter = 0;
    Stats stats;

    // Garbage bookkeeping.
    int32_t garbageKind = 6;
    int32_t dropMaximum = kDropMaximum;
    uint8_t columnOrder[6] = {0, 3, 2, 5, 1, 4};
    uint8_t columnCursor = 0;
    uint8_t columnDrops[6] = {};
    int32_t kindTable[5][6] = {};
    uint32_t offsetCredit = 0;
    uint8_t sourceCounts[4] = {};
    uint8_t garbageSuppressed = 0;
    uint8_t previousDropDropped = 0;
    uint8_t lastDropDropped = 0;

    // Speed.
    uint8_t level = 5;
    uint8_t levelRaw = 5;
    int32_t levelOverflow = 0;
    float fallSpeed = 0.02f;
    uint8_t lockDelay = 32;
    float speedFactor = 1.0f;
    float speedFactorCopy = 1.0f;
    int32_t speedBase = 256;
    float speedMultiplier = 1.0f;
    // The speed and acceleration objects start a fall with: 0.5 cells a tick, the fall cap,
    // so loose blobs drop together and keep the gaps their fall delays give them.
    float objectFallSpeed = 0.5f;
    float objectFallAccel = 0.5f;

    // Presentation values.
    DampedShake columnShakes[6];
    DampedShake fieldShake;
    DampedShake damageShake;
    float columnOffsets[6] = {};
    float rowOffsets[kMaxHeight] = {};
    float fieldShakeOffset = 0.0f;
    int16_t tilt = 0;
    uint16_t tiltSpeed = 0;
    int32_t settleWait = 0;
    float collapseOffsets[6] = {};
    float collapseSpeeds[6] = {};
    int32_t collapseDelays[6] = {};
    float collapseProgress = 0.0f;
    float collapseSpeed = 0.0f;
    int32_t collapseTiltSpeed = 0;
    uint16_t stateSevenA = 0;
    uint16_t stateSevenB = 0;
    int32_t idleSprite = 160;
    int32_t idleCountdown = 0;
    int32_t idleCounter = 0;
    uint8_t idleAnimating = 0;
    int32_t chainFontMode = 0;

    // Per-tick counts of the column scan.
    int32_t objectCount = 0;
    int32_t stepCount = 0;
    uint8_t fieldChanged = 0;
    uint8_t erasingPresent = 0;
    Obj::NubiObjBase* drawTables[6][kDrawRows] = {};
    uint8_t drawCounts[6] = {};
    Obj::NubiObjBase* scatterList[kScatterMax] = {};
    int32_t scatterCount = 0;

    // Tuning copies.
    int32_t seWaitFrame = 22;
    int32_t fireWaitFrame = 30;
    int32_t effectWaitFrame = 24;
    int32_t controllWaitFrame = 1;
    float ojamaFallPowerRatio = 0.13f;

    // Group search scratch.
    uint8_t visited[kCellCount] = {};
    FieldCell* found[kCellCount] = {};
    int32_t foundCount = 0;
};

} // namespace Nubi::Field
