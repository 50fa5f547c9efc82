/*
 * Plays chains out on a private copy of a field to find the key group that sets off the longest
 * one. The grid is a flat array, row by row, with a wall column on each side and a wall row at the
 * bottom; the low nibble of a cell's links joins it to equal neighbours, the high nibble holds
 * marks. simulate takes the candidate cells, walks and erases their groups, lets the rest fall,
 * and repeats with the blobs that moved. findBestKey tries the keys in one call, while
 * Entertainment spreads a similar search over many calls.
 */
#include "rules/ChainSimulate.h"

#include "rules/NubiFieldBase.h"
#include "rules/NubiObjBase.h"
#include "rules/PlayerInterface.h"
#include "rules/Score.h"

#include <cstring>

namespace Nubi::ChainSimulate {

namespace {

bool isSimColour(uint8_t kind) { return kind >= kSimColour1 && kind <= kSimColour5; }

} // namespace

NubiChainSimulateBase::NubiChainSimulateBase(TaskBase* owner, Player::IPlayer* owningPlayer)
    : WorkClass(owner), player(owningPlayer)
{
    Score::IBase* score = player ? player->getScore() : nullptr;
    // The simulator owns this calculator and deletes it in its destructor. Scoring runs on it, so
    // simulate can reset it without going through the player's own score object.
    calculator = score ? score->clone() : new Score::Base(nullptr, player);
    setupGrid(kMaxWidth, kMaxHeight, 2, 4);
}

NubiChainSimulateBase::~NubiChainSimulateBase()
{
    freeArrays();
    delete calculator;
}

uint32_t NubiChainSimulateBase::getScore() const { return calculator ? calculator->getScore() : 0; }

void NubiChainSimulateBase::freeArrays()
{
    // The arrays are part of the simulator; freeing them leaves an empty grid of no cells.
    for (int i = 0; i < kMaxCells; ++i) cells[i] = SimCell{0, 0, static_cast<uint16_t>(i)};
    candidateCount = 0;
}

// Takes size, top row and erase count from the field and the player's rules (4 without a player).
// This wipes the cells; copyFromField is what fills them.
void NubiChainSimulateBase::setup(Field::NubiFieldBase* field)
{
    if (!field) return;
    const int erase = player ? player->getRuleRecord().eraseCount : 4;
    setupGrid(field->getStoredWidth(), field->getStoredHeight(), field->getSecondTopRow(), erase);
}

// Sizes include the walls, so a width of 3 has one playing column and height - 2 is the lowest
// playing row. A refused size returns before anything changes, and the previous grid stays in use.
bool NubiChainSimulateBase::setupGrid(int gridWidth, int gridHeight, int topRowLimit, int eraseCountValue)
{
    if (gridWidth < 3 || gridWidth > kMaxWidth || gridHeight < 3 || gridHeight > kMaxHeight) return false;
    if (topRowLimit < 0 || topRowLimit > gridHeight - 2) return false;
    freeArrays();
    width = gridWidth;
    height = gridHeight;
    topRow = topRowLimit;
    // An erase count of 0 would erase every lone blob; at least two blobs make a group.
    eraseCount = eraseCountValue < 2 ? 2 : eraseCountValue;
    std::memset(candidates, 0, sizeof candidates);
    resetCells();
    return true;
}

void NubiChainSimulateBase::resetCells()
{
    for (int i = 0; i < kMaxCells; ++i) cells[i] = SimCell{0, 0, static_cast<uint16_t>(i)};
    // Only the two sides and the bottom get walls; the top stays open. The walls let linkCell and
    // the key test read a playing cell's side and lower neighbours without bounds checks, and give
    // fallPass its floor.
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            if (c == 0 || c == width - 1 || r == height - 1) cells[cellIndex(c, r)].kind = kSimWall;
}

// True for cells inside the walls, the hidden rows at the top included. Row 0 therefore passes,
// and code that reads the cell above must check for it separately.
bool NubiChainSimulateBase::isPlayingIndex(int index) const
{
    if (index < 0 || index >= width * height) return false;
    const int c = index % width;
    const int r = index / width;
    return c >= 1 && c <= width - 2 && r <= height - 2;
}

SimCell* NubiChainSimulateBase::cellAt(int index)
{
    return index >= 0 && index < width * height ? &cells[index] : nullptr;
}

// Picks the cell whose erasure sets watchErased. A position outside the grid turns the watch off,
// since 0xFFFF matches no cell index.
void NubiChainSimulateBase::setWatch(int column, int row)
{
    if (column < 0 || column >= width || row < 0 || row >= height) {
        watchIndex = 0xFFFF;
        return;
    }
    watchIndex = static_cast<uint16_t>(cellIndex(column, row));
}

void NubiChainSimulateBase::setCandidateCount(int n)
{
    candidateCount = n < 0 ? 0 : (n > kMaxCandidates ? kMaxCandidates : n);
}

// Writes a slot without changing the count, so setCandidateCount must cover the slot before
// simulate will read it.
void NubiChainSimulateBase::setCandidate(int i, int index)
{
    if (i < 0 || i >= kMaxCandidates || index < 0 || index >= width * height) return;
    candidates[i] = static_cast<uint16_t>(index);
}

// A full list drops further cells silently. Duplicates do no harm in simulate, because the second
// entry finds its cell already visited.
void NubiChainSimulateBase::addCandidate(int index)
{
    if (candidateCount < kMaxCandidates) candidates[candidateCount++] = static_cast<uint16_t>(index);
}

// The source must hold width x height cells laid out for the current size, with valid index
// fields, as they are copied too and linkCell relies on them. A null source keeps the cells but
// still empties the candidate list.
void NubiChainSimulateBase::loadCells(const SimCell* source)
{
    if (source) std::memcpy(cells, source, sizeof(SimCell) * static_cast<size_t>(width * height));
    candidateCount = 0;
}

void NubiChainSimulateBase::loadCellBytes(const void* source, size_t bytes)
{
    if (!source) return;
    // A short source replaces only the first cells and leaves the rest as they were; a long one is
    // cut at the grid's end.
    const size_t limit = sizeof(SimCell) * static_cast<size_t>(width * height);
    std::memcpy(cells, source, bytes < limit ? bytes : limit);
    // The indices are the cells' own; the simulator relies on them.
    for (int i = 0; i < width * height; ++i) cells[i].index = static_cast<uint16_t>(i);
    candidateCount = 0;
}

// ---------------------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------------------

void NubiChainSimulateBase::linkCell(SimCell* cell)
{
    if (!cell) return;
    const int i = cell->index;
    // Only the link nibble is rebuilt, the marks above it stay. A neighbour's old bit towards this
    // cell is not cleared here, so a blob that moves away needs unlinkCell first.
    cell->links = static_cast<uint8_t>(cell->links & 0xF0);
    // Blobs above the visible rows never link (the field links them neither).
    if (i < 3 * width || !isPlayingIndex(i) || !isSimColour(cell->kind)) return;
    const uint8_t k = cell->kind;
    // Links are always set on both sides, so walkGroup can cross them from either end. At the
    // edges the neighbour is a wall, which never equals a colour.
    SimCell& below = cells[i + width];
    if (below.kind == k) {
        cell->links |= kLinkDown;
        below.links |= kLinkUp;
    }
    SimCell& right = cells[i + 1];
    if (right.kind == k) {
        cell->links |= kLinkRight;
        right.links |= kLinkLeft;
    }
    SimCell& left = cells[i - 1];
    if (left.kind == k) {
        cell->links |= kLinkLeft;
        left.links |= kLinkRight;
    }
    // The cell above links only from row 3 down. With a width of 8, cell 25 (row 3) skips the test
    // and cell 33 (row 4) makes it.
    if (i - width >= 3 * width) {
        SimCell& above = cells[i - width];
        if (above.kind == k) {
            cell->links |= kLinkUp;
            above.links |= kLinkDown;
        }
    }
}

// Clears the matching bit in each linked neighbour, then the cell's own. It must run while the
// cell is still at its old place, because the neighbours are found from its index.
void NubiChainSimulateBase::unlinkCell(SimCell* cell)
{
    if (!cell) return;
    const int i = cell->index;
    const int n = width * height;
    if (cell->links & kLinkDown && i + width < n) cells[i + width].links &= static_cast<uint8_t>(~kLinkUp);
    if (cell->links & kLinkUp && i - width >= 0) cells[i - width].links &= static_cast<uint8_t>(~kLinkDown);
    if (cell->links & kLinkRight && i + 1 < n) cells[i + 1].links &= static_cast<uint8_t>(~kLinkLeft);
    if (cell->links & kLinkLeft && i - 1 >= 0) cells[i - 1].links &= static_cast<uint8_t>(~kLinkRight);
    cell->links = static_cast<uint8_t>(cell->links & 0xF0);
}

void NubiChainSimulateBase::relinkAll(SimCell* grid)
{
    // Links are kept in the simulator's own cells only.
    if (grid && grid != cells) return;
    // Each visit clears the cell's link nibble and tests all four neighbours again, so bits set by
    // an earlier visit come back and stale ones do not.
    for (int r = 3; r <= height - 2; ++r)
        for (int c = 1; c <= width - 2; ++c) {
            SimCell& cell = cells[cellIndex(c, r)];
            if (isSimColour(cell.kind)) linkCell(&cell);
        }
}

// Replaces the candidate list with every colour cell from row 3 down, for when the cells that fell
// are not enough to find all groups.
void NubiChainSimulateBase::collectColours()
{
    candidateCount = 0;
    for (int r = 3; r <= height - 2; ++r)
        for (int c = 1; c <= width - 2; ++c)
            if (isSimColour(cells[cellIndex(c, r)].kind)) addCandidate(cellIndex(c, r));
}

// ---------------------------------------------------------------------------------------
// Gravity
// ---------------------------------------------------------------------------------------

bool NubiChainSimulateBase::fallPass(SimCell* grid)
{
    SimCell* g = grid ? grid : cells;
    // The old candidates are dropped here, so afterwards the list holds just the colour blobs that
    // fell to row 3 or lower.
    candidateCount = 0;
    isEmpty = 1;
    int landing[kMaxWidth];
    // landing[c] is the cell where the next falling blob of the column comes to rest. Going
    // upwards, each settled blob moves it one row up: with a height of 14, a blob at row 12 stays
    // and sets it to row 11, and a blob at row 10 then falls to 11.
    for (int c = 0; c < width; ++c) landing[c] = cellIndex(c, height - 2);
    bool moved = false;
    // Rows must run from the bottom up, so that whatever lies below a blob has settled before the
    // blob itself is looked at. Cells above topRow take no part, neither falling nor counting
    // against isEmpty.
    for (int r = height - 2; r >= topRow; --r)
        for (int c = 1; c <= width - 2; ++c) {
            const int i = cellIndex(c, r);
            SimCell& cell = g[i];
            if (cell.kind == kSimEmpty) continue;
            isEmpty = 0;
            if (cell.kind == kSimWall) {
                landing[c] = i - width;
                continue;
            }
            if (g[i + width].kind != kSimEmpty || landing[c] == i) {
                landing[c] = i - width;
                continue;
            }
            const int to = landing[c];
            landing[c] = to - width;
            const uint8_t kind = cell.kind;
            const bool colour = isSimColour(kind);
            // Unlinking comes before the move, as the neighbours would otherwise keep links to a
            // cell that is now empty.
            if (colour && g == cells) unlinkCell(&cell);
            g[to].kind = kind;
            // The marks travel with the blob, so garbage that was hard keeps its mark through a
            // fall. The links do not, since they described the old neighbours.
            g[to].links = static_cast<uint8_t>(cell.links & 0xF0);
            cell.kind = kSimEmpty;
            cell.links = 0;
            // Garbage and items fall without setting the result, because only a moved colour blob
            // can complete a new group.
            if (!colour) continue;
            moved = true;
            if (to > 3 * width && g == cells) {
                linkCell(&g[to]);
                addCandidate(to);
            }
        }
    return moved;
}

// Drops a single blob straight down from startRow and returns the row it lands in, or -1 when the
// place or kind is refused or the start cell is taken. With a height of 14, an empty column gives
// row 12.
int NubiChainSimulateBase::dropInto(int column, int startRow, int kind)
{
    if (column < 1 || column > width - 2 || startRow < 0 || startRow > height - 2) return -1;
    if (kind <= kSimEmpty || kind > 0xFF) return -1;
    if (cells[cellIndex(column, startRow)].kind != kSimEmpty) return -1;
    int r = startRow;
    // The wall row ends every column, so the walk always stops inside the grid.
    while (r + 1 < height && cells[cellIndex(column, r + 1)].kind == kSimEmpty) ++r;
    if (r + 1 >= height) return -1;
    SimCell& cell = cells[cellIndex(column, r)];
    cell.kind = static_cast<uint8_t>(kind);
    cell.links = 0;
    // A blob that lands above row 3 stays in the grid but is neither linked nor made a candidate,
    // so it cannot start a group there.
    if (isSimColour(cell.kind) && r >= 3) {
        addCandidate(cell.index);
        linkCell(&cell);
    }
    return r;
}

// ---------------------------------------------------------------------------------------
// Erasure
// ---------------------------------------------------------------------------------------

void NubiChainSimulateBase::hitCell(SimCell* cell)
{
    // The effect of one erased neighbour. A cell beside two erased blobs is hit twice, so hard
    // garbage can turn to garbage and vanish in the same link. Colours have no branch of their own
    // here, so eraseGroup may hit members of its own group.
    if (!cell) return;
    const uint8_t k = cell->kind;
    if (k == kSimOjama) {
        // Garbage left by a hard garbage blob counts: as the hard blob when both hits came
        // in this link, else as garbage.
        if (cell->links & kMarkFromHard && calculator)
            calculator->countErased(visited[cell->index] ? kSimHardOjama : kSimOjama, 1);
        cell->kind = kSimEmpty;
        cell->links = 0;
    } else if (k == kSimHardOjama) {
        cell->kind = kSimOjama;
        cell->links = static_cast<uint8_t>((cell->links & 0x0F) | kMarkFromHard);
        // simulate clears visited at the start of each link, so this entry tells a second hit in
        // the same link from one in a later link.
        visited[cell->index] = 1;
    } else if (k == kSimItem8 || k == kSimItem19) {
        if (calculator) calculator->countErased(k, 1);
        cell->kind = kSimEmpty;
        cell->links = 0;
    } else if (k >= kSimHidden1 && k <= kSimHidden5) {
        cell->kind = static_cast<uint8_t>(k - 13);
        // Tells simulate to link and collect the whole grid again, because a blob revealed in
        // place has no links and may never fall.
        hiddenRevealed = 1;
    } else if (k >= kSimCountedItemFirst && k <= kSimCountedItemLast) {
        if (calculator) calculator->countErased(k, 1);
        cell->kind = kSimEmpty;
        cell->links = 0;
        itemErased = 1;
        // Only a request: the caller runs clearAllGarbage once the whole group has been erased.
        if (k == kSimClearItem) clearGarbage = 1;
    } else if (k >= kSimCoveredFirst && k <= kSimCoveredLast) {
        cell->kind = static_cast<uint8_t>(k - 10);
    }
}

// Works on the group list left by the last walkGroup, so no other walk may come in between. The
// count is lowered to the length of that list.
void NubiChainSimulateBase::eraseGroup(int count)
{
    if (count > groupCount) count = groupCount;
    const int n = width * height;
    for (int g = 0; g < count; ++g) {
        const int i = groupList[g];
        SimCell& cell = cells[i];
        cell.links = static_cast<uint8_t>(cell.links & 0xF0);
        cell.kind = kSimEmpty;
        if (i == watchIndex) watchErased = 1;
        if (i - width >= 0) hitCell(&cells[i - width]);
        if (i + width < n) hitCell(&cells[i + width]);
        if (i - 1 >= 0) hitCell(&cells[i - 1]);
        if (i + 1 < n) hitCell(&cells[i + 1]);
    }
}

// Takes garbage from every playing row, row 0 included, without counting it in the calculator.
// Hard garbage stays.
void NubiChainSimulateBase::clearAllGarbage()
{
    for (int r = 0; r <= height - 2; ++r)
        for (int c = 1; c <= width - 2; ++c) {
            SimCell& cell = cells[cellIndex(c, r)];
            if (cell.kind == kSimOjama || cell.kind == kSimBigOjama) {
                cell.kind = kSimEmpty;
                cell.links = 0;
            }
        }
    clearGarbage = 0;
}

// Breadth-first walk along the links, with groupList as both queue and result. The start cell is
// added without a check of its kind, which lets findBestKey start from a key cell it has just
// emptied. A `from` above 0 appends to the group found so far, and the return value is the total
// length.
int NubiChainSimulateBase::walkGroup(SimCell* grid, int startIndex, int from, uint8_t kind, uint8_t* map)
{
    int count = from;
    if (count < kMaxCells) {
        groupList[count++] = static_cast<uint16_t>(startIndex);
        map[startIndex] = 1;
    }
    for (int g = from; g < count; ++g) {
        const int i = groupList[g];
        const uint8_t links = grid[i].links;
        const int r = i / width;
        const int c = i % width;
        auto visit = [&](int n) {
            // The map stops a cell from being added twice when the group forms a loop, such as a 2
            // x 2 square.
            if (map[n] || grid[n].kind != kind || !isPlayingIndex(n) || count >= kMaxCells) return;
            map[n] = 1;
            groupList[count++] = static_cast<uint16_t>(n);
        };
        if (links & kLinkDown && r + 1 <= height - 2) visit(i + width);
        if (links & kLinkUp && r - 1 >= 0) visit(i - width);
        if (links & kLinkRight && c + 1 <= width - 2) visit(i + 1);
        if (links & kLinkLeft && c - 1 >= 1) visit(i - 1);
    }
    groupCount = count;
    return count;
}

// ---------------------------------------------------------------------------------------
// Simulation
// ---------------------------------------------------------------------------------------

int NubiChainSimulateBase::simulate(int firstChain, int32_t* outGarbage, int32_t* outShape)
{
    hiddenRevealed = 0;
    watchErased = 0;
    itemErased = 0;
    clearGarbage = 0;
    if (calculator) calculator->resetForGame();
    int chain = firstChain;
    uint64_t garbage = 0;
    int64_t shape = 0;
    // A grid holds at most 84 playing cells, so no chain can run longer than that.
    for (int guard = 0; guard <= kMaxCandidates; ++guard) {
        if (calculator) calculator->beginStep();
        std::memset(visited, 0, sizeof visited);
        if (candidateCount <= 0) break;
        bool erased = false;
        for (int k = 0; k < candidateCount; ++k) {
            const int i = candidates[k];
            // A cell without links is alone, and as eraseCount is at least 2 it can never be
            // erased. The visited test skips groups already walked in this link, those that were
            // too small included.
            if (!isPlayingIndex(i) || visited[i] || !(cells[i].links & 0x0F) || !isSimColour(cells[i].kind)) continue;
            const uint8_t kind = cells[i].kind;
            const int size = walkGroup(cells, i, 0, kind, visited);
            if (size < eraseCount) continue;
            if (calculator) calculator->countErased(kind, static_cast<uint32_t>(size));
            // Blobs beyond the erase count lower the shape value by the square: with a count of 4,
            // a group of 6 wastes 2 and costs 400.
            const int64_t waste = size - eraseCount;
            shape -= 100 * waste * waste;
            eraseGroup(size);
            erased = true;
            if (clearGarbage) clearAllGarbage();
        }
        if (!erased) break;
        int colours = 0;
        if (calculator) {
            calculator->endCount();
            colours = static_cast<int>(calculator->getStepColourCount());
        }
        // Several colours in one link cost shape as well: two cost 400, three cost 900.
        shape -= 100 * static_cast<int64_t>(colours) * colours;
        ++chain;
        if (calculator) {
            // The chain number goes up before scoring, so with firstChain 1 the first link here is
            // scored as link 2, the key group being link 1.
            calculator->scoreStep(chain);
            garbage += calculator->garbageFromScore(chain, false);
        }
        const bool moved = fallPass(cells);
        // fallPass has already linked and listed the fallen blobs, so the next link can start at
        // once. With no colour moved and nothing revealed, no new group can exist and the chain
        // ends.
        if (moved && !hiddenRevealed) continue;
        if (!hiddenRevealed) break;
        collectColours();
        relinkAll(cells);
        hiddenRevealed = 0;
    }
    // Both sums are kept in 64 bits and limited only here, so a long chain cannot wrap around on
    // the way.
    if (outShape) *outShape = shape < INT32_MIN ? INT32_MIN : static_cast<int32_t>(shape);
    if (outGarbage) *outGarbage = garbage > INT32_MAX ? INT32_MAX : static_cast<int32_t>(garbage);
    return chain;
}

// Returns 1 when a blob can reach a place next to the cell, 0 when a side is open but has no
// support within reach, and -1 when the cell is closed in or cannot be a key.
int NubiChainSimulateBase::keyReachableIn(const SimCell* grid, int index, int depth) const
{
    // Only playing cells below the top row can take a key blob.
    if (!isPlayingIndex(index) || index < width) return -1;
    if (grid[index - width].kind == kSimEmpty) return 1;
    const bool leftFree = grid[index - 1].kind == kSimEmpty;
    const bool rightFree = grid[index + 1].kind == kSimEmpty;
    if (!leftFree && !rightFree) return -1;
    if (depth < 0) depth = 0;
    // Looks `depth` rows down beside the cell for something the key blob could rest on. With a
    // height of 14 and a depth of 2, a cell in row 11 reaches the wall row 13 and passes at once,
    // while one in row 9 needs a filled cell in row 11 on an open side.
    const int64_t below = index + static_cast<int64_t>(depth) * width;
    if (below >= static_cast<int64_t>(height - 1) * width) return 1;
    const int b = static_cast<int>(below);
    if (leftFree && grid[b - 1].kind != kSimEmpty) return 1;
    if (rightFree && grid[b + 1].kind != kSimEmpty) return 1;
    return 0;
}

int NubiChainSimulateBase::isKeyReachable(const SimCell* cell, int depth) const
{
    if (!cell || cell < cells || cell >= cells + width * height) return -1;
    return keyReachableIn(cells, cell->index, depth);
}

// Tries the key groups on a fresh copy each time, puts the original cells back at the end and
// returns the longest chain, or 0 with `out` untouched when no key is reachable.
int NubiChainSimulateBase::findBestKey(int depth, KeyResult* out)
{
    const size_t bytes = sizeof(SimCell) * static_cast<size_t>(width * height);
    std::memcpy(saved, cells, bytes);
    std::memset(tried, 0, sizeof tried);
    KeyResult best;
    bool found = false;
    for (int r = 3; r <= height - 2; ++r)
        for (int c = 1; c <= width - 2; ++c) {
            const int key = cellIndex(c, r);
            const uint8_t colour = saved[key].kind;
            // walkGroup marks every cell it reaches in tried, so the other members of a group are
            // not simulated again as keys.
            if (!isSimColour(colour) || tried[key] || keyReachableIn(saved, key, depth) != 1) continue;
            std::memcpy(cells, saved, bytes);
            // Only the kind is cleared; the links stay, and the walk needs them to get from the
            // key to the rest of its group.
            cells[key].kind = kSimEmpty;
            // Walk the group pass by pass: while it is short of the erase count and exactly one
            // empty cell borders the cells of the last pass, a blob of the key's colour goes
            // there and the walk goes on from it.
            int from = 0;
            int size = walkGroup(cells, key, 0, colour, tried);
            while (size < eraseCount) {
                int emptyAt = -1;
                int empties = 0;
                // Two different empty cells already decide the matter, so the search stops there.
                // That is also why comparing with the single emptyAt is enough to ignore a cell
                // bordered twice.
                for (int g = from; g < size && empties < 2; ++g) {
                    const int i = groupList[g];
                    const uint8_t links = cells[i].links;
                    const int neighbours[4] = {i + width, i - width, i + 1, i - 1};
                    const uint8_t bits[4] = {kLinkDown, kLinkUp, kLinkRight, kLinkLeft};
                    for (int d = 0; d < 4; ++d) {
                        const int n = neighbours[d];
                        if (links & bits[d] || !isPlayingIndex(n) || n == key || cells[n].kind != kSimEmpty) continue;
                        if (n == emptyAt) continue;
                        emptyAt = n;
                        ++empties;
                    }
                }
                // With no empty cell or a choice of several, the group is left short. It is still
                // erased and simulated below, and groupSize reports the size reached.
                if (empties != 1) break;
                cells[emptyAt].kind = colour;
                cells[emptyAt].links = 0;
                linkCell(&cells[emptyAt]);
                // The next pass looks only at the blobs added now. For a group of 2, from becomes
                // 2 and the new blob is entry 2 of the list.
                from = size;
                tried[emptyAt] = 1;
                size = walkGroup(cells, emptyAt, size, colour, tried);
            }
            eraseGroup(size);
            if (clearGarbage) clearAllGarbage();
            candidateCount = 0;
            addCandidate(key);
            // The grid must settle before simulate, which does not drop anything before its first
            // link; this pass also fills the candidate list with the blobs that fell.
            fallPass(cells);
            int32_t garbage = 0;
            int32_t shape = 0;
            const int chain = simulate(1, &garbage, &shape);
            // Only a longer chain replaces the best, so among equals the first key in scan order,
            // top row first, is kept.
            if (!found || chain > best.chain) {
                found = true;
                best.shape = shape;
                best.garbage = garbage;
                best.groupSize = static_cast<uint16_t>(size);
                best.keyIndex = static_cast<uint16_t>(key);
                best.chain = static_cast<uint8_t>(chain > 255 ? 255 : chain);
                best.allClear = isEmpty;
            }
        }
    std::memcpy(cells, saved, bytes);
    // The list still belongs to the last key tried and would not match the restored cells.
    candidateCount = 0;
    if (!found) return 0;
    if (out) *out = best;
    return best.chain;
}

int NubiChainSimulateBase::simulateField(Field::NubiFieldBase* field, KeyResult* out)
{
    copyFromField(field);
    // A depth of the full height always reaches past the floor, so any open side makes a key
    // reachable. simulateCopy passes 2 and is stricter.
    return findBestKey(height, out);
}

int NubiChainSimulateBase::simulateCopy(KeyResult* out) { return findBestKey(2, out); }

// ---------------------------------------------------------------------------------------
// Copy of a field
// ---------------------------------------------------------------------------------------

void NubiChainSimulateBase::copyFromField(Field::NubiFieldBase* field)
{
    candidateCount = 0;
    if (!field) return;
    // A new size needs setup first, because the loop below fills only playing cells and relies on
    // the walls being in place.
    if (field->getStoredWidth() != width || field->getStoredHeight() != height) setup(field);
    const int w = width;
    for (int r = 0; r <= height - 2; ++r)
        for (int c = 1; c <= w - 2; ++c) {
            SimCell& sim = cells[cellIndex(c, r)];
            // A copy starts unmarked: marks belong to one simulation.
            sim.links = 0;
            const FieldCell* fc = field->cellAt(c, r);
            if (!fc) {
                sim.kind = kSimEmpty;
                continue;
            }
            Obj::NubiObjBase* object = fc->object;
            if (!object || fc->kind == kKindEmpty) {
                sim.kind = static_cast<uint8_t>(fc->kind < 0 || fc->kind > 0xFF ? kSimEmpty : fc->kind);
                continue;
            }
            // Objects past the carried state and persistent ones leave an empty cell, so the blobs
            // above them fall in the copy.
            if (object->getState() > kStateCarried || object->isPersistent()) {
                sim.kind = kSimEmpty;
                continue;
            }
            int kind = fc->kind;
            if (kind == kKindBigOjama) kind = kSimOjama;
            else if (kind == 23) kind = kSimItem19;
            sim.kind = static_cast<uint8_t>(kind < 0 || kind > 0xFF ? kSimEmpty : kind);
            if (isColourKind(kind)) {
                sim.links = static_cast<uint8_t>(object->getLinks() & 0x0F);
                // Blobs still on the move get their links from linkCell after the loop, when all
                // cells have been copied and their neighbours are known.
                if (!object->isResting() && r >= 3) addCandidate(sim.index);
            }
        }
    for (int k = 0; k < candidateCount; ++k) linkCell(&cells[candidates[k]]);
    fallPass(cells);
    // fallPass has emptied and refilled the list and linked those blobs itself, so only entries
    // added after this point still need linking.
    const int before = candidateCount;
    field->stackAboveFieldObjects(cells, candidates, &candidateCount, kMaxCandidates);
    for (int k = before; k < candidateCount; ++k) linkCell(&cells[candidates[k]]);
    // Ends with every visible colour blob as a candidate, so a direct call of simulate also finds
    // groups that were already complete.
    collectColours();
}

// ---------------------------------------------------------------------------------------
// The chain-hint search
// ---------------------------------------------------------------------------------------

void Entertainment::clearSearch()
{
    std::memset(hint.cells, 0, sizeof hint.cells);
    hint.bestLength = 0;
    hint.scanDone = 0;
    scanColumn = 0;
    scanRow = 0;
    stepCount = 0;
    active = 0;
}

// Does nothing while a search is running; clearSearch ends one early. The search then works from
// the snapshot, so later changes in the field do not affect it.
void Entertainment::restart(Field::NubiFieldBase* field)
{
    if (active) return;
    copyFromField(field);
    std::memcpy(snapshot, cells, sizeof snapshot);
    std::memset(searchTried, 0, sizeof searchTried);
    std::memset(hint.cells, 0, sizeof hint.cells);
    scanColumn = 0;
    scanRow = 0;
    stepCount = 0;
    hint.scanDone = 0;
    active = 1;
}

// One slice of the search: at most two simulations a call, with the scan position kept for the
// next call. The cells are put back from the snapshot at the end of each slice.
void Entertainment::searchStep()
{
    if (!active) return;
    const size_t bytes = sizeof(SimCell) * static_cast<size_t>(width * height);
    int simulations = 0;
    // A fresh search starts from 0, 0, which is raised to the first visible row and the first
    // playing column.
    int r = scanRow < 3 ? 3 : scanRow;
    int c = scanColumn < 1 ? 1 : scanColumn;
    while (r <= height - 2) {
        const int key = cellIndex(c, r);
        const uint8_t colour = snapshot[key].kind;
        // Full height as depth, so a key with any open side counts, as in simulateField.
        if (isSimColour(colour) && !searchTried[key] && keyReachableIn(snapshot, key, height) == 1) {
            std::memcpy(cells, snapshot, bytes);
            const int size = walkGroup(cells, key, 0, colour, searchTried);
            // The simulation below walks groups of its own through the group list.
            uint16_t keyGroup[kMaxCells];
            std::memcpy(keyGroup, groupList, sizeof(uint16_t) * static_cast<size_t>(size));
            for (int g = 0; g < size; ++g) cells[groupList[g]].kind = kSimEmpty;
            eraseGroup(size);
            if (clearGarbage) clearAllGarbage();
            candidateCount = 0;
            addCandidate(key);
            fallPass(cells);
            const int chain = simulate(1, nullptr, nullptr);
            const uint8_t length = static_cast<uint8_t>(chain > 255 ? 255 : chain);
            // The hint marks all key groups that share the longest chain. After a best of 3,
            // another 3 adds its cells, while a 4 wipes the marks and starts again with its own.
            if (length > hint.bestLength) {
                if (hint.bestLength != 0) std::memset(hint.cells, 0, sizeof hint.cells);
                hint.bestLength = length;
            }
            if (length >= hint.bestLength)
                for (int g = 0; g < size; ++g) hint.cells[keyGroup[g]] = 1;
            ++simulations;
            if (stepCount < 255) ++stepCount;
        }
        if (++c > width - 2) {
            c = 1;
            ++r;
        }
        // Checked after the position has moved on, so the next call does not repeat the key just
        // simulated.
        if (simulations >= 2) break;
    }
    scanColumn = static_cast<uint8_t>(c);
    scanRow = static_cast<uint8_t>(r);
    if (r > height - 2) {
        hint.scanDone = 1;
        active = 0;
    }
    std::memcpy(cells, snapshot, bytes);
}

} // namespace Nubi::ChainSimulate
