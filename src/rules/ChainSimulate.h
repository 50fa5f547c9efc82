#pragma once

#include "rules/SimCell.h"
#include "runtime/TaskBase.h"

#include <cstdint>

// The chain simulator plays a field forward on a private copy of its cells: blobs fall,
// groups that reach the erase count are erased with their effect on neighbouring garbage,
// hard blobs and items, and this repeats until nothing more is erased. It reports the chain
// length reached, the garbage the chain would send and a shape score (how wasteful the
// groups were). The field refreshes it after every landing for its chain hint; the computer
// opponent rates candidate moves with it; the chain-seed writer checks every pattern with it.
//
// Everything lives in fixed arrays sized for the largest stored grid, so a simulation never
// allocates.

namespace Nubi::Field { class NubiFieldBase; }
namespace Nubi::Player { class IPlayer; }
namespace Nubi::Score { class IBase; }

namespace Nubi::ChainSimulate {

// Simulation kind codes (the field's kinds where they exist).
enum SimKind : uint8_t {
    kSimEmpty = 0,
    kSimColour1 = 1,
    kSimColour5 = 5,
    kSimOjama = 6,
    kSimHardOjama = 7,
    kSimItem8 = 8,
    kSimHidden1 = 14,  // hidden colours 14 to 18 (colour = kind - 13)
    kSimHidden5 = 18,
    kSimItem19 = 19,
    kSimWall = 20,
    kSimBigOjama = 22,
    kSimCountedItemFirst = 24,  // items counted when erased, 24 to 33
    kSimClearItem = 25,         // also clears every garbage blob
    kSimCountedItemLast = 33,
    kSimCoveredFirst = 34,      // covered items 34 to 43: uncovered (kind - 10) when hit
    kSimCoveredLast = 43,
};

// The high-nibble mark of garbage that came from a hard garbage hit once.
constexpr uint8_t kMarkFromHard = 0x10;

// What `findBestKey` found for its best key group.
struct KeyResult {
    int32_t shape = 0;       // shape score (0 or negative)
    int32_t garbage = 0;     // garbage of the links after the key group's
    uint16_t groupSize = 0;  // blobs of the key group, with the ones added to complete it
    uint16_t keyIndex = 0;   // cell index of the key blob
    uint8_t chain = 0;       // chain length, the key group's link counted
    uint8_t allClear = 0;    // the field is empty after the chain
    uint8_t unused[2] = {};
};
static_assert(sizeof(KeyResult) == 16, "the key record is 16 bytes");

class NubiChainSimulateBase : public TaskBase::WorkClass {
public:
    static constexpr int kMaxWidth = 8;
    static constexpr int kMaxHeight = 16;
    static constexpr int kMaxCells = kMaxWidth * kMaxHeight;
    static constexpr int kMaxCandidates = (kMaxWidth - 2) * (kMaxHeight - 2);

    // A simulator of a player (its calculator is a clone of the player's score when the
    // player has one, else a fresh score of the player). Set up with `setup` or `setupGrid`
    // before use.
    NubiChainSimulateBase(TaskBase* owner, Player::IPlayer* player);
    ~NubiChainSimulateBase() override;

    NubiChainSimulateBase(const NubiChainSimulateBase&) = delete;
    NubiChainSimulateBase& operator=(const NubiChainSimulateBase&) = delete;

    void update() override {}

    int cellIndex(int column, int row) const { return column + row * width; }
    // Take the field's grid, second hidden-row limit and the player's erase count.
    virtual void setup(Field::NubiFieldBase* field);
    // The same from plain values (a grid of at most 8 x 16 and at least 3 x 3); false and no
    // change when a value is out of range.
    bool setupGrid(int gridWidth, int gridHeight, int topRowLimit, int eraseCountValue);
    // Play the current cells forward from chain number firstChain; the chain number reached.
    virtual int simulate(int firstChain, int32_t* outGarbage, int32_t* outShape);
    virtual bool getIsEmpty() const { return isEmpty != 0; }
    virtual uint32_t getScore() const;
    virtual Score::IBase* getCalculator() { return calculator; }
    // Copy a field and find its best key (every key depth); the chain length of the best key.
    virtual int simulateField(Field::NubiFieldBase* field, KeyResult* out);
    // The best key of the current cells reachable within two rows; the chain length.
    virtual int simulateCopy(KeyResult* out);
    // One gravity pass over `grid`; true when a colour blob moved.
    virtual bool fallPass(SimCell* grid);
    // Link every colour cell of rows 3 to height - 2 of `grid`.
    virtual void relinkAll(SimCell* grid);
    // Copy a whole grid in; no candidates.
    virtual void loadCells(const SimCell* source);
    // Build the cells from a field.
    virtual void copyFromField(Field::NubiFieldBase* field);
    // Drop a blob of a kind down a column from startRow; the row it came to rest in, or -1
    // when the column or row is not a playing cell or startRow is occupied.
    virtual int dropInto(int column, int startRow, int kind);
    // The candidates become every colour cell of rows 3 to height - 2.
    virtual void collectColours();
    virtual SimCell* getCells() { return cells; }
    virtual void setWatch(int column, int row);
    virtual bool getWatchErased() const { return watchErased != 0; }
    virtual bool getItemErased() const { return itemErased != 0; }
    virtual void freeArrays();
    // The effect of an erasure next to a cell.
    virtual void hitCell(SimCell* cell);
    // Erase the first count cells of the group list.
    virtual void eraseGroup(int count);
    virtual void linkCell(SimCell* cell);
    virtual void unlinkCell(SimCell* cell);
    // Whether a key blob can reach a cell: 1 yes, 0 no, -1 never (also for cells that are
    // not playing cells).
    virtual int isKeyReachable(const SimCell* cell, int depth) const;
    // The key group that starts the longest chain; its chain length (0 when there is none).
    // The cells are left as they were.
    virtual int findBestKey(int depth, KeyResult* out);
    // Copy cells in from raw bytes (4 per cell); at most the grid's bytes are taken.
    virtual void loadCellBytes(const void* source, size_t bytes);
    // The cell of an index; null outside the grid.
    virtual SimCell* cellAt(int index);
    virtual int getWidth() const { return width; }
    virtual int getHeight() const { return height; }
    virtual void setCandidateCount(int n);
    virtual void setCandidate(int i, int index);

    int getCandidateCount() const { return candidateCount; }
    const uint16_t* getCandidates() const { return candidates; }
    int getTopRow() const { return topRow; }
    int getEraseCount() const { return eraseCount; }
    Player::IPlayer* getPlayer() const { return player; }

protected:
    // The grid of an index (inner playing cell: columns 1..width-2, rows 0..height-2).
    bool isPlayingIndex(int index) const;
    // Walk the group of `start` (cell of `grid`) through its link bits into the group list,
    // from position `from`; cells must carry `kind` (the start cell is taken as it is). Marks
    // `map`. The new group size.
    int walkGroup(SimCell* grid, int startIndex, int from, uint8_t kind, uint8_t* map);
    void addCandidate(int index);
    void clearAllGarbage();
    void resetCells();
    int keyReachableIn(const SimCell* grid, int index, int depth) const;

public:
    Player::IPlayer* player;
    Score::IBase* calculator = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t topRow = 2;
    int32_t eraseCount = 4;
    uint8_t isEmpty = 0;
    uint8_t hiddenRevealed = 0;
    uint16_t candidates[kMaxCandidates] = {};
    int32_t candidateCount = 0;
    SimCell cells[kMaxCells] = {};
    uint16_t watchIndex = 0xFFFF;
    uint8_t watchErased = 0;
    uint8_t itemErased = 0;
    uint8_t clearGarbage = 0;
    // Search scratch: cells visited in the current link, and the cells of the group walked.
    uint8_t visited[kMaxCells] = {};
    uint16_t groupList[kMaxCells] = {};
    int32_t groupCount = 0;
    // The cells before a key search (findBestKey).
    SimCell saved[kMaxCells] = {};
    uint8_t tried[kMaxCells] = {};
};

// The chain-hint search: a little every tick, for the group of the player's field whose
// completion would start the longest chain.
class Entertainment : public NubiChainSimulateBase {
public:
    Entertainment(TaskBase* owner, Player::IPlayer* player) : NubiChainSimulateBase(owner, player) {}

    // Start a search on a field's contents (unless one is running).
    void restart(Field::NubiFieldBase* field);
    // At most two simulations of the search.
    void searchStep();
    // Stop and clear the search and its hint (the field hides the hint).
    void clearSearch();

    // The 130-byte hint map the field's listeners receive: one flag a cell index (1 for the
    // cells of the best key groups), the best length and the done flag.
    struct HintMap {
        uint8_t cells[kMaxCells];
        uint8_t bestLength;
        uint8_t scanDone;
    };
    static_assert(sizeof(HintMap) == 130, "the hint map is 130 bytes");
    const uint8_t* hintMap() const { return hint.cells; }

    HintMap hint = {};
    uint8_t scanColumn = 0;
    uint8_t scanRow = 0;
    uint8_t stepCount = 0;
    uint8_t active = 0;
    uint8_t searchTried[kMaxCells] = {};
    SimCell snapshot[kMaxCells] = {};
};

} // namespace Nubi::ChainSimulate
