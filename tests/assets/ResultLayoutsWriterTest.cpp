// The result windows' layouts, pictures and texts come from their writer
// (tools/layouts/results.py): run from a copy of the layout writers beside a copy of the asset
// folder (the writer writes into the asset folder beside its own), it writes what is
// committed, byte for byte, and nothing else, so running it after a change changes only what
// the change asked for.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace result_layouts_writer_test {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(ResultLayoutsWriter, RunningItChangesNothingCommitted)
{
    const fs::path committed = TUMBALO_ASSETS_DIR;
    const fs::path writers = committed.parent_path() / "tools" / "layouts";
    ASSERT_TRUE(fs::exists(writers / "results.py")) << writers;
    const fs::path work = fs::temp_directory_path() / ("result_layouts_writer_" + std::to_string(::getpid()));
    const fs::path copy = work / "assets";
    fs::remove_all(work);
    fs::create_directories(work / "tools" / "layouts");
    fs::copy(committed, copy, fs::copy_options::recursive);
    for (const fs::directory_entry& entry : fs::directory_iterator(writers))
        if (entry.path().extension() == ".py") fs::copy_file(entry.path(), work / "tools" / "layouts" / entry.path().filename());
    const std::string command = "python3 '" + (work / "tools" / "layouts" / "results.py").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::vector<std::string> differences;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(copy)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), copy);
        if (!fs::exists(committed / relative)) differences.push_back("written, not committed: " + relative.string());
        else if (bytesOf(entry.path()) != bytesOf(committed / relative))
            differences.push_back("written otherwise than committed: " + relative.string());
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(committed)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), committed);
        if (!fs::exists(copy / relative)) differences.push_back("committed, removed by the writer: " + relative.string());
    }
    fs::remove_all(work);
    EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
}

} // namespace result_layouts_writer_test
