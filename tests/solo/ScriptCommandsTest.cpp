// The game commands of the script language on a running headless match.

#include "formats/AdxWriter.h"
#include "formats/ChainSeedWriter.h"
#include "formats/XwbWriter.h"
#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "match/NubiManager.h"
#include "match/Operate.h"
#include "match/Player.h"
#include "platform/audio/AudioKit.h"
#include "rules/BlazeGauge.h"
#include "rules/ChainSeed.h"
#include "rules/FieldCell.h"
#include "rules/Next.h"
#include "rules/NubiFieldBase.h"
#include "rules/NubiObjBase.h"
#include "rules/RuleOptions.h"
#include "rules/ScriptHook.h"
#include "runtime/Input.h"
#include "runtime/FileArchive.h"
#include "runtime/Random.h"
#include "runtime/ResDat.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/TaskBase.h"
#include "solo/ScriptCommands.h"
#include "solo/ScriptDirector.h"
#include "solo/TNubiScript.h"
#include "runtime/SoundFrontEndFixture.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace script_commands_test {

namespace {

// A headless match of a rule, played until its first game runs; slot 1 is a computer.
class ScriptCommandsTest : public ::testing::Test {
protected:
    // Settings, cleared input, task system and random seed are all in place before the scene is
    // built, so each match begins from the same state and deals the same pieces. The loop then
    // runs the scene through its opening states, giving up after 2000 frames so that a stuck scene
    // fails the assertion and does not hang.
    void start(int rule)
    {
        matchSetupLocal(rule, 2, 1);
        // The input states are global. A button left held by another test would otherwise steer
        // the player in this match.
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
        taskSystemInit();
        randSeed(5);
        scene_ = new Nubi::Main::HeadlessScene(nullptr);
        for (int f = 0; f < 2000 && scene_->state != Nubi::Main::SceneState::Play; ++f) frame();
        ASSERT_EQ(scene_->state, Nubi::Main::SceneState::Play) << "the first game runs";
        ASSERT_NE(player(), nullptr);
    }
    // Tests with a table of cases call this by hand after each match, and the test framework calls
    // it once more at the end, so it has to work twice in a row. Ending the task system comes
    // first, so the scene and its scripts are gone before the settings and sound slots go back to
    // their defaults.
    void TearDown() override
    {
        taskSystemTerm();
        taskSystemInit();
        matchSettings = MatchSettings{};
        Nubi::Script::releaseSoundSlots();
    }
    // Deleting follows updating, so a task killed before this call is really gone when it returns.
    // Tests that check what a script gives back on its end rely on that.
    void frame()
    {
        taskManagerUpdate();
        taskDeleteDead();
    }
    // The script is a task under the scene, so a waiting routine goes on by itself with each
    // frame(). Calling update on the script steps the routine alone, while the match stands still.
    TNubiScript* script(const std::string& text) { return TNubiScript::fromText(scene_, text.data(), text.size()); }
    Nubi::Player::NubiPlayerBase* player() const { return scene_->getManager()->getMatchPlayer(0); }
    Nubi::Field::NubiFieldBase* field() const { return player()->getField(); }
    // The game mode's pattern files, let go so that a test can start the resource list over
    // on its own asset root and load them again from there (null when the mode has none).
    Nubi::ChainSeed::Manager* gamePatterns() const
    {
        Nubi::ChainSeed::Manager* patterns = Nubi::ChainSeed::defaultManager();
        if (patterns) patterns->releaseAll();
        return patterns;
    }
    // Frames until a condition holds (at most `limit`); whether it held.
    template <typename Condition>
    bool runUntil(Condition holds, int limit)
    {
        // The condition is tested before each frame and once more after the last, so it runs up to
        // limit + 1 times and may hold with no frame run at all. Conditions that count or record
        // something must allow for this.
        for (int f = 0; f < limit; ++f) {
            if (holds()) return true;
            frame();
        }
        return holds();
    }

    // The task system owns the scene. The pointer is stale after TearDown until the next start
    // replaces it.
    Nubi::Main::HeadlessScene* scene_ = nullptr;
};

// A command followed by `count` values.
std::string withValues(const char* command, int count, const int32_t* values)
{
    // Two values 1 and 0 after "SetField" give "SetField 1 0". The count itself is not written, so
    // a command that expects one must carry it in its own text.
    std::string text = command;
    for (int i = 0; i < count; ++i) text += " " + std::to_string(values[i]);
    return text;
}

// A pattern file with two 2-link patterns of every length 2 to 4: pattern 0 stands in the
// first three columns, pattern 1 in the last three.
std::vector<uint8_t> seedFile(int colours)
{
    // Nine empty rows and three drawn ones make the 12 rows of 6 cells that the header announces,
    // with row 11 at the bottom. The drawings use only colours 1 and 2, so the same cells fit
    // every colour count the tests ask for.
    Formats::ChainSeedSet set;
    set.colours = colours;
    set.width = 6;
    set.height = 12;
    const char* bottoms[2][3] = {{"1.....", "2.....", "1122.."}, {".....1", ".....2", "...122"}};
    for (int k = 0; k < 2; ++k) {
        Formats::ChainSeedPattern p;
        p.keyColumn = static_cast<uint8_t>(k == 0 ? 0 : 5);
        p.keyRow = 11;
        std::vector<std::string> rows(9, "......");
        rows.insert(rows.end(), {bottoms[k][0], bottoms[k][1], bottoms[k][2]});
        for (const std::string& row : rows)
            for (char ch : row) p.cells.push_back(ch == '.' ? 0 : static_cast<uint8_t>(ch - '0'));
        // Both patterns are stored under each length, so a test may ask for any of the three and
        // still know by the side of the field which pattern it got.
        for (int length = 2; length <= 4; ++length) set.byLength[length].push_back(p);
    }
    return Formats::buildChainSeed(set);
}

// The labels the match core ran, in order.
std::vector<std::string> hookTrace;
// A plain function has no state of its own, so the labels go into a variable of the namespace. It
// keeps its content between matches and has to be cleared before each use.
bool recordHook(const char* label)
{
    hookTrace.emplace_back(label);
    return true;
}

// The kind in a field cell (0 for an empty one).
int kindAt(Nubi::Field::NubiFieldBase* f, int column, int row)
{
    // A position without a cell and a cell without an object both give 0, so a count over the grid
    // needs no bounds check of its own.
    const Nubi::FieldCell* cell = f->cellAt(column, row);
    return cell && cell->object ? cell->object->getKind() : 0;
}

} // namespace

TEST_F(ScriptCommandsTest, FallLevelIsClampedAndHasAFloorOfFour)
{
    start(1);
    // The speed is the level divided by 512 after clamping to 4 to 255. Levels 0, 4 and -9 all
    // give 4 / 512 = 0.0078125, and 300 gives 255 / 512 = 0.498046875.
    TNubiScript* s = script(":a SetFallLevel 0 return :b SetFallLevel 4 return :c SetFallLevel 300 return :d SetFallLevel -9 return");
    struct Case {
        const char* label;
        float speed;
    } cases[] = {{"a", 0.0078125f}, {"b", 0.0078125f}, {"c", 0.498046875f}, {"d", 0.0078125f}};
    for (const Case& k : cases) {
        // A speed that none of the levels produces is set first, so a command that wrote nothing
        // would be noticed even where two cases expect the same result.
        player()->getField()->setFallSpeed(0.25f);
        s->runLabel(k.label);
        EXPECT_EQ(player()->getField()->getFallSpeed(), k.speed) << k.label;
    }
}

TEST_F(ScriptCommandsTest, InitModeSetsTheRuleAndTheManagerKeepsIt)
{
    start(1);
    TNubiScript* s = script(":blaze SetInitMode 0 return :classic SetInitMode 1 return :bad SetInitMode 7 return");
    // The match was started with rule 1, so changing to 0 comes first to make the change visible.
    // The global settings and the manager each keep a copy, and the two have to agree after every
    // command.
    s->runLabel("blaze");
    EXPECT_EQ(matchSettings.rule, 0);
    EXPECT_EQ(scene_->getManager()->initMode, 0);
    s->runLabel("classic");
    EXPECT_EQ(matchSettings.rule, 1);
    EXPECT_EQ(scene_->getManager()->initMode, 1);
    s->runLabel("bad");  // no such rule family: nothing changes
    EXPECT_EQ(matchSettings.rule, 1);
    EXPECT_EQ(scene_->getManager()->initMode, 1);
}

TEST_F(ScriptCommandsTest, EnableTurnClearsTheNoTurnFlagAndZeroSetsIt)
{
    start(1);
    // The flag has the opposite sense to the command: bit 0x2000 forbids turning, so the value 0
    // sets it and 1 clears it.
    TNubiScript* s = script(":off SetEnableTurn 0 return :on SetEnableTurn 1 return :all SetAllClear 1 SetSousai 0 return");
    s->runLabel("off");
    EXPECT_NE(player()->getRuleRecord().flags & 0x2000u, 0u);
    s->runLabel("on");
    EXPECT_EQ(player()->getRuleRecord().flags & 0x2000u, 0u);
    const uint32_t before = player()->getRuleRecord().flags;
    s->runLabel("all");
    // Comparing the whole word, and not just the two bits, catches a command that disturbs its
    // neighbours. SetAllClear 1 raises 0x10 and SetSousai 0 lowers 0x1.
    EXPECT_EQ(player()->getRuleRecord().flags, (before | 0x10u) & ~0x1u) << "only the named flags change";
}

TEST_F(ScriptCommandsTest, RuleAndSettingCommandsChangeWhatTheirRowsName)
{
    struct Case {
        int rule;
        const char* command;
        // The check is a function and not a stored value, because it has to look up the player of
        // the match that its own case started.
        std::function<bool()> holds;
    } cases[] = {
        {1, "SetAllClear 1", [this] { return (player()->getRuleRecord().flags & 0x10u) != 0; }},
        {1, "SetAllClear 1 SetAllClear 0", [this] { return (player()->getRuleRecord().flags & 0x10u) == 0; }},
        {1, "SetSousai 1", [this] { return (player()->getRuleRecord().flags & 0x1u) != 0; }},
        {1, "SetSousai 1 SetSousai 0", [this] { return (player()->getRuleRecord().flags & 0x1u) == 0; }},
        {1, "SetBarrier 5", [this] { return (player()->getRuleRecord().flags & 0x2u) != 0; }},
        {1, "SetEnableQuickDrop 1", [this] { return (player()->getRuleRecord().flags & 0x100u) != 0; }},
        {1, "SetEnableQuickDrop 1 SetEnableQuickDrop 0", [this] { return (player()->getRuleRecord().flags & 0x100u) == 0; }},
        {1, "SetRate 250", [this] { return player()->getRuleRecord().targetPoints == 250; }},
        {1, "SetMargin 30", [this] { return player()->getRuleRecord().marginTime == 30; }},
        {1, "SetRensaShibari 3", [this] { return player()->getRuleRecord().minAttackChain == 3; }},
        {1, "SetColors 3", [this] { return player()->getNextQueue()->getColourCount() == 3; }},
        {1, "SetStartEff 0", [this] { return scene_->effectsEnabled == 0; }},
        {1, "SetStartEff 0 SetStartEff 2", [this] { return scene_->effectsEnabled == 1; }},
        {1, "SetChainFontType 2", [this] { return field()->chainFontMode == 2; }},
        {1, "ReadyQuickTurn", [this] { return player()->getOperator()->getBlockedRotations() == 2; }},
        {0, "StopBlazeTimer 1", [this] { return player()->getBlazeGauge()->frozen == 1; }},
        {0, "StopBlazeTimer 1 StopBlazeTimer 0", [this] { return player()->getBlazeGauge()->frozen == 0; }},
        {1, "SetInitMode 0", [this] { return matchSettings.rule == 0 && scene_->getManager()->initMode == 0; }},
    };
    // Commands that switch something off are run after the same command has switched it on, so the
    // result cannot come from the default alone. The pair SetStartEff 0 and 2 shows that a value
    // above 1 is stored as 1.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        start(k.rule);
        TNubiScript* s = script(std::string(":c ") + k.command + " return");
        s->runLabel("c");
        EXPECT_TRUE(k.holds());
        // Each case needs a match of its own rule with untouched settings, so the old one is taken
        // down here and not left to the end of the test.
        TearDown();
    }
}

TEST_F(ScriptCommandsTest, KeyCommandsPressTheirOwnBits)
{
    struct Case {
        const char* command;
        uint16_t bit;
    } cases[] = {{"SetKeyL", 0x1}, {"SetKeyR", 0x2}, {"SetKeyU", 0x4}, {"SetKeyD", 0x8},
                 {"SetTurnLeft", 0x10}, {"SetTurnRight", 0x20}, {"SetHold", 0x40}};
    start(1);
    Nubi::Operate::NubiOperateBase* op = player()->getOperator();
    ASSERT_NE(op, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        // Pressed keys are added to the bits already there, so they are cleared before each case
        // to leave just the bit of the command under test.
        op->extraCommands = 0;
        // The variable declared after the command serves as a marker: it exists only once the
        // routine has got past the command. Many of the tests below use the same device.
        TNubiScript* s = script(std::string(":k ") + k.command + " int after 1 return");
        s->runLabel("k");
        EXPECT_EQ(op->extraCommands, k.bit);
        EXPECT_EQ(s->findVariable("after", Nubi::Script::kTypeInt), nullptr) << "the routine pauses for a frame";
        // Stepping the script alone resumes the routine without letting the match run a frame in
        // between.
        s->update();
        EXPECT_NE(s->findVariable("after", Nubi::Script::kTypeInt), nullptr);
    }
}

TEST_F(ScriptCommandsTest, OjamaTimeReservesGarbageForPlayerZeroAfterItsSeconds)
{
    struct Case {
        const char* seconds;
        // 1.26 seconds are 75.6 frames and give 75, so the fraction is dropped and not rounded.
        uint32_t delay;  // seconds x 60 frames, truncated
    } cases[] = {{"0.5", 30}, {"1.26", 75}, {"0", 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.seconds);
        start(1);
        TNubiScript* s = script(std::string(":o SetOjamaTime ") + k.seconds + " 6 return");
        const uint32_t from = player()->getFrame();
        s->runLabel("o");
        uint32_t arrived = 0;
        // The frame number is stored at every check, so when the wait ends it holds the frame in
        // which the garbage was first seen. The number before the command was read earlier, which
        // makes the difference the delay.
        ASSERT_TRUE(runUntil([&] { arrived = player()->getFrame(); return player()->fallingTotal() != 0; }, 400));
        // Seen at the end of the frame whose player frame reached the arrival frame.
        EXPECT_GE(arrived - from, k.delay);
        EXPECT_LE(arrived - from, k.delay + 1);
        EXPECT_EQ(player()->fallingTotal(), 6u);
        EXPECT_EQ(scene_->getManager()->getMatchPlayer(1)->fallingTotal(), 0u) << "only player 0";
        TearDown();
    }
}

TEST_F(ScriptCommandsTest, BlazeCommandsActOnlyUnderTheBlazeRule)
{
    start(0);
    // The switch for the blaze is a member of this player type alone. The cast also confirms that
    // rule 0 created such a player.
    auto* blaze = dynamic_cast<Nubi::Player::BlazePlayer*>(player());
    ASSERT_NE(blaze, nullptr);
    Nubi::BlazeGauge* gauge = blaze->getBlazeGauge();
    ASSERT_NE(gauge, nullptr);
    TNubiScript* s = script(":off SetBlaze 0 return :on SetBlaze 1 return :dec DecBlazeTimer 500 return :dec5 DecBlazeTimer 5 return");
    s->runLabel("off");
    EXPECT_EQ(blaze->blazeEnabled, 0);
    gauge->time = 100;
    // 100 less 5 leaves 95. Taking 500 from that must stop at 0, since an unsigned timer would
    // otherwise wrap round to a huge value.
    s->runLabel("dec5");
    EXPECT_EQ(gauge->time, 95u);
    s->runLabel("dec");
    EXPECT_EQ(gauge->time, 0u) << "the timer stops at 0";
    // Under the classic rule the same commands change nothing.
    matchSettings.rule = 1;
    // The player is still the same blaze player with a gauge; only the rule in the settings has
    // changed. The commands must therefore look at the rule when they run. The blaze was left
    // switched off above, so a working SetBlaze 1 would show.
    gauge->time = 100;
    s->runLabel("on");
    s->runLabel("dec");
    EXPECT_EQ(blaze->blazeEnabled, 0);
    EXPECT_EQ(gauge->time, 100u);
}

TEST_F(ScriptCommandsTest, KeysArePressedOneAFrame)
{
    start(1);
    Nubi::Operate::NubiOperateBase* op = player()->getOperator();
    ASSERT_NE(op, nullptr);
    op->extraCommands = 0;
    TNubiScript* s = script(":keys SetKeyL SetKeyR int done 1 return");
    s->runLabel("keys");
    // The first key ends the routine's work for this frame, so the second key's bit must not be
    // there yet.
    EXPECT_EQ(op->extraCommands, 0x1) << "the left key in this frame";
    EXPECT_TRUE(s->waiting);
    s->update();
    // Only the script is stepped, so nothing takes the first key away and the bits add up: 0x1 and
    // 0x2 make 0x3.
    EXPECT_EQ(op->extraCommands, 0x3) << "the right key in the next";
    EXPECT_EQ(s->findVariable("done", Nubi::Script::kTypeInt), nullptr);
    s->update();
    ASSERT_NE(s->findVariable("done", Nubi::Script::kTypeInt), nullptr);
}

TEST_F(ScriptCommandsTest, SoundSlotsRunOutAndAreFreedWithTheScript)
{
    start(1);
    // There are four places for music and two for voices, and the lists ask for one more of each.
    // A request that finds no place is passed over and the routine goes on, as the voices after
    // the fifth music number show.
    TNubiScript* s = script(":m LoadBGM 1 LoadBGM 2 LoadBGM 3 LoadBGM 4 LoadBGM 5 PlayVoice 1001 PlayVoice 1002 PlayVoice 1003 return");
    s->runLabel("m");
    const int32_t music[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Nubi::Script::musicSlots[i], music[i]) << "the fifth finds no slot";
    EXPECT_EQ(Nubi::Script::voiceSlots[0], 1001);
    EXPECT_EQ(Nubi::Script::voiceSlots[1], 1002) << "the third voice finds no slot";
    TaskBase::kill(s);
    // The kill takes full effect with this frame, which deletes the script. Its slots then hold
    // -1, the mark of a free one.
    frame();
    for (int32_t slot : Nubi::Script::musicSlots) EXPECT_EQ(slot, -1);
    for (int32_t slot : Nubi::Script::voiceSlots) EXPECT_EQ(slot, -1);
}

TEST_F(ScriptCommandsTest, CountedListsReadAtMostTheirLimit)
{
    start(1);
    // 40 values announced, 32 read: the other 8 are stray words, so "int after 1" runs.
    std::string text = ":p SetNubiPattern 40";
    for (int i = 0; i < 40; ++i) text += " 9";
    // A drop wider than the field reads its values (columns x rows) and drops nothing.
    text += " int after 1 SetFallFieldEx 10 2";
    // Ten columns by two rows make 20 values. Reading more than that would swallow the declaration
    // of the second marker, and its value of 2 shows that the reader stopped in the right place.
    for (int i = 0; i < 20; ++i) text += " 1";
    text += " int later 2 return";
    TNubiScript* s = script(text);
    s->runLabel("p");
    ASSERT_NE(s->findVariable("after", Nubi::Script::kTypeInt), nullptr);
    const TNubiScript::Variable* later = s->findVariable("later", Nubi::Script::kTypeInt);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->intValue, 2);
}

TEST_F(ScriptCommandsTest, SetFieldFillsThePlayableCellsFromTheHiddenRowDown)
{
    start(1);
    // Index i of the values is column 1 + i % 6 and row 2 + i / 6 of the stored grid.
    int32_t values[78] = {};
    values[0] = 1;            // hidden row, first column
    values[5] = 2;            // hidden row, last column
    values[6 * 7 + 2] = 3;    // row 9, column 3
    values[77] = 4;           // bottom row, last column
    values[40] = 99;          // no such object: the cell stays empty
    // Index 6 * 7 + 2 = 44 lands in column 1 + 2 = 3 and row 2 + 7 = 9. Index 40, which holds the
    // unknown kind, belongs to column 5 and row 8, so that cell is expected to be empty.
    TNubiScript* s = script(":f " + withValues("SetField", 78, values) + " return");
    s->runLabel("f");
    Nubi::Field::NubiFieldBase* f = field();
    struct Cell {
        int column, row, kind;
    } expected[] = {{1, 2, 1}, {6, 2, 2}, {3, 9, 3}, {6, 14, 4}, {5, 8, 0}, {1, 14, 0}};
    for (const Cell& c : expected) EXPECT_EQ(kindAt(f, c.column, c.row), c.kind) << c.column << "," << c.row;
    int objects = 0;
    // The count covers all 16 stored rows, including the two above the hidden row, so an object
    // put outside the range of the list would be found as well.
    for (int column = 1; column <= 6; ++column)
        for (int row = 0; row < 16; ++row) objects += kindAt(f, column, row) != 0;
    EXPECT_EQ(objects, 4) << "everything else was cleared";
}

TEST_F(ScriptCommandsTest, WiderFieldListsFillOnlyThePlayableCells)
{
    start(1);
    // 200 values: the first 78 fill the field, the rest are read and unused.
    int32_t values[200] = {};
    // Index 77 is the last cell the list can fill. Indices 78 and 199 lie past it and carry other
    // kinds, so they would raise the count if they reached the field.
    values[77] = 2;
    values[78] = 3;
    values[199] = 4;
    TNubiScript* s = script(":f " + withValues("SetQuadrixField", 200, values) + " int after 1 return");
    s->runLabel("f");
    ASSERT_NE(s->findVariable("after", Nubi::Script::kTypeInt), nullptr) << "all 200 values were taken";
    int objects = 0;
    for (int column = 1; column <= 6; ++column)
        for (int row = 0; row < 16; ++row) objects += kindAt(field(), column, row) != 0;
    EXPECT_EQ(objects, 1);
    EXPECT_EQ(kindAt(field(), 6, 14), 2);
}

TEST_F(ScriptCommandsTest, BreakFieldEmptiesTheFieldAndHandsTheTurnBack)
{
    start(1);
    int32_t values[78] = {};
    // Indices 60 to 77 are the three bottom rows. The kind depends on the column alone, so each
    // column is a stack of three of one kind with other kinds beside it, one short of the four
    // that would erase.
    for (int i = 60; i < 78; ++i) values[i] = 1 + (i % 3);
    TNubiScript* s = script(":f " + withValues("SetField", 78, values) + " return :b BreakField return");
    s->runLabel("f");
    EXPECT_NE(kindAt(field(), 1, 14), 0);
    s->runLabel("b");
    for (int column = 1; column <= 6; ++column) EXPECT_EQ(field()->columnHead(column), nullptr) << column;
    // Clearing the field is not enough: the piece machine must be on again and stand at the next
    // piece, or play would not go on after the command.
    EXPECT_TRUE(field()->isPieceMachineEnabled());
    EXPECT_EQ(field()->getPiecePhase(), Nubi::Field::kPieceNext);
}

TEST_F(ScriptCommandsTest, WaitFallFieldHoldsUntilTheDroppedCellsHaveLanded)
{
    start(1);
    // An empty field, then two rows dropped in; no four of a colour touch, so nothing erases.
    int32_t drop[72] = {};
    const int32_t bottom[6] = {1, 2, 3, 4, 1, 2};
    const int32_t above[6] = {3, 4, 1, 2, 3, 4};
    for (int c = 0; c < 6; ++c) {
        // The drop list has 12 rows, without the hidden row that SetField begins with. Its last
        // row, 11, therefore lands in stored row 14 and row 10 in row 13.
        drop[11 * 6 + c] = bottom[c];
        drop[10 * 6 + c] = above[c];
    }
    int32_t empty[78] = {};
    // The empty field is set first so that the rows fall all the way to the bottom and their
    // landing places are known.
    TNubiScript* s = script(":d " + withValues("SetField", 78, empty) + " " + withValues("SetFallField", 72, drop) +
                            " WaitFallField int landed 1 return");
    s->runLabel("d");
    EXPECT_TRUE(field()->isDropping());
    EXPECT_EQ(s->findVariable("landed", Nubi::Script::kTypeInt), nullptr) << "the routine waits";
    // WaitFallField is tried again with each frame, so the marker appears only after the drop is
    // over.
    ASSERT_TRUE(runUntil([&] { return s->findVariable("landed", Nubi::Script::kTypeInt) != nullptr; }, 900));
    EXPECT_FALSE(field()->isDropping());
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(kindAt(field(), c + 1, 14), bottom[c]) << c;
        EXPECT_EQ(kindAt(field(), c + 1, 13), above[c]) << c;
    }
}

TEST_F(ScriptCommandsTest, SetFallFieldExDropsABlockOfTheGivenSize)
{
    // A column of kinds 1 to 4 in turn never holds four of a colour together, so nothing
    // erases. Each case gives the block's size and which column cells hold what once landed
    // (row 14 is the bottom row; the block's bottom row lands there).
    struct Cell {
        int column, row, kind;
    };
    struct Case {
        const char* what;
        int columns, rows;
        bool drops;  // whether the drop starts at all
        // The values run 1, 2, 3, 4 and repeat, row by row from the top. Two by three gives 1 2, 3
        // 4, 1 2, so the bottom row holds 1 and 2. In the column of fourteen the last value is 1 +
        // 13 % 4 = 2 at row 14, and the third value, 3, reaches row 3. The forty-row column ends
        // in 1 + 39 % 4 = 4.
        std::vector<Cell> landed;
    } cases[] = {
        {"two columns by three rows", 2, 3, true, {{1, 14, 1}, {2, 14, 2}, {1, 13, 3}, {2, 13, 4}, {1, 12, 1}, {2, 12, 2}, {1, 11, 0}, {3, 14, 0}}},
        // Fourteen rows in one column: the bottom twelve fit, the top two have no room.
        {"a column taller than the field", 1, 14, true, {{1, 14, 2}, {1, 13, 1}, {1, 3, 3}, {1, 2, 0}}},
        {"a column of forty rows", 1, 40, true, {{1, 14, 4}, {1, 13, 3}, {1, 3, 1}, {1, 2, 0}}},
        {"a size of nothing drops an empty block", 0, 0, true, {{1, 14, 0}, {6, 14, 0}}},
        {"seven columns find no place", 7, 2, false, {{1, 14, 0}, {6, 14, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        start(1);
        int32_t empty[78] = {};
        std::string text = ":d " + withValues("SetField", 78, empty) + " SetFallFieldEx " + std::to_string(k.columns) + " " +
                           std::to_string(k.rows);
        // A size of zero in either direction brings no values, so none are written for it.
        const int count = k.columns > 0 && k.rows > 0 ? k.columns * k.rows : 0;
        for (int i = 0; i < count; ++i) text += " " + std::to_string(1 + i % 4);
        text += " int read 1 WaitFallField int landed 1 return";
        TNubiScript* s = script(text);
        s->runLabel("d");
        ASSERT_NE(s->findVariable("read", Nubi::Script::kTypeInt), nullptr) << "every value was taken";
        EXPECT_EQ(field()->isDropping(), k.drops);
        // Where no drop was started, WaitFallField has nothing to wait for and the marker still
        // has to appear. A refused block must not leave the routine hanging.
        ASSERT_TRUE(runUntil([&] { return s->findVariable("landed", Nubi::Script::kTypeInt) != nullptr; }, 1200));
        for (const Cell& c : k.landed) EXPECT_EQ(kindAt(field(), c.column, c.row), c.kind) << c.column << "," << c.row;
        TearDown();
    }
}

TEST_F(ScriptCommandsTest, TutorialTurnsWaitForNextTurn)
{
    start(1);
    Nubi::Field::NubiFieldBase* f = field();
    // One marker follows each waiting command, so the test can tell which of the two the routine
    // has passed.
    TNubiScript* s = script(":t SetTutoreal 1 WaitTurnEnd int ended 1 NextTurn int granted 1 return");
    // The chain machine runs: the turn has not ended yet.
    f->beginChainPhase(false);
    s->runLabel("t");
    EXPECT_TRUE(f->isTutorial());
    EXPECT_EQ(s->findVariable("ended", Nubi::Script::kTypeInt), nullptr);
    // The chain machine hands the turn back; the routine passes both polls in one frame.
    ASSERT_TRUE(runUntil([&] { return s->findVariable("ended", Nubi::Script::kTypeInt) != nullptr; }, 600));
    // This is checked with no further frame run. Once the turn has ended, NextTurn is granted in
    // the same step and costs the script no frame.
    EXPECT_NE(s->findVariable("granted", Nubi::Script::kTypeInt), nullptr);
    // The granted turn starts: the next piece comes.
    EXPECT_TRUE(runUntil([&] { return f->getPiecePhase() != Nubi::Field::kPieceNext; }, 10));
}

TEST_F(ScriptCommandsTest, TutorialFieldHoldsBetweenTurnsUntilGranted)
{
    start(1);
    Nubi::Field::NubiFieldBase* f = field();
    TNubiScript* s = script(":on SetTutoreal 1 return :next NextTurn int granted 1 return :off SetTutoreal 0 NextTurn int free 1 return");
    s->runLabel("on");
    f->beginChainPhase(true);
    // Thirty frames are well beyond the ten within which a granted turn has to bring its piece
    // further down, so a field that is merely slow is not taken for one that waits.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(f->getPiecePhase(), Nubi::Field::kPieceNext) << "no piece without a granted turn";
    EXPECT_TRUE(f->isTurnEnded());
    s->runLabel("next");
    EXPECT_NE(s->findVariable("granted", Nubi::Script::kTypeInt), nullptr);
    // NextTurn takes the ended turn away as it grants the next one. If the mark stayed, a second
    // NextTurn would pass without a turn having been played.
    EXPECT_FALSE(f->isTurnEnded()) << "the ended turn is used up";
    EXPECT_TRUE(runUntil([&] { return f->getPiecePhase() != Nubi::Field::kPieceNext; }, 10));
    // Without the flag every turn is granted at once.
    s->runLabel("off");
    EXPECT_NE(s->findVariable("free", Nubi::Script::kTypeInt), nullptr);
}

TEST_F(ScriptCommandsTest, QueueListsKeepOnlyColoursAndShapesThePiecesCanHave)
{
    start(1);
    auto* next = dynamic_cast<Nubi::Next::Normal*>(player()->getNextQueue());
    ASSERT_NE(next, nullptr);
    // Each list begins with its count of 5. Of the colours, 9 and 0 are dropped, which leaves 1, 3
    // and 5. Of the shapes, 512, 768 and 1025 stay as 0x200, 0x300 and 0x401, while 9 and 1029
    // (0x405) are dropped.
    TNubiScript* s = script(":q SetNubiColors 5 1 9 3 0 5 SetNubiPattern 5 512 9 768 1029 1025 return");
    s->runLabel("q");
    // The match has already drawn from this queue, so both reading positions go back to the start.
    // The draws then return the new lists from their first entry.
    next->colourPos = 0;
    next->shapeIndex = 0;
    const int colours[3] = {1, 3, 5};
    for (int expected : colours) EXPECT_EQ(next->drawColour(), expected);
    const uint32_t shapes[3] = {0x200, 0x300, 0x401};
    for (uint32_t expected : shapes) EXPECT_EQ(next->drawShape(), expected);
}

TEST_F(ScriptCommandsTest, PauseKeyMaskAndSeedSwitchReachThePlayer)
{
    // The Blaze field makes a seed after an all clear.
    start(0);
    TNubiScript* s = script(":on SetNubiPause 1 SetKeyMask 1 DisableCreateChainSeed SetTanePattern 7 8 2 return "
                            ":off SetNubiPause 0 SetKeyMask 0 SetTanePattern 0 0 -1 return");
    Nubi::Input::NubiInputBase* input = player()->getInput();
    ASSERT_NE(input, nullptr);
    Nubi::ChainSeed::NubiChainSeedBase* seed = player()->getChainSeed();
    ASSERT_NE(seed, nullptr);
    TempAssetRoot root;
    // The patterns loaded for the running match are released before the resource system is started
    // over. That lets loadSet read the files written below and not keep the old ones.
    Nubi::ChainSeed::Manager* patterns = gamePatterns();
    ASSERT_NE(patterns, nullptr);
    fileSystemInit();
    resDatSystemInit();
    // One file is written for each colour count from 3 to 5, and all of them are in place before
    // the set is loaded.
    for (int c = 3; c <= 5; ++c) root.write("chain_seed/drop" + std::to_string(c) + ".dat", seedFile(c));
    ASSERT_TRUE(patterns->loadSet(0));
    field()->allClear();
    EXPECT_TRUE(seed->isPrepared()) << "with creation on an all clear makes a seed";
    // The seed prepared by this first all clear has to go, or the later check that none is
    // prepared would find the old one.
    seed->cancel();
    s->runLabel("on");
    EXPECT_EQ(field()->pausePiece, 1);
    EXPECT_FALSE(input->isEnabled());
    EXPECT_FALSE(field()->isChainSeedCreationOn());
    EXPECT_EQ(seed->getFixedPattern(), 2) << "the third value";
    // An all clear no longer makes a seed for the next turn.
    field()->allClear();
    EXPECT_FALSE(seed->isPrepared());
    // Taking down runs against the order of setting up: patterns first, then the resource list,
    // then the file system, so nothing is released after the system it came from has ended.
    patterns->releaseAll();
    resDatSystemTerm();
    fileSystemTerm();
    s->runLabel("off");
    EXPECT_EQ(field()->pausePiece, 0);
    EXPECT_TRUE(input->isEnabled());
    EXPECT_EQ(seed->getFixedPattern(), -1);
}

TEST_F(ScriptCommandsTest, FallTaneDropsTheSeedPatternTheScriptChose)
{
    start(1);
    TempAssetRoot root;
    Nubi::ChainSeed::Manager* patterns = gamePatterns();
    ASSERT_NE(patterns, nullptr);
    fileSystemInit();
    resDatSystemInit();
    for (int c = 3; c <= 5; ++c) root.write("chain_seed/drop" + std::to_string(c) + ".dat", seedFile(c));
    ASSERT_TRUE(patterns->loadSet(0));
    Nubi::ChainSeed::NubiChainSeedBase* seed = player()->getChainSeed();
    ASSERT_NE(seed, nullptr);
    int32_t empty[78] = {};
    // The pattern is fixed before the drop is ordered, since FallTane picks by it. With pattern 1
    // fixed, the outcome does not hang on a random choice between the two.
    TNubiScript* s = script(":t " + withValues("SetField", 78, empty) + " SetTanePattern 0 0 1 FallTane 3 WaitFallField int landed 1 return");
    s->runLabel("t");
    EXPECT_TRUE(field()->isDropping());
    EXPECT_EQ(seed->getDropCount(), 1);
    EXPECT_EQ(seed->getPatternIndex(), 1);
    // The length asked of FallTane is 3. It is stored apart from the pattern index, so both are
    // checked.
    EXPECT_EQ(seed->getChainLength(), 3);
    EXPECT_TRUE(runUntil([&] { return s->findVariable("landed", Nubi::Script::kTypeInt) != nullptr; }, 900));
    // Pattern 1 stands in the right-hand columns: the left-hand ones stay empty.
    EXPECT_EQ(kindAt(field(), 1, 14), 0);
    // The bottom row of pattern 1 is "...122", so its last column is filled and its first is
    // empty. Pattern 0 would give the reverse.
    EXPECT_NE(kindAt(field(), 6, 14), 0);
    patterns->releaseAll();
    resDatSystemTerm();
    fileSystemTerm();
}

TEST_F(ScriptCommandsTest, BlazeFieldTellsTheScriptOfTheHandBackAfterASeedDrop)
{
    struct Case {
        int rule;
        bool heard;
    } cases[] = {{0, true}, {1, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rule);
        start(k.rule);
        hookTrace.clear();
        // The recorder is put in only after the match has started, so labels from the opening
        // frames do not enter the list.
        Nubi::scriptHookRunner = &recordHook;
        // The still field after a dropped seed: the turn goes back to the player.
        field()->beginChainPhase(false);
        // The chain machine is put straight into the phase that follows a seed drop. No seed has
        // to fall for this, and the hand-back comes within a few frames.
        field()->setChainPhase(Nubi::Field::kChainHandBackWhenStill);
        const bool handedBack = runUntil([&] { return field()->isPieceMachineEnabled(); }, 60);
        // The runner is a global pointer, so it is taken out before the checks and before the
        // match is taken down.
        Nubi::scriptHookRunner = nullptr;
        EXPECT_TRUE(handedBack);
        int heard = 0;
        // Other labels may be recorded in the same frames, so only this one is counted. The blaze
        // field has to report it exactly once and the classic field not at all.
        for (const std::string& label : hookTrace) heard += label == "phase_blaze_fall_tane";
        EXPECT_EQ(heard, k.heard ? 1 : 0);
        TearDown();
    }
}

TEST_F(ScriptCommandsTest, BlazeOptionsAreClampedAndRestoredWithTheScript)
{
    start(0);
    // A copy is taken before the script exists, because the commands write into the global options
    // themselves.
    const BlazeRuleOptions before = blazeRuleOptions;
    // The gain is held between 0 and 2, so 9 gives 2 and -3 gives 0. The percentage has an upper
    // limit of 200: 150 passes unchanged and 999 is cut.
    TNubiScript* s = script(":a SetBlazeCount 9 SetBlazeHosei 150 return :b SetBlazeCount -3 SetBlazeHosei 999 return");
    s->runLabel("a");
    EXPECT_EQ(blazeRuleOptions.blazeGaugeGain, 2);
    EXPECT_EQ(blazeRuleOptions.blazePowerPercent, 150);
    s->runLabel("b");
    EXPECT_EQ(blazeRuleOptions.blazeGaugeGain, 0);
    EXPECT_EQ(blazeRuleOptions.blazePowerPercent, 200);
    TaskBase::kill(s);
    // The values return when the script goes, so this frame has to run before the comparison.
    // Later matches then start from the usual options.
    frame();
    EXPECT_EQ(blazeRuleOptions.blazeGaugeGain, before.blazeGaugeGain);
    EXPECT_EQ(blazeRuleOptions.blazePowerPercent, before.blazePowerPercent);
}

TEST_F(ScriptCommandsTest, DecBlazeTimerShortensARunningPhase)
{
    start(0);
    Nubi::BlazeGauge* gauge = player()->getBlazeGauge();
    ASSERT_NE(gauge, nullptr);
    gauge->time = 500;
    // Counting starts with 500 on the clock, which fixes the end of the phase. The command must
    // move that end as well as the time shown, or the next tick would bring the longer time back.
    gauge->startCounting();
    TNubiScript* s = script(":d DecBlazeTimer 200 return");
    s->runLabel("d");
    EXPECT_EQ(gauge->time, 300u);
    // The countdown reads the phase's end: it keeps the shortened time.
    gauge->tickTime();
    // No match frame passes between the command and this tick, so the reading has to be exactly
    // 500 - 200 = 300.
    EXPECT_EQ(gauge->time, 300u);
}

TEST_F(ScriptCommandsTest, ExitTutorialFinishesTheMatchAndTheSceneGoesOnToItsEnd)
{
    start(1);
    Nubi::Manager* m = scene_->getManager();
    Nubi::Field::NubiFieldBase* other = m->getMatchPlayer(1)->getField();
    ASSERT_TRUE(field()->isPlaying());
    ASSERT_TRUE(other->isPlaying());
    TNubiScript* s = script(":x ExitTutorial int after 1 return");
    s->runLabel("x");
    EXPECT_NE(s->findVariable("after", Nubi::Script::kTypeInt), nullptr) << "the routine goes on";
    EXPECT_TRUE(m->isStopped());
    // The fields are stopped as soon as the command has run. The manager's own stop, used in the
    // next test, leaves them at the request at first.
    EXPECT_EQ(field()->getFieldState(), Nubi::Field::kFieldStopped);
    EXPECT_EQ(other->getFieldState(), Nubi::Field::kFieldStopped) << "every field, not only the script's";
    // The scene is not left: it sees the finished match and goes on to the match's end.
    frame();
    EXPECT_EQ(scene_->exitReason, 0);
    // The comparison depends on the order of the scene states: the end of the game or any later
    // state will do. Leaving is ruled out by a check of its own, because the script must not cut
    // the match's ending short.
    EXPECT_GE(scene_->state, Nubi::Main::SceneState::GameEnd);
    EXPECT_NE(scene_->state, Nubi::Main::SceneState::Leaving);
}

TEST_F(ScriptCommandsTest, ExitTutorialLeavesADecidedMatchAlone)
{
    start(1);
    Nubi::Manager* m = scene_->getManager();
    m->stop();
    // The stop asked the fields to stop; they have not stopped yet.
    ASSERT_EQ(field()->getFieldState(), Nubi::Field::kFieldStopRequested);
    TNubiScript* s = script(":x ExitTutorial return");
    s->runLabel("x");
    // Finishing the play again would have moved the field on to kFieldStopped, as the test above
    // shows. The untouched request proves that the command looked at the manager first.
    EXPECT_EQ(field()->getFieldState(), Nubi::Field::kFieldStopRequested) << "the field's play is not finished again";
    EXPECT_TRUE(m->isStopped());
}

namespace {

// A director that writes down the outcomes the script reported.
struct OutcomeDirector : Nubi::Script::ScriptDirector {
    // Each report is kept as a word and a slot, such as "clear 0", so one list shows the kind, the
    // slot and how often the director was told.
    std::vector<std::string> reports;
    void reportClear(int slot) override { reports.push_back("clear " + std::to_string(slot)); }
    void reportFail(int slot) override { reports.push_back("fail " + std::to_string(slot)); }
};

} // namespace

TEST_F(ScriptCommandsTest, ClearAndFailReportsTellTheDirectorAndHoldTheFieldWithoutLosingIt)
{
    struct Case {
        const char* command;
        const char* report;
    } cases[] = {{"SetClearIf", "clear 0"}, {"SetFailIf", "fail 0"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        start(1);
        OutcomeDirector director;
        // The director is a local object and is attached by its address, so it is detached again
        // before the case ends and before the match is taken down.
        Nubi::Script::attachDirector(&director);
        TNubiScript* s = script(std::string(":r ") + k.command + " int after 1 return");
        s->runLabel("r");
        EXPECT_NE(s->findVariable("after", Nubi::Script::kTypeInt), nullptr) << "the routine goes on";
        ASSERT_EQ(director.reports.size(), 1u);
        EXPECT_EQ(director.reports[0], k.report) << "told once, with the local player's slot";
        // The field stands still where it is: both machines stop, and it is neither lost
        // nor asked to be.
        EXPECT_TRUE(field()->getHold());
        EXPECT_FALSE(field()->isPieceMachineActive());
        EXPECT_FALSE(field()->isChainMachineActive());
        EXPECT_FALSE(field()->isOverRequested());
        // Two seconds' worth of frames at 60 a second pass here, because a loss would show itself
        // only some time after the report.
        for (int f = 0; f < 120; ++f) frame();
        EXPECT_FALSE(player()->hasLost());
        EXPECT_TRUE(field()->isPlaying());
        EXPECT_FALSE(scene_->getManager()->getMatchPlayer(1)->getField()->getHold()) << "only the local player's field";
        Nubi::Script::attachDirector(nullptr);
        TearDown();
    }
}

TEST_F(ScriptCommandsTest, SetFallNubiHoldsDownUntilThePieceHasLanded)
{
    start(1);
    Nubi::Field::NubiFieldBase* f = field();
    Nubi::Operate::NubiOperateBase* op = player()->getOperator();
    ASSERT_NE(op, nullptr);
    TNubiScript* s = script(":slow SetFallLevel 4 return :drop SetFallNubi int landed 1 return");
    s->runLabel("slow");
    // A piece handed out after the slow-down, at its start.
    ASSERT_TRUE(runUntil([&] { return f->getPiecePhase() != Nubi::Field::kPieceFalling; }, 3000));
    ASSERT_TRUE(runUntil([&] { return f->getPiecePhase() == Nubi::Field::kPieceFalling; }, 200));
    // The counter is 1 while a piece is on its way and 0 after it has landed, which the checks at
    // the end of this test rely on.
    ASSERT_EQ(f->getFallCounter(), 1);
    op->extraCommands = 0;
    s->runLabel("drop");
    EXPECT_EQ(op->extraCommands, 0x8) << "down is pressed at once";
    EXPECT_EQ(s->findVariable("landed", Nubi::Script::kTypeInt), nullptr) << "the routine waits for the landing";
    // The statement runs again next frame and presses down again.
    op->extraCommands = 0;
    s->update();
    EXPECT_EQ(op->extraCommands, 0x8);
    EXPECT_EQ(s->findVariable("landed", Nubi::Script::kTypeInt), nullptr);
    // At a fall speed of 4/512 cells a tick gravity alone needs over 1500 ticks for twelve
    // rows; held down, the piece lands far sooner.
    int frames = 0;
    // Twelve rows at 4 / 512 of a cell take 12 * 128 = 1536 ticks, far over the limit of 400, so
    // gravity alone cannot pass this. The count goes up at each check, so it is one more than the
    // frames run.
    ASSERT_TRUE(runUntil([&] { ++frames; return s->findVariable("landed", Nubi::Script::kTypeInt) != nullptr; }, 400));
    EXPECT_EQ(f->getFallCounter(), 0);
    EXPECT_NE(f->getPiecePhase(), Nubi::Field::kPieceFalling);
    EXPECT_LT(frames, 400);
}

TEST_F(ScriptCommandsTest, SetFallNubiGoesOnAtOnceWhenNoPieceFalls)
{
    start(1);
    Nubi::Field::NubiFieldBase* f = field();
    // A lesson's field between turns: no piece comes until the next turn is granted.
    TNubiScript* s = script(":on SetTutoreal 1 return :drop SetFallNubi int went 1 return");
    s->runLabel("on");
    f->beginChainPhase(true);
    // The tutorial field has to reach the end of its turn first. Before that the routine would
    // meet a field still busy with its chain phase and not one standing between turns.
    ASSERT_TRUE(runUntil([&] { return f->isTurnEnded(); }, 60));
    EXPECT_EQ(f->getFallCounter(), 0);
    s->runLabel("drop");
    EXPECT_NE(s->findVariable("went", Nubi::Script::kTypeInt), nullptr) << "no hang between turns";
}

namespace {

// A started sound front end on the offline mixer over a private sound folder, with the
// music every script music number plays (music id 0) written as a stereo file whose two
// channels differ.
class ScriptMusicTest : public SoundFrontEndFixture {
protected:
    // This is the length of the music file and also of the stretch that is rendered, so the
    // comparison covers the whole piece.
    static constexpr uint32_t kFrames = 3000;

    void SetUp() override
    {
        // The base fixture comes first, since the sound files below are written into the folder it
        // provides.
        SoundFrontEndFixture::SetUp();
        XwbWriter::Bank bank;
        bank.addPcm16(1, 48000, {0, 0});
        writeSound("se/se_bank.xwb", bank.build());
        std::vector<int16_t> samples(kFrames * 2);
        for (uint32_t i = 0; i < kFrames; ++i) {
            // Samples are interleaved, with left at even and right at odd places. The channels
            // differ in both loudness and pitch, so swapping or mixing them cannot go unnoticed.
            samples[2 * i] = static_cast<int16_t>(9000 * std::sin(0.02 * i));
            samples[2 * i + 1] = static_cast<int16_t>(5000 * std::sin(0.037 * i));
        }
        AdxWriter::Options options;
        options.channels = 2;
        // ADX loses some detail, so the encoder also hands back the samples a decoder will
        // produce. Playback is compared with those and not with the sine waves.
        writeSound("bgm/bgm01.adx", AdxWriter::encode(samples, options, &decoded_));
        taskSystemInit();
    }
    void TearDown() override
    {
        // The script's slots are let go while the sound front end is still there; the base fixture
        // takes that down last.
        Nubi::Script::releaseSoundSlots();
        taskSystemTerm();
        taskSystemInit();
        SoundFrontEndFixture::TearDown();
    }
    // These scripts have no scene above them, which the sound commands do not need.
    TNubiScript* script(const std::string& text) { return TNubiScript::fromText(nullptr, text.data(), text.size()); }

    std::vector<int16_t> decoded_;
};

} // namespace

TEST_F(ScriptMusicTest, PlayBgmStartsTheSlotsMusicWithEachChannelOnItsOwnSide)
{
    startSoundSystem();
    // Number 3 takes the first slot and number 2 the second. PlayBGM 2 must therefore search the
    // slots for the number, since using it directly as an index would reach a different stream.
    TNubiScript* s = script(":m LoadBGM 3 LoadBGM 2 PlayBGM 2 99 return");
    s->runLabel("m");
    SoundSystemXAudio2::StreamSlot& slot = soundSystem->streams[1];
    ASSERT_NE(slot.player, nullptr);
    // The player needs decoded data before it can play. Waiting here, and then updating once,
    // makes the state certain and lets the rendered output begin with the file's first frame.
    ASSERT_TRUE(AudioKit::kitTestWaitDecoded(10000));
    soundSystem->update();
    ASSERT_EQ(AudioKit::PlayerGetStatus(slot.player), AudioKit::kPlayerPlaying);
    EXPECT_NE(slot.playbackId, AudioKit::kInvalidPlaybackId) << "kept for later volume changes";
    EXPECT_EQ(AudioKit::PlayerGetStatus(soundSystem->streams[0].player), AudioKit::kPlayerStop) << "only the named slot";
    const std::vector<float> out = render(kFrames);
    // The file's left channel is heard on the left only and its right channel on the right
    // only, at the master volume (0.8).
    for (uint32_t i = 0; i < kFrames; ++i) {
        // A sample is divided by 32768 and then scaled by the volume, so a value of 16384 would be
        // heard as 0.5 * 0.8 = 0.4.
        ASSERT_FLOAT_EQ(out[2 * i], decoded_[2 * i] / 32768.0f * 0.8f) << "frame " << i;
        ASSERT_FLOAT_EQ(out[2 * i + 1], decoded_[2 * i + 1] / 32768.0f * 0.8f) << "frame " << i;
    }
}

TEST_F(ScriptMusicTest, PlayBgmOfAnUnloadedNumberOrASlotWithoutMusicPlaysNothing)
{
    // Loaded while the front end was away: the slot holds the number but no music.
    TNubiScript* early = script(":m LoadBGM 4 return");
    early->runLabel("m");
    startSoundSystem();
    // Number 4 is in a slot but has no music behind it, while number 5 is in no slot at all. The
    // two take different ways through the command and both must end in silence.
    TNubiScript* s = script(":a PlayBGM 4 0 return :b PlayBGM 5 0 int went 1 return");
    s->runLabel("a");
    EXPECT_EQ(soundSystem->streams[0].preparedId, -1);
    EXPECT_EQ(soundSystem->streams[0].playbackId, AudioKit::kInvalidPlaybackId);
    s->runLabel("b");
    EXPECT_NE(s->findVariable("went", Nubi::Script::kTypeInt), nullptr);
    // All streams are checked, so a number that is not loaded cannot start some other slot by
    // mistake.
    for (const SoundSystemXAudio2::StreamSlot& slot : soundSystem->streams)
        EXPECT_EQ(slot.playbackId, AudioKit::kInvalidPlaybackId);
}

TEST_F(ScriptMusicTest, StopBgmStopsAPausedRampingSlotAndForgetsItsPlayback)
{
    startSoundSystem();
    // The first routine leaves a ramp to silence over 60 frames under way in the second slot, so
    // that the stop has something to end besides the playing itself.
    TNubiScript* s = script(":p LoadBGM 6 LoadBGM 2 PlayBGM 2 0 SetVolumeBGM 2 0 60 return :s StopBGM 2 0 int after 1 return");
    s->runLabel("p");
    SoundSystemXAudio2::StreamSlot& slot = soundSystem->streams[1];
    ASSERT_NE(slot.player, nullptr);
    ASSERT_TRUE(AudioKit::kitTestWaitDecoded(10000));
    soundSystem->update();
    ASSERT_EQ(AudioKit::PlayerGetStatus(slot.player), AudioKit::kPlayerPlaying);
    AudioKit::PlayerPause(slot.player, true);
    // The ramp must still have frames to run at this point, or the check that the stop ends it
    // would prove nothing.
    ASSERT_GT(slot.fadeFrames, 0);
    s->runLabel("s");
    EXPECT_NE(s->findVariable("after", Nubi::Script::kTypeInt), nullptr) << "both numbers were read";
    EXPECT_FALSE(AudioKit::PlayerIsPaused(slot.player)) << "the pause is released";
    // The front end takes note of the stopped player in its update, so the playback number and the
    // ramp are checked after one.
    soundSystem->update();
    EXPECT_NE(AudioKit::PlayerGetStatus(slot.player), AudioKit::kPlayerPlaying);
    EXPECT_EQ(slot.playbackId, AudioKit::kInvalidPlaybackId);
    EXPECT_EQ(slot.fadeFrames, 0) << "the ramp stops";
    EXPECT_EQ(soundSystem->streams[0].fadeFrames, 0);
}

TEST_F(ScriptMusicTest, SetVolumeBgmSetsOrRampsTheLoadedSlotsVolume)
{
    startSoundSystem();
    struct Case {
        const char* change;
        // The command's volume is held to 0 to 127 and divided by 127: 64 gives 64 / 127, 300
        // gives 1 and -3 gives 0. With a ramp the volume is still 1 at this moment. Number 7 is
        // not loaded, so its case leaves the slot as it was.
        float volume;       // the slot's volume right after the command
        int32_t rampFrames; // the frames of ramp the front end has to run (0 or less: none)
        float rampTarget;
    } cases[] = {
        {"SetVolumeBGM 2 0 0", 0.0f, 0, 0.0f},
        {"SetVolumeBGM 2 64 0", 64.0f / 127.0f, 0, 0.0f},
        {"SetVolumeBGM 2 0 10", 1.0f, 10, 0.0f},
        {"SetVolumeBGM 2 0 -5", 1.0f, -5, 0.0f},
        {"SetVolumeBGM 2 300 0", 1.0f, 0, 0.0f},
        {"SetVolumeBGM 2 -3 0", 0.0f, 0, 0.0f},
        {"SetVolumeBGM 7 0 0", 1.0f, 0, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.change);
        // With the slots free again, LoadBGM 2 takes the first one in each case, and its volume
        // starts from 1.
        Nubi::Script::releaseSoundSlots();
        TNubiScript* s = script(std::string(":v LoadBGM 2 ") + k.change + " return");
        s->runLabel("v");
        const SoundSystemXAudio2::StreamSlot& slot = soundSystem->streams[0];
        ASSERT_NE(slot.player, nullptr);
        EXPECT_FLOAT_EQ(slot.volume, k.volume);
        // A negative count may be stored as it is, so both sides turn anything below 1 into 0
        // before they are compared.
        EXPECT_EQ(slot.fadeFrames > 0 ? slot.fadeFrames : 0, k.rampFrames > 0 ? k.rampFrames : 0);
        if (k.rampFrames > 0) {
            EXPECT_FLOAT_EQ(slot.fadeTarget, k.rampTarget);
            // The step is the whole distance divided by the frames: from 1 to 0 in 10 frames it is
            // -0.1 a frame.
            EXPECT_FLOAT_EQ(slot.fadeStep, (k.rampTarget - 1.0f) / static_cast<float>(k.rampFrames));
        }
        // A negative count runs no ramp: the volume stays where it was.
        for (int f = 0; f < 3; ++f) soundSystem->update();
        if (k.rampFrames <= 0) {
            EXPECT_FLOAT_EQ(slot.volume, k.volume);
        }
        // These cases share one sound system and do not go through TearDown, so the script is
        // killed and deleted here before the next one takes the slot.
        TaskBase::kill(s);
        taskDeleteDead();
    }
}

TEST_F(ScriptMusicTest, SetVolumeBgmOfASlotWithoutAStreamPlayerChangesNothing)
{
    // Loaded while the front end was away: the slot holds the number, no player was made.
    TNubiScript* early = script(":m LoadBGM 4 return");
    early->runLabel("m");
    startSoundSystem();
    ASSERT_EQ(soundSystem->streams[0].player, nullptr);
    // The first command would set the volume at once and the second would start a ramp. Both have
    // to find that there is no player and leave the volume, the frames and the target at their
    // starting values.
    TNubiScript* s = script(":v SetVolumeBGM 4 0 0 SetVolumeBGM 4 0 20 return");
    s->runLabel("v");
    const SoundSystemXAudio2::StreamSlot& slot = soundSystem->streams[0];
    EXPECT_FLOAT_EQ(slot.volume, 1.0f);
    EXPECT_EQ(slot.fadeFrames, 0);
    EXPECT_FLOAT_EQ(slot.fadeTarget, 1.0f);
}

} // namespace script_commands_test
