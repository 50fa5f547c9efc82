/*
 * Finds the folder holding the game's assets and makes it the working directory. The start folder
 * comes first and needs no move; after it the search climbs from the program's own folder. Before
 * a move, a relative data folder is rewritten as an absolute path in the environment, so the
 * search has to run before anything reads that variable or opens an asset by relative path.
 */
#include "platform/AssetFolder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Folders above the program's own that are searched too.
constexpr int kLevelsAbove = 2;

bool holdsAssets(const std::string& folder)
{
    struct stat info {};
    const std::string mark = folder + "/" + kAssetMarkFolder;
    // stat follows symbolic links, so a link to a folder counts, while a plain file of that name
    // does not.
    return ::stat(mark.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Works on the text alone: "build/src/game" gives "build/src", "/game" gives "/", and "game" gives
// ".".
std::string parentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

} // namespace

bool findAssetFolder(const std::string& startFolder, const std::string& programPath)
{
    if (holdsAssets(startFolder)) return true;
    std::vector<std::string> tried = {startFolder};
    std::string folder = programPath.empty() ? std::string() : parentOf(programPath);
    // Level 0 is the program's own folder: from /a/build/src the search goes on to /a/build and
    // then /a. An unknown program path skips the loop.
    for (int level = 0; !folder.empty() && level <= kLevelsAbove; ++level) {
        if (holdsAssets(folder)) {
            // The data folder (its default, or a relative one given) is relative to where the
            // program was started: keep it there once the working directory has moved.
            const char* data = std::getenv("TUMBALO_DATA_DIR");
            if (!data || !*data) ::setenv("TUMBALO_DATA_DIR", (startFolder + "/savedata/").c_str(), 1);
            else if (data[0] != '/') ::setenv("TUMBALO_DATA_DIR", (startFolder + "/" + data).c_str(), 1);
            if (::chdir(folder.c_str()) != 0) {
                std::fprintf(stderr, "tumbalo: the game's assets are in %s, which cannot be entered: %s\n",
                             folder.c_str(), std::strerror(errno));
                return false;
            }
            std::fprintf(stderr, "tumbalo: started outside the build folder; the assets are read from %s\n",
                         folder.c_str());
            return true;
        }
        // The start folder may turn up again on the climb; the message names it once.
        if (std::find(tried.begin(), tried.end(), folder) == tried.end()) tried.push_back(folder);
        // The parent of "/" is "/" again, so climbing further would repeat it.
        if (folder == "/") break;
        folder = parentOf(folder);
    }
    std::string list;
    for (const std::string& f : tried) list += (list.empty() ? "" : ", ") + f;
    std::fprintf(stderr, "tumbalo: the game's assets (%s/) are in none of these folders: %s. Build them (./run or cmake "
                         "--build build) and start the game from the build folder.\n",
                 kAssetMarkFolder, list.c_str());
    return false;
}

bool findAssetFolderOfThisProgram()
{
    char start[PATH_MAX] = {};
    if (!::getcwd(start, sizeof start)) {
        std::fprintf(stderr, "tumbalo: the working directory cannot be read: %s\n", std::strerror(errno));
        return false;
    }
    char program[PATH_MAX] = {};
    // readlink adds no terminator, so the text is built from the returned length. If it fails, the
    // path is empty and only the start folder is searched.
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    return findAssetFolder(start, length > 0 ? std::string(program, size_t(length)) : std::string());
}
