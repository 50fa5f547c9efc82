// The online gallery against the menu sequencer's screen factory: every online and my-data
// screen the sequencer can make (ids 4-29) is a built screen, not a placeholder, and some
// gallery picture shows it; so is the online top menu shown as a scene of its own. The
// pictures and their records are read from build/online_gallery/, which the gallery programs
// fill earlier in the same ctest run (tests/CMakeLists.txt orders them). Run on its own, in a
// build folder where some screen has no picture yet, the check first has the gallery programs
// draw the whole gallery afresh.

#include "menu/MainMenuSeq.h"
#include "menu/MenuScreenPlaceholder.h"
#include "menu/OutgameTask.h"
#include "runtime/SceneId.h"
#include "runtime/shell/SceneTable.h"
#include "support/HeadlessGraphics.h"
#include "support/MenuHarness.h"
#include "support/OnlineGallery.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScriptedNetworkManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace screen_gallery_coverage_test {
namespace {

using support::GalleryRecord;
using support::OnlineGalleryTest;
using support::ScopedNetworkManager;
using support::ScriptedNetworkManager;

constexpr int32_t kFirstOnlineId = 4;
constexpr int32_t kLastOnlineId = 29;
// The club room search: not offered, so it keeps its placeholder.
constexpr int32_t kNotOffered = 14;
// The screens of the online lobby, the leagues, my data and the replays.
const std::set<int32_t> kOnlineScreens = {4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20, 24, 25, 26, 29};
// The scenes that show an online screen without the menu sequence.
const std::vector<int32_t> kOnlineScreenScenes = {SceneId::OnlineTop};

enum class Made { kNothing, kPlaceholder, kScreen };

// What the sequencer makes for a screen id asked for on top of the main menu, on a connected
// kit service.
Made madeFor(int32_t id)
{
    ScriptedNetworkManager network;
    ScopedNetworkManager installed(&network);
    EXPECT_TRUE(OnlineGalleryTest::connectKit(network));
    MenuHarness h{SceneId::MainMenu, SceneId::CabinetEntry};
    auto* sequence = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
    h.adopt(sequence);
    sequence->changeScreen(id);
    const OutgameTask* screen = sequence->currentScreen();
    if (!screen) return Made::kNothing;
    return dynamic_cast<const MenuScreenPlaceholder*>(screen) ? Made::kPlaceholder : Made::kScreen;
}

// Made once for both tests: each screen loads its layout and textures.
const std::map<int32_t, Made>& madeInOnlineRange()
{
    static const std::map<int32_t, Made> made = [] {
        std::map<int32_t, Made> found;
        for (int32_t id = kFirstOnlineId; id <= kLastOnlineId; ++id) {
            const Made what = madeFor(id);
            if (what != Made::kNothing) found[id] = what;
        }
        return found;
    }();
    return made;
}

TEST(ScreenGalleryCoverage, SequencerMakesEveryOnlineScreenAndOnlyTheUnofferedOneIsAPlaceholder)
{
    std::set<int32_t> screens;
    std::set<int32_t> placeholders;
    for (const auto& [id, what] : madeInOnlineRange()) {
        screens.insert(id);
        if (what == Made::kPlaceholder) placeholders.insert(id);
    }
    EXPECT_EQ(screens, kOnlineScreens);
    EXPECT_EQ(placeholders, std::set<int32_t>{kNotOffered});
    for (const int32_t scene : kOnlineScreenScenes) EXPECT_NE(sceneTable[scene].factory, nullptr) << "scene " << scene;
}

// The programs that hold the gallery tests, beside this one, and the tests that draw: every
// gallery but this check and the my-data screens' left-behind pictures, which keep no record.
const char* const kGalleryPrograms[] = {"test_lobby", "test_mydata", "test_online", "test_ranking"};
constexpr const char* kGalleryFilter = "--gtest_filter=*Gallery*-ScreenGallery*:*LeftBehindGallery*";
// A whole gallery program takes a few minutes on a loaded machine; one that has not ended
// long after is taken as hung.
constexpr auto kGalleryProgramLimit = std::chrono::minutes(20);

// Runs one gallery program to its end, its output kept in the gallery folder beside the
// pictures; the error when it cannot be run, was stopped or failed.
std::string runGalleryProgram(const std::filesystem::path& program)
{
    const std::string log = OnlineGalleryTest::galleryFolder() + "/" + program.filename().string() + ".log";
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return "cannot write " + log + ": " + std::strerror(errno);
    std::string path = program.string();
    std::string filter = kGalleryFilter;
    char* argv[] = {path.data(), filter.data(), nullptr};
    // Not the sharding or filter this program may have been given through its environment.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_", 6) != 0) env.push_back(*e);
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that a hung program goes with everything it started.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out);
    if (spawned != 0) return "cannot run " + path + ": " + std::strerror(spawned);

    const auto until = std::chrono::steady_clock::now() + kGalleryProgramLimit;
    int raw = 0;
    while (::waitpid(pid, &raw, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
            return path + " did not end (output in " + log + ")";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) return path + " failed (output in " + log + ")";
    return {};
}

// Draws the whole gallery afresh with the gallery programs: the records of earlier runs are
// forgotten first, as in a ctest run, so that a state since taken out does not count. The
// errors of the programs that did not run through.
std::vector<std::string> drawGallery()
{
    std::error_code ignored;
    std::filesystem::remove_all(OnlineGalleryTest::recordFolder(), ignored);
    std::filesystem::create_directories(OnlineGalleryTest::galleryFolder(), ignored);
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
    std::vector<std::string> errors;
    for (const char* name : kGalleryPrograms) {
        const std::string error = runGalleryProgram(folder / name);
        if (!error.empty()) errors.push_back(error);
    }
    return errors;
}

// The records are only written where the gallery can draw.
class ScreenGalleryPictures : public HeadlessRendererTest {};

TEST_F(ScreenGalleryPictures, EveryScreenTheSequencerMakesHasAPicture)
{
    if (noRenderer()) return;
    std::set<int32_t> screensShown;
    std::set<int32_t> scenesShown;
    const auto readShown = [&] {
        screensShown.clear();
        scenesShown.clear();
        for (const GalleryRecord& record : OnlineGalleryTest::readRecords())
            (record.scene ? scenesShown : screensShown).insert(record.id);
    };
    const auto somethingMissing = [&] {
        for (const auto& [id, what] : madeInOnlineRange())
            if (id != kNotOffered && !screensShown.count(id)) return true;
        for (const int32_t scene : kOnlineScreenScenes)
            if (!scenesShown.count(scene)) return true;
        return false;
    };
    readShown();
    // In a ctest run the gallery programs have drawn just before (TUMBALO_GALLERY_DRAWN is set
    // there): what they did not draw is missing, and drawing it again would only repeat that.
    const char* drawnBefore = std::getenv("TUMBALO_GALLERY_DRAWN");
    if (!(drawnBefore && std::strcmp(drawnBefore, "1") == 0) && somethingMissing()) {
        for (const std::string& error : drawGallery()) ADD_FAILURE() << error;
        readShown();
    }

    for (const auto& [id, what] : madeInOnlineRange()) {
        if (id == kNotOffered) continue;
        EXPECT_TRUE(screensShown.count(id)) << "no gallery picture shows menu screen " << id << " (pictures in "
                                            << OnlineGalleryTest::galleryFolder() << ")";
    }
    for (const int32_t scene : kOnlineScreenScenes)
        EXPECT_TRUE(scenesShown.count(scene)) << "no gallery picture shows scene " << scene;
}

} // namespace
} // namespace screen_gallery_coverage_test
