#pragma once

#include <cstddef>  // before the task header, which uses size_t
#include "runtime/TaskBase.h"

#include <cstdint>

// What the start-up needs of the cabinet side before the cabinet screens exist: the system
// display, the card player's record and the four operator backup records. These are their
// least working forms: the display is three plain tasks that draw nothing, the card record
// holds only its start values, and each backup record is a version word and a body of zeros
// that the check resets when the platform reports it bad or its version differs.

// Make the system display and its two companions into the three global handles.
void vyn3SystemDispCreate();

// The player of the current arcade play.
struct CardPlayerRecord {
    uint64_t playerId = 0;  // 0: none
    uint8_t playModeCode = 0;
    int32_t continueCount = 0;
    int32_t bestScore[2] = {};
    int32_t bestCount[2] = {};
    int32_t rating = 2000;

    // Back to the start values.
    void reset() { *this = CardPlayerRecord{}; }
};
extern CardPlayerRecord cardPlayerRecord;

// One operator backup record.
struct OperatorBackupRecord {
    uint32_t version;
    uint8_t body[60];
};
constexpr int kOperatorBackupRecords = 4;
// The version the game's records carry.
constexpr uint32_t kOperatorBackupVersion = 0x20240601u;
extern OperatorBackupRecord operatorBackupRecords[kOperatorBackupRecords];
// The table handed to Backup_setupRecords.
const struct VynBackupRecordEntry* operatorBackupTable();

// Reset a record to its defaults.
void backupResetRecord(int index);
// True (not finished) while the platform's record set-up has not succeeded; then resets every
// record whose status is bad or whose version differs, saves it, and answers false.
bool backupCheckRecords(int flag);
