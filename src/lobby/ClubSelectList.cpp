/*
 * Holds twenty room records and shows a window of five, visible row v standing for record scroll +
 * v. Values reach the records by data index through the cell setters, which draw nothing
 * themselves; refreshRow later copies a record to its row's images and texts. The setters and row
 * queries look records up through record(), whose null answer keeps a bad index out of the array.
 * The empty-list message is decided while row 0 is refreshed, so a change of itemCount or loaded
 * shows there only after such a refresh.
 */
#include "lobby/ClubSelectList.h"

#include <cstdio>

#include "graphic/Flitmark/Layer.h"
#include "graphic/MessageManager.h"
#include "graphic/TextWriter.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "runtime/SystemTextTable.h"

namespace {

// The names the records hold until a room source fills them: one kana letter three times
// (the first record spells its name in letters).
constexpr const char16_t* kPlaceholderNames[ClubSelectList::kRecords] = {
    u"abc",    u"いいい", u"ううう", u"えええ", u"おおお", u"かかか", u"ききき",
    u"くくく", u"けけけ", u"こここ", u"さささ", u"ししし", u"すすす", u"せせせ",
    u"そそそ", u"たたた", u"ちちち", u"つつつ", u"ててて", u"ととと"};

// The last unit of a text field is kept for the terminator.
constexpr int32_t kKeptUnits = ClubRoomRow::kTextUnits - 1;
constexpr uint8_t kTextDrawLayer = 20;
constexpr int32_t kEmptyAnchor = 1;

// Copy at most kKeptUnits units of `text` and terminate; the rest of the field is zero.
void copyText(char16_t (&field)[ClubRoomRow::kTextUnits], const char16_t* text)
{
    // A null text falls straight through to the zero fill and empties the field. A text of 25
    // units stops at n = 19, so field[19] is still zeroed.
    int32_t n = 0;
    for (; text && n < kKeptUnits && text[n]; ++n) field[n] = text[n];
    for (; n < ClubRoomRow::kTextUnits; ++n) field[n] = 0;
}

} // namespace

ClubSelectList::ClubSelectList(TaskBase* owner) : InternetListObject(owner, kVisibleRows)
{
    // Selects "loop_no_date" for the rows past the items in reapplyRowAnimations.
    emptyRowVariant = 3;
    for (int32_t i = 0; i < kRecords; ++i) {
        copyText(rows[i].name, kPlaceholderNames[i]);
        copyText(rows[i].text2, kPlaceholderNames[i]);
        copyText(rows[i].text3, kPlaceholderNames[i]);
    }
    for (int32_t slot = 0; slot < kTextSlots; ++slot)
        for (int32_t column = 0; column < kTextColumns; ++column) setRowText(slot, column, kRowFont, nullptr);
    emptyMessage = new MessageManager(owner, 1, 0);
    emptyMessage->setFont(kRowFont);
    emptyMessage->layer = kTextDrawLayer;
    if (TextWriter* writer = emptyMessage->writer()) writer->layer = kTextDrawLayer;
}

ClubSelectList::~ClubSelectList() = default;

void ClubSelectList::putPlaceholderRooms(int32_t count)
{
    for (int32_t i = 0; i < count && i < kRecords; ++i) {
        // Resetting the whole record first keeps an earlier room's counts, tag and panel state
        // from staying under the placeholder name. Records from `count` on are not touched.
        rows[i] = ClubRoomRow{};
        copyText(rows[i].name, kPlaceholderNames[i]);
        copyText(rows[i].text2, kPlaceholderNames[i]);
        copyText(rows[i].text3, kPlaceholderNames[i]);
    }
}

ClubRoomRow* ClubSelectList::record(int32_t dataIndex)
{
    return dataIndex >= 0 && dataIndex < kRecords ? &rows[dataIndex] : nullptr;
}

bool ClubSelectList::isRowFlagged(int32_t dataIndex)
{
    const ClubRoomRow* row = record(dataIndex);
    return row && row->panelState == 2;
}

void ClubSelectList::setCellText(int32_t dataIndex, int32_t column, const char16_t* text)
{
    ClubRoomRow* row = record(dataIndex);
    if (!row) return;
    if (column == 0) copyText(row->name, text);
    if (column == 1) copyText(row->text2, text);
}

void ClubSelectList::setCellValue(int32_t dataIndex, int32_t kind, int32_t value)
{
    ClubRoomRow* row = record(dataIndex);
    if (!row) return;
    const bool none = value < 0;
    // Both counts are single bytes in which 255 means not known, so a real count has to stay below
    // that. A value of -1 stores 255, which refreshRow then shows as an empty member text.
    const auto count = [&] { return none ? ClubRoomRow::kNone : static_cast<uint8_t>(value); };
    const uint32_t word = none ? 0u : static_cast<uint32_t>(value);
    switch (kind) {
    case kTagImage: row->tagImage = word; break;
    case kMembers: row->members = count(); break;
    case kCapacity: row->capacity = count(); break;
    case kLatency: row->latency = word; break;
    case kLatencyFilter: row->latencyFilter = static_cast<uint8_t>(word); break;
    case kDistanceClass: row->distanceClass = word; break;
    default: break;
    }
}

int32_t ClubSelectList::rowType(int32_t dataIndex, bool isCursorRow)
{
    if (isCursorRow) return kRowCursor;
    const ClubRoomRow* row = record(dataIndex);
    return row && row->panelState <= 4 ? row->panelState : 0;
}

void ClubSelectList::refreshRow(int32_t v)
{
    // This comes before the bounds test because the message must also be cleared when row 0 has no
    // layer; updateEmptyMessage checks that layer itself.
    if (v == 0) updateEmptyMessage();
    if (v < 0 || v >= visibleRows || !rowLayers[v]) return;
    const Flitmark::LayerHandle& layer = rowLayers[v];
    // A row without a room shows no name, whatever its record still holds: the records past
    // the rooms keep their placeholders until the rows are filled, and the rows are drawn on
    // every frame of their slide-in, before that.
    ClubRoomRow* row = rowHasItem(v) ? record(scroll + v) : nullptr;
    // Only the two texts are blanked here; the tag and icon cells keep what they last showed.
    if (!row) {
        placeCellString(u"", v, 0, "list_sysfont0");
        placeCellString(u"", v, 1, "list_sysfont1");
        return;
    }
    popupSetImageCell(layer->findCast("roomtag_txt"), static_cast<int>(row->tagImage));
    popupSetImageCell(layer->findCast("near_icon"), row->distanceClass < 2 ? 1 : 0);
    popupSetImageCell(layer->findCast("latencyfilter_icon"), row->latencyFilter ? 1 : 0);
    placeCellString(row->name, v, 0, "list_sysfont0");
    // Both numbers must be a single digit, which also shuts out the not-known 255. With 2 members
    // and a capacity of 8 the text is "2/8": three units are copied and the other five zeroed.
    if (row->capacity >= 1 && row->capacity <= 9 && row->members < 10) {
        char text[ClubRoomRow::kMemberUnits];
        std::snprintf(text, sizeof text, "%u/%u", unsigned(row->members), unsigned(row->capacity));
        int32_t n = 0;
        for (; text[n]; ++n) row->memberText[n] = static_cast<char16_t>(text[n]);
        for (; n < ClubRoomRow::kMemberUnits; ++n) row->memberText[n] = 0;
    } else {
        for (char16_t& unit : row->memberText) unit = 0;
    }
    placeCellString(row->memberText, v, 1, "list_sysfont1");
}

void ClubSelectList::updateEmptyMessage()
{
    // Cleared first, so the early return below leaves the message reported as hidden.
    emptyShown = false;
    if (!emptyMessage) return;
    if (itemCount != 0 || !loaded || !rowLayers[0]) {
        emptyMessage->setMessageText(nullptr, nullptr);
        if (TextWriter* writer = emptyMessage->writer()) writer->reset();
        return;
    }
    Flitmark::CastHandle cast = rowLayers[0]->findCast("list_sysfont2");
    // The offset is measured once and then reused; while the cast is not found the flag stays
    // false and a later call tries again. The measure gets its own copy of the handle because
    // `cast` is needed again for the text.
    if (!emptyOffsetTaken && cast) {
        float offset[2] = {};
        Flitmark::CastHandle measured = cast;
        menuCastAnchorOffset(offset, measured, kEmptyAnchor);
        // The fraction is dropped, so 12.75 is kept as 12.
        emptyMessageOffset[0] = static_cast<int32_t>(offset[0]);
        emptyMessageOffset[1] = static_cast<int32_t>(offset[1]);
        emptyOffsetTaken = true;
    }
    const float offset[2] = {float(emptyMessageOffset[0]), float(emptyMessageOffset[1])};
    const char16_t* text = systemTextWide(kEmptyMessageText);
    menuTextPutString(emptyMessage, cast, textPlacementOption, text ? text : u"", offset);
    // If the system text is missing, an empty string is drawn and the message counts as not shown.
    emptyShown = text != nullptr;
}

void ClubSelectList::redrawRows() { fillVisibleRows(); }

void ClubSelectList::clearRowTexts()
{
    for (int32_t v = 0; v < visibleRows; ++v) {
        placeCellString(u"", v, 0, "list_sysfont0");
        placeCellString(u"", v, 1, "list_sysfont1");
    }
}

void ClubSelectList::setScrollForCount(int32_t newScroll, int32_t count)
{
    // A scroll position only fits the list length it was taken from: one saved with 12 rooms is
    // dropped when the list now holds 7. `newScroll` itself is not range-checked, so the caller
    // must pass a valid one.
    if (count == itemCount) scroll = newScroll;
}

void ClubSelectList::reapplyRowAnimations()
{
    static constexpr const char* kEmptyLoops[] = {"loop_on", "loop_off", "loop_no_replay", "loop_no_date",
                                                  "loop_no_date"};
    // A variant outside 0-4 falls back to 2, "loop_no_replay".
    const int32_t variant = emptyRowVariant >= 0 && emptyRowVariant <= 4 ? emptyRowVariant : 2;
    for (int32_t v = 0; v < visibleRows; ++v) {
        const Flitmark::LayerHandle& layer = rowLayers[v];
        const char* name = "loop_off";
        // The current animation must be read before popupPlay replaces it. A lit row plays "off"
        // instead of jumping to its loop, unless it lies past the items, where the empty loop
        // wins.
        if (popupIsCurrent(layer, "on") || popupIsCurrent(layer, "press")) {
            refreshRowB = v;
            name = "off";
        }
        // The visible row index against the item count, as the list has always compared.
        if (v >= itemCount) name = kEmptyLoops[variant];
        popupPlay(layer, name);
        // The panel follows the record at scroll + v, while the empty-row test above uses v alone.
        setRowPanelPattern(layer, isRowFlagged(scroll + v) ? kRowFlagged : kRowPlain);
    }
}
