/*
 * Offers a clear item and an exit item, and wipes the counters as soon as clear is decided. The
 * clear label then gives way to a message, and input stays in the cleared state until another
 * decide restores both labels and finishes the page.
 */
#include "cabinet/MenuBackupClear.h"

#include "online/BackupRecords.h"
#include "platform/vyn/Vyn.h"

namespace gameTestMode {

namespace {

const Item kItems[] = {
    {68, -1, 0, 0, 1},  // clear
    {67, -1, 0, 0, 1},  // exit
};
constexpr int kClearItem = 0;
constexpr int kExitItem = 1;
constexpr int32_t kClearedMessage = 69;

} // namespace

MenuBackupClear::MenuBackupClear(const PageTexts& texts) : MenuPageBase(texts, 5, 70, kItems, 2) {}

bool MenuBackupClear::input(const Input& in)
{
    show(true);
    // Tested before the items: the cursor still stands on clear, so the decide that dismisses the
    // message would otherwise wipe the records again.
    if (cleared_) {
        // Only a decide leaves the message; the page is then as it was, the cursor on exit.
        if (!in.decide) return false;
        cleared_ = false;
        drawLabel(kClearItem);
        drawLabel(kExitItem);
        cursor_ = kExitItem;
        drawCursor();
        return true;
    }
    if (in.decide && cursor_ == kExitItem) return true;
    if (in.decide && cursor_ == kClearItem) {
        Sequence_clearBackup();
        backupResetRecord(PlayCounters::kIndex);
        Backup_saveRecord(PlayCounters::kIndex);
        if (const char16_t* text = message(kClearedMessage))
            labels_[kClearItem]->set(text, tableEnd(), 400.0f, itemY(kClearItem), TextBox::kLeft);
        hideCursor();
        labels_[kExitItem]->clear();
        cleared_ = true;
        return false;
    }
    return baseInput(in);
}

} // namespace gameTestMode
