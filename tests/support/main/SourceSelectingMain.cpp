// The main of every test program that holds the tests of a whole folder.
//
// `--source=NAME.cpp` runs only the tests defined in that source file: CTest registers each
// source of the folder as a test of its own that way, so each file's tests still run in a
// process of their own (many start SDL, a GL context or the game's allocator) and in parallel
// with the other files'. Without it the program runs every test of the folder, and the usual
// `--gtest_filter` and `--gtest_list_tests` work as in any Google Test program.
//
// The tests run in the build folder, where the generated asset root and the data folder
// are: started from elsewhere, the program moves there first (EnterBuildFolder.cpp).

#include "platform/vyn/VynTest.h"
#include "runtime/shell/ShellConnect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

std::string_view baseName(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Every test defined in `source`, as a Google Test filter; empty when there is none.
std::string filterForSource(std::string_view source)
{
    std::string filter;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& test = *suite.GetTestInfo(t);
            if (baseName(test.file()) != source) continue;
            if (!filter.empty()) filter += ':';
            filter += test.test_suite_name();
            filter += '.';
            filter += test.name();
        }
    }
    return filter;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Test programs run side by side: their cabinets' links take ports the system chooses.
    VynTest::setLinkFirstPort(0);
    // The tables and links the game's start hands over, for tests that make scenes and
    // screens without starting the whole game.
    shellConnect();

    std::string_view source;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--source=")) {
            source = arg.substr(std::string_view("--source=").size());
        } else {
            std::fprintf(stderr, "%s: unknown argument %s (--source=FILE.cpp, --gtest_*)\n", argv[0], argv[i]);
            return 2;
        }
    }

    // A death test's child started again by Google Test brings its own filter.
    if (!source.empty() && GTEST_FLAG_GET(internal_run_death_test).empty()) {
        if (GTEST_FLAG_GET(filter) != "*") {
            std::fprintf(stderr, "%s: --source and --gtest_filter do not go together\n", argv[0]);
            return 2;
        }
        const std::string filter = filterForSource(source);
        if (filter.empty()) {
            std::fprintf(stderr, "%s: no test is defined in %.*s\n", argv[0], int(source.size()), source.data());
            return 1;
        }
        GTEST_FLAG_SET(filter, filter);
    }
    return RUN_ALL_TESTS();
}
