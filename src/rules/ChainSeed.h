#pragma once

#include "runtime/RefPtr.h"
#include "runtime/TaskBase.h"

#include <cstdint>

// Pre-built chain seeds: arrangements of blobs that fire a chain of a known length once a
// key blob is added. The Blaze phase plays on them, fields prepare one after an all clear,
// and an entry option can ask for one at the start of a match. The manager holds the pattern
// files (one per colour count 3, 4 and 5); each player's seed dropper picks a pattern and
// drops it into the player's field.
//
// Pattern file (little-endian, offsets from the file start):
//   0 firstLength, 1 lastLength, 2 pattern width W (even), 3 pattern height H,
//   4 one 32-bit group offset per length, first length first.
// Group: 0 pattern count N (at least 1), 1 record size S (= 2 + W x H / 2), 2-3 unused,
//   4 the N records.
// Record: 0 key column, 1 key row (row 0 at the top), 2 the cells row by row from the top,
//   two a byte (high nibble the even cell), 0 empty, else a colour number.
// Every count, offset, size and cell is checked when a file is loaded; a file that fails is
// not used at all.

class ResDat;

namespace Nubi::Field { class NubiFieldBase; }
namespace Nubi::Player { class IPlayer; }

namespace Nubi::ChainSeed {

constexpr int kMinColours = 3;
constexpr int kMaxColours = 5;

// A checked view of a pattern file's bytes.
class PatternFile {
public:
    struct Group {
        const uint8_t* records = nullptr;  // N records of recordSize bytes
        int count = 0;
        int recordSize = 0;
    };

    // Check a whole file; cells above maxColour are refused. False (and nothing attached)
    // when anything lies outside the bytes or breaks the format.
    bool attach(const uint8_t* bytes, size_t size, int maxColour);
    void detach() { data = nullptr; }
    bool isValid() const { return data != nullptr; }

    int firstLength() const { return data ? data[0] : 0; }
    int lastLength() const { return data ? data[1] : 0; }
    int width() const { return data ? data[2] : 0; }
    int height() const { return data ? data[3] : 0; }
    // The group of a length, raised to the first and lowered to the last length it has.
    Group group(int length) const;

private:
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The cell nibble of a record at a pattern column and row (0 outside the pattern).
int patternCell(const uint8_t* record, int width, int height, int column, int row);

class Manager : public TaskBase::WorkClass {
public:
    // A manager on the game mode's task; loads set 0. The first manager constructed becomes
    // the default.
    explicit Manager(TaskBase* owner);
    ~Manager() override;

    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    void update() override {}
    // The group of a length in the file of colour index (colour count - 3), or in the first
    // file when one file serves every count; an empty group when the file is missing or bad.
    virtual PatternFile::Group findGroup(int colourIndex, int length) const;
    // Use one file (below the asset root) for every colour count; false when it fails.
    virtual bool loadFile(const char* path);
    // Load the three files of set 0 to 5; true when all three loaded.
    virtual bool loadSet(int set);
    virtual void releaseAll();

    // The file that serves a colour index (null when it did not load).
    const PatternFile* fileFor(int colourIndex) const;
    bool isSingleFile() const { return singleFile != 0; }

    uint8_t singleFile = 0;

private:
    bool loadInto(int slot, const char* path, int maxColour);

    RefPtr<ResDat> records[3];
    PatternFile files[3];
};

// The default manager (the first one constructed and still alive), or null.
Manager* defaultManager();

// The pattern file of a set (0 to 5) for a colour index (colour count - 3); null outside them.
const char* setFile(int set, int colourIndex);

class NubiChainSeedBase : public TaskBase::WorkClass {
public:
    // The seed dropper of a player; `ownManager` null uses the default manager.
    NubiChainSeedBase(TaskBase* owner, Player::IPlayer* player, Manager* ownManager = nullptr);

    void update() override {}
    // Choose a pattern of a length (index negative: a random one); false and nothing
    // prepared when no pattern file serves the player's colour count.
    virtual bool prepare(int length, int index);
    virtual void cancel() { prepared = 0; }
    // Drop the prepared pattern into the field as falling blobs; false when nothing was
    // prepared (or it can no longer be found).
    virtual bool drop();
    // Place the prepared pattern into the field at rest; false when nothing was prepared.
    virtual bool placeDirect();
    virtual void getKey(int* column, int* row) const;
    virtual void setColourOverride(int colour) { colourOverride = colour; }
    // The pattern index the dropper's own choices take from now on (negative: a random one
    // again); an index past a group's patterns takes its last.
    void setPattern(int index) { fixedPattern = index < 0 ? -1 : (index > 255 ? 255 : index); }
    int getFixedPattern() const { return fixedPattern; }
    virtual int getDropCount() const { return dropCount; }
    // Patterns of a length for the player's colour count (0 when no file serves it).
    virtual int patternCount(int length) const;

    bool isPrepared() const { return prepared != 0; }
    int getPatternIndex() const { return patternIndex; }
    int getChainLength() const { return chainLength; }
    // The field the seeds drop into (the player's field unless one is given).
    void setField(Field::NubiFieldBase* target) { field = target; }

    Player::IPlayer* player;
    uint8_t patternIndex = 255;
    uint8_t prepared = 0;
    Manager* manager;
    uint8_t chainLength = 0;
    uint16_t dropCount = 0;
    uint8_t keyColumn = 0;
    uint8_t keyRow = 0;
    int32_t colourOverride = 0;
    int32_t fixedPattern = -1;

private:
    Manager* activeManager() const;
    Field::NubiFieldBase* targetField() const;
    // The player's colour count, 0 when outside 3..5.
    int colourCount() const;
    // The prepared record and its file; null when it cannot be found.
    const uint8_t* preparedRecord(const PatternFile** file) const;

    Field::NubiFieldBase* field = nullptr;
};

} // namespace Nubi::ChainSeed
