// The message manager: table messages typed into its writer with their tags, placed and
// aligned; glyph positions are read from the writer's own walk.
#include "graphic/MessageManager.h"

#include "graphic/ResArchiveFont.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "runtime/AssetPath.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"

#include "formats/DdsWriter.h"
#include "formats/FontWriter.h"
#include "formats/MtxWriter.h"
#include "support/FontArchiveFixture.h"
#include "support/TempAssetRoot.h"
#include "support/TextTestFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace message_manager_test {

namespace {

// Drives a message manager one frame per update() call and checks the glyphs its writer ends up
// holding. Messages are built in memory as strings with tag codes between the characters, attached
// to the manager's table and selected by column. update() then types the selected message into the
// writer, and a recording sink turns the writer's layout into positions and colours. A table must
// be attached before a message is selected, and wrapping and alignment are set between selecting
// and typing, since they decide where the typed glyphs land.
constexpr char16_t BR = 0xF8FD, END = 0xF8FF, NOP = 0xF8FE, COLOR = 0xF800, DEFAULT_COLOR = 0xF801, SPEED = 0xF880,
                   DELAY = 0xF881, PAUSE = 0xF813, CLEAR = 0xF812, HOLD = 0xF882, UNKNOWN = 0xF8F0;

struct Glyph {
    float x, y;
    uint32_t color;
};

struct Recorder : TextGlyphSink {
    void page(ResTex*) override {}
    // Only the first corner is kept, which is enough because the test font's glyphs sit exactly at
    // the pen position.
    void quad(const TextQuad& q) override { glyphs.push_back({q.x[0], q.y[0], q.color}); }
    std::vector<Glyph> glyphs;
};

class MessageManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        taskSystemInit();
        // The third number is the advance: A moves the pen by 10, B by 20 and W by 30. The
        // expected x positions below are sums of these, so changing one shifts most tests.
        font.glyphs[u'A'] = {0, 8, 10, 0};
        font.glyphs[u'B'] = {0, 8, 20, 0};
        font.glyphs[u'W'] = {0, 8, 30, 0};
        font.height = 16;
        manager = new MessageManager(nullptr, 1, 32);
        ASSERT_NE(manager, nullptr);
        manager->writer()->setFont(&font);
    }
    void TearDown() override { taskSystemTerm(); }

    // A table of one row of messages; each gets its end tag from the writer.
    void useMessages(const std::vector<std::u16string>& messages)
    {
        const std::vector<uint8_t> bytes = Formats::buildMtx({messages});
        // The vector dies when this helper returns, so the table is given a heap copy that does
        // not depend on it.
        void* image = memAlloc(bytes.size(), kHeapThreadDefault, 16, 0);
        std::memcpy(image, bytes.data(), bytes.size());
        ASSERT_TRUE(manager->table()->attach(image, bytes.size()));
    }
    void start(int column, float x = 10, float y = 20, uint32_t color = 0xFFFFFFFFu)
    {
        // Without the reset, glyphs typed for an earlier message would still be counted by
        // drawn().
        manager->writer()->reset();
        manager->setMessageAt(0, column, 0, x, y, color);
    }
    std::vector<Glyph> drawn()
    {
        // The walk covers everything the writer holds, so with a new recorder for each call the
        // size is the total typed so far, not what the last frame added.
        Recorder r;
        manager->writer()->layout(r);
        return r.glyphs;
    }

    TextTestFont font;
    MessageManager* manager = nullptr;
};

TEST_F(MessageManagerTest, SpeedZeroTypesTheWholeMessageInOneFrame)
{
    useMessages({std::u16string(u"AB") + BR + u"W" + NOP + u"A"});
    start(0);
    manager->update();
    EXPECT_EQ(manager->message(), nullptr);  // the end tag ends typing
    const auto g = drawn();
    ASSERT_EQ(g.size(), 4u);
    EXPECT_FLOAT_EQ(g[0].x, 10);
    EXPECT_FLOAT_EQ(g[1].x, 20);
    EXPECT_FLOAT_EQ(g[0].y, 20);
    // The newline: back to the line start, down by line height + line spacing (16 + 3).
    EXPECT_FLOAT_EQ(g[2].x, 10);
    EXPECT_FLOAT_EQ(g[2].y, 39);
    // 10 plus the 30 of W: the NOP tag between the two characters takes no width and makes no
    // glyph.
    EXPECT_FLOAT_EQ(g[3].x, 40);
    // Two lines give 1, because the count goes up at a line break and not at the first line.
    EXPECT_EQ(manager->lineCount, 1);
}

TEST_F(MessageManagerTest, TypingWaitsTheSpeedInFramesPerCharacter)
{
    useMessages({std::u16string(u"A") + SPEED + char16_t(2) + u"BAB"});
    start(0);
    std::vector<size_t> counts;
    for (int frame = 0; frame < 8; ++frame) {
        manager->update();
        counts.push_back(drawn().size());
    }
    // Frame 0 types A at the starting speed 0, reads the tag and types B. From then on each
    // character costs two frames, so A comes in frame 2 and the last B in frame 4.
    EXPECT_EQ(counts, (std::vector<size_t>{2, 2, 3, 3, 4, 4, 4, 4}));
    // The end tag restores the default speed.
    EXPECT_EQ(manager->speed, 0.0f);
    EXPECT_EQ(manager->message(), nullptr);
}

TEST_F(MessageManagerTest, PauseAndDelayHoldTheTyping)
{
    useMessages({std::u16string(u"A") + PAUSE + u"B" + DELAY + char16_t(3) + u"A"});
    start(0);
    manager->update();
    manager->update();
    EXPECT_EQ(drawn().size(), 1u);  // paused until the owner releases it
    // A wait of -1 does not run down by itself, as the second update shows; the owner ends the
    // pause by writing 0.
    EXPECT_EQ(manager->wait, -1.0f);
    manager->wait = 0;
    manager->speed = 1;  // one frame per character from here on
    manager->update();
    EXPECT_EQ(drawn().size(), 2u);
    // B typed (wait 1), the delay tag sets 3 frames: 'A' comes once it has run down.
    int frames = 0;
    while (drawn().size() < 3 && frames < 10) {
        manager->update();
        ++frames;
    }
    // One frame for the wait after B, then three for the delay tag.
    EXPECT_EQ(frames, 4);
}

TEST_F(MessageManagerTest, ASpeedLockKeepsTheSpeed)
{
    // The string constructor is needed because adding two char16_t values directly would be
    // integer arithmetic, not concatenation.
    useMessages({std::u16string(1, SPEED) + char16_t(5) + u"A"});
    start(0);
    manager->speed = 0;
    manager->speedLocked = true;
    manager->update();
    EXPECT_EQ(drawn().size(), 1u);
    // The tag's 5 is ignored and the speed stays 0, so A and the end tag are both handled in this
    // single update.
    EXPECT_FALSE(manager->speedLocked);  // the end tag releases the lock
}

TEST_F(MessageManagerTest, ColourTagsUseThePalette)
{
    useMessages({std::u16string(u"A") + COLOR + char16_t(4) + u"A" + COLOR + char16_t(16) + u"A" + DEFAULT_COLOR + u"A"});
    // The starting colour is deliberately not white, so the last glyph proves that the default tag
    // returns to the message's own colour.
    start(0, 10, 20, 0x123456FFu);
    manager->update();
    const auto g = drawn();
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0].color, 0x123456FFu);
    EXPECT_EQ(g[1].color, 0xFF0000FFu);  // red
    EXPECT_EQ(g[2].color, 0xFF0000FFu);  // index 16 changes nothing
    EXPECT_EQ(g[3].color, 0x123456FFu);
}

TEST_F(MessageManagerTest, PageClearStartsOverAtTheLineStart)
{
    useMessages({std::u16string(u"AB") + BR + u"A" + CLEAR + u"W"});
    start(0);
    manager->update();
    const auto g = drawn();
    // The three glyphs typed before the clear are gone, and W is back at y 20 although the newline
    // had moved the line to 39.
    ASSERT_EQ(g.size(), 1u);
    EXPECT_FLOAT_EQ(g[0].x, 10);
    EXPECT_FLOAT_EQ(g[0].y, 20);
}

TEST_F(MessageManagerTest, AnUnknownTagStopsTypingThere)
{
    useMessages({std::u16string(u"A") + UNKNOWN + u"B"});
    start(0);
    manager->update();
    manager->update();
    EXPECT_EQ(drawn().size(), 1u);
    ASSERT_NE(manager->message(), nullptr);
    // The position stays on the tag itself, so a further update meets it again and B is never
    // reached.
    EXPECT_EQ(*manager->message(), UNKNOWN);
}

TEST_F(MessageManagerTest, TypingOffLeavesTypingToTheOwner)
{
    useMessages({u"AB"});
    start(0);
    manager->typingOff = true;
    manager->update();
    EXPECT_EQ(drawn().size(), 0u);
    manager->typeText();
    EXPECT_EQ(drawn().size(), 2u);
}

TEST_F(MessageManagerTest, OutOfRangeSelectsNoMessage)
{
    useMessages({u"AB"});
    manager->setMessageAt(0, 5, 0, 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(manager->message(), nullptr);
    manager->setMessageAt(-1, 0, 0, 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(manager->message(), nullptr);
    // With no message selected, updating and filling have to do nothing instead of following a
    // null pointer.
    manager->update();
    EXPECT_EQ(drawn().size(), 0u);
    EXPECT_FALSE(manager->fillPlaceholder(HOLD, u"x"));
}

TEST_F(MessageManagerTest, AlignmentPlacesTheMessage)
{
    // Lines of 30 ("AB") and 50 ("BW"): 2 lines of 19.
    useMessages({std::u16string(u"AB") + BR + u"BW"});
    start(0);
    manager->setAlignH(200, 1);
    // The block is as wide as its widest line: 200 - 50 / 2 = 175 centred, and 200 - 50 = 150 for
    // mode 2. Vertically it is 38 high, giving 100 - 19 = 81 and 100 - 38 = 62.
    EXPECT_FLOAT_EQ(manager->cursorX, 175);
    EXPECT_FLOAT_EQ(manager->lineStartX, 175);
    manager->setAlignH(200, 2);
    EXPECT_FLOAT_EQ(manager->cursorX, 150);
    manager->setAlignH(200, 0);
    EXPECT_FLOAT_EQ(manager->cursorX, 200);
    manager->setAlignV(100, 1);
    EXPECT_FLOAT_EQ(manager->cursorY, 81);
    manager->setAlignV(100, 2);
    EXPECT_FLOAT_EQ(manager->lineStartY, 62);

    // centerBoth() takes no anchor and centres on the current line start, which the calls above
    // have moved, so it is set anew: 300 - 25 and 100 - 19.
    manager->lineStartX = 300;
    manager->lineStartY = 100;
    manager->centerBoth();
    EXPECT_FLOAT_EQ(manager->cursorX, 275);
    EXPECT_FLOAT_EQ(manager->cursorY, 81);
}

TEST_F(MessageManagerTest, CentredLinesEachCentreOnTheLineStart)
{
    useMessages({std::u16string(u"AB") + BR + u"BWA" + BR + u"A"});
    start(0);
    manager->alignMode = 1;
    manager->setAlignH(200, 1);
    manager->update();
    const auto g = drawn();
    ASSERT_EQ(g.size(), 6u);
    // Each line is shifted by half its own width, 200 - 15 here. Placing the block by its widest
    // line would start all three at 170.
    EXPECT_FLOAT_EQ(g[0].x, 185);  // 30 wide
    EXPECT_FLOAT_EQ(g[2].x, 170);  // 60 wide
    EXPECT_FLOAT_EQ(g[5].x, 195);  // 10 wide
    EXPECT_FLOAT_EQ(g[5].y, 58);
}

TEST_F(MessageManagerTest, WrappedLinesBreakAtTheWrapWidth)
{
    useMessages({u"WWWWWWW"});  // 7 x 30
    start(0);
    manager->wrapWidth = 100;
    manager->update();
    const auto g = drawn();
    ASSERT_EQ(g.size(), 7u);
    EXPECT_FLOAT_EQ(g[2].x, 70);
    // Three W take 90 and a fourth would make 120, over the limit of 100, so the fourth opens a
    // new line. Seven glyphs split 3, 3 and 1, and the two wraps count as line breaks.
    EXPECT_FLOAT_EQ(g[3].x, 10);
    EXPECT_FLOAT_EQ(g[3].y, 39);
    EXPECT_FLOAT_EQ(g[6].x, 10);
    EXPECT_FLOAT_EQ(g[6].y, 58);
    EXPECT_EQ(manager->lineCount, 2);
}

TEST_F(MessageManagerTest, WrappedCentredLinesEachCentreOnTheLineStart)
{
    useMessages({u"WWWWWWWA"});  // lines of 90, 90 and 40 at a wrap width of 100
    start(0);
    manager->wrapWidth = 100;
    manager->alignMode = 1;
    manager->setAlignH(200, 1);
    manager->update();
    const auto g = drawn();
    ASSERT_EQ(g.size(), 8u);
    // No newline tag marks these lines, so each width depends on where wrapping will break: 200 -
    // 45 = 155 for the first two and 200 - 20 = 180 for the last.
    EXPECT_FLOAT_EQ(g[0].x, 155);
    EXPECT_FLOAT_EQ(g[2].x, 215);
    EXPECT_FLOAT_EQ(g[3].x, 155);
    EXPECT_FLOAT_EQ(g[3].y, 39);
    EXPECT_FLOAT_EQ(g[6].x, 180);
    EXPECT_FLOAT_EQ(g[6].y, 58);
    EXPECT_FLOAT_EQ(g[7].x, 210);
}

TEST_F(MessageManagerTest, PlaceholdersAreFilledInTheTable)
{
    useMessages({std::u16string(u"A") + HOLD + char16_t(0) + u"___" + BR + u"B", u"next"});
    start(0);
    // Filling works on the selected message and changes the table's own text. Of the six W, three
    // replace the underscores and one replaces B; the other two are dropped at the end tag. The
    // second message is there to show an overrun.
    ASSERT_TRUE(manager->fillPlaceholder(HOLD, u"WWWWWW"));
    char16_t out[16];
    ASSERT_TRUE(manager->textCopyStripped(out, 16, manager->message()));
    // Overwrites up to the end tag, skipping the newline tag, and no further.
    EXPECT_EQ(std::u16string(out), u"AWWW\nW");
    ASSERT_TRUE(manager->textCopyStripped(out, 16, manager->table()->message(0, 1)));
    EXPECT_EQ(std::u16string(out), u"next");
    char16_t four[4];
    EXPECT_FALSE(manager->textCopyStripped(four, 4, manager->message()));  // cut to fit
    // A buffer of four holds three characters and the terminator.
    EXPECT_EQ(std::u16string(four), u"AWW");
}

TEST_F(MessageManagerTest, TheFontComesFromTheWriterOrTheDefault)
{
    manager->layer = 7;
    manager->setFont(nullptr);
    EXPECT_EQ(manager->writer()->font, fontGetDefault());
    EXPECT_EQ(manager->writer()->layer, 7);
    // A name the file layer cannot open leaves the writer's own font empty, but selected.
    manager->setFont("vost/text/none/missingJapanese.narc");
    EXPECT_EQ(manager->writer()->font, manager->writer()->ownFont());
    // With nothing loaded the own font still reports a line height, 24, which differs from the
    // test font's 16.
    EXPECT_EQ(manager->writer()->font->lineHeight(), 24);
}

// A named font is an archive below the asset root, in the file of the current language.
class MessageManagerFonts : public MessageManagerTest {
protected:
    void SetUp() override
    {
        MessageManagerTest::SetUp();
        fileSystemInit();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, with the base class last.
        fileSystemTerm();
        const Language japanese[4] = {LanguageJapanese, LanguageJapanese, LanguageJapanese, LanguageJapanese};
        // The language is set through a free function and not kept in the fixture, so it is put
        // back for the tests that follow.
        fileSetLanguage(LanguageJapanese, japanese);
        MessageManagerTest::TearDown();
    }
    static std::vector<uint8_t> archiveWithLineHeight(uint16_t height)
    {
        return support::fontArchiveWithLineHeight(height);
    }
    // As a member it is constructed before SetUp and destroyed after TearDown, so the folder
    // exists for as long as the file system is running.
    TempAssetRoot root;
};

TEST_F(MessageManagerFonts, ANamedFontLoadsForTheCurrentLanguage)
{
    root.write("vost/text/box/box_F1Japanese.narc", archiveWithLineHeight(20));
    root.write("vost/text/box/box_F2Japanese.narc", archiveWithLineHeight(20));
    // The two files differ only in line height, so the height read back tells which one was
    // opened.
    root.write("vost/text/box/box_F2English.narc", archiveWithLineHeight(28));
    manager->setFont("vost/text/box/box_F1Japanese.narc");
    EXPECT_EQ(manager->writer()->font, manager->writer()->ownFont());
    EXPECT_EQ(manager->writer()->font->lineHeight(), 20);

    const Language list[4] = {LanguageEnglish, LanguageEnd, LanguageEnd, LanguageEnd};
    fileSetLanguage(LanguageKorean, list);
    manager->setFont("vost/text/box/box_F2Japanese.narc");
    // The Japanese name was asked for, yet the English file is loaded: the list names English
    // first, and no Korean file was written.
    EXPECT_EQ(manager->writer()->font->lineHeight(), 28);
}

TEST_F(MessageManagerTest, AMessageWithoutItsEndTagStopsAtTheTableEnd)
{
    Formats::MtxOptions options;
    // Without an end tag, only the table's size can tell typing where to stop.
    options.appendEndTags = false;
    const std::vector<uint8_t> bytes = Formats::buildMtx({{u"AB"}}, options);
    void* image = memAlloc(bytes.size(), kHeapThreadDefault, 16, 0);
    std::memcpy(image, bytes.data(), bytes.size());
    ASSERT_TRUE(manager->table()->attach(image, bytes.size()));
    start(0);
    manager->update();
    EXPECT_EQ(drawn().size(), 2u);
    EXPECT_EQ(manager->message(), nullptr);
}

} // namespace

} // namespace message_manager_test
