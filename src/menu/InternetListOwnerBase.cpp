/*
 * Turns list events into cursor moves, presses and their sounds, and shows a room's packed rule
 * values in nine panel slots. For rules, showRuleTexts decodes the block into the filter's records
 * and moves each shared rule row to the entry its value falls in. buildInfoPanel then matches
 * slots to listed rows and sets their name images, and fillInfoPanel writes the decoded values.
 * That order matters, because each step reads what the one before left in the filter, the shared
 * rows and shownRuleCount.
 */
#include "menu/InternetListOwnerBase.h"

#include <new>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/InternetListFilterBlock.h"
#include "menu/InternetListObject.h"
#include "menu/PopupLayer.h"
#include "menu/RoomRuleTable.h"
#include "platform/ByteReader.h"
#include "runtime/PlayerTable.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr int32_t kSoundDecide = 72;
constexpr int32_t kSoundCursor = 75;
constexpr int32_t kBlaze = 1;

// Per form: the layer, its placement cast and the cast that names the rule.
constexpr const char* kFormLayers[InfoRuleSlot::kForms] = {"info_panel_num0", "info_panel_num00",
                                                           "info_panel_num000", "info_panel_txt"};
constexpr const char* kFormPlacements[InfoRuleSlot::kForms] = {"null_rule_panel0", "null_rule_panel00",
                                                               "null_rule_panel000", "null_rule_panel"};
constexpr const char* kFormRuleNames[InfoRuleSlot::kForms] = {"rule_txt0a", "rule_txt00a", "rule_txt000a",
                                                              "rule_txt0"};
constexpr const char* kPositionCasts[2][InternetListOwnerBase::kInfoSlots] = {
    {"pos_info_nubi2_0", "pos_info_nubi2_1", "pos_info_nubi2_2", "pos_info_nubi2_3", "pos_info_nubi2_4",
     "pos_info_nubi2_5", "pos_info_nubi2_6", "pos_info_nubi2_7", "pos_info_nubi2_8"},
    {"pos_info_blaze_0", "pos_info_blaze_1", "pos_info_blaze_2", "pos_info_blaze_3", "pos_info_blaze_4",
     "pos_info_blaze_5", "pos_info_blaze_6", "pos_info_blaze_7", "pos_info_blaze_8"},
};

// Where each rule row's value sits in a room's rule block, per family: a byte offset, and
// whether the value is 16 bits (little-endian). Classic has no row 8.
struct BlockField {
    int8_t offset;  // -1: no value (0)
    bool wide;
};
// The offsets are absolute within the twelve-byte block. A wide field takes its byte and the next,
// so {10, true} uses bytes 10 and 11, the last two.
constexpr BlockField kBlockFields[2][kRoomRuleMaxRows] = {
    {{5, false}, {4, false}, {0, false}, {1, false}, {6, true}, {2, false}, {8, true}, {3, false}, {-1, false}},
    {{6, false}, {5, false}, {0, false}, {1, false}, {3, false}, {4, false}, {8, true}, {2, false}, {10, true}},
};

// A walk along an entry chain takes at most this many steps: the table has 15 entries, so a
// longer walk is a loop.
constexpr int kMaxChainSteps = kRoomRuleEntries;

bool validEntry(int32_t index) { return index >= 0 && index < kRoomRuleEntries; }

// Every family but 1 becomes 0, so the result can index the two-row tables here without a further
// check.
int32_t normalFamily(int32_t family) { return family == kBlaze ? kBlaze : 0; }

} // namespace

InternetListOwnerBase::InternetListOwnerBase(TaskBase* parent) : CommonPopupOwnerMenuTask(parent)
{
    // A failed allocation leaves filter null, and showRuleTexts then returns without showing
    // anything.
    filter = new (std::nothrow) InternetListFilterBlock();
    if (filter) {
        filter->name[0] = u'-';
        filter->value5 = 5;
        const uint32_t profile = playerTable.entries[0].game.profileFlags2;
        // Three adjacent 8-bit fields: bits 7 to 14, 15 to 22 and 23 to 30.
        filter->profileParts[0] = static_cast<int32_t>((profile >> 7) & 0xFF);
        filter->profileParts[1] = static_cast<int32_t>((profile >> 15) & 0xFF);
        filter->profileParts[2] = static_cast<int32_t>((profile >> 23) & 0xFF);
    }
}

InternetListOwnerBase::~InternetListOwnerBase()
{
    // The list and the cache are made by the subclass and may still be null, which delete accepts.
    delete layerCache;
    layerCache = nullptr;
    delete list;
    list = nullptr;
    delete filter;
    filter = nullptr;
    for (InfoRuleSlot& slot : infoSlots) slot.release();
}

void InternetListOwnerBase::onSceneDraw(FlitmarkScenePlayer* player)
{
    CommonPopupOwnerMenuTask::onSceneDraw(player);
    for (InfoRuleSlot& slot : infoSlots)
        if (slot.visible) slot.takeStrengthOfPosition();
}

void InternetListOwnerBase::applyFilter(uint8_t*) {}
bool InternetListOwnerBase::canAcceptListEvent() { return true; }
bool InternetListOwnerBase::canAcceptRow(int32_t) { return true; }
void InternetListOwnerBase::onExtraButton(int32_t) {}
void InternetListOwnerBase::buildSettingPanel() {}

void InternetListOwnerBase::onListEvent(int32_t row, int32_t event)
{
    if (!canAcceptListEvent() || !list) return;
    // Handled before canAcceptRow, so that hook is not asked about the buttons below the rows.
    // With 10 visible rows, row 12 becomes button index 2.
    if (event == kEventDecide && row >= list->visibleRows) {
        onExtraButton(row - list->visibleRows);
        return;
    }
    if (!canAcceptRow(row) || event <= 0) return;
    if (event == kEventCursorOver || event == kEventPointerOver) {
        // Only a row that shows an item can take the cursor: the row index alone against the
        // item count would let a scrolled list put it on an empty row.
        if (row == list->cursor || list->itemCount == 0 || !list->rowHasItem(row)) return;
        // The cursor is set first because kStay moves to the row the cursor already names. The row
        // left behind still gets its "off" animation, since setCursor finds it by the animation
        // its layer is playing, not by the old cursor. As the row shows an item, the move neither
        // scrolls nor is refused.
        list->cursor = row;
        if (list->moveCursor(InternetListObject::kStay)) {
            if (event == kEventPointerOver) pointerMoved = true;
            soundPlaySe(kSoundCursor);
        }
        return;
    }
    // pressCursor comes last in the chain because it has effects: it starts the press animation
    // and sets the pending decision. The sound plays only when the press was taken, so a repeat
    // during a pending action is silent.
    if (event == kEventDecide && decideEnabled && row == list->cursor && list->pressCursor()) soundPlaySe(kSoundDecide);
}

void InternetListOwnerBase::showRuleTexts(const uint8_t* ruleBlock, int32_t family, bool defaultRules)
{
    if (!filter) return;
    const int32_t f = normalFamily(family);
    // The panel is laid out for the family whose values it shows.
    filter->ruleFamily = f;
    roomRuleSetupRows(f, !defaultRules);
    const uint8_t zeros[kRuleBlockBytes] = {};
    const int32_t rows = f == kBlaze ? 9 : 8;
    for (int32_t i = 0; i < rows && i < roomRuleRowCount && i < InternetListFilterBlock::kRecords; ++i) {
        const BlockField& field = kBlockFields[f][i];
        // A new reader for each row makes every seek count from the start of the block. Bytes 0x2C
        // 0x01 in a wide field give 300.
        ByteReader reader(ruleBlock ? ruleBlock : zeros, kRuleBlockBytes);
        int32_t v = 0;
        if (field.offset >= 0 && reader.seek(static_cast<size_t>(field.offset))) v = field.wide ? reader.u16() : reader.u8();

        // The row starts on the first entry of its chain.
        RoomRuleRow& row = roomRuleRows[i];
        // An entry outside the table falls back to 0, so the lookups below stay in range.
        int32_t entry = validEntry(row.entry) ? row.entry : 0;
        for (int step = 0; step < kMaxChainSteps && validEntry(roomRuleTable[entry].previous); ++step)
            entry = roomRuleTable[entry].previous;
        row.entry = entry;
        const RoomRuleEntry* e = &roomRuleTable[entry];
        RoomRuleItem& record = filter->records[i];
        record = {e->minimum, e->minimum, e->maximum, e->step};
        // The value counts on through the chain's later entries (a server value may be up to
        // 0xFFFF: the walk is bounded and stops at an index outside the table).
        for (int step = 0; step < kMaxChainSteps && v > e->maximum - e->minimum && validEntry(e->next); ++step) {
            // An entry covers maximum - minimum + 1 values. With ranges 1 to 5 and then 10 to 20,
            // a packed 7 exceeds 4, drops by 5 to 2, and ends as 12 in the second entry.
            v -= e->maximum - e->minimum + 1;
            row.entry = e->next;
            e = &roomRuleTable[row.entry];
            record = {e->minimum, e->minimum, e->maximum, 1};
        }
        // If the chain ends before the value is used up, the maximum of the last entry reached is
        // shown.
        record.value = v <= e->maximum - e->minimum ? e->minimum + v : e->maximum;
    }
    // Runs after the loop because buildInfoPanel picks each name image from the entry the loop
    // left in the row.
    hideRuleTexts();
    buildInfoPanel(f);
    fillInfoPanel(filter);
}

void InternetListOwnerBase::hideRuleTexts()
{
    for (InfoRuleSlot& slot : infoSlots) slot.hideAll();
}

void InternetListOwnerBase::collectInfoSlots()
{
    // Without a cache the collected flag stays false, so the next buildInfoPanel tries again.
    if (!layerCache) return;
    for (int32_t s = 0; s < kInfoSlots; ++s)
        for (int f = 0; f < InfoRuleSlot::kForms; ++f) {
            InfoRuleSlot& slot = infoSlots[s];
            slot.formLayers[f] = layerCache->getLayer(kFormLayers[f], s);
            slot.formCasts[f] = slot.formLayers[f] ? slot.formLayers[f]->findCast(kFormPlacements[f])
                                                   : Flitmark::CastHandle();
        }
    infoSlotsCollected = true;
}

int32_t InternetListOwnerBase::listedRow(int32_t g)
{
    int32_t seen = 0;
    const int32_t count = roomRuleRowCount < kRoomRuleMaxRows ? roomRuleRowCount : kRoomRuleMaxRows;
    for (int32_t i = 0; i < count; ++i) {
        if (roomRuleRows[i].unlisted) continue;
        // Counts listed rows only. If row 1 is unlisted, g = 0 gives row 0 and g = 1 gives row 2.
        if (seen++ == g) return i;
    }
    return -1;
}

void InternetListOwnerBase::layOutSlot(int32_t g, int32_t row, const int32_t* kinds)
{
    InfoRuleSlot& slot = infoSlots[g];
    // The row test comes first so that kinds is not indexed with -1. Kind 3 selects the text form,
    // and other kinds start from the one-digit form.
    slot.textFormAllowed = row >= 0 && kinds[row] == 3;
    slot.form = slot.textFormAllowed ? InfoRuleSlot::kFormText : InfoRuleSlot::kFormOneDigit;
}

void InternetListOwnerBase::buildInfoPanel(int32_t family)
{
    if (!infoSlotsCollected) collectInfoSlots();
    const int32_t f = normalFamily(family);
    shownRuleCount = roomRuleCountRows(f, 1);
    // Keeps the count within infoSlots and the nine position casts of each family.
    if (shownRuleCount > kInfoSlots) shownRuleCount = kInfoSlots;
    const int32_t* kinds = roomRuleRowKinds();
    const Flitmark::LayerHandle panel = popupFindLayer(scenePlayer, "info_panel");
    for (int32_t g = 0; g < kInfoSlots; ++g) {
        InfoRuleSlot& slot = infoSlots[g];
        const int32_t row = g < shownRuleCount ? listedRow(g) : -1;
        // Slots beyond the listed rules are hidden here, so none stays up from an earlier family
        // that listed more.
        if (row < 0) {
            slot.visible = false;
            slot.hideAll();
            continue;
        }
        slot.positionCast = panel ? panel->findCast(kPositionCasts[f][g]) : Flitmark::CastHandle();
        layOutSlot(g, row, kinds);
        slot.hasImage = true;
        slot.setVisible(true);
        const int32_t entry = roomRuleRows[row].entry;
        const int32_t ruleId = validEntry(entry) ? roomRuleTable[entry].id : 0;
        // All four forms get the rule's image, so the name is right whichever of them is shown.
        for (int form = 0; form < InfoRuleSlot::kForms; ++form)
            if (slot.formLayers[form]) popupSetImageCell(slot.formLayers[form]->findCast(kFormRuleNames[form]), ruleId);
        slot.placeOnPosition();
    }
}

void InternetListOwnerBase::fillInfoPanel(InternetListFilterBlock* block)
{
    if (!block) return;
    applyFilter(block->filterPart);
    const int32_t* kinds = roomRuleKinds;
    for (int32_t g = 0; g < shownRuleCount && g < kInfoSlots; ++g) {
        const int32_t row = listedRow(g);
        if (row < 0) continue;
        InfoRuleSlot& slot = infoSlots[g];
        layOutSlot(g, row, kinds);
        slot.visible = true;
        slot.textShowsValue = roomRuleCustom;
        // Records are indexed by rule row, not by slot, and the two differ once a row is unlisted:
        // with row 1 unlisted, slot 1 shows record 2. A row without a record passes -1.
        slot.setValue(row < InternetListFilterBlock::kRecords ? block->records[row].value : -1);
        slot.placeOnPosition();
    }
}
