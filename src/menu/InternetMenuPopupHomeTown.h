#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/CursorTable.h"
#include "menu/PopupController.h"

class InternetFlitmarkExt;

// The home-region popup: the player picks one of nine areas and then one region of the
// area's list, with an area button and a region button (each with a left and a right arrow)
// and an OK button. Every close stores the chosen region's code in the local player's network
// data and asks the authentication object to send it and the data store to store it.
class InternetMenuPopupHomeTown : public PopupController {
public:
    enum SaveState : int32_t { kSaveBuilt = 0, kSaveOpening = 1, kSaveOpen = 2, kSaveClosing = 4,
                               kSaveStoring = 5, kSaveStored = 6 };
    // Cells of the cursor table.
    enum Cell : int32_t { kCellArea = 0, kCellRegion = 1, kCellSubmit = 2, kCellAreaRight = 3, kCellAreaLeft = 4,
                          kCellRegionRight = 5, kCellRegionLeft = 6, kCells = 7 };
    // Arrows, in field order.
    enum Arrow : int32_t { kArrowAreaRight = 0, kArrowAreaLeft = 1, kArrowRegionRight = 2, kArrowRegionLeft = 3 };
    static constexpr int kAreas = 9;
    static constexpr int32_t kEndMarker = 191;
    // The store gives up waiting for the authentication object after this many frames.
    static constexpr int32_t kAuthenticationWaitFrames = 600;

    // The popup over its layout player (owned); `table` is the creator's cursor table, copied
    // into the popup (null or a table of fewer than 7 cells: the standard one).
    InternetMenuPopupHomeTown(FlitmarkScenePlayer* player, const CursorTable* table);
    ~InternetMenuPopupHomeTown() override;

    // The standard cursor table of the popup (AREA, SUB_AREA, SUBMIT and the four arrows).
    static const CursorTable& standardCursorTable();
    // The code of a region list value: 1-47 a prefecture, 48-182 another region, 0 none.
    static int32_t homeTownRegionCode(int32_t listValue);
    // The list value at a slot of an area's region list; the end marker past its end.
    static int32_t regionListValue(int32_t area, int32_t slot);
    // The number of entries of an area's region list (0 for an area outside the table).
    static int32_t regionListLength(int32_t area);
    // The code of an area (the end marker outside the table).
    static int32_t areaCodeOf(int32_t area);

    void update() override;
    void onOpen() override;
    void onClose() override;
    void onOpened() override;
    void onClosed() override;
    void onAnimationEnd(int32_t action) override;
    bool setCursor(int32_t cursor) override;
    void onButton(int32_t kind, int32_t cursor) override;
    void idleUpdate() override;
    void onSceneDraw(FlitmarkScenePlayer* player) override;

    // Step the area or the region forward or backward; true when the choice moved.
    bool stepArea(bool forward);
    bool stepRegion(bool forward);
    // Show the arrows of the row under the cursor.
    void showArrows(int32_t cursor);
    // Show the area's and the region's images on the two buttons.
    void refreshLogos();
    // The black box shows only in area 0.
    void showBackground();
    // Put the arrow and button copies on their locators of the window.
    void placeCopies();

    // With noWrap set the selection stops at the ends of a list (the first spare flag).
    bool noWrap() const { return spareFlags[0] != 0; }
    void setNoWrap(bool stop) { spareFlags[0] = stop ? 1 : 0; }

    int32_t saveState = kSaveBuilt;
    uint8_t followWindow = 0;
    int32_t areaIndex = 0;
    int32_t areaCode = 0;
    int32_t regionSlot = 0;
    int32_t regionEntry = 0;
    Flitmark::LayerHandle arrows[4];
    Flitmark::LayerHandle buttons[3];
    InternetFlitmarkExt* copies = nullptr;  // owned
    // The popup's own cursor table: the steps rewrite neighbours and repeat flags, which must
    // not reach another popup made from the same table.
    CursorTableEntry cells[kCells];
    CursorTable ownTable = {cells, kCells};
    int32_t storeWaitFrames = 0;
    bool storeAccepted = false;

private:
    // AREA's down and SUBMIT's up neighbour follow the area: area code 0 has no region row.
    void patchNeighbours();
    // Write the chosen region's code into the local player's network data.
    void storeCodes();
    // The window layer's named cast.
    Flitmark::CastHandle windowCast(const char* name) const;
    void showTitleLogos(bool shown);
};
