// The pre-game settings screen offline: the rule table's stepping, the rule options read,
// written and reset byte by byte, the pages and their flow, handicaps, decoration and the
// scene the screen leaves for, and the match after it showing and playing the decoration's
// random picks.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphic/Fade.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Transform.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "menu/ButtonGuide.h"
#include "presentation/Bg2P.h"
#include "presentation/cNubi2P.h"
#include "rules/RuleOptions.h"
#include "runtime/Clock.h"
#include "runtime/PlayerTable.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "setup/PreGameRules.h"
#include "setup/PreGameSettingBg.h"
#include "setup/PreGameSettingTask.h"
#include "setup/RuleResetRequest.h"
#include "support/MenuHarness.h"
#include "support/NeededSeGroups.h"
#include "support/ScopedCabinetFolder.h"

namespace pre_game_setting_test {

namespace {

constexpr uint32_t kDecide = 0x1, kBack = 0x2, kStart = 0x8, kRight = 0x10, kLeft = 0x20, kUp = 0x40, kDown = 0x80;

// Copies the object representation, padding included, into a vector that gtest can compare and
// print. Options filled with 0xAA before a call then show both what the call wrote and which bytes
// it left alone.
template <typename T>
std::vector<uint8_t> bytesOf(const T& value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    return std::vector<uint8_t>(p, p + sizeof value);
}

// The setups prepare() can build: Single and Local go through the game's own setup functions,
// Roster is filled in field by field.
enum class Kind { Single, Local, Roster };

// Puts the globals the screen reads into a known state, so that nothing left by an earlier test
// shows through. It must run before a Screen is made, because the screen takes its layout and rule
// mode from them while it is constructed; a test's own changes to options or records go between
// the two. For Single, count and computers have no effect.
void prepare(Kind setup, int count, int computers, int rule = 1)
{
    std::memset(&matchSettings, 0, sizeof matchSettings);
    std::memset(&matchRoster, 0, sizeof matchRoster);
    std::memset(&playerTable, 0, sizeof playerTable);
    playerTable.count = 1;
    resetRuleOptions(classicRuleOptions);
    resetRuleOptions(blazeRuleOptions);
    ruleResetRequest = 0;
    switch (setup) {
    case Kind::Single: matchSetupSingle(rule); break;
    case Kind::Local: matchSetupLocal(rule, count, computers); break;
    case Kind::Roster:
        matchSettings.sceneKind = SceneKind::Roster;
        matchSettings.rule = rule;
        matchRoster.entrantCount = static_cast<uint8_t>(count);
        matchRoster.computerCount = static_cast<uint8_t>(computers);
        rosterFillNames();
        rosterSetDefaultCharacters();
        break;
    }
    // Comes after the setup so that it has the last word on the level. Only the kSlotKindMask bits
    // are replaced, the others, such as the computer mark, stay as the setup left them. The
    // handicap tests count from this 2: one up gives 1, one down gives 3.
    for (int n = 0; n < MatchSettings::kEntries; ++n)
        matchSettings.entries[n].slotFlags = static_cast<uint16_t>((matchSettings.entries[n].slotFlags & ~kSlotKindMask) | 2);
    for (MatchEntry& e : matchRoster.entries) e.slotFlags = static_cast<uint16_t>((e.slotFlags & ~kSlotKindMask) | 2);
}

// The screen under a harness, entered from character select.
struct Screen {
    // The screen runs as scene 8 with 7 behind it, the scene that Back is expected to ask for in
    // the leaving test.
    Screen() : h(8, 7)
    {
        sceneHistory.reset(SceneId::MainMenu);
        fadeLevel = -16.0f;
        screen = new PreGameSettingTask(nullptr);
        // The harness takes the task over and runs it. The plain pointer is kept for looking
        // inside the screen, and no test deletes it.
        h.adopt(screen);
    }
    // A failed ASSERT in a helper returns from the helper alone, so the test body goes on after
    // it. The same holds for reach() and moveToButton(); look at the first failure reported when
    // several follow one another.
    void open() { ASSERT_TRUE(h.runUntil([&] { return screen->state == PreGameSettingTask::kInput; }, 80)); }
    // One frame with the key down and one with it up, so that the same key can be pressed again as
    // a new press. Checks written straight after a press() rely on these two frames being enough
    // for the screen to act.
    void press(uint32_t bits, int player = 0)
    {
        h.hold(player, bits);
        h.frame();
        h.release(player, bits);
        h.frame();
    }
    // Gives the key for one frame through pulse(), without the frame of release that press() adds.
    // Calls in a row still count one step each, which is how four downs take a level from 1
    // through 4 and round to 0.
    void repeat(uint32_t bits, int player = 0)
    {
        h.pulse(player, bits);
        h.frame();
    }
    // Until the screen takes input on a page.
    void reach(int32_t page)
    {
        ASSERT_TRUE(h.runUntil([&] { return screen->page == page && screen->state == PreGameSettingTask::kInput; }, 120))
            << "page " << page << " state " << screen->state << " on page " << screen->page;
    }
    // Steps right until the cursor stands on the button. The bound of five steps is one whole
    // round of buttons 0 to 4, so a button that cannot be reached ends in a failed check and not
    // in an endless loop.
    void moveToButton(int button)
    {
        for (int n = 0; n < 5 && screen->cursor != button; ++n) repeat(kRight);
        ASSERT_EQ(screen->cursor, button);
    }
    // Reads the first scene asked for, or -1 as long as there is none, so call left() first to let
    // the screen fade and make its request.
    int leftFor() const { return h.sceneRequests.empty() ? -1 : h.sceneRequests.front().scene; }
    bool left(int limit = 200)
    {
        return h.runUntil([&] { return !h.sceneRequests.empty(); }, limit);
    }

    MenuHarness h;
    PreGameSettingTask* screen = nullptr;
};

// -- The rule table -------------------------------------------------------------------------

struct StepCase {
    // The row is found by mode and row, then stepped once from the value in from. In both from and
    // expected, -1 is the off value.
    int mode, row;
    int16_t from;
    bool right;
    int16_t expected;
};

// A step past either end of a row goes round to the other end, and where off is allowed it lies
// between the two ends. Sets to win goes 99, -1, 2 to the right and 2, -1, 99 to the left, while
// games per set, which has no off, goes straight from 100 to 1.
TEST(PreGameRulesTest, PreGameRulesStepEveryKindOfRow)
{
    const StepCase cases[] = {
        // Sets to win, 2-99 with off.
        {0, 0, 2, true, 3}, {0, 0, 99, true, -1}, {0, 0, -1, true, 2}, {0, 0, 2, false, -1}, {0, 0, -1, false, 99},
        // Games per set, 1-100 without off.
        {0, 1, 100, true, 1}, {0, 1, 1, false, 100}, {0, 1, 50, true, 51},
        // Margin time, 0-256 by 32 with off.
        {0, 5, 0, true, 32}, {0, 5, 224, true, 256}, {0, 5, 256, true, -1}, {0, 5, -1, true, 0},
        {0, 5, 0, false, -1}, {0, 5, -1, false, 256}, {0, 5, 256, false, 224},
        // Target points by 10, erase count 2-6, chain binding with off.
        {0, 7, 990, true, 10}, {0, 7, 10, false, 990}, {0, 8, 6, true, 2}, {0, 8, 2, false, 6},
        {0, 6, 20, true, -1}, {0, 6, 2, false, -1},
        // Blaze count 0-2, Blaze power 10-200 by 10, the quick drop switch.
        {1, 5, 2, true, 0}, {1, 5, 0, false, 2}, {1, 6, 200, true, 10}, {1, 6, 10, false, 200},
        {2, 0, 1, true, 0}, {2, 0, 0, false, 1},
    };
    for (const StepCase& c : cases) {
        const RuleSettingRow* row = PreGameRules::row(c.mode, c.row);
        // Must stop the test here, since the next line dereferences the row.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(PreGameRules::stepValue(*row, c.from, c.right), c.expected)
            << "mode " << c.mode << " row " << c.row << " from " << c.from << (c.right ? " right" : " left");
    }
}

TEST(PreGameRulesTest, PreGameRulesSpecialValueSteps)
{
    // Both rows are made by hand with the range 1 to 5 in steps of 1, because no row of the table
    // allows the special value -2. With both flags, left from -1 goes to -2 and then to 5, whereas
    // right from 5 goes directly to -1. With the special value alone, the round is 5, -2, 1.
    const RuleSettingRow both = {0, 1, 5, 1, RuleSettingRow::kMayBeOff | RuleSettingRow::kMayBeSpecial};
    const RuleSettingRow special = {0, 1, 5, 1, RuleSettingRow::kMayBeSpecial};
    EXPECT_EQ(PreGameRules::stepValue(both, -1, false), -2);
    EXPECT_EQ(PreGameRules::stepValue(both, -2, false), 5);
    EXPECT_EQ(PreGameRules::stepValue(both, -2, true), -1);
    EXPECT_EQ(PreGameRules::stepValue(both, 5, true), -1);
    EXPECT_EQ(PreGameRules::stepValue(special, 5, true), -2);
    EXPECT_EQ(PreGameRules::stepValue(special, -2, true), 1);
    EXPECT_EQ(PreGameRules::stepValue(special, 1, false), -2);
}

TEST(PreGameRulesTest, PreGameRulesMarginTimeGoesRoundThroughOff)
{
    const RuleSettingRow* row = PreGameRules::row(0, 5);
    // Each result is fed back in as the next start. The values 0 to 256 by 32 are nine, off makes
    // ten, so the tenth step must arrive at the 0 it began with.
    int16_t v = 0;
    std::vector<int16_t> seen;
    for (int n = 0; n < 10; ++n) seen.push_back(v = PreGameRules::stepValue(*row, v, true));
    EXPECT_EQ(seen, (std::vector<int16_t>{32, 64, 96, 128, 160, 192, 224, 256, -1, 0}));
}

TEST(PreGameRulesTest, PreGameRulesClassicWriteAndReadByteByByte)
{
    ClassicRuleOptions c;
    BlazeRuleOptions b;
    // 0xAA is a value that none of the settings below produces, so a byte that still holds it
    // afterwards was not written.
    std::memset(&c, 0xAA, sizeof c);
    std::memset(&b, 0xAA, sizeof b);
    uint8_t third = 0;
    // The options are passed as pointers, so writeValues() changes these locals directly and the
    // globals are not involved. The third-place flag lives outside both option structs and has a
    // pointer of its own.
    const PreGameRules::Options o{&c, &b, &third};
    // Sets off, 3 games, quick drop on, option on, third place on, margin off, chain binding
    // off, 500 points, erase 5.
    const int16_t values[10] = {-1, 3, 1, 1, 1, -1, -1, 500, 5, 0};
    PreGameRules::writeValues(0, values, o);
    // The layout, byte by byte: erase count 5, chain binding, target points 500 as F4 01 with the
    // low byte first, and margin time -1 as FF FF. Byte 12 on holds games, sets, quick drop and
    // the option. Sets and chain binding are single bytes whose ranges start at 2, so their off is
    // stored as 1 and turned back into -1 on reading. The 0xAA runs between and after must
    // survive.
    const std::vector<uint8_t> expected = {5,    1,    0xF4, 0x01, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0xAA,
                                           0xAA, 0xAA, 3,    1,    1,    1,    0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(bytesOf(c), expected);
    // Writing in a classic mode must leave the Blaze options wholly alone; the Blaze test checks
    // the reverse.
    EXPECT_EQ(bytesOf(b), std::vector<uint8_t>(sizeof b, 0xAA));
    EXPECT_EQ(third, 1);
    int16_t back[10];
    PreGameRules::readValues(0, o, back);
    EXPECT_EQ(std::vector<int16_t>(back, back + 10), std::vector<int16_t>(values, values + 10));
    // A flag byte reads as 1 whenever it is not 0; without a roster the flag reads 0.
    c.flag100Option = 7;
    PreGameRules::readValues(0, PreGameRules::Options{&c, &b, nullptr}, back);
    EXPECT_EQ(back[2], 1);
    EXPECT_EQ(back[4], 0);
}

TEST(PreGameRulesTest, PreGameRulesBlazeWriteAndReadByteByByte)
{
    ClassicRuleOptions c;
    BlazeRuleOptions b;
    std::memset(&c, 0xAA, sizeof c);
    std::memset(&b, 0xAA, sizeof b);
    const PreGameRules::Options o{&c, &b, nullptr};
    // In mode 1 the last five values are Blaze count 2, Blaze power 150, margin time 64, chain
    // binding off and 300 target points. Value 4, third place, has nowhere to go because the
    // pointer is null; it is 0 here, so that the read-back, which gives 0 without a roster, still
    // matches.
    const int16_t values[10] = {4, 2, 0, 1, 0, 2, 150, 64, -1, 300};
    PreGameRules::writeValues(1, values, o);
    // 300 is stored as 2C 01, low byte first. Chain binding off is the 1 in byte 0, and games come
    // before sets in bytes 8 and 9, although the values have them the other way round.
    const std::vector<uint8_t> expected = {1, 0xAA, 0x2C, 0x01, 64, 0, 2, 150, 2, 4, 0, 1, 0xAA, 0xAA};
    EXPECT_EQ(bytesOf(b), expected);
    EXPECT_EQ(bytesOf(c), std::vector<uint8_t>(sizeof c, 0xAA));
    int16_t back[10];
    PreGameRules::readValues(1, o, back);
    EXPECT_EQ(std::vector<int16_t>(back, back + 10), std::vector<int16_t>(values, values + 10));
    // Single play edits only the family's quick drop.
    std::memset(&b, 0xAA, sizeof b);
    // The nines are there to be ignored: if mode 3 wrote more than its first value, a 9 would turn
    // up somewhere among the 0xAA bytes. The one byte that may change is number 10, the same byte
    // quick drop has in mode 1.
    const int16_t single[10] = {1, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    PreGameRules::writeValues(3, single, o);
    std::vector<uint8_t> onlyQuickDrop(sizeof b, 0xAA);
    onlyQuickDrop[10] = 1;
    EXPECT_EQ(bytesOf(b), onlyQuickDrop);
}

// A reset restores the main half, the game half or both, and besides that sets some fixed bytes
// whichever half is asked for. In the classic options the game half is bytes 0 to 5, the main half
// bytes 12 to 15, and bytes 6 to 11 and 16 to 19 are the fixed ones. In the Blaze options the
// fixed ones are bytes 1, 12 and 13.
TEST(PreGameRulesTest, PreGameRulesResetByHalves)
{
    ClassicRuleOptions c;
    BlazeRuleOptions b;
    uint8_t third = 1;
    const PreGameRules::Options o{&c, &b, &third};
    struct Case {
        int family;
        bool main, game;
        std::vector<uint8_t> expected;
        // The third-place flag belongs to the main half: it starts at 1 in each case, goes to 0
        // with a main reset and stays 1 with a game reset.
        uint8_t third;
    };
    const std::vector<Case> cases = {
        // Classic, main half: the game half kept, the forced bytes set.
        {1, true, false, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0, 0, 6, 0, 0, 0, 2, 1, 0, 0, 1, 0, 0, 0}, 0},
        {1, false, true, {4, 1, 70, 0, 96, 0, 0, 0, 6, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 1, 0, 0, 0}, 1},
        {0, true, false, {0xAA, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 2, 1, 0, 0, 1, 0}, 0},
        {0, false, true, {1, 0, 120, 0, 192, 0, 1, 100, 0xAA, 0xAA, 0xAA, 0xAA, 1, 0}, 1},
    };
    for (const Case& k : cases) {
        // Filled again for each case, so that the half not being reset is seen to be kept and not
        // merely left over from the case before.
        std::memset(&c, 0xAA, sizeof c);
        std::memset(&b, 0xAA, sizeof b);
        third = 1;
        PreGameRules::resetOptions(k.family, k.main, k.game, o);
        EXPECT_EQ(k.family == 1 ? bytesOf(c) : bytesOf(b), k.expected) << k.family << k.main << k.game;
        EXPECT_EQ(third, k.third);
    }
}

// A received value outside the row's range is moved to the nearer end: an erase count of 0 becomes
// 2, a margin of 999 becomes 256. An off or special value that the row does not allow cannot be
// moved like that, and the player's own value is kept in its place: games per set received as -1
// stays 2.
TEST(PreGameRulesTest, PreGameRulesMirroredValuesAreBoundedByTheirRow)
{
    struct Case {
        int mode, row;
        int16_t received, own, expected;
    };
    const Case cases[] = {
        {0, 8, 0, 4, 2},       // erase count 0
        {0, 1, 0, 2, 1},       // games per set 0
        {0, 1, -1, 2, 2},      // games per set cannot be off
        {0, 0, -1, 3, -1},     // sets to win may be off
        {0, 5, -1, 96, -1},    // margin off
        {0, 5, 999, 96, 256},  // margin past its range
        {0, 7, 5000, 70, 990}, // target points
        {0, 0, -2, 3, 3},      // no row allows the special value
        {0, 9, 5, 0, 0},       // no setting in this row
    };
    for (const Case& k : cases)
        EXPECT_EQ(PreGameRules::acceptMirrored(PreGameRules::row(k.mode, k.row), k.received, k.own), k.expected)
            << k.row << " " << k.received;
}

// -- The screen ---------------------------------------------------------------------------

struct LayoutCase {
    // The first four fields are what prepare() is given, the other five are what the screen must
    // have worked out from it.
    Kind setup;
    int count, computers, rule;
    int layoutKind, ruleMode, hasComputer, severalHumans, firstDecoKind;
};

// Everything is checked straight after construction, before a single frame has run. The rule mode
// joins the setup and the rule: local and roster play use 0 for rule 1 and, in the local case, 1
// for rule 0, while single play uses 2 and 3. In the three- and four-seat layout severalHumans
// needs more than one human: 4 with 2 computers sets it, 3 with 2 does not.
TEST(PreGameScreenTest, PreGameScreenReadsTheMatchSettings)
{
    const LayoutCase cases[] = {
        {Kind::Single, 1, 0, 1, 0, 2, 0, 0, 0},  {Kind::Single, 1, 0, 0, 0, 3, 0, 0, 0},
        {Kind::Local, 2, 0, 1, 1, 0, 0, 0, 0},   {Kind::Local, 2, 1, 0, 1, 1, 1, 0, 0},
        {Kind::Local, 4, 2, 1, 2, 0, 1, 1, 0},   {Kind::Local, 3, 2, 1, 2, 0, 1, 0, 0},
        {Kind::Roster, 8, 6, 1, 3, 0, 0, 0, 1},
    };
    for (const LayoutCase& c : cases) {
        prepare(c.setup, c.count, c.computers, c.rule);
        Screen s;
        // Names the case in a failure as count and computers, so 42 is four players of whom two
        // are computers.
        SCOPED_TRACE(c.count * 10 + c.computers);
        EXPECT_EQ(s.screen->layoutKind, c.layoutKind);
        EXPECT_EQ(s.screen->ruleMode, c.ruleMode);
        EXPECT_EQ(s.screen->hasComputer, c.hasComputer);
        EXPECT_EQ(s.screen->severalHumans, c.severalHumans);
        EXPECT_EQ(s.screen->decoKinds[0], c.firstDecoKind);
        EXPECT_EQ(s.screen->backAllowed, 1);
    }
}

// The scene depends on the kind of setup and, in local play, on whether more than two play; the
// number of computers among them makes no difference. Choosing it also has a side effect on single
// play, where the player count goes from 1 to 2. The roster's 0 is the cleared count, which is
// left as it is.
TEST(PreGameScreenTest, PreGameScreenChoosesTheNextScene)
{
    struct Case {
        Kind setup;
        int count, computers, scene, countAfter;
    };
    const Case cases[] = {{Kind::Local, 2, 0, 9, 2}, {Kind::Local, 2, 1, 9, 2}, {Kind::Local, 3, 0, 20, 3},
                          {Kind::Local, 4, 3, 20, 4}, {Kind::Single, 1, 0, 6, 2}, {Kind::Roster, 8, 7, 24, 0},
                          {Kind::Roster, 2, 0, 24, 0}};
    for (const Case& c : cases) {
        prepare(c.setup, c.count, c.computers);
        Screen s;
        s.screen->chooseNextScene();
        EXPECT_EQ(s.screen->nextScene, c.scene) << c.count;
        EXPECT_EQ(matchSettings.playerCount, c.countAfter) << c.count;
    }
}

// In a roster the count is entrants less computers, held between 0 and 8. 200 entrants therefore
// give 8, and 2 entrants with 5 computers give 0 instead of -3.
TEST(PreGameScreenTest, PreGameScreenCountsBoundedPlayers)
{
    prepare(Kind::Roster, 8, 0);
    matchRoster.entrantCount = 200;
    Screen s;
    EXPECT_EQ(s.screen->playerCount(), 8);
    matchRoster.entrantCount = 2;
    matchRoster.computerCount = 5;
    EXPECT_EQ(s.screen->playerCount(), 0);
}

// The player count tells the two ways out apart in single play: Start raises it to 2 through
// chooseNextScene(), Back leaves it at 1. The last case uses Decide in place of Start, as the
// cursor opens on button 0, which starts the match.
TEST(PreGameScreenTest, PreGameScreenStartLeavesForTheMatchAndBackForCharacterSelect)
{
    struct Case {
        Kind setup;
        int count;
        uint32_t key;
        int scene, countAfter;
    };
    const Case cases[] = {{Kind::Local, 2, kStart, 9, 2}, {Kind::Local, 2, kBack, 7, 2},
                          {Kind::Single, 1, kStart, 6, 2}, {Kind::Single, 1, kBack, 7, 1},
                          {Kind::Local, 3, kDecide, 20, 3}};
    for (const Case& c : cases) {
        prepare(c.setup, c.count, 0);
        Screen s;
        s.open();
        s.press(c.key);
        ASSERT_TRUE(s.left()) << c.count << " " << c.key;
        EXPECT_EQ(s.leftFor(), c.scene);
        EXPECT_EQ(matchSettings.playerCount, c.countAfter);
        EXPECT_EQ(s.screen->state, PreGameSettingTask::kDone);
        // Every layout, text, font and picture the screen asks for is made by the build.
        EXPECT_TRUE(s.h.misses.empty()) << *s.h.misses.begin();
    }
}

TEST(PreGameScreenTest, PreGameScreenSinglePlayReachesOnlyStartAndDecoration)
{
    prepare(Kind::Single, 1, 0);
    Screen s;
    s.open();
    std::vector<int> visited;
    // Right from button 0 lands on 4 and right again comes back to 0, so buttons 1 to 3
    // (handicaps, game rules and reset) are passed over.
    for (int n = 0; n < 4; ++n) {
        s.repeat(kRight);
        visited.push_back(s.screen->cursor);
    }
    EXPECT_EQ(visited, (std::vector<int>{4, 0, 4, 0}));
    // The one rule item is the quick drop.
    EXPECT_EQ(s.screen->mainItems[0].settingId, 6);
    EXPECT_EQ(s.screen->mainItems[1].presentItem, 0);
}

// Edits in this list reach the options even when it is left by Back, unlike the game page, where
// Back throws them away. The defaults it starts from are sets off and 2 games, so one step each
// gives 2 sets and 1 game.
TEST(PreGameScreenTest, PreGameScreenRuleListKeepsItsEditsOnBack)
{
    prepare(Kind::Local, 2, 0);
    Screen s;
    s.open();
    s.repeat(kDown);
    s.reach(PreGameSettingTask::kRuleEdit);
    EXPECT_EQ(s.screen->itemCursor, 0);
    s.repeat(kRight);  // sets to win: off -> 2
    s.repeat(kDown);
    s.repeat(kLeft);  // games per set: 2 -> 1
    s.press(kBack);
    s.reach(PreGameSettingTask::kMainPage);
    EXPECT_EQ(classicRuleOptions.setsToWin, 2);
    EXPECT_EQ(classicRuleOptions.gamesToWin, 1);
    EXPECT_EQ(s.screen->mainItems[0].shownValue, 2);
}

// The rule list offers only settings that change something: down from the first item passes
// the option3 switch by (no rule reads it) and the third-place switch where the roster has no
// match for third place, and leaves the list below the last item offered.
TEST(PreGameScreenTest, PreGameScreenRuleListOffersOnlySettingsThatTakeEffect)
{
    struct Case {
        Kind kind;
        int count, computers;
        // The cursor positions that repeated downs go through. 6 is where the cursor stands after
        // leaving the list, and 4 is the third-place switch, which appears here with 4 entrants
        // but not with 5.
        std::vector<int> visited;
    };
    const Case cases[] = {
        {Kind::Local, 2, 0, {0, 1, 2, 6}},
        {Kind::Roster, 5, 2, {0, 1, 2, 6}},
        {Kind::Roster, 4, 2, {0, 1, 2, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        prepare(c.kind, c.count, c.computers);
        Screen s;
        s.open();
        s.repeat(kDown);
        s.reach(PreGameSettingTask::kRuleEdit);
        std::vector<int> visited = {s.screen->itemCursor};
        // Stops as soon as the cursor is out of the list. The size limit ends the loop if 6 is
        // never reached, and the comparison then shows the path taken.
        while (visited.back() != 6 && visited.size() < 8) {
            s.repeat(kDown);
            visited.push_back(s.screen->itemCursor);
        }
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(s.screen->mainItems[3].presentItem, 0) << "the option3 switch is not offered";
        EXPECT_EQ(s.screen->rowOf(3), nullptr);
    }
}

TEST(PreGameScreenTest, PreGameScreenGamePageBackDropsItsEdits)
{
    prepare(Kind::Local, 2, 0);
    Screen s;
    s.open();
    // Button 2 opens the game page, which works on its own copy, gameValues, until it is
    // confirmed. Its cursor 0 to 4 stands for table rows 5 to 9, so cursor 3 is row 8, the erase
    // count.
    s.moveToButton(2);
    s.press(kDecide);
    s.reach(PreGameSettingTask::kGamePage);
    EXPECT_EQ(s.screen->cursor, 6);
    s.repeat(kUp);  // row 9 has no setting: the erase count
    EXPECT_EQ(s.screen->cursor, 3);
    s.repeat(kRight);
    EXPECT_EQ(s.screen->gameValues[3], 5);
    // Back leaves the stored erase count at 4 although the page showed 5. The cursor returns to
    // the button the page was opened from, so the Decide below opens it again without moving.
    s.press(kBack);
    s.reach(PreGameSettingTask::kMainPage);
    EXPECT_EQ(classicRuleOptions.eraseCount, 4);
    EXPECT_EQ(s.screen->cursor, 2);
    // Start writes them.
    s.press(kDecide);
    s.reach(PreGameSettingTask::kGamePage);
    s.repeat(kUp);
    s.repeat(kRight);
    s.press(kStart);
    s.reach(PreGameSettingTask::kMainPage);
    EXPECT_EQ(classicRuleOptions.eraseCount, 5);
}

// The button guide's band for this screen is laid out afresh when the screen binds its
// layouts: its corners are rebuilt at the guide's next update, also where the guide had laid
// them out before and they no longer hold.
TEST(PreGameScreenTest, PreGameScreenLaysTheGuideBandOutAfresh)
{
    prepare(Kind::Local, 2, 0);
    Screen s;
    // One frame brings the screen to kBind: the guide and its scene player exist by then, but the
    // screen has not yet bound its layouts. The corners have to be spoilt in this gap, before the
    // binding whose effect is checked.
    s.h.frame();
    ASSERT_EQ(s.screen->state, PreGameSettingTask::kBind);
    ASSERT_TRUE(s.screen->buttonGuide && s.screen->buttonGuide->scenePlayer);
    FlitmarkScenePlayer* guide = s.screen->buttonGuide->scenePlayer;
    const Flitmark::LayerHandle band = guide->findLayer("white_box_gameset");
    ASSERT_TRUE(band);
    const Flitmark::CastHandle box = band->findCast("pos_white_box_gameset");
    ASSERT_TRUE(box && box->getCells());
    // Shows the band for one update so that its corners are laid out, hides it again and keeps a
    // copy of the positions as the expected result.
    band->setHidden(false);
    guide->updateScene();
    band->setHidden(true);
    auto* cell = static_cast<Flitmark::FMS_CELL3D*>(const_cast<void*>(box->getCells()));
    float laidOut[4][3];
    std::memcpy(laidOut, cell->positions, sizeof laidOut);
    ASSERT_NEAR(laidOut[2][0] - laidOut[0][0], 1920.0f, 0.5f) << "the band spans the screen";
    // Moves all corners to the origin behind the layout's back. No cell may be marked stale at
    // this point, since an ordinary update would then rebuild the corners anyway and the test
    // would pass without the binding having done anything.
    const float nowhere[3] = {0.0f, 0.0f, 0.0f};
    for (int corner = 0; corner < 4; ++corner) cell->setPosition(corner, nowhere);
    ASSERT_FALSE(box->getTransform()->anyCellStale());

    s.h.frames(2);
    ASSERT_GE(s.screen->state, PreGameSettingTask::kPageEntry);
    EXPECT_FALSE(band->isHidden());
    for (int corner = 0; corner < 4; ++corner)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_FLOAT_EQ(cell->positions[corner][axis], laidOut[corner][axis]) << corner << " " << axis;
}

// Each half holds a value that is not its default. The reset button puts games back from 7 to 2,
// while the margin time keeps its 0, where a reset of the game half would have made it 96. The
// values shown on the page follow at once, and the page does not change.
TEST(PreGameScreenTest, PreGameScreenResetsTheMainHalfOnly)
{
    prepare(Kind::Local, 2, 0);
    classicRuleOptions.gamesToWin = 7;
    classicRuleOptions.marginTime = 0;
    Screen s;
    s.open();
    s.moveToButton(3);
    s.press(kDecide);
    EXPECT_EQ(classicRuleOptions.gamesToWin, 2);
    EXPECT_EQ(classicRuleOptions.marginTime, 0);
    EXPECT_EQ(s.screen->mainValues[1], 2);
    EXPECT_EQ(s.screen->page, PreGameSettingTask::kMainPage);
}

TEST(PreGameScreenTest, PreGameScreenResetRequestResetsBothHalves)
{
    // Rule 0 selects the Blaze options. The request is raised after prepare(), which clears it,
    // and the screen takes it up while it is constructed: no frame runs before the checks. Games
    // and target points lie in different halves, so both defaults returning shows that both halves
    // were reset.
    prepare(Kind::Local, 2, 0, 0);
    blazeRuleOptions.gamesToWin = 9;
    blazeRuleOptions.targetPoints = 500;
    ruleResetRequest = 1;
    Screen s;
    EXPECT_EQ(ruleResetRequest, 0);
    EXPECT_EQ(blazeRuleOptions.gamesToWin, 2);
    EXPECT_EQ(blazeRuleOptions.targetPoints, 120);
}

// Players set their levels one after another: Decide fixes the present one and passes to the next,
// and after the last it writes all levels and goes back to the main page. Up lowers a level and
// down raises it, going round between 4 and 0. Player 0's keys also set the level of the computer
// in seat 1.
TEST(PreGameScreenTest, PreGameScreenHandicapsInTurnWrapAndAreWritten)
{
    prepare(Kind::Local, 2, 1);
    Screen s;
    s.open();
    s.moveToButton(1);
    s.press(kDecide);
    s.reach(PreGameSettingTask::kHandicapPage);
    s.repeat(kUp);  // player 0: 2 -> 1
    s.press(kDecide);
    EXPECT_EQ(s.screen->cursor, 1);
    s.repeat(kDown);  // the computer: 2 -> 3 -> 4 -> 0
    s.repeat(kDown);
    s.repeat(kDown);
    EXPECT_EQ(s.screen->balloons[0][1].level, 0);
    s.press(kDecide);
    s.reach(PreGameSettingTask::kMainPage);
    EXPECT_EQ(matchSettings.entries[0].slotFlags & kSlotKindMask, 1);
    EXPECT_EQ(matchSettings.entries[1].slotFlags & kSlotKindMask, 0);
    // Only the level bits of the entry may be rewritten; if the computer mark were lost, the seat
    // would turn into a human one.
    EXPECT_NE(matchSettings.entries[1].slotFlags & kSlotComputerMask, 0);
    EXPECT_EQ(s.screen->cursor, 1);
    // Up from 0 wraps to 4.
    s.press(kDecide);
    s.reach(PreGameSettingTask::kHandicapPage);
    s.repeat(kDown);
    s.repeat(kDown);
    s.repeat(kDown);
    s.repeat(kDown);
    EXPECT_EQ(s.screen->balloons[0][0].level, 0);
    s.repeat(kUp);
    EXPECT_EQ(s.screen->balloons[0][0].level, 4);
}

// The handicap page brings the rule items and the player panel back with its own "out_hande"
// animations; coming back to the main page, only the buttons play "in" again, whether the
// levels were confirmed or the page was backed out of.
TEST(PreGameScreenTest, PreGameScreenBackFromHandicapsReplaysOnlyTheButtons)
{
    struct Case {
        const char* how;
        std::vector<uint32_t> keys;
    };
    // With two seats it takes two Decides to confirm the page, while one Back leaves it.
    const Case cases[] = {{"confirmed", {kDecide, kDecide}}, {"backed out", {kBack}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        prepare(Kind::Local, 2, 1);
        Screen s;
        s.open();
        s.moveToButton(1);
        s.press(kDecide);
        s.reach(PreGameSettingTask::kHandicapPage);
        for (uint32_t key : c.keys) s.press(key);
        s.reach(PreGameSettingTask::kMainPage);
        int items = 0;
        for (const PreGameSetting::LayerControlMainItem& item : s.screen->mainItems) {
            if (!item.shown()) continue;
            ++items;
            const char* animation = item.layer->getCurrentAnimationName();
            EXPECT_STREQ(animation ? animation : "", "out_hande");
        }
        // Without this the loop above would pass even when no rule item was shown at all.
        EXPECT_GT(items, 0);
        const char* panel = s.screen->playerInfo.layer ? s.screen->playerInfo.layer->getCurrentAnimationName() : nullptr;
        EXPECT_STREQ(panel ? panel : "", "out_hande");
        const char* button = s.screen->mainButtons[1].layer->getCurrentAnimationName();
        EXPECT_STREQ(button ? button : "", "in_on") << "the handicap button is the cursor again";
    }
}

// The player panel: a level hidden stays hidden when its value changes, a player without a
// seat keeps no level, and hiding a slot leaves its name text alone.
TEST(PreGameScreenTest, PreGamePlayerPanelLevelsSeatsAndNames)
{
    prepare(Kind::Local, 2, 0);
    Screen s;
    s.open();
    PreGameSetting::LayerControlPlayerInfo& info = s.screen->playerInfo;
    ASSERT_EQ(info.seats, 2);
    ASSERT_TRUE(info.layer);
    // The level is hidden first and changed afterwards. setLevel() must still move the pictures to
    // crop 3, so that they are right when shown again, but must not make them visible.
    info.setLevelVisible(0, false);
    info.setLevel(0, 3);
    EXPECT_EQ(info.levels[0], 3);
    for (const char* name : {"lv_bg_1p", "lv_mg_1p", "lv_bg_1p01"}) {
        const Flitmark::CastHandle cast = info.layer->findCast(name);
        ASSERT_TRUE(cast) << name;
        EXPECT_TRUE(cast->isHidden()) << name << " came back with its level";
        const Flitmark::ImageCast* image = Flitmark::asImageCast(cast.get());
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->cropIndex(0), 3) << name;
    }
    // With two seats, slot 2 has none. The 1 is put straight into the field, so that a setLevel()
    // which did take effect would be seen as 4.
    info.levels[2] = 1;
    info.setLevel(2, 4);
    EXPECT_EQ(info.levels[2], 1) << "no seat, no level";
    info.showName(1, u"ANNA");
    info.setSlotVisible(1, false);
    ASSERT_NE(info.nameTexts[1].string, nullptr);
    EXPECT_EQ(std::u16string(info.nameTexts[1].string), u"ANNA");
}

// Start on this page confirms the player whose turn it is and all who come after. Player 0 has
// moved to 3 and player 1 to 1; seats 2 and 3 never had their turn and are written with the 2 they
// started with. In the second visit player 0's level is moved on from 3, but Back leaves the entry
// at 3.
TEST(PreGameScreenTest, PreGameScreenHandicapStartConfirmsTheRestAndBackLeavesUnwritten)
{
    prepare(Kind::Local, 4, 3);
    Screen s;
    s.open();
    s.moveToButton(1);
    s.press(kDecide);
    s.reach(PreGameSettingTask::kHandicapPage);
    s.repeat(kDown);  // player 0: 3
    s.press(kDecide);
    s.repeat(kUp);  // player 1: 1
    s.press(kStart);
    s.reach(PreGameSettingTask::kMainPage);
    const int expected[4] = {3, 1, 2, 2};
    for (int n = 0; n < 4; ++n) EXPECT_EQ(matchSettings.entries[n].slotFlags & kSlotKindMask, expected[n]) << n;

    s.press(kDecide);
    s.reach(PreGameSettingTask::kHandicapPage);
    s.repeat(kDown);
    s.press(kBack);
    s.reach(PreGameSettingTask::kMainPage);
    EXPECT_EQ(matchSettings.entries[0].slotFlags & kSlotKindMask, 3);
}

// Roster play uses the second set of balloons, balloons[1], and writes to matchRoster's entries,
// where local play uses balloons[0] and matchSettings. 4 entrants less 1 computer leave 3 turns,
// so the third Decide is the one that closes the page.
TEST(PreGameScreenTest, PreGameScreenRosterShowsBalloonsInTurn)
{
    prepare(Kind::Roster, 4, 1);
    Screen s;
    s.open();
    s.moveToButton(1);
    s.press(kDecide);
    s.reach(PreGameSettingTask::kHandicapPage);
    // Three players of the roster set levels; only player 0's balloon is up at first.
    ASSERT_EQ(s.screen->playerCount(), 3);
    EXPECT_TRUE(s.screen->balloons[1][0].shown());
    EXPECT_FALSE(s.screen->balloons[1][1].shown());
    s.press(kDecide);
    EXPECT_TRUE(s.screen->balloons[1][1].shown());
    s.repeat(kUp);
    s.press(kDecide);
    s.press(kDecide);
    s.reach(PreGameSettingTask::kMainPage);
    EXPECT_EQ(matchRoster.entries[1].slotFlags & kSlotKindMask, 1);
    EXPECT_EQ(matchRoster.entries[0].slotFlags & kSlotKindMask, 2);
}

// Of the 41 backgrounds the last five are never drawn, which leaves the first 36, and the music
// draw skips -2, the no-music entry. Both functions return ids from the lists and not positions in
// them, so the results are compared with list entries. 400 seeds make it likely that a wrong bound
// is hit.
TEST(PreGameDecorationTest, PreGameDecorationRandomDrawsAvoidTheirExcludedEntries)
{
    prepare(Kind::Local, 2, 0);
    Screen s;
    const PreGameChoiceLists& lists = s.screen->choices;
    ASSERT_EQ(lists.backgroundCount, 41);
    ASSERT_EQ(lists.music[0], -2);
    for (uint32_t seed = 0; seed < 400; ++seed) {
        randSeed(seed);
        const int32_t stage = s.screen->randomBackground();
        for (int n = lists.backgroundCount - 5; n < lists.backgroundCount; ++n) EXPECT_NE(stage, lists.backgrounds[n]);
        EXPECT_NE(s.screen->randomMusic(), -2);
    }
    // Lists too short to draw from.
    s.screen->choices.musicCount = 1;
    EXPECT_EQ(s.screen->randomMusic(), -1);
    s.screen->choices.backgroundCount = 5;
    EXPECT_EQ(s.screen->randomBackground(), lists.backgrounds[0]);
}

// The record's fields need care: background holds the music id, with enabled telling whether music
// plays, and fieldPattern holds the stage. No music is stored as background -1 with enabled 0. A
// selection of -1 means random; it is stored as -1 with the item's flag set, and the entry drawn
// goes to its own field, here 7 in drawnSkin.
TEST(PreGameDecorationTest, PreGameDecorationNoMusicIsStoredOffAndReadBack)
{
    ScopedCabinetFolder folder;
    prepare(Kind::Local, 2, 0);
    playerTable.entries[0].userId = 77;
    Screen s;
    s.open();
    DecorationSetting& record = playerTable.entries[0].game.decoration[kDecorationClassic];
    record.enabled = 1;
    record.background = 5;
    s.screen->decoSelection[2] = 0;  // the first entry: no music
    s.screen->decoSelection[0] = 3;
    s.screen->decoSelection[1] = -1;
    s.screen->randomPicks[1] = 7;
    const size_t stores = s.h.saveWrites.size();
    s.screen->writeDecoration();
    EXPECT_EQ(record.background, -1);
    EXPECT_EQ(record.enabled, 0);
    EXPECT_EQ(record.fieldPattern, s.screen->choices.backgrounds[3]);
    EXPECT_EQ(record.drawnBackground, -1);
    EXPECT_EQ(record.pieceSkin, -1);
    EXPECT_EQ(record.drawnSkin, 7);
    EXPECT_TRUE(record.flags & kDecorationRandomSkin);
    s.h.frame();
    EXPECT_GT(s.h.saveWrites.size(), stores);
    // A wrong selection on purpose, so that the 0 checked below can only come from reading the
    // record back.
    s.screen->decoSelection[2] = 9;
    s.screen->readDecoration();
    EXPECT_EQ(s.screen->decoSelection[2], 0);
    EXPECT_EQ(s.screen->decoSelection[0], 3);
    EXPECT_EQ(s.screen->decoSelection[1], -1);
    EXPECT_EQ(s.screen->randomPicks[1], 7);
}

// The decoration work asks for sound-effect group 2 only, entered once behind what is there.
TEST(PreGameDecorationTest, PreGameDecorationLoadRequestsGroupTwoAlone)
{
    const struct {
        // The list of needed groups before and after the screen has loaded. It has six places,
        // with -1 in the free ones; when 2 is there already, it is neither added again nor moved.
        std::vector<int32_t> before, after;
    } cases[] = {
        {{}, {2, -1, -1, -1, -1, -1}},
        {{5}, {5, 2, -1, -1, -1, -1}},
        {{2, 0}, {2, 0, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.size());
        prepare(Kind::Local, 2, 0);
        NeededSeGroups needed;
        needed.set(c.before);
        Screen s;
        s.open();
        EXPECT_EQ(needed.list(), c.after);
    }
}

TEST(PreGameDecorationTest, PreGameDecorationUnknownIdsReadAsDefaults)
{
    // Ids found in none of the lists fall back to a default selection. For stage and skin this is
    // entry 0, but for music it is entry 6, as entry 0 would mean no music.
    prepare(Kind::Local, 2, 0);
    Screen s;
    DecorationSetting& record = playerTable.entries[0].game.decoration[kDecorationClassic];
    record.fieldPattern = 200;
    record.pieceSkin = 99;
    record.background = 34;  // a music id no menu lists
    record.enabled = 1;
    record.flags = 0;
    s.screen->readDecoration();
    EXPECT_EQ(s.screen->decoSelection[0], 0);
    EXPECT_EQ(s.screen->decoSelection[1], 0);
    EXPECT_EQ(s.screen->decoSelection[2], 6);
}

TEST(PreGameDecorationTest, PreGameDecorationCancelRestoresTheMusic)
{
    prepare(Kind::Local, 2, 0);
    // The record is filled before the screen is made, so that the screen loads music 3 and plays
    // it on opening. This is the music that cancelling has to bring back.
    DecorationSetting& record = playerTable.entries[0].game.decoration[kDecorationClassic];
    record.enabled = 1;
    record.background = 3;
    Screen s;
    s.open();
    ASSERT_FALSE(s.h.music.empty());
    EXPECT_EQ(s.h.music.back(), 3);
    s.moveToButton(4);
    s.press(kDecide);
    s.reach(PreGameSettingTask::kDecorationPage);
    s.repeat(kUp);
    s.repeat(kUp);  // the music item
    ASSERT_EQ(s.screen->cursor, 2);
    s.repeat(kRight);
    s.repeat(kRight);
    s.press(kDecide);
    // Decide on the music item plays the selected music as a preview. It is compared through
    // choiceValue(), because decoSelection holds a position in the list and the harness records
    // ids.
    EXPECT_EQ(s.h.music.back(), s.screen->choiceValue(2, s.screen->decoSelection[2]));
    EXPECT_NE(s.h.music.back(), 3);
    s.press(kBack);
    s.reach(PreGameSettingTask::kMainPage);
    EXPECT_EQ(s.h.music.back(), 3);
    EXPECT_EQ(record.background, 3);
}

// In a roster the screen shows stage 0 and plays music 34, whatever the player's record says. The
// items move up to fill the page: the skin is at 0 and the voices at 1, and the other two are
// empty with kind -1. Leaving the page must write skin and voices while the record's stage 9 and
// music 12 stay untouched.
TEST(PreGameDecorationTest, PreGameDecorationRosterOffersSkinAndVoicesWithItsOwnMusic)
{
    prepare(Kind::Roster, 8, 6);
    DecorationSetting& record = playerTable.entries[0].game.decoration[kDecorationClassic];
    record.fieldPattern = 9;
    record.background = 12;
    record.enabled = 1;
    record.pieceSkin = 2;
    Screen s;
    s.open();
    EXPECT_EQ(s.h.music.back(), 34);
    EXPECT_EQ(s.screen->decoKinds[0], 1);
    EXPECT_EQ(s.screen->decoKinds[1], 3);
    EXPECT_EQ(s.screen->decoKinds[2], -1);
    EXPECT_EQ(s.screen->background->current, 0);
    // The page: skin and voices; a changed skin is written, the stage and music stay the player's.
    s.moveToButton(4);
    s.press(kDecide);
    s.reach(PreGameSettingTask::kDecorationPage);
    s.repeat(kDown);  // the skin item
    ASSERT_EQ(s.screen->cursor, 0);
    s.repeat(kRight);
    s.repeat(kDown);  // voices on
    s.repeat(kRight);
    s.repeat(kDown);  // the two empty items are passed over: the return button
    EXPECT_EQ(s.screen->cursor, 4);
    const size_t played = s.h.music.size();
    s.press(kDecide);
    s.reach(PreGameSettingTask::kMainPage);
    EXPECT_EQ(record.pieceSkin, 3);
    EXPECT_EQ(record.voicesOn, 1);
    EXPECT_EQ(record.fieldPattern, 9);
    EXPECT_EQ(record.background, 12);
    EXPECT_EQ(record.enabled, 1);
    EXPECT_EQ(s.h.music.size(), played);  // no preview in the tournament
}

// The background runs here without the screen. A change takes 41 frames: 16 until the cover is
// full at alpha 255, one to rebuild, 8 to settle and 16 to clear to alpha 0. The new stage is
// current once the cover is full, so the switch is not seen. The limits of 40 make a state that
// never ends fail on its count instead of hanging the test.
TEST(PreGameDecorationTest, PreGameDecorationCoverFadesInRebuildsAndFadesOut)
{
    MenuHarness h(SceneId::PreGameSettings, SceneId::CharacterSelect);
    auto* bg = new PreGameSettingBg(nullptr, 3);
    h.adopt(bg);
    ASSERT_TRUE(h.runUntil([&] { return bg->state == PreGameSettingBg::kIdle; }, 40));
    bg->change(5);
    int covered = 0;
    while (bg->state == PreGameSettingBg::kCover && covered < 40) {
        h.frame();
        ++covered;
    }
    EXPECT_EQ(covered, 16);
    EXPECT_EQ(bg->alpha, 255);
    EXPECT_EQ(bg->current, 5);
    h.frame();  // rebuilt
    int settle = 0;
    while (bg->state == PreGameSettingBg::kSettle && settle < 40) {
        h.frame();
        ++settle;
    }
    EXPECT_EQ(settle, 8);
    int uncover = 0;
    while (bg->state == PreGameSettingBg::kUncover && uncover < 40) {
        h.frame();
        ++uncover;
    }
    EXPECT_EQ(uncover, 16);
    EXPECT_EQ(bg->alpha, 0);
}

// -- From the decoration page into the match ---------------------------------------------
// The stage, skin and music that the decoration page drew for its random choices, showed and
// played are what the 2-player match then shows and plays, whether the player set the rows
// to random on the page or the screen drew them on its load.

constexpr uint8_t kAllRandom = kDecorationRandomBackground | kDecorationRandomSkin | kDecorationRandomMusic;

struct DecorationCase {
    const char* what;
    bool randomBeforeLoad;  // the record is random already; else the page's rows are set to random
    uint32_t seed;
};

class PreGameDecorationMatch : public ::testing::TestWithParam<DecorationCase> {
protected:
    void SetUp() override
    {
        // The save has to come before prepare(), which clears the player table. A copy is needed
        // here because the match that follows also uses these globals.
        savedTable = playerTable;
        savedSystem = soundSystem;
        // Never started: it only keeps the stream the match prepares.
        soundSystem = new SoundSystemXAudio2;
        Nubi::Main::matchReturnSceneId = kSceneNone;
        // Two computers: the match runs to its play without anybody's input.
        prepare(Kind::Local, 2, 2);
    }
    // gtest calls this even when an ASSERT ended the test body early. The harness is a local of
    // that body and is destroyed before this runs, so the sound system is deleted after it.
    void TearDown() override
    {
        delete soundSystem;
        soundSystem = savedSystem;
        playerTable = savedTable;
        matchSettings = MatchSettings{};
        Nubi::Main::matchReturnSceneId = kSceneNone;
    }

    PlayerTable savedTable{};
    SoundSystemXAudio2* savedSystem = nullptr;
};

TEST_P(PreGameDecorationMatch, TheMatchShowsAndPlaysWhatThePageDrew)
{
    const DecorationCase& c = GetParam();
    DecorationSetting& record = playerTable.entries[0].game.decoration[kDecorationClassic];
    record.enabled = 1;
    record.voicesOn = 1;
    if (c.randomBeforeLoad) {
        // With -1 in the choices and in the drawn fields below, any stage or skin found later must
        // have been drawn by the screen itself.
        record.flags = kAllRandom;
        record.fieldPattern = record.pieceSkin = -1;
        record.background = -1;
    } else {
        record.flags = 0;
        record.fieldPattern = 3;  // the first stage of the list
        record.pieceSkin = 0;
        record.background = 6;
    }
    record.drawnBackground = record.drawnSkin = -1;
    record.alternate = -1;
    // Seeded before the screen is made, because a record that is random already has its picks
    // drawn on load. The same seed then gives the same picks in each run.
    randSeed(c.seed);

    MenuHarness h(SceneId::PreGameSettings, SceneId::CharacterSelect);
    // The Screen helper is not used here, since its tests end at the scene request while this one
    // goes on into the match that the harness creates.
    h.createScenes = true;
    sceneHistory.reset(SceneId::MainMenu);
    fadeLevel = -16.0f;
    auto* screen = new PreGameSettingTask(nullptr);
    h.adopt(screen);
    const auto press = [&](uint32_t bits) {
        h.hold(0, bits);
        h.frame();
        h.release(0, bits);
        h.frame();
    };
    const auto step = [&](uint32_t bits) {
        h.pulse(0, bits);
        h.frame();
    };
    const auto onPage = [&](int32_t page) {
        return h.runUntil([&] { return screen->page == page && screen->state == PreGameSettingTask::kInput; }, 200);
    };
    ASSERT_TRUE(onPage(PreGameSettingTask::kMainPage));

    if (!c.randomBeforeLoad) {
        // The decoration button, then each of stage, skin and music stepped left to random.
        for (int n = 0; n < 5 && screen->cursor != 4; ++n) step(kRight);
        ASSERT_EQ(screen->cursor, 4);
        press(kDecide);
        ASSERT_TRUE(onPage(PreGameSettingTask::kDecorationPage));
        // Rows 0 to 2 are stage, skin and music, and the first down moves from the page's opening
        // position to row 0. Random lies to the left of the first entry; 60 steps are more than
        // the 41 stages, so the bound ends the loop only if random is missing.
        for (int item = 0; item < 3; ++item) {
            step(kDown);
            ASSERT_EQ(screen->cursor, item);
            for (int n = 0; n < 60 && screen->decoSelection[item] != -1; ++n) step(kLeft);
            ASSERT_EQ(screen->decoSelection[item], -1) << "row " << item << " shows random";
        }
        press(kStart);
        ASSERT_TRUE(onPage(PreGameSettingTask::kMainPage));
        EXPECT_EQ(record.flags & kAllRandom, kAllRandom);
    }
    // What the page shows behind it once its cover is gone, and what it plays.
    ASSERT_NE(screen->background, nullptr);
    ASSERT_TRUE(h.runUntil([&] { return screen->background->state == PreGameSettingBg::kIdle; }, 200));
    const int shownStage = screen->background->current;
    ASSERT_FALSE(h.music.empty());
    const int32_t playedMusic = h.music.back();
    const int drawnSkin = record.drawnSkin;
    ASSERT_GE(drawnSkin, 0);
    ASSERT_GT(playedMusic, 0) << "a random music is never the no-music entry";

    press(kStart);
    ASSERT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 200));
    ASSERT_EQ(h.sceneRequests.front().scene, SceneId::Match2P);
    // The match scene reads its pictures on the reader threads: a generous limit in time.
    const uint64_t start = msClock();
    bool playing = false;
    while (!playing && msClock() - start < 60000) {
        h.frame();
        playing = Nubi::Main::inGameScene && Nubi::Main::inGameScene->state == Nubi::Main::SceneState::Play;
    }
    ASSERT_TRUE(playing) << "the match did not reach its play";
    // Confirms the kind of the running scene before its skin is read, since inGameScene points to
    // the base class.
    auto* scene = dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getSkinId(), drawnSkin);
    ASSERT_NE(Nubi::P2P::bg2P, nullptr);
    EXPECT_EQ(Nubi::P2P::bg2P->index(), shownStage);
    EXPECT_EQ(soundSystem->streams[0].preparedId, playedMusic);
}

// Both ways to random run with two seeds, so that a match which ignored the picks and used some
// fixed choice is unlikely to agree with all four.
const DecorationCase kDecorationCases[] = {
    {"rows set to random on the page", false, 7},
    {"rows set to random on the page, another draw", false, 4242},
    {"random before the screen loads", true, 7},
    {"random before the screen loads, another draw", true, 4242},
};

INSTANTIATE_TEST_SUITE_P(PreGameDecorationPicks, PreGameDecorationMatch, ::testing::ValuesIn(kDecorationCases),
                         [](const ::testing::TestParamInfo<DecorationCase>& info) {
                             // Gives names such as OnPage7 and BeforeLoad4242. gtest requires them
                             // to be unique and made of letters, digits and underscores, so a new
                             // case needs a pair of path and seed not used yet.
                             return std::string(info.param.randomBeforeLoad ? "BeforeLoad" : "OnPage") +
                                    std::to_string(info.param.seed);
                         });

} // namespace

} // namespace pre_game_setting_test
