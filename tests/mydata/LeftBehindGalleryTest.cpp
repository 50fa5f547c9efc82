// What a screen leaves behind. Each case opens a screen fresh and takes a picture of a state,
// then, on a fresh screen again, does something that must leave no trace on that state (a
// page opened and left, a popup opened and closed, a tab switched away from) and takes a
// second picture of the same state. Outside what moves by itself (the cursor's loops, found by
// picturing the fresh state several times) the two pictures agree. Both pictures are kept in
// build/online_gallery/ as left_behind_<case>_fresh.png and _after.png for a person to look at.

#include "graphic/Fade.h"
#include "menu/MainMenuSeq.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MenuResumeState.h"
#include "menu/OutgameTask.h"
#include "mydata/MydataKansyouTask.h"
#include "mydata/MydataKansyou_Popup.h"
#include "mydata/MydataKansyou_ReplayLists.h"
#include "mydata/MydataKansyou_Replay_Tab.h"
#include "online/MatchSettings.h"
#include "online/NetworkRadioManager.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "setup/PreGameSettingTask.h"
#include "solo/HeadlessTournament.h"
#include "support/MenuRendererTest.h"
#include "support/ScreenPng.h"

#include <gtest/gtest.h>

#include "MydataKansyou_ReplayFixture.h"
#include "MydataTestServices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace left_behind_gallery_test {
namespace {

using namespace replay_fixture;
namespace replay = mydata::replay;

constexpr uint32_t kDecide = 0x1, kBack = 0x2, kRight = 0x10, kLeft = 0x20;
constexpr int32_t kViewingScreen = 8;
// The viewing screen's tabs: own replays and the staff roll.
constexpr int kOwnReplaysTab = 0, kStaffRollTab = 2;
// The pre-game settings' main-page buttons.
constexpr int kHandicapButton = 1, kGameRulesButton = 2, kDecorationButton = 4;

// A channel further apart than this between the pictures counts as a difference: the
// renderer draws the same frame the same way, so only a real change gets this far.
constexpr int kChannelTolerance = 40;
// A moving pixel of the fresh state masks its neighbours this far: the loops' samples do not
// catch every frame of the motion.
constexpr int kMaskMargin = 6;
// Differences allowed outside the moving parts. A left-behind word is hundreds of pixels.
constexpr int kAllowedDifferences = 40;

// One screen under a fresh harness that draws only the frames it reads back.
struct Stage {
    std::unique_ptr<ScopedReplayLibrary> library;
    std::unique_ptr<MenuHarness> h;
    bool draw = false;
    MainMenuSeq* sequence = nullptr;
    PreGameSettingTask* pregame = nullptr;

    ~Stage()
    {
        h.reset();
        library.reset();
    }

    void press(uint32_t button, int after = 20)
    {
        h->hold(0, button);
        h->frame();
        h->release(0, button);
        h->frames(after);
    }
    // A left or right press that moves a cursor: its first auto-repeat pulse with it.
    void step(uint32_t button)
    {
        h->pulse(0, button);
        h->frame();
        h->frames(10);
    }

    MydataKansyouTask* viewing() const
    {
        return sequence ? dynamic_cast<MydataKansyouTask*>(sequence->currentScreen()) : nullptr;
    }
    MydataKansyou_Replay_Tab* replays() const
    {
        MydataKansyouTask* s = viewing();
        return s ? dynamic_cast<MydataKansyou_Replay_Tab*>(s->replayTab) : nullptr;
    }
};

// The read-back fixture's start, for the stages the cases build.
struct ReadBackStart : MenuRendererTest {
    using MenuRendererTest::startMenuReadBack;
};

// The harness as the gallery starts it: the read-back hook, the system font, no menu to
// resume, an empty player table whose first-visit notice was shown, no fade.
void startHarness(Stage& stage, int32_t scene, int32_t previous)
{
    stage.h = std::make_unique<MenuHarness>(scene, previous);
    ReadBackStart::startMenuReadBack(*stage.h, stage.draw);
    playerTable.count = 1;
}

// -- The viewing screen ----------------------------------------------------------------------

FixtureReplay ownReplay(int slot, int day, uint32_t flags = replay::kFlagSeen)
{
    FixtureReplay r;
    r.slot = slot;
    r.day = r.postDay = uint16_t(day);
    r.flags = flags;
    r.playerList = {{u"AKIRA", 3, 0, 1}, {u"BEN", 8, 0, 0}};
    return r;
}

bool viewingSettled(Stage& stage)
{
    return stage.h->runUntil(
        [&] {
            MydataKansyouTask* s = stage.viewing();
            MydataKansyou_Replay_Tab* page = stage.replays();
            return s && s->state == OutgameTask::kStateInput && !s->pressPending && !s->inputBlocked && !s->popupOpen &&
                   s->pendingPopup == MydataKansyouTask::kNoPopup && page && page->firstListShown &&
                   page->storageState == 1 && page->commitState == 0;
        },
        // A store that never answers is given up after 3600 frames.
        4000);
}

// The viewing screen on `tab` over a library of `replays`, as the my-data menu opens it.
bool openViewing(Stage& stage, const std::vector<FixtureReplay>& replays, int tab)
{
    replay::replayLibrary.clear();
    stage.library = std::make_unique<ScopedReplayLibrary>(libraryFile(replays));
    startHarness(stage, SceneId::MainMenu, SceneId::Title);
    // The read-back draws after the tasks too: the utility's step goes before it.
    stage.h->afterTasks = [&stage, draw = stage.h->afterTasks] {
        if (ExtSaveDataUtility* u = ExtSaveDataUtility::instance()) u->update();
        if (draw) draw();
    };
    kansyouTabIndex = tab;
    // The replay store as the my-data menu makes it and leaves it to the viewing screen.
    NetworkRadioManager::destroyInstance();
    auto* store = new NetworkRadioManager(nullptr, nullptr, nullptr);
    radioManagerOwnedByMenu = 1;
    store->showAll = true;
    store->requestLocalHeaders();
    stage.sequence = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
    stage.h->adopt(stage.sequence);
    mydataOpenFromMainMenu(*stage.sequence, kViewingScreen);
    return viewingSettled(stage);
}

// Decide on the list's first row, then through the replay menu's delete and the question's
// yes; the store's wait follows, and the screen settles once it has closed.
bool deleteFirstReplay(Stage& stage)
{
    stage.press(kDecide);  // into the list
    stage.press(kDecide);  // the replay menu
    MydataKansyouTask* s = stage.viewing();
    if (!s || !s->popupOpen) return false;
    for (int i = 0; i < 3 && s->cursor != 0; ++i) stage.press(kRight);  // onto delete
    if (s->cursor != 0) return false;
    stage.press(kDecide, 60);
    if (!s->popupOpen || stage.viewing()->popup->kind != MydataKansyou_Popup::kKindConfirm) return false;
    for (int i = 0; i < 3 && s->cursor != 4; ++i) stage.press(kRight);  // onto yes
    if (s->cursor != 4) return false;
    stage.press(kDecide);
    bool waited = stage.h->runUntil([&] { return s->popupOpen && s->popup->kind == MydataKansyou_Popup::kKindWait; }, 600);
    return waited && viewingSettled(stage) && stage.replays()->replayCount(0) == 1;
}

// -- The pre-game settings of a tournament ---------------------------------------------------

// The tournament's road: one player and seven computers, the classic rule, seated as the
// tournament seats them.
bool openTournamentSettings(Stage& stage)
{
    startHarness(stage, SceneId::PreGameSettings, SceneId::Tournament);
    std::memset(&matchRoster, 0, sizeof matchRoster);
    matchSettings = MatchSettings{};
    if (!HeadlessTournament::setupRoster(0, 8, 7, false)) return false;
    stage.pregame = new PreGameSettingTask(nullptr);
    stage.h->adopt(stage.pregame);
    return stage.h->runUntil([&] { return stage.pregame->state == PreGameSettingTask::kInput; }, 240);
}

bool onPage(Stage& stage, int32_t page)
{
    PreGameSettingTask* s = stage.pregame;
    return stage.h->runUntil([&] { return s->page == page && s->state == PreGameSettingTask::kInput; }, 240);
}

// The main page's cursor onto a button, stepping left.
bool toButton(Stage& stage, int button)
{
    for (int i = 0; i < 5 && stage.pregame->cursor != button; ++i) stage.step(kLeft);
    return stage.pregame->cursor == button;
}

// A main-page button decided and its page shown.
bool openPage(Stage& stage, int button, int32_t page)
{
    if (!toButton(stage, button)) return false;
    stage.press(kDecide);
    return onPage(stage, page);
}

// The decoration page opened and left by the back button.
bool visitDecoration(Stage& stage)
{
    if (!openPage(stage, kDecorationButton, PreGameSettingTask::kDecorationPage)) return false;
    stage.press(kBack);
    return onPage(stage, PreGameSettingTask::kMainPage);
}

// -- Pictures --------------------------------------------------------------------------------

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// One frame drawn and read back after the animations of a second have run.
Picture take(Stage& stage, int settleFrames = 60)
{
    stage.h->frames(settleFrames);
    stage.draw = true;
    stage.h->frame();
    stage.draw = false;
    Picture p;
    p.rgba = screenReadTopDown(&p.width, &p.height);
    return p;
}

void keep(const Picture& picture, const std::string& name)
{
    const std::string folder = std::filesystem::current_path().string() + "/online_gallery";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(screenPngWrite(folder + "/" + name + ".png", picture.width, picture.height, picture.rgba)) << name;
}

bool differs(const Picture& a, const Picture& b, size_t pixel)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(a.rgba[pixel * 4 + c]) - int(b.rgba[pixel * 4 + c])) > kChannelTolerance) return true;
    return false;
}

// The pixels that move by themselves: where samples of one state differ from the first,
// widened by the margin.
std::vector<uint8_t> movingMask(const std::vector<Picture>& samples)
{
    const Picture& first = samples.front();
    const int w = first.width, h = first.height;
    std::vector<uint8_t> moving(size_t(w) * h, 0);
    for (size_t s = 1; s < samples.size(); ++s)
        for (size_t i = 0; i < moving.size(); ++i)
            if (differs(first, samples[s], i)) moving[i] = 1;
    std::vector<uint8_t> mask(moving.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!moving[size_t(y) * w + x]) continue;
            for (int yy = std::max(0, y - kMaskMargin); yy <= std::min(h - 1, y + kMaskMargin); ++yy)
                for (int xx = std::max(0, x - kMaskMargin); xx <= std::min(w - 1, x + kMaskMargin); ++xx)
                    mask[size_t(yy) * w + xx] = 1;
        }
    return mask;
}

struct Difference {
    int count = 0;
    int left = 0, top = 0, right = -1, bottom = -1;  // the box around them
};

Difference compare(const Picture& fresh, const Picture& after, const std::vector<uint8_t>& mask)
{
    Difference d;
    d.left = fresh.width, d.top = fresh.height;
    for (int y = 0; y < fresh.height; ++y)
        for (int x = 0; x < fresh.width; ++x) {
            const size_t i = size_t(y) * fresh.width + x;
            if (mask[i] || !differs(fresh, after, i)) continue;
            ++d.count;
            d.left = std::min(d.left, x), d.right = std::max(d.right, x);
            d.top = std::min(d.top, y), d.bottom = std::max(d.bottom, y);
        }
    return d;
}

// -- The cases -------------------------------------------------------------------------------

struct Case {
    const char* name;
    // A fresh screen brought to the state.
    std::function<bool(Stage&)> fresh;
    // A fresh screen that does the action and ends in the same state.
    std::function<bool(Stage&)> after;
};

// Failures name the case.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const std::vector<FixtureReplay> kTwoReplays = {ownReplay(2, 20), ownReplay(1, 10)};
const std::vector<FixtureReplay> kOlderReplay = {ownReplay(1, 10)};
const std::vector<FixtureReplay> kFavourite = {ownReplay(1, 10, replay::kFlagSeen | replay::kFlagFavourite)};

const Case kCases[] = {
    // The decoration page's choices ("Skin 1", "On") stood where the other pages show theirs.
    {"pregame_rules_after_decoration",
     [](Stage& s) { return openTournamentSettings(s) && openPage(s, kGameRulesButton, PreGameSettingTask::kGamePage); },
     [](Stage& s) {
         return openTournamentSettings(s) && visitDecoration(s) &&
                openPage(s, kGameRulesButton, PreGameSettingTask::kGamePage);
     }},
    {"pregame_handicap_after_decoration",
     [](Stage& s) { return openTournamentSettings(s) && openPage(s, kHandicapButton, PreGameSettingTask::kHandicapPage); },
     [](Stage& s) {
         return openTournamentSettings(s) && visitDecoration(s) &&
                openPage(s, kHandicapButton, PreGameSettingTask::kHandicapPage);
     }},
    {"pregame_main_after_decoration",
     [](Stage& s) { return openTournamentSettings(s) && toButton(s, kDecorationButton); },
     [](Stage& s) { return openTournamentSettings(s) && visitDecoration(s); }},
    // The replay menu, the question and the store's wait ("Please wait a moment") opened and
    // closed over the list: what is left is the list of the replay that stays.
    {"my_replays_after_delete",
     [](Stage& s) {
         if (!openViewing(s, kOlderReplay, kOwnReplaysTab)) return false;
         s.press(kDecide);
         return viewingSettled(s);
     },
     [](Stage& s) { return openViewing(s, kTwoReplays, kOwnReplaysTab) && deleteFirstReplay(s); }},
    // A favourite's star belongs to its row of the list: the staff roll shows none, whether
    // the screen opens on it or the list's tab is left for it.
    {"staff_roll_after_favourite",
     [](Stage& s) { return openViewing(s, kFavourite, kStaffRollTab); },
     [](Stage& s) {
         if (!openViewing(s, kFavourite, kOwnReplaysTab)) return false;
         s.press(kRight);
         s.press(kRight);
         return viewingSettled(s) && kansyouTabIndex == kStaffRollTab;
     }},
};

class LeftBehindGalleryTest : public MenuRendererTest, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override
    {
        replay::replayLibrary.clear();
        replayReturnPending = 0, replayReturnTop = 0, replayReturnCursor = 0;
        NetworkRadioManager::destroyInstance();
        radioManagerOwnedByMenu = 0;
        kansyouTabIndex = 0;
        menuResumeState = {};
        std::memset(&playerTable, 0, sizeof playerTable);
        std::memset(&matchRoster, 0, sizeof matchRoster);
        matchSettings = MatchSettings{};
        systemMessageManagerTask.reset();
        MenuRendererTest::TearDown();
    }
};

TEST_P(LeftBehindGalleryTest, TheStateLooksAsOnAFreshScreen)
{
    if (noRenderer()) return;
    const Case& c = GetParam();
    std::vector<Picture> samples;
    {
        Stage stage;
        ASSERT_TRUE(c.fresh(stage));
        samples.push_back(take(stage));
        // The loops of the state, caught at other frames.
        for (int i = 0; i < 5; ++i) samples.push_back(take(stage, 7 + 6 * i));
        EXPECT_TRUE(stage.h->misses.empty()) << *stage.h->misses.begin();
    }
    systemMessageManagerTask.reset();
    Picture after;
    {
        Stage stage;
        ASSERT_TRUE(c.after(stage));
        after = take(stage);
        EXPECT_TRUE(stage.h->misses.empty()) << *stage.h->misses.begin();
    }
    systemMessageManagerTask.reset();
    ASSERT_EQ(after.width, samples.front().width);
    ASSERT_EQ(after.height, samples.front().height);
    keep(samples.front(), std::string("left_behind_") + c.name + "_fresh");
    keep(after, std::string("left_behind_") + c.name + "_after");
    const Difference d = compare(samples.front(), after, movingMask(samples));
    EXPECT_LE(d.count, kAllowedDifferences)
        << "left behind in x " << d.left << "-" << d.right << ", y " << d.top << "-" << d.bottom;
}

INSTANTIATE_TEST_SUITE_P(Screens, LeftBehindGalleryTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace left_behind_gallery_test
