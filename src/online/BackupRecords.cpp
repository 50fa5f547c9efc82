#include "online/BackupRecords.h"

#include "online/ArcadePlayState.h"
#include "platform/vyn/Vyn.h"
#include "runtime/SoundSystemXAudio2.h"

#include <cmath>
#include <cstdio>
#include <cstring>

OperatorSettings operatorSettings;
SoundSettings soundSettings;
PlayCounters playCounters;
ReservedBackupRecord reservedBackupRecord;
int backupSetupWaitFrames = 0;

namespace {

struct RecordInfo {
    void* address;
    uint32_t size;
    uint32_t version;
    const char* what;  // what the record holds, for the operator's log
};

RecordInfo recordInfo(int index)
{
    switch (index) {
    case 0:
        return {&operatorSettings, sizeof operatorSettings, OperatorSettings::kVersion,
                "the operator settings (in-store rules, matching, continues, lives and play time)"};
    case 1: return {&soundSettings, sizeof soundSettings, SoundSettings::kVersion, "the sound settings (volume)"};
    case 2: return {&playCounters, sizeof playCounters, PlayCounters::kVersion, "the play counters"};
    default:
        return {&reservedBackupRecord, sizeof reservedBackupRecord, ReservedBackupRecord::kVersion,
                "the reserved record (no setting)"};
    }
}

// Why a record is not used, for the log; null for one that is simply not there yet.
const char* recordFault(int index)
{
    switch (Backup_getRecordStatus(uint32_t(index))) {
    case 0: return "of another number or version";
    case 1: return nullptr;
    case 2: return "of the wrong length";
    default: return "damaged";
    }
}

// The record came back as stored, with its own number and the layout of this version.
bool recordValid(int index)
{
    if (Backup_getRecordStatus(uint32_t(index)) != 0) return false;
    const RecordInfo info = recordInfo(index);
    uint32_t words[2];
    std::memcpy(words, info.address, sizeof words);
    return words[0] == uint32_t(index) && words[1] == info.version;
}

} // namespace

const VynBackupRecordEntry* operatorBackupTable()
{
    static VynBackupRecordEntry table[kOperatorBackupRecords];
    for (int i = 0; i < kOperatorBackupRecords; ++i) {
        const RecordInfo info = recordInfo(i);
        table[i] = {info.address, info.size};
    }
    return table;
}

void backupResetRecord(int index)
{
    switch (index) {
    case 0: operatorSettings = OperatorSettings{}; break;
    case 1: soundSettings = SoundSettings{}; break;
    case 2: playCounters = PlayCounters{}; break;
    case 3: reservedBackupRecord = ReservedBackupRecord{}; break;
    default: break;
    }
}

void backupApplyMasterVolume()
{
    soundMasterVolume = soundSettings.clampedVolume() * SoundSettings::kMasterScale;
    soundApplyMasterVolume();
}

bool backupCheckRecords()
{
    if (!Backup_isSetupSucceeded()) {
        // A platform whose storage never comes up must not keep the cabinet from starting:
        // after a while the game goes on with the defaults it holds, storing nothing.
        if (++backupSetupWaitFrames < kBackupSetupWaitFrames) return true;
        std::fprintf(stderr, "backup: the record set-up did not succeed; the defaults are used\n");
        for (int i = 0; i < kOperatorBackupRecords; ++i) backupResetRecord(i);
        backupApplyMasterVolume();
        return false;
    }
    for (int i = 0; i < kOperatorBackupRecords; ++i) {
        if (recordValid(i)) continue;
        // The operator must learn which settings to check again; a first start is quiet.
        if (const char* fault = recordFault(i))
            std::fprintf(stderr, "backup: record %d is %s; reset to the defaults: %s\n", i, fault,
                         recordInfo(i).what);
        backupResetRecord(i);
        Backup_saveRecord(uint32_t(i));
    }
    // A valid record keeps the operator's values as stored: whoever reads a value brings it
    // into the range it needs. Only a volume that is not a number is put back, since no
    // reader can make anything of it and the test mode would show and store it again.
    if (std::isnan(soundSettings.volume)) soundSettings.volume = soundSettings.clampedVolume();
    backupApplyMasterVolume();
    return false;
}

void backupSaveRecords(bool notContinued)
{
    const ArcadePlayState& play = arcadePlayState;
    const PlayCounters::RuleGroup group = play.rule == 1 ? PlayCounters::kClassic : PlayCounters::kBlaze;
    const PlayCounters::Mode mode = play.hasFlag(ArcadePlayState::kSingleMode) ? PlayCounters::kSingle
                                  : play.hasFlag(ArcadePlayState::kInStoreMode) ? PlayCounters::kInStore
                                                                               : PlayCounters::kNationwide;
    ++playCounters.counts[PlayCounters::countIndex(group, mode, !notContinued)];
    if (notContinued && play.hasFlag(ArcadePlayState::kCardBonus)) ++playCounters.bonusPlays;
    Backup_saveRecord(PlayCounters::kIndex);
}
