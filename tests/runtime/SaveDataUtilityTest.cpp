#include "support/VynFolderFixture.h"
#include "support/WriteStageKills.h"

#include "formats/ReplayWriter.h"
#include "formats/SaveDataWriter.h"
#include "online/ReplayFormat.h"
#include "runtime/DataConvert.h"
#include "runtime/DownloadContent.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/Memory.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/SaveFile.h"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>

namespace save_data_utility_test {

namespace {

using U = ExtSaveDataUtility;

// A whole replay whose header starts with "PREP" and carries `seed`.
std::vector<uint8_t> makeReplay(uint8_t seed)
{
    std::vector<uint8_t> replay(U::kReplayBytes);
    for (size_t i = 0; i < replay.size(); ++i) replay[i] = static_cast<uint8_t>(seed * 31 + i * 7);
    std::memcpy(replay.data(), "PREP", 4);
    return replay;
}

class SaveDataUtilityTest : public VynFolderFixture {
public:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        utility = U::create();
        ASSERT_NE(utility, nullptr);
    }
    void TearDown() override
    {
        U::destroy();
        U::setSameReplay(nullptr);
        // A commit makes the player's save writer, which keeps this test's folder: the next
        // test has a folder of its own.
        PlayerSaveFile::shutdown();
        VynFolderFixture::TearDown();
    }

    // Step until idle; the number of steps taken.
    int runUntilIdle(int limit = 100)
    {
        int steps = 0;
        while (utility->busy() && steps < limit) {
            utility->update();
            ++steps;
        }
        return steps;
    }
    // Destroy and make the utility again, as a restart of the game does.
    void restart()
    {
        U::destroy();
        utility = U::create();
        ASSERT_NE(utility, nullptr);
    }
    const uint8_t* header(int slot) const { return utility->image + U::kIndexOffset + U::kHeaderBytes * size_t(slot); }
    const uint8_t* body(int slot) const { return utility->image + U::kBodiesOffset + U::kBodyBytes * size_t(slot); }
    bool inUse(int slot) const { return std::memcmp(header(slot), "PREP", 4) == 0; }

    U* utility = nullptr;
};

TEST_F(SaveDataUtilityTest, AReplayIsSavedIntoTheFirstFreeSlotFromOneAndCommitted)
{
    const auto replay = makeReplay(1);
    ASSERT_TRUE(utility->queueReplaySave(replay.data()));
    const int steps = runUntilIdle();
    EXPECT_LE(steps, 12);
    EXPECT_EQ(utility->status, U::kStatusWritten);
    EXPECT_FALSE(inUse(0));
    EXPECT_EQ(0, std::memcmp(header(1), replay.data(), U::kHeaderBytes));
    EXPECT_EQ(0, std::memcmp(body(1), replay.data() + U::kHeaderBytes, U::kBodyBytes));
    EXPECT_EQ(utility->computeChecksum(),
              uint32_t(utility->image[0] | utility->image[1] << 8 | utility->image[2] << 16 | utility->image[3] << 24));
}

TEST_F(SaveDataUtilityTest, TheSameReplayTwiceEndsAlreadySavedAndWritesNothing)
{
    const auto replay = makeReplay(2);
    utility->queueReplaySave(replay.data());
    runUntilIdle();
    utility->queueReplaySave(replay.data());
    runUntilIdle();
    EXPECT_EQ(utility->status, U::kStatusAlreadySaved);
    EXPECT_FALSE(inUse(2));
}

// A replay is found among the saved ones by what identifies its match (version, scene kind,
// rule, players, games per set, clock, random value, date and time, names), not by bytes
// such as its duration or protection bit.
TEST_F(SaveDataUtilityTest, AReplayOfAStoredMatchIsRefusedThoughOtherHeaderBytesDiffer)
{
    using Nubi::Replay::ReplayHeader;
    U::setSameReplay(&ReplayHeader::isSameStoredReplay);
    const auto stored = makeReplay(4);
    utility->queueReplaySave(stored.data());
    runUntilIdle();
    ASSERT_EQ(utility->status, U::kStatusWritten);

    struct Case {
        const char* what;
        size_t offset;
        int32_t status;
    };
    const Case cases[] = {
        {"duration", offsetof(ReplayHeader, duration), U::kStatusAlreadySaved},
        {"protection", offsetof(ReplayHeader, protection), U::kStatusAlreadySaved},
        {"game count", offsetof(ReplayHeader, gameCount), U::kStatusAlreadySaved},
        {"clock", offsetof(ReplayHeader, clockMs), U::kStatusWritten},
        {"minute", offsetof(ReplayHeader, minute), U::kStatusWritten},
        {"scene kind", offsetof(ReplayHeader, sceneKind), U::kStatusWritten},
    };
    for (const Case& c : cases) {
        auto other = stored;
        other[c.offset] ^= 0x5A;
        ASSERT_TRUE(utility->queueReplaySave(other.data()));
        runUntilIdle();
        EXPECT_EQ(utility->status, c.status) << c.what;
    }
    // Slot 1 holds the first replay, the three that differ in their match each a slot behind it.
    EXPECT_TRUE(inUse(4));
    EXPECT_FALSE(inUse(5));
    U::setSameReplay(nullptr);
}

TEST_F(SaveDataUtilityTest, AFullLibraryEndsFullAndWritesNothing)
{
    for (int slot = 1; slot < U::kSlots; ++slot) {
        auto replay = makeReplay(uint8_t(slot));
        replay[4] = uint8_t(slot);
        ASSERT_TRUE(utility->queueRequest(U::kWriteSlot, replay.data(), slot, false));
        runUntilIdle();
    }
    const auto extra = makeReplay(200);
    std::vector<uint8_t> before(utility->image, utility->image + U::kImageBytes);
    utility->queueReplaySave(extra.data());
    runUntilIdle();
    EXPECT_EQ(utility->status, U::kStatusFull);
    EXPECT_EQ(0, std::memcmp(before.data(), utility->image, U::kImageBytes));
}

TEST_F(SaveDataUtilityTest, ClearingASlotFreesItAndCommits)
{
    auto replay = makeReplay(7);
    utility->queueRequest(U::kWriteSlot, replay.data(), 7, false);
    runUntilIdle();
    ASSERT_TRUE(inUse(7));
    utility->queueRequest(U::kClearSlot, nullptr, 7, false);
    runUntilIdle();
    EXPECT_FALSE(inUse(7));
    EXPECT_EQ(utility->status, U::kStatusWritten);
    utility->queueRequest(U::kVerify, nullptr, 0, false);
    runUntilIdle();
    EXPECT_EQ(utility->verifyResult, 1);
}

// A header rewrite writes the request's own record (the current data is the request's).
TEST_F(SaveDataUtilityTest, HeaderAndIndexRewritesWriteTheRequestsData)
{
    std::vector<uint8_t> record(U::kHeaderBytes, 0x42);
    std::memcpy(record.data(), "PREP", 4);
    ASSERT_TRUE(utility->queueRequest(U::kWriteHeader, record.data(), 100, false));
    runUntilIdle();
    EXPECT_EQ(0, std::memcmp(header(100), record.data(), U::kHeaderBytes));

    std::vector<uint8_t> index(U::kIndexBytes);
    for (size_t i = 0; i < index.size(); ++i) index[i] = uint8_t(i);
    ASSERT_TRUE(utility->queueRequest(U::kWriteIndex, index.data(), 0, false));
    runUntilIdle();
    EXPECT_EQ(0, std::memcmp(header(0), index.data(), U::kIndexBytes));

    std::vector<uint8_t> read(U::kIndexBytes);
    ASSERT_TRUE(utility->queueRequest(U::kReadIndex, read.data(), 0, false));
    runUntilIdle();
    EXPECT_EQ(read, index);
}

TEST_F(SaveDataUtilityTest, ASlotReadsBackIntoTheReplayBuffer)
{
    const auto replay = makeReplay(9);
    utility->queueRequest(U::kWriteSlot, const_cast<uint8_t*>(replay.data()), 3, false);
    utility->queueRequest(U::kReadSlot, nullptr, 3, false);
    runUntilIdle();
    ASSERT_NE(utility->replayBuffer, nullptr);
    EXPECT_EQ(0, std::memcmp(utility->replayBuffer, replay.data(), U::kReplayBytes));
    const auto other = makeReplay(10);
    utility->queueRequest(U::kCopyReplay, const_cast<uint8_t*>(other.data()), 0, false);
    runUntilIdle();
    EXPECT_EQ(0, std::memcmp(utility->replayBuffer, other.data(), U::kReplayBytes));
}

TEST_F(SaveDataUtilityTest, BadRequestsAreRefused)
{
    uint8_t data[U::kReplayBytes] = {};
    EXPECT_FALSE(utility->queueRequest(U::kWriteSlot, data, 101, false));
    EXPECT_FALSE(utility->queueRequest(U::kWriteSlot, data, -1, false));
    EXPECT_FALSE(utility->queueRequest(U::kClearSlot, nullptr, 500, false));
    EXPECT_FALSE(utility->queueRequest(U::kReadSlot, nullptr, 101, false));
    EXPECT_FALSE(utility->queueRequest(U::kWriteHeader, data, 101, false));
    EXPECT_FALSE(utility->queueRequest(U::kWriteHeader, nullptr, 3, false));
    EXPECT_FALSE(utility->queueRequest(0, data, 0, false));
    EXPECT_FALSE(utility->queueRequest(10, data, 0, false));
    EXPECT_FALSE(utility->queueReplaySave(nullptr));
    EXPECT_EQ(utility->queueCount, 0);

    for (int i = 0; i < U::kQueueSize; ++i) EXPECT_TRUE(utility->queueRequest(U::kVerify, nullptr, 0, false));
    EXPECT_FALSE(utility->queueRequest(U::kVerify, nullptr, 0, false));
    EXPECT_FALSE(utility->queueReplaySave(data));  // refused, and its copy freed
    EXPECT_EQ(utility->queueCount, U::kQueueSize);
    runUntilIdle(200);
    EXPECT_EQ(utility->queueCount, 0);
}

TEST_F(SaveDataUtilityTest, AQueuedRequestStartsAfterTheRunningOneAndAnIdleStep)
{
    const auto a = makeReplay(1);
    const auto b = makeReplay(2);
    utility->queueReplaySave(a.data());
    utility->update();  // a starts
    utility->queueReplaySave(b.data());
    while (utility->state != ExtSaveDataUtility::State::Idle) utility->update();
    EXPECT_EQ(utility->queueCount, 2);  // a waits to be removed, b to start
    EXPECT_FALSE(inUse(2));
    utility->update();  // a removed, b started
    EXPECT_EQ(utility->queueCount, 1);
    EXPECT_EQ(utility->queue[0].kind, U::kSaveReplay);
    runUntilIdle();
    EXPECT_TRUE(inUse(1));
    EXPECT_TRUE(inUse(2));
}

TEST_F(SaveDataUtilityTest, TheLibrarySurvivesARestart)
{
    const auto a = makeReplay(3);
    utility->queueReplaySave(a.data());
    runUntilIdle();
    utility->queueRequest(U::kWriteSlot, const_cast<uint8_t*>(a.data()), 100, false);
    runUntilIdle();
    utility->flush();
    restart();
    EXPECT_TRUE(inUse(1));
    EXPECT_TRUE(inUse(100));
    EXPECT_EQ(0, std::memcmp(body(100), a.data() + U::kHeaderBytes, U::kBodyBytes));
    utility->queueRequest(U::kVerify, nullptr, 0, false);
    runUntilIdle();
    EXPECT_EQ(utility->verifyResult, 1);
}

TEST_F(SaveDataUtilityTest, ADamagedLibraryFileStartsEmptyInsteadOfBeingTrusted)
{
    std::vector<uint8_t> image(U::kBodiesOffset + U::kBodyBytes * 2);
    std::memcpy(image.data() + U::kIndexOffset + U::kHeaderBytes, "PREP", 4);
    const std::vector<uint8_t> good = Formats::buildLibraryPayload(image);
    std::vector<uint8_t> badIndex = good;
    badIndex[0] ^= 0xFF;  // the image's own checksum is wrong
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool loads;
    } cases[] = {
        {"intact", Formats::buildSaveFile({{'T', 'R', 'L', 'B'}, 1, false}, good), true},
        {"bad file checksum", Formats::buildSaveFile({{'T', 'R', 'L', 'B'}, 1, true}, good), false},
        {"wrong version", Formats::buildSaveFile({{'T', 'R', 'L', 'B'}, 2, false}, good), false},
        {"wrong magic", Formats::buildSaveFile({{'T', 'P', 'L', 'Y'}, 1, false}, good), false},
        {"bad index checksum", Formats::buildSaveFile({{'T', 'R', 'L', 'B'}, 1, false}, badIndex), false},
        {"index cut short",
         Formats::buildSaveFile({{'T', 'R', 'L', 'B'}, 1, false}, std::vector<uint8_t>(good.begin(), good.begin() + 5000)),
         false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        U::destroy();
        writeFile(U::kFileName, c.file);
        utility = U::create();
        ASSERT_NE(utility, nullptr);
        EXPECT_EQ(inUse(1), c.loads);
        utility->queueRequest(U::kVerify, nullptr, 0, false);
        runUntilIdle();
        EXPECT_EQ(utility->verifyResult, 1);  // an empty library is consistent too
    }
    // A truncated file.
    U::destroy();
    auto cut = cases[0].file;
    cut.resize(cut.size() / 2);
    writeFile(U::kFileName, cut);
    utility = U::create();
    EXPECT_FALSE(inUse(1));
}

// A library that fails its check is not lost: the next stored replay writes a new library and
// the damaged file stays beside it, byte for byte.
TEST_F(SaveDataUtilityTest, ADamagedLibraryFileIsKeptAsideWhenANewLibraryIsStored)
{
    std::vector<uint8_t> image(U::kBodiesOffset + U::kBodyBytes * 2);
    std::memcpy(image.data() + U::kIndexOffset + U::kHeaderBytes, "PREP", 4);
    std::vector<uint8_t> badIndex = Formats::buildLibraryPayload(image);
    badIndex[0] ^= 0xFF;
    const std::vector<uint8_t> whole = Formats::buildSaveFile({{'T', 'R', 'L', 'B'}, 1, false}, badIndex);
    const std::vector<std::vector<uint8_t>> files = {whole, std::vector<uint8_t>(whole.begin(), whole.begin() + 3000)};
    // The second damaged file does not replace the first one set aside: it is numbered.
    const std::string asides[] = {std::string(U::kFileName) + U::kSetAsideSuffix,
                                  std::string(U::kFileName) + U::kSetAsideSuffix + ".2"};
    for (size_t n = 0; n < files.size(); ++n) {
        const std::vector<uint8_t>& file = files[n];
        const std::string& aside = asides[n];
        U::destroy();
        writeFile(U::kFileName, file);
        utility = U::create();
        ASSERT_NE(utility, nullptr);
        EXPECT_FALSE(inUse(1));
        const auto replay = makeReplay(9);
        utility->queueReplaySave(replay.data());
        runUntilIdle();
        utility->flush();
        ASSERT_TRUE(exists(aside));
        EXPECT_EQ(readFile(aside), file);
        restart();
        EXPECT_TRUE(inUse(1));
    }
    EXPECT_EQ(readFile(asides[0]), files[0]);
}

// A replay made by the project's writer that passes the game's replay check.
std::vector<uint8_t> soundReplay(uint16_t random)
{
    Formats::ReplaySpec spec;
    spec.header.sceneKind = 0;
    spec.header.rule = 1;
    spec.header.playerCount = 2;
    spec.header.gamesPerSet = 1;
    spec.header.randomValue = random;
    for (int p = 0; p < 2; ++p) {
        spec.header.players[p].character = uint16_t(p + 1);
        spec.header.players[p].rosterSlot = uint8_t(p | Nubi::Replay::kRosterSlotValid);
        spec.slots[p].character = uint16_t(p + 1);
    }
    Formats::ReplayGameSpec game;
    game.seed = 0x1234u + random;
    for (int p = 0; p < 2; ++p) game.frames[p].assign(300, uint8_t(p + 1));
    game.events.push_back(0x0000000000001234ull);
    spec.games.push_back(game);
    return Formats::buildReplay(spec);
}

// One bad byte in a replay body costs that replay only: the library keeps every slot whose
// replay passes the check, names the dropped one, keeps the damaged file aside, and stores the
// repaired library at once so that it is found after a restart.
TEST_F(SaveDataUtilityTest, ADamagedReplayBodyCostsThatReplayOnly)
{
    const int slots[] = {1, 2, 3, 12};
    std::vector<uint8_t> image(U::kBodiesOffset + U::kBodyBytes * 13);
    for (int slot : slots) {
        const std::vector<uint8_t> replay = soundReplay(uint16_t(slot));
        ASSERT_EQ(Nubi::Replay::replayFault(replay.data(), replay.size()), nullptr);
        std::memcpy(image.data() + U::kIndexOffset + U::kHeaderBytes * size_t(slot), replay.data(), U::kHeaderBytes);
        std::memcpy(image.data() + U::kBodiesOffset + U::kBodyBytes * size_t(slot), replay.data() + U::kHeaderBytes,
                    U::kBodyBytes);
    }
    std::vector<uint8_t> file = Formats::buildSaveFile({{'T', 'R', 'L', 'B'}, 1, false}, Formats::buildLibraryPayload(image));
    auto bodyByte = [&](int slot, size_t at) -> uint8_t& {
        return file.at(SaveFile::kHeaderSize + U::kBodiesOffset + U::kBodyBytes * size_t(slot) + at);
    };
    // Slot 2: the tag of its first game's event region (the last bytes of the body) is wrong.
    bodyByte(2, U::kBodyBytes - 2) ^= 0x01;
    // Slot 3: a byte of the filler between its streams and its events, which no check reads.
    bodyByte(3, U::kBodyBytes / 2) ^= 0x40;

    U::destroy();
    U::setReplayCheck(&Nubi::Replay::replayFault);
    writeFile(U::kFileName, file);
    testing::internal::CaptureStderr();
    utility = U::create();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(utility, nullptr);
    EXPECT_TRUE(inUse(1));
    EXPECT_FALSE(inUse(2));
    EXPECT_TRUE(inUse(3));
    EXPECT_TRUE(inUse(12));
    // The log names the one dropped slot and why.
    const std::string why = Nubi::Replay::replayCheckText(Nubi::Replay::ReplayCheck::BadEvents);
    EXPECT_NE(log.find("dropped slots 2 (" + why + "); the file is kept as "), std::string::npos) << log;
    EXPECT_NE(log.find("3 replays are kept"), std::string::npos) << log;
    const std::string aside = std::string(U::kFileName) + U::kSetAsideSuffix;
    EXPECT_EQ(readFile(aside), file);
    utility->queueRequest(U::kVerify, nullptr, 0, false);
    runUntilIdle();
    EXPECT_EQ(utility->verifyResult, 1);

    // Stored without a commit: a restart finds the repaired library, whole.
    utility->flush();
    std::vector<uint8_t> stored;
    EXPECT_EQ(SaveFile::read(path(U::kFileName), "TRLB", U::kFileFormat, U::kImageBytes, stored), SaveFile::Status::Intact);
    restart();
    for (int slot : slots) EXPECT_EQ(inUse(slot), slot != 2) << slot;
    EXPECT_EQ(0, std::memcmp(body(12), image.data() + U::kBodiesOffset + U::kBodyBytes * 12, U::kBodyBytes));
    U::setReplayCheck(nullptr);
}

// A library of seven sound replays in slots 1-7, saved and stored by the game itself; the
// library file and its sums file are on disk when it returns.
class StoredLibraryTest : public SaveDataUtilityTest {
public:
    void SetUp() override
    {
        U::setReplayCheck(&Nubi::Replay::replayFault);
        SaveDataUtilityTest::SetUp();
        for (int slot = 1; slot <= 7; ++slot) {
            replays[slot] = soundReplay(uint16_t(slot));
            ASSERT_EQ(Nubi::Replay::replayFault(replays[slot].data(), replays[slot].size()), nullptr);
            ASSERT_TRUE(utility->queueReplaySave(replays[slot].data()));
            runUntilIdle();
            ASSERT_TRUE(inUse(slot));
        }
        utility->flush();
        U::destroy();
        utility = nullptr;
        file = readFile(U::kFileName);
        // The file frame, the index up to slot 7 and the bodies of slots 0-7.
        ASSERT_EQ(file.size(), SaveFile::kHeaderSize + U::kBodiesOffset + U::kBodyBytes * 8);
        ASSERT_TRUE(exists(U::kSumsFileName));
    }
    void TearDown() override
    {
        SaveDataUtilityTest::TearDown();
        U::setReplayCheck(nullptr);
    }
    // Start the game on `damaged` as the library file; what it logs.
    std::string startOn(const std::vector<uint8_t>& damaged)
    {
        writeFile(U::kFileName, damaged);
        testing::internal::CaptureStderr();
        utility = U::create();
        return testing::internal::GetCapturedStderr();
    }
    // Whether slot `slot` holds exactly the replay saved there.
    bool holdsSaved(int slot) const
    {
        return inUse(slot) && std::memcmp(header(slot), replays[slot].data(), U::kHeaderBytes) == 0 &&
               std::memcmp(body(slot), replays[slot].data() + U::kHeaderBytes, U::kBodyBytes) == 0;
    }
    static size_t headerAt(int slot, size_t at) { return SaveFile::kHeaderSize + U::kIndexOffset + U::kHeaderBytes * size_t(slot) + at; }
    static size_t bodyAt(int slot, size_t at) { return SaveFile::kHeaderSize + U::kBodiesOffset + U::kBodyBytes * size_t(slot) + at; }

    std::vector<uint8_t> replays[8];
    std::vector<uint8_t> file;
};

// Damage anywhere in a library file costs only the replays it reaches: every other slot is
// kept, byte for byte, the damaged file is kept aside as it was, the dropped slots are named,
// and the repaired library is stored at once, whole.
TEST_F(StoredLibraryTest, DamageCostsOnlyTheReplaysItReaches)
{
    const size_t seedOfSlot3Game0 = bodyAt(3, Nubi::Replay::kGameAreaOffset - U::kHeaderBytes);
    const size_t nameOfSlot2Player0 = headerAt(2, offsetof(Nubi::Replay::ReplayHeader, players) + 2);
    const size_t kindOfSlot4Slot0 = bodyAt(4, Nubi::Replay::kSlotBlocksOffset - U::kHeaderBytes +
                                                  offsetof(Nubi::Replay::ReplaySlotBlock, slotKind));
    struct Case {
        const char* what;
        std::vector<size_t> flips;  // bytes turned to their complement
        size_t cutTo;               // 0: not cut
        size_t setAt;               // with setTo: one byte given a value
        uint8_t setTo;
        std::vector<int> dropped;
        const char* why;            // the reason named for the dropped slots
    } cases[] = {
        {"the index checksum", {16}, 0, 0, 0, {}, nullptr},
        {"the file's magic", {0}, 0, 0, 0, {}, nullptr},
        {"the file's length field", {9}, 0, 0, 0, {}, nullptr},
        {"the magic of slot 3's header", {1128}, 0, 0, 0, {3}, "its header is damaged"},
        {"a cut inside slot 5", {}, 539272, 0, 0, {5, 6, 7}, "the file ends before it"},
        {"the seed of slot 3's first game", {seedOfSlot3Game0}, 0, 0, 0, {3}, "its bytes differ from those stored"},
        {"a player's name in slot 2's header", {nameOfSlot2Player0}, 0, 0, 0, {2}, "its bytes differ from those stored"},
        {"a slot kind in slot 4", {}, 0, kindOfSlot4Slot0, 253, {4}, "its bytes differ from those stored"},
        {"the file header and a seed", {0, 9, seedOfSlot3Game0}, 0, 0, 0, {3}, "its bytes differ from those stored"},
    };
    ASSERT_EQ(seedOfSlot3Game0, 314696u);
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = file;
        for (size_t at : c.flips) damaged.at(at) ^= 0xFF;
        if (c.setAt) damaged.at(c.setAt) = c.setTo;
        if (c.cutTo) damaged.resize(c.cutTo);
        // The sums of the intact library are beside it, as the game left them.
        const std::string log = startOn(damaged);
        ASSERT_NE(utility, nullptr);
        for (int slot = 1; slot <= 7; ++slot) {
            const bool lost = std::find(c.dropped.begin(), c.dropped.end(), slot) != c.dropped.end();
            EXPECT_EQ(holdsSaved(slot), !lost) << "slot " << slot;
            if (lost) {
                EXPECT_FALSE(inUse(slot)) << "slot " << slot;
                EXPECT_NE(log.find(std::to_string(slot) + " (" + c.why + ")"), std::string::npos) << log;
            }
        }
        EXPECT_NE(log.find(std::to_string(7 - int(c.dropped.size())) + " replays are kept"), std::string::npos) << log;
        if (c.dropped.empty()) {
            EXPECT_NE(log.find("none is dropped"), std::string::npos) << log;
        }
        const std::string aside =
            std::string(U::kFileName) + U::kSetAsideSuffix + (run == 0 ? "" : "." + std::to_string(run + 1));
        EXPECT_EQ(readFile(aside), damaged);
        ++run;

        // The repaired library is on disk before any commit, and passes its check.
        utility->flush();
        std::vector<uint8_t> stored;
        EXPECT_EQ(SaveFile::read(path(U::kFileName), "TRLB", U::kFileFormat, U::kImageBytes, stored),
                  SaveFile::Status::Intact);
        restart();
        for (int slot = 1; slot <= 7; ++slot) {
            const bool lost = std::find(c.dropped.begin(), c.dropped.end(), slot) != c.dropped.end();
            EXPECT_EQ(holdsSaved(slot), !lost) << "slot " << slot << " after a restart";
        }
        utility->queueRequest(U::kVerify, nullptr, 0, false);
        runUntilIdle();
        EXPECT_EQ(utility->verifyResult, 1);
        U::destroy();
        utility = nullptr;
        // The next case starts from the intact library's own sums again.
        writeFile(U::kFileName, file);
        utility = U::create();
        U::destroy();
        utility = nullptr;
    }
}

// The readable library is never gone before its repaired successor is on disk: a cabinet
// switched off while the repaired library is stored, or a disk that cannot take it, leaves the
// damaged library under its own name (and kept aside), and the next start repairs it again. A
// start that finds only a library set aside takes the good slots from it and says so.
TEST_F(StoredLibraryTest, ARepairedLibraryReplacesTheDamagedOneOnlyOnceItIsOnDisk)
{
    std::vector<uint8_t> damaged = file;
    damaged.at(bodyAt(3, Nubi::Replay::kGameAreaOffset - U::kHeaderBytes)) ^= 0xFF;
    const std::string aside = std::string(U::kFileName) + U::kSetAsideSuffix;
    // Each part starts from the sums the intact library left, which tell the changed seed.
    const std::vector<uint8_t> sums = readFile(U::kSumsFileName);
    auto keepsAllBut3 = [&](const char* when) {
        for (int slot = 1; slot <= 7; ++slot) EXPECT_EQ(holdsSaved(slot), slot != 3) << "slot " << slot << " " << when;
    };
    auto restartAndCheck = [&](const char* when) {
        VynTest::reset(dir_.c_str());
        testing::internal::CaptureStderr();
        utility = U::create();
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_NE(utility, nullptr);
        keepsAllBut3(when);
        EXPECT_NE(log.find("dropped slots 3"), std::string::npos) << log;
        utility->flush();
        U::destroy();
        utility = nullptr;
        std::vector<uint8_t> stored;
        EXPECT_EQ(SaveFile::read(path(U::kFileName), "TRLB", U::kFileFormat, U::kImageBytes, stored),
                  SaveFile::Status::Intact);
    };

    // Switched off at each stage of storing the repaired library.
    writeFile(U::kFileName, damaged);
    vynShutdown();
    support::killAtEachWriteStage(
        dir_, U::kFileName,
        [] {
            U* u = U::create();
            u->flush();
        },
        [&] {
            EXPECT_EQ(readFile(U::kFileName), damaged) << "the damaged library is gone before its successor";
            EXPECT_EQ(readFile(aside), damaged);
        });
    restartAndCheck("after a start switched off while it stored the repaired library");
    // Every start of the damaged library was kept aside once, not once per start.
    EXPECT_FALSE(exists(aside + ".2"));

    // A disk that cannot take the repaired library: a folder stands where its temporary file goes.
    ::unlink(path(aside).c_str());
    writeFile(U::kFileName, damaged);
    writeFile(U::kSumsFileName, sums);
    ASSERT_EQ(::mkdir(path(std::string(U::kFileName) + ".tmp").c_str(), 0700), 0);
    testing::internal::CaptureStderr();
    utility = U::create();
    utility->flush();
    U::destroy();
    utility = nullptr;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(U::kFileName), damaged) << "the damaged library is gone with nothing in its place";
    ASSERT_EQ(::rmdir(path(std::string(U::kFileName) + ".tmp").c_str()), 0);
    restartAndCheck("after a store that the disk refused");

    // Only a library set aside is left (an older game moved it before its successor was stored).
    for (const std::string& name : {aside, aside + ".2"}) ::unlink(path(name).c_str());
    writeFile(aside, damaged);
    writeFile(U::kSumsFileName, sums);
    ::unlink(path(U::kFileName).c_str());
    testing::internal::CaptureStderr();
    utility = U::create();
    const std::string log = testing::internal::GetCapturedStderr();
    keepsAllBut3("from the set-aside library");
    EXPECT_NE(log.find(path(U::kFileName) + " is missing; the set-aside library " + path(aside) + " is read instead"),
              std::string::npos)
        << log;
    EXPECT_EQ(readFile(aside), damaged);
    utility->flush();
    U::destroy();
    utility = nullptr;
    restart();
    keepsAllBut3("after a restart");
}

// A cabinet switched off while a replay is saved at the end of a match loses at most that
// replay: switched off in the library's store, the seven before it come back whole; switched
// off in the store of the sums that follow it, the eighth is kept too.
TEST_F(StoredLibraryTest, SwitchedOffWhileAReplayIsSavedLosesAtMostThatReplay)
{
    const std::vector<uint8_t> eighth = soundReplay(8);
    const std::vector<uint8_t> sums = readFile(U::kSumsFileName);
    vynShutdown();
    for (const char* killed : {U::kFileName, U::kSumsFileName}) {
        SCOPED_TRACE(killed);
        const bool eighthKept = std::string(killed) == U::kSumsFileName;
        writeFile(U::kFileName, file);
        writeFile(U::kSumsFileName, sums);
        support::killAtEachWriteStage(
            dir_, killed,
            [&eighth] {
                U* u = U::create();
                u->flush();
                u->queueReplaySave(eighth.data());
                while (u->busy()) u->update();
                U::destroy();
            },
            [&] {
                VynTest::reset(dir_.c_str());
                testing::internal::CaptureStderr();
                utility = U::create();
                const std::string log = testing::internal::GetCapturedStderr();
                ASSERT_NE(utility, nullptr);
                for (int slot = 1; slot <= 7; ++slot) EXPECT_TRUE(holdsSaved(slot)) << "slot " << slot;
                EXPECT_EQ(inUse(8), eighthKept);
                EXPECT_EQ(log.find("dropped"), std::string::npos) << log;
                EXPECT_FALSE(exists(std::string(U::kFileName) + U::kSetAsideSuffix));
                U::destroy();
                utility = nullptr;
                vynShutdown();
                writeFile(U::kFileName, file);
                writeFile(U::kSumsFileName, sums);
            });
    }
}

// A library without sums beside it (stored by an older game) still loads, its slots judged by
// the replay check alone; sums left from another store of the library are not used to drop
// slots, and a sound library has its sums made anew at start.
TEST_F(StoredLibraryTest, SumsOfAnotherStoreOrNoneDropNothingThatReads)
{
    const std::vector<uint8_t> sums = readFile(U::kSumsFileName);
    std::vector<uint8_t> damaged = file;
    damaged.at(bodyAt(3, Nubi::Replay::kGameAreaOffset - U::kHeaderBytes)) ^= 0xFF;

    ASSERT_EQ(::remove(path(U::kSumsFileName).c_str()), 0);
    std::string log = startOn(damaged);
    for (int slot = 1; slot <= 7; ++slot) EXPECT_TRUE(inUse(slot)) << slot;
    EXPECT_NE(log.find("no slot sums beside it"), std::string::npos) << log;
    U::destroy();

    // Damaged sums are named as damaged, not as missing.
    std::vector<uint8_t> badSums = sums;
    badSums.at(SaveFile::kHeaderSize + 20) ^= 0xFF;
    writeFile(U::kSumsFileName, badSums);
    log = startOn(damaged);
    for (int slot = 1; slot <= 7; ++slot) EXPECT_TRUE(inUse(slot)) << slot;
    EXPECT_NE(log.find("the slot sums beside it are corrupt (checksum)"), std::string::npos) << log;
    EXPECT_EQ(log.find("no slot sums beside it"), std::string::npos) << log;
    U::destroy();

    // Sums of another store: the library before an eighth replay was saved.
    writeFile(U::kFileName, file);
    utility = U::create();
    const auto eighth = soundReplay(8);
    utility->queueReplaySave(eighth.data());
    runUntilIdle();
    utility->flush();
    U::destroy();
    std::vector<uint8_t> later = readFile(U::kFileName);
    writeFile(U::kSumsFileName, sums);
    later.at(bodyAt(3, Nubi::Replay::kGameAreaOffset - U::kHeaderBytes)) ^= 0xFF;
    log = startOn(later);
    for (int slot = 1; slot <= 8; ++slot) EXPECT_TRUE(inUse(slot)) << slot;
    EXPECT_NE(log.find("the slot sums belong to another store"), std::string::npos) << log;
    U::destroy();

    // A sound library whose sums are stale gets its own at start: they name its payload's
    // checksum, computed here with the writer's own CRC.
    writeFile(U::kFileName, file);
    writeFile(U::kSumsFileName, std::vector<uint8_t>(sums.begin(), sums.begin() + 40));
    utility = U::create();
    utility->flush();
    U::destroy();
    utility = nullptr;
    std::vector<uint8_t> fresh;
    ASSERT_EQ(SaveFile::read(path(U::kSumsFileName), "TRLS", U::kSumsFormat, U::kSumsBytes, fresh),
              SaveFile::Status::Intact);
    const uint32_t library = Formats::saveChecksum(file.data() + SaveFile::kHeaderSize, file.size() - SaveFile::kHeaderSize);
    EXPECT_EQ(uint32_t(fresh[0] | fresh[1] << 8 | fresh[2] << 16 | uint32_t(fresh[3]) << 24), library);
    EXPECT_EQ(fresh, std::vector<uint8_t>(sums.begin() + SaveFile::kHeaderSize, sums.end()));
}

// A folder where the library or the player's data should be is reported as what it is, not
// as a file too large to read, and is kept aside like a damaged file.
TEST_F(SaveDataUtilityTest, AFolderInPlaceOfASaveFileIsNamedAsOne)
{
    U::destroy();
    utility = nullptr;
    for (const char* name : {U::kFileName, "player_save.bin"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(::mkdir(path(name).c_str(), 0700), 0);
        testing::internal::CaptureStderr();
        if (std::string(name) == U::kFileName) {
            utility = U::create();
            ASSERT_NE(utility, nullptr);
            EXPECT_FALSE(inUse(1));
            U::destroy();
            utility = nullptr;
        } else {
            auto entry = std::make_unique<PlayerTableEntry>();
            EXPECT_FALSE(PlayerSaveFile::load(u"user1", entry.get(), nullptr));
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(path(name) + " is a folder, not a file"), std::string::npos) << log;
        EXPECT_EQ(log.find("too large"), std::string::npos) << log;
        EXPECT_TRUE(exists(std::string(name) + ".damaged")) << log;
    }
    utility = U::create();
}

// The cabinet switched off in the middle of storing the library keeps the library it had.
TEST_F(SaveDataUtilityTest, AProcessKilledDuringAStoreKeepsThePreviousLibrary)
{
    const auto a = makeReplay(4);
    utility->queueReplaySave(a.data());
    runUntilIdle();
    U::destroy();
    utility = nullptr;
    const std::vector<uint8_t> before = readFile(U::kFileName);
    ASSERT_FALSE(before.empty());
    vynShutdown();

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        VynTest::reset(dir_.c_str());
        U* u = U::create();
        const auto b = makeReplay(5);
        u->queueReplaySave(b.data());
        VynTest::setWriteStageHook([](Vyn::WriteStage at, const char* file) {
            if (at == Vyn::WriteStage::TempHalfWritten && std::strstr(file, U::kFileName)) raise(SIGKILL);
        });
        while (u->busy()) u->update();
        u->flush();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readFile(U::kFileName), before);

    VynTest::reset(dir_.c_str());
    utility = U::create();
    EXPECT_TRUE(inUse(1));
    EXPECT_FALSE(inUse(2));
}

// A commit stores the local player's data too.
TEST_F(SaveDataUtilityTest, ACommitStoresThePlayersDataToo)
{
    playerTableClear();
    playerSaveCreate(3, u"user1");
    playerTable.entries[0].net.league = 12;
    const auto replay = makeReplay(6);
    utility->queueReplaySave(replay.data());
    runUntilIdle();
    for (int i = 0; i < 1000 && utility->storePending(); ++i) utility->update();
    PlayerSaveFile::writer()->flush();
    auto back = std::make_unique<PlayerTableEntry>();
    ASSERT_TRUE(PlayerSaveFile::load(u"user1", back.get(), nullptr));
    EXPECT_EQ(back->net.league, 12);
    PlayerSaveFile::shutdown();
    playerTableClear();
}

// [SECTION] Beside the utility

TEST(ContentStatusTest, EveryContentIsAbsentWithThisSystemsService)
{
    DownloadContent service;
    DownloadContentUtilityResult* result = contentStatusTableFill(&service);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->isDone());
    for (uint8_t entry : contentStatusTable) EXPECT_EQ(entry, 1);
}

TEST(ContentStatusTest, QueryAnswersBecomeStatesFromIdSixteen)
{
    struct Scripted final : DownloadContentInterface {
        const DownloadContentResult& initialize() override { return r; }
        const DownloadContentResult& refresh() override { return r; }
        const DownloadContentResult& prepareContent(int) override { return r; }
        const DownloadContentResult& finish() override { return r; }
        const DownloadContentResult& queryContent(int id) override
        {
            r.code = id % 3 == 0 ? 0 : 1;
            return r;
        }
        DownloadContentResult r;
    } service;
    contentStatusTableFill(&service);
    EXPECT_EQ(contentStatusTable[15], 1);  // below 16: not asked
    EXPECT_EQ(contentStatusTable[18], 2);
    EXPECT_EQ(contentStatusTable[19], 1);
}

// Nothing gives the worker a command; a kick with none ends it, and a kick after that is
// refused at once instead of waiting for ever.
TEST(DataConvertTest, AKickWithoutACommandEndsTheWorkerAndLaterKicksAreRefused)
{
    DataConvert* convert = DataConvert::create();
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->thread->kick(), 0);
    convert->thread->waitIdle();
    // Refused while the body is ending, nothing to do once it has: either way it returns.
    convert->thread->kick();
    convert->thread->stop();
    EXPECT_FALSE(convert->thread->isRunning());
    EXPECT_EQ(convert->done, 0);
    DataConvert::destroy();
    EXPECT_EQ(DataConvert::instance(), nullptr);
}

TEST(DataConvertTest, AConvertCommandRunsTheInstalledConversion)
{
    static uint8_t seenOrder = 0;
    DataConvert::setConverter([](uint8_t* replay, uint8_t order) {
        replay[0] = 0xEE;
        seenOrder = order;
    });
    DataConvert* convert = DataConvert::create();
    uint8_t replay[16] = {};
    convert->lock->enter();
    convert->replay = replay;
    convert->byteOrder = 1;
    convert->command = DataConvert::kCommandConvert;
    convert->lock->leave();
    EXPECT_EQ(convert->thread->kick(), 0);
    convert->thread->waitIdle();
    EXPECT_EQ(convert->done, 1);
    EXPECT_EQ(convert->command, DataConvert::kCommandNone);
    EXPECT_EQ(replay[0], 0xEE);
    EXPECT_EQ(seenOrder, 1);
    DataConvert::destroy();
    DataConvert::setConverter(nullptr);
}

} // namespace

} // namespace save_data_utility_test
