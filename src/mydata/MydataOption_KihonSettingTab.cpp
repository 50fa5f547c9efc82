/*
 * Edits four on/off options held as single bits of player 0's profile word. loadValues() turns the
 * bits into row values and storeValues() turns the rows back into bits, leaving the rest of the
 * word as it was. updatePreview() watches row 0 and sends a feedback to the input device when that
 * option goes from off to on, before anything is saved.
 */
#include "mydata/MydataOption_KihonSettingTab.h"

#include "menu/CursorTable.h"
#include "runtime/Input.h"
#include "runtime/PlayerTable.h"

namespace MydataOptionTab {

namespace {

uint32_t& kihonProfileWord() { return playerTable.entries[0].game.profileFlags; }

constexpr MydataRow kTemplatesKihon[MydataOption_KihonSettingTab::kRows] = {
    {MydataOption_TabBase::kShortRow, "pos_short_panel0", 0, 1, 0},
    {MydataOption_TabBase::kShortRow, "pos_short_panel1", 0, 1, 0},
    {MydataOption_TabBase::kShortRow, "pos_short_panel2", 0, 1, 0},
    {MydataOption_TabBase::kShortRow, "pos_short_panel3", 0, 1, 0},
};
constexpr int32_t kLabelsKihon[] = {3, 1, 2, 4};
constexpr const char* kLabelPositionsKihon[] = {"pos_base_pink_panel0", "pos_base_pink_panel1", "pos_base_pink_panel2",
                                           "pos_base_pink_panel3"};
constexpr int32_t kRowHelpKihon[] = {59, 57, 58, 168};
// Rows 0-3 and OK 4; up from row 0 reaches 5, which leaves the rows.
constexpr CursorTableEntry kEntriesKihon[] = {
    {"none", 5, 1, -1, -1, 0, 1, 0, 0, 29}, {"none", 0, 2, -1, -1, 1, 1, 0, 0, 29},
    {"none", 1, 3, -1, -1, 1, 1, 0, 0, 29}, {"none", 2, 4, -1, -1, 1, 1, 0, 0, 29},
    {"none", 3, -1, -1, -1, 1, 0, 0, 0, 29},
};
constexpr CursorTable kCursorTableKihon = {kEntriesKihon, 5};
constexpr const char* kFrameLayersKihon[] = {"setteing_panel", "optiontop_panel", "message_window", "index_option", "ok_panel"};

} // namespace

const MydataRowTabSpec MydataOption_KihonSettingTab::kSpec = {
    0, kRows, kTemplatesKihon, kLabelsKihon, kLabelPositionsKihon, MydataOption_TabBase::kRowKinds, 2, &kCursorTableKihon, kFrameLayersKihon, 5, 152,
    kRowHelpKihon};

MydataOption_KihonSettingTab::MydataOption_KihonSettingTab(MydataOptionTask* owner_)
    : MydataOption_TabBase(owner_, &kSpec)
{
    // Starting from the saved bit keeps an option that is already on from sending a feedback when
    // the tab first updates.
    feedbackOn = (kihonProfileWord() >> kFirstOptionBit) & 1u;
}

void MydataOption_KihonSettingTab::loadValues()
{
    // The sense is inverted: a set bit is row value 0, "on". With only bits 9 and 11 set, the four
    // rows read 0, 1, 0, 1.
    for (int32_t n = 0; n < kRows; ++n) rows[n].value = (kihonProfileWord() >> (kFirstOptionBit + n)) & 1u ? 0 : 1;
}

void MydataOption_KihonSettingTab::storeValues()
{
    uint32_t word = kihonProfileWord();
    for (int32_t n = 0; n < kRows; ++n) {
        const uint32_t bit = 1u << (kFirstOptionBit + n);
        word = rows[n].value == 0 ? (word | bit) : (word & ~bit);
    }
    kihonProfileWord() = word;
}

void MydataOption_KihonSettingTab::updatePreview()
{
    const int32_t on = rows[0].value == 0 ? 1 : 0;
    // Only a change gets past this line, so staying on sends nothing more. Switching off is
    // recorded too, which is why the next switch to on sends the feedback again.
    if (on == feedbackOn) return;
    feedbackOn = on;
    if (on) {
        if (Input::InputPf* input = Input::InputPf::instance()) input->sendFeedback(menuInputPlayer, kFeedbackValue);
    }
}

} // namespace MydataOptionTab
