#include "menu/InternetListObject.h"

#include <utility>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "menu/InternetListDelegater.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"

namespace {

// Names of rows without an item, by empty-row variant.
constexpr const char* kEmptyIn[] = {"in_on", "in_off", "in_no_replay", "in_no_date", "in_no_date"};
constexpr const char* kEmptyOut[] = {"out_on", "out_off", "out_no_replay", "out_no_date", "out_no_date"};
constexpr const char* kEmptyLoop[] = {"loop_on", "loop_off", "loop_no_replay", "loop_no_date", "loop_no_date"};
constexpr int32_t kVariants = 5;
constexpr int32_t kDefaultVariant = 2;

// A row's in animation starts once the previous row is past this frame.
constexpr float kStaggerFrame = 2.0f;
// ... or once the previous row has stood at frame 0 for more frames than this.
constexpr uint8_t kStallLimit = 2;

// An offset x above the screen width marks a cell offset not measured yet.
constexpr float kUnmeasuredX = 1930.0f;
constexpr float kUnmeasuredY = 1090.0f;
constexpr float kScreenWidth = 1920.0f;

constexpr int kTextPriority = 1;
constexpr uint8_t kCellDrawLayer = 20;

int32_t variantIndex(int32_t variant) { return variant >= 0 && variant < kVariants ? variant : kDefaultVariant; }

// A layer without a play to wait for (none bound) counts as done.
bool layerDone(const Flitmark::LayerHandle& layer) { return !layer || menuLayerPlayDone(*layer); }

} // namespace

InternetListObject::InternetListObject(TaskBase* owner, int32_t rows) : ownerTask(owner)
{
    // The row arrays hold kMaxRows: a larger count would index past them.
    visibleRows = rows < 0 ? 0 : rows > kMaxRows ? kMaxRows : rows;
    itemCount = visibleRows;
    cursor = itemCount > 0 ? 0 : -1;
    for (auto& row : cellOffsets)
        for (auto& offset : row) {
            offset[0] = kUnmeasuredX;
            offset[1] = kUnmeasuredY;
        }
}

InternetListObject::~InternetListObject()
{
    for (int i = 0; i < kMaxRows; ++i) {
        rowLayers[i].release();
        anchorsA[i].release();
        anchorsB[i].release();
    }
}

bool InternetListObject::rowIsOn(int32_t row) const { return row == cursor && (active || cursorShownWhileInactive); }

void InternetListObject::update()
{
    for (int32_t i = 0; i < visibleRows; ++i) rowTexts[i].update();
    if (inOutProgress >= 0) stepInOut();
    if (refreshRowA >= 0) refreshRow(refreshRowA);
    if (refreshRowB >= 0) refreshRow(refreshRowB);
    if (pendingAction == kActionNone) return;
    const bool rowValid = pendingRow >= 0 && pendingRow < visibleRows;
    if (rowValid && !layerDone(rowLayers[pendingRow])) return;
    const int32_t action = pendingAction;
    pendingRow = 0;
    pendingAction = kActionNone;
    switch (action) {
    case kActionRefill: fillVisibleRows(); break;
    case kActionEndCursor: refreshRowA = refreshRowB = -1; break;
    case kActionDecide:
        if (decideNotification && delegate) delegate->onListDecide(cursor);
        break;
    default: break;
    }
}

void InternetListObject::stepInOut()
{
    for (int32_t i = 0; i < visibleRows; ++i) refreshRow(i);
    if (inOutProgress < visibleRows) {
        if (inOutProgress > 0) {
            const Flitmark::LayerHandle& previous = rowLayers[inOutProgress - 1];
            // A previous row that has finished (an animation shorter than the stagger frame)
            // or has none lets the next row go too: waiting for it would hold the list.
            bool go = !previous || previous->frame() > kStaggerFrame || menuLayerPlayDone(*previous);
            if (!go && previous->frame() == 0.0f) go = ++stallCounter > kStallLimit;
            if (!go) return;
        }
        stallCounter = 0;
        const int32_t row = inOutProgress;
        const bool on = rowIsOn(row);
        const Flitmark::LayerHandle& layer = rowLayers[row];
        if (layer) {
            layer->setHidden(false);
            const int32_t v = variantIndex(emptyRowVariant);
            const char* name = rowHasItem(row) ? (active ? (on ? "in_on" : "in_off") : (on ? "out_on" : "out_off"))
                                               : (active ? kEmptyIn[v] : kEmptyOut[v]);
            popupPlay(layer, name);
        }
        setRowPanelPattern(layer, rowType(scroll + row, on));
        ++inOutProgress;
    }
    if (inOutProgress >= visibleRows) {
        const int32_t last = visibleRows > 0 ? visibleRows - 1 : 0;
        if (visibleRows > 0 && !layerDone(rowLayers[last])) return;
        animating = false;
        inOutProgress = -2;
        // A press (or cursor move) made while the rows came in keeps its pending action: the
        // refill runs now instead of taking the action's place, so no decision is lost.
        if (pendingAction != kActionNone) {
            fillVisibleRows();
            return;
        }
        pendingRow = last;
        pendingAction = kActionRefill;
    }
}

void InternetListObject::setRowPanelPattern(const Flitmark::LayerHandle& rowLayer, int32_t type)
{
    if (!rowLayer) return;
    const int32_t pattern = type >= 0 && type <= 3 ? panelPatterns[type] : 0;
    popupSetImageCell(rowLayer->findCast("list_panel0"), pattern);
    popupSetImageCell(rowLayer->findCast("list_panel1"), pattern);
}

void InternetListObject::refreshRow(int32_t) {}
bool InternetListObject::isRowFlagged(int32_t) { return false; }
void InternetListObject::setCellText(int32_t, int32_t, const char16_t*) {}
void InternetListObject::setCellValue(int32_t, int32_t, int32_t) {}
int32_t InternetListObject::columnCount() { return 3; }
void InternetListObject::releaseRowCast(Flitmark::LayerHandle& handle) { handle.release(); }
int32_t InternetListObject::topDataIndex() { return scroll; }
void InternetListObject::onEmptyChanged(bool) {}

int32_t InternetListObject::rowType(int32_t dataIndex, bool isCursorRow)
{
    if (isCursorRow) return kRowCursor;
    return isRowFlagged(dataIndex) ? kRowFlagged : kRowPlain;
}

void InternetListObject::clearCell(int32_t row, int32_t column)
{
    if (row < 0 || row >= kMaxRows || column >= kColumns) return;
    if (column <= 0) {
        rowTexts[row].clear();
        return;
    }
    MessageManager* box = cellMessages[row][column];
    if (box && box->writer()) box->writer()->reset();
}

void InternetListObject::setRowText(int32_t row, int32_t column, const char* fontName, const char* textTableName)
{
    if (row < 0 || row >= kMaxRows || column >= kColumns) return;
    if (column < 0) {
        SystemTextControl& control = rowTexts[row];
        control.visible = 1;
        if (control.text) {
            control.text->visible = true;
            if (control.text->writer()) control.text->writer()->setVisible(true);
        }
        return;
    }
    // A cell keeps one message box: making another on every call would pile up tasks under
    // the owner for as long as the screen lives.
    MessageManager*& box = cellMessages[row][column];
    if (!box) box = new MessageManager(ownerTask, kTextPriority, 0);
    box->setFont(fontName);
    if (textTableName && box->table()) box->table()->load(textTableName);
    box->layer = kCellDrawLayer;
    if (box->writer()) box->writer()->layer = kCellDrawLayer;
    box->setMessageText(nullptr, nullptr);
    cellOffsets[row][column][0] = kUnmeasuredX;
    cellOffsets[row][column][1] = kUnmeasuredY;
}

const float* InternetListObject::cellOffset(int32_t row, int32_t column, const Flitmark::CastHandle& cast)
{
    float* offset = cellOffsets[row][column];
    if (offset[0] > kScreenWidth) {
        Flitmark::CastHandle box = cast;  // the measure lets go of its handle
        menuCastBoxOffset(offset, box);
    }
    return offset;
}

void InternetListObject::placeCellMessage(int32_t a, int32_t b, int32_t row, int32_t column, const char* castName)
{
    if (row < 0 || row >= kPlacedRows || column >= kColumns || !rowLayers[row]) return;
    Flitmark::CastHandle cast = rowLayers[row]->findCast(castName);
    if (column < 1) return;
    const float* offset = cellOffset(row, column, cast);
    menuTextPutMessage(cellMessages[row][column], cast, textPlacementOption, a, b, offset);
}

void InternetListObject::placeCellString(const char16_t* text, int32_t row, int32_t column, const char* castName)
{
    if (row < 0 || row >= kPlacedRows || column >= kColumns) return;
    if (column <= 0) {
        SystemTextControl& control = rowTexts[row];
        control.attach(rowLayers[row], castName, textPlacementOption);
        control.setString(ownerTask, text, 1.0f, 0);
        return;
    }
    if (!rowLayers[row]) return;
    Flitmark::CastHandle cast = rowLayers[row]->findCast(castName);
    const float* offset = cellOffset(row, column, cast);
    menuTextPutString(cellMessages[row][column], cast, textPlacementOption, text, offset);
}

void InternetListObject::bindRow(int32_t row, Flitmark::LayerHandle& rowLayer, Flitmark::CastHandle& anchorA,
                                 Flitmark::CastHandle& anchorB)
{
    // Only rows with a panel: a row past the visible ones would be bound but never drawn or
    // updated (and past kMaxRows outside the arrays).
    if (row < 0 || row >= itemCount || row >= visibleRows) {
        rowLayer.release();
        anchorA.release();
        anchorB.release();
        return;
    }
    rowLayers[row] = std::move(rowLayer);
    anchorsA[row] = std::move(anchorA);
    anchorsB[row] = std::move(anchorB);
    if (anchorsA[row] && anchorsB[row]) {
        float position[2];
        popupCastWorldPosition(anchorsB[row], position);
        flitSetCastTransform(anchorsA[row], position, nullptr);
    }
    refreshRow(row);
}

void InternetListObject::setItemCount(int32_t count)
{
    itemCount = count < 0 ? 0 : count;
    scroll = 0;
    cursor = itemCount == 0 ? -1 : 0;
    setCursor(cursor, false);
    onEmptyChanged(itemCount == 0);
}

void InternetListObject::setCursor(int32_t row, bool animate)
{
    int32_t c = row < -1 ? -1 : row;
    // A cursor on or past the last item (or past the panels) goes back to the last row that
    // shows one; with no item there is no cursor.
    if (c >= 0 && (scroll + c >= itemCount || c >= visibleRows)) {
        c = itemCount - scroll - 1;
        if (c >= visibleRows) c = visibleRows - 1;
        if (c < 0) c = itemCount > 0 && visibleRows > 0 ? 0 : -1;
    }
    cursor = c;
    int32_t previous = -1;
    const int32_t loopIndex = variantIndex(emptyRowVariant);
    for (int32_t i = 0; i < visibleRows; ++i) {
        const Flitmark::LayerHandle& layer = rowLayers[i];
        const bool hasItem = rowHasItem(i);
        if (animate && layer) {
            if (!hasItem) {
                popupPlay(layer, kEmptyLoop[loopIndex]);
            } else if (i == c) {
                popupPlay(layer, "on");
                refreshRowA = i;
            } else if (popupIsCurrent(layer, "on") || popupIsCurrent(layer, "press")) {
                popupPlay(layer, "off");
                refreshRowB = i;
                previous = i;
            } else {
                popupPlay(layer, "loop_off");
            }
        }
        setRowPanelPattern(layer, hasItem ? rowType(scroll + i, i == c) : kRowPlain);
    }
    if (animate) {
        const int32_t waitRow = previous >= 0 ? previous : c;
        if (waitRow >= 0 && waitRow < visibleRows) {
            pendingRow = waitRow;
            pendingAction = kActionEndCursor;
        }
    }
}

bool InternetListObject::moveCursor(int32_t direction)
{
    if (direction == kClear) {
        setCursor(-1, true);
        return false;
    }
    if (direction != kStay && direction != kUp && direction != kDown) return false;
    int32_t next = direction == kUp ? cursor - 1 : direction == kDown ? cursor + 1 : cursor;
    if (itemCount == 0 || scroll + next < 0 || scroll + next > itemCount - 1) return true;
    bool result = true;
    if (next == -1) {
        --scroll;
        next = 0;
        fillVisibleRows();
        result = false;
    } else if (next == visibleRows) {
        ++scroll;
        next = visibleRows - 1;
        fillVisibleRows();
        result = false;
    }
    setCursor(next, result);
    if (delegate) delegate->onListCursorMoved(scroll + cursor);
    return result;
}

bool InternetListObject::pressCursor()
{
    if (pendingAction != kActionNone || itemCount == 0 || !rowHasItem(cursor)) return false;
    popupPlay(rowLayers[cursor], "press");
    pendingRow = cursor;
    pendingAction = kActionDecide;
    return true;
}

void InternetListObject::playInOut(bool in)
{
    animating = true;
    lastInOutDirection = in;
    if (!in) {
        active = false;
        inOutProgress = 0;
        return;
    }
    for (int32_t i = 0; i < visibleRows; ++i) {
        const Flitmark::LayerHandle& layer = rowLayers[i];
        if (!layer) continue;
        if (popupPlay(layer, "out_off")) layer->setFrame(layer->endFrame());
        layer->setHidden(true);
    }
    active = true;
    inOutProgress = 0;
}

void InternetListObject::refreshRows()
{
    for (int32_t i = 0; i < visibleRows; ++i)
        setRowPanelPattern(rowLayers[i], rowHasItem(i) ? rowType(scroll + i, i == cursor) : kRowPlain);
}

void InternetListObject::fillVisibleRows()
{
    // Only the columns the list has: a value kind past them is no cell of the row (the club
    // list keeps its capacity there) and stays.
    const int32_t columns = columnCount() < kColumns ? columnCount() : kColumns;
    for (int32_t i = 0; i < visibleRows; ++i) {
        const int32_t dataIndex = scroll + i;
        if (dataIndex < itemCount) continue;
        for (int32_t column = 0; column < columns; ++column) {
            setCellText(dataIndex, column, u"");
            setCellValue(dataIndex, column, -1);
        }
    }
    for (int32_t i = 0; i < visibleRows; ++i) refreshRow(i);
}
