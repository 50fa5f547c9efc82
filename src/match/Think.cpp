// The computer opponent's thinking: the placement walk, the rating of each placement on the
// field it would leave, the buckets of the best placements by chain length and the decision.

#include "match/Think.h"

#include "match/Operate.h"
#include "rules/RuleOptions.h"

#include <algorithm>
#include <cstring>

namespace Nubi::Think {

using ChainSimulate::SimCell;

namespace {

// Put into the slots before a placement is rated, so that no score carries over from the placement
// before.
constexpr int32_t kResetScore = -100000000;

// Bits of the thinking flags read from the parameter row. Two of them can also be switched on
// here: kFlagSpawnRotationOnly by the top bit of the style byte and kFlagMarked by sampleTemplate
// when the template has a negative cell.
enum : uint16_t {
    kFlagSpawnRotationOnly = 0x0001,
    kFlagDropMarkOnly = 0x0002,
    kFlagCandidateLimit = 0x0004,
    kFlagNoGarbageSense = 0x0008,
    kFlagNoFiring = 0x0010,
    kFlagReserve = 0x0020,
    kFlagBlur = 0x0040,
    kFlagAllClear = 0x0200,
    kFlagSeedKey = 0x0400,
    kFlagMarked = 0x0800,
    kFlagFinishing = 0x1000,
    kFlagDefaultTemplate = 0x2000,
    kFlagHardDrop = 0x4000,
    kFlagFast = 0x8000,
};

// Low three bits of a candidate's flags; the rotation field sits above them from bit 3. A valid
// candidate with rotation field 2 therefore has the flags 0x11.
enum : uint8_t {
    kValid = 0x01,
    kDropMark = 0x02,
    kEmptyAfter = 0x04,
};

constexpr uint32_t kRuleFlagFinishGuard = 0x1;
constexpr uint32_t kRuleFlagBlazeFamily = 0x2;

bool isColour(uint8_t kind) { return kind >= 1 && kind <= 5; }

int32_t clamp32(int64_t v)
{
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Six columns of fourteen rows, top row first.
using Template = int8_t[84];

// A higher value makes a group at that cell cheaper: shapeScore charges in proportion to 50 minus
// the value. The values grow towards the bottom and the side walls, so the computer fills those
// cells first and keeps the middle low.
constexpr Template kT1 = {1,0,0,0,0,1, 2,0,0,0,0,2, 6,1,0,0,1,6, 7,3,0,0,3,7, 10,6,2,2,6,10, 13,8,7,7,8,13,
    14,10,7,7,10,14, 16,11,10,10,11,16, 17,13,11,11,13,17, 18,14,13,13,14,18, 20,16,14,14,16,20,
    22,18,16,16,18,22, 25,22,18,18,22,25, 28,25,22,22,25,28};
constexpr Template kT2 = {1,0,0,0,0,1, 2,0,0,0,0,2, 3,1,0,0,1,3, 4,3,0,0,3,4, 7,6,3,3,6,7, 9,8,7,7,8,9,
    10,10,7,7,10,10, 13,11,10,10,11,13, 15,13,11,11,13,15, 18,16,13,13,16,18, 20,18,16,16,18,20,
    23,22,20,20,22,23, 25,24,23,23,24,25, 28,27,25,25,27,28};
constexpr Template kT3 = {1,0,0,0,0,1, 2,0,0,0,0,2, 42,1,0,0,1,42, 43,3,0,0,3,43, 43,6,2,2,6,43,
    44,8,7,7,8,44, 44,10,7,7,10,44, 45,11,10,10,11,45, 45,13,11,11,13,45, 46,14,13,13,14,46,
    46,16,14,14,16,46, 47,17,16,16,17,47, 47,18,17,17,18,47, 48,20,18,18,20,48};
// A negative cell counts with its magnitude as the value and is also marked as a target for
// markedPlacement. Here these are the four lowest rows.
constexpr Template kT4 = {1,0,0,0,0,1, 2,0,0,0,0,2, 3,1,0,0,1,3, 3,3,0,0,3,3, 7,7,2,2,7,7, 9,9,7,7,9,9,
    10,10,7,7,10,10, 13,13,10,10,13,13, 14,14,11,11,14,14, 16,16,13,13,16,16,
    -17,-17,-14,-14,-17,-17, -22,-22,-22,-22,-22,-22, -28,-28,-28,-28,-28,-28, -33,-33,-33,-33,-33,-33};
constexpr Template kT5 = {1,0,0,0,0,1, 2,0,0,0,0,1, 6,1,0,0,1,3, 7,3,0,0,3,40, 10,6,2,2,6,42,
    13,8,7,7,8,45, 14,10,7,7,10,46, 16,11,10,10,11,46, 17,13,11,11,13,46, 37,36,13,13,40,47,
    37,37,14,14,40,47, 39,39,16,16,44,47, 39,39,18,18,45,47, 39,39,22,22,46,48};
constexpr Template kT6 = {1,0,0,0,0,1, 1,0,0,0,0,2, 3,1,0,0,1,6, 40,3,0,0,3,7, 42,6,2,2,6,10,
    45,8,7,7,8,13, 46,10,7,7,10,14, 46,11,10,10,11,16, 46,13,11,11,13,17, 47,40,13,13,36,37,
    47,40,14,14,37,37, 47,44,16,16,39,39, 47,45,18,18,39,39, 48,46,22,22,39,39};
constexpr Template kT7 = {1,0,0,0,0,1, 2,0,0,0,0,2, 5,1,0,0,1,5, 7,3,0,0,3,7, 10,4,2,2,4,10, 13,6,3,3,6,13,
    15,9,5,5,9,15, 18,12,6,6,12,18, 20,15,7,7,15,20, 23,18,7,7,18,23, 25,20,9,9,20,25,
    28,23,11,11,23,28, 30,25,13,13,25,30, 33,28,15,15,28,33};
constexpr Template kT8 = {1,0,0,0,0,1, 2,0,0,0,0,2, 12,1,0,0,1,12, 16,3,0,0,3,16, 17,4,2,2,4,17,
    18,6,3,3,6,18, 20,16,5,5,16,20, 22,17,6,6,17,22, 23,18,7,7,18,23, 25,20,7,7,20,25,
    28,22,9,9,22,28, 30,23,11,11,23,30, 32,25,13,13,25,32, 33,28,15,15,28,33};
// Marks the two outer columns from the third row down.
constexpr Template kT9 = {1,0,0,0,0,1, 2,0,0,0,0,2, -42,1,0,0,1,-42, -43,3,0,0,3,-43, -43,6,2,2,6,-43,
    -44,8,7,7,8,-44, -44,10,7,7,10,-44, -45,11,10,10,11,-45, -45,13,11,11,13,-45, -46,14,13,13,14,-46,
    -46,16,14,14,16,-46, -47,17,16,16,17,-47, -47,18,17,17,18,-47, -48,20,18,18,20,-48};
constexpr Template kT10 = {1,0,0,0,0,1, 2,0,0,0,0,2, 37,1,0,0,1,36, 38,3,0,0,3,38, 40,39,2,2,39,38,
    40,39,7,7,39,40, 41,39,7,7,39,40, 42,41,10,10,41,42, 43,42,11,11,42,43, 45,43,13,13,43,46,
    45,44,14,14,44,45, 46,44,16,16,44,45, 47,46,17,17,46,47, 48,47,18,18,47,48};
constexpr Template kT11 = {1,0,0,0,0,1, 2,0,0,0,0,2, 6,1,0,0,1,6, 7,3,0,0,3,7, 10,6,2,2,6,10, 13,8,7,7,8,13,
    14,10,7,7,10,14, 16,11,10,10,11,16, 17,13,11,11,13,17, 40,40,13,13,36,37, 40,40,14,14,37,37,
    41,41,16,16,39,39, 41,41,18,18,39,39, 41,41,22,22,39,39};

// One value per row, the same across all six columns, so this template prefers low cells but no
// side.
constexpr int8_t kDefaultRows[14] = {0, 0, 3, 3, 3, 8, 8, 8, 13, 13, 13, 18, 22, 22};

struct DefaultTemplate {
    int8_t cells[84];
    constexpr DefaultTemplate() : cells()
    {
        for (int r = 0; r < 14; ++r)
            for (int c = 0; c < 6; ++c) cells[r * 6 + c] = kDefaultRows[r];
    }
};
constexpr DefaultTemplate kDefault{};

// Indexed by character; several characters share a template, so editing one table changes the play
// of each character listed with it.
const int8_t* const kCharacterTemplates[24] = {
    kT1, kT2, kT3, kT4, kT2, kT5, kT6, kT2, kT2, kT2, kT7, kT8,
    kT4, kT3, kT5, kT2, kT2, kT2, kT9, kT2, kT10, kT11, kT2, kT2,
};

// Column offset of blob n (1 to 4; 1 is the axis) in a rotation.
int blobColumnOffset(int rotation, int blob)
{
    // The offset table has no entry for the axis, so blob 2 is its first element.
    if (blob <= 1) return 0;
    return Operate::kPieceOffsets[rotation & 3][blob - 2].column;
}

} // namespace

const int8_t* characterTemplate(int character)
{
    // A character outside 0 to 23 falls back to the first template.
    return kCharacterTemplates[character >= 0 && character < 24 ? character : 0];
}

const int8_t* defaultTemplate() { return kDefault.cells; }

// ---------------------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------------------

Base::Base(IThinkSource& src, const GameMode::ComParameterRow& parameters, uint32_t seedValue, int character,
           uint8_t styleByte, int gridWidth, int gridHeight, Player::IPlayer* simPlayer)
    : seed(seedValue), source(src), row(parameters), sim(nullptr, simPlayer)
{
    using Sim = ChainSimulate::NubiChainSimulateBase;
    // The playing columns are 1 to width - 2 and the rows end at height - 2, with a border around
    // them. The lower limits keep both differences positive, which sampleTemplate needs for its
    // divisions.
    width = std::clamp(gridWidth, 3, Sim::kMaxWidth);
    height = std::clamp(gridHeight, 5, Sim::kMaxHeight);
    sim.setupGrid(width, height, 2, 4);
    flags = row.thinkFlags();
    if (styleByte & 0x80) flags |= kFlagSpawnRotationOnly;
    row.setThinkFlags(flags);
    sampleTemplate(character);
    source.copyField(sim);
    std::memcpy(fieldCopy, sim.getCells(), sizeof(SimCell) * static_cast<size_t>(width * height));
    // Look-ahead needs a second field, which is allocated only for fast thinking with at most two
    // players. The pointer stays null otherwise, and startThink then turns fast thinking off. The
    // destructor frees it.
    if (source.playerCount() <= 2 && (flags & kFlagFast)) lookaheadCopy = new SimCell[kMaxCells]();
    allClearEnabled = source.classicFamily() ? 1 : 0;
    for (ThinkCandidate& b : buckets) b.reset();
    for (ThinkCandidate& s : slots) s.reset();
}

Base::~Base() { delete[] lookaheadCopy; }

// Stretches the 14 by 6 template over the playing cells by stepping through it in fractions and
// rounding down. With eight playing columns the step is 0.75, so they read template columns 0, 0,
// 1, 2, 3, 3, 4, 5.
void Base::sampleTemplate(int character)
{
    const int8_t* tpl = (flags & kFlagDefaultTemplate) ? defaultTemplate() : characterTemplate(character);
    const double rowStep = 14.0 / (height - 2);
    const double columnStep = 6.0 / (width - 2);
    bool anyMarked = false;
    double s = 0.0;
    for (int r = 1; r <= height - 2; ++r, s += rowStep) {
        // The limit keeps the index inside the table if the added fractions drift upwards.
        const int tr = std::min(static_cast<int>(s), 13);
        double t = 0.0;
        for (int j = 0; j <= width - 3; ++j, t += columnStep) {
            const int tc = std::min(static_cast<int>(t), 5);
            const int8_t v = tpl[tr * 6 + tc];
            const int index = (1 + j) + r * width;
            templateValue[index] = static_cast<uint8_t>(v < 0 ? -v : v);
            templateMarked[index] = v < 0 ? 1 : 0;
            anyMarked |= v < 0;
        }
    }
    // This flag is what makes step try markedPlacement before the walk.
    if (anyMarked) flags |= kFlagMarked;
    row.setThinkFlags(flags);
}

// Advances the seed and scales its upper 16 bits to 0 to n - 1; n = 0 asks for the raw 16 bits
// instead. With n = 10 and upper bits of 32768 the result is 5. Equal seeds give equal sequences,
// so adding or dropping a draw changes each later decision that uses one.
uint32_t Base::random(uint32_t n)
{
    seed = seed * 1566083941u + 2531011u;
    // The upper half is used because the low bits of such a generator repeat after short periods.
    const uint32_t high = seed >> 16;
    return n == 0 ? high : static_cast<uint32_t>((static_cast<uint64_t>(n) * high) >> 16);
}

// The key is the cell whose group should stay reachable so that a planned chain can be fired. It
// is stored in any case but takes part in the rating only when the parameter row allows a key from
// outside.
void Base::setChainKey(int column, int rowValue, int chainLength)
{
    keyColumn = column;
    keyRow = rowValue;
    keyChain = chainLength;
    keyValid = (flags & kFlagSeedKey) ? 1 : 0;
}

// A chain of one adds to the delay already waiting, while a longer chain replaces it. Zero or less
// leaves it alone.
void Base::setExtraDelay(int chainLength)
{
    if (chainLength <= 0) return;
    if (chainLength == 1) extraDelay = static_cast<uint16_t>(extraDelay + row.delayC());
    else extraDelay = static_cast<uint16_t>(2 * row.delayA() + row.delayC());
}

// ---------------------------------------------------------------------------------------
// Start, scan and situation
// ---------------------------------------------------------------------------------------

bool Base::occupied(const SimCell* grid, int column, int r) const
{
    // Cells outside the grid count as filled, so callers may test a neighbour at the edge without
    // a bounds check.
    if (column < 0 || column >= width || r < 0 || r >= height) return true;
    return grid[column + r * width].kind != ChainSimulate::kSimEmpty;
}

// Begins a think, and does nothing while one is running. The type picks the field to think on: 2
// takes the chain result, 1 takes the current field with the previously decided piece already
// dropped in, and other values take the current field as it is.
void Base::startThink(int type)
{
    if (thinkState != ThinkState::Idle) return;
    rules = source.ruleRecord();
    finishedFlag = 0;
    // Must be saved before the queue moves on, because type 1 still needs the piece that was
    // decided last.
    const NextPiece placed = pieces[0];
    pieces[0] = source.followingPiece(0);
    pieces[1] = source.followingPiece(1);
    if (type == 2) {
        source.copyChainResult(sim);
    } else {
        source.copyField(sim);
        if (type == 1) {
            // The piece of the previous decision is taken as lying at its target.
            const int count = std::clamp(static_cast<int>(placed.shape >> 8), 2, 4);
            // The field is the rotation plus one, so 1 to 4 stand for rotations 0 to 3 and 0 means
            // none. For the one-colour piece of shape 0x400 it holds the colour plus one instead.
            const int field = target.rotationField();
            const int tc = target.position % width;
            const int startRow = field ? 2 : height;  // no rotation: nothing lands
            const bool single = placed.shape == 0x400;
            const int rotation = single ? 0 : (field - 1) & 3;
            for (int k = 0; k < 4; ++k) {
                const int blob = Operate::kPlacementOrder[rotation][k];
                // The order table lists four blobs for each rotation; smaller pieces pass over the
                // ones they lack.
                if (blob > count) continue;
                const int kind = single ? field - 1 : placed.colours[blob - 1];
                sim.dropInto(tc + blobColumnOffset(rotation, blob), startRow, kind);
            }
        }
    }
    // The base field for this think: each placement of the first piece starts again from it.
    std::memcpy(fieldCopy, sim.getCells(), sizeof(SimCell) * static_cast<size_t>(width * height));
    colours = source.colourCount();
    falling = source.activeFallingTotal();
    pending = source.pendingTotal();
    for (ThinkCandidate& b : buckets) b.reset();
    // Has to run before analyseSituation, which reads the counts made here.
    scanField(fieldCopy);
    dropWait = 0;
    moveWait = 0;
    setThinkState(ThinkState::Started);
    decided = 0;
    analyseSituation();
    // The delay is halved once per think when incoming garbage is taken into account.
    if (!(flags & kFlagNoGarbageSense)) extraDelay = static_cast<uint16_t>(extraDelay / 2);
    fastThinking = (flags & kFlagFast) ? 1 : 0;
    finishing = 0;
    if ((flags & kFlagFinishing) && !(rules.flags & kRuleFlagFinishGuard))
        finishing = source.opponentsFinishable(width, height) ? 1 : 0;
    // Look-ahead writes into lookaheadCopy, so fast thinking must stay off when that is null. A
    // finishing think ranks placements by depth and has no use for a second piece.
    if (source.playerCount() > 2 || finishing || !lookaheadCopy) fastThinking = 0;
    // Units of the walk done in one call of step. Fast thinking has to go through the second
    // piece's placements for each quiet placement of the first, so it gets more.
    unitsPerFrame = fastThinking ? (source.objectCount() > 11 ? 24 : 12) : 1;
}

// Counts rows 3 to height - 2 only; the rows above are left out of the room. With six playing
// columns and a height of 16 an empty field gives 72 empty cells.
void Base::scanField(const SimCell* grid)
{
    colouredBlobs = 0;
    emptyCells = 0;
    // Starts above any possible count, so the first spawn column met always replaces it.
    spawnEmptyMin = height;
    for (int c = 1; c <= width - 2; ++c) {
        int empty = 0;
        for (int r = 3; r <= height - 2; ++r) {
            const uint8_t kind = grid[c + r * width].kind;
            if (isColour(kind)) ++colouredBlobs;
            if (kind == ChainSimulate::kSimEmpty) ++empty;
        }
        columnEmpty[c] = empty;
        emptyCells += empty;
        if (source.isSpawnColumn(c) && empty < spawnEmptyMin) spawnEmptyMin = empty;
    }
}

// Grades the danger from 0 (calm) upwards: 1 for moderate crowding or pending garbage, 2 for a
// crowded field or a threatened spawn column, 3 for a large amount of falling garbage with room
// left. It runs at the start of a think and again when choosing, because the garbage totals may
// have changed between the two.
void Base::analyseSituation()
{
    const int w = width - 2;
    situationMode = 0;
    if (previousReserve < row.chainTarget()) {
        // With six columns, 18 empty cells or fewer give mode 2 and 19 to 30 give mode 1. A
        // reserve chain that already meets the target keeps the mode at 0 here.
        if (emptyCells <= 3 * w) situationMode = 2;
        else if (emptyCells <= 5 * w) situationMode = 1;
    }
    for (int c = 1; c <= width - 2; ++c)
        if (source.isSpawnColumn(c) && occupied(fieldCopy, c, 4)) situationMode = 2;
    // Without garbage sense the mode rests on the field alone and the threshold keeps its earlier
    // value.
    if (flags & kFlagNoGarbageSense) return;
    const uint32_t q = source.activeFallingTotal();
    const uint32_t p = source.pendingTotal();
    uint32_t threshold = 0;
    const uint32_t uw = static_cast<uint32_t>(w);
    const uint32_t spawnEmpty = static_cast<uint32_t>(spawnEmptyMin);
    if (rules.flags & kRuleFlagBlazeFamily) {
        if (p > 0 && situationMode == 0) situationMode = 1;
        if (q > 0) {
            // The order of these tests matters: each later one overrides the mode, so mode 3
            // stands only if none of the crowding tests below applies.
            if (q > uw) { situationMode = 3; threshold = q; }
            if (spawnEmpty <= 2) { situationMode = 2; threshold = q; }
            if (emptyCells <= 5 * w) { situationMode = 2; threshold = q; }
            // Falling garbage in whole rows: 20 over six columns is 3 rows, so a spawn column with
            // 3 empty cells counts as threatened.
            if (spawnEmpty <= q / uw) { situationMode = 2; threshold = q; }
        }
    } else {
        if (p > 0 && situationMode == 0) situationMode = 1;
        // The other rules ask for three full rows of falling garbage, 18 with six columns, before
        // mode 3.
        if (q >= 3 * uw) { situationMode = 3; threshold = q; }
        if (q >= 4 && spawnEmpty <= 2) { situationMode = 2; threshold = q; }
    }
    // In the calm modes a chain must be worth at least the row's own firing amount; the final
    // value is held to 40.
    if (situationMode <= 1 && threshold < row.fireGarbage()) threshold = row.fireGarbage();
    situationThreshold = static_cast<int>(std::min<uint32_t>(threshold, 40));
}

// Lowers the wanted chain length as the field fills. With six columns, 31 or more empty cells keep
// the full target, 27 to 30 take one off, 19 to 26 take two off, and fewer than 19 use the
// separate crowded target. A target of 5 at 25 empty cells becomes 3. The result is at least 1.
int Base::chainTargetInUse() const
{
    const int w = width - 2;
    int t;
    if (emptyCells < w * 33 / 10) t = row.crowdedChainTarget();
    else t = row.chainTarget() - (emptyCells < w * 53 / 10 ? 1 : 0) - (emptyCells < w * 46 / 10 ? 1 : 0);
    return std::max(t, 1);
}

// ---------------------------------------------------------------------------------------
// The walk
// ---------------------------------------------------------------------------------------

void Base::setPiece(int i)
{
    const NextPiece& p = pieces[i];
    trialShape = p.shape;
    for (int k = 0; k < 4; ++k) trialColours[k] = p.colours[k];
    // The high byte of the shape is the number of blobs.
    trialCount = std::clamp(static_cast<int>(p.shape >> 8), 2, 4);
    const bool one = flags & kFlagSpawnRotationOnly;
    if (trialCount == 2) {
        // A pair may have its axis in the last playing column. Larger pieces also need the column
        // to the right, so their walk ends one earlier.
        lastColumn = width - 2;
        rotationCount = one ? 1 : 4;
    } else if (trialCount == 3) {
        lastColumn = width - 3;
        rotationCount = one ? 1 : 4;
    } else {
        lastColumn = width - 3;
        // Turning the one-colour piece changes its colour and not its outline, so it has one turn
        // per colour in play.
        rotationCount = trialShape == 0x400 ? std::max(colours, 1) : (one ? 1 : 4);
    }
    walkColumn = 1;
    // nextRotation counts up before it is used, so the first turn tried is 1.
    rotationIndex = 0;
}

// Moves to the next turn and returns true when there is nothing to try. The caller tells two cases
// apart by the index: above rotationCount the column is finished, otherwise just this turn is
// passed over.
bool Base::nextRotation()
{
    ++rotationIndex;
    if (rotationIndex > rotationCount) return true;
    if (trialCount == 2) {
        if (walkColumn == 1 && rotationIndex == 4) return true;
        if (walkColumn == lastColumn && rotationIndex == 2) return true;
        // With two equal colours, turns 3 and 4 give the same pairs as turns 1 and 2.
        if (trialColours[0] == trialColours[1] && rotationIndex >= 3) return true;
    } else if (trialCount == 3) {
        // A turn that only repeats another shape is passed over in the same unit of the walk.
        const int c0 = trialColours[0], c1 = trialColours[1], c2 = trialColours[2];
        if (c0 != c1) {
            if (rotationIndex == 4) return true;
        } else if (c1 != c2) {
            if (rotationIndex == 3) ++rotationIndex;  // rotation 2 repeats rotation 0
        } else if (rotationIndex == 2) {
            ++rotationIndex;  // all one colour: rotations 0 and 2 cover every shape
        } else if (rotationIndex == 4) {
            return true;
        }
    }
    return false;
}

// Walks from the spawn column to the wanted one and checks each column on the way. Row 2 must be
// free throughout. A column filled up to row 3 can be crossed only by a piece of two or three
// blobs, and only if the column on the side it comes from is filled at row 4 to climb from.
bool Base::canReach(const SimCell* grid, int column) const
{
    const int dir = column < spawnColumn ? -1 : 1;
    for (int c = spawnColumn;; c += dir) {
        if (occupied(grid, c, 2)) return false;
        if (occupied(grid, c, 3)) {
            if (trialCount == 4) return false;
            if (!occupied(grid, c - dir, 4)) return false;
        }
        if (c == column) return true;
        if (c < 1 || c > width - 2) return false;
    }
}

// Drops the trial piece into a fresh copy of the base field. On success the simulator holds the
// field with the piece in it and axisColumn and axisRow hold the landing cell, which rateAndStore
// and storeCandidate rely on. On failure the simulator may hold part of the piece, which the next
// load overwrites.
bool Base::checkPlacement()
{
    const SimCell* grid = lookahead ? lookaheadCopy : fieldCopy;
    if (!canReach(grid, walkColumn)) return false;
    const bool single = trialShape == 0x400;
    int rotation;
    // The first turn uses the piece's own colour and later turns step on from the previous one, so
    // fourColour must survive between calls. This is why endLookahead restores it.
    if (single) {
        if (rotationIndex == 1) fourColour = trialColours[0];
        else fourColour = source.nextColourId(colours, fourColour);
        rotation = 0;
        currentRotationField = fourColour + 1;
    } else {
        rotation = (rotationIndex - 1) & 3;
        currentRotationField = rotationIndex;
    }
    sim.loadCells(grid);
    for (int k = 0; k < 4; ++k) {
        const int blob = Operate::kPlacementOrder[rotation][k];
        if (blob > trialCount) continue;
        const int column = walkColumn + blobColumnOffset(rotation, blob);
        if (column < 1 || column > width - 2) return false;
        const int kind = single ? fourColour : trialColours[blob - 1];
        // Returns the landing row, or a negative number when the blob cannot be placed.
        const int e = sim.dropInto(column, 2, kind);
        if (e < 0) return false;
        // A blob that comes to rest above row 3 needs a filled cell one row lower in the
        // neighbouring column towards the spawn. Landing at row 2 in a column right of the spawn
        // asks for row 3 of the column to its left.
        if (e < 3) {
            if (trialCount == 4) return false;
            const int side = column > spawnColumn ? column - 1 : column + 1;
            if (!occupied(sim.getCells(), side, e + 1)) return false;
        }
        if (blob == 1) {
            // Under stepped fall the axis may not rest above row 2.
            if ((rules.flags & kRuleSteppedFall) && e < 2) return false;
            axisColumn = column;
            axisRow = e;
        }
    }
    return true;
}

// True when a spawn column is filled at row 3 in the simulator's field, so the next piece would
// have no room. The cast is there because getCells is not const; the cells are only read.
bool Base::blockedAfter() const
{
    const SimCell* cells = const_cast<ChainSimulate::NubiChainSimulateBase&>(sim).getCells();
    for (int c = 1; c <= width - 2; ++c)
        if (source.isSpawnColumn(c) && occupied(cells, c, 3)) return true;
    return false;
}

// Runs one frame's share of the think. The state moves from Started through Prepared to Walking
// and stays there across calls until the walk ends; then decided is set and the state returns to
// Idle for takeDecision to pick up the result.
void Base::step()
{
    if (thinkState == ThinkState::Idle) return;
    if (thinkState == ThinkState::Started) {
        workCounter = unitsPerFrame;
        lookahead = 0;
        setThinkState(ThinkState::Prepared);
    }
    if (thinkState == ThinkState::Prepared) {
        setPiece(lookahead ? 1 : 0);
        setThinkState(ThinkState::Walking);
    }
    while (thinkState == ThinkState::Walking) {
        // Each pass costs one unit, including turns that are passed over. When the units are spent
        // they are refilled for the next call and the walk position is kept.
        if (workCounter > 0) {
            --workCounter;
        } else {
            workCounter = unitsPerFrame;
            return;
        }
        // A marked template takes precedence over the walk in modes 0 and 1, and a hit ends the
        // think at once. Look-ahead and the dangerous modes use the normal rating.
        if ((flags & kFlagMarked) && !lookahead && situationMode < 2 && markedPlacement()) {
            decided = 1;
            setThinkState(ThinkState::Idle);
            return;
        }
        if (nextRotation()) {
            if (rotationIndex > rotationCount) {
                ++walkColumn;
                rotationIndex = 0;
                if (walkColumn > lastColumn) {
                    // The second piece's walk is over: go back to the first piece, whose own walk
                    // continues where it was left.
                    if (lookahead) {
                        endLookahead();
                        continue;
                    }
                    decided = 1;
                    setThinkState(ThinkState::Idle);
                    return;
                }
            }
            continue;
        }
        if (checkPlacement()) {
            for (ThinkCandidate& s : slots) {
                s.flags = static_cast<uint8_t>(s.flags & ~kValid);
                s.score = kResetScore;
            }
            skip = 0;
            setThinkState(ThinkState::Rating);
            rateAndStore();
            if (thinkState == ThinkState::Rating) setThinkState(ThinkState::Walking);
        }
    }
}

// Thinks without waiting for frames, but gives up after frameLimit rounds, so decided may still be
// 0 afterwards.
void Base::thinkToDecision(int frameLimit)
{
    for (int i = 0; i < frameLimit && !decided; ++i) {
        if (thinkState == ThinkState::Idle) startThink(0);
        step();
    }
}

// Rates a single placement of the first piece. It moves the walk position and may update the
// buckets like the walk does.
bool Base::ratePlacement(int column, int index)
{
    setPiece(0);
    walkColumn = column;
    rotationIndex = index;
    if (!checkPlacement()) return false;
    for (ThinkCandidate& s : slots) s.reset();
    skip = 0;
    const uint8_t fast = fastThinking;
    // With fast thinking on, a quiet placement would start a look-ahead instead of being rated, so
    // it is switched off for this call and then put back.
    fastThinking = 0;
    rateAndStore();
    fastThinking = fast;
    return true;
}

// ---------------------------------------------------------------------------------------
// Rating
// ---------------------------------------------------------------------------------------

void Base::rateAndStore()
{
    ++triedCount;
    int32_t garbage = 0;
    // Plays the field out: n is the length of the chain fired, 0 for a quiet placement.
    int n = sim.simulate(0, &garbage, nullptr);
    // An all clear still owed from the previous decision is paid with the next chain, as 30 more
    // garbage.
    if (allClearPending && n > 0) garbage += 30;
    emptyAfter = 0;
    if (finishing) {
        ThinkCandidate& s = slots[0];
        // Depth counts first: one row lower is worth 10000, as much as 20 chain steps. The chain
        // is then recorded as 0 so that the candidate competes in bucket 0.
        s.score = axisRow * 10000 + n * 500;
        s.flags = static_cast<uint8_t>(s.flags | kValid);
        s.reserve = 0;
        currentChain = 0;
        storeCandidate(0);
        return;
    }
    currentChain = n;
    if (n > 0) {
        // Makes storeCandidate drop this placement even though it fires.
        if (blockedAfter()) skip = 1;
        if (flags & kFlagAllClear) emptyAfter = sim.getIsEmpty() ? 1 : 0;
        const int w = lookahead ? 2 : 1;
        slots[w].garbageSent = static_cast<uint32_t>(garbage);
        slots[w].flags = static_cast<uint8_t>(slots[w].flags | kValid);
        rateSlot(w);
        storeCandidate(w);
        return;
    }
    if (blockedAfter()) return;
    // The quiet placement is not stored here. It becomes the base for the second piece, and the
    // results found there are stored under the first piece's position.
    if (fastThinking && !lookahead) {
        startLookahead();
        return;
    }
    slots[0].garbageSent = 0;
    rateSlot(0);
    storeCandidate(0);
}

// Scores the settled field in the simulator, higher being better. The penalties are graded so that
// a closed path (5000000) outweighs a spawn column filled to row 4 (1000000), and that outweighs a
// single high column (10000).
void Base::rateSlot(int w)
{
    ThinkCandidate& slot = slots[w];
    const SimCell* cells = sim.getCells();
    int64_t score = 0;
    slot.reserve = 0;
    slot.flags = static_cast<uint8_t>(slot.flags | kValid);
    for (int c = 1; c <= width - 2; ++c)
        if (source.isSpawnColumn(c) && occupied(cells, c, 4)) score -= 1000000;
    // The path from the spawn column to each side must stay open.
    int firstSpawn = spawnColumn;
    for (int c = 1; c <= width - 2; ++c)
        if (source.isSpawnColumn(c)) { firstSpawn = c; break; }
    bool closed = false;
    for (int c = 1; c < firstSpawn && !closed; ++c) {
        if (!occupied(cells, c, 3)) continue;
        score -= 10000;
        // A column filled at row 3 with its neighbour towards the spawn still open at row 4 cannot
        // be climbed, so nothing beyond it can be reached. This matches the test in canReach.
        if (!occupied(cells, c + 1, 4)) { score -= 5000000; closed = true; }
    }
    // The same check on the other side, with the neighbour on the left. It is passed over when the
    // left side has already cost the full penalty.
    for (int c = firstSpawn; c <= width - 2 && !closed; ++c) {
        if (source.isSpawnColumn(c) || !occupied(cells, c, 3)) continue;
        score -= 10000;
        if (!occupied(cells, c - 1, 4)) { score -= 5000000; closed = true; }
    }
    score += shapeScore();
    // Runs before the key test because it may replace the key, and the test should judge the key
    // now in use.
    if (flags & kFlagReserve) score += reserveScore(slot);
    if (keyValid) {
        const int z = keyReach(keyColumn, keyRow);
        // A reachable key group of 3 adds 45000; a buried or vanished one costs 1000000.
        if (z > 0) score += 5000LL * z * z;
        else score -= 1000000;
    }
    slot.score = clamp32(score);
}

// Starts from 10000000 and takes off a charge for each connected group, based on the template
// value of its first cell in reading order. At value 28 a single blob costs 7040 and a group of
// three 18304, less than the 21120 of three singles, so joining colours pays. Then it adds bonuses
// for colours placed so that they may meet later.
int32_t Base::shapeScore()
{
    const SimCell* cells = sim.getCells();
    std::memset(visitedMap, 0, sizeof visitedMap);
    int64_t score = 10000000;
    // The bonus is for building up: it ends once the reserve chain reaches 6, or without reserve
    // scoring once 18 coloured blobs lie on the field.
    const bool bonus = (flags & kFlagReserve) ? previousReserve < 6 : colouredBlobs < 18;
    // The shorter the reserve chain, the more such pairs are worth.
    const int d = previousReserve < 4 ? 512 : (previousReserve < 6 ? 256 : 128);
    for (int r = 1; r <= height - 2; ++r)
        for (int c = 1; c <= width - 2; ++c) {
            const int start = c + r * width;
            const uint8_t kind = cells[start].kind;
            if (!isColour(kind) || visitedMap[start]) continue;
            const int count = fillGroup(cells, start);
            const int64_t v = (50 - static_cast<int64_t>(templateValue[start])) * 256;
            score -= (v / 4) * count * count + v;
            if (!bonus) continue;
            for (int k = 0; k < count; ++k) {
                const int i = fillList[k];
                const int cr = i / width, cc = i % width;
                // A blob that is already linked to its own colour earns half.
                const int earn = (cells[i].links & 0x0F) ? d / 2 : d;
                // Looks one to three rows down in both neighbouring columns for the same colour.
                // Looking only downwards counts each pair once.
                for (int down = 1; down <= 3; ++down) {
                    if (cr + down > height - 2) break;  // rows below the field's last playing row
                    for (int dc = -1; dc <= 1; dc += 2) {
                        const int nc = cc + dc;
                        if (nc < 1 || nc > width - 2) continue;
                        if (cells[nc + (cr + down) * width].kind == kind) score += earn;
                    }
                }
            }
        }
    return clamp32(score);
}

// Scores the chain the field holds in reserve and notes its length in the slot.
int32_t Base::reserveScore(ThinkCandidate& slot)
{
    ChainSimulate::KeyResult key;
    const int n = sim.simulateCopy(&key);
    slot.reserve = static_cast<uint8_t>(std::clamp(n, 0, 255));
    const int64_t g = key.garbage, z = key.groupSize, s = key.shape;
    int64_t score = 0;
    // Under threat, a reserve that answers the threshold or beats the previous one is valued by
    // the key group's size and its garbage rather than by length. A group of 4 with 10 garbage and
    // a shape value of 0 gives 10161000.
    if ((situationMode == 2 || situationMode == 3) &&
        ((situationThreshold != 0 && g >= situationThreshold) || previousReserve < n)) {
        score += (s + 2 * ((z * z + 1000) * 100 + g)) * 50;
        if (key.allClear) score += 50000;
    } else {
        // When calm, length counts by its square: a chain of 4 gives 850000 plus the shape value.
        // After a reserve of 6, the drop by 2 takes 400000 off again.
        score += s + 50000LL * n * n + 50000;
        if (n > 5) score += 2000 * z * z;
        if (key.allClear) score += 50000;
        if (n < previousReserve) score -= 100000LL * (previousReserve - n) * (previousReserve - n);
    }
    // Only chains longer than 3 set a key, and a valid key gives way just to a longer chain. The
    // key is shared by the whole think, so it also affects the placements rated after this one.
    if (n > 3 && (!keyValid || n > keyChain)) {
        keyColumn = key.keyIndex % width;
        keyRow = key.keyIndex / width;
        keyChain = n;
        keyValid = 1;
    }
    return clamp32(score);
}

// Size of the key's group if a new blob can still get next to it, otherwise 0. A key cell that is
// outside the field, empty or not coloured also gives 0.
int Base::keyReach(int column, int r)
{
    if (column < 1 || column > width - 2 || r < 1 || r > height - 2) return 0;
    const SimCell* cells = sim.getCells();
    const int start = column + r * width;
    const uint8_t kind = cells[start].kind;
    if (!isColour(kind)) return 0;
    // The map is shared with shapeScore, so old marks have to go before the group is filled again.
    std::memset(visitedMap, 0, sizeof visitedMap);
    const int count = fillGroup(cells, start);
    bool open = false;
    for (int k = 0; k < count && !open; ++k) {
        const int i = fillList[k];
        const int cr = i / width, cc = i % width;
        // A free cell above any blob of the group is enough.
        if (!occupied(cells, cc, cr - 1)) open = true;
        for (int dc = -1; dc <= 1 && !open; dc += 2) {
            if (occupied(cells, cc + dc, cr)) continue;
            // A free cell at the side counts only if the column is filled three rows further down,
            // so at most two empty cells lie between it and the support.
            if (cr + 3 >= height || occupied(cells, cc + dc, cr + 3)) open = true;
        }
    }
    return open ? count : 0;
}

// Collects the blobs linked to the start cell; fillList is both the queue and the result. The link
// bits stand for down, up, right and left, from bit 0 up. Visited marks are left set, which keeps
// shapeScore from counting a group twice, so callers must clear the map before a new field.
int Base::fillGroup(const SimCell* cells, int start)
{
    const uint8_t kind = cells[start].kind;
    int count = 0;
    fillList[count++] = static_cast<uint16_t>(start);
    visitedMap[start] = 1;
    for (int k = 0; k < count; ++k) {
        const int i = fillList[k];
        const uint8_t links = cells[i].links & 0x0F;
        const int next[4] = {i + width, i - width, i + 1, i - 1};
        for (int b = 0; b < 4; ++b) {
            if (!(links & (1 << b))) continue;
            const int j = next[b];
            if (j < 0 || j >= width * height || visitedMap[j] || cells[j].kind != kind) continue;
            visitedMap[j] = 1;
            fillList[count++] = static_cast<uint16_t>(j);
        }
    }
    return count;
}

// Files the rated placement in its bucket if it beats the one there. Bucket 0 holds quiet
// placements, 1 chains of up to 5 that empty the field, 2 chains fired by the second piece, and n
// + 3 chains of n fired now, with the longest sharing bucket 26.
void Base::storeCandidate(int w)
{
    // A placement skipped by the rating is dropped entirely. When skip is set further down, the
    // candidate is still written but without kValid, so it stays available as a last resort and
    // any later one may replace it.
    if (skip) {
        skip = 0;
        return;
    }
    // During look-ahead the move to be played is still the first piece's, so its saved position
    // and rotation are stored.
    const int field = lookahead ? savedRotationField : currentRotationField;
    const int position = lookahead ? savedAxisColumn + savedAxisRow * width : axisColumn + axisRow * width;
    const int n = currentChain;
    int b;
    if (n > 0 && !lookahead) {
        w = 1;
        if (flags & kFlagNoFiring) skip = 1;
        b = (n <= 5 && emptyAfter) ? 1 : std::min(n + 3, 26);
        // A cap of 0 means no cap.
        if (row.garbageCap() != 0 && slots[1].garbageSent >= row.garbageCap()) skip = 1;
    } else if (n > 0) {
        w = 2;
        b = (n <= 5 && emptyAfter) ? 1 : 2;
    } else {
        w = 0;
        b = 0;
        // Random loss of score makes the choice among quiet placements less exact, and only while
        // there is no danger.
        if (situationMode == 0 && (flags & kFlagBlur))
            slots[0].score = clamp32(static_cast<int64_t>(slots[0].score) - static_cast<int64_t>(random(row.blurRange())) * 100);
    }
    const ThinkCandidate& slot = slots[w];
    ThinkCandidate& bucketRef = buckets[b];
    bool take;
    if (b == 0) {
        // Quiet placements compete by score. Ties are settled by a random bit, drawn only when
        // needed.
        take = !bucketRef.valid() || bucketRef.score < slot.score ||
               (bucketRef.score == slot.score && (random(0) & 1));
    } else {
        // Firing placements compete by garbage first, then by the lower score, then by a random
        // bit.
        take = !bucketRef.valid() || bucketRef.garbageSent < slot.garbageSent ||
               (bucketRef.garbageSent == slot.garbageSent &&
                (bucketRef.score > slot.score || (bucketRef.score == slot.score && (random(0) & 1))));
    }
    if (take) {
        bucketRef.score = slot.score;
        bucketRef.garbageSent = slot.garbageSent;
        bucketRef.reserve = slot.reserve;
        bucketRef.position = static_cast<uint16_t>(position);
        bucketRef.chain = static_cast<uint8_t>(n);
        // Five bits for the rotation field, above the three flag bits.
        uint8_t f = static_cast<uint8_t>((field & 0x1F) << 3);
        f |= bucketRef.flags & kDropMark;
        if (emptyAfter) f |= kEmptyAfter;
        if (!skip) f |= kValid;
        bucketRef.flags = f;
    }
    skip = 0;
}

// Remembers where the first piece's walk stands and makes the field it leaves the base for the
// second piece. setPiece comes last because it resets the walk column and turn that were just
// saved.
void Base::startLookahead()
{
    savedColumn = walkColumn;
    savedRotation = rotationIndex;
    savedAxisColumn = axisColumn;
    savedAxisRow = axisRow;
    savedRotationField = currentRotationField;
    lookahead = 1;
    std::memcpy(lookaheadCopy, sim.getCells(), sizeof(SimCell) * static_cast<size_t>(width * height));
    setPiece(1);
}

void Base::endLookahead()
{
    lookahead = 0;
    scanField(fieldCopy);
    setPiece(0);
    // Restored after setPiece, which would otherwise start the first piece's walk over and loop
    // for ever.
    walkColumn = savedColumn;
    rotationIndex = savedRotation;
    // The second piece may have changed the colour, and the next turn of the one-colour piece
    // steps on from it.
    if (trialShape == 0x400) fourColour = savedRotationField - 1;
}

// ---------------------------------------------------------------------------------------
// Marked cells
// ---------------------------------------------------------------------------------------

bool Base::markedPlacement()
{
    // Looks for a column with an empty marked cell for the current piece. Without a target it
    // returns false and the normal walk goes on.
    const SimCell* grid = fieldCopy;
    auto marked = [&](int c, int r) { return templateMarked[c + r * width] != 0; };
    bool row3Marked = false;
    for (int c = 1; c <= width - 2; ++c) row3Marked |= marked(c, 3);
    int targetColumn = 0;
    if (!row3Marked) {
        // With no marks in row 3 the lowest empty marked cell is filled first, the leftmost one
        // within a row.
        for (int r = height - 2; r >= 3 && !targetColumn; --r)
            for (int c = 1; c <= width - 2; ++c)
                if (marked(c, r) && !occupied(grid, c, r)) { targetColumn = c; break; }
    } else {
        // Marks that reach row 3 mean whole columns are to be filled. The left side up to the
        // spawn column is tried first, and the right side only when it offers nothing.
        for (int c = 1; c <= spawnColumn && !targetColumn; ++c) {
            if (!canReach(grid, c)) continue;
            for (int r = 3; r <= height - 2; ++r)
                if (marked(c, r) && !occupied(grid, c, r)) { targetColumn = c; break; }
        }
        if (!targetColumn) {
            auto tryColumn = [&](int c) {
                if (!canReach(grid, c)) return false;
                for (int r = 3; r <= height - 2; ++r)
                    if (marked(c, r) && !occupied(grid, c, r)) return true;
                return false;
            };
            if (marked(width - 2, 3)) {
                // With the rightmost column marked, fill from the wall inwards; otherwise from the
                // spawn column outwards.
                for (int c = width - 2; c > spawnColumn && !targetColumn; --c) {
                    if (source.isSpawnColumn(c)) continue;
                    // The column just right of a spawn column is left alone when that spawn column
                    // is too high to pass.
                    if (source.isSpawnColumn(c - 1) &&
                        (occupied(grid, c - 1, 3) || (trialCount > 2 && occupied(grid, c - 1, 4))))
                        continue;
                    if (tryColumn(c)) targetColumn = c;
                }
            } else {
                for (int c = spawnColumn + 1; c <= width - 2 && !targetColumn; ++c)
                    if (tryColumn(c)) targetColumn = c;
            }
            // Larger pieces also cover the column to the right of the axis, so one column further
            // left still reaches the target.
            if (targetColumn && trialCount > 2) targetColumn = std::max(1, targetColumn - 1);
        }
    }
    if (!targetColumn) return false;
    keyValid = 0;
    walkColumn = targetColumn;
    rotationIndex = 1;
    checkPlacement();
    int32_t garbage = 0;
    const int n = sim.simulate(0, &garbage, nullptr);
    ThinkCandidate& b = buckets[0];
    b.score = garbage + ((allClearPending && n > 0) ? 30 : 0);
    b.garbageSent = 0;
    const int field = trialShape == 0x400 ? trialColours[0] + 1 : 1;
    // Replaces the content of bucket 0. The drop mark tells this candidate from a rated one.
    b.flags = static_cast<uint8_t>(kValid | kDropMark | (field << 3));
    b.position = static_cast<uint16_t>(axisColumn + axisRow * width);
    b.chain = static_cast<uint8_t>(n);
    b.reserve = 0;
    return true;
}

// ---------------------------------------------------------------------------------------
// Decision
// ---------------------------------------------------------------------------------------

int Base::chooseBucket()
{
    const bool limit = flags & kFlagCandidateLimit;
    // Chains of one sit in bucket 4, so the search for a firing placement normally begins there.
    const int lowest = (limit && row.candidateLimit() == 0) ? 3 : 4;
    // The comparison is strict, so among equal amounts the shorter chain wins.
    auto mostGarbage = [&](int from) {
        int best = -1;
        for (int b = std::max(from, 0); b < kBuckets; ++b)
            if (buckets[b].valid() && (best < 0 || buckets[b].garbageSent > buckets[best].garbageSent)) best = b;
        return best;
    };
    auto highestValid = [&](int from) {
        for (int b = kBuckets - 1; b >= std::max(from, 0); --b)
            if (buckets[b].valid()) return b;
        return -1;
    };
    // Emptying the field takes precedence over any other choice when the rules reward it.
    if ((rules.flags & kRuleAllClear) && buckets[1].valid()) return 1;
    analyseSituation();
    // Chain n is in bucket n + 3, so a target of 5 searches from bucket 8 upwards. A candidate
    // limit can only lower that start.
    int from = std::min(chainTargetInUse() + 3, 26);
    if (limit) from = std::min(from, row.candidateLimit() + 3);
    int choice = mostGarbage(from);
    if (!(rules.flags & kRuleFlagFinishGuard)) {
        // Garbage enough to fill the field, 72 with a height of 16 and six playing columns. The
        // first bucket that reaches it is taken, so the shortest such chain wins over a longer
        // one.
        const uint32_t big = static_cast<uint32_t>((height - 4) * (width - 2));
        for (int b = 4; b < kBuckets; ++b)
            if (buckets[b].valid() && buckets[b].garbageSent >= big) { choice = b; break; }
    }
    if (choice >= 0) return choice;
    // Position 0 means an empty bucket, as real placements begin at column 1. With no quiet move
    // stored, the best firing one is used even below the target.
    if (buckets[0].position == 0) return std::max(mostGarbage(lowest), 0);
    // With a Blaze gauge that gains from offsets and a strong Blaze phase, answering
    // pending garbage with the biggest chain at hand pays.
    if ((rules.flags & kRuleFlagBlazeFamily) && blazeRuleOptions.blazeGaugeGain != 0 &&
        blazeRuleOptions.blazePowerPercent > 50 && pending > 0) {
        const int b = highestValid(lowest);
        if (b >= 0) return b;
    }
    if (!(rules.flags & kRuleFlagFinishGuard)) return 0;
    // Pending garbage alone is normally answered with a chain of two or more, which is bucket 5
    // upwards.
    if (situationMode == 1 && pending > 0) {
        const int start = (limit && row.candidateLimit() <= 1) ? row.candidateLimit() + 3 : 5;
        return std::max(highestValid(start), 0);
    }
    // In danger the longest chain available is fired, whatever the target; with none, the quiet
    // placement is used.
    if (situationMode >= 2) return std::max(highestValid(lowest), 0);
    return 0;
}

// Turns a finished think into the target. If none is finished it leaves the target alone and at
// most starts a think, so it can be called again until a decision is there.
void Base::takeDecision()
{
    if (!decided) {
        if (thinkState == ThinkState::Idle) startThink(0);
        return;
    }
    int b = chooseBucket();
    // If the chosen bucket is empty, any stored placement will do, even one without kValid,
    // beginning with the longest chain.
    if (buckets[b].position == 0) {
        for (int k = kBuckets - 1; k >= 0; --k)
            if (buckets[k].position != 0) { b = k; break; }
    }
    if (buckets[b].position != 0) {
        target = buckets[b];
    } else {
        // Nothing could be placed: aim for the bottom of the spawn column in the first rotation.
        target.reset();
        target.score = 0;
        target.position = static_cast<uint16_t>(spawnColumn + (height - 2) * width);
        target.flags = static_cast<uint8_t>(1 << 3);
    }
    // Firing uses up the reserve and its key, so both start again. After an all clear the extra
    // garbage is owed to the next chain.
    if (target.chain > 0) {
        if (allClearEnabled) allClearPending = (target.flags & kEmptyAfter) ? 1 : 0;
        keyValid = 0;
        previousReserve = 0;
    } else {
        previousReserve = target.reserve;
        // The key belongs to a chain longer than the one this placement keeps in reserve, so it no
        // longer describes the field.
        if (keyValid && keyChain > previousReserve) keyValid = 0;
    }
    if (extraDelay) --extraDelay;
    // With the state back at Idle, the next call begins a new think.
    decided = 0;
}

uint16_t Base::commands() { return 0; }

} // namespace Nubi::Think
