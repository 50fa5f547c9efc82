/*
 * Keeps the field's objects in a cell grid and in one linked list per column, and moves them
 * through both as they are spawned, fall, land, rest and go. New objects pass through
 * createObject, placeObject and insertIntoColumn; scanColumns then updates them and rebuilds the
 * counts and draw tables, and startFalls sends unsupported ones down again. Rows count downward
 * and the cell of row r has its top at y = r - 3, which the conversions between rows and positions
 * rely on. An object must leave its cell, its column list and the draw tables before it is
 * deleted. The landing previews borrow the grid and put it back before they return.
 */
#include "rules/NubiFieldBase.h"

#include "rules/ColorNubi.h"
#include "rules/MatchContext.h"
#include "rules/MatchServices.h"
#include "rules/NubiFieldListener.h"
#include "rules/OjamaNubi.h"
#include "rules/PairObj.h"
#include "rules/RuleRecord.h"
#include "rules/VoiceGate.h"
#include "runtime/ParameterEditor.h"

#include <algorithm>
#include <cmath>

namespace Nubi::Field {

namespace {

// Falling garbage and falling piece blobs start with their own speeds.
constexpr float kGarbageFallSpeed = 0.125f;
constexpr float kGarbageFallAccel = 0.01f;
// Piece blobs start slower than garbage but gather speed faster.
constexpr float kPieceFallSpeed = 0.0075f;
constexpr float kPieceFallAccel = 0.013333f;

// "numOjamaForFieldDamage", 30 when missing or not positive (it divides).
int fieldDamageCount()
{
    int n = 0;
    if (!paramLookupInt("numOjamaForFieldDamage", &n) || n <= 0) n = 30;
    return n;
}

// The top of an object as the column walk sees it: an erasing object counts as the whole cell
// of its row.
float walkTop(const Obj::NubiObjBase* q)
{
    // An erasing object of row 10 gives 7.0 wherever it is drawn, so nothing sinks into its cell
    // while it vanishes.
    return q->isErasing() ? static_cast<float>(q->getRow() - 3) : q->getPosition().y;
}

void setY(Obj::NubiObjBase* object, float y)
{
    Obj::Vec2 p = object->getPosition();
    p.y = y;
    object->setPosition(p);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------------------

FieldCell* NubiFieldBase::cellAt(int column, int row)
{
    // Objects above the field carry row -1, so null is a normal answer here and means that there
    // is no cell to read or write.
    if (column < 0 || column >= storedWidth || row < 0 || row >= storedHeight) return nullptr;
    return &cells[column + row * storedWidth];
}

FieldCell* NubiFieldBase::cellAtIndex(int index)
{
    if (index < 0 || index >= storedWidth * storedHeight) return nullptr;
    return &cells[index];
}

bool NubiFieldBase::isCellEmpty(int column, int row)
{
    // A place outside the grid counts as not empty.
    const FieldCell* cell = cellAt(column, row);
    return cell && cell->kind == kKindEmpty;
}

int NubiFieldBase::getColumnHeight(int column) const
{
    return column >= 0 && column < storedWidth ? columnHeights[column] : 0;
}

int NubiFieldBase::getDrawCount(int column) const
{
    return column >= 1 && column <= 6 ? drawCounts[column - 1] : 0;
}

Obj::NubiObjBase* const* NubiFieldBase::getDrawList(int column) const
{
    return column >= 1 && column <= 6 ? drawTables[column - 1] : nullptr;
}

void NubiFieldBase::addToDrawList(Obj::NubiObjBase* object)
{
    const int c = object->getColumn();
    // Lets an object that enters after the scan be drawn before the next one, which empties the
    // tables first. A full column drops the entry; the object itself stays in the field.
    if (c < 1 || c > 6 || drawCounts[c - 1] >= kDrawRows) return;
    drawTables[c - 1][drawCounts[c - 1]++] = object;
}

int NubiFieldBase::countCells(int kind)
{
    int n = 0;
    // Counts what the cells say from row 0 to playingRows between the walls. An object without a
    // cell, such as one still above the grid, is not counted.
    for (int r = 0; r < playingRows + 1; ++r)
        for (int c = firstColumn; c < storedWidth - 1; ++c)
            if (cells[c + r * storedWidth].kind == kind) ++n;
    return n;
}

void NubiFieldBase::setCellObject(FieldCell* cell, Obj::NubiObjBase* object)
{
    if (!cell) return;
    cell->object = object;
    // Object and kind are written together because many tests here read only the kind. A null
    // object empties the cell.
    cell->kind = object ? object->getKind() : kKindEmpty;
    if (object) object->setCellIndex(cell->index);
}

void NubiFieldBase::clearCellEntry(FieldCell* cell)
{
    if (!cell) return;
    // Only the cell forgets: the object keeps its row and its stored cell index.
    cell->object = nullptr;
    cell->kind = kKindEmpty;
}

void NubiFieldBase::resetCells()
{
    for (int r = 0; r < storedHeight; ++r)
        for (int c = 0; c < storedWidth; ++c) {
            FieldCell& cell = cells[c + r * storedWidth];
            // This drops the cell's object pointer without deleting the object, so clearObjects
            // has to run first. It also wipes the cell's coordinates, which is why they are
            // written again below.
            cell = FieldCell{};
            cell.column = static_cast<uint8_t>(c);
            cell.row = static_cast<uint8_t>(r);
            cell.index = static_cast<uint16_t>(c + r * storedWidth);
            // The side walls and the floor are cells with a kind and no object. Row 0 stays open,
            // since objects come in from above.
            if (c == 0 || c == storedWidth - 1 || r == storedHeight - 1) cell.kind = kKindWall;
        }
}

void NubiFieldBase::reset()
{
    // The objects go first, while their cells can still be found through the grid.
    clearObjects();
    resetCells();
}

void NubiFieldBase::clearObjects()
{
    // releaseObject unlinks the object by its own column, which insertIntoColumn set to this one,
    // so the head moves on each time and the loop ends.
    for (int c = 0; c < storedWidth; ++c) {
        while (Obj::NubiObjBase* object = heads[c]) releaseObject(object);
        heads[c] = tails[c] = nullptr;
        columnHeights[c] = 0;
    }
    for (int c = 0; c < 6; ++c) drawCounts[c] = 0;
    scatterCount = 0;
    objectCount = 0;
}

void NubiFieldBase::releaseObject(Obj::NubiObjBase* object)
{
    // Works like deleteObject but without the onObjectRemoved call, as this is used for emptying
    // the whole field. A persistent object is only detached and stays alive for its owner.
    removeFromCell(object);
    unlinkFromColumn(object->getColumn(), object);
    forgetDrawn(object);
    if (!object->isPersistent()) delete object;
}

// ---------------------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------------------

Obj::NubiObjBase* NubiFieldBase::createObject(int column, int row, int kind)
{
    if (isColourKind(kind)) return new (&objectPool) Obj::ColorNubi(this, column, row, kind);
    if (kind >= kKindHardColour1 && kind <= kKindHardColour5) return new (&objectPool) Obj::NubiHardColor(this, column, row, kind);
    switch (kind) {
    case kKindOjama: return new (&objectPool) Obj::OjamaNubi(this, column, row);
    case kKindHardOjama: return new (&objectPool) Obj::HardOjama(this, column, row);
    case kKindWall: return new (&objectPool) Obj::Wall(this, column, row);
    // A kind without a case gives null, which callers take as nothing to place; setCell then
    // writes the bare kind into the cell.
    default: return nullptr;
    }
}

Obj::NubiObjBase* NubiFieldBase::createAndPlace(int column, int row, int kind, int state)
{
    Obj::NubiObjBase* object = createObject(column, row, kind);
    if (!object) return nullptr;
    // The state comes before placeObject, which chooses between the falling and the fixed way of
    // placing by it.
    object->setState(state);
    placeObject(object);
    // Only a resting object is linked here, and it must already be in its cell so that its
    // neighbours can be matched through the grid.
    if (state == kStateRest) updateLinks(object);
    insertIntoColumn(column, object);
    return object;
}

Obj::NubiObjBase* NubiFieldBase::setCell(int column, int row, int kind, int state)
{
    FieldCell* cell = cellAt(column, row);
    if (!cell) return nullptr;
    if (Obj::NubiObjBase* old = cell->object) {
        // The links are undone while the old object is still in its cell; deleteObject takes it
        // out of the grid.
        if (old->getLinks()) removeLinks(old);
        deleteObject(old);
    }
    // Boundary cells take a kind but no object, as resetCells sets them up.
    const bool boundary = column == 0 || column == storedWidth - 1 || row == storedHeight - 1;
    Obj::NubiObjBase* object = boundary ? nullptr : createAndPlace(column, row, kind, state);
    // Covers walls, kKindEmpty and other kinds that make no object. deleteObject has left the cell
    // empty, so the kind has to be written here.
    if (!object) cell->kind = kind;
    return object;
}

Obj::NubiObjBase* NubiFieldBase::spawnFalling(int column, int kind, float delay)
{
    // Spawned above the field: the object has no cell until it falls into row 0.
    Obj::NubiObjBase* object = createObject(column, -1, kind);
    if (!object) return nullptr;
    // Set before placeObject, so the row is worked out from the position and the -1 given above is
    // only a start value.
    object->setState(kStateFall);
    object->setFallDelay(delay);
    placeObject(object);
    insertIntoColumn(column, object);
    // Set by hand because the scan notices the busy object only when it next runs.
    fieldChanged = 1;
    return object;
}

void NubiFieldBase::loadCells(const int32_t kinds[13][6])
{
    // The table is read as one run, row by row, so its six entries a row match a field with six
    // playable columns.
    setCells(&kinds[0][0], 13 * 6);
}

void NubiFieldBase::setCells(const int32_t* kinds, int count)
{
    // The piece in play leaves the column lists before the objects go.
    if (player)
        if (Operate::IOperator* op = player->getOperator()) op->setActive(false);
    reset();
    // The playable cells: the hidden row down to the row above the floor, between the walls.
    int i = 0;
    // The first entry is the left cell of the hidden row. A list that ends early leaves the
    // remaining cells empty, and entries past the last playable row are ignored.
    for (int r = kBaseTopRow; r < storedHeight - 1 && i < count; ++r)
        for (int c = firstColumn; c < storedWidth - 1 && i < count; ++c, ++i)
            if (kinds[i] != kKindEmpty) createAndPlace(c, r, kinds[i], kStateRest);
    beginChainPhase(false);
}

void NubiFieldBase::breakField()
{
    // The piece leaves play first, as in setCells, because clearObjects is about to empty the
    // column lists.
    if (player)
        if (Operate::IOperator* op = player->getOperator()) op->setActive(false);
    clearObjects();
    resetCells();
    dropping = 0;
    beginChainPhase(true);
}

void NubiFieldBase::dropCells(const int32_t* kinds, int columns, int rows)
{
    dropping = 1;
    // The corrected value is also the row stride in kinds, so the caller's table must really have
    // six columns when it passes 0 or a number above 6.
    if (columns <= 0 || columns > 6) columns = 6;
    if (rows <= 0) rows = playingRows - 2;
    // A block taller than the field drops its bottom rows, which land first; the rows above
    // them would find no room.
    const int firstRow = rows > playingRows - 2 ? rows - (playingRows - 2) : 0;
    for (int c = 0; c < columns; ++c) {
        float delay = 0.0f;
        // From the bottom row up, each spawned object waits 4 longer than the one under it: 0, 4,
        // 8. Empty entries add no delay, so gaps in the block close up.
        for (int r = rows - 1; r >= firstRow; --r) {
            const int32_t kind = kinds[r * columns + c];
            if (kind == kKindEmpty) continue;
            if (spawnFalling(c + 1, kind, delay)) delay += 4.0f;
        }
    }
    beginChainPhase(false);
}

void NubiFieldBase::stackAboveFieldObjects(ChainSimulate::SimCell* copy, uint16_t* indices, int32_t* count, int capacity)
{
    for (int c = firstColumn; c < storedWidth - 1; ++c) {
        // The top occupied cell of the copy from row 1 down (the floor at the latest).
        int top = 1;
        while (top < storedHeight - 1 && copy[cellIndex(c, top)].kind == kKindEmpty) ++top;
        if (top <= 1) return;
        // The objects are stacked in list order, lowest first, on top of the copy's content: with
        // the top at row 5 they take rows 4, 3, 2 and so on up to row 0.
        int r = top - 1;
        for (Obj::NubiObjBase* object = heads[c]; object && r >= 0; object = object->getNextInColumn()) {
            // An object in row 1 or lower is not one waiting above the field, and persistent ones,
            // the blobs of the piece in play, are left out.
            if (object->getRow() > 0 || object->isPersistent()) continue;
            ChainSimulate::SimCell& cell = copy[cellIndex(c, r)];
            const int kind = object->getKind();
            cell.kind = static_cast<uint8_t>(kind);
            // Only the low four bits are dropped; the high four of the copied cell stay.
            cell.links = static_cast<uint8_t>(cell.links & 0xF0);
            // A full index list stops taking entries, yet the cell itself has already been
            // written.
            if (isColourKind(kind) && *count >= 0 && *count < capacity) indices[(*count)++] = static_cast<uint16_t>(cellIndex(c, r));
            --r;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Column lists: head is the bottom object, tail the top one
// ---------------------------------------------------------------------------------------

Obj::NubiObjBase* NubiFieldBase::columnHead(int column) const
{
    return column >= 0 && column < storedWidth ? heads[column] : nullptr;
}

Obj::NubiObjBase* NubiFieldBase::columnTail(int column) const
{
    return column >= 0 && column < storedWidth ? tails[column] : nullptr;
}

void NubiFieldBase::insertIntoColumn(int column, Obj::NubiObjBase* object)
{
    // An object already in a list stays where it is, so a second call does not corrupt the chain
    // of pointers.
    if (column < 0 || column >= storedWidth || object->isInColumnList()) return;
    object->setColumn(column);
    object->setInColumnList(true);
    Obj::NubiObjBase* q = heads[column];
    // Walks up from the bottom to the first object in a higher row. With rows 12, 11 and 9 in the
    // list, a new row 10 goes between 11 and 9; an equal row goes above the one already there. A
    // resting object of row 1 also ends the walk, and the newcomer goes below it.
    while (q && !(q->getRow() < object->getRow() || (q->getState() == kStateRest && q->getRow() == 1)))
        q = q->getNextInColumn();
    // Insert before q (below it); at the tail when no q.
    Obj::NubiObjBase* below = q ? q->getPrevInColumn() : tails[column];
    object->setPrevInColumn(below);
    object->setNextInColumn(q);
    if (below) below->setNextInColumn(object);
    else heads[column] = object;
    if (q) q->setPrevInColumn(object);
    else tails[column] = object;
}

void NubiFieldBase::unlinkFromColumn(int column, Obj::NubiObjBase* object)
{
    if (column < 0 || column >= storedWidth || !object->isInColumnList()) return;
    Obj::NubiObjBase* below = object->getPrevInColumn();
    Obj::NubiObjBase* above = object->getNextInColumn();
    // The ends are changed only when they point at this object, so a wrong column number cannot
    // cut off another column's list.
    if (below) below->setNextInColumn(above);
    else if (heads[column] == object) heads[column] = above;
    if (above) above->setPrevInColumn(below);
    else if (tails[column] == object) tails[column] = below;
    object->setPrevInColumn(nullptr);
    object->setNextInColumn(nullptr);
    object->setInColumnList(false);
    object->clearLinks();
}

void NubiFieldBase::placeObject(Obj::NubiObjBase* object)
{
    // A falling object gets its row from its y, and may be pushed to a free place; any other keeps
    // the column and row it was given.
    if (object->isFalling()) {
        placeFalling(object, true);
    } else {
        FieldCell* cell = cellAt(object->getColumn(), object->getRow());
        // Never over another object: the cell keeps what it holds.
        if (cell && (!cell->object || cell->object == object)) setCellObject(cell, object);
    }
    // Comes last, after placeFalling may have changed the y.
    object->storeY();
}

void NubiFieldBase::settleObject(Obj::NubiObjBase* object)
{
    // The fraction is cut off: y 7.98 gives row 10 and y 8.0 gives row 11.
    const int row = 3 + static_cast<int>(object->getPosition().y);
    FieldCell* cell = cellAt(object->getColumn(), row);
    if (cell && (!cell->object || cell->object == object)) {
        // Must happen before setRow, because the old cell is looked up by the object's old row.
        removeFromCell(object);
        setCellObject(cell, object);
    }
    // The row is taken over even when another object holds the cell. The object then has no cell
    // of its own there, which is why removeFromCell compares before it clears.
    object->setRow(row);
    object->storeY();
}

void NubiFieldBase::dropObjectIntoColumn(Obj::NubiObjBase* object)
{
    // Placed before it is inserted: outside the list, placeFalling looks for a gap it fits into,
    // while inside the list it would only be held above the objects below it.
    placeFalling(object, true);
    object->storeY();
    insertIntoColumn(object->getColumn(), object);
}

void NubiFieldBase::removeFromCell(Obj::NubiObjBase* object)
{
    FieldCell* cell = cellAt(object->getColumn(), object->getRow());
    // The cell of its row may belong to another object, which must not lose it.
    if (cell && cell->object == object) clearCellEntry(cell);
}

void NubiFieldBase::removeObject(Obj::NubiObjBase* object)
{
    // If the next object up overlaps this one, this one is moved down to that object's lower edge.
    // With both 1 high, this at y 5.0 and the upper at 4.3, the edge is 5.3 and y becomes 5.3.
    if (Obj::NubiObjBase* above = object->getNextInColumn()) {
        const float bottom = object->getPosition().y + object->height();
        const float aboveTop = above->getPosition().y + above->height();
        if (aboveTop > object->getPosition().y && above->getPosition().y < bottom)
            setY(object, aboveTop);
    }
    // The whole column is searched, because the cell that holds the object need not be the one its
    // row names. The object is not deleted and stays with the caller.
    for (int r = 0; r < storedHeight; ++r) {
        FieldCell* cell = cellAt(object->getColumn(), r);
        if (cell && cell->object == object) {
            clearCellEntry(cell);
            break;
        }
    }
    unlinkFromColumn(object->getColumn(), object);
    object->storeY();
}

void NubiFieldBase::deleteObject(Obj::NubiObjBase* object)
{
    removeFromCell(object);
    unlinkFromColumn(object->getColumn(), object);
    forgetDrawn(object);
    // Called when the field no longer refers to the object but before its memory goes, so the
    // handler can still read it.
    onObjectRemoved(object);
    if (!object->isPersistent()) delete object;
}

void NubiFieldBase::forgetDrawn(Obj::NubiObjBase* object)
{
    // The draw tables are read between ticks: a deleted object must not stay in them.
    for (int c = 0; c < 6; ++c)
        for (int i = 0; i < drawCounts[c]; ++i)
            if (drawTables[c][i] == object) {
                // Later entries move down one place, so the drawing order is kept.
                for (int k = i; k + 1 < drawCounts[c]; ++k) drawTables[c][k] = drawTables[c][k + 1];
                --drawCounts[c];
                break;
            }
    for (int i = 0; i < scatterCount; ++i)
        if (scatterList[i] == object) {
            for (int k = i; k + 1 < scatterCount; ++k) scatterList[k] = scatterList[k + 1];
            --scatterCount;
            break;
        }
}

// ---------------------------------------------------------------------------------------
// The per-tick scan
// ---------------------------------------------------------------------------------------

void NubiFieldBase::scanColumns()
{
    // These values are built up from nothing in each scan; code that adds objects between scans
    // has to adjust them itself, as spawnFalling and placeGarbage do.
    fieldChanged = 0;
    erasingPresent = 0;
    objectCount = 0;
    scatterCount = 0;
    for (int c = firstColumn; c < storedWidth - 1; ++c) {
        columnHeights[c] = 0;
        drawCounts[c - 1] = 0;
        Obj::NubiObjBase* object = heads[c];
        while (object) {
            // Read before the update: an object may delete itself (and a replacement it
            // creates goes above it, to be scanned next tick).
            Obj::NubiObjBase* next = object->getNextInColumn();
            object->setMarked(false);
            if (object->isFieldPiece()) {
                // False means the object is gone: it must not be touched again or counted, and the
                // walk goes on with the neighbour read beforehand.
                if (!object->update()) {
                    object = next;
                    continue;
                }
                // The object is still there but its update may have changed the list above it, so
                // the neighbour is read again.
                next = object->getNextInColumn();
            }
            ++objectCount;
            // Counts the objects in the list, those still in the air included. placeGarbage uses
            // this as the column's fill level.
            ++columnHeights[c];
            if (object->isBusy()) fieldChanged = 1;
            if (object->isErasing()) erasingPresent = 1;
            // Only objects from row 2 down are drawn, so the hidden row and what waits above it
            // stay out of the tables.
            if (object->isVisible() && object->getRow() >= 2) {
                // Scattering objects go to a list of their own instead of their column's table.
                // When either is full, further objects are left out of the drawing only.
                if (object->isFieldPiece() && object->getState() == kStateScatter) {
                    if (scatterCount < kScatterMax) scatterList[scatterCount++] = object;
                } else if (drawCounts[c - 1] < kDrawRows) {
                    drawTables[c - 1][drawCounts[c - 1]++] = object;
                }
            }
            object = next;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Falls
// ---------------------------------------------------------------------------------------

float NubiFieldBase::contentTop(const FieldCell* cell) const
{
    // The cell counterpart of walkTop: an object counts where it really is, an erasing one or a
    // bare wall as the full cell. Row 11 without an object gives 8.0.
    if (cell->object && !cell->object->isErasing()) return cell->object->getPosition().y;
    return static_cast<float>(cell->row - 3);
}

bool NubiFieldBase::isSupported(Obj::NubiObjBase* object)
{
    // A blob above the field has nothing to stand on.
    if (object->getRow() < 0) return false;
    // The clamp keeps the cell looked up below within the row after playingRows.
    const int r = std::min<int>(object->getRow(), playingRows);
    const FieldCell* below = cellAt(object->getColumn(), r + 1);
    if (!below || below->kind == kKindEmpty) return false;
    // Standing on something that falls is no support. startFalls needs this to bring down a whole
    // stack.
    if (below->object && below->object->isFalling()) return false;
    const float top = below->object ? below->object->getPosition().y : static_cast<float>(r + 1 - 3);
    // A gap below 0.1 counts as standing, and so does an overlap: over a top at 8.0 a lower edge
    // at 7.95 is supported, one at 7.8 is not.
    return top - (object->getPosition().y + object->height()) < 0.1f;
}

bool NubiFieldBase::startFalls(bool testOnly)
{
    bool any = false;
    const float step = getSizeScale();
    for (int c = firstColumn; c < storedWidth - 1; ++c) {
        float d = 0.0f;
        // Going from the bottom up matters: once the lowest object is set falling, the one on it
        // loses its support in the same pass, and so on up the column.
        for (Obj::NubiObjBase* object = heads[c]; object; object = object->getNextInColumn()) {
            if (!object->isFieldPiece() || object->isFalling() || object->getRow() < 2) continue;
            if (isSupported(object)) continue;
            // The test stops at the first find and changes nothing.
            if (testOnly) return true;
            object->setState(kStateFall);
            // Each higher object waits one step longer than the one below. With a step of 0 the
            // column falls together.
            object->setFallDelay(d);
            d += step;
            fieldChanged = 1;
            droppedThisPass = 1;
            any = true;
        }
    }
    return any;
}

bool NubiFieldBase::anyUnsupported()
{
    for (int c = firstColumn; c < storedWidth - 1; ++c)
        for (Obj::NubiObjBase* object = heads[c]; object; object = object->getNextInColumn())
            if (object->isFieldPiece() && object->getRow() >= 2 && !isSupported(object)) return true;
    return false;
}

void NubiFieldBase::placeFalling(Obj::NubiObjBase* object, bool settle)
{
    // Hidden while row, cell and position do not agree with each other; shown again once the cell
    // is written.
    if (settle) object->setVisible(false);
    const float h = object->height();
    // y 7.6 gives row 10. The row stops at playingRows, and anything above the grid shares row -1.
    int row = static_cast<int>(object->getPosition().y) + 3;
    row = std::min(row, static_cast<int>(playingRows));
    if (row < 0) row = -1;
    object->setRow(row);

    if (object->isInColumnList()) {
        // A listed object knows its place in the order: the objects from the bottom up to it each
        // limit how low it may be, both in y and in row, so a fast fall cannot pass through them.
        for (Obj::NubiObjBase* q = heads[object->getColumn()]; q && q != object; q = q->getNextInColumn()) {
            const float t = walkTop(q);
            if (object->getPosition().y + h > t) setY(object, t - h);
            if (object->getRow() >= q->getRow()) object->setRow(q->getRow() - 1);
        }
    } else {
        // An unlisted object has no order yet and has to find its gap. The higher of its present
        // place and its start is compared, so a fall that overshot an object in one step still
        // ends above it.
        const float f = std::min(object->getPosition().y, object->fallStartY);
        float g = static_cast<float>(visibleRows);
        for (Obj::NubiObjBase* q = heads[object->getColumn()]; q; q = q->getNextInColumn()) {
            const float top = walkTop(q);
            const float l = q->isErasing() ? 1.0f : q->height();
            // It fits under q if it started no higher than q's top and the space from q's lower
            // edge down to g holds its height less 0.25. With g 10.0, q from 7.8 to 8.8 and height
            // 1, the space of 1.2 is enough; otherwise it is put above q and the search goes on
            // upward.
            if (f >= top && g - (top + l) >= h - 0.25f) {
                // Under an object that is not a field piece, such as a piece blob, it is pushed
                // down to that object's lower edge and one row further.
                if (!q->isFieldPiece() && top + l > object->getPosition().y) {
                    setY(object, top + l);
                    object->setRow(q->getRow() + 1);
                }
                break;
            }
            if (object->getPosition().y + h > top) setY(object, top - h);
            if (object->getRow() >= q->getRow()) object->setRow(q->getRow() - 1);
            // Persistent blobs do not narrow the gap, since they are not part of the field's
            // content.
            if (!q->isPersistent()) g = top;
        }
    }

    // Push what lies above out of the way.
    float g = object->getPosition().y;
    int e = object->getRow();
    for (Obj::NubiObjBase* q = object->getNextInColumn(); q; q = q->getNextInColumn()) {
        const float top = walkTop(q);
        if (!q->isErasing() && q->getPosition().y + q->height() > g) setY(q, g - q->height());
        // Rows must shrink strictly going up the list. An object that no longer fits gives up its
        // old cell before its row changes, takes the row above and, if it was at rest, starts to
        // fall. It gets the new cell only when that is free.
        if (q->isFieldPiece() && q->getRow() >= e) {
            removeFromCell(q);
            q->setRow(e - 1);
            if (!q->isFalling()) q->setState(kStateFall);
            FieldCell* cell = cellAt(q->getColumn(), q->getRow());
            if (cell && !cell->object) setCellObject(cell, q);
        }
        e = q->getRow();
        g = top;
    }

    if (settle) {
        // Never into a cell another object holds; a row above the grid has no cell.
        FieldCell* cell = cellAt(object->getColumn(), object->getRow());
        if (cell && (!cell->object || cell->object == object) && cell->kind != kKindWall) setCellObject(cell, object);
        object->setVisible(true);
    }

    // The column lists hold no floor, so the cell below is checked as well; a bare wall cell there
    // stops the object at its upper edge.
    const FieldCell* below = cellAt(object->getColumn(), object->getRow() + 1);
    if (below && below->kind != kKindEmpty && below->object != object) {
        const float top = contentTop(below);
        if (object->getPosition().y + h > top) setY(object, top - h);
    }
}

void NubiFieldBase::placeFallingTop(Obj::NubiObjBase* object, bool settle)
{
    if (settle) object->setVisible(false);
    const float h = object->height();
    int row = std::min(static_cast<int>(object->getPosition().y) + 3, static_cast<int>(playingRows));
    object->setRow(row < 0 ? -1 : row);
    // Above row 1 the object gets no cell, only its row.
    if (row < 1) {
        if (settle) object->setVisible(true);
        return;
    }
    int tried = row;
    // Tries the cells from the computed row upward until one is empty or already its own, lifting
    // y above the content below at each step.
    for (int r = row; r >= 2; --r) {
        tried = r;
        const FieldCell* below = cellAt(object->getColumn(), r + 1);
        if (below && below->kind != kKindEmpty && below->object != object) {
            const float top = contentTop(below);
            // The position includes the pivot, so it is taken out for the comparison and put back
            // after: with a top at 8.0, height 1 and pivot 0.5, y becomes 7.5.
            if (object->getPosition().y - object->getPivot().y + h > top) setY(object, top - h + object->getPivot().y);
        }
        FieldCell* cell = cellAt(object->getColumn(), r);
        if (cell && (cell->kind == kKindEmpty || cell->object == object)) {
            object->setRow(r);
            if (settle) {
                setCellObject(cell, object);
                object->setVisible(true);
            }
            return;
        }
    }
    // No cell was free down to row 2, so the object ends in row 1 without a cell. A start in row 1
    // skips the loop and ends in row 0.
    object->setRow(tried - 1);
    if (settle) object->setVisible(true);
}

Obj::NubiObjBase* NubiFieldBase::addPieceBlob(Obj::NubiObjBase* blob)
{
    const int row = 3 + static_cast<int>(blob->getPosition().y);
    blob->setRow(row);
    // Above the grid the object has no cell yet; it falls into the field as spawned garbage does.
    Obj::NubiObjBase* object = createObject(blob->getColumn(), std::max(row, -1), blob->getKind());
    if (!object) return nullptr;
    // The exact position is copied before placeObject, which works out the row from y and corrects
    // any overlap.
    object->setPosition(blob->getPosition());
    object->setState(kStateFall);
    placeObject(object);
    insertIntoColumn(blob->getColumn(), object);
    fieldChanged = 1;
    if (isSupported(object)) {
        // Null here does not mean that nothing was made: the object is already in its column, but
        // it came to rest above the top row and does not go through the landing.
        if (object->getRow() < getTopRow()) return nullptr;
        object->setState(kStateLand);
        // Entering the land state can end the object at once, so the state is read back before the
        // pointer is handed on.
        if (object->getState() == kStateRemoved) return nullptr;
    } else {
        // Without support the object falls on by itself, for instance when the other half of the
        // piece has landed on a higher stack.
        object->setFallSpeed(kPieceFallSpeed);
        object->setFallAccel(kPieceFallAccel);
    }
    addToDrawList(object);
    return object;
}

// ---------------------------------------------------------------------------------------
// The landing preview
// ---------------------------------------------------------------------------------------

namespace {

// Blob numbers from 1, one row for each rotation. The order matters because a blob laid down
// earlier fills its cell, and a later one in the same column comes to rest on it.
constexpr uint8_t kPlacementOrder[4][4] = {{1, 3, 2, 4}, {3, 4, 1, 2}, {4, 2, 3, 1}, {2, 1, 4, 3}};

} // namespace

void NubiFieldBase::placePiece()
{
    // The preview is a help for the person at this cabinet: a computer's field has none, and
    // neither has the copy of a player who plays on another cabinet.
    if (!player || player->isComputer() || player->isRemote()) return;
    Operate::IOperator* op = player->getOperator();
    if (!op || !op->isActive()) return;
    const int count = std::clamp(op->getPieceCount(), 0, 4);
    const int rotation = op->getRotation() & 3;
    // A blob's mark says whether it belongs to a group about to vanish, and its guide where
    // it would come to rest; both are worked out afresh every tick, so they follow every
    // move and turn. A blob with no place this tick (above the field) shows no guide.
    for (int i = 0; i < count; ++i)
        if (Obj::PairObj* blob = op->getPiece(i)) {
            blob->setMarked(false);
            blob->setGuideY(-1.0f);
        }
    struct Saved {
        Obj::NubiObjBase* blob;
        FieldCell* own;      // the cell at the blob's position, and what it held
        FieldCell ownCopy;
        FieldCell* landing;  // the cell the blob was written into
        int row;
        float y;
        bool wasResting;
        Obj::NubiObjBase* neighbours[4];
        uint8_t neighbourLinks[4];
    };
    Saved saved[4];
    int placed = 0;
    for (int i = 0; i < 4; ++i) {
        const int n = kPlacementOrder[rotation][i];
        // Numbers beyond the piece's size are skipped, so a piece of two is laid down as 1, 2 in
        // rotations 0 and 1 and as 2, 1 in rotations 2 and 3.
        if (n > count) continue;
        Obj::PairObj* blob = op->getPiece(n - 1);
        const int column = blob ? blob->getColumn() : 0;
        if (!blob || blob->getRow() <= 0 || blob->getRow() > playingRows || column < 1 || column > 6) continue;
        FieldCell* own = cellAt(column, blob->getRow());
        Saved& s = saved[placed++];
        s = Saved{blob, own, *own, nullptr, blob->getRow(), blob->getPosition().y, blob->isResting(), {}, {}};
        // The blob's own cell is emptied first, so it does not stand in its own way; ownCopy
        // brings the content back.
        clearCellEntry(own);
        // Down the column to the first occupied cell; the blob sits in the cell above it.
        int r = blob->getRow();
        while (r + 1 < storedHeight && cellAt(column, r + 1)->kind == kKindEmpty) ++r;
        s.landing = cellAt(column, r);
        blob->setRow(r);
        // The floor row is not empty, so the walk down ends above it and the cell below r exists.
        setY(blob, contentTop(cellAt(column, r + 1)) - blob->height());
        blob->setGuideY(blob->getPosition().y);
        setCellObject(s.landing, blob);
        // Laid down, the blob rests for the preview, so it links like the blob it will become.
        blob->setResting(true);
        // The neighbours' links are kept as they were, for the undo.
        static constexpr int kSides[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        for (int k = 0; k < 4; ++k) {
            const FieldCell* next = cellAt(column + kSides[k][0], r + kSides[k][1]);
            s.neighbours[k] = next ? next->object : nullptr;
            s.neighbourLinks[k] = s.neighbours[k] ? s.neighbours[k]->getLinks() : 0;
        }
        // This can change the neighbours' links too, which is why they were saved just before.
        updateLinks(blob);
    }
    clearVisitedMap();
    const int eraseSize = player->getRuleRecord().eraseCount;
    for (int i = 0; i < placed; ++i) {
        FieldCell* cell = saved[i].landing;
        // Blobs whose group was already searched from another blob are skipped, and a blob without
        // links belongs to no group.
        if (visited[cell->index] || !saved[i].blob->getLinks()) continue;
        // The search leaves the group's cells in found. The marks set here outlast the undo, since
        // they are the result; scanColumns removes them from the field's objects in the next scan.
        if (groupSearch(cell) >= eraseSize)
            for (int k = 0; k < foundCount; ++k)
                if (found[k]->object) found[k]->object->setMarked(true);
    }
    // Undone in reverse, so cells written twice get their first contents back.
    for (int i = placed - 1; i >= 0; --i) {
        Saved& s = saved[i];
        s.blob->clearLinks();
        // A neighbour can be shared by two blobs, and the later blob saved it with the earlier
        // one's link. Going backwards leaves the oldest state in place.
        for (int k = 3; k >= 0; --k)
            if (Obj::NubiObjBase* q = s.neighbours[k]) {
                q->clearLinks();
                q->addLinks(s.neighbourLinks[k]);
            }
        // Cleared before the own cell is restored, because for a blob already at its landing place
        // both are the same cell.
        clearCellEntry(s.landing);
        *s.own = s.ownCopy;
        s.blob->setRow(s.row);
        setY(s.blob, s.y);
        s.blob->setResting(s.wasResting);
    }
}

void NubiFieldBase::placePieceSimple()
{
    // Unlike placePiece, this runs for computer and remote players as well and works out only the
    // landing heights, with no links or marks.
    if (!player) return;
    Operate::IOperator* op = player->getOperator();
    if (!op) return;
    const int count = std::clamp(op->getPieceCount(), 0, 4);
    const int rotation = op->getRotation() & 3;
    FieldCell* cellsUsed[4] = {};
    FieldCell copies[4];
    int placed = 0;
    for (int i = 0; i < 4; ++i) {
        const int n = kPlacementOrder[rotation][i];
        if (n > count) continue;
        Obj::PairObj* blob = op->getPiece(n - 1);
        if (!blob) continue;
        const int column = blob->getColumn();
        if (column < 1 || column > 6) continue;
        int r = std::max<int>(blob->getRow(), 0);
        while (r + 1 < storedHeight && cellAt(column, r + 1)->kind == kKindEmpty) ++r;
        FieldCell* cell = cellAt(column, r);
        // Happens when the blob's starting cell is itself occupied; it then keeps its previous
        // landing height.
        if (!cell || cell->kind != kKindEmpty) continue;
        const float y = static_cast<float>(r - 3);
        blob->setLandingY(y);
        copies[placed] = *cell;
        cellsUsed[placed++] = cell;
        // Writing the kind is enough to make the next blob of this column stop one row higher.
        cell->kind = blob->getKind();
    }
    // Restored in reverse order from the copies, so the grid is as it was before the call.
    for (int i = placed - 1; i >= 0; --i) *cellsUsed[i] = copies[i];
}

// ---------------------------------------------------------------------------------------
// Collision queries of the piece operator
// ---------------------------------------------------------------------------------------

namespace {

// How far an object spanning [y, y + h] reaches into the cell of a row (0 when apart).
float overlapWithRow(float y, float h, int row)
{
    const float top = static_cast<float>(row - 3);
    // From y 5.5 with height 1, row 9 with its top at 6.0 is reached by 0.5. When the two are
    // apart the result is negative, which stays under the tolerance as well.
    return std::min(y + h, top + 1.0f) - std::max(y, top);
}

// What a moving piece cannot pass: an occupied cell that holds no object (a wall, the floor)
// or an object other than a piece blob.
bool isSolid(const FieldCell* cell)
{
    // A missing cell is not solid, so rows outside the grid do not stop a piece.
    return cell && cell->kind != kKindEmpty && !(cell->object && cell->object->isPersistent());
}

// Overlaps within this much are let pass, so pieces slide past neighbours that are still
// settling.
constexpr float kOverlapTolerance = 0.25f;

} // namespace

bool NubiFieldBase::testSideCollision(Obj::NubiObjBase* object, float y, int columnStep, int rowOffset)
{
    const int column = object->getColumn() + columnStep;
    if (column < 1 || column > 6) return true;
    // The object is tested where the move would take it: rowOffset rows lower.
    const float at = y + static_cast<float>(rowOffset);
    const float h = object->height();
    // Tests the column by real overlap and not by the object's row, since between two rows it
    // touches both. Row 0 does not block.
    for (int r = storedHeight - 1; r >= 1; --r)
        if (isSolid(cellAt(column, r)) && overlapWithRow(at, h, r) > kOverlapTolerance) return true;
    return false;
}

bool NubiFieldBase::testCellBlocked(Obj::NubiObjBase* object, int columnStep, int rowStep, float* outY)
{
    const int column = object->getColumn() + columnStep;
    // Beside the field the answer is blocked, and outY is left untouched.
    if (column < 1 || column > 6) return true;
    const int row = object->getRow() + rowStep;
    // Above the grid there is nothing to hit; below it the floor row answers.
    if (row < 0) return false;
    const int r = std::min(row, storedHeight - 1);
    const FieldCell* cell = cellAt(column, r);
    if (cell->kind == kKindEmpty || (cell->object && cell->object->isPersistent())) return false;
    // The y at which the object would stand on the blocking cell: row 11 and height 1 give 7.0.
    if (outY) *outY = static_cast<float>(r - 3) - object->height();
    return true;
}

bool NubiFieldBase::resolveOverlap(Obj::NubiObjBase* object, float* y)
{
    const float h = object->height();
    const int row = object->getRow();
    // The row above is tried first, then its own, then the one below. The first real overlap
    // decides, and only *y is changed, not the object.
    for (int dr = -1; dr <= 1; ++dr) {
        const int r = row + dr;
        if (!isSolid(cellAt(object->getColumn(), r)) || overlapWithRow(*y, h, r) <= kOverlapTolerance) continue;
        const float top = static_cast<float>(r - 3);
        // A cell above pushes the object under it, a cell below lifts it on top; the cell of
        // its own row sends it to the side its middle is on (on top when level).
        const bool onTop = dr > 0 || (dr == 0 && *y + h / 2.0f <= top + 0.5f);
        *y = onTop ? top - h : top + 1.0f;
        return true;
    }
    return false;
}

float NubiFieldBase::computeLandingY(Obj::NubiObjBase* object)
{
    Obj::Vec2 p = object->getPosition();
    // Centres the object in its column: column 3 and a width of 1 give x 2.0.
    p.x = static_cast<float>(object->getColumn() - 1) + 0.5f - object->getScale().x / 2.0f;
    const float before = p.y;
    const FieldCell* below = cellAt(object->getColumn(), object->getRow() + 1);
    if (below) {
        // A field piece is landed on at its real position, anything else at the upper edge of its
        // cell.
        const float top = below->object && below->object->isFieldPiece() && below->kind != kKindWall
                              ? below->object->getPosition().y
                              : static_cast<float>(object->getRow() + 1 - 3);
        p.y = top - object->height();
    }
    // The object is really moved. The return value is how far it went, positive for downward and 0
    // when there is no cell below.
    object->setPosition(p);
    return p.y - before;
}

void NubiFieldBase::stackSqueeze(Obj::NubiObjBase* object)
{
    static constexpr float kTargets[4] = {1.1f, 1.06f, 1.02f, 0.98f};
    int above = 0;
    // Counts at most three objects standing directly above; an empty cell or a falling object ends
    // the stack.
    for (int r = object->getRow() - 1; r >= 0 && above < 3; --r) {
        const FieldCell* cell = cellAt(object->getColumn(), r);
        if (!cell || cell->kind == kKindEmpty || cell->kind == kKindWall || !cell->object) break;
        if (cell->object->isFalling()) break;
        ++above;
    }
    const float target = kTargets[above];
    float f = object->getSqueezeFactor();
    // Moves by 0.01 a call, so a change from no load to three objects, 1.1 to 0.98, is spread over
    // about twelve calls. The clamp stops it from swinging around the target.
    if (f < target) f = std::min(f + 0.01f, target);
    else if (f > target) f = std::max(f - 0.01f, target);
    object->setSqueezeFactor(f);
    // The two halves of a big garbage row squeeze alike.
    const int join = object->getJoinType();
    // Joins 2 and 4 are the right-hand quarters, and their left partner has the number one lower,
    // as joinBigGarbage hands them out. Both take the smaller factor so that no step shows between
    // them.
    if (join == 2 || join == 4) {
        const FieldCell* left = cellAt(object->getColumn() - 1, object->getRow());
        if (left && left->object && left->object->getJoinType() == join - 1) {
            const float both = std::min(f, left->object->getSqueezeFactor());
            object->setSqueezeFactor(both);
            left->object->setSqueezeFactor(both);
        }
    }
}

void NubiFieldBase::clearAllMarks()
{
    for (int r = firstVisibleRow; r <= playingRows; ++r)
        for (int c = firstColumn; c < storedWidth - 1; ++c)
            if (Obj::NubiObjBase* object = cells[c + r * storedWidth].object) object->setMarked(false);
}

// ---------------------------------------------------------------------------------------
// Garbage
// ---------------------------------------------------------------------------------------

void NubiFieldBase::dropGarbage(int kind, int maximum)
{
    // Without a player nothing falls, but the steps below still run with a count of 0.
    uint32_t c = player ? player->takeFalling(static_cast<uint32_t>(maximum), sourceCounts) : 0;
    if (c > static_cast<uint32_t>(maximum)) c = static_cast<uint32_t>(maximum);
    // Stops at 0 when more garbage falls than there is credit left.
    offsetCredit = offsetCredit > c ? offsetCredit - c : 0;
    if (matchContext() && player) matchContext()->setSyncPhase(player->getSlot(), 1);
    if (player) player->chainVoice(static_cast<int>(c), 0);
    placeGarbage(kind, static_cast<int>(c));
    notifyFieldEvent(kFieldEventGarbageDrop, static_cast<int>(c));
}

int NubiFieldBase::damageLevel(int count)
{
    // With the default of 30, a drop of 15 gives 127 and 30 or more give 255.
    const float share = std::min(1.0f, static_cast<float>(count) / static_cast<float>(fieldDamageCount()));
    return static_cast<int>(share * 255.0f);
}

void NubiFieldBase::shuffleGarbageColumns(int count)
{
    // Without the flag the present column order stays in use.
    if (!(ruleFlags() & kRuleShuffleGarbageColumns)) return;
    if (count > 6) count = 6;
    // One draw per column, in column-order position order, so every peer and replay
    // takes the same values.
    uint8_t pool[6] = {0, 1, 2, 3, 4, 5};
    int remaining = count;
    for (int i = 0; i < count; ++i) {
        // Each drawn column leaves the pool, so none comes twice: drawing position 2 first takes
        // column 2 and leaves 0, 1, 3, 4, 5.
        const int pick = random(remaining);
        columnOrder[i] = pool[pick];
        for (int k = pick; k + 1 < remaining; ++k) pool[k] = pool[k + 1];
        --remaining;
    }
}

void NubiFieldBase::placeGarbage(int kind, int count)
{
    for (auto& row : kindTable)
        for (int32_t& entry : row) entry = kind;
    const int damage = damageLevel(count);
    shuffleGarbageColumns(6);
    for (uint8_t& drops : columnDrops) drops = 0;
    const int sound = count >= 6 ? 11 : 10;
    bool placedAny = false;
    for (int i = 0; i < count; ++i) {
        // The cursor is kept between drops, so the next one goes on where this one stopped. Eight
        // pieces from cursor 0 give the first two columns of the order two each and leave the
        // cursor at 2.
        const int k = columnOrder[columnCursor % 6];
        const int column = k + 1;
        // A piece meant for a full column is lost, not passed on: it still uses up its count and
        // the cursor moves on.
        if (columnHeights[column] < playingRows) {
            // Counted at once, because the scan has not seen the new blob and the next round must
            // know how full the column is.
            ++columnHeights[column];
            const int drops = columnDrops[k];
            // Only the first blob of a column carries the damage, so a tall drop does not hit the
            // same column repeatedly.
            createGarbageBlob(column, kindTable[drops % 5][k], sound, drops == 0 ? damage : 0, drops);
            fieldChanged = 1;
            ++columnDrops[k];
            placedAny = true;
        }
        columnCursor = static_cast<uint8_t>((columnCursor + 1) % 6);
    }
    // When nothing was placed there is no blob to carry the damage, so the shake starts directly.
    if (!placedAny) startDamageShake(damage);
    // The think plans again with the garbage on its way.
    restartThink(0);
    refreshChainSimulator();
}

Obj::NubiObjBase* NubiFieldBase::createGarbageBlob(int column, int kind, int sound, int damage, int index)
{
    Obj::NubiObjBase* blob = spawnFalling(column, kind, 0.0f);
    if (!blob) return nullptr;
    // damageEffectTest divides by the same ratio to get the damage level back.
    blob->setFallPower(static_cast<int>(static_cast<float>(damage) * ojamaFallPowerRatio));
    blob->setLandSound(sound);
    blob->setFallSpeed(kGarbageFallSpeed);
    blob->setFallAccel(kGarbageFallAccel);
    // The blob keeps its place in the column's share of the drop: only the first of a
    // column (index 0) shows the drop effect when it lands, so a large drop flashes once a
    // column and not once a blob.
    blob->noDropEffect = index;
    return blob;
}

void NubiFieldBase::joinBigGarbage()
{
    if (!(ruleFlags() & kRuleBigGarbage)) return;
    if (fieldState == kFieldSettling || fieldState >= kFieldCollapsing) return;
    // A quarter must be single garbage that is not busy; cells already joined have another kind
    // and fail the test.
    auto plain = [this](int c, int r) {
        const FieldCell* cell = cellAt(c, r);
        return cell && cell->kind == kKindOjama && cell->object && !cell->object->isBusy();
    };
    // Goes from the bottom up and from left to right, so squares do not overlap: in a block three
    // wide and two high, the left two columns join and the third stays single.
    for (int r = playingRows; r >= 4; --r)
        for (int c = 1; c <= 5; ++c) {
            if (!plain(c, r) || !plain(c + 1, r) || !plain(c, r - 1) || !plain(c + 1, r - 1)) continue;
            // The quarters are numbered upper left 1, upper right 2, lower left 3 and lower right
            // 4; stackSqueeze relies on this.
            const int quarters[4][3] = {{c, r - 1, 1}, {c + 1, r - 1, 2}, {c, r, 3}, {c + 1, r, 4}};
            for (const auto& q : quarters) {
                FieldCell* cell = cellAt(q[0], q[1]);
                cell->object->joinBig(q[2]);
                cell->kind = kKindBigOjama;
            }
        }
}

void NubiFieldBase::releaseBigGarbage()
{
    for (int r = playingRows; r >= 4; --r)
        for (int c = firstColumn; c < storedWidth - 1; ++c) {
            FieldCell* cell = cellAt(c, r);
            if (cell->kind == kKindBigOjama && cell->object) cell->object->splitBig();
        }
}

void NubiFieldBase::eraseAllGarbage()
{
    // Walks the column lists and not the grid, so garbage still falling above the field is erased
    // too.
    for (int c = firstColumn; c < storedWidth - 1; ++c)
        for (Obj::NubiObjBase* object = heads[c]; object; object = object->getNextInColumn())
            if (object->isOjama()) object->setState(kStateErase);
}

// ---------------------------------------------------------------------------------------
// Press and shake
// ---------------------------------------------------------------------------------------

void NubiFieldBase::landingReaction(int column, int row, float size, int sound)
{
    pressAndSound(column, row, size, sound);
}

void NubiFieldBase::pressAndSound(int column, int row, float strength, int sound)
{
    pressColumn(column, row, strength);
    playVoice(sound);
}

void NubiFieldBase::pressColumn(int column, int row, float strength)
{
    // Rows walk down to the floor and stop there: nothing past the grid is read.
    for (int r = std::max(row + 1, 0); r < storedHeight && strength >= 0.05f; ++r) {
        FieldCell* cell = cellAt(column, r);
        if (!cell) break;
        Obj::NubiObjBase* object = cell->object;
        if (object && !object->isPersistent() && !object->isErasing()) {
            object->press(strength);
            // A press of 1.0 reaches the linked neighbour with 0.48. Since each sideways step
            // shrinks it this much, the recursion ends.
            const float side = 0.48f * strength;
            if (object->getState() == kStateRest && side >= 0.05f) {
                static constexpr uint8_t kSides[2][3] = {{kLinkLeft, kLinkRight, 0}, {kLinkRight, kLinkLeft, 1}};
                for (const auto& s : kSides) {
                    if (!object->hasLinks(s[0])) continue;
                    const int nc = column + (s[2] ? 1 : -1);
                    FieldCell* ncell = cellAt(nc, r);
                    if (!ncell || !ncell->object) continue;
                    // The linked neighbour's column is pressed from the neighbour down; the
                    // link back is taken away meanwhile so the press does not come back here.
                    Obj::NubiObjBase* neighbour = ncell->object;
                    const bool had = neighbour->hasLinks(s[1]);
                    neighbour->removeLinks(s[1]);
                    // Given one row higher because pressColumn begins below the row it gets, so
                    // the neighbour itself is pressed first.
                    pressColumn(nc, r - 1, side);
                    if (had) neighbour->addLinks(s[1]);
                }
            }
        }
        // Fades with each row, empty ones included: 1.0, 0.68, 0.46, ending below 0.05 after eight
        // rows.
        strength *= 0.68f;
    }
}

void NubiFieldBase::shakeColumn(int column, int row, float amount)
{
    float a = amount;
    // The wave runs down from the next row and then up from the given row, both times from the
    // full amount. At 0.6 a cell, an amount of 1 reaches up to 13 cells before it drops under
    // 1/512.
    for (int r = row + 1; r < storedHeight && a >= 1.0f / 512.0f; ++r) {
        FieldCell* cell = cellAt(column, r);
        // A kind outside 1 to 19 ends the wave, as does the edge of the grid.
        if (!cell || cell->kind < 1 || cell->kind > 19) break;
        if (cell->object) cell->object->shake(a);
        a *= 0.6f;
    }
    a = amount;
    for (int r = row; r >= 2 && a >= 1.0f / 512.0f; --r) {
        FieldCell* cell = cellAt(column, r);
        if (!cell || cell->kind < 1 || cell->kind > 19) break;
        if (cell->object) cell->object->shake(a);
        a *= 0.6f;
    }
}

void NubiFieldBase::setColumnShake(int column, int amplitude)
{
    if (column < 1 || column > 6 || amplitude <= 0) return;
    const uint16_t amp = static_cast<uint16_t>(std::min(amplitude, 65535));
    auto restart = [](DampedShake& s, uint16_t a) {
        s.angle = 0;
        s.ticks = 0.0f;
        s.amplitude = a;
        s.startAmplitude = a;
    };
    DampedShake& own = columnShakes[column - 1];
    // A shake at least as strong keeps running, so a light landing does not cut it short.
    if (own.amplitude < amp) restart(own, amp);
    const uint16_t half = static_cast<uint16_t>(amp / 2);
    // Both neighbours get half the strength: 100 in column 1 gives column 2 a shake of 50, and
    // there is no column 0 to shake.
    for (int nc = column - 1; nc <= column + 1; nc += 2)
        if (nc >= 1 && nc <= 6 && columnShakes[nc - 1].amplitude < half) restart(columnShakes[nc - 1], half);
}

void NubiFieldBase::startFieldShake(int level)
{
    // Level 3 gives 96, and levels from 7 up give 224. Level 0 or less cannot exceed the running
    // amplitude and starts nothing.
    const int amp = std::min(level, 7) * 32;
    if (amp <= fieldShake.amplitude) return;
    fieldShake.angle = 0;
    fieldShake.ticks = 0.0f;
    fieldShake.amplitude = static_cast<uint16_t>(amp);
    fieldShake.startAmplitude = static_cast<uint16_t>(amp);
}

void NubiFieldBase::startDamageShake(int amount)
{
    // A running shake blocks both the new shake and the effect test; damage() instead replaces a
    // weaker one.
    if (damageShake.amplitude != 0) return;
    if (amount > 0) {
        const uint16_t amp = static_cast<uint16_t>(std::min(amount, 65535));
        damageShake = DampedShake{};
        damageShake.amplitude = amp;
        damageShake.startAmplitude = amp;
    }
    damageEffectTest(amount);
}

void NubiFieldBase::damage(int amount)
{
    playVoice(11);
    // The column shakes stop so that the shake of the whole field is not mixed with them. An
    // amplitude of 0 is what marks a shake as off.
    for (DampedShake& s : columnShakes) s.amplitude = 0;
    // A weaker hit leaves the running shake alone, but its sound and the effect test still come.
    if (amount > damageShake.amplitude) {
        const uint16_t amp = static_cast<uint16_t>(std::min(amount, 65535));
        damageShake = DampedShake{};
        damageShake.amplitude = amp;
        damageShake.startAmplitude = amp;
    }
    damageEffectTest(amount);
}

void NubiFieldBase::damageEffectTest(int amount)
{
    const int n = fieldDamageCount();
    // A ratio of 0 (missing or broken tuning) would divide by zero; such a field shows no
    // damage effect.
    if (ojamaFallPowerRatio <= 0.0f) return;
    // Turns the amount back into a number of garbage pieces. With n 30 and a ratio of 1, 255 gives
    // 30 and shows the effect, while 127 gives 14 and does not; the threshold is 29.
    const float v = static_cast<float>(amount) / ojamaFallPowerRatio * static_cast<float>(n) / 255.0f;
    if (static_cast<int>(v) >= n - 1)
        if (Effect::Base* effect = effects()) effect->damageField(playerSlot());
}

void NubiFieldBase::resetShakes()
{
    // Only the amplitudes are cleared; the offsets worked out from them return to 0 in the next
    // stepShakes.
    for (DampedShake& s : columnShakes) s.amplitude = 0;
    fieldShake.amplitude = 0;
    damageShake.amplitude = 0;
}

bool NubiFieldBase::areShakesDone() const
{
    for (const DampedShake& s : columnShakes)
        if (s.amplitude != 0) return false;
    // The field shake is not asked about, so it may still be running when this returns true.
    return damageShake.amplitude == 0;
}

float DampedShake::step()
{
    if (amplitude == 0) return 0.0f;
    ticks += 1.0f;
    // Worked out from the starting amplitude each time, so the cut-off fractions do not add up. A
    // start of 100 is at 90 after two ticks and falls under 8, and so ends, at tick 50.
    const float a = static_cast<float>(startAmplitude) * std::pow(0.95f, ticks);
    amplitude = a < 8.0f ? 0 : static_cast<uint16_t>(a);
    angle = static_cast<uint16_t>(angle + angleSpeed);
    return static_cast<float>(amplitude) * tableSine(angle);
}

void NubiFieldBase::stepShakes()
{
    // Each call moves the shakes on by one tick, so a second call in a tick would make them run at
    // double speed.
    for (int c = 0; c < 6; ++c) columnOffsets[c] = columnShakes[c].step() / 256.0f;
    fieldShakeOffset = fieldShake.step() * 0.5f / 256.0f;
    if (damageShake.amplitude != 0) {
        // The factors come to 8: a step value of 10 gives a tilt of 80.
        const float v = damageShake.step() * 0.5f / 256.0f * 4096.0f;
        tilt = static_cast<int16_t>(std::lround(v));
    } else {
        tilt = 0;
    }
}

void NubiFieldBase::clearRowOffsets()
{
    for (float& offset : rowOffsets) offset = 0.0f;
}

float NubiFieldBase::getColumnOffset(int column) const
{
    // Columns outside 1 to 6 have no shake of their own and stay at 0.
    return column >= 1 && column <= 6 ? columnOffsets[column - 1] : 0.0f;
}

float NubiFieldBase::getCollapseOffset(int column) const
{
    return column >= 1 && column <= 6 ? collapseOffsets[column - 1] : 0.0f;
}

int NubiFieldBase::getCollapseDelay(int column) const
{
    return column >= 1 && column <= 6 ? collapseDelays[column - 1] : 0;
}

} // namespace Nubi::Field
