// The out-of-game task base frame by frame: fades, leaving with the scene history, cursor
// navigation over a cursor table and the pointer's press-and-release test.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "graphic/Fade.h"
#include "menu/OutgameTask.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "runtime/Input.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "support/MenuHarness.h"
#include "support/ScopedCabinetFolder.h"

namespace outgame_task_test {

namespace {

// Direction bits as h.hold and h.pulse take them. They can be OR-ed, as in the case that holds up
// and left together. The tests write the other buttons as literals: 0x2 for back, 0x1 and 0x8 for
// decide.
constexpr uint32_t kUp = 0x40, kDown = 0x80, kLeft = 0x20, kRight = 0x10, kPointer = 0x2000;

// A screen whose pointer hits code `code` inside a rectangle and remembers what it saw.
class ProbeScreen : public OutgameTask {
public:
    explicit ProbeScreen(TaskBase* parent) : OutgameTask(parent) {}
    // Both positions are recorded before the range test, so misses are seen too. The rectangle is
    // half-open: x = 100 hits, x = 300 misses. 0 stands for no hit.
    int32_t hitTestPointer(int16_t x, int16_t y) override
    {
        seenX.push_back(x);
        seenY.push_back(y);
        return x >= 100 && x < 300 && y >= 100 && y < 200 ? code : 0;
    }
    // The cursor is stored before the hook runs, and an empty hook is skipped because calling an
    // empty std::function throws.
    void onDecide(int32_t at) override
    {
        decides.push_back(at);
        if (whenDecided) whenDecided();
    }

    std::function<void()> whenDecided;
    // Tests change this to choose what a click means: 2 raises backPressed, while 5 decides
    // without the button flag.
    int32_t code = 1;
    std::vector<int32_t> decides;
    std::vector<int16_t> seenX, seenY;
};

// 0 - 1 in a row (left/right, repeat on the right only), 2 below 0 (up/down, repeat on).
const CursorTableEntry kEntries[] = {
    {"a", 2, 2, 1, 1, 0, 0, 0, 0, 0},
    {"b", -1, -1, 0, 0, 0, 0, 0, 1, 0},
    {"c", 0, 0, -1, -1, 1, 1, 0, 0, 0},
};
// The count has to match kEntries. The navigation case with cursor 3 relies on 3 being the first
// index outside the table.
const CursorTable kTable = {kEntries, 3};

// GoogleTest builds a new fixture for each test and each parameter, so the harness and screen
// start fresh. Globals such as fadeLevel and sceneHistory do not, so the tests set them
// themselves.
class OutgameBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = new ProbeScreen(nullptr);
        h.adopt(screen);
        screen->setCursorTable(&kTable);
    }
    MenuHarness h{5, 3};
    ProbeScreen* screen = nullptr;
};

TEST_F(OutgameBaseTest, OutgameFadeInTakesSixteenFramesFromEitherSide)
{
    // The sign is the side the fade comes from. The level moves by 1 a frame towards 0 from either
    // one.
    for (float start : {16.0f, -16.0f}) {
        fadeLevel = start;
        screen->state = OutgameTask::kStateFadeInThenInput;
        // After 15 of the 16 steps the level is 1 or -1, which is why the check below takes the
        // absolute value.
        h.frames(15);
        EXPECT_EQ(screen->state, OutgameTask::kStateFadeInThenInput) << start;
        EXPECT_FLOAT_EQ(std::fabs(fadeLevel), 1.0f) << start;
        h.frame();
        EXPECT_EQ(screen->state, OutgameTask::kStateInput) << start;
        EXPECT_EQ(fadeLevel, 0.0f) << start;
    }
    fadeLevel = 16.0f;
    // The same fade, but it ends in the enter state, which lasts a single frame here before the
    // fade-out begins.
    screen->state = OutgameTask::kStateFadeInThenEnter;
    h.frames(16);
    EXPECT_EQ(screen->state, OutgameTask::kStateEnter);
    h.frame();
    EXPECT_EQ(screen->state, OutgameTask::kStateFadeOut) << "state 4 goes on to the fade-out";
}

// Leaving takes 18 frames from kStateFadeOut: one to start the fade, sixteen to bring the level
// from 0 to -16, and one in kStateLeave that makes the scene request.
TEST_F(OutgameBaseTest, OutgameFadeOutThenLeavesToItsNextScene)
{
    fadeLevel = 0.0f;
    screen->nextScene = SceneId::CharacterSelect;
    screen->state = OutgameTask::kStateFadeOut;
    h.frame();
    EXPECT_EQ(screen->state, OutgameTask::kStateFadeToBlack);
    h.frames(15);
    EXPECT_EQ(screen->state, OutgameTask::kStateFadeToBlack);
    h.frame();
    EXPECT_EQ(fadeLevel, -16.0f);
    EXPECT_EQ(screen->state, OutgameTask::kStateLeave);
    // Reaching full black must not request the scene yet; that belongs to the next frame, when
    // kStateLeave runs.
    EXPECT_TRUE(h.sceneRequests.empty());
    h.frame();
    ASSERT_EQ(h.sceneRequests.size(), 1u);
    EXPECT_EQ(h.sceneRequests[0].scene, SceneId::CharacterSelect);
    // fadeLevel is global, so the black level is cleared for whatever test runs next.
    fadeLevel = 0.0f;
}

// Checks the values straight after construction, with no frame run. The state starts at
// kStateLeave, so a test that wants anything else must set the state before its first frame.
TEST_F(OutgameBaseTest, OutgameStartsWithTheSceneItWasEnteredFrom)
{
    EXPECT_EQ(screen->nextScene, SceneId::Title);
    EXPECT_EQ(screen->backScene, SceneId::None);
    EXPECT_EQ(screen->state, OutgameTask::kStateLeave);
    // 9 is 0x1 | 0x8, the two buttons that decide in the tests below.
    EXPECT_EQ(screen->decideMask, 9u);
    EXPECT_EQ(screen->repeatCooldown, -1);
}

struct LeaveCase {
    int16_t depth;
    int32_t nextScene;
    int32_t backScene;
    int32_t wantScene;
    int16_t wantDepth;
    // The id expected at index wantDepth after the leave: either a filler value of 10 + index or
    // the back scene just pushed.
    int32_t wantTopId;
};

class OutgameLeaveTest : public OutgameBaseTest, public ::testing::WithParamInterface<LeaveCase> {};

// With nextScene None the leave goes back: it requests the id at the top and lowers the depth,
// stopping at 0. Otherwise it requests nextScene, and pushes backScene if there is one and room
// for it.
TEST_P(OutgameLeaveTest, OutgameLeaveKeepsTheHistory)
{
    const LeaveCase c = GetParam();
    // Each entry holds 10 + its index, so an id read back tells where it came from.
    for (int i = 0; i < SceneHistory::kSize; ++i) sceneHistory.ids[i] = 10 + i;
    sceneHistory.top = c.depth;
    screen->nextScene = c.nextScene;
    screen->backScene = c.backScene;
    screen->state = OutgameTask::kStateLeave;
    h.frame();
    ASSERT_EQ(h.sceneRequests.size(), 1u);
    EXPECT_EQ(h.sceneRequests[0].scene, c.wantScene);
    EXPECT_EQ(sceneHistory.top, c.wantDepth);
    // This tells a push from a dropped one when the depth alone cannot: at depth 15 the filler 25
    // must still be there, not PreGameSettings.
    EXPECT_EQ(sceneHistory.ids[sceneHistory.top], c.wantTopId);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutgameLeaveTest,
    ::testing::Values(
        // Back to the top of an empty history: the scene at index 0, depth stays 0.
        LeaveCase{0, SceneId::None, SceneId::None, 10, 0, 10},
        // Back from depth 3: scene 13, depth 2.
        LeaveCase{3, SceneId::None, SceneId::None, 13, 2, 12},
        // A push at depth 14 lands at 15.
        LeaveCase{14, SceneId::CharacterSelect, SceneId::PreGameSettings, SceneId::CharacterSelect, 15,
                  SceneId::PreGameSettings},
        // A push at depth 15 is dropped; the change still happens.
        LeaveCase{15, SceneId::CharacterSelect, SceneId::PreGameSettings, SceneId::CharacterSelect, 15, 25},
        // No back scene: nothing pushed.
        LeaveCase{4, SceneId::CharacterSelect, SceneId::None, SceneId::CharacterSelect, 4, 14}));

struct NavigationCase {
    const char* what;
    int32_t cursor;
    uint32_t heldBefore;  // held on the frame before (so no fresh press)
    uint32_t held;
    uint32_t repeat;
    // -1 means no run of moves is under way; 0 and above is a running count.
    int8_t cooldown;
    uint8_t lock;
    int32_t wantCursor;
    uint8_t wantMoved;
    uint8_t wantByRepeat;
    int8_t wantCooldown;
    // The cursor a run started from, or -7 where the field must stay untouched.
    int32_t wantRepeatStart;
};

class OutgameNavigationTest : public OutgameBaseTest, public ::testing::WithParamInterface<NavigationCase> {};

// Each case takes two frames. The first, in an idle state, only makes heldBefore the previous
// input; the second navigates, so a direction in both masks is no fresh press and can move the
// cursor only through its repeat pulse.
TEST_P(OutgameNavigationTest, OutgameNavigationMovesOverTheTable)
{
    const NavigationCase c = GetParam();
    screen->state = OutgameTask::kStateDecided;  // idle while the direction goes down
    screen->cursor = c.cursor;
    // -7 is no table index and no value navigation would write, so finding it afterwards proves
    // the field was left alone.
    screen->repeatStartCursor = -7;
    h.hold(0, c.heldBefore);
    h.frame();
    screen->state = OutgameTask::kStateInput;
    // Set after the idle frame, so the navigating frame starts from exactly these values.
    screen->repeatCooldown = c.cooldown;
    screen->inputLock = c.lock;
    // Both changes fall between two frames, so a button released and held again here still counts
    // as held throughout.
    h.release(0, 0xFFFF);
    h.hold(0, c.held);
    h.pulse(0, c.repeat);
    h.frame();
    EXPECT_EQ(screen->cursor, c.wantCursor) << c.what;
    EXPECT_EQ(screen->cursorMoved, c.wantMoved) << c.what;
    if (c.wantMoved) {
        EXPECT_EQ(screen->prevCursor, c.cursor) << c.what;
        // Not every repeat sets this flag: the right repeat from entry 1 expects 1, the down
        // repeat from entry 2 expects 0.
        EXPECT_EQ(screen->movedByRepeat, c.wantByRepeat) << c.what;
    }
    // A move from -1 or from a positive count sets 20, but a count of 0 stays 0. Without a move a
    // positive count drops by one, even under the lock: 5 becomes 4.
    EXPECT_EQ(screen->repeatCooldown, c.wantCooldown) << c.what;
    // Written when a move happens with the cool-down at -1, and it takes the cursor from before
    // the move: going up from 0 to 2 stores 0. A move during a running count keeps the old start.
    EXPECT_EQ(screen->repeatStartCursor, c.wantRepeatStart) << c.what;
}

// The generator names cases by index because the text in "what" has spaces, which GoogleTest does
// not allow in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutgameNavigationTest,
    ::testing::Values(
        NavigationCase{"fresh up", 0, 0, kUp, 0, -1, 0, 2, 1, 0, 20, 0},
        NavigationCase{"up with left: the left target wins", 0, 0, kUp | kLeft, 0, -1, 0, 1, 1, 0, 20, 0},
        NavigationCase{"repeat pulse where the flag is 0", 0, kRight, kRight, kRight, -1, 0, 0, 0, 0, -1, -7},
        NavigationCase{"repeat pulse where the flag is 1", 1, kRight, kRight, kRight, -1, 0, 0, 1, 1, 20, 1},
        NavigationCase{"vertical repeat with its flag", 2, kDown, kDown, kDown, -1, 0, 0, 1, 0, 20, 2},
        NavigationCase{"cool-down at 0 stays 0", 0, 0, kLeft, 0, 0, 0, 1, 1, 0, 0, -7},
        NavigationCase{"cool-down at 20 counts down, then back to 20", 0, 0, kLeft, 0, 20, 0, 1, 1, 0, 20, -7},
        NavigationCase{"a target of -1 moves nothing", 1, 0, kUp, 0, -1, 0, 1, 0, 0, -1, -7},
        NavigationCase{"cursor outside the table", 3, 0, kUp, 0, -1, 0, 3, 0, 0, -1, -7},
        NavigationCase{"negative cursor", -1, 0, kLeft, 0, -1, 0, -1, 0, 0, -1, -7},
        NavigationCase{"input locked", 0, 0, kLeft, 0, 5, 1, 0, 0, 0, 4, -7}),
    [](const ::testing::TestParamInfo<NavigationCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(OutgameBaseTest, OutgameDecideAndBackButtons)
{
    screen->state = OutgameTask::kStateInput;
    screen->cursor = 2;
    // Any nonzero start shows the reset: plain counting down would leave 8, not 0.
    screen->repeatCooldown = 9;
    h.hold(0, 0x2);
    h.frame();
    EXPECT_EQ(screen->backPressed, 1);
    EXPECT_EQ(screen->repeatCooldown, 0) << "back ends a run of moves";
    EXPECT_EQ(screen->state, OutgameTask::kStateInput);
    h.release(0, 0x2);
    h.hold(0, 0x8);
    h.frame();
    EXPECT_EQ(screen->state, OutgameTask::kStateDecided);
    EXPECT_EQ(screen->decided, 1);
    EXPECT_EQ(screen->decidedByButton, 1);
    // onDecide receives the cursor position, here 2.
    EXPECT_EQ(screen->decides, std::vector<int32_t>{2});
}

TEST_F(OutgameBaseTest, OutgamePointerPressAndReleaseOnOneCodeDecides)
{
    screen->state = OutgameTask::kStateInput;
    screen->code = 5;
    // The pointer is down on frames 0 to 2 and up from frame 3, so the click can be decided on the
    // fourth frame at the earliest.
    h.pointerScript({{0, 150, 150, true}, {3, 150, 150, false}});
    h.frames(3);
    EXPECT_EQ(screen->state, OutgameTask::kStateInput) << "nothing while the pointer is down";
    h.frame();
    EXPECT_EQ(screen->state, OutgameTask::kStateDecided);
    EXPECT_EQ(screen->decidedByButton, 0) << "a code other than 1 decides without the button flag";
    EXPECT_EQ(screen->decides.size(), 1u);
}

TEST_F(OutgameBaseTest, OutgamePointerSlidingOffAndBackGivesNoClick)
{
    screen->state = OutgameTask::kStateInput;
    // x = 500 is outside the rectangle and gives code 0. Sliding off on frame 2 gives up the
    // press, and returning on frame 4 with the pointer still down does not start a new one.
    h.pointerScript({{0, 150, 150, true}, {2, 500, 150, true}, {4, 150, 150, true}, {6, 150, 150, false}});
    h.frames(8);
    EXPECT_EQ(screen->state, OutgameTask::kStateInput);
    EXPECT_TRUE(screen->decides.empty());
}

TEST_F(OutgameBaseTest, OutgamePointerBackCodeClearsTheCooldownAndLockStillTracks)
{
    screen->state = OutgameTask::kStateInput;
    screen->code = 2;
    screen->repeatCooldown = 12;
    h.pointerScript({{0, 150, 150, true}, {1, 150, 150, false}});
    h.frames(2);
    EXPECT_EQ(screen->backPressed, 1);
    EXPECT_EQ(screen->repeatCooldown, 0);

    // Locked: the press is tracked (and used up by its release), nothing is decided.
    screen->backPressed = 0;
    screen->code = 1;
    screen->inputLock = 1;
    // Script frames count from the harness's first frame, not from this call. Two have run, so the
    // next three are 2 to 4 and include the release.
    h.pointerScript({{2, 150, 150, true}, {4, 150, 150, false}});
    h.frames(3);
    EXPECT_EQ(screen->pointerPressCode, 0);
    EXPECT_EQ(screen->state, OutgameTask::kStateInput);
    screen->inputLock = 0;
    h.frame();
    EXPECT_EQ(screen->state, OutgameTask::kStateInput) << "a release seen under the lock is gone";
}

TEST_F(OutgameBaseTest, OutgamePointerPositionsAreClampedBeforeNarrowing)
{
    screen->state = OutgameTask::kStateInput;
    // NaN compares false with every bound, so a plain min and max clamp cannot be relied on to
    // catch it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    h.pointerScript({{0, 70000.0f, -1.0e9f, true}, {1, nan, 100.5f, true}, {2, 0, 0, false}});
    // Frames 0 and 1 only; the release in the script is never reached.
    h.frames(2);
    // Two frames give at least three hit tests, so one frame may ask more than once. The checks
    // therefore use the first and last entries, not one index per frame.
    ASSERT_GE(screen->seenX.size(), 3u);
    EXPECT_EQ(screen->seenX[0], 32767) << "not 70000 wrapped to 4464";
    EXPECT_EQ(screen->seenY[0], -32768);
    EXPECT_EQ(screen->seenX.back(), 0) << "NaN reads as 0";
    EXPECT_EQ(screen->seenY.back(), 100);
}

TEST(MenuHarnessRecorderTest, MenuHarnessRecordsSettingsAndSaveWrites)
{
    // Declared before the harness, so it is destroyed after it.
    ScopedCabinetFolder folder;
    MenuHarness h;
    playerTableClear();
    playerSaveCreate(77, u"Rec");
    auto* screen = new ProbeScreen(nullptr);
    h.adopt(screen);
    screen->state = OutgameTask::kStateInput;
    // Serves twice: to work out the expected rule and to restore the global at the end.
    const MatchSettings saved = matchSettings;
    screen->whenDecided = [] {
        // The new rule differs from the old whatever it was: 1 becomes 0, anything else becomes 1.
        // The settings therefore really change during the frame.
        matchSettings.rule = matchSettings.rule == 1 ? 0 : 1;
        playerTable.entries[0].net.rating = 1234;
        EXPECT_TRUE(PlayerSaveFile::store());
    };
    // A frame with no button held sets the baseline: nothing changed, so nothing is recorded.
    h.frame();
    EXPECT_TRUE(h.matchSettingsWrites.empty());
    EXPECT_TRUE(h.saveWrites.empty());
    h.hold(0, 0x1);
    h.frame();
    ASSERT_EQ(h.matchSettingsWrites.size(), 1u);
    ASSERT_EQ(h.matchSettingsWrites[0].size(), sizeof(MatchSettings));
    MatchSettings written;
    std::memcpy(&written, h.matchSettingsWrites[0].data(), sizeof written);
    EXPECT_EQ(written.rule, saved.rule == 1 ? 0 : 1);
    ASSERT_EQ(h.saveWrites.size(), 1u);
    PlayerTableEntry read = playerTable.entries[0];
    // Cleared so that the 1234 checked below can come only from the decoded bytes, not from the
    // copied entry.
    read.net.rating = 0;
    PlayerSaveFile::LoadReport report;
    EXPECT_TRUE(PlayerSaveFile::decodePayload(h.saveWrites[0].data(), h.saveWrites[0].size(), u"Rec", &read, &report));
    EXPECT_EQ(read.net.rating, 1234);
    // The button is still held, yet the decided screen must not store a second time.
    h.frame();
    EXPECT_EQ(h.saveWrites.size(), 1u) << "one store, one record";
    PlayerSaveFile::shutdown();
    matchSettings = saved;
    playerTableClear();
}

// A session counts as active when the phase and the connection kind are both nonzero and the
// connection is either not open yet or has bit 1 or 2 in its session word. A word of 4 has neither
// bit.
TEST_F(OutgameBaseTest, OutgameNetworkSessionTest)
{
    struct Case {
        int32_t phase, kind;
        uint8_t connected;
        uint32_t word;
        bool want;
    };
    const Case cases[] = {
        {0, 1, 0, 0, false},  // idle
        {2, 0, 0, 0, false},  // a local link, not the internet
        {2, 1, 0, 0, true},   // running, not connected yet
        {2, 1, 1, 0, false},  // connected with neither session bit
        {2, 1, 1, 1, true},   {2, 1, 1, 2, true}, {2, 1, 1, 4, false},
    };
    EXPECT_FALSE(screen->isNetworkSessionActive()) << "no manager";
    NetworkManager_Win manager;
    NetworkManager* saved = networkManager;
    // The global points at a local object from here on, so it must be put back before the test
    // returns.
    networkManager = &manager;
    for (const Case& c : cases) {
        manager.phase = c.phase;
        manager.connectionKind = c.kind;
        manager.connectionOpen = c.connected;
        manager.sessionWord = c.word;
        // The uint8_t is cast to int because a stream would print it as a character.
        EXPECT_EQ(screen->isNetworkSessionActive(), c.want) << c.phase << " " << c.kind << " " << int(c.connected) << " " << c.word;
    }
    manager.phase = 0;
    networkManager = saved;
}

} // namespace

} // namespace outgame_task_test
