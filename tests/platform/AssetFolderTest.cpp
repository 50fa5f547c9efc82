// Finding the game's assets: from the working directory, else beside the program (its own
// folder or one of the two above it), keeping the data folder where the program was started;
// nowhere, a refusal that names every folder looked in.

#include "platform/AssetFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace asset_folder_test {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty temporary root and puts back the two process-wide things the search may
// change: the working directory and TUMBALO_DATA_DIR. Without that, later tests in the same
// process would run in a different place.
class AssetFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tumbalo-assets-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = fs::path(pattern).string();
        char here[PATH_MAX] = {};
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        before_ = here;
        const char* data = std::getenv("TUMBALO_DATA_DIR");
        // Kept apart from the value so that a variable set to an empty string is restored as
        // empty, not removed.
        hadData_ = data != nullptr;
        // Copied, because the pointer from getenv may not survive the unsetenv below.
        if (data) data_ = data;
        unsetenv("TUMBALO_DATA_DIR");
    }
    void TearDown() override
    {
        // Leaves the temporary tree before it is deleted, so the process is not left in a folder
        // that no longer exists.
        EXPECT_EQ(chdir(before_.c_str()), 0);
        if (hadData_) setenv("TUMBALO_DATA_DIR", data_.c_str(), 1);
        else unsetenv("TUMBALO_DATA_DIR");
        fs::remove_all(root_);
    }
    // Creates the folder and any missing parents, the root included, and returns its absolute
    // path.
    std::string makeFolder(const std::string& relative)
    {
        const fs::path path = fs::path(root_) / relative;
        fs::create_directories(path);
        return path.string();
    }
    static std::string workingDirectory()
    {
        char here[PATH_MAX] = {};
        return getcwd(here, sizeof here) ? std::string(here) : std::string();
    }

    std::string root_;
    std::string before_;
    std::string data_;
    bool hadData_ = false;
};

} // namespace

TEST_F(AssetFolderTest, TheAssetsAreFoundFromTheWorkingDirectoryOrBesideTheProgram)
{
    struct Case {
        const char* name;
        const char* assetsIn;  // under the temporary root; "" none
        const char* startIn;
        const char* program;
        const char* dataDir;   // TUMBALO_DATA_DIR, null when unset
        bool found;
        const char* endIn;     // the working directory afterwards
        const char* dataAfter; // TUMBALO_DATA_DIR afterwards (root-relative when it starts with '@')
    };
    // For build/src/tumbalo the search looks in build/src, then finds the assets one level up in
    // build. For top/a/b/c/tumbalo it may look in c, b and a, but top is a third level up and
    // stays out of reach. In the last entry the second folder above the program is repo, which is
    // also the start, so the refusal could easily name it twice.
    const Case cases[] = {
        {"started in the build folder", "build", "build", "build/src/tumbalo", nullptr, true, "build", nullptr},
        {"started from the repository", "build", "repo", "build/src/tumbalo", nullptr, true, "build", "@repo/savedata/"},
        {"a program beside its assets", "game", "elsewhere", "game/tumbalo", nullptr, true, "game", "@elsewhere/savedata/"},
        {"a data folder given whole is kept", "build", "repo", "build/src/tumbalo", "/var/tmp/cab/", true, "build",
         "/var/tmp/cab/"},
        {"a relative data folder stays under the start", "build", "repo", "build/src/tumbalo", "cab1", true, "build",
         "@repo/cab1"},
        {"three levels up is too far", "top", "repo", "top/a/b/c/tumbalo", nullptr, false, "repo", nullptr},
        {"no assets anywhere", "", "repo", "build/src/tumbalo", nullptr, false, "repo", nullptr},
        {"a program two levels under the start", "", "repo", "repo/a/b/tumbalo", nullptr, false, "repo", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the root itself as well; makeFolder brings it back. The working directory must
        // be outside the tree here, which the chdir at the end of each pass ensures.
        fs::remove_all(root_);
        if (*c.assetsIn) makeFolder(std::string(c.assetsIn) + "/" + kAssetMarkFolder);
        const std::string start = makeFolder(c.startIn);
        // Only the program's folder is made, not the program, since the search is given nothing
        // but its path.
        makeFolder(fs::path(c.program).parent_path().string());
        ASSERT_EQ(chdir(start.c_str()), 0);
        if (c.dataDir) setenv("TUMBALO_DATA_DIR", c.dataDir, 1);
        else unsetenv("TUMBALO_DATA_DIR");

        // The capture is ended right after the call, so the output of failing checks below is not
        // swallowed.
        testing::internal::CaptureStderr();
        const bool found = findAssetFolder(start, root_ + "/" + c.program);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(fs::path(workingDirectory()), fs::path(root_) / c.endIn);
        const char* data = std::getenv("TUMBALO_DATA_DIR");
        if (!c.dataAfter) {
            EXPECT_EQ(data, nullptr);
        } else {
            // "@repo/cab1" becomes the root followed by "/repo/cab1", needed because the root's
            // name differs on every run.
            const std::string want = c.dataAfter[0] == '@' ? root_ + "/" + (c.dataAfter + 1) : c.dataAfter;
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(std::string(data), want);
        }
        if (!c.found) {
            // One line, naming the folder started from and each folder of the program's looked in.
            EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
            // These searches also catch a refusal that prints nothing: for an empty text the
            // newline check holds, as both of its sides are then npos.
            EXPECT_NE(said.find(start), std::string::npos) << said;
            EXPECT_NE(said.find(fs::path(root_ + "/" + c.program).parent_path().string()), std::string::npos) << said;
            EXPECT_NE(said.find(kAssetMarkFolder), std::string::npos) << said;
            const auto count = [&](const std::string& text) {
                size_t n = 0;
                for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) ++n;
                return n;
            };
            // The comma or full stop marks the end of a listed folder, so repo inside repo/a/b is
            // not counted as a mention of repo itself.
            EXPECT_EQ(count(start + ",") + count(start + "."), 1u) << "each folder once: " << said;
        }
        ASSERT_EQ(chdir(before_.c_str()), 0);
    }
}

} // namespace asset_folder_test
