/*
 * Lists one folder at a time through a platform search handle. A non-null handle marks an open
 * listing, and open, next and close share one result object, so a returned reference changes with
 * the next call.
 */
#include "runtime/Directory.h"

#include "platform/SysFile.h"
#include "runtime/AssetPath.h"

namespace File {

Directory::~Directory()
{
    if (search_) close();
}

const DirectoryResult& Directory::open(const char* path, int rootKind)
{
    if (search_) close();
    char fullPath[261];
    int code = 0;
    // A refused path leaves the handle null, so it reports NotOpen just like a failed open.
    if (fileBuildFullPath(path, rootKind, fullPath) == 0) search_ = sysDirOpen(fullPath, &code);
    result_.code = search_ ? DirectoryResult::Success : DirectoryResult::NotOpen;
    return result_;
}

const DirectoryResult& Directory::next(DirectoryEntry& entry)
{
    if (!search_) {
        result_.code = DirectoryResult::NotOpen;
        return result_;
    }
    bool isDirectory = false;
    if (sysDirNext(search_, entry.name, sizeof entry.name, &isDirectory)) {
        entry.isDirectory = isDirectory ? 1 : 0;
        result_.code = DirectoryResult::Success;
    } else {
        result_.code = DirectoryResult::NoMoreEntries;
    }
    return result_;
}

const DirectoryResult& Directory::close()
{
    if (!search_) {
        result_.code = DirectoryResult::NotOpen;
        return result_;
    }
    int rc = sysDirClose(search_);
    // Cleared even when closing failed, so the destructor does not close the handle again.
    search_ = nullptr;
    result_.code = rc == 0 ? DirectoryResult::Success : DirectoryResult::CloseFailed;
    return result_;
}

} // namespace File
