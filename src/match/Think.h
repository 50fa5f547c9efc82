#pragma once

#include "match/MatchLinks.h"
#include "rules/ChainSimulate.h"
#include "rules/GameMode.h"
#include "rules/Next.h"
#include "rules/RuleRecord.h"

#include <cstdint>

// The computer opponent: for every piece it walks every column and rotation the piece can
// reach, plays what each placement would fire through a chain simulator, rates the field it
// would leave, keeps the best placement for every chain length it could fire now, decides to
// build or to fire, and then steers the piece there with the command bits a pad would give.
// All its coin tosses come from its own seeded generator, so the same row, seed and fields
// give the same command stream.

namespace Nubi::Player { class NubiPlayerBase; class IPlayer; }
namespace Nubi::Operate { class NubiOperateBase; }

namespace Nubi::Think {

// What the think reads of its player and match. The match adapter reads the live player;
// tests give fixed fields and pieces.
class IThinkSource {
public:
    virtual ~IThinkSource() = default;
    virtual const RuleRecord& ruleRecord() = 0;
    // Following piece 0 (the one to place) or 1 (the one after).
    virtual NextPiece followingPiece(int index) = 0;
    virtual int colourCount() = 0;
    virtual int nextColourId(int count, int id) = 0;
    virtual uint32_t pendingTotal() = 0;
    virtual uint32_t activeFallingTotal() = 0;
    // Fill the simulator's cells from the player's field.
    virtual void copyField(ChainSimulate::NubiChainSimulateBase& sim) = 0;
    // Fill the simulator's cells from the player's chain simulator: the field as the chain
    // now on it leaves it, which the last chain hint has just played out.
    virtual void copyChainResult(ChainSimulate::NubiChainSimulateBase& sim) = 0;
    virtual bool isSpawnColumn(int column) = 0;
    virtual int objectCount() = 0;
    virtual int playerCount() = 0;
    // The finishing test over the other players (true also when there is none to test).
    virtual bool opponentsFinishable(int width, int height) = 0;
    virtual bool classicFamily() = 0;
};

// A candidate placement.
struct ThinkCandidate {
    int32_t score = -100000000;
    uint32_t garbageSent = 0;
    uint8_t flags = 0;  // bit 0 valid, 1 drop mark, 2 empty after the chain, 3-7 rotation field
    uint16_t position = 0;
    uint8_t chain = 0;
    uint8_t reserve = 0;

    void reset() { *this = ThinkCandidate{}; }
    bool valid() const { return flags & 1; }
    int rotationField() const { return flags >> 3; }
};

// The shape template of a character: 84 signed cells, six columns of fourteen rows.
const int8_t* characterTemplate(int character);
const int8_t* defaultTemplate();

class Base : public IThink {
public:
    // Idle until started; prepared on the first step; then walking the placements (rating
    // one for a moment) until the walk is over or a marked placement is found.
    enum class ThinkState : uint8_t { Idle = 0, Started = 1, Prepared = 2, Walking = 3, Rating = 4 };

    static constexpr int kBuckets = 27;
    static constexpr int kMaxCells = ChainSimulate::NubiChainSimulateBase::kMaxCells;

    // A think over a source with a grid of the given size; `character` picks the template.
    // `simPlayer` gives the simulator its score rules (null: the default rules).
    Base(IThinkSource& source, const GameMode::ComParameterRow& row, uint32_t seed, int character,
         uint8_t styleByte, int width, int height, Player::IPlayer* simPlayer = nullptr);
    ~Base() override;

    // -- the think interface ----------------------------------------------------------------
    void startThink(int type) override;
    void stopThink() override
    {
        setThinkState(ThinkState::Idle);
        decided = 0;
    }
    bool isThinking() const override { return decided || thinkState != ThinkState::Idle; }
    bool isBusy() const override { return thinkState != ThinkState::Idle; }
    bool hasDecision() const override { return decided != 0; }
    bool getFinishedFlag() const override { return finishedFlag != 0; }
    void takeDecision() override;
    void step() override;
    uint16_t commands() override;
    uint32_t random(uint32_t n) override;
    void setChainKey(int column, int row, int chainLength) override;
    void setExtraDelay(int chainLength) override;
    bool getFastDrop() const override { return false; }

    // The piece the steering moves, as its operator reports it.
    class IPieceView {
    public:
        virtual ~IPieceView() = default;
        virtual const NextPiece& descriptor() const = 0;
        virtual int column() const = 0;
        virtual int row() const = 0;
        virtual int rotation() const = 0;
        virtual bool canMoveTo(int dx, int dy) = 0;
        // The colour the piece shows now: the big single-colour piece changes it when it is
        // turned (its record keeps the colour it came with).
        virtual int colour() const { return descriptor().colours[0]; }
    };
    // The command bits of this frame for a piece.
    uint16_t steer(IPieceView& piece);

    const GameMode::ComParameterRow& getParameters() const { return row; }
    void setParameters(const GameMode::ComParameterRow& value) { row = value; flags = row.thinkFlags(); }
    void setMoveDelayFlagA(bool on) { moveFlagA = on ? 1 : 0; }
    void setMoveDelayFlagB(bool on) { moveFlagB = on ? 1 : 0; }
    // Run every frame of thinking until the decision (tests, benchmarks).
    void thinkToDecision(int frameLimit = 100000);

    // -- state open to tests and the bench ----------------------------------------------------
    const ThinkCandidate& bucket(int i) const { return buckets[i]; }
    const ThinkCandidate& getTarget() const { return target; }
    uint16_t thinkFlags() const { return flags; }
    int getSituationMode() const { return situationMode; }
    int getExtraDelay() const { return extraDelay; }
    uint32_t placementsTried() const { return triedCount; }
    uint8_t templateValueAt(int index) const { return templateValue[index]; }
    bool templateMarkedAt(int index) const { return templateMarked[index] != 0; }
    ChainSimulate::NubiChainSimulateBase& simulator() { return sim; }
    // Rate the simulator's current cells as a non-firing placement would be (bench, tests).
    int32_t shapeScore();
    // Try one placement of piece 0 at a column and rotation index on the current field copy:
    // check, simulate and rate; false when it cannot be put there.
    bool ratePlacement(int column, int rotationIndex);
    uint32_t seed;

private:
    void sampleTemplate(int character);
    void scanField(const ChainSimulate::SimCell* grid);
    void analyseSituation();
    int chainTargetInUse() const;
    void setPiece(int i);
    bool nextRotation();
    bool canReach(const ChainSimulate::SimCell* grid, int column) const;
    bool checkPlacement();
    void rateAndStore();
    void rateSlot(int w);
    int32_t reserveScore(ThinkCandidate& slot);
    int keyReach(int column, int row);
    // Collect the group of linked cells of one kind that holds `start` into fillList, each
    // marked in visitedMap (`start` included); the group's size.
    int fillGroup(const ChainSimulate::SimCell* cells, int start);
    void storeCandidate(int w);
    void startLookahead();
    void endLookahead();
    bool markedPlacement();
    int chooseBucket();
    bool occupied(const ChainSimulate::SimCell* grid, int column, int row) const;
    bool blockedAfter() const;
    int fewestSpawnEmpty() const { return spawnEmptyMin; }

    IThinkSource& source;
    GameMode::ComParameterRow row;
    ChainSimulate::NubiChainSimulateBase sim;
    RuleRecord rules{};
    uint16_t flags = 0;
    int width, height;
    int spawnColumn = 3;

    uint8_t templateValue[kMaxCells] = {};
    uint8_t templateMarked[kMaxCells] = {};
    ChainSimulate::SimCell fieldCopy[kMaxCells] = {};
    ChainSimulate::SimCell* lookaheadCopy = nullptr;
    uint8_t visitedMap[kMaxCells] = {};
    uint16_t fillList[kMaxCells] = {};

    ThinkCandidate slots[3];
    ThinkCandidate buckets[kBuckets];
    NextPiece pieces[2];
    uint32_t trialShape = 0;
    int trialColours[4] = {};
    int trialCount = 2;

    int walkColumn = 1, lastColumn = 6, rotationIndex = 0, rotationCount = 4;
    int axisColumn = 0, axisRow = 0;
    int savedColumn = 0, savedRotation = 0, savedAxisColumn = 0, savedAxisRow = 0, savedRotationField = 0;
    int currentRotationField = 0;
    int fourColour = 0;

    // Every change of the think state goes through here.
    void setThinkState(ThinkState next) { thinkState = next; }
    ThinkState thinkState = ThinkState::Idle;
    uint8_t decided = 0, finishedFlag = 0;
    int unitsPerFrame = 1, workCounter = 0;
    ThinkCandidate target;
    uint16_t dropWait = 0, moveWait = 0, waitCounter = 0;

    int colouredBlobs = 0, emptyCells = 0, spawnEmptyMin = 0;
    int columnEmpty[ChainSimulate::NubiChainSimulateBase::kMaxWidth] = {};
    int colours = 4;
    uint32_t pending = 0, falling = 0;
    int situationMode = 0, situationThreshold = 0;

    int keyColumn = 0, keyRow = 0, keyChain = 0;
    uint8_t keyValid = 0;
    uint8_t previousReserve = 0;
    uint16_t extraDelay = 0;
    uint8_t allClearPending = 0, allClearEnabled = 0;
    int currentChain = 0;
    uint8_t emptyAfter = 0, skip = 0;
    uint8_t finishing = 0, fastThinking = 0, lookahead = 0;
    uint8_t moveFlagA = 0, moveFlagB = 0;
    uint32_t triedCount = 0;
};

// The think of a live player: reads its field, queue, gauges and operator.
class PlayerThink : public Base, public TaskBase::WorkClass {
public:
    PlayerThink(Player::NubiPlayerBase& player, const GameMode::ComParameterRow& row, uint32_t seed);
    ~PlayerThink() override;
    uint16_t commands() override;
    void update() override {}

private:
    class Source;
    PlayerThink(Player::NubiPlayerBase& player, Source* src, const GameMode::ComParameterRow& row, uint32_t seed);
    Source* ownedSource;
    Player::NubiPlayerBase& player;
};

// The seed of a computer player's think: the match's seeded source plus the player's slot.
uint32_t thinkSeedFor(int slot);

} // namespace Nubi::Think
