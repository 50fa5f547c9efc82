#include "cabinet/CabinetStartup.h"

#include "cabinet/Vyn3SystemDisp.h"

#include "platform/vyn/Vyn.h"
#include "runtime/GameMain.h"

#include <cstring>

CardPlayerRecord cardPlayerRecord;
OperatorBackupRecord operatorBackupRecords[kOperatorBackupRecords];

void vyn3SystemDispCreate()
{
    for (TaskHandle& handle : systemDispTasks) {
        if (handle.get()) continue;
        handle.set(&handle == &systemDispTasks[0] ? new Vyn3SystemDisp(nullptr) : new TaskBase(0, nullptr));
    }
}

const VynBackupRecordEntry* operatorBackupTable()
{
    static VynBackupRecordEntry table[kOperatorBackupRecords];
    for (int i = 0; i < kOperatorBackupRecords; ++i)
        table[i] = {&operatorBackupRecords[i], sizeof operatorBackupRecords[i]};
    return table;
}

void backupResetRecord(int index)
{
    if (index < 0 || index >= kOperatorBackupRecords) return;
    OperatorBackupRecord& record = operatorBackupRecords[index];
    std::memset(&record, 0, sizeof record);
    record.version = kOperatorBackupVersion;
}

bool backupCheckRecords(int)
{
    if (!Backup_isSetupSucceeded()) return true;
    for (int i = 0; i < kOperatorBackupRecords; ++i) {
        if (Backup_getRecordStatus(uint32_t(i)) == 0 && operatorBackupRecords[i].version == kOperatorBackupVersion)
            continue;
        backupResetRecord(i);
        Backup_saveRecord(uint32_t(i));
    }
    return false;
}
