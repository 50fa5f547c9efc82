#include "FieldHarness.h"

#include "formats/ChainSeedWriter.h"
#include "formats/NarcWriter.h"
#include "rules/ChainSeed.h"
#include "rules/ChainSimulate.h"
#include "rules/ColorBuf.h"
#include "rules/Next.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"
#include "runtime/SubThread.h"
#include "support/TempAssetRoot.h"
#include "platform/AssetReport.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace chain_seed_test {

using namespace Nubi;
using SeedManager = Nubi::ChainSeed::Manager;
using Nubi::ChainSeed::NubiChainSeedBase;
using Nubi::ChainSeed::PatternFile;

namespace {

// A pattern of text rows (top first, '.' empty, digits colours) with its key.
Formats::ChainSeedPattern pattern(int keyColumn, int keyRow, const std::vector<std::string>& rows)
{
    Formats::ChainSeedPattern p;
    p.keyColumn = static_cast<uint8_t>(keyColumn);
    p.keyRow = static_cast<uint8_t>(keyRow);
    for (const std::string& row : rows)
        for (char ch : row) p.cells.push_back(ch == '.' ? 0 : static_cast<uint8_t>(ch - '0'));
    return p;
}

// Twelve rows: the given bottom rows under empty ones.
std::vector<std::string> rows12(const std::vector<std::string>& bottom, int width = 6)
{
    std::vector<std::string> rows(12 - bottom.size(), std::string(static_cast<size_t>(width), '.'));
    rows.insert(rows.end(), bottom.begin(), bottom.end());
    return rows;
}

// A small set: one 2-link pattern and two 3-link patterns, each fired by one more blob of
// its key's colour (a 1).
Formats::ChainSeedSet smallSet(int colours = 3)
{
    Formats::ChainSeedSet set;
    set.colours = colours;
    set.width = 6;
    set.height = 12;
    set.byLength[2] = {pattern(1, 11, rows12({"..3...", "..3...", "11133."}))};
    set.byLength[3] = {pattern(4, 11, rows12({"....3.", "....3.", "....3.", "....1.", "....3.", "....21", "....21", "....21"})),
                       pattern(1, 11, rows12({".2....", ".2....", ".3....", ".1.2..", ".123..", ".133.."}))};
    return set;
}

TEST(ChainSeedFile, WriterAndReaderAgreeOnEveryField)
{
    const std::vector<uint8_t> bytes = Formats::buildChainSeed(smallSet());
    PatternFile file;
    ASSERT_TRUE(file.attach(bytes.data(), bytes.size(), 3));
    EXPECT_EQ(file.firstLength(), 2);
    EXPECT_EQ(file.lastLength(), 3);
    EXPECT_EQ(file.width(), 6);
    EXPECT_EQ(file.height(), 12);
    const PatternFile::Group two = file.group(2);
    EXPECT_EQ(two.count, 1);
    EXPECT_EQ(two.recordSize, 2 + 36);
    EXPECT_EQ(two.records[0], 1);
    EXPECT_EQ(two.records[1], 11);
    EXPECT_EQ(ChainSeed::patternCell(two.records, 6, 12, 0, 11), 1);
    EXPECT_EQ(ChainSeed::patternCell(two.records, 6, 12, 3, 11), 3);
    EXPECT_EQ(ChainSeed::patternCell(two.records, 6, 12, 2, 9), 3);
    EXPECT_EQ(ChainSeed::patternCell(two.records, 6, 12, 5, 11), 0);
    EXPECT_EQ(ChainSeed::patternCell(two.records, 6, 12, 6, 11), 0);
    EXPECT_EQ(ChainSeed::patternCell(two.records, 6, 12, 0, -1), 0);
    // Lengths outside the file use the nearest it has.
    EXPECT_EQ(file.group(0).records, two.records);
    EXPECT_EQ(file.group(99).count, 2);
    EXPECT_EQ(file.group(99).records, file.group(3).records);
}

TEST(ChainSeedFile, SourceParsesAndEveryPatternIsChecked)
{
    const std::string source =
        "# one length\ncolours 3\nlength 2\npattern key 1 11\n"
        "......\n......\n......\n......\n......\n......\n......\n......\n......\n..3...\n..3...\n11133.\n";
    Formats::ChainSeedSet set;
    std::string error;
    ASSERT_TRUE(Formats::parseChainSeedSource(source, set, &error)) << error;
    EXPECT_EQ(set.colours, 3);
    EXPECT_EQ(set.width, 6);
    EXPECT_EQ(set.height, 12);
    ASSERT_EQ(set.byLength.size(), 1u);
    EXPECT_TRUE(Formats::checkChainSeedSet(set, &error)) << error;
    EXPECT_TRUE(Formats::checkChainSeedSet(smallSet(), &error)) << error;

    struct Broken {
        const char* name;
        Formats::ChainSeedSet set;
        const char* why;
    };
    Formats::ChainSeedSet wrongLength = smallSet();
    wrongLength.byLength[4] = wrongLength.byLength[3];
    Formats::ChainSeedSet complete = smallSet();
    complete.byLength[2][0] = pattern(1, 11, rows12({"..3...", "..3...", "11113."}));
    Formats::ChainSeedSet hanging = smallSet();
    hanging.byLength[2][0] = pattern(1, 11, rows12({"..3...", "......", "11133."}));
    Formats::ChainSeedSet emptyKey = smallSet();
    emptyKey.byLength[2][0].keyColumn = 5;
    Formats::ChainSeedSet colour = smallSet();
    colour.byLength[2][0].cells[0] = 4;
    const Broken broken[] = {
        {"a 3-link pattern filed under 4", wrongLength, "fires exactly 4"},
        {"a group complete before the key", complete, "complete before"},
        {"a blob in the air", hanging, "hang"},
        {"an empty key cell", emptyKey, "key cell is empty"},
        {"a colour beyond the file's", colour, "not one of the file's colours"},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.name);
        std::string why;
        EXPECT_FALSE(Formats::checkChainSeedSet(b.set, &why));
        EXPECT_NE(why.find(b.why), std::string::npos) << why;
    }
    // Malformed sources name their line.
    for (const char* bad : {"colours 7\n", "length 2\npattern key 0 0\n", "colours 3\npattern key 0 0\n",
                            "colours 3\nlength 2\npattern key 9 0\n12\n12\n", "colours 3\nlength 2\npattern\n",
                            "colours 3\nlength 2\npattern key 0 0\n1x\n"}) {
        std::string why;
        EXPECT_FALSE(Formats::parseChainSeedSource(bad, set, &why)) << bad;
        EXPECT_EQ(why.rfind("line ", 0), 0u) << why;
    }
}

// Every way a file can be broken is refused by the reader.
TEST(ChainSeedFile, BrokenFilesAreRefused)
{
    const std::vector<uint8_t> good = Formats::buildChainSeed(smallSet());
    PatternFile file;
    // Every cut of the file.
    for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(file.attach(good.data(), n, 3)) << n;
    EXPECT_FALSE(file.attach(nullptr, 100, 3));

    const size_t group2 = good[4] | good[5] << 8 | good[6] << 16 | static_cast<size_t>(good[7]) << 24;
    struct Patch {
        const char* name;
        size_t offset;
        uint8_t value;
    };
    const Patch patches[] = {
        {"lengths backwards", 0, 9},
        {"odd width", 2, 5},
        {"zero height", 3, 0},
        {"offset past the end", 7, 0x7F},
        {"a group of no records", group2, 0},
        {"more records than the file holds", group2, 200},
        {"a record size that is not the pattern's", group2 + 1, 30},
        {"key column outside", group2 + 4, 6},
        {"key row outside", group2 + 5, 12},
        {"a cell that is no colour", group2 + 6, 0x90},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.name);
        std::vector<uint8_t> bytes = good;
        bytes[p.offset] = p.value;
        EXPECT_FALSE(file.attach(bytes.data(), bytes.size(), 3));
        EXPECT_FALSE(file.isValid());
    }
    // A file good for three colours is refused where only colours up to 2 are allowed.
    EXPECT_FALSE(file.attach(good.data(), good.size(), 2));
    EXPECT_TRUE(file.attach(good.data(), good.size(), 3));
}

// A field and player with a next queue of a colour count, a pattern manager on a private
// asset root.
class ChainSeedTest : public FieldHarness {
protected:
    void SetUp() override
    {
        FieldHarness::SetUp();
        fileSystemInit();
        resDatSystemInit();
    }
    void TearDown() override
    {
        seed.reset();
        seedManager.reset();
        queue.reset();
        resDatSystemTerm();
        fileSystemTerm();
        FieldHarness::TearDown();
    }

    void buildPlayer(int colours, RuleRecord rule = GameMode::blazeDefaultRuleRecord())
    {
        build(false, rule);
        field->start();
        queue = std::make_unique<Next::Normal>(nullptr, player.get());
        queue->setColourCount(colours);
        player->nextQueue = queue.get();
    }

    // Write the three files of set 0 (each of its own colour count) and load them.
    void loadSet0(const std::vector<uint8_t>& three, const std::vector<uint8_t>& four,
                  const std::vector<uint8_t>& five)
    {
        root.write("chain_seed/drop3.dat", three);
        root.write("chain_seed/drop4.dat", four);
        root.write("chain_seed/drop5.dat", five);
        seedManager = std::make_unique<SeedManager>(nullptr);
        seed = std::make_unique<NubiChainSeedBase>(nullptr, player.get(), seedManager.get());
        player->chainSeed = seed.get();
    }

    void loadSmallSet() { loadSet0(Formats::buildChainSeed(smallSet(3)), Formats::buildChainSeed(smallSet(4)), Formats::buildChainSeed(smallSet(5))); }

    // The field's kinds of rows 3 to 14 as pattern rows.
    std::vector<std::string> fieldRows()
    {
        std::vector<std::string> rows;
        for (int r = 3; r <= 14; ++r) {
            std::string s;
            for (int c = 1; c <= 6; ++c) {
                const int k = field->cellAt(c, r)->kind;
                s += k == 0 ? '.' : static_cast<char>('0' + k);
            }
            rows.push_back(s);
        }
        return rows;
    }

    TempAssetRoot root;
    std::unique_ptr<Next::Normal> queue;
    std::unique_ptr<SeedManager> seedManager;
    std::unique_ptr<NubiChainSeedBase> seed;
};

TEST_F(ChainSeedTest, PreparedPatternDropsColumnByColumnAndLands)
{
    buildPlayer(3);
    loadSmallSet();
    EXPECT_EQ(ChainSeed::defaultManager(), seedManager.get());
    EXPECT_EQ(seed->patternCount(3), 2);
    EXPECT_EQ(seed->patternCount(40), 2);
    ASSERT_TRUE(seed->prepare(2, -1));
    EXPECT_EQ(seed->getPatternIndex(), 0);
    int column = -1, row = -1;
    seed->getKey(&column, &row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 11);
    seed->setColourOverride(2);  // the key blob (a 1 in the pattern) comes as colour 2
    ASSERT_TRUE(seed->drop());
    EXPECT_FALSE(seed->isPrepared());
    EXPECT_EQ(seed->getDropCount(), 1);
    runUntilIdle(600);
    // Rotated by one: 1 -> 2, 3 -> 1.
    EXPECT_EQ(fieldRows(), rows12({"..1...", "..1...", "22211."}));
    EXPECT_EQ(field->getMaxChain(), 0);
    // Nothing prepared: nothing drops.
    EXPECT_FALSE(seed->drop());
    EXPECT_FALSE(seed->placeDirect());
    EXPECT_EQ(seed->getDropCount(), 1);
}

TEST_F(ChainSeedTest, OverrideGivesTheKeyBlobExactlyThatColourForEveryCount)
{
    for (int colours = 3; colours <= 5; ++colours)
        for (int colour = 1; colour <= colours; ++colour) {
            SCOPED_TRACE(std::to_string(colours) + " colours, override " + std::to_string(colour));
            buildPlayer(colours);
            loadSmallSet();
            ASSERT_TRUE(seed->prepare(3, 1));
            seed->setColourOverride(colour);
            ASSERT_TRUE(seed->drop());
            EXPECT_EQ(seed->colourOverride, 0);
            runUntilIdle(600);
            // Pattern 1 of length 3 has its key at column 1, row 11.
            EXPECT_EQ(field->cellAt(2, 14)->kind, colour);
            for (int r = 3; r <= 14; ++r)
                for (int c = 1; c <= 6; ++c) EXPECT_LE(field->cellAt(c, r)->kind, colours);
            TearDown();
            SetUp();
        }
}

TEST_F(ChainSeedTest, ChoiceClampsLengthAndIndexAndTheCountStopsAt999)
{
    buildPlayer(4);
    loadSmallSet();
    ASSERT_TRUE(seed->prepare(0, 7));  // the shortest length; past the group: its last
    EXPECT_EQ(seed->getPatternIndex(), 0);
    EXPECT_EQ(seed->getChainLength(), 0);
    ASSERT_TRUE(seed->prepare(9, 7));
    EXPECT_EQ(seed->getPatternIndex(), 1);
    seed->cancel();
    EXPECT_FALSE(seed->drop());
    seed->dropCount = 998;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(seed->prepare(2, 0));
        field->reset();
        EXPECT_TRUE(seed->drop());
    }
    EXPECT_EQ(seed->getDropCount(), 999);
}

TEST_F(ChainSeedTest, PlaceDirectPutsTheUnrotatedPatternAtRest)
{
    buildPlayer(3);
    loadSmallSet();
    ASSERT_TRUE(seed->prepare(3, 0));
    ASSERT_TRUE(seed->placeDirect());
    EXPECT_FALSE(seed->isPrepared());
    EXPECT_EQ(fieldRows(), rows12({"....3.", "....3.", "....3.", "....1.", "....3.", "....21", "....21", "....21"}));
}

TEST_F(ChainSeedTest, TallAndWidePatternsAreCutToTheField)
{
    buildPlayer(3);
    Formats::ChainSeedSet set;
    set.colours = 3;
    set.width = 8;
    set.height = 14;
    std::vector<std::string> rows(14, "........");
    rows[0] = "1.......";   // row 0 and 1 of a 14-row pattern lie above the twelve rows
    rows[1] = ".2......";
    rows[13] = "123.3.12";  // columns 6 and 7 are beyond the field
    set.byLength[2] = {pattern(0, 13, rows)};
    const auto bytes = Formats::buildChainSeed(set);
    loadSet0(bytes, Formats::buildChainSeed(smallSet(4)), Formats::buildChainSeed(smallSet(5)));
    ASSERT_TRUE(seed->prepare(2, 0));
    seed->setColourOverride(1);
    ASSERT_TRUE(seed->drop());
    runUntilIdle(600);
    EXPECT_EQ(fieldRows(), rows12({"123.3."}));
}

TEST_F(ChainSeedTest, ClassicFieldsTakeTheSharedColourIds)
{
    buildPlayer(3, GameMode::classicDefaultRuleRecord());
    ColorBuf::Base buffer(nullptr);
    buffer.colourIds[0] = 4;
    buffer.colourIds[1] = 2;
    buffer.colourIds[2] = 5;
    queue->setColourBuffer(&buffer);
    loadSmallSet();
    ASSERT_TRUE(seed->prepare(2, 0));
    seed->setColourOverride(1);  // no rotation: colour k is the k-th id
    ASSERT_TRUE(seed->drop());
    runUntilIdle(600);
    EXPECT_EQ(fieldRows(), rows12({"..5...", "..5...", "44455."}));
}

TEST_F(ChainSeedTest, ComputerPlayersLearnTheKey)
{
    buildPlayer(3);
    player->computer = true;
    loadSmallSet();
    ASSERT_TRUE(seed->prepare(3, 1));
    ASSERT_TRUE(seed->drop());
    EXPECT_EQ(player->seedKey[0], 2);
    EXPECT_EQ(player->seedKey[1], 14);
    EXPECT_EQ(player->seedKey[2], 3);
}

TEST_F(ChainSeedTest, MissingOrBrokenFilesPrepareNothingAndTheMatchGoesOn)
{
    buildPlayer(4);
    // Only the 3-colour file is good: a player of four colours gets nothing.
    std::vector<uint8_t> broken = Formats::buildChainSeed(smallSet(4));
    broken.resize(broken.size() - 1);
    root.write("chain_seed/drop3.dat", Formats::buildChainSeed(smallSet(3)));
    root.write("chain_seed/drop4.dat", broken);
    seedManager = std::make_unique<SeedManager>(nullptr);
    EXPECT_FALSE(seedManager->loadSet(0));  // drop5.dat is missing too
    seed = std::make_unique<NubiChainSeedBase>(nullptr, player.get(), seedManager.get());
    EXPECT_FALSE(seed->prepare(3, -1));
    EXPECT_FALSE(seed->isPrepared());
    EXPECT_FALSE(seed->drop());
    EXPECT_FALSE(seed->placeDirect());
    EXPECT_EQ(seed->patternCount(3), 0);
    EXPECT_EQ(seed->getDropCount(), 0);
    // Three colours work.
    queue->setColourCount(3);
    EXPECT_TRUE(seed->prepare(3, -1));
    // Colour counts outside 3..5 prepare nothing.
    for (int colours : {2, 6}) {
        queue->colourCount = static_cast<uint8_t>(colours);
        EXPECT_FALSE(seed->prepare(3, -1)) << colours;
        EXPECT_FALSE(seed->drop());
    }
    // A file that serves every count must use only the smallest count's colours.
    root.write("chain_seed/one.dat", Formats::buildChainSeed(smallSet(4)));
    EXPECT_TRUE(seedManager->loadFile("chain_seed/one.dat"));
    EXPECT_TRUE(seedManager->isSingleFile());
    std::vector<uint8_t> four = Formats::buildChainSeed(smallSet(4));
    four[four.size() - 1] = 0x44;
    root.write("chain_seed/four.dat", four);
    EXPECT_FALSE(seedManager->loadFile("chain_seed/four.dat"));
    EXPECT_FALSE(seedManager->loadFile("chain_seed/none.dat"));
    EXPECT_FALSE(seedManager->loadSet(6));
    queue->setColourCount(3);
    EXPECT_FALSE(seed->prepare(3, -1));
}

// A damaged pattern file is not used, and the log names it once however often the set is
// loaded (every match loads it again).
TEST_F(ChainSeedTest, ADamagedFileIsNamedOnce)
{
    const std::vector<uint8_t> good = Formats::buildChainSeed(smallSet(4));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut = good, offset = good, cell = good;
    cut.resize(cut.size() / 2);
    offset[7] = 0x40;              // the first length's group lies past the file
    cell[cell.size() - 1] = 0x77;  // colour 7 in a 4-colour file
    const Case cases[] = {{"cut in half", cut}, {"group offset", offset}, {"cell colour", cell}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        assetReportReset();
        resDatSystemTerm();
        resDatSystemInit();
        root.write("chain_seed/drop3.dat", Formats::buildChainSeed(smallSet(3)));
        root.write("chain_seed/drop4.dat", c.bytes);
        root.write("chain_seed/drop5.dat", Formats::buildChainSeed(smallSet(5)));
        testing::internal::CaptureStderr();
        for (int load = 0; load < 2; ++load) {
            SeedManager manager(nullptr);
            EXPECT_FALSE(manager.loadSet(0));
            EXPECT_EQ(manager.findGroup(1, 3).count, 0) << "nothing of the damaged file is used";
            EXPECT_GT(manager.findGroup(0, 3).count, 0);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        size_t lines = 0;
        for (char ch : err) lines += ch == '\n';
        EXPECT_NE(err.find("\"chain_seed/drop4.dat\": is not a chain seed pattern file"), std::string::npos) << err;
        EXPECT_EQ(lines, 1u) << err;
    }
}

// The match scene reads the pattern files ahead behind its loading screen; the mode made on
// its set-up frame takes them from those records. That frame opened each file again to learn
// its true length (the records round it up to 4), three blocking calls a file under the
// loading screen. The records now keep the length they read: a set read ahead loads without a
// single blocking file call, and a file a byte short is still refused.
TEST_F(ChainSeedTest, ASetReadAheadLoadsWithoutTouchingTheFilesAgain)
{
    std::vector<uint8_t> cut = Formats::buildChainSeed(smallSet(4));
    cut.resize(cut.size() - 1);
    root.write("chain_seed/drop3.dat", Formats::buildChainSeed(smallSet(3)));
    root.write("chain_seed/drop4.dat", cut);
    root.write("chain_seed/drop5.dat", Formats::buildChainSeed(smallSet(5)));
    std::vector<RefPtr<ResDat>> ahead;
    for (int colours = 0; colours < 3; ++colours) {
        RefPtr<ResDat> record;
        record.assign(resDatPrefetchFile(Nubi::ChainSeed::setFile(0, colours)));
        ASSERT_TRUE(record) << colours;
        ahead.push_back(std::move(record));
    }
    for (int wait = 0; wait < 20000 && fileAnyRequestPending(); ++wait) {
        filePumpRequests();
        if (fileAnyRequestPending()) std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    ASSERT_FALSE(fileAnyRequestPending());

    struct CountingCalls : SubThreadBlockingCalls {
        std::atomic<int> calls{0};
        uint32_t enterBlocking() override
        {
            ++calls;
            return 0;
        }
        void leaveBlocking(uint32_t) override {}
        bool callerIsMainThread() override { return true; }
    } counting;
    SubThreadBlockingCalls* const previous = subThreadMainLoop.exchange(&counting);
    assetReportReset();
    testing::internal::CaptureStderr();
    bool loaded = true;
    int threeColours = 0, fourColours = 0;
    {
        SeedManager manager(nullptr);
        loaded = manager.loadSet(0);
        threeColours = manager.findGroup(0, 3).count;
        fourColours = manager.findGroup(1, 3).count;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    subThreadMainLoop.store(previous);
    EXPECT_EQ(counting.calls.load(), 0) << "a file was opened or read again";
    EXPECT_FALSE(loaded);
    EXPECT_GT(threeColours, 0);
    EXPECT_EQ(fourColours, 0) << "the file a byte short was used";
    EXPECT_NE(err.find("\"chain_seed/drop4.dat\": is not a chain seed pattern file"), std::string::npos) << err;
}

// After an all clear the field prepares a 4-link seed and drops it when the turn would
// return to the player.
TEST_F(ChainSeedTest, AllClearPreparesASeedThatDropsAtTheTurnsEnd)
{
    buildPlayer(3);
    loadSmallSet();
    load({"......", "......", "......", "......", "......", "......", "......", "......", "......",
          "......", "......", "......", "RRRR.."});
    runUntilIdle(1000);
    EXPECT_EQ(field->getAllClearCount(), 1);
    EXPECT_EQ(seed->getDropCount(), 1);
    EXPECT_EQ(seed->getChainLength(), 4);
    EXPECT_FALSE(seed->isPrepared());
    // The dropped pattern (the file has 3 links at most, so one of those) landed.
    int blobs = 0;
    for (int r = 3; r <= 14; ++r)
        for (int c = 1; c <= 6; ++c) blobs += field->cellAt(c, r)->kind != 0;
    EXPECT_GT(blobs, 0);
    // Without the all-clear reaction nothing is prepared.
    field->setNoAllClearBonus(true);
    field->allClear();
    EXPECT_FALSE(seed->isPrepared());
}

TEST_F(ChainSeedTest, DefaultManagerIsTheFirstAndClearsWhenItGoes)
{
    buildPlayer(3);
    loadSmallSet();
    SeedManager second(nullptr);
    EXPECT_EQ(ChainSeed::defaultManager(), seedManager.get());
    // A dropper without its own manager uses the default one.
    NubiChainSeedBase shared(nullptr, player.get());
    EXPECT_EQ(shared.patternCount(2), 1);
    seed.reset();
    seedManager.reset();
    EXPECT_EQ(ChainSeed::defaultManager(), nullptr);
    EXPECT_FALSE(shared.prepare(2, 0));
}

// The files the build put into the asset root (the tests run in the build folder) load,
// and every pattern in them passes the writer's check again: it lies still, and one more
// blob of the key's colour fires exactly its length.
TEST(ChainSeedFile, GeneratedSeedFilesLoadAndEveryPatternFiresItsLength)
{
    for (int colours = 3; colours <= 5; ++colours) {
        const std::string path = "gameAsset/ps4/gameAsset/chain_seed/drop" + std::to_string(colours) + ".dat";
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Formats::readFileBytes(path, bytes));
        PatternFile file;
        ASSERT_TRUE(file.attach(bytes.data(), bytes.size(), colours));
        EXPECT_LE(file.firstLength(), 3);
        EXPECT_GE(file.lastLength(), 15);
        Formats::ChainSeedSet set;
        set.colours = colours;
        set.width = file.width();
        set.height = file.height();
        for (int length = file.firstLength(); length <= file.lastLength(); ++length) {
            const PatternFile::Group g = file.group(length);
            for (int k = 0; k < g.count; ++k) {
                const uint8_t* record = g.records + g.recordSize * k;
                Formats::ChainSeedPattern p;
                p.keyColumn = record[0];
                p.keyRow = record[1];
                for (int r = 0; r < set.height; ++r)
                    for (int c = 0; c < set.width; ++c)
                        p.cells.push_back(static_cast<uint8_t>(ChainSeed::patternCell(record, set.width, set.height, c, r)));
                set.byLength[length].push_back(p);
            }
        }
        std::string error;
        EXPECT_TRUE(Formats::checkChainSeedSet(set, &error)) << error;
        // And the bytes are exactly what the writer makes of them.
        EXPECT_EQ(Formats::buildChainSeed(set), bytes);
    }
}

} // namespace

} // namespace chain_seed_test
