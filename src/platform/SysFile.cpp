/*
 * Opens, reads and lists files on a case-sensitive disk from paths that may use either separator
 * and the wrong letter case. The file calls convert the separators, try the path as written, and
 * only after ENOENT rebuild it from the names on disk. sysDirOpen does the same through
 * sysFileResolve, which tests for the path first. A descriptor or SysDir handed out belongs to the
 * caller until it is passed to the matching close function.
 */
#include "platform/SysFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

struct SysDir {
    DIR* dir;
    char path[kSysPathMax + 1];
};

namespace {

// lstat does not follow links, so a dangling link counts as present and its name is kept as
// written.
bool exists(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

// Find `component` in folder `folder` ignoring case; copies the name found into `found`.
bool findIgnoringCase(const char* folder, const char* component, char* found, size_t foundSize)
{
    // The folder is empty when the first component of a relative path is looked up.
    DIR* dir = opendir(folder[0] ? folder : ".");
    if (!dir) return false;
    bool ok = false;
    while (dirent* entry = readdir(dir)) {
        // When several names differ only in case, the first one readdir delivers wins; that order
        // is up to the file system.
        if (strcasecmp(entry->d_name, component) == 0 && std::strlen(entry->d_name) < foundSize) {
            std::strcpy(found, entry->d_name);
            ok = true;
            break;
        }
    }
    closedir(dir);
    return ok;
}

// Rebuild `path` component by component, taking each from the disk ignoring case.
bool resolveIgnoringCase(const char* path, char* out, size_t outSize)
{
    // Holds the part already matched, with its trailing slash. With "data/foo.bin" on disk,
    // "Data//Foo.BIN" grows as "data", "data/", "data/foo.bin"; repeated slashes collapse into
    // one.
    char built[kSysPathMax + 1] = {};
    size_t length = 0;
    const char* p = path;
    if (*p == '/') {
        built[length++] = '/';
        while (*p == '/') ++p;
    }
    while (*p) {
        const char* end = std::strchr(p, '/');
        size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        char component[256];
        if (n >= sizeof component) return false;
        std::memcpy(component, p, n);
        component[n] = 0;

        char name[256];
        std::strcpy(name, component);
        char candidate[kSysPathMax + 1];
        size_t need = length + n;
        if (need > kSysPathMax) return false;
        std::memcpy(candidate, built, length);
        std::memcpy(candidate + length, component, n + 1);
        if (!exists(candidate)) {
            // These two have no other spelling to look for, so a miss means the folder before them
            // cannot be entered.
            if (std::strcmp(component, ".") == 0 || std::strcmp(component, "..") == 0) return false;
            built[length] = 0;
            if (!findIgnoringCase(built, component, name, sizeof name)) return false;
        }
        size_t nameLength = std::strlen(name);
        // The extra byte is for the slash that may follow: at the limit the slash lands at index
        // 259 and the terminator at 260, the last element of the array.
        if (length + nameLength + 1 > kSysPathMax) return false;
        std::memcpy(built + length, name, nameLength);
        length += nameLength;
        p += n;
        if (*p == '/') {
            built[length++] = '/';
            while (*p == '/') ++p;
        }
        built[length] = 0;
    }
    if (length + 1 > outSize) return false;
    std::memcpy(out, built, length + 1);
    return true;
}

} // namespace

namespace {

// Turn '\\' into '/'; false when the path is too long.
bool convertSeparators(const char* path, char* out, size_t outSize)
{
    size_t n = std::strlen(path);
    if (n + 1 > outSize || n > kSysPathMax) return false;
    // Runs to i == n so that the terminator is copied too.
    for (size_t i = 0; i <= n; ++i) out[i] = path[i] == '\\' ? '/' : path[i];
    return true;
}

// After a miss as written, the same path ignoring case; false when nothing matches.
bool retryIgnoringCase(char* path, size_t size)
{
    // The result is built apart from the path, so a failed search leaves the caller's path as it
    // was.
    char found[kSysPathMax + 1];
    if (!path[0] || !resolveIgnoringCase(path, found, sizeof found) || std::strlen(found) + 1 > size) return false;
    std::strcpy(path, found);
    return true;
}

} // namespace

bool sysFileResolve(const char* path, char* out, size_t outSize)
{
    if (!convertSeparators(path, out, outSize)) return false;
    // The retry's result is ignored on purpose: with no match, out keeps the converted path and
    // the caller's own open reports the error.
    if (out[0] && !exists(out)) retryIgnoringCase(out, outSize);
    return true;
}

bool sysFileExists(const char* path)
{
    char converted[kSysPathMax + 1];
    if (!convertSeparators(path, converted, sizeof converted)) return false;
    struct stat st;
    if (stat(converted, &st) != 0) {
        // Only a missing path is searched for again; other errors, such as a denied permission,
        // fail at once.
        if (errno != ENOENT || !retryIgnoringCase(converted, sizeof converted) || stat(converted, &st) != 0)
            return false;
    }
    return !S_ISDIR(st.st_mode);
}

int sysFileOpenRead(const char* path, int* errorCode, int64_t* size)
{
    char converted[kSysPathMax + 1];
    if (!convertSeparators(path, converted, sizeof converted)) {
        if (errorCode) *errorCode = ENAMETOOLONG;
        return -1;
    }
    auto openOnce = [&] {
        int fd;
        do fd = ::open(converted, O_RDONLY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        return fd;
    };
    int fd = openOnce();
    if (fd < 0 && errno == ENOENT && retryIgnoringCase(converted, sizeof converted)) fd = openOnce();
    if (fd < 0) {
        if (errorCode) *errorCode = errno;
        return -1;
    }
    struct stat st;
    // A read-only open of a folder succeeds on Linux, so folders are turned away here. Asking the
    // descriptor rather than the path makes the type and size those of the file actually opened.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (errorCode) *errorCode = EISDIR;
        return -1;
    }
    if (size) *size = static_cast<int64_t>(st.st_size);
    if (errorCode) *errorCode = 0;
    return fd;
}

int64_t sysFileReadAt(int fd, void* buffer, size_t count, int64_t offset)
{
    if (offset < 0) return -1;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        // pread leaves the descriptor's own position alone, so each call depends only on its
        // offset. Asking for 100 bytes at 950 in a 1000-byte file gets 50, then 0 at the end, and
        // returns 50.
        ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

int sysFileClose(int fd)
{
    return ::close(fd);
}

SysDir* sysDirOpen(const char* path, int* errorCode)
{
    SysDir* d = static_cast<SysDir*>(std::calloc(1, sizeof(SysDir)));
    if (!d) {
        if (errorCode) *errorCode = ENOMEM;
        return nullptr;
    }
    if (!sysFileResolve(path, d->path, sizeof d->path)) {
        std::free(d);
        if (errorCode) *errorCode = ENAMETOOLONG;
        return nullptr;
    }
    d->dir = opendir(d->path[0] ? d->path : ".");
    if (!d->dir) {
        // errno is read before the free, which may change it.
        if (errorCode) *errorCode = errno;
        std::free(d);
        return nullptr;
    }
    if (errorCode) *errorCode = 0;
    return d;
}

bool sysDirNext(SysDir* d, char* name, size_t nameSize, bool* isDirectory)
{
    while (dirent* entry = readdir(d->dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        size_t n = std::strlen(entry->d_name);
        if (n + 1 > nameSize) continue;
        std::memcpy(name, entry->d_name, n + 1);
        bool folder = entry->d_type == DT_DIR;
        // Some file systems do not report a type, and a link reports only that it is one. fstatat
        // with flags 0 follows the link, so a link to a folder counts as a folder and a dangling
        // one does not.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st;
            folder = fstatat(dirfd(d->dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        *isDirectory = folder;
        return true;
    }
    return false;
}

int sysDirClose(SysDir* d)
{
    if (!d) return -1;
    int rc = closedir(d->dir);
    std::free(d);
    return rc;
}
