// Moves a test program to the build folder before anything else runs, unless its working
// folder already holds an asset root: the tests read the generated assets relative to the
// build folder, where CTest starts them. Each program also gets a save-data folder of its own:
// CTest runs programs side by side, and in one shared folder one program's save met another's
// half-written file (and took it for the remains of an interrupted write).

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

char g_dataFolder[] = "/tmp/tumbalo-test-data-XXXXXX";
pid_t g_dataFolderOwner = 0;

void removeDataFolder()
{
    // A child forked by a test that ends through exit() must not take its parent's folder.
    if (getpid() != g_dataFolderOwner) return;
    nftw(g_dataFolder, [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 8,
         FTW_DEPTH | FTW_PHYS);
}

// A folder named by the caller (a test that starts the game, a person debugging) is kept.
void useOwnDataFolder()
{
    const char* named = std::getenv("TUMBALO_DATA_DIR");
    if (named && *named) return;
    if (!mkdtemp(g_dataFolder)) {
        std::perror("cannot make the test's save-data folder");
        return;
    }
    g_dataFolderOwner = getpid();
    setenv("TUMBALO_DATA_DIR", g_dataFolder, 1);
    std::atexit(removeDataFolder);
}

// Before the program's static initialisers, some of which note the working folder.
__attribute__((constructor(101))) void enterBuildFolder()
{
    useOwnDataFolder();
    if (isFolder("gameAsset") || !isFolder(std::string(TUMBALO_TEST_RUN_DIR) + "/gameAsset")) return;
    if (chdir(TUMBALO_TEST_RUN_DIR) != 0)
        std::fprintf(stderr, "cannot enter the build folder %s\n", TUMBALO_TEST_RUN_DIR);
}

} // namespace
