// The game's backup records as files in the data folder ("vyn_record<N>.bin").

#include "platform/vyn/VynState.h"

#include <cstdio>
#include <string>

using namespace Vyn;

namespace {

// A record larger than this is not an operator record; refuse rather than mirror it.
constexpr uint64_t kMaxRecordSize = 1024 * 1024;

} // namespace

bool Backup_setupRecords(const VynBackupRecordEntry* table, uint32_t count)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.backupSetUp) {
        std::fprintf(stderr, "vyn: the backup records are already set up\n");
        return false;
    }
    if (!table || count == 0 || count > kMaxRecords) {
        std::fprintf(stderr, "vyn: backup record table refused (%u records)\n", count);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (!table[i].address || table[i].size == 0 || table[i].size > kMaxRecordSize) {
            std::fprintf(stderr, "vyn: backup record %u refused (no memory or a size of %llu)\n", i,
                         static_cast<unsigned long long>(table[i].size));
            return false;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        std::string path = s.dataDir + "vyn_record" + std::to_string(i) + ".bin";
        s.records[i] = table[i];
        s.recordStatus[i] = readRecordFile(path, table[i].address, static_cast<size_t>(table[i].size));
        s.recordSlot[i] = s.writer.addSlot(path, static_cast<size_t>(table[i].size));
        // Neither file holds the record: whatever is there is kept aside before the game's
        // defaults are stored over it.
        const std::string what = recordFileText(path, RecordStatus(s.recordStatus[i]));
        const std::string kept = s.recordStatus[i] == kRecordIntact ? std::string() : setAsideRecordFiles(path);
        if (s.recordStatus[i] != kRecordIntact && (s.recordStatus[i] != kRecordMissing || !kept.empty()))
            std::fprintf(stderr, "vyn: backup record %u (%s) is %s and has no good copy; the game decides what it resets%s\n",
                         i, path.c_str(), what.c_str(), kept.c_str());
    }
    s.recordCount = count;
    s.backupSetUp = true;
    return true;
}

bool Backup_isSetupSucceeded()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.backupSetUp;
}

uint32_t Backup_getRecordStatus(uint32_t index)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (index >= s.recordCount)
        return kRecordMissing;
    return s.recordStatus[index];
}

void Backup_saveRecord(uint32_t index)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (index >= s.recordCount) {
        std::fprintf(stderr, "vyn: save of backup record %u refused (%u set up)\n", index, s.recordCount);
        return;
    }
    s.writer.store(s.recordSlot[index], s.records[index].address);
}
