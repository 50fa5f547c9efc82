#pragma once

// The broadcast station's eight-row replay list: per visible row a cell with the poster's
// name, a rank number, the own-replay and new marks and the kind of row title, drawn on the
// row layer (title picture, rank digits, name, "new" badge). Cells are indexed by visible row;
// anything at or past row 10 is ignored.

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/InternetListObject.h"

class NubinubiBSList : public InternetListObject {
public:
    static constexpr int32_t kRows = 8;
    static constexpr int32_t kCells = 10;
    static constexpr int32_t kNameUnits = 18;
    static constexpr int32_t kMaxNumber = 9999;
    // Cell columns of setCellValue.
    enum Column : int32_t { kColumnNumber = 0, kColumnOwn = 1, kColumnNew = 2, kColumnTitle = 3 };
    // Row titles: 0 the rank, 1 and 3 a fixed title, 2 the "new" title, 4 an empty row.
    enum TitleKind : uint8_t { kTitleRank = 0, kTitleFixed = 1, kTitleNew = 2, kTitleNone = 3, kTitleEmpty = 4 };

    struct Cell {
        char16_t name[kNameUnits] = {};
        int32_t number = 0;
        uint8_t own = 0;
        uint8_t isNew = 0;
        uint8_t titleKind = kTitleEmpty;
    };

    explicit NubinubiBSList(TaskBase* owner);
    ~NubinubiBSList() override;

    // Draw a row: its badge, title picture, name and rank digits.
    void refreshRow(int32_t row) override;
    // Whether the entry on screen is the player's own replay.
    bool isRowFlagged(int32_t dataIndex) override;
    // Column 0 only: the name, cut with an ellipsis past 16 characters (null: empty).
    void setCellText(int32_t row, int32_t column, const char16_t* text) override;
    void setCellValue(int32_t row, int32_t column, int32_t value) override;
    // The row's badge layer (kept unless `keep`); the caller's handle is consumed.
    void bindBadge(int32_t row, bool keep, Flitmark::LayerHandle& handle);
    // The rank digits from the ones up; 0 hides all four.
    void showRankNumber(int32_t row, int32_t value);

    Cell cells[kCells];
    Flitmark::LayerHandle badges[kRows];
};
