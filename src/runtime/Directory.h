#pragma once

#include <cstdint>

struct SysDir;

namespace File {

// Outcome of a directory call: 0 success, 9 closing failed, 13 no more entries,
// 22 no search open or opening failed.
class DirectoryResult {
public:
    enum Code { Success = 0, CloseFailed = 9, NoMoreEntries = 13, NotOpen = 22 };
    virtual ~DirectoryResult() = default;
    // Success or the end of the listing.
    virtual bool isSuccess() const { return code == Success || code == NoMoreEntries; }
    virtual bool isEnd() const { return code == NoMoreEntries; }
    int code = Success;
};

struct DirectoryEntry {
    char name[262];
    uint8_t isDirectory;
};

// Lists the entries of one folder, never "." or "..".
class Directory {
public:
    Directory() = default;
    // Closes an open listing.
    virtual ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // Start listing `path` (below the asset root for root kinds 0 and 1); 0 or 22.
    virtual const DirectoryResult& open(const char* path, int rootKind);
    // The next entry; 13 when none is left, 22 when nothing is open.
    virtual const DirectoryResult& next(DirectoryEntry& entry);
    // End the listing; 0, 9 when closing failed, 22 when nothing is open.
    virtual const DirectoryResult& close();

    const DirectoryResult& result() const { return result_; }

private:
    DirectoryResult result_;
    SysDir* search_ = nullptr;
};

} // namespace File
