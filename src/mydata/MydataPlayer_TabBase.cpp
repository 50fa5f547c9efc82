/*
 * Supplies the fixed tables that the player screen's tabs hand to the row-editing base class: how
 * each kind of row looks, which layers frame the screen, and where the cursor goes. The small
 * functions at the top turn a row's value into the image number of its panel. The tabs reach the
 * cursor tables through mydataPlayerCursorTable while their own specs are being initialised.
 */
#include "mydata/MydataPlayer_TabBase.h"

#include "menu/CursorTable.h"
#include "mydata/MydataPlayerTask.h"

namespace MydataPlayerTab {

namespace {

int32_t backgroundFocused(int32_t value) { return value - 42; }
// The regions share their panel with other images and start at 183, so slots 0-182 use 183-365.
int32_t regionFocused(int32_t value) { return value + 183; }
int32_t ruleFocused(int32_t value) { return value - 3; }
int32_t charaFocused(int32_t value) { return value - 24; }
int32_t iconFocused(int32_t value) { return value; }
// One panel serves on/off rows and the music row, whose values must not collide. Values 0 and 1
// become 2 and 3, while music values 4-51 become 52-99, so random (50) is image 98 and off (51) is
// image 99.
int32_t shortFocused(int32_t value)
{
    if (value == 0 || value == 1) return value + 2;
    if (value >= 4 && value <= 51) return value + 48;
    return value;
}
int32_t skinFocused(int32_t value) { return value + 16; }

// The first two numbers are the neighbours up and down. Up from row 0 gives 4, one past the OK
// entry at index 3, and so names no entry of the table.
constexpr CursorTableEntry kEntries3[] = {
    {"none", 4, 1, -1, -1, 0, 1, 0, 0, 0}, {"none", 0, 2, -1, -1, 1, 1, 0, 0, 0},
    {"none", 1, 3, -1, -1, 1, 1, 0, 0, 0}, {"none", 2, -1, -1, -1, 1, 0, 0, 0, 0},
};
constexpr CursorTableEntry kEntries4[] = {
    {"none", 5, 1, -1, -1, 0, 1, 0, 0, 0}, {"none", 0, 2, -1, -1, 1, 1, 0, 0, 0},
    {"none", 1, 3, -1, -1, 1, 1, 0, 0, 0}, {"none", 2, 4, -1, -1, 1, 1, 0, 0, 0},
    {"none", 3, -1, -1, -1, 1, 0, 0, 0, 0},
};
constexpr CursorTable kTable3 = {kEntries3, 4};
constexpr CursorTable kTable4 = {kEntries4, 5};

} // namespace

// Indexed by RowKind, so the entries must stay in the order of that enum.
const MydataRowKind MydataPlayer_TabBase::kRowKinds[7] = {
    {"long_panel_bg", "long_panel", "long_panel_txt", "base_pink_panel", "pos_arrow_%s_deco%d", backgroundFocused},
    {"long_panel_location", "long_panel", "long_panel_txt", "base_pink_panel", "pos_arrow_%s_chara%d", regionFocused},
    {"long_panel_rule", "long_panel", "long_panel_txt", "base_pink_panel", "pos_arrow_%s_chara%d", ruleFocused},
    {"long_panel_chara", "long_panel", "long_panel_txt", "base_pink_panel", "pos_arrow_%s_chara%d", charaFocused},
    {"long_panel_icon", "long_panel", "sysfont", "base_pink_panel_icon", "pos_arrow_%s_icon%d", iconFocused},
    {"short_panel_cmn", "short_panel", "short_panel_txt", "base_pink_panel", "pos_arrow_%s_deco%d", shortFocused},
    {"short_panel_nubi", "short_panel", "short_panel_txt", "base_pink_panel", "pos_arrow_%s_deco%d", skinFocused},
};

const char* const MydataPlayer_TabBase::kFrameLayers[6] = {"setteing_panel", "playertop_panel", "message_window",
                                                            "index_player",   "ok_panel",        "playericon_thumbnail"};

MydataPlayer_TabBase::MydataPlayer_TabBase(MydataPlayerTask* owner_, const MydataRowTabSpec* spec_)
    : MydataRowTab(owner_, spec_)
{
}

// The cast holds because the constructor accepts nothing but a MydataPlayerTask as owner.
MydataPlayerTask* MydataPlayer_TabBase::playerScreen() const { return static_cast<MydataPlayerTask*>(owner); }

// Returns the address of a constant table, which makes it usable from the static initialisers of
// other source files in whatever order they run. Any count but 4 gets the three-row table.
const CursorTable* mydataPlayerCursorTable(int32_t rows) { return rows == 4 ? &kTable4 : &kTable3; }

} // namespace MydataPlayerTab
