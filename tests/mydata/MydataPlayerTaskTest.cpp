// The player screen (menu screen 5) driven headless through the menu sequencer with its own
// layout: the tab strip, the character tab's regions, rules and portrait archives, the
// decoration tab's records, choices and music preview, and the icon tab's profile bits and
// thumbnail.

#include "mydata/MydataPlayerTask.h"
#include "mydata/MydataPlayer_CharaTab.h"
#include "mydata/MydataPlayer_DecorateTab.h"
#include "mydata/MydataPlayer_IconTab.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastMessage.h"
#include "graphic/FlitmarkCastOps.h"
#include "menu/MainMenuSeq.h"
#include "menu/PopupLayer.h"
#include "menu/PlayerIconResource.h"
#include "menu/OutgameTask.h"
#include "runtime/FileArchive.h"
#include "runtime/FileInputStream.h"
#include "runtime/Input.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "support/MenuHarness.h"

#include <gtest/gtest.h>

#include "MydataTestServices.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace mydata_player_task_test {
namespace {

using MydataPlayerTab::MydataPlayer_CharaTab;
using MydataPlayerTab::MydataPlayer_DecorateTab;
using MydataPlayerTab::MydataPlayer_IconTab;

constexpr uint32_t kDecide = OutgameTask::kButtonDecide, kRight = 0x10, kLeft = 0x20;
constexpr int32_t kScreenPlayer = 5;

// A read that stays busy for a number of pumps of the request list: queued against an
// archive, it keeps that archive busy as a slow disc would.
class SlowRead : public File::FileInputStream {
public:
    explicit SlowRead(int pumps) : File::FileInputStream(0), pumpsLeft_(pumps) {}
    bool isBusy() const override { return pumpsLeft_-- > 0; }

private:
    mutable int pumpsLeft_;
};

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.count = 1;
        playerSaveReset(&playerTable.entries[0].game);
        input = Input::InputPf::create();
        harness = std::make_unique<MenuHarness>(SceneId::MainMenu, SceneId::Title);
    }
    void TearDown() override
    {
        if (harness) {
            harness->afterTasks = nullptr;
            // Let every slow read finish before the file layer goes.
            harness->runUntil([&] { return !slowReadsPending(); }, 1000);
        }
        harness.reset();
        Input::InputPf::destroy();
        std::memset(&playerTable, 0, sizeof playerTable);
    }
    MenuHarness& h() const { return *harness; }
    PlayerTableEntry& entry() const { return playerTable.entries[0]; }

    void start()
    {
        seq = mydataStartFromMainMenu(h(), kScreenPlayer);
        ASSERT_NE(screen(), nullptr);
        ASSERT_TRUE(settle());
    }
    MydataPlayerTask* screen() const { return seq ? dynamic_cast<MydataPlayerTask*>(seq->currentScreen()) : nullptr; }
    bool settle(int limit = 900)
    {
        return h().runUntil(
            [&] {
                MydataPlayerTask* s = screen();
                return s && s->state == OutgameTask::kStateInput && !s->pressPending && s->introDone &&
                       (s->popupOpen || s->pendingPopup == MydataPlayerTask::kPopupNone);
            },
            limit);
    }
    void pressAndSettle(uint32_t button)
    {
        h().press(button);
        ASSERT_TRUE(settle());
    }
    // Keep the archive busy for `pumps` more pumps of the request list.
    void slowDown(uint32_t archive, int pumps)
    {
        FileAsyncRequest* request = fileAllocRequest();
        ASSERT_NE(request, nullptr);
        slowReads.push_back(std::make_unique<SlowRead>(pumps));
        request->stream = slowReads.back().get();
        request->archiveHandle = archive;
        slowRequests.push_back(request);
    }
    bool slowReadsPending() const
    {
        for (size_t i = 0; i < slowRequests.size(); ++i)
            if (slowRequests[i]->stream == slowReads[i].get()) return true;
        return false;
    }
    // A step of the current row as a quick press gives it: one frame held, one released.
    void stepRight()
    {
        h().hold(0, kRight);
        h().pulse(0, kRight);
        h().frame();
        h().release(0, kRight);
        h().frame();
    }
    MydataPlayer_CharaTab* chara() const { return screen()->charaTab(); }
    MydataPlayer_DecorateTab* deco() const { return screen()->decorateTab(); }
    MydataPlayer_IconTab* icon() const { return screen()->iconTab(); }

    Input::InputPf* input = nullptr;
    std::vector<std::unique_ptr<SlowRead>> slowReads;
    std::vector<FileAsyncRequest*> slowRequests;
    std::unique_ptr<MenuHarness> harness;
    MainMenuSeq* seq = nullptr;
};

// Left from the icon tab reaches the decoration tab, right from there the icon tab again.
TEST_F(PlayerTest, TabsWrapBothWays)
{
    start();
    EXPECT_EQ(screen()->currentTab, 0);
    pressAndSettle(kLeft);
    EXPECT_EQ(screen()->currentTab, 2);
    EXPECT_EQ(screen()->currentPage, deco());
    pressAndSettle(kRight);
    EXPECT_EQ(screen()->currentTab, 0);
    pressAndSettle(kRight);
    EXPECT_EQ(screen()->currentTab, 1);
}

// The player screen asks the sound front end for sound-effect group 1 alone.
TEST_F(PlayerTest, TheScreenNeedsSoundEffectGroupOne)
{
    SoundSystemXAudio2* saved = soundSystem;
    // Never started: it only keeps the list of needed groups.
    auto sound = std::make_unique<SoundSystemXAudio2>();
    soundSystem = sound.get();
    for (int32_t& group : soundSystem->seGroups) group = -1;
    // Built on its own; the menu sequencer's tests take the road through the sequencer.
    auto* player = new MydataPlayerTask(nullptr);
    h().adopt(player);
    EXPECT_EQ(std::vector<int32_t>(std::begin(soundSystem->seGroups), std::end(soundSystem->seGroups)),
              (std::vector<int32_t>{1, -1, -1, -1, -1, -1}));
    harness.reset();
    soundSystem = saved;
}

// Every tab entered and stepped, a popup opened on each: nothing the screen asks for is missing
// (layout, portraits, icon parts, the icon-name table and font, texts, music).
TEST_F(PlayerTest, EveryTabAndItsPopupFindTheirAssets)
{
    start();
    for (int tab = 0; tab < 3; ++tab) {
        pressAndSettle(kDecide);
        h().hold(0, kRight);
        h().pulse(0, kRight);
        h().frame();
        h().release(0, kRight);
        ASSERT_TRUE(settle());
        while (screen()->cursor < screen()->currentRowTab()->okRow) pressAndSettle(0x80);
        pressAndSettle(kDecide);
        ASSERT_TRUE(screen()->popupOpen) << tab;
        // Answer each popup until the tab is back in tab-select mode: the save question yes,
        // the notices OK; the saving window closes by itself.
        for (int answers = 0; answers < 6 && !screen()->tabSelectMode; ++answers) {
            ASSERT_TRUE(h().runUntil([&] { return screen()->popupOpen || screen()->tabSelectMode; }, 900));
            if (screen()->tabSelectMode) break;
            const int32_t kind = screen()->popup->kind;
            if (kind == MydataRowScreen::kPopupSaving) {
                ASSERT_TRUE(h().runUntil([&] { return screen()->popup->kind != MydataRowScreen::kPopupSaving || !screen()->popupOpen; }, 900));
                continue;
            }
            if (kind == MydataPlayerTask::kPopupSaveQuestion && screen()->cursor != MydataRowPopup::kButtonConfirm)
                pressAndSettle(kRight);
            pressAndSettle(kDecide);
            ASSERT_TRUE(h().runUntil([&] { return !screen()->popup->closing; }, 600));
            ASSERT_TRUE(settle());
        }
        EXPECT_TRUE(screen()->tabSelectMode) << tab;
        h().runUntil([&] { return chara()->shownCharacter >= 0 || tab != 1; }, 60000);
        pressAndSettle(kRight);
    }
    // Each tab's first row was stepped once and saved.
    EXPECT_EQ((entry().game.profileFlags2 >> 23) & 0xFFu, 1u);
    EXPECT_EQ(entry().game.profileFlags & 0xFFu, 1u);
    for (const DecorationSetting& d : entry().game.decoration) EXPECT_EQ(d.fieldPattern, 4);
    EXPECT_TRUE(h().misses.empty()) << *h().misses.begin();
}

// Display slots of home-region ids: ids 0-99 as they are, id 100 last, 101-182 one down.
TEST(PlayerRegionSlots, SlotsAndIdsMapBothWays)
{
    const struct {
        int32_t id, slot;
    } cases[] = {{0, 0}, {1, 1}, {99, 99}, {100, 182}, {101, 100}, {150, 149}, {182, 181}};
    for (const auto& c : cases) {
        EXPECT_EQ(MydataPlayer_CharaTab::regionSlot(c.id), c.slot) << c.id;
        EXPECT_EQ(MydataPlayer_CharaTab::regionIdOfSlot(c.slot), c.id) << c.slot;
    }
    // Stored ids past the list, and slots past it, read as none.
    EXPECT_EQ(MydataPlayer_CharaTab::regionSlot(183), 0);
    EXPECT_EQ(MydataPlayer_CharaTab::regionSlot(255), 0);
    EXPECT_EQ(MydataPlayer_CharaTab::regionIdOfSlot(183), 0);
}

// The region row steps through the ids in order: 99, 100, 101 are the slots 99, 182, 100;
// past 182 it wraps on a fresh press and stops while held.
TEST_F(PlayerTest, RegionRowStepsInIdOrder)
{
    start();
    MydataPlayer_CharaTab* t = chara();
    struct Step {
        int32_t fromId;
        bool up, wrap;
        int32_t toId;
        bool stopped;
    } steps[] = {{99, true, true, 100, false},  {100, true, true, 101, false}, {101, false, true, 100, false},
                 {182, true, true, 0, false},   {0, false, true, 182, false},  {182, true, false, 182, true},
                 {0, false, false, 0, true},    {47, true, false, 48, false}};
    for (const Step& s : steps) {
        t->rows[1].value = MydataPlayer_CharaTab::regionSlot(s.fromId);
        screen()->wrapAllowed = s.wrap ? 1 : 0;
        screen()->stepStopped = 0;
        const int32_t slot = t->stepValue(1, s.up);
        EXPECT_EQ(MydataPlayer_CharaTab::regionIdOfSlot(slot), s.toId) << s.fromId << (s.up ? " up" : " down");
        EXPECT_EQ(screen()->stepStopped != 0, s.stopped) << s.fromId;
    }
}

// What the character tab writes: the character, the home region in its byte, the regional
// values cleared when the region changes (and the ranking value and the set bit with none),
// the rule code; and what it reads back of stored values, bad ones included.
TEST_F(PlayerTest, CharacterTabStoresAndLoadsTheProfile)
{
    start();
    MydataPlayer_CharaTab* t = chara();
    struct Case {
        int32_t storedId;  // before the commit
        int32_t chosenId;
        int32_t rule;      // row value 3-5
        uint8_t prefecture, region;
        bool regionalCleared, rankingCleared, bit8;
        uint32_t ruleCode;
    } cases[] = {
        {13, 13, 3, 13, 0, false, false, true, 1},  {13, 120, 4, 0, 120, true, false, true, 2},
        {120, 0, 5, 0, 0, true, true, false, 0},    {0, 0, 5, 0, 0, false, true, false, 0},
        {0, 100, 3, 0, 100, true, false, true, 1},  {60, 47, 4, 47, 0, true, false, true, 2},
    };
    for (const Case& c : cases) {
        PlayerSaveNet& net = entry().net;
        net.hometownPrefecture = uint8_t(c.storedId <= 47 ? c.storedId : 0);
        net.hometownRegion = uint8_t(c.storedId > 47 ? c.storedId : 0);
        net.value1526[0] = net.value1526[1] = 0x5A;
        net.value1520 = 777;
        entry().game.profileFlags = 0xFFFFFF00u;
        entry().game.profileFlags2 = 0xFFFFFFFFu;
        t->rows[0].value = 24 + 17;
        t->rows[1].value = MydataPlayer_CharaTab::regionSlot(c.chosenId);
        t->rows[2].value = c.rule;
        t->storeValues();
        EXPECT_EQ(entry().game.profileFlags & 0xFFu, 17u) << c.chosenId;
        EXPECT_EQ(net.hometownPrefecture, c.prefecture) << c.chosenId;
        EXPECT_EQ(net.hometownRegion, c.region) << c.chosenId;
        EXPECT_EQ(net.value1526[0] == 0 && net.value1526[1] == 0, c.regionalCleared) << c.chosenId;
        EXPECT_EQ(net.value1520 == 0, c.rankingCleared) << c.chosenId;
        EXPECT_EQ((entry().game.profileFlags >> 8) & 1u, c.bit8 ? 1u : 0u) << c.chosenId;
        EXPECT_EQ((entry().game.profileFlags2 >> 2) & 3u, c.ruleCode) << c.chosenId;
        EXPECT_EQ(entry().game.profileFlags2 | (3u << 2), 0xFFFFFFFFu) << "other bits kept";
        // Read back: the same rows.
        t->loadValues();
        EXPECT_EQ(t->rows[0].value, 24 + 17);
        EXPECT_EQ(MydataPlayer_CharaTab::regionIdOfSlot(t->rows[1].value), c.chosenId);
        EXPECT_EQ(t->rows[2].value, c.rule);
    }
    // Stored rule codes 0-3: 0 the default (5), 1 is 3, 2 is 4, and 3, which no row writes, 0.
    const int32_t rules[4] = {5, 3, 4, 0};
    for (uint32_t code = 0; code < 4; ++code) {
        entry().game.profileFlags2 = code << 2;
        t->loadValues();
        EXPECT_EQ(t->rows[2].value, rules[code]) << code;
    }
    // Values no row can show read as the first choice.
    entry().game.profileFlags = 30u;
    entry().net.hometownPrefecture = 0;
    entry().net.hometownRegion = 200;
    t->loadValues();
    EXPECT_EQ(t->rows[0].value, 24);
    EXPECT_EQ(t->rows[1].value, 0);
}

// A portrait read in flight when the tab goes is closed with it: leaving mid-read keeps no
// archive slot.
TEST_F(PlayerTest, LeavingMidReadClosesTheLoadingArchive)
{
    start();
    pressAndSettle(kRight);
    MydataPlayer_CharaTab* t = chara();
    // The first frame after the tab opened started a read of the favourite's portrait.
    ASSERT_TRUE(h().runUntil([&] { return t->loadingArchive != kArchiveHandleNone || t->shownArchive != kArchiveHandleNone; }, 60000));
    // Another character, and the tab stops being current before the read is adopted.
    t->rows[0].value = 24 + 9;
    h().runUntil([&] { return t->loadingArchive != kArchiveHandleNone && t->loadingCharacter == 9; }, 60000);
    ASSERT_EQ(t->loadingCharacter, 9);
    const uint32_t loading = t->loadingArchive;
    const uint32_t shown = t->shownArchive;
    screen()->switchTab(false);
    ArchiveSlot* slot = fileGetArchiveSlot(loading);
    ASSERT_NE(slot, nullptr);
    const uint16_t references = slot->refCount;
    ArchiveSlot* shownSlot = fileGetArchiveSlot(shown);
    const uint16_t shownReferences = shownSlot ? shownSlot->refCount : 0;
    delete screen()->tabs[1];
    screen()->tabs[1] = nullptr;
    EXPECT_EQ(slot->refCount, references - 1) << "the loading archive is let go";
    if (shownSlot) { EXPECT_EQ(shownSlot->refCount, shownReferences - 1) << "and the shown one"; }
}

// With portraits that take many frames to read, stepping the character quickly reads only
// the first and the last character passed: never two portraits at once, and the picture at
// the end is the last chosen character's.
TEST_F(PlayerTest, QuickCharacterStepsSkipIntermediatePortraits)
{
    start();
    pressAndSettle(kRight);
    MydataPlayer_CharaTab* t = chara();
    const int32_t first = t->rows[0].value - 24;
    ASSERT_TRUE(h().runUntil([&] { return t->shownCharacter == first && t->loadingArchive == kArchiveHandleNone; }, 60000));
    pressAndSettle(kDecide);
    ASSERT_EQ(screen()->cursor, 0);

    std::vector<int32_t> reads;
    int maxInFlight = 0;
    uint32_t seen = kArchiveHandleNone;
    h().afterTasks = [&] {
        if (t->loadingArchive != kArchiveHandleNone && (t->loadingArchive != seen || reads.empty())) {
            seen = t->loadingArchive;
            reads.push_back(t->loadingCharacter);
            slowDown(t->loadingArchive, 20);
        }
        if (t->loadingArchive == kArchiveHandleNone) seen = kArchiveHandleNone;
        int inFlight = 0;
        for (const ArchiveSlot& slot : fileArchiveSlots)
            if (slot.handle && std::strstr(slot.path, "chara_tex_L_k") && fileIsArchiveBusy(slot.handle)) ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
    };
    for (int step = 0; step < 4; ++step) stepRight();
    const int32_t last = (first + 4) % MydataPlayer_CharaTab::kCharacters;
    ASSERT_EQ(t->rows[0].value, 24 + last);
    ASSERT_TRUE(h().runUntil([&] { return t->shownCharacter == last && t->loadingArchive == kArchiveHandleNone; }, 60000));
    h().afterTasks = nullptr;

    ASSERT_EQ(reads.size(), 2u) << "only the first and the last step read a portrait";
    EXPECT_EQ(reads[0], (first + 1) % MydataPlayer_CharaTab::kCharacters);
    EXPECT_EQ(reads[1], last);
    EXPECT_LE(maxInFlight, 1);
    const ArchiveSlot* shown = fileGetArchiveSlot(t->shownArchive);
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->path, MydataPlayer_CharaTab::portraitArchive(last));
    EXPECT_NE(t->portrait, nullptr);
}

// A portrait read that ends while the row has moved on: the step that shows it starts the
// read of the row's character at once.
TEST_F(PlayerTest, ShowingAReadPortraitStartsTheNextReadInTheSameStep)
{
    start();
    pressAndSettle(kRight);
    MydataPlayer_CharaTab* t = chara();
    const int32_t first = t->rows[0].value - 24;
    ASSERT_TRUE(h().runUntil([&] { return t->shownCharacter == first && t->loadingArchive == kArchiveHandleNone; }, 60000));
    const int32_t second = (first + 1) % MydataPlayer_CharaTab::kCharacters;
    const int32_t third = (first + 2) % MydataPlayer_CharaTab::kCharacters;
    t->rows[0].value = 24 + second;
    ASSERT_TRUE(h().runUntil([&] { return t->loadingCharacter == second; }, 600));
    t->rows[0].value = 24 + third;
    ASSERT_TRUE(h().runUntil([&] { return t->shownCharacter == second; }, 60000));
    EXPECT_EQ(t->loadingCharacter, third) << "the next read began in the step that showed the portrait";
    EXPECT_NE(t->loadingArchive, kArchiveHandleNone);
}

// Setting up the row arrows poses both at the end of the left arrow's "in" (faded in, full
// size) before their loop starts: they show whole at once and stay so while the loop, which
// moves only the mark, runs.
TEST_F(PlayerTest, TheRowArrowsAreSetUpWholeAtTheEndOfTheirInAndLoopSo)
{
    start();
    pressAndSettle(kRight);
    pressAndSettle(kDecide);
    MydataPlayer_CharaTab* t = chara();
    ASSERT_FALSE(t->rightArrow->isHidden()) << "editing a row: the arrows are shown, so the pose is applied";
    ASSERT_FALSE(t->leftArrow->isHidden());
    t->rightArrow.release();
    t->leftArrow.release();
    t->setupArrows();
    ASSERT_TRUE(t->rightArrow);
    ASSERT_TRUE(t->leftArrow);
    const std::pair<Flitmark::LayerHandle*, const char*> arrows[] = {{&t->rightArrow, "null_arrow_R"},
                                                                     {&t->leftArrow, "null_arrow_L"}};
    const auto alpha = [](const Flitmark::LayerHandle& arrow, const char* root) {
        const Flitmark::CastHandle cast = arrow->findCast(root);
        return cast ? int(cast->getColor() >> 24) : -1;
    };
    for (const auto& [arrow, root] : arrows) {
        SCOPED_TRACE(root);
        EXPECT_TRUE(popupIsCurrent(*arrow, "loop"));
        EXPECT_EQ(alpha(*arrow, root), 0xFF) << "whole before the first frame is drawn";
    }
    // A whole loop: the first frame that shows an arrow otherwise, if any.
    int faded = -1;
    for (int frame = 0; frame < 40 && faded < 0; ++frame) {
        h().frame();
        for (const auto& [arrow, root] : arrows)
            if (alpha(*arrow, root) != 0xFF) faded = frame;
    }
    EXPECT_EQ(faded, -1);
    EXPECT_FLOAT_EQ(t->rightArrow->frame(), t->leftArrow->frame()) << "the pair loops as one";
}

// A new profile gets the decoration defaults in all three records on the first visit, and
// the initialised bit; later visits leave the records alone.
TEST_F(PlayerTest, FirstVisitWritesTheDecorationDefaults)
{
    entry().game.profileFlags2 = 0;
    for (DecorationSetting& d : entry().game.decoration) {
        d.fieldPattern = 20;
        d.pieceSkin = 9;
        d.background = 30;
        d.enabled = 0;
        d.voicesOn = 0;
        d.flags = kDecorationRandomMusic;
    }
    start();
    EXPECT_EQ(entry().game.profileFlags2 & 1u, 1u);
    for (const DecorationSetting& d : entry().game.decoration) {
        EXPECT_EQ(d.fieldPattern, 3);
        EXPECT_EQ(d.pieceSkin, 0);
        EXPECT_EQ(d.background, 6);
        EXPECT_EQ(d.enabled, 1);
        EXPECT_EQ(d.voicesOn, 1);
        EXPECT_EQ(d.flags & kDecorationRandomMusic, 0);
    }
    // A second visit with other records keeps them.
    harness.reset();
    harness = std::make_unique<MenuHarness>(SceneId::MainMenu, SceneId::Title);
    for (DecorationSetting& d : entry().game.decoration) d.fieldPattern = 20;
    seq = nullptr;
    start();
    for (const DecorationSetting& d : entry().game.decoration) EXPECT_EQ(d.fieldPattern, 20);
}

// What the decoration tab writes into all three records and reads back from the third.
TEST_F(PlayerTest, DecorationTabStoresAndLoadsTheRecords)
{
    start();
    MydataPlayer_DecorateTab* t = deco();
    struct Case {
        int32_t bg, skin, music, voices;  // row values
        int16_t fieldPattern, pieceSkin;
        int32_t bgm;
        uint8_t enabled, voicesOn, flags;
    } cases[] = {
        {42, 0, 5, 0, 3, 0, 1, 1, 1, 0},
        {83, 15, 50, 1, -1, -1, -1, 1, 0, kDecorationRandomBackground | kDecorationRandomSkin | kDecorationRandomMusic},
        {82, 14, 51, 0, 38, 14, -1, 0, 1, 0},
        {53, 7, 48, 1, 14, 7, 44, 1, 0, 0},
        {58, 1, 49, 0, 32, 1, 45, 1, 1, 0},
    };
    for (const Case& c : cases) {
        for (DecorationSetting& d : entry().game.decoration) {
            d.drawnBackground = d.drawnSkin = 5;
            d.alternate = 9;
            d.flags = 0xF0;
        }
        t->rows[0].value = c.bg;
        t->rows[1].value = c.skin;
        t->rows[2].value = c.music;
        t->rows[3].value = c.voices;
        t->storeValues();
        for (const DecorationSetting& d : entry().game.decoration) {
            EXPECT_EQ(d.fieldPattern, c.fieldPattern) << c.bg;
            EXPECT_EQ(d.pieceSkin, c.pieceSkin) << c.skin;
            EXPECT_EQ(d.background, c.bgm) << c.music;
            EXPECT_EQ(d.enabled, c.enabled) << c.music;
            EXPECT_EQ(d.voicesOn, c.voicesOn) << c.voices;
            EXPECT_EQ(d.flags & 0x0B, c.flags) << c.bg;
            EXPECT_EQ(d.flags & 0xF0, 0xF0) << "other flags kept";
            EXPECT_EQ(d.drawnBackground, -1);
            EXPECT_EQ(d.drawnSkin, -1);
            EXPECT_EQ(d.alternate, -1);
        }
        t->rows[0].value = t->rows[1].value = t->rows[2].value = t->rows[3].value = -7;
        t->loadValues();
        EXPECT_EQ(t->rows[0].value, c.bg);
        EXPECT_EQ(t->rows[1].value, c.skin);
        EXPECT_EQ(t->rows[2].value, c.music);
        EXPECT_EQ(t->rows[3].value, c.voices);
    }
    // Music off reads as off even with the random bit; a stored skin of 15 or more reads 0; a
    // background that is no built-in reads as the first.
    DecorationSetting& third = entry().game.decoration[2];
    third.enabled = 0;
    third.flags = kDecorationRandomMusic;
    third.pieceSkin = 15;
    third.fieldPattern = 1;
    t->loadValues();
    EXPECT_EQ(t->rows[2].value, 51);
    EXPECT_EQ(t->rows[1].value, 0);
    EXPECT_EQ(t->rows[0].value, 42);
}

// Music values whose slot holds no music (15, 34 and 36) are skipped in both directions,
// random and off are always offered.
TEST_F(PlayerTest, MusicRowSkipsEmptySlots)
{
    start();
    MydataPlayer_DecorateTab* t = deco();
    screen()->wrapAllowed = 1;
    const struct {
        int32_t from;
        bool up;
        int32_t to;
    } steps[] = {{4 + 14, true, 4 + 16}, {4 + 16, false, 4 + 14}, {4 + 33, true, 4 + 35}, {4 + 35, true, 4 + 37},
                 {4 + 37, false, 4 + 35}, {4 + 45, true, 50}, {50, true, 51}, {51, true, 5}, {5, false, 51}};
    for (const auto& s : steps) {
        t->rows[2].value = s.from;
        EXPECT_EQ(t->stepValue(2, s.up), s.to) << s.from;
    }
    for (int32_t slot : {0, 15, 34, 36}) EXPECT_FALSE(t->acceptValue(2, 4 + slot)) << slot;
}

// Decide on the music row prepares the chosen music on stream slot 0, the last two slots as
// well; leaving the rows brings the screen's music back.
TEST_F(PlayerTest, MusicPreviewPreparesEverySlot)
{
    start();
    SoundSystemXAudio2* saved = soundSystem;
    // Never started: it only keeps what is prepared.
    auto sound = std::make_unique<SoundSystemXAudio2>();
    soundSystem = sound.get();
    MydataPlayer_DecorateTab* t = deco();
    for (int32_t slot : {44, 45, 6, 44}) {
        t->rows[2].value = 4 + slot;
        t->previewMusic();
        EXPECT_EQ(soundSystem->streams[0].preparedId, slot) << slot;
    }
    t->leavePanel();
    EXPECT_EQ(soundSystem->streams[0].preparedId, 1);
    soundSystem = saved;
}

// The icon bits: frame 23-30, picture 7-14, background 15-22; bad stored bytes read 0; a
// reset clears bits 7-30 and nothing else.
TEST_F(PlayerTest, IconTabStoresLoadsAndResets)
{
    start();
    MydataPlayer_IconTab* t = icon();
    uint32_t& word = entry().game.profileFlags2;
    word = 0x80000055u;
    t->rows[0].value = 29;
    t->rows[1].value = 155;
    t->rows[2].value = 7;
    t->storeValues();
    EXPECT_EQ(word, 0x80000055u | (29u << 23) | (155u << 7) | (7u << 15));
    t->loadValues();
    EXPECT_EQ(t->rows[0].value, 29);
    EXPECT_EQ(t->rows[1].value, 155);
    EXPECT_EQ(t->rows[2].value, 7);
    word = (200u << 23) | (156u << 7) | (30u << 15);
    t->loadValues();
    EXPECT_EQ(t->rows[0].value, 0);
    EXPECT_EQ(t->rows[1].value, 0);
    EXPECT_EQ(t->rows[2].value, 0);
    word = 0xFFFFFFFFu;
    t->resetPending = 1;
    t->storeValues();
    EXPECT_EQ(word, 0x8000007Fu);
    EXPECT_EQ(t->resetPending, 0);
}

// The thumbnail stays hidden until the icon's parts have arrived; each row shows its part's
// name, a value past the table shows none.
TEST_F(PlayerTest, IconThumbnailWaitsForItsParts)
{
    entry().game.profileFlags2 |= (3u << 23) | (20u << 7) | (4u << 15);
    seq = mydataStartFromMainMenu(h(), kScreenPlayer);
    ASSERT_TRUE(h().runUntil([&] { return screen() != nullptr; }, 60));
    EXPECT_EQ(icon()->thumbnailVisible, 0);
    ASSERT_TRUE(h().runUntil([&] { return icon()->thumbnailVisible != 0; }, 60000));
    EXPECT_EQ(icon()->shownParts[MydataPlayer_IconTab::kPicture], 20);
    EXPECT_EQ(icon()->shownParts[MydataPlayer_IconTab::kFrame], 3);
    EXPECT_EQ(icon()->shownParts[MydataPlayer_IconTab::kBackground], 4);
    EXPECT_NE(icon()->partName(1, 155), nullptr);
    EXPECT_EQ(icon()->partName(1, 156), nullptr);
    EXPECT_EQ(icon()->partName(0, 30), nullptr);
}

// Each part's name stands on the text cast of its row's value panel every frame, not only
// when the value changes: a panel that moves takes its name along.
TEST_F(PlayerTest, IconNamesFollowTheirPanelsWhenTheyMove)
{
    start();
    MydataPlayer_IconTab* t = icon();
    Flitmark::LayerHandle frame = popupFindLayer(screen()->mainPlayer(), "setteing_panel");
    ASSERT_TRUE(frame);
    for (int32_t part = 0; part < MydataPlayer_IconTab::kParts; ++part) {
        SCOPED_TRACE(part);
        FlitmarkCastMessage* name = t->names[part].get();
        ASSERT_NE(name, nullptr);
        const std::string place = "pos_long_panel_icon" + std::to_string(part);
        Flitmark::CastHandle anchor = frame->findCast(place.c_str());
        ASSERT_TRUE(anchor);
        const float x = name->screenX(), y = name->screenY();
        float at[2];
        popupCastWorldPosition(anchor, at);
        flitSetCastPosition(anchor, at[0] + 100.0f, at[1] - 50.0f);
        h().frames(2);
        // Where the row's text cast stands now, in screen pixels.
        float text[2];
        popupCastWorldPosition(name->cast(), text);
        ASSERT_GT(std::abs(text[0] + 960.0f - x) + std::abs(540.0f - text[1] - y), 10.0f) << "the panel moved";
        EXPECT_NEAR(name->screenX(), text[0] + 960.0f, 0.5f);
        EXPECT_NEAR(name->screenY(), 540.0f - text[1], 0.5f);
    }
}

// With icon parts that take many frames to read, stepping the picture quickly asks for the
// first new icon at once and for the next only when every part of it has arrived, although
// its frame and background were there already: the last icon asked for is the last chosen.
TEST_F(PlayerTest, IconRequestWaitsForEveryPartOfTheLast)
{
    start();
    MydataPlayer_IconTab* t = icon();
    ASSERT_TRUE(h().runUntil([&] { return t->thumbnailVisible != 0 && t->shownParts[MydataPlayer_IconTab::kPicture] == t->rows[1].value; }, 60000));
    pressAndSettle(kDecide);
    pressAndSettle(0x80);
    ASSERT_EQ(screen()->cursor, 1);
    const int32_t frame = t->rows[0].value, picture = t->rows[1].value, background = t->rows[2].value;

    struct Asked { int32_t frame, picture, background; };
    std::vector<Asked> asked{{frame, picture, background}};
    int early = 0;
    // The icon resource's kinds: 0 picture, 1 frame, 2 background; size LL.
    auto arrived = [&](const Asked& a) {
        return t->icons->icons[1][0][a.frame] && t->icons->icons[0][0][a.picture] && t->icons->icons[2][0][a.background];
    };
    h().afterTasks = [&] {
        const Asked now{t->requestedParts[0], t->requestedParts[1], t->requestedParts[2]};
        const Asked& before = asked.back();
        if (now.frame == before.frame && now.picture == before.picture && now.background == before.background) return;
        if (!arrived(before)) ++early;
        asked.push_back(now);
        slowDown(t->icons->archives[0], 20);
    };
    for (int step = 0; step < 4; ++step) stepRight();
    ASSERT_EQ(t->rows[1].value, picture + 4);
    ASSERT_TRUE(h().runUntil([&] { return t->shownParts[MydataPlayer_IconTab::kPicture] == picture + 4; }, 60000));
    h().afterTasks = nullptr;

    EXPECT_EQ(early, 0) << "a new icon was asked for before the last one arrived";
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].picture, picture + 1);
    EXPECT_EQ(asked[2].picture, picture + 4);
    for (const Asked& a : asked) {
        EXPECT_EQ(a.frame, frame);
        EXPECT_EQ(a.background, background);
    }
}

} // namespace
} // namespace mydata_player_task_test
