#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/SystemTextControl.h"

class InternetListDelegater;
class MessageManager;
class TaskBase;

// The scrolling list of the online screens: a fixed number of row panels (at most 20) laid
// out in a UI layout, showing a window onto a longer list of items. It keeps a cursor row,
// scrolls at the window's edges, plays a press before it reports a decision, lets its rows
// appear and leave one after another, and places per-row texts. The owning screen binds the
// row layers, gives the item count, updates it once a frame and fills the rows through the
// virtual operations that its subclasses override; the list tells the owner of cursor moves
// and decisions through an InternetListDelegater.
class InternetListObject {
public:
    static constexpr int kMaxRows = 20;
    static constexpr int kColumns = 4;
    // Texts are placed on the first ten rows only; no list of ours shows more rows than that.
    static constexpr int kPlacedRows = 10;

    // What runs once the pending row's layer has finished its animation.
    enum PendingAction : int32_t { kActionNone = -1, kActionRefill = 0, kActionEndCursor = 1, kActionDecide = 2 };
    // Directions of moveCursor.
    enum Direction : int32_t { kStay = 0, kClear = 1, kUp = 2, kDown = 3 };
    // Row types of rowType, shown as panel patterns.
    enum RowType : int32_t { kRowPlain = 0, kRowCursor = 1, kRowFlagged = 2 };

    // A list of `rows` panels (more than kMaxRows are clamped) and as many items; the rows
    // play their in animations one after another from the first update.
    InternetListObject(TaskBase* owner, int32_t rows);
    // Releases the row layers and anchors; the cell message boxes are tasks under the owner
    // and end with it.
    virtual ~InternetListObject();
    InternetListObject(const InternetListObject&) = delete;
    InternetListObject& operator=(const InternetListObject&) = delete;

    // The per-frame step: row texts, the staggered in or out animations, the refresh rows and
    // the pending action.
    virtual void update();
    // Show the pattern of a row type (0-3; others as 0) on the casts "list_panel0" and
    // "list_panel1" of a row layer.
    virtual void setRowPanelPattern(const Flitmark::LayerHandle& rowLayer, int32_t type);
    // Draw a visible row's item (subclasses).
    virtual void refreshRow(int32_t row);
    // Whether an item takes the flagged row type (subclasses).
    virtual bool isRowFlagged(int32_t dataIndex);
    // Store an item's text or value of a column (subclasses).
    virtual void setCellText(int32_t dataIndex, int32_t column, const char16_t* text);
    virtual void setCellValue(int32_t dataIndex, int32_t column, int32_t value);
    virtual int32_t columnCount();
    // Drop a layer reference and clear the handle.
    virtual void releaseRowCast(Flitmark::LayerHandle& handle);
    // Empty a cell: columns 1-3 their message box, column 0 or less the row's text control.
    virtual void clearCell(int32_t row, int32_t column);
    // Make the message box of a cell (columns 0-3) with a font and, when named, a text table;
    // a negative column shows the row's text control and its text again.
    virtual void setRowText(int32_t row, int32_t column, const char* fontName, const char* textTableName);
    // Put message (a, b) of a cell's table at a cast of the row layer (columns 1-3).
    virtual void placeCellMessage(int32_t a, int32_t b, int32_t row, int32_t column, const char* castName);
    // Put a literal at a cast of the row layer: column 0 or less through the row's text
    // control, columns 1-3 through the cell's message box. The text must live while shown.
    virtual void placeCellString(const char16_t* text, int32_t row, int32_t column, const char* castName);
    virtual int32_t topDataIndex();
    // 1 for the cursor row, else 2 for a flagged item, else 0.
    virtual int32_t rowType(int32_t dataIndex, bool isCursorRow);
    // Told when the item count becomes or stops being 0.
    virtual void onEmptyChanged(bool empty);

    // Keep the handles of a visible row (consumed: the caller's are released), move anchor A
    // onto anchor B and refresh the row. Refused for a row outside the visible rows or the
    // items.
    void bindRow(int32_t row, Flitmark::LayerHandle& rowLayer, Flitmark::CastHandle& anchorA,
                 Flitmark::CastHandle& anchorB);
    // A new item count (negative as 0): back to the top, cursor on the first row (none when
    // empty), shown without animation.
    void setItemCount(int32_t count);
    // Put the cursor on a visible row (-1 none; past the last item it is clamped to it).
    void setCursor(int32_t row, bool animate);
    // Move the cursor: true for a move inside the window (animated) or a refused move; false
    // when the move scrolled the window (rows refilled, no animation) or cleared the cursor.
    bool moveCursor(int32_t direction);
    // Press the cursor row; refused while an action is pending or there is no item there.
    bool pressCursor();
    // Let the rows leave (false) or appear again (true) one after another.
    void playInOut(bool in);
    // The panel patterns of every visible row.
    void refreshRows();
    // Blank the cells (columns below columnCount) of the rows past the last item and refresh
    // every visible row.
    void fillVisibleRows();

    // Whether a visible row shows an item.
    bool rowHasItem(int32_t row) const { return row >= 0 && row < visibleRows && scroll + row < itemCount; }

    InternetListDelegater* delegate = nullptr;
    TaskBase* ownerTask = nullptr;
    bool decideNotification = false;
    bool cursorShownWhileInactive = false;
    bool lastInOutDirection = false;
    uint8_t textPlacementOption = 0;
    int32_t emptyRowVariant = 2;  // 0-4: the animation names of rows without an item
    MessageManager* cellMessages[kMaxRows][kColumns] = {};
    float cellOffsets[kMaxRows][kColumns][2];
    SystemTextControl rowTexts[kMaxRows];
    int32_t refreshRowA = -1;
    int32_t refreshRowB = -1;
    int32_t pendingRow = 0;
    int32_t pendingAction = kActionNone;
    bool active = true;
    bool animating = false;
    int32_t cursor = 0;
    int32_t scroll = 0;
    int32_t inOutProgress = 0;  // next row to start; -2 done
    int32_t itemCount = 0;
    int32_t visibleRows = 0;
    int32_t panelPatterns[5] = {0, 1, 2, 3, 4};
    Flitmark::LayerHandle rowLayers[kMaxRows];
    Flitmark::CastHandle anchorsA[kMaxRows];
    Flitmark::CastHandle anchorsB[kMaxRows];
    uint8_t stallCounter = 0;

private:
    // Whether row `row` plays the "on" variant of its in and out names.
    bool rowIsOn(int32_t row) const;
    // The in (or out) step of the staggered animation, once a frame while it runs.
    void stepInOut();
    // The cell offset of a cast, measured once per cell.
    const float* cellOffset(int32_t row, int32_t column, const Flitmark::CastHandle& cast);
};
