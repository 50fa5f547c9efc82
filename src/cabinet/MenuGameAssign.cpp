/*
 * Edits the operator settings as plain integers in values_, one per row. The constructor fills the
 * rows from a copy of the settings, the base class steps the values, and a decide on the exit item
 * converts them back and saves the record. Input looks for the exit and restore decides first and
 * leaves the rest to baseInput.
 */
#include "cabinet/MenuGameAssign.h"

#include "online/BackupRecords.h"
#include "platform/vyn/Vyn.h"

namespace gameTestMode {

namespace {

constexpr int32_t N = MenuPageBase::kNumber;
const Item kItems[] = {
    {28, N, 1, 10, 1},   // in-store wins needed (both rules)
    {29, 30, 0, 10, 1},  // in-store match limit
    {41, N, 1, 2, 1},    // lives per credit and on a continue
    {42, N, 3, 5, 1},    // play minutes
    {43, 44, 0, 1, 1},   // nationwide matching
    {46, 47, 0, 1, 1},   // in-store matching
    {49, 50, 0, 1, 1},   // continue
    {25, 26, 0, 1, 1},   // card bonus
    {64, MenuPageBase::kConfirm, 0, 1, 1},  // restore the defaults
    {6, -1, 0, 0, 1},    // exit: store
};
constexpr int kRestoreItem = 8;
constexpr int kExitItem = 9;

} // namespace

MenuGameAssign::MenuGameAssign(const PageTexts& texts) : MenuPageBase(texts, 2, 70, kItems, 10)
{
    // Clamped before the rows are filled, because the base compares a value with its range only
    // when it is stepped.
    copy_ = operatorSettings;
    copy_.clampToRanges();
    setValuesFromCopy();
}

void MenuGameAssign::setValuesFromCopy()
{
    values_[0] = copy_.inStoreRules.classicWinsNeeded;
    values_[1] = int32_t(copy_.inStoreMatchLimit);
    values_[2] = int32_t(copy_.livesPerCredit);
    values_[3] = int32_t(copy_.playMinutes);
    values_[4] = copy_.nationwideEnabled ? 1 : 0;
    values_[5] = copy_.inStoreEnabled ? 1 : 0;
    values_[6] = copy_.continueEnabled ? 1 : 0;
    values_[7] = copy_.cardBonusEnabled ? 1 : 0;
    values_[kRestoreItem] = 0;
    // Stops short of the restore item, whose answer stays blank until confirm mode opens.
    for (int i = 0; i < kRestoreItem; ++i) drawValue(i);
}

void MenuGameAssign::writeValuesToCopy()
{
    // One row feeds both rules, as the lives row feeds two fields. Only the classic and per-credit
    // fields are read into the rows, so stored pairs that differ become equal on exit.
    copy_.inStoreRules.classicWinsNeeded = uint8_t(values_[0]);
    copy_.inStoreRules.blazeWinsNeeded = uint8_t(values_[0]);
    copy_.inStoreMatchLimit = uint32_t(values_[1]);
    copy_.livesPerCredit = uint32_t(values_[2]);
    copy_.livesOnContinue = uint32_t(values_[2]);
    copy_.playMinutes = uint32_t(values_[3]);
    copy_.nationwideEnabled = uint8_t(values_[4]);
    copy_.inStoreEnabled = uint8_t(values_[5]);
    copy_.continueEnabled = uint8_t(values_[6]);
    copy_.cardBonusEnabled = uint8_t(values_[7]);
}

bool MenuGameAssign::input(const Input& in)
{
    show(true);
    if (in.decide && !confirm_ && cursor_ == kExitItem) {
        writeValuesToCopy();
        operatorSettings = copy_;
        Backup_saveRecord(OperatorSettings::kIndex);
        return true;
    }
    // Nothing is stored here: the defaults only reach the record through the exit item.
    if (in.decide && confirm_ && cursor_ == kRestoreItem && values_[kRestoreItem] == 1) {
        copy_ = OperatorSettings{};
        setValuesFromCopy();
        // setValuesFromCopy has just zeroed the answer, so yes is put back before baseInput
        // handles the same decide and leaves confirm mode.
        values_[kRestoreItem] = 1;
    }
    return baseInput(in);
}

} // namespace gameTestMode
