// The operator test mode driven frame by frame by recorded inputs: the platform's test and
// service buttons and player 1's controls. Pages are read through their text boxes.
#include "support/VynFolderFixture.h"

#include "cabinet/clVyn3TestMode.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/ResText.h"
#include "online/BackupRecords.h"
#include "platform/vyn/VynBackup.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/TaskBase.h"

#include <cstring>
#include <string>

namespace test_mode_test {

namespace {

using gameTestMode::MenuPageBase;

// One frame's recorded input.
enum class Key { None, Test, Service, Up, Down, Left, Right, Start };

// The mode is built by start() and not by SetUp, so a test can first fill the bookkeeping words,
// play counters or settings that its pages will show. The records and the quit flag are globals
// shared by the tests, so both ends of a test reset them.
class TestModeScene : public VynFolderFixture {
protected:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        taskSystemInit();
        for (int i = 0; i < kOperatorBackupRecords; ++i) backupResetRecord(i);
        ASSERT_TRUE(Backup_setupRecords(operatorBackupTable(), kOperatorBackupRecords));
        backupSetupWaitFrames = 0;
        ASSERT_FALSE(backupCheckRecords());
        quitRequested = false;
    }

    void TearDown() override
    {
        // Player words and the quit flag are plain globals that would otherwise carry a key or an
        // exit into the next test. The base fixture goes last because SetUp ran it first.
        clearPlayerInput();
        quitRequested = false;
        taskSystemTerm();
        for (int i = 0; i < kOperatorBackupRecords; ++i) backupResetRecord(i);
        VynFolderFixture::TearDown();
    }

    // Call it after the test's data is in place. A failed ASSERT in here leaves only this helper,
    // not the calling test.
    void start()
    {
        mode = new clVyn3TestMode(nullptr);
        ASSERT_NE(mode, nullptr);
        step();  // state 0 becomes the top page
        ASSERT_EQ(mode->state(), clVyn3TestMode::kTopPage);
    }

    static void clearPlayerInput()
    {
        ::Input::InputPlayerState& player = ::Input::inputPlayerStates[0];
        player.trigger = player.repeat = player.held = 0;
    }

    // One frame with `key` newly pressed (a platform button, or a pulse of player 1's word).
    void step(Key key = Key::None)
    {
        // The previous step's pulse is wiped first, so a player key lasts for one step and step()
        // without a key is an idle frame.
        clearPlayerInput();
        ::Input::InputPlayerState& player = ::Input::inputPlayerStates[0];
        switch (key) {
        case Key::Test: VynTest::press(kVynInputTest); break;
        case Key::Service: VynTest::press(kVynInputService); break;
        // Up and Down arrive only in the repeat word and Start only in the trigger word, while
        // Left and Right set both. A menu that read cursor movement from the trigger word would
        // fail these tests.
        case Key::Up: player.repeat = 0x40; break;
        case Key::Down: player.repeat = 0x80; break;
        case Key::Left: player.repeat = 0x20; player.trigger = 0x20; break;
        case Key::Right: player.repeat = 0x10; player.trigger = 0x10; break;
        case Key::Start: player.trigger = 0x08; break;
        case Key::None: break;
        }
        // Platform buttons are pressed before this call so that the update below meets them in the
        // same frame. Player keys are written straight into the input state instead.
        Core_execute();
        mode->update();
        VynTest::release(kVynInputTest);
        VynTest::release(kVynInputService);
        Core_execute();  // the release is seen, so the next press is new
    }

    void steps(Key key, int count)
    {
        // Each step ends with a release, so a count of 3 is three separate presses and not one
        // held button.
        for (int i = 0; i < count; ++i) step(key);
    }

    MenuPageBase& page(clVyn3TestMode::Page which) { return mode->page(which); }

    static std::u16string valueText(const MenuPageBase& page, int item)
    {
        // A missing box gives a marker and not an empty string, so a check for empty text still
        // fails when the box isn't there at all.
        const gameTestMode::TextBox* box = page.valueBox(item);
        return box ? box->text() : u"(no box)";
    }
    static std::u16string labelText(const MenuPageBase& page, int item)
    {
        const gameTestMode::TextBox* box = page.labelBox(item);
        return box ? box->text() : u"(no box)";
    }

    // The message of the test-mode table at a column, as the page shows it.
    std::u16string column(int32_t col) const
    {
        // The table is loaded anew from its file, so the expected text doesn't come from the menu
        // under test.
        ResText table(nullptr);
        if (!table.load(clVyn3TestMode::kTextPath)) return u"(no table)";
        std::u16string out;
        // The text ends at 0xF8FF, at a zero or at the table's end, whichever is first; a null
        // message gives an empty string.
        for (const char16_t* p = table.message(0, col); p && p < table.textEnd() && *p != 0xF8FF && *p; ++p)
            out.push_back(*p);
        return out;
    }

    // The record file `index` as stored now.
    template <typename Record>
    Record storedRecord(int index)
    {
        vynFlush();
        Record record;
        // This also wipes the defaults that the constructor set. If the read fails, default values
        // can't pass for stored ones.
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        // EXPECT is used because ASSERT can't be used in a function that returns a value.
        EXPECT_EQ(Vyn::readRecordFile(path("vyn_record" + std::to_string(index) + ".bin"), &record, sizeof record),
                  Vyn::kRecordIntact);
        return record;
    }

    clVyn3TestMode* mode = nullptr;
};

TEST_F(TestModeScene, TheTableHasEveryColumnTheMenuUses)
{
    ResText table(nullptr);
    // This must stop the test on failure: column() answers a failed load with a non-empty marker,
    // which would satisfy every check in the loop below.
    ASSERT_TRUE(table.load(clVyn3TestMode::kTextPath)) << "the tests run in the build folder, where the asset root is";
    EXPECT_GE(table.columnCount(0), 75);
    for (int col = 0; col <= 72; ++col) EXPECT_NE(column(col), u"") << col;
}

TEST_F(TestModeScene, TheTopMenuMovesWrapsAndOpensThePages)
{
    start();
    MenuPageBase& top = page(clVyn3TestMode::kTop);
    EXPECT_EQ(top.titleBox().text(), column(0));
    // Items 3 and 4 take columns 5 and 4, so the labels don't follow the column order of the
    // table.
    EXPECT_EQ(labelText(top, 3), column(5));
    EXPECT_EQ(labelText(top, 4), column(4));
    step(Key::Up);
    EXPECT_EQ(top.cursor(), 5) << "up from the first item wraps to the last";
    step(Key::Service);
    EXPECT_EQ(top.cursor(), 0) << "the service button moves down and wraps";
    EXPECT_EQ(top.cursorBox().text(), u"> ");
    EXPECT_FLOAT_EQ(top.cursorBox().y(), 200.0f);
    step(Key::Down);
    step(Key::Down);
    // Rows are 40 apart: item 0 is at 200, so item 2 is at 200 + 2 * 40 = 280.
    EXPECT_FLOAT_EQ(top.cursorBox().y(), 280.0f);
    step(Key::Start);
    EXPECT_EQ(mode->state(), clVyn3TestMode::kSoundPage);
}

TEST_F(TestModeScene, BookkeepingPagesShowTimesRangesAndCounters)
{
    // Word 0 is a plain count, words 1 to 5 are seconds, word 6 is the number of ranges, and from
    // word 7 each range takes three words: lower end, upper end and count.
    uint32_t book[34] = {};
    book[0] = 12;
    book[1] = 3725;
    book[4] = 59;
    book[5] = 0xFFFFFFFFu;  // printed unsigned
    book[6] = 3;
    // Three ranges, matching word 6. The last has the largest unsigned value as its upper end,
    // which the page shows as OVER with the lower end only.
    const uint32_t ranges[] = {60, 120, 4, 120, 600, 2, 600, 0xFFFFFFFFu, 1};
    std::memcpy(book + 7, ranges, sizeof ranges);
    VynTest::setBookkeeping(book, 34);
    playCounters.bonusPlays = 3;
    // Distinct values show which counter lands on which row: counts 0 to 5 fill rows 3 to 8, and
    // counts 6 to 11 fill rows 11 to 16.
    for (int i = 0; i < PlayCounters::kCounts; ++i) playCounters.counts[i] = uint32_t(100 + i);

    start();
    step(Key::Test);
    ASSERT_EQ(mode->state(), clVyn3TestMode::kBookkeepPage);
    const MenuPageBase& one = page(clVyn3TestMode::kBookkeep);
    EXPECT_EQ(valueText(one, 0), u"12");
    EXPECT_EQ(valueText(one, 1), u"1 H 02 M 05 S");
    EXPECT_EQ(valueText(one, 2), u"0 H 00 M 00 S");
    EXPECT_EQ(valueText(one, 4), u"0 H 00 M 59 S");
    // 4294967295 seconds are 1193046 hours with 1695 seconds left, which is 28 minutes and 15
    // seconds. A signed reading would come out negative.
    EXPECT_EQ(valueText(one, 5), u"1193046 H 28 M 15 S");
    EXPECT_FLOAT_EQ(one.valueBox(1)->x(), 1300.0f);
    EXPECT_TRUE(one.cursorBox().empty()) << "no selectable item, no cursor";
    step(Key::Service);
    EXPECT_EQ(mode->state(), clVyn3TestMode::kBookkeepPage) << "moving does nothing here";

    step(Key::Start);
    ASSERT_EQ(mode->state(), clVyn3TestMode::kBookkeep2Page);
    const MenuPageBase& two = page(clVyn3TestMode::kBookkeep2);
    ASSERT_EQ(two.itemCount(), 3);
    EXPECT_EQ(labelText(two, 0), u"01M00S \uFF5E 02M00S");
    EXPECT_EQ(labelText(two, 1), u"02M00S \uFF5E 10M00S");
    EXPECT_EQ(labelText(two, 2), u"OVER 10M00S");
    EXPECT_EQ(valueText(two, 0), u"4");
    EXPECT_EQ(valueText(two, 2), u"1");
    EXPECT_FLOAT_EQ(two.labelBox(2)->y(), 280.0f);

    step(Key::Test);
    ASSERT_EQ(mode->state(), clVyn3TestMode::kBookkeep3Page);
    const MenuPageBase& three = page(clVyn3TestMode::kBookkeep3);
    EXPECT_EQ(valueText(three, 0), u"3");
    // Row 1 has no value box at all, which differs from a box with empty text.
    EXPECT_EQ(three.valueBox(1), nullptr);
    EXPECT_EQ(labelText(three, 2), column(17));
    EXPECT_EQ(valueText(three, 3), u"100");
    EXPECT_EQ(valueText(three, 8), u"105");
    EXPECT_EQ(labelText(three, 10), column(18));
    EXPECT_EQ(valueText(three, 11), u"106");
    EXPECT_EQ(valueText(three, 16), u"111");
    EXPECT_FLOAT_EQ(three.labelBox(16)->y(), 840.0f) << "the last row still above the footer";

    step(Key::Start);
    EXPECT_EQ(mode->state(), clVyn3TestMode::kTopPage);
}

// Every character the bookkeeping pages write has a glyph in the test mode's own font, the
// wave dash between a range's two ends included (a missing one leaves a gap in the label).
TEST_F(TestModeScene, TheFontHasAGlyphForEveryCharacterOfTheRangeLabels)
{
    ResArchiveFont font(nullptr);
    ASSERT_TRUE(font.load(clVyn3TestMode::kFontPath, 0));
    // The samples cover the three forms the pages build: a closed range, an open one and a time
    // with its unit letters.
    for (const char16_t* label : {u"01M00S \uFF5E 02M00S", u"OVER 10M00S", u"1 H 02 M 05 S"}) {
        for (const char16_t* c = label; *c; ++c) {
            ::FontGlyph glyph;
            font.getGlyph(glyph, uint16_t(*c));
            EXPECT_GE(glyph.page, 0) << "no glyph for U+" << std::hex << int(*c);
        }
    }
}

TEST_F(TestModeScene, ARangeCountBeyondThePlatformsArrayIsBounded)
{
    uint32_t book[34] = {};
    // The range count claims far more triples than the array can hold. The page must stop at those
    // that fit after the first 7 words; the division drops an incomplete triple. With 34 words
    // that would be 27 / 3 = 9.
    book[6] = 5000;
    VynTest::setBookkeeping(book, 34);
    start();
    step(Key::Test);
    step(Key::Test);
    EXPECT_EQ(page(clVyn3TestMode::kBookkeep2).itemCount(), (kVynBookkeepingWords - 7) / 3);
}


TEST_F(TestModeScene, GameAssignmentsAreEditedAndStoredOnlyAtTheirExit)
{
    operatorSettings.playMinutes = 5;
    operatorSettings.continueEnabled = 0;
    // Record 0 is stored with 5 minutes, not the default 3, so the later check can tell an
    // untouched record from one overwritten by the restore.
    Backup_saveRecord(0);
    start();
    step(Key::Service);
    step(Key::Test);
    ASSERT_EQ(mode->state(), clVyn3TestMode::kGameAssignPage);
    MenuPageBase& assign = page(clVyn3TestMode::kGameAssign);
    EXPECT_EQ(valueText(assign, 0), u"2");
    EXPECT_EQ(valueText(assign, 1), column(30));
    EXPECT_EQ(valueText(assign, 3), u"5");
    EXPECT_EQ(valueText(assign, 6), column(50));
    EXPECT_TRUE(valueText(assign, 8).empty()) << "the restore item shows its answer only when asked";

    // Lives: value up cycles 1, 2, 1.
    steps(Key::Down, 2);
    step(Key::Right);
    EXPECT_EQ(assign.value(2), 1);
    step(Key::Test);  // the test button counts up too
    EXPECT_EQ(assign.value(2), 2);
    step(Key::Right);
    EXPECT_EQ(assign.value(2), 1);
    EXPECT_EQ(valueText(assign, 2), u"1");
    // Minutes: value down cycles 5, 4, 3, 5 from 5; from 3: 5, 4, 3.
    step(Key::Down);
    steps(Key::Left, 2);
    EXPECT_EQ(assign.value(3), 3);
    step(Key::Left);
    EXPECT_EQ(assign.value(3), 5);
    step(Key::Left);
    EXPECT_EQ(assign.value(3), 4);
    step(Key::Left);
    EXPECT_EQ(assign.value(3), 3);
    // The in-store limit shows its column.
    step(Key::Up);
    // Two steps up lead from item 3 to item 1.
    step(Key::Up);
    step(Key::Right);
    EXPECT_EQ(valueText(assign, 1), column(31));
    EXPECT_EQ(operatorSettings.playMinutes, 5u) << "nothing stored while editing";

    // Restore defaults: decide, toggle to yes, decide.
    steps(Key::Down, 7);
    ASSERT_EQ(assign.cursor(), 8);
    // Deciding on the restore item opens a question in its value box, with no as the first answer.
    // While it is open, the service button switches the answer and doesn't move the cursor.
    step(Key::Start);
    ASSERT_TRUE(assign.confirmMode());
    EXPECT_EQ(valueText(assign, 8), column(65));
    EXPECT_FLOAT_EQ(assign.cursorBox().x(), 1200.0f);
    step(Key::Service);
    EXPECT_EQ(valueText(assign, 8), column(66));
    step(Key::Start);
    EXPECT_FALSE(assign.confirmMode());
    // The restore resets the page's eight values only. The live settings and the stored record
    // keep their 5 minutes until the exit item is decided.
    const int32_t defaults[] = {2, 0, 2, 3, 1, 1, 1, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(assign.value(i), defaults[i]) << i;
    EXPECT_EQ(valueText(assign, 1), column(30));
    EXPECT_EQ(valueText(assign, 6), column(51));
    EXPECT_TRUE(valueText(assign, 8).empty());
    EXPECT_EQ(operatorSettings.playMinutes, 5u);
    EXPECT_EQ(storedRecord<OperatorSettings>(0).playMinutes, 5u) << "record 0 is stored only at the exit item";

    // Change one value after the restore, then leave through the exit item.
    steps(Key::Up, 6);
    ASSERT_EQ(assign.cursor(), 2);
    // Lives go from the restored 2 to 1, so the exit must store this edit on top of the defaults.
    step(Key::Left);
    steps(Key::Down, 7);
    ASSERT_EQ(assign.cursor(), 9);
    step(Key::Start);
    EXPECT_EQ(mode->state(), clVyn3TestMode::kTopPage);
    OperatorSettings expected;
    // The single lives item feeds both fields. Comparing whole records also proves that every
    // other field went back to its default.
    expected.livesPerCredit = expected.livesOnContinue = 1;
    EXPECT_EQ(std::memcmp(&operatorSettings, &expected, sizeof expected), 0);
    const OperatorSettings stored = storedRecord<OperatorSettings>(0);
    EXPECT_EQ(std::memcmp(&stored, &expected, sizeof expected), 0);
}

TEST_F(TestModeScene, TheWinsNeededGoIntoBothRuleBytes)
{
    start();
    step(Key::Service);
    step(Key::Test);
    MenuPageBase& assign = page(clVyn3TestMode::kGameAssign);
    steps(Key::Left, 2);  // 2 -> 1 -> 10
    EXPECT_EQ(assign.value(0), 10);
    // Up from item 0 wraps to item 9, the exit item, so the new value is stored without passing
    // over the other items.
    step(Key::Up);
    ASSERT_EQ(assign.cursor(), 9);
    step(Key::Test);
    EXPECT_EQ(operatorSettings.inStoreRules.classicWinsNeeded, 10);
    EXPECT_EQ(operatorSettings.inStoreRules.blazeWinsNeeded, 10);
}

TEST_F(TestModeScene, SoundVolumeSevenStoresSevenTenths)
{
    start();
    steps(Key::Down, 2);
    step(Key::Start);
    ASSERT_EQ(mode->state(), clVyn3TestMode::kSoundPage);
    MenuPageBase& sound = page(clVyn3TestMode::kSoundSetting);
    // The page counts volume in tenths, so the stored 1.0 shows as 10.
    EXPECT_EQ(sound.value(0), 10);
    EXPECT_EQ(valueText(sound, 0), column(63));
    steps(Key::Left, 3);
    EXPECT_EQ(valueText(sound, 0), column(60));
    // The restore item, answered no, changes nothing.
    step(Key::Down);
    // The first Start opens the question and the second accepts its initial answer, no.
    step(Key::Start);
    step(Key::Start);
    EXPECT_EQ(sound.value(0), 7);
    step(Key::Down);
    EXPECT_EQ(soundSettings.volume, 1.0f) << "nothing stored before the exit item";
    step(Key::Start);
    EXPECT_EQ(mode->state(), clVyn3TestMode::kTopPage);
    EXPECT_FLOAT_EQ(soundSettings.volume, 0.7f);
    // The master volume is the setting scaled by 0.8: 0.7 * 0.8 = 0.56.
    EXPECT_FLOAT_EQ(soundMasterVolume, 0.56f);
    EXPECT_FLOAT_EQ(storedRecord<SoundSettings>(1).volume, 0.7f);

    // Back in: restore full volume with yes.
    step(Key::Start);
    ASSERT_EQ(mode->state(), clVyn3TestMode::kSoundPage);
    EXPECT_EQ(sound.cursor(), 2) << "a page keeps its cursor";
    step(Key::Up);
    step(Key::Start);
    step(Key::Right);
    step(Key::Start);
    EXPECT_EQ(sound.value(0), 10);
    EXPECT_EQ(valueText(sound, 0), column(63));
}

TEST_F(TestModeScene, BackupClearZeroesTheCountersAndWaitsForADecide)
{
    uint32_t book[34] = {};
    book[0] = 40;
    VynTest::setBookkeeping(book, 34);
    playCounters.bonusPlays = 5;
    // This is the counter on the last row of bookkeeping page 3, so a clear that stops short is
    // noticed.
    playCounters.counts[11] = 9;
    start();
    steps(Key::Down, 3);
    step(Key::Test);
    ASSERT_EQ(mode->state(), clVyn3TestMode::kBackupClearPage);
    MenuPageBase& clear = page(clVyn3TestMode::kBackupClear);
    ASSERT_EQ(clear.cursor(), 0);
    // Item 0 carries out the clear at once, with no further question. Its label then turns into
    // the result message, and the other label and the cursor go blank.
    step(Key::Test);
    EXPECT_EQ(labelText(clear, 0), column(69));
    EXPECT_TRUE(labelText(clear, 1).empty());
    EXPECT_TRUE(clear.cursorBox().empty());
    EXPECT_EQ(Sequence_getBookkeeping(0)[0], 0u);
    const PlayCounters zero;
    EXPECT_EQ(std::memcmp(&playCounters, &zero, sizeof zero), 0);
    // The cleared counters are already on disk here, unlike the settings pages, which store at
    // their exit item.
    const PlayCounters stored = storedRecord<PlayCounters>(2);
    EXPECT_EQ(std::memcmp(&stored, &zero, sizeof zero), 0);
    // Anything but a decide leaves the message up.
    step(Key::Service);
    step(Key::Down);
    EXPECT_EQ(mode->state(), clVyn3TestMode::kBackupClearPage);
    EXPECT_EQ(labelText(clear, 0), column(69));
    step(Key::Start);
    EXPECT_EQ(mode->state(), clVyn3TestMode::kTopPage);
    EXPECT_EQ(labelText(clear, 0), column(68));
    EXPECT_EQ(labelText(clear, 1), column(67));
    // Leaving puts the labels back and rests the cursor on item 1, so a repeated decide on the
    // next visit won't start on the clearing item.
    EXPECT_EQ(clear.cursor(), 1);

    // Bookkeeping page 3 reads zero everywhere.
    steps(Key::Up, 3);
    step(Key::Test);
    steps(Key::Test, 2);
    ASSERT_EQ(mode->state(), clVyn3TestMode::kBookkeep3Page);
    const MenuPageBase& three = page(clVyn3TestMode::kBookkeep3);
    // The list leaves out rows without a counter, such as the headings in rows 2 and 10.
    for (int row : {0, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16}) EXPECT_EQ(valueText(three, row), u"0") << row;
}

TEST_F(TestModeScene, BothExitsAskThePlatformAndTheRuntimeToEnd)
{
    const std::pair<int, VynExit> exits[] = {{4, VynExit::Restart}, {5, VynExit::Quit}};
    for (auto [item, want] : exits) {
        SCOPED_TRACE(item);
        // The first exit request holds, so without a fresh start the second pass would still read
        // Restart where it expects Quit.
        restart();
        quitRequested = false;
        start();
        // From item 0 the first step up wraps to 5, so item 5 needs one step and item 4 needs two.
        steps(Key::Up, 6 - item);
        ASSERT_EQ(page(clVyn3TestMode::kTop).cursor(), item);
        step(Key::Start);
        step();
        EXPECT_EQ(vynExitRequested(), want);
        EXPECT_TRUE(quitRequested.load());
        step();
        EXPECT_EQ(vynExitRequested(), want) << "repeated every frame, the first one holds";
        // The mode must go before the next pass, because start() overwrites the pointer. Killing
        // the task and deleting the dead ones are separate steps, in this order.
        TaskBase::kill(mode);
        taskDeleteDead();
    }
}

} // namespace

} // namespace test_mode_test
