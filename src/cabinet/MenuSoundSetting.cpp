/*
 * Edits the master volume as a whole number of tenths. The constructor converts the stored volume
 * to a row value, the base class steps it, and a decide on exit converts it back, saves the record
 * and applies the volume. Until then soundSettings is left unchanged, even after a restore.
 */
#include "cabinet/MenuSoundSetting.h"

#include "online/BackupRecords.h"
#include "platform/vyn/Vyn.h"

#include <algorithm>

namespace gameTestMode {

namespace {

const Item kItems[] = {
    {52, 53, 0, 10, 1},                     // volume in tenths
    {64, MenuPageBase::kConfirm, 0, 1, 1},  // back to full volume
    {6, -1, 0, 0, 1},                       // exit: store
};
constexpr int kVolumeItem = 0;
constexpr int kRestoreItem = 1;
constexpr int kExitItem = 2;

} // namespace

MenuSoundSetting::MenuSoundSetting(const PageTexts& texts) : MenuPageBase(texts, 3, 70, kItems, 3)
{
    copy_.index = soundSettings.index;
    copy_.version = soundSettings.version;
    copy_.volume = soundSettings.clampedVolume();
    // The 0.1 keeps truncation from losing a step when the product falls just under a whole
    // number: 6.9999 becomes 7.0999 and gives 7.
    values_[kVolumeItem] = std::clamp(int32_t(copy_.volume * 10.0f + 0.1f), 0, 10);
    drawValue(kVolumeItem);
}

bool MenuSoundSetting::input(const Input& in)
{
    show(true);
    if (in.decide && !confirm_ && cursor_ == kExitItem) {
        // Tenths divided rather than multiplied by 0.1, so 7 stores the float nearest 0.7.
        copy_.volume = float(values_[kVolumeItem]) / 10.0f;
        soundSettings.index = SoundSettings::kIndex;
        soundSettings.version = SoundSettings::kVersion;
        soundSettings.volume = copy_.volume;
        Backup_saveRecord(SoundSettings::kIndex);
        backupApplyMasterVolume();
        return true;
    }
    // Runs before baseInput, which ends confirm mode on this same decide.
    if (in.decide && confirm_ && cursor_ == kRestoreItem && values_[kRestoreItem] == 1) {
        copy_.volume = 1.0f;
        values_[kVolumeItem] = 10;
        drawValue(kVolumeItem);
    }
    return baseInput(in);
}

} // namespace gameTestMode
