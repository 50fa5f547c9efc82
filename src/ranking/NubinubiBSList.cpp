/*
 * Keeps what the visible rows of a replay list show and draws it onto their layers. The owner
 * fills a row through setCellText and setCellValue, which only store, then calls refreshRow to put
 * the stored cell on screen. Row indices count from the top of the window; isRowFlagged alone
 * takes a list index and subtracts scroll. Row layers come from the base class, while the badges
 * are separate layers held here until destruction.
 */
#include "ranking/NubinubiBSList.h"

#include <utility>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "menu/PopupLayer.h"
#include "platform/TextUtil.h"

namespace {

constexpr const char* kRankDigitCasts[4] = {"rank_num1", "rank_num10", "rank_num100", "rank_num1000"};

void showListCast(const Flitmark::CastHandle& cast, bool shown)
{
    if (cast) cast->setHidden(shown ? 0u : 1u);
}

} // namespace

NubinubiBSList::NubinubiBSList(TaskBase* owner) : InternetListObject(owner, kRows)
{
    // Plain rows show pattern 1, the cursor row pattern 0 and the player's own replays 2.
    panelPatterns[kRowPlain] = 1;
    panelPatterns[kRowCursor] = 0;
    panelPatterns[kRowFlagged] = 2;
}

NubinubiBSList::~NubinubiBSList()
{
    for (Flitmark::LayerHandle& badge : badges) badge.release();
}

void NubinubiBSList::setCellText(int32_t row, int32_t column, const char16_t* text)
{
    if (row < 0 || row >= kCells || column != 0) return;
    copyNameEllipsis(text, cells[row].name);
}

void NubinubiBSList::setCellValue(int32_t row, int32_t column, int32_t value)
{
    if (row < 0 || row >= kCells) return;
    Cell& cell = cells[row];
    switch (column) {
    case kColumnNumber:
        // Clamped to 0..9999 because showRankNumber has four digit casts. Zero or less also clears
        // the row's text in column 1.
        cell.number = value < 0 ? 0 : value > kMaxNumber ? kMaxNumber : value;
        if (value <= 0) clearCell(row, 1);
        break;
    case kColumnOwn: cell.own = value > 0 ? 1 : 0; break;
    case kColumnNew: cell.isNew = value > 0 ? 1 : 0; break;
    case kColumnTitle: cell.titleKind = static_cast<uint8_t>(value); break;
    default: break;
    }
}

bool NubinubiBSList::isRowFlagged(int32_t dataIndex)
{
    if (dataIndex < 0 || dataIndex >= itemCount) return false;
    // With scroll at 5, list index 7 is cell 2; an index scrolled out of the window is not
    // flagged.
    const int32_t row = dataIndex - scroll;
    return row >= 0 && row < kCells && cells[row].own != 0;
}

void NubinubiBSList::bindBadge(int32_t row, bool keep, Flitmark::LayerHandle& handle)
{
    if (!keep && row >= 0 && row < kRows) badges[row] = handle;
    // Released even when the row is refused or its old badge is kept, so the caller must not use
    // the handle afterwards.
    handle.release();
}

void NubinubiBSList::showRankNumber(int32_t row, int32_t value)
{
    if (row < 0 || row >= kRows || !rowLayers[row]) return;
    int32_t rest = value < 0 ? 0 : value;
    for (const char* name : kRankDigitCasts) {
        Flitmark::CastHandle cast = rowLayers[row]->findCast(name);
        // Digits come off from the ones up: 40 shows 0, then 4, and hides the last two casts. A
        // zero inside a number stays visible because the rest is still above 0.
        if (rest != 0) {
            popupSetImageCell(cast, rest % 10);
            showListCast(cast, true);
            rest /= 10;
        } else {
            showListCast(cast, false);
        }
    }
}

void NubinubiBSList::refreshRow(int32_t row)
{
    if (row < 0 || row >= kRows) return;
    const Cell& cell = cells[row];
    const Flitmark::LayerHandle& layer = rowLayers[row];
    if (const Flitmark::LayerHandle& badge = badges[row]) {
        badge->setHidden(!cell.isNew);
        if (cell.isNew && layer) {
            // The badge is not part of the row layer, so it is moved onto the row's anchor on each
            // refresh.
            float position[2];
            popupCastWorldPosition(layer->findCast("pos_new_list"), position);
            flitSetCastTransform(badge->findCast("new_offset"), position, nullptr);
        }
    }
    if (!layer) return;
    Flitmark::CastHandle title = layer->findCast("list_katagaki");
    switch (cell.titleKind) {
    case kTitleRank:
    case kTitleFixed:
        popupSetImageCell(title, cell.titleKind == kTitleRank ? 0 : 1);
        showListCast(title, true);
        break;
    case kTitleNew:
        popupSetImageCell(title, 2);
        showListCast(title, cell.isNew != 0);
        break;
    case kTitleNone:
        popupSetImageCell(title, 0);
        showListCast(title, false);
        break;
    default:
        // A row past the list shows nothing: no title, no name, and no rank left over from
        // the list shown before.
        showListCast(title, false);
        clearCell(row, 0);
        showRankNumber(row, 0);
        return;
    }
    placeCellString(cell.name, row, 0, "list_sysfont0");
    showRankNumber(row, cell.titleKind == kTitleRank ? cell.number : 0);
}
