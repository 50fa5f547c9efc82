#pragma once

#include "online/OperatorSettings.h"
#include "online/PlayCounters.h"
#include "online/ReservedBackupRecord.h"
#include "online/SoundSettings.h"

#include <cstdint>

// The four records the cabinet keeps in the platform's backup storage. The game owns their
// memory; the platform restores the stored bytes into it at start-up and stores them when
// the game asks.

extern OperatorSettings operatorSettings;          // record 0
extern SoundSettings soundSettings;                // record 1
extern PlayCounters playCounters;                  // record 2
extern ReservedBackupRecord reservedBackupRecord;  // record 3

constexpr int kOperatorBackupRecords = 4;
// The table handed to Backup_setupRecords: {address, size} of records 0-3.
const struct VynBackupRecordEntry* operatorBackupTable();

// Frames start-up waits for the platform's record set-up before it goes on with the
// defaults (ten seconds).
constexpr int kBackupSetupWaitFrames = 600;
// Frames waited so far (start-up's check counts them; tests may set it).
extern int backupSetupWaitFrames;

// Put record `index` (0-3) back to its defaults, index and version included.
void backupResetRecord(int index);
// The start-up check, once a frame: true while the platform's record set-up has not
// succeeded (call again next frame); then every record that came back bad (status, index or
// version) is reset and stored, the others are clamped to their ranges, the master volume is
// set, and the answer is false. When the set-up has not succeeded within
// kBackupSetupWaitFrames calls, the defaults are used and nothing is stored.
bool backupCheckRecords();
// Count one finished or continued play in the play counters and store them.
void backupSaveRecords(bool notContinued);
// Put soundSettings' volume × 0.8 on the sound output.
void backupApplyMasterVolume();
