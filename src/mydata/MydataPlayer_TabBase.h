#pragma once

#include "mydata/MydataRowTab.h"

class MydataPlayerTask;

namespace MydataPlayerTab {

// A tab of the player screen: the row-editing tab with the player screen's row kinds, frame
// layers and cursor tables (one position per row, OK after them, up from the first row
// leaves the rows).
class MydataPlayer_TabBase : public MydataRowTab {
public:
    // Row kinds: 0 background, 1 home region, 2 rule, 3 character (long panels showing a
    // picture), 4 icon part (a long panel showing a name), 5 a short panel (on/off, music),
    // 6 a piece skin.
    enum RowKind : int32_t {
        kBackgroundRow = 0, kRegionRow = 1, kRuleRow = 2, kCharaRow = 3, kIconRow = 4, kShortRow = 5, kSkinRow = 6
    };
    static const MydataRowKind kRowKinds[7];
    static constexpr int32_t kMaxRows = 4;
    // The layers that come in and go out with the screen, whatever the tab.
    static const char* const kFrameLayers[6];

    MydataPlayer_TabBase(MydataPlayerTask* owner, const MydataRowTabSpec* spec);

    MydataPlayerTask* playerScreen() const;
};

// The cursor table of a tab with `rows` value rows: rows, then OK; up from row 0 goes one
// past OK.
const CursorTable* mydataPlayerCursorTable(int32_t rows);

} // namespace MydataPlayerTab
