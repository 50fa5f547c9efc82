// The online gallery against the menu sequencer's screen factory: every online and my-data
// screen the sequencer can make (ids 4-29) is a built screen, not a placeholder, and some
// gallery picture shows it; so is the online top menu shown as a scene of its own. The
// pictures and their records are read from build/online_gallery/, which the gallery programs
// fill earlier in the same ctest run (tests/CMakeLists.txt orders them).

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

#include <map>
#include <set>
#include <string>
#include <vector>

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

// The records are only written where the gallery can draw.
class ScreenGalleryPictures : public HeadlessRendererTest {};

TEST_F(ScreenGalleryPictures, EveryScreenTheSequencerMakesHasAPicture)
{
    if (noRenderer()) return;
    const std::vector<GalleryRecord> records = OnlineGalleryTest::readRecords();
    std::set<int32_t> screensShown;
    std::set<int32_t> scenesShown;
    for (const GalleryRecord& record : records) (record.scene ? scenesShown : screensShown).insert(record.id);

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
