// Character select offline, frame by frame: layouts and next scenes, grid navigation, the
// roulette, computers picked in turn, teams, key layouts and the entries written on leaving.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphic/Fade.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "menu/ButtonGuide.h"
#include "runtime/Clock.h"
#include "runtime/Input.h"
#include "runtime/PlayerTable.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "platform/audio/AudioMixer.h"
#include "runtime/UserIdManager.h"
#include "support/SeatedUsers.h"
#include "setup/CharacterSelect.h"
#include "support/MenuHarness.h"

namespace character_select_test {

namespace {

constexpr uint32_t kDecide = 0x1, kCancel = 0x2, kAllDecide = 0x8, kRight = 0x10, kLeft = 0x20, kUp = 0x40,
                   kDown = 0x80, kRandom = 0x800;

enum class SetupKind { Single, Local, Roster };

void prepare(SetupKind setup, int count, int computers, int rule = 1)
{
    std::memset(&matchSettings, 0, sizeof matchSettings);
    std::memset(&matchRoster, 0, sizeof matchRoster);
    std::memset(&playerTable, 0, sizeof playerTable);
    switch (setup) {
    case SetupKind::Single: matchSetupSingle(rule); break;
    case SetupKind::Local: matchSetupLocal(rule, count, computers); break;
    case SetupKind::Roster:
        matchSettings.sceneKind = SceneKind::Roster;
        matchSettings.rule = rule;
        matchRoster.entrantCount = static_cast<uint8_t>(count);
        matchRoster.computerCount = static_cast<uint8_t>(computers);
        rosterFillNames();
        rosterSetDefaultCharacters();
        break;
    }
}

// The screen under a harness; the screen runs until its character phase takes input.
struct Screen {
    explicit Screen(int32_t from = 5) : h(7, from)
    {
        sceneHistory.reset(SceneId::MainMenu);
        screen = new CharacterSelect(nullptr);
        h.adopt(screen);
    }
    void open()
    {
        ASSERT_TRUE(h.runUntil([&] { return screen->step == CharacterSelect::kStepCharacters; }, 60));
    }
    // One press of `bits` by a player: pressed this frame, released the next.
    void press(int player, uint32_t bits)
    {
        h.hold(player, bits);
        h.frame();
        h.release(player, bits);
        h.frame();
    }
    // Until a slot's key layout control has opened and takes moves.
    void keyLayoutReady(int slot)
    {
        ASSERT_TRUE(h.runUntil([&] { return screen->controlSelects[slot].state == CharaSelect::KeyLayoutState::Ready; }, 60));
    }
    void repeat(int player, uint32_t bits)
    {
        h.pulse(player, bits);
        h.frame();
    }
    // Every player presses decide every other frame until a scene is asked for.
    bool decideUntilLeaving(int limit = 2000)
    {
        for (int i = 0; i < limit && h.sceneRequests.empty(); ++i) {
            for (int p = 0; p < 4; ++p) (i & 1) ? h.release(p, kDecide) : h.hold(p, kDecide);
            h.frame();
        }
        return !h.sceneRequests.empty();
    }

    MenuHarness h;
    CharacterSelect* screen = nullptr;
};

struct LayoutCase {
    SetupKind setup;
    int count;
    int computers;
    int layoutKind;
    int nextScene;
    int countWritten;
};

class CharaSelectLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CharaSelectLayoutTest, CharaSelectLayoutAndNextScene)
{
    const LayoutCase& c = GetParam();
    prepare(c.setup, c.count, c.computers);
    Screen s;
    EXPECT_EQ(s.screen->layoutKind, c.layoutKind);
    s.open();
    ASSERT_TRUE(s.decideUntilLeaving());
    EXPECT_EQ(s.h.sceneRequests.front().scene, c.nextScene);
    EXPECT_EQ(matchSettings.playerCount, c.countWritten);
    EXPECT_EQ(s.screen->step, CharacterSelect::kStepIdle);
}

INSTANTIATE_TEST_SUITE_P(CharaSelect, CharaSelectLayoutTest,
                         ::testing::Values(LayoutCase{SetupKind::Single, 1, 0, 0, SceneId::Endless, 2},
                                           LayoutCase{SetupKind::Local, 1, 0, 0, SceneId::Match2P, 1},
                                           LayoutCase{SetupKind::Local, 2, 0, 1, SceneId::Match2P, 2},
                                           LayoutCase{SetupKind::Local, 2, 1, 1, SceneId::Match2P, 2},
                                           LayoutCase{SetupKind::Local, 3, 0, 2, SceneId::Match8P, 3},
                                           LayoutCase{SetupKind::Local, 4, 3, 2, SceneId::Match8P, 4},
                                           LayoutCase{SetupKind::Roster, 2, 1, 3, SceneId::PreGameSettings, 0},
                                           LayoutCase{SetupKind::Roster, 3, 2, 3, SceneId::PreGameSettings, 0},
                                           LayoutCase{SetupKind::Roster, 8, 7, 3, SceneId::PreGameSettings, 0}));

// The screen starts the menus' music; coming from another music, the voice banks of the
// screen before are let go (the characters' voices load their own), and not otherwise.
TEST(CharaSelectSoundTest, CharaSelectUnloadsTheVoiceBanksOnlyWhenTheMusicChanges)
{
    audioSetOfflineMode(true);
    soundSystem = new SoundSystemXAudio2();
    soundSystem->init();
    for (const int32_t before : {7, 2}) {
        soundSystem->streams[0].preparedId = before;
        soundSystem->voiceBanks[1].bankId = 5;  // a bank left loaded by the screen before
        prepare(SetupKind::Local, 2, 0);
        Screen s;
        s.open();
        EXPECT_EQ(soundSystem->voiceBanks[1].bankId, before == 2 ? 5 : -1) << before;
        EXPECT_EQ(soundSystem->streams[0].preparedId, 2);
    }
    soundSystem->term();
    delete soundSystem;
    soundSystem = nullptr;
    audioSetOfflineMode(false);
}

TEST(CharaSelectTimerTest, CharaSelectSinglePlayTimesOutIntoTheEndlessMode)
{
    prepare(SetupKind::Single, 1, 0);
    Screen s;
    s.open();
    s.h.frame();
    EXPECT_EQ(s.screen->countdown, 30);
    s.h.frames(5);
    EXPECT_FALSE(s.screen->timeUp);
    // Thirty-one seconds ago: time is up, the value shown holds at 0 and the player decides.
    s.screen->startTime = static_cast<int64_t>(msClock()) - 31000;
    s.h.frame();
    EXPECT_EQ(s.screen->countdown, 0);
    EXPECT_TRUE(s.screen->timeUp);
    ASSERT_TRUE(s.h.runUntil([&] { return !s.h.sceneRequests.empty(); }, 200));
    EXPECT_EQ(s.h.sceneRequests.front().scene, SceneId::Endless);
    EXPECT_EQ(matchSettings.playerCount, 2);
}

// The timer running out with the second slot undecided: player 1 has decided, the second
// slot has only moved. With one person against a computer, time up decides the computer on
// the cell under its cursor and the screen goes on; in a game of several people (the roster's
// included) time up forces nobody: the screen waits for them.
struct TimeUpCase {
    SetupKind setup;
    int count;
    int computers;
    bool forced;
    int nextScene;
};

class CharaSelectTimeUpTest : public ::testing::TestWithParam<TimeUpCase> {};

TEST_P(CharaSelectTimeUpTest, CharaSelectTimeUpDecidesOnlyForAPlayerAlone)
{
    const TimeUpCase& c = GetParam();
    const bool roster = c.setup == SetupKind::Roster;
    prepare(c.setup, c.count, c.computers);
    // Start cells 7 and 3; player 1 goes down (7 -> 12), the second slot left (3 -> 2).
    (roster ? matchRoster.entries[0] : matchSettings.entries[0]).character = 7;
    (roster ? matchRoster.entries[1] : matchSettings.entries[1]).character = 3;
    Screen s;
    s.open();
    s.repeat(0, kDown);
    s.press(0, kDecide);
    s.keyLayoutReady(0);
    s.press(0, kDecide);
    ASSERT_EQ(s.screen->players[0].playerStep, CharacterSelect::kPlayerDecided);
    // In the roster and against a computer the menu player now drives slot 1; in the versus
    // of two people it is player 2's own input.
    const bool menuDrives = roster || c.computers > 0;
    if (menuDrives) {
        ASSERT_EQ(s.screen->controllingSlot, 1);
    }
    s.repeat(menuDrives ? 0 : 1, kLeft);
    s.h.frames(30);
    ASSERT_EQ(s.screen->players[1].playerStep, CharacterSelect::kPlayerChoose);
    ASSERT_TRUE(s.h.sceneRequests.empty());

    s.screen->startTime = static_cast<int64_t>(msClock()) - 31000;
    if (!c.forced) {
        s.h.frames(200);
        EXPECT_TRUE(s.screen->timeUp);
        EXPECT_EQ(s.screen->countdown, 0);
        EXPECT_TRUE(s.h.sceneRequests.empty());
        EXPECT_EQ(s.screen->players[1].playerStep, CharacterSelect::kPlayerChoose);
        EXPECT_EQ(s.screen->slots[1].flags & 0x08, 0);
        return;
    }
    ASSERT_TRUE(s.h.runUntil([&] { return !s.h.sceneRequests.empty(); }, 400));
    EXPECT_EQ(s.h.sceneRequests.front().scene, c.nextScene);
    EXPECT_EQ(s.screen->countdown, 0);
    const MatchEntry& first = roster ? matchRoster.entries[0] : matchSettings.entries[0];
    const MatchEntry& second = roster ? matchRoster.entries[1] : matchSettings.entries[1];
    EXPECT_EQ(first.character, 12);
    EXPECT_EQ(second.character, 2);
    EXPECT_EQ(s.screen->slots[1].flags & 0x08, 0x08);  // character decided
}

INSTANTIATE_TEST_SUITE_P(CharaSelect, CharaSelectTimeUpTest,
                         ::testing::Values(TimeUpCase{SetupKind::Local, 2, 0, false, SceneId::Match2P},
                                           TimeUpCase{SetupKind::Roster, 2, 0, false, SceneId::PreGameSettings},
                                           TimeUpCase{SetupKind::Local, 2, 1, true, SceneId::Match2P}));

// A tournament of four entrants, two of them computers, as the play-with-everyone screen
// prepares it: the computer entries carry their owner index. Only the two people choose here
// (the menu player for both, each with a key layout: player 2's keys do nothing); the
// computers' panels stay empty under their computer labels, and their entries keep no choice
// of this screen, since they get their characters when they take their seats in the bracket.
TEST(CharaSelectRosterTest, CharaSelectRosterAsksOnlyThePeople)
{
    prepare(SetupKind::Roster, 4, 2);
    for (int i = 2; i < MatchRoster::kEntries; ++i)
        matchRoster.entries[i].slotFlags = static_cast<uint16_t>((i << kSlotComputerShift) & kSlotComputerMask);
    MatchEntry before[MatchRoster::kEntries];
    std::memcpy(before, matchRoster.entries, sizeof before);
    Screen s;
    s.open();
    EXPECT_EQ(s.screen->playerCount(), 2);
    // Slots 2 and up have no panel of a chooser.
    EXPECT_EQ(s.screen->info.absentMask, 0xFC);
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        ASSERT_EQ(s.screen->controllingSlot, slot);
        // The second person's own decide key is no key here, on the grid as on the controls.
        s.press(1, kDecide);
        ASSERT_EQ(s.screen->players[slot].playerStep, CharacterSelect::kPlayerChoose);
        s.press(0, kDecide);
        s.keyLayoutReady(slot);
        s.press(1, kDecide);
        ASSERT_EQ(s.screen->players[slot].playerStep, CharacterSelect::kPlayerKeyLayout);
        s.press(0, kDecide);
        ASSERT_EQ(s.screen->players[slot].playerStep, CharacterSelect::kPlayerDecided);
    }
    ASSERT_TRUE(s.h.runUntil([&] { return !s.h.sceneRequests.empty(); }, 400)) << "the screen waits for a computer";
    EXPECT_EQ(s.h.sceneRequests.front().scene, SceneId::PreGameSettings);
    for (int i = 2; i < MatchRoster::kEntries; ++i) {
        EXPECT_EQ(matchRoster.entries[i].character, before[i].character) << i;
        EXPECT_EQ(entryComputerNumber(matchRoster.entries[i]), i) << i;
    }
}

// The guide bar's caption once the input is on: the bar is blank while the screen opens
// (input off), and the caption of the guiding player's mode must come back after it.
TEST(CharaSelectGuideTest, CharaSelectCaptionShowsOnceTheInputIsOn)
{
    struct Case {
        SetupKind setup;
        int count;
        int computers;
    };
    for (const Case& c : {Case{SetupKind::Single, 1, 0}, Case{SetupKind::Local, 2, 0}, Case{SetupKind::Local, 2, 1}}) {
        prepare(c.setup, c.count, c.computers);
        Screen s;
        s.open();
        s.h.frame();
        ASSERT_NE(s.screen->buttonGuide, nullptr);
        // Choosing, nobody on a key layout: decide and random ("random_decision_01").
        EXPECT_EQ(s.screen->buttonGuide->caption, 33) << c.count << "/" << c.computers;
    }
    // One human with a computer: on the key layout the random button is gone ("decision_01").
    prepare(SetupKind::Local, 2, 1);
    Screen s;
    s.open();
    s.press(0, kDecide);
    s.keyLayoutReady(0);
    s.h.frame();
    EXPECT_EQ(s.screen->buttonGuide->caption, 16);
}

TEST(CharaSelectNavigationTest, CharaSelectGridTables)
{
    struct Move {
        int cell, direction, variant, to;  // direction 0 left, 1 right, 2 up, 3 down
    };
    const Move moves[] = {
        {0, 0, 0, 4},   {4, 1, 0, 0},   {0, 2, 0, 20},  {2, 2, 0, 21},  {20, 3, 0, 0},  {23, 1, 0, 20},
        {20, 0, 0, 23}, {17, 3, 0, 21}, {22, 2, 0, 18}, {14, 1, 0, 10}, {2, 2, 1, 22},  {17, 3, 1, 22},
        {21, 2, 1, 17}, {21, 3, 1, 2},  {22, 2, 1, 17}, {22, 3, 1, 3},  {21, 3, 2, 1},  {22, 3, 2, 2},
        {21, 2, 2, 17}, {2, 2, 2, 21},  {7, 3, 1, 12},
    };
    for (const Move& m : moves)
        EXPECT_EQ(CharacterSelect::navigate(m.cell, m.direction, m.variant), m.to)
            << m.cell << " dir " << m.direction << " variant " << m.variant;

    struct History {
        uint8_t cells[6];
        int variant;
    };
    const History histories[] = {
        {{2, 7, 0xFF, 0xFF, 0xFF, 0xFF}, 1},  {{21, 17, 12, 0xFF, 0xFF, 0xFF}, 1}, {{22, 17, 12, 7, 0xFF, 0xFF}, 2},
        {{17, 22, 21, 0xFF, 0xFF, 0xFF}, 2}, {{17, 21, 22, 0xFF, 0xFF, 0xFF}, 1}, {{2, 3, 7, 0xFF, 0xFF, 0xFF}, 0},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
    };
    for (const History& h : histories)
        EXPECT_EQ(CharacterSelect::navigationVariant(h.cells), h.variant) << int(h.cells[0]) << "," << int(h.cells[1]);
}

TEST(CharaSelectNavigationTest, CharaSelectMiddleColumnComesBackUp)
{
    prepare(SetupKind::Single, 1, 0);
    matchSettings.entries[0].character = 2;
    Screen s;
    s.open();
    std::vector<int> cells;
    for (uint32_t move : {kUp, kDown, kDown, kDown, kDown, kDown, kUp, kDown}) {
        s.repeat(0, move);
        cells.push_back(s.screen->slots[0].cursor);
    }
    // 2 up wraps to 21, back down to 2; then down the middle column into the bottom row,
    // whose up leads back to 17; from 17 (last in 22) down is 21, and 21 down is the top.
    EXPECT_EQ(cells, (std::vector<int>{21, 2, 7, 12, 17, 22, 17, 21}));
    s.repeat(0, kDown);
    EXPECT_EQ(s.screen->slots[0].cursor, 2);
    EXPECT_GE(std::count(s.h.sounds.begin(), s.h.sounds.end(), 75), 9);
}

TEST(CharaSelectKeyLayoutTest, CharaSelectKeyLayoutWrapsAndIsWritten)
{
    struct Case {
        uint32_t profileLayout;
        std::vector<uint32_t> moves;
        int written;
    };
    const Case cases[] = {
        {8, {kRight}, 0},
        {0, {kLeft}, 8},
        {0x7FFFF, {}, 0},  // a profile word past 8 starts at 0, as the match reads it
        {3, {kRight, kRight, kLeft}, 4},
    };
    for (const Case& c : cases) {
        prepare(SetupKind::Local, 2, 0);
        playerTable.entries[0].game.profileFlags = c.profileLayout << 13;
        Screen s;
        s.open();
        s.press(0, kDecide);
        ASSERT_EQ(s.screen->players[0].playerStep, CharacterSelect::kPlayerKeyLayout);
        s.keyLayoutReady(0);
        for (uint32_t move : c.moves) s.repeat(0, move);
        s.press(0, kDecide);
        EXPECT_EQ(s.screen->players[0].playerStep, CharacterSelect::kPlayerDecided);
        EXPECT_EQ(matchSettings.entries[0].keyLayout, c.written) << c.profileLayout;
    }
}

// World rectangle (left, top, right, bottom; y up) of an image cast of a layer.
bool castRect(const Flitmark::LayerHandle* layer, const char* name, float rect[4])
{
    if (!layer || !*layer) return false;
    const Flitmark::CastHandle cast = (*layer)->findCast(name);
    float topLeft[2], size[2];
    if (!cast || !flitGetCastBounds(cast, topLeft, size)) return false;
    rect[0] = topLeft[0];
    rect[1] = topLeft[1];
    rect[2] = topLeft[0] + size[0];
    rect[3] = topLeft[1] - size[1];
    return true;
}

// A person's key layout control opens on that person's panel: its plate, its label and the
// heading over it that says what the second decide is for stay inside the panel's plate in
// every layout, and so off the guide bar under the panels; the heading sits on the plate.
TEST(CharaSelectKeyLayoutTest, CharaSelectKeyLayoutControlStaysInsideThePanel)
{
    struct Case {
        SetupKind setup;
        int count, computers;
        int people;  // the slots from 0 that decide and choose a key layout
    };
    for (const Case& c : {Case{SetupKind::Local, 2, 0, 2}, Case{SetupKind::Local, 4, 2, 2},
                          Case{SetupKind::Local, 3, 0, 3}, Case{SetupKind::Roster, 8, 7, 1}}) {
        prepare(c.setup, c.count, c.computers);
        Screen s;
        s.open();
        const int people = c.people;
        for (int slot = 0; slot < people; ++slot) s.press(slot, kDecide);
        for (int slot = 0; slot < people; ++slot) {
            SCOPED_TRACE(testing::Message() << c.count << " players, slot " << slot);
            s.keyLayoutReady(slot);
            s.h.frame();
            char panelName[16];
            std::snprintf(panelName, sizeof panelName, "bg_%dp", slot + 1);
            float panel[4];
            ASSERT_TRUE(castRect(s.screen->info.layer, panelName, panel));
            for (const char* part : {"control_bg", "control_txt", "control_head"}) {
                float rect[4];
                ASSERT_TRUE(castRect(s.screen->controlSelects[slot].layer, part, rect)) << part;
                EXPECT_GE(rect[0], panel[0]) << part;
                EXPECT_LE(rect[1], panel[1]) << part;
                EXPECT_LE(rect[2], panel[2]) << part;
                EXPECT_GE(rect[3], panel[3]) << part;
            }
            float plate[4], head[4];
            ASSERT_TRUE(castRect(s.screen->controlSelects[slot].layer, "control_bg", plate));
            ASSERT_TRUE(castRect(s.screen->controlSelects[slot].layer, "control_head", head));
            EXPECT_GE(head[3], plate[1]) << "the heading stands over the plate, not on it";
        }
    }
}

// Two people at the machine, the second without saved data of their own: the first panel
// carries the saved name, the second none (a person plays under a player record's name or
// under none at all, never under the user service's account name).
TEST(CharaSelectNameTest, CharaSelectSecondPersonWithoutSavedDataShowsNoName)
{
    const support::SeatedUsers users;
    for (int computers : {0, 2}) {
        prepare(SetupKind::Local, computers + 2, computers);
        playerSaveCreate(UserIdManagerWin::user1(), u"Alice");
        matchSetupLocal(1, computers + 2, computers);
        Screen s;
        s.open();
        EXPECT_EQ(std::u16string(s.screen->info.nameText[0]), u"Alice") << computers;
        EXPECT_EQ(std::u16string(s.screen->info.nameText[1]), u"") << computers;
    }
}

// An independent model of the roulette: the generator's step and scaling, five cells kept.
std::vector<int> modelRoulette(uint32_t seed, int picks)
{
    std::vector<int> out;
    int recent[5] = {-1, -1, -1, -1, -1};
    int index = 0;
    for (int i = 0; i < picks; ++i) {
        std::vector<int> candidates;
        for (int cell = 0; cell < 24; ++cell)
            if (std::find(recent, recent + 5, cell) == recent + 5) candidates.push_back(cell);
        seed = seed * 1566083941u + 2531011u;
        const uint32_t k = ((seed >> 16) * static_cast<uint32_t>(candidates.size())) >> 16;
        out.push_back(candidates[k]);
        recent[index] = candidates[k];
        index = (index + 1) % 5;
    }
    return out;
}

TEST(CharaSelectRouletteTest, CharaSelectRouletteEveryThirdFrameThenDecides)
{
    prepare(SetupKind::Single, 1, 0);
    matchSettings.entries[0].character = 0;
    Screen s;
    s.open();
    const uint32_t seed = 0x1234567u;
    randSeed(seed);
    std::vector<int> cells;
    s.h.hold(0, kRandom);
    for (int f = 0; f < 61; ++f) {
        s.h.frame();
        if (f == 0) s.h.release(0, kRandom);
        cells.push_back(s.screen->cursors[0].cell);
        EXPECT_EQ(s.screen->players[0].playerStep, CharacterSelect::kPlayerChoose) << f;
    }
    const std::vector<int> expected = modelRoulette(seed, 21);
    std::vector<int> picks;
    for (int f = 0; f < 61; ++f)
        if (f % 3 == 0) picks.push_back(cells[f]);
        else EXPECT_EQ(cells[f], cells[f - 1]) << "moved on frame " << f;
    EXPECT_EQ(picks, expected);
    for (size_t i = 1; i < picks.size(); ++i)
        for (size_t j = i >= 5 ? i - 5 : 0; j < i; ++j) EXPECT_NE(picks[i], picks[j]) << i;
    s.h.frame();
    EXPECT_EQ(s.screen->players[0].playerStep, CharacterSelect::kPlayerDecided);
    EXPECT_EQ(matchSettings.entries[0].character, expected.back());
}

TEST(CharaSelectRouletteTest, CharaSelectRouletteWithEveryCellLockedKeepsItsCell)
{
    prepare(SetupKind::Single, 1, 0);
    matchSettings.entries[0].character = 5;
    Screen s;
    s.open();
    for (CharaSelectCharacter& c : s.screen->characters) c.locked = 1;
    s.press(0, kRandom);
    s.h.frames(70);
    EXPECT_EQ(s.screen->slots[0].cursor, 5);
    EXPECT_EQ(matchSettings.entries[0].character, 5);
}

TEST(CharaSelectComputerTest, CharaSelectComputersInTurnAndCancelReopensThePrevious)
{
    prepare(SetupKind::Local, 4, 3);
    Screen s;
    s.open();
    ASSERT_TRUE(s.screen->hasComputer);
    ASSERT_FALSE(s.screen->severalHumans);
    EXPECT_EQ(s.screen->controllingSlot, 0);
    s.press(0, kDecide);  // slot 0's character, then its key layout
    s.keyLayoutReady(0);
    s.press(0, kDecide);
    EXPECT_EQ(s.screen->controllingSlot, 1);
    s.repeat(0, kRight);
    const int slot1Cell = s.screen->slots[1].cursor;
    s.press(0, kDecide);
    EXPECT_EQ(s.screen->controllingSlot, 2);
    EXPECT_EQ(s.screen->players[1].playerStep, CharacterSelect::kPlayerDecided);
    EXPECT_EQ(matchSettings.entries[1].character, slot1Cell);
    s.press(0, kCancel);
    EXPECT_EQ(s.screen->controllingSlot, 1);
    EXPECT_EQ(s.screen->players[1].playerStep, CharacterSelect::kPlayerChoose);
    EXPECT_EQ(s.h.sounds.back(), 73);
    // Cancel again goes back to slot 0, and once more leaves the screen for the history's top.
    s.press(0, kCancel);
    EXPECT_EQ(s.screen->controllingSlot, 0);
    s.press(0, kCancel);
    EXPECT_EQ(s.screen->step, CharacterSelect::kStepBack);
    ASSERT_TRUE(s.h.runUntil([&] { return !s.h.sceneRequests.empty(); }, 40));
    EXPECT_EQ(s.h.sceneRequests.front().scene, SceneId::MainMenu);
    EXPECT_EQ(s.h.sceneRequests.front().history.top, 0);
}

TEST(CharaSelectComputerTest, CharaSelectTimeOutDecidesEachDrivenSlot)
{
    prepare(SetupKind::Local, 2, 1);
    Screen s;
    s.open();
    s.screen->startTime = static_cast<int64_t>(msClock()) - 31000;
    ASSERT_TRUE(s.h.runUntil([&] { return !s.h.sceneRequests.empty(); }, 200));
    EXPECT_EQ(s.h.sceneRequests.front().scene, SceneId::Match2P);
    EXPECT_EQ(s.screen->controllingSlot, 1);
}

TEST(CharaSelectTeamTest, CharaSelectLastHumanCannotMakeOneTeam)
{
    prepare(SetupKind::Local, 4, 0);
    Screen s;
    s.open();
    s.h.hold(0, 0);
    for (int i = 0; i < 2; ++i) {  // characters, then key layouts
        for (int p = 0; p < 4; ++p) s.h.hold(p, kDecide);
        s.h.frame();
        for (int p = 0; p < 4; ++p) s.h.release(p, kDecide);
        s.h.frame();
        if (i == 0)
            for (int p = 0; p < 4; ++p) s.keyLayoutReady(p);
    }
    ASSERT_TRUE(s.h.runUntil([&] { return s.screen->step == CharacterSelect::kStepTeams; }, 60));
    s.h.frame();
    for (int p = 1; p < 4; ++p)
        for (int k = 0; k < p; ++k) s.repeat(p, kLeft);
    for (int p = 0; p < 4; ++p) ASSERT_EQ(s.screen->slots[p].team, 0) << p;
    for (int p = 0; p < 3; ++p) s.press(p, kDecide);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(s.screen->players[p].playerStep, CharacterSelect::kPlayerTeamDecided);
    const size_t sounds = s.h.sounds.size();
    s.press(3, kDecide);
    EXPECT_EQ(s.screen->players[3].playerStep, CharacterSelect::kPlayerTeam);
    EXPECT_EQ(s.h.sounds.size(), sounds) << "the refused decision is silent";
    s.repeat(3, kRight);
    s.press(3, kDecide);
    EXPECT_EQ(s.screen->players[3].playerStep, CharacterSelect::kPlayerTeamDecided);
    ASSERT_TRUE(s.h.runUntil([&] { return !s.h.sceneRequests.empty(); }, 100));
    for (int p = 0; p < 4; ++p) EXPECT_EQ(entryTeam(matchSettings.entries[p]), p == 3 ? 2 : 1) << p;
}

TEST(CharaSelectTeamTest, CharaSelectTimeOutIntoOneTeamResetsToOnePerPlayer)
{
    prepare(SetupKind::Local, 4, 3);
    Screen s;
    s.open();
    s.press(0, kAllDecide);
    ASSERT_TRUE(s.h.runUntil([&] { return s.screen->step == CharacterSelect::kStepTeams; }, 120));
    for (int p = 0; p < 4; ++p) s.screen->slots[p].team = 0, s.screen->teamCursors[p].team = 0;
    s.h.frame();
    s.press(0, kAllDecide);
    ASSERT_TRUE(s.h.runUntil([&] { return !s.h.sceneRequests.empty(); }, 100));
    EXPECT_EQ(s.h.sceneRequests.front().scene, SceneId::Match8P);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(entryTeam(matchSettings.entries[p]), p + 1) << p;
}

// Offline the teams are not timed: the screen waits for every player, however long it takes,
// and each takes the team under its cursor when it decides (the entry's team field is that
// team + 1).
struct TeamChoiceCase {
    int count;
    int computers;
    int lastPlayerMoves;    // right presses of the last human's team cursor
    int decidedBefore;      // humans (from player 1) who decided their team before the wait
    int expectedTeams[4];   // entry team fields written on leaving
};

class CharaSelectTeamUntimedTest : public ::testing::TestWithParam<TeamChoiceCase> {};

TEST_P(CharaSelectTeamUntimedTest, CharaSelectOfflineTeamsWaitPastThirtySeconds)
{
    const TeamChoiceCase& c = GetParam();
    prepare(SetupKind::Local, c.count, c.computers);
    Screen s;
    s.open();
    // Everybody decides a character (and a key layout) until the team phase is reached.
    for (int i = 0; i < 600 && s.screen->step < CharacterSelect::kStepCharactersDone; ++i) {
        for (int p = 0; p < 4; ++p) (i & 1) ? s.h.release(p, kDecide | kAllDecide) : s.h.hold(p, kDecide);
        s.h.frame();
    }
    for (int p = 0; p < 4; ++p) s.h.release(p, kDecide | kAllDecide);
    ASSERT_TRUE(s.h.runUntil([&] { return s.screen->step == CharacterSelect::kStepTeams; }, 120));
    s.h.frame();
    const int last = c.count - c.computers - 1;
    for (int k = 0; k < c.lastPlayerMoves; ++k) s.repeat(last, kRight);
    for (int p = 1; p <= c.decidedBefore; ++p) s.press(p, kDecide);

    // Far past the 30 seconds of a timed phase, with nobody pressing anything.
    s.screen->startTime = static_cast<int64_t>(msClock()) - 31000;
    s.h.frames(120);
    ASSERT_TRUE(s.h.sceneRequests.empty());
    EXPECT_EQ(s.screen->step, CharacterSelect::kStepTeams);
    EXPECT_FALSE(s.screen->teamTimeUp);

    // The players still undecided decide now, in slot order.
    for (int i = 0; i < 60 && s.screen->step == CharacterSelect::kStepTeams; ++i)
        for (int p = 0; p < c.count - c.computers; ++p) s.press(p, kDecide);
    ASSERT_TRUE(s.h.runUntil([&] { return !s.h.sceneRequests.empty(); }, 300));
    EXPECT_EQ(s.h.sceneRequests.front().scene, 20);
    for (int p = 0; p < c.count; ++p) EXPECT_EQ(entryTeam(matchSettings.entries[p]), c.expectedTeams[p]) << p;
}

INSTANTIATE_TEST_SUITE_P(CharaSelect, CharaSelectTeamUntimedTest,
                         ::testing::Values(
                             // Four humans: players 2 and 3 decided, player 4 moved two teams on.
                             TeamChoiceCase{4, 0, 2, 2, {1, 2, 3, 2}},
                             // Three humans: nobody decided; player 3 moved one team on (to 4).
                             TeamChoiceCase{3, 0, 1, 0, {1, 2, 4, 0}},
                             // Two humans and two computers, nobody decided: one team per player.
                             TeamChoiceCase{4, 2, 0, 0, {1, 2, 3, 4}}));

TEST(CharaSelectEntryTest, CharaSelectEntriesByteByByteOnLeaving)
{
    prepare(SetupKind::Local, 3, 0);
    for (int p = 0; p < 4; ++p) {
        MatchEntry& e = matchSettings.entries[p];
        e.slotFlags = static_cast<uint16_t>(e.slotFlags | 0x4005 | (3 << kSlotTeamShift));
        e.options = static_cast<uint16_t>(e.options | 1);
        e.character = p == 1 ? 40 : p;  // slot 1 names no valid character
    }
    MatchSettings before = matchSettings;
    for (int p = 0; p < 4; ++p) Nubi::Main::savedSetCounts[p] = static_cast<uint16_t>(p + 1);
    Screen s;
    for (int p = 0; p < 4; ++p) EXPECT_EQ(Nubi::Main::savedSetCounts[p], 0) << "set count " << p;
    s.open();
    s.repeat(2, kRight);
    ASSERT_TRUE(s.decideUntilLeaving());
    const int characters[4] = {0, -1, 3, 3};
    for (int p = 0; p < 4; ++p) {
        MatchEntry expected = before.entries[p];
        expected.slotFlags = static_cast<uint16_t>((expected.slotFlags & ~0x0007) | 2);
        if (p < 3) {
            expected.character = characters[p];
            expected.slotFlags = static_cast<uint16_t>((expected.slotFlags & ~0x3C00) | ((p + 1) << 10));
            expected.options = static_cast<uint16_t>(expected.options & ~1);
            expected.comFlags = static_cast<uint16_t>((expected.comFlags & ~0x3D) |
                                                      (characterClass(characters[p]) << 2));
            expected.keyLayout = 0;
        }
        EXPECT_EQ(std::memcmp(&expected, &matchSettings.entries[p], sizeof expected), 0) << "entry " << p;
    }
}

} // namespace

namespace {

// Every name the screen looks up exists in the asset root, in each layout kind, through the
// character phase, team selection and leaving.
TEST(CharaSelectAssetTest, CharaSelectFindsEveryNameItLooksUp)
{
    struct Case {
        SetupKind setup;
        int count, computers;
    };
    for (const Case& c : {Case{SetupKind::Single, 1, 0}, Case{SetupKind::Local, 2, 0}, Case{SetupKind::Local, 4, 2},
                          Case{SetupKind::Roster, 8, 6}}) {
        prepare(c.setup, c.count, c.computers);
        Screen s;
        s.open();
        EXPECT_NE(s.screen->iconPlayer, nullptr) << c.count;
        EXPECT_NE(s.screen->layoutPlayer, nullptr) << c.count;
        for (int index : {0, 1, 2, 9, 10, 17, 18, 19, 20, 27, 28, 35, 36, 38, 39, 46, 47, 49, 56})
            EXPECT_TRUE(s.screen->layers[index]) << c.count << " layer " << index;
        EXPECT_EQ(bool(s.screen->layers[37]), c.setup == SetupKind::Single) << c.count;
        s.repeat(0, kRight);
        s.repeat(0, kDown);
        ASSERT_TRUE(s.decideUntilLeaving());
        s.h.frames(2);
        EXPECT_TRUE(s.h.misses.empty()) << c.count << ": " << *s.h.misses.begin();
    }
}

} // namespace

} // namespace character_select_test
