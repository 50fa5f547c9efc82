// Moves a test program to the build folder before anything else runs, unless its working
// folder already holds an asset root: the tests read the generated assets and write their
// data relative to the build folder, where CTest starts them.

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Before the program's static initialisers, some of which note the working folder.
__attribute__((constructor(101))) void enterBuildFolder()
{
    if (isFolder("gameAsset") || !isFolder(std::string(TUMBALO_TEST_RUN_DIR) + "/gameAsset")) return;
    if (chdir(TUMBALO_TEST_RUN_DIR) != 0)
        std::fprintf(stderr, "cannot enter the build folder %s\n", TUMBALO_TEST_RUN_DIR);
}

} // namespace
