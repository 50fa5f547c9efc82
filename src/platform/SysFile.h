#pragma once

#include <cstddef>
#include <cstdint>

// POSIX files and folders for the file layer. Paths are UTF-8; a '\' becomes '/'; a path
// that does not exist as written is looked up again ignoring letter case, one component
// at a time (asset names mix "nubi2P" and "nubi2p").

// Longest path the game builds, in bytes without the terminator.
constexpr size_t kSysPathMax = 260;

// Turn '\' into '/' and find the path on disk, exactly or ignoring case. Writes the path
// to use into `out` (the converted path itself when nothing matches); false when it does
// not fit in `outSize` bytes.
bool sysFileResolve(const char* path, char* out, size_t outSize);

// Open a file for reading; -1 on failure with errno in *errorCode (0 on success). A folder
// does not open. *size (may be null) receives the file's size.
int sysFileOpenRead(const char* path, int* errorCode, int64_t* size = nullptr);
// Whether the path names something that sysFileOpenRead would open (not a folder).
bool sysFileExists(const char* path);
// Read `count` bytes at `offset`, retrying short and interrupted reads; returns the
// bytes read (fewer only at the end of the file), or -1 on an error.
int64_t sysFileReadAt(int fd, void* buffer, size_t count, int64_t offset);
// Close a file; 0 on success.
int sysFileClose(int fd);

struct SysDir;

// Start listing a folder; null on failure with errno in *errorCode.
SysDir* sysDirOpen(const char* path, int* errorCode);
// The next entry other than "." and ".."; false when none is left. Names that do not fit
// in `nameSize` bytes are skipped.
bool sysDirNext(SysDir* dir, char* name, size_t nameSize, bool* isDirectory);
// End a listing; 0 on success.
int sysDirClose(SysDir* dir);
