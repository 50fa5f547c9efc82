#include "support/VynFolderFixture.h"

#include "formats/SaveDataWriter.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/UserIdTable.h"

#include <csignal>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace player_table_test {

namespace {

const char16_t kName[] = u"user1";

// [SECTION] Table

class PlayerTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&playerTable, 0xAB, sizeof playerTable);
        playerTableClear();
    }
};

TEST_F(PlayerTableTest, AddingTheSameUserTwiceKeepsOneEntry)
{
    playerTableAdd(11, kName);
    playerTableAdd(11, kName);
    EXPECT_EQ(playerTable.count, 1);
    EXPECT_EQ(playerTable.entries[0].userId, 11u);
    EXPECT_EQ(playerTable.entries[0].inUse, 1);
    EXPECT_EQ(playerTable.entries[0].registrationState, 0);
    EXPECT_EQ(playerTable.entries[1].userId, 0u);
}

TEST_F(PlayerTableTest, AFifthUserIsNotAdded)
{
    for (uint64_t id = 1; id <= 5; ++id) playerTableAdd(id, nullptr);
    EXPECT_EQ(playerTable.count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(playerTable.entries[i].userId, uint64_t(i + 1));
}

TEST_F(PlayerTableTest, NamesAreCutToSeventeenCharactersAndAnUnknownUserHasNone)
{
    playerTableAdd(1, u"abcdefghijklmnopqrstuvwxyz");
    const PlayerTableEntry& e = playerTable.entries[0];
    EXPECT_EQ(std::u16string(e.firstName), u"abcdefghijklmnopq");
    EXPECT_EQ(std::u16string(e.secondName), u"abcdefghijklmnopq");
    playerTableAdd(2);  // no user table: not listed
    EXPECT_EQ(playerTable.entries[1].firstName[0], 0);
}

TEST_F(PlayerTableTest, ResetGivesTheGameSectionDefaults)
{
    PlayerSaveGame game;
    std::memset(&game, 0x5A, sizeof game);
    playerSaveReset(&game);
    EXPECT_EQ(game.profileFlags, 0x1E00u);
    EXPECT_EQ(game.profileFlags2, 0u);
    for (const DecorationSetting& d : game.decoration) {
        EXPECT_EQ(d.fieldPattern, -1);
        EXPECT_EQ(d.pieceSkin, 0);
        EXPECT_EQ(d.background, -1);
        EXPECT_EQ(d.alternate, 0);
        EXPECT_EQ(d.enabled, 1);
        EXPECT_EQ(d.voicesOn, 1);
    }
    EXPECT_EQ(game.trophyKinds38to41, 0u);
    for (uint32_t date : game.trophyDates) EXPECT_EQ(date, 0u);
}

TEST_F(PlayerTableTest, ANewPlayerHasTheNetworkAndSystemDefaults)
{
    std::memset(&playerTable.entries[0].net, 0x77, sizeof(PlayerSaveNet));
    playerSaveCreate(9, kName);
    const PlayerTableEntry& e = playerTable.entries[0];
    EXPECT_EQ(e.userId, 9u);
    EXPECT_EQ(e.net.rating, 2000);
    EXPECT_EQ(e.net.secondRating, 2000);
    EXPECT_EQ(e.net.league, 1);
    EXPECT_EQ(e.net.value1514, 20);
    EXPECT_EQ(e.net.value1600, 0xFFFFFFu);
    EXPECT_EQ(e.net.value1608, 1u);
    EXPECT_EQ(e.net.flags1564, 1u);
    EXPECT_EQ(e.net.value6424, -1);
    EXPECT_EQ(e.net.value6432, -1);
    EXPECT_EQ(e.net.value6436, 0xFFFF);
    EXPECT_EQ(e.net.value6438, 0xFF);
    EXPECT_EQ(e.net.rankingCaches[0].names[0][0], 0);  // the rest is cleared
    EXPECT_EQ(e.net.ratedMatches, 0);
    EXPECT_EQ(e.system.value8, -1);
    EXPECT_EQ(e.game.profileFlags, 0x1E00u);
}

TEST_F(PlayerTableTest, FindBySlotAnswersTheSlotsUserOrTheFirstFreeEntry)
{
    UserIdManagerWin service;
    service.initialize();
    UserIdTable table(&service);
    table.sync();
    table.pollSignIn();  // user1 gets slot 0, user2 slot 1
    UserIdTable* saved = userIdTable;
    userIdTable = &table;

    playerTableAdd(UserIdManagerWin::user2());
    EXPECT_EQ(std::u16string(playerTable.entries[0].firstName), u"user2");
    EXPECT_EQ(playerTableFindBySlot(1), &playerTable.entries[0]);
    EXPECT_EQ(playerTableFindBySlot(4), &playerTable.entries[1]);  // first free
    EXPECT_EQ(playerTableFindBySlot(2), &playerTable.entries[1]);  // nobody at slot 2
    for (uint64_t id = 100; id < 103; ++id) playerTableAdd(id, nullptr);
    EXPECT_EQ(playerTableFindBySlot(4), nullptr);  // all used
    EXPECT_EQ(playerTableFindBySlot(0), nullptr);  // user1 has no entry

    userIdTable = saved;
}

// [SECTION] Save file

class PlayerSaveFileTest : public VynFolderFixture {
public:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        playerTableClear();
        playerSaveCreate(5, kName);
        playerTable.entries[0].game.trophyKinds38to41 = 777;
        playerTable.entries[0].net.rating = 2345;
    }
    void TearDown() override
    {
        PlayerSaveFile::shutdown();
        VynFolderFixture::TearDown();
    }

    // The player's sections as raw bytes.
    std::vector<PlayerSaveFile::SectionResult> loadInto(PlayerTableEntry* entry, bool* found)
    {
        PlayerSaveFile::LoadReport report;
        *found = PlayerSaveFile::load(kName, entry, &report);
        return {report.sections[0], report.sections[1], report.sections[2]};
    }

    static std::vector<uint8_t> bytesOf(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        return std::vector<uint8_t>(b, b + n);
    }
    std::vector<Formats::PlayerSection> goodSections() const
    {
        const PlayerTableEntry& e = playerTable.entries[0];
        const uint32_t* v = PlayerSaveFile::kSectionVersions;
        return {{{'G', 'A', 'M', 'E'}, v[0], bytesOf(&e.game, sizeof e.game), false},
                {{'N', 'E', 'T', 'W'}, v[1], bytesOf(&e.net, sizeof e.net), false},
                {{'S', 'S', 'T', 'M'}, v[2], bytesOf(&e.system, sizeof e.system), false}};
    }
    void writePlayerFile(const std::vector<uint8_t>& payload, uint32_t format = 1, bool badChecksum = false)
    {
        Formats::SaveFileFrame frame{{'T', 'P', 'L', 'Y'}, format, badChecksum};
        writeFile(PlayerSaveFile::kFileName, Formats::buildSaveFile(frame, payload));
    }
};

TEST_F(PlayerSaveFileTest, AStoredProfileComesBackAfterARestart)
{
    PlayerSaveFile::storeAndFlush();
    ASSERT_TRUE(exists(PlayerSaveFile::kFileName));
    auto back = std::make_unique<PlayerTableEntry>();
    bool found = false;
    auto results = loadInto(back.get(), &found);
    ASSERT_TRUE(found);
    for (auto r : results) EXPECT_EQ(r, PlayerSaveFile::SectionResult::Loaded);
    EXPECT_EQ(0, std::memcmp(&back->game, &playerTable.entries[0].game, sizeof back->game));
    EXPECT_EQ(0, std::memcmp(&back->net, &playerTable.entries[0].net, sizeof back->net));
    EXPECT_EQ(0, std::memcmp(&back->system, &playerTable.entries[0].system, sizeof back->system));
}

// While another player borrows the local player's place, the file keeps the owner's data
// whatever the borrower changes; a second loan before the return keeps the owner's copy, and
// the return gives the owner back exactly.
TEST_F(PlayerSaveFileTest, ALentLocalPlayerIsNeverStoredAsTheOwner)
{
    const auto owner = std::make_unique<PlayerTableEntry>(playerTable.entries[0]);
    PlayerSaveFile::lendLocalPlayer();
    ASSERT_TRUE(PlayerSaveFile::localPlayerLent());
    PlayerTableEntry& local = playerTable.entries[0];
    std::u16string(u"GUEST").copy(local.firstName, 5);
    local.firstName[5] = 0;
    playerSaveReset(&local.game);
    local.net.rating = 1111;
    PlayerSaveFile::lendLocalPlayer();  // a second play's start before the first one's end
    PlayerSaveFile::storeAndFlush();

    auto back = std::make_unique<PlayerTableEntry>();
    bool found = false;
    loadInto(back.get(), &found);
    ASSERT_TRUE(found) << "the file is still the owner's";
    EXPECT_EQ(back->game.trophyKinds38to41, 777u);
    EXPECT_EQ(back->net.rating, 2345);

    PlayerSaveFile::returnLocalPlayer();
    EXPECT_FALSE(PlayerSaveFile::localPlayerLent());
    EXPECT_EQ(0, std::memcmp(&playerTable.entries[0], owner.get(), sizeof *owner));
    PlayerSaveFile::returnLocalPlayer();  // no loan: nothing changes
    EXPECT_EQ(0, std::memcmp(&playerTable.entries[0], owner.get(), sizeof *owner));
    // The owner's changes after the return are stored again.
    playerTable.entries[0].net.rating = 2400;
    PlayerSaveFile::storeAndFlush();
    loadInto(back.get(), &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(back->net.rating, 2400);
}

TEST_F(PlayerSaveFileTest, TheFileMadeByTheFixtureWriterReadsTheSame)
{
    writePlayerFile(Formats::buildPlayerPayload(kName, goodSections()));
    auto back = std::make_unique<PlayerTableEntry>();
    bool found = false;
    loadInto(back.get(), &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(back->game.trophyKinds38to41, 777u);
    EXPECT_EQ(back->net.rating, 2345);
}

// The game section's three decoration records lie at 80, 100 and 120: the classic rule's, the
// Blaze rule's and the third rule's. A save whose GAME section is of version 1 holds Blaze's
// record first and classic's second: each rule keeps its own choices (piece skin at +4,
// voices switch at +17), read once in that order and stored again in today's; a section of
// today's version is read as it is.
TEST_F(PlayerSaveFileTest, AnEarlierGameSectionKeepsEachRulesDecoration)
{
    auto put = [](std::vector<uint8_t>& game, int record, int16_t skin, uint8_t voices) {
        std::memcpy(&game[80 + 20 * record + 4], &skin, 2);
        game[80 + 20 * record + 17] = voices;
    };
    auto skinAt = [](const PlayerSaveGame& g, int record) {
        int16_t skin = 0;
        std::memcpy(&skin, reinterpret_cast<const uint8_t*>(&g) + 80 + 20 * record + 4, 2);
        return skin;
    };
    auto voicesAt = [](const PlayerSaveGame& g, int record) {
        return reinterpret_cast<const uint8_t*>(&g)[80 + 20 * record + 17];
    };
    struct Row {
        const char* what;
        uint32_t version;
        int classicAt;  // where the section's bytes hold the classic rule's record
        int blazeAt;
    };
    const Row rows[] = {
        {"version 1: Blaze's record first", 1, 1, 0},
        {"today's version", PlayerSaveFile::kSectionVersions[0], 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto sections = goodSections();
        sections[0].version = r.version;
        put(sections[0].bytes, r.classicAt, 3, 1);
        put(sections[0].bytes, r.blazeAt, 7, 0);
        put(sections[0].bytes, 2, 11, 1);
        writePlayerFile(Formats::buildPlayerPayload(kName, sections));
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "as found" : "stored again and read back");
            auto back = std::make_unique<PlayerTableEntry>();
            bool found = false;
            auto results = loadInto(back.get(), &found);
            ASSERT_TRUE(found);
            EXPECT_EQ(results[0], PlayerSaveFile::SectionResult::Loaded);
            EXPECT_EQ(skinAt(back->game, 0), 3) << "classic";
            EXPECT_EQ(voicesAt(back->game, 0), 1) << "classic";
            EXPECT_EQ(skinAt(back->game, 1), 7) << "Blaze";
            EXPECT_EQ(voicesAt(back->game, 1), 0) << "Blaze";
            EXPECT_EQ(skinAt(back->game, 2), 11) << "third";
            EXPECT_EQ(back->game.trophyKinds38to41, 777u) << "the rest of the section as it was";
            playerTable.entries[0].game = back->game;
            PlayerSaveFile::storeAndFlush();
        }
    }
}

// A damaged file is never trusted: the data starts afresh (file faults) or the damaged section
// gets its defaults (section faults), and the good sections are kept.
TEST_F(PlayerSaveFileTest, DamagedFilesAndSectionsAreResetNotTrusted)
{
    using R = PlayerSaveFile::SectionResult;
    struct Case {
        const char* what;
        std::function<void(PlayerSaveFileTest*)> write;
        bool found;
        R game;
        R net;
    } cases[] = {
        // The cut reaches into the network section; the game section before it is whole.
        {"truncated file",
         [](PlayerSaveFileTest* t) {
             Formats::SaveFileFrame frame{{'T', 'P', 'L', 'Y'}, 1, false};
             auto file = Formats::buildSaveFile(frame, Formats::buildPlayerPayload(kName, t->goodSections()));
             file.resize(file.size() - 100);
             t->writeFile(PlayerSaveFile::kFileName, file);
         },
         true, R::Loaded, R::Missing},
        {"wrong file version",
         [](PlayerSaveFileTest* t) { t->writePlayerFile(Formats::buildPlayerPayload(kName, t->goodSections()), 2); },
         false, R::Missing, R::Missing},
        // The sections carry checksums of their own: a file checksum that fails costs none of
        // the sections that pass theirs.
        {"bad file checksum",
         [](PlayerSaveFileTest* t) { t->writePlayerFile(Formats::buildPlayerPayload(kName, t->goodSections()), 1, true); },
         true, R::Loaded, R::Loaded},
        {"another player's file",
         [](PlayerSaveFileTest* t) { t->writePlayerFile(Formats::buildPlayerPayload(u"user2", t->goodSections())); },
         false, R::Missing, R::Missing},
        {"bad section checksum",
         [](PlayerSaveFileTest* t) {
             auto s = t->goodSections();
             s[1].badChecksum = true;
             t->writePlayerFile(Formats::buildPlayerPayload(kName, s));
         },
         true, R::Loaded, R::Reset},
        {"wrong section version",
         [](PlayerSaveFileTest* t) {
             auto s = t->goodSections();
             s[0].version = 7;
             t->writePlayerFile(Formats::buildPlayerPayload(kName, s));
         },
         true, R::Reset, R::Loaded},
        {"short section",
         [](PlayerSaveFileTest* t) {
             auto s = t->goodSections();
             s[1].bytes.resize(100);
             t->writePlayerFile(Formats::buildPlayerPayload(kName, s));
         },
         true, R::Loaded, R::Reset},
        {"missing section",
         [](PlayerSaveFileTest* t) {
             auto s = t->goodSections();
             s.erase(s.begin());
             t->writePlayerFile(Formats::buildPlayerPayload(kName, s));
         },
         true, R::Missing, R::Loaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.write(this);
        auto back = std::make_unique<PlayerTableEntry>();
        std::memset(back.get(), 0x33, sizeof *back);
        bool found = false;
        auto results = loadInto(back.get(), &found);
        EXPECT_EQ(found, c.found);
        if (!found) continue;
        EXPECT_EQ(results[0], c.game);
        EXPECT_EQ(results[1], c.net);
        // A section that was not loaded holds its defaults, never the damaged bytes.
        EXPECT_EQ(back->game.trophyKinds38to41, c.game == R::Loaded ? 777u : 0u);
        EXPECT_EQ(back->net.rating, c.net == R::Loaded ? 2345 : 2000);
    }
}

// One bad byte, a cut or another version never costs more than the copy can give back: with
// the last good copy beside it every section comes back; without it the sections that pass
// their own checks are kept. Whatever is not used whole is set aside before anything is
// stored, byte for byte.
TEST_F(PlayerSaveFileTest, ADamagedFileFallsBackToItsCopyOrKeepsItsGoodSections)
{
    using R = PlayerSaveFile::SectionResult;
    playerTable.entries[0].system.value8 = 4242;
    const std::vector<uint8_t> good =
        Formats::buildSaveFile({{'T', 'P', 'L', 'Y'}, 1, false}, Formats::buildPlayerPayload(kName, goodSections()));
    // Where each part lies in the file: 16 bytes of frame, the 36-byte name, the count, then
    // per section a 16-byte head and its bytes.
    const size_t gameAt = 16 + 36 + 4 + 16;
    const size_t netAt = gameAt + sizeof(PlayerSaveGame) + 16;
    const size_t systemAt = netAt + sizeof(PlayerSaveNet) + 16;
    auto flipped = [&](size_t at) {
        std::vector<uint8_t> file = good;
        file.at(at) ^= 0x10;
        return file;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool foundAlone;         // without a copy: the file still counts as this player's
        R alone[3];              // and its sections
    };
    const Case cases[] = {
        // Half the file ends inside the network section: the game section before it is whole.
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)), true,
         {R::Loaded, R::Missing, R::Missing}},
        // The header's checksum fits the payload again with the player's own name in place.
        {"a flip in the name", flipped(16 + 2), true, {R::Loaded, R::Loaded, R::Loaded}},
        {"a flip in the game section", flipped(gameAt + sizeof(PlayerSaveGame) / 2), true,
         {R::Reset, R::Loaded, R::Loaded}},
        {"a flip in the network section", flipped(netAt + 3), true, {R::Loaded, R::Reset, R::Loaded}},
        {"a flip in the system section", flipped(systemAt + sizeof(PlayerSaveSystem) - 1), true,
         {R::Loaded, R::Loaded, R::Reset}},
        {"a wrong version", Formats::buildSaveFile({{'T', 'P', 'L', 'Y'}, 2, false},
                                                   Formats::buildPlayerPayload(kName, goodSections())),
         false, {}},
    };
    const std::string name = PlayerSaveFile::kFileName;
    const std::string copy = name + ".bak";
    const std::string aside = name + ".damaged";
    for (const Case& c : cases) {
        for (bool withCopy : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (withCopy ? ", copy present" : ", no copy"));
            for (const std::string& file : {name, copy, aside}) ::unlink(path(file).c_str());
            writeFile(name, c.file);
            if (withCopy) writeFile(copy, good);
            auto back = std::make_unique<PlayerTableEntry>();
            std::memset(back.get(), 0x33, sizeof *back);
            PlayerSaveFile::LoadReport report;
            const bool found = PlayerSaveFile::load(kName, back.get(), &report);

            // The damaged file is out of the way of the next store, as it was.
            EXPECT_FALSE(exists(name));
            ASSERT_TRUE(exists(aside));
            EXPECT_EQ(readFile(aside), c.file);
            EXPECT_EQ(report.setAside, path(aside));

            const bool expectFound = withCopy || c.foundAlone;
            ASSERT_EQ(found, expectFound);
            if (!found) continue;
            for (int i = 0; i < 3; ++i) EXPECT_EQ(report.sections[i], withCopy ? R::Loaded : c.alone[i]) << i;
            const bool gameKept = withCopy || c.alone[0] == R::Loaded;
            const bool netKept = withCopy || c.alone[1] == R::Loaded;
            EXPECT_EQ(back->game.trophyKinds38to41, gameKept ? 777u : 0u);
            EXPECT_EQ(back->net.rating, netKept ? 2345 : 2000);
            const bool systemKept = withCopy || c.alone[2] == R::Loaded;
            EXPECT_EQ(back->system.value8 == 4242, systemKept);
        }
    }
}

// Neither copy is ever overwritten while it holds a section the other lacks: a copy that is not
// whole is set aside like the file, every section whole in either comes back, a cut keeps what
// lies before it, and a damaged name (the only damage: the header's checksum fits the payload
// with the player's name in its place) costs nothing, where another player's file is never
// taken for this player's.
TEST_F(PlayerSaveFileTest, EverySectionWholeInEitherCopyComesBack)
{
    using R = PlayerSaveFile::SectionResult;
    const std::vector<uint8_t> good =
        Formats::buildSaveFile({{'T', 'P', 'L', 'Y'}, 1, false}, Formats::buildPlayerPayload(kName, goodSections()));
    const std::vector<uint8_t> others =
        Formats::buildSaveFile({{'T', 'P', 'L', 'Y'}, 1, false}, Formats::buildPlayerPayload(u"user2", goodSections()));
    // 16 bytes of frame, the 36-byte name, the count, a 16-byte head, then the game section.
    const size_t gameEnd = 16 + 36 + 4 + 16 + sizeof(PlayerSaveGame);
    auto flipped = [](std::vector<uint8_t> file, std::initializer_list<size_t> at) {
        for (size_t i : at) file.at(i) ^= 0x10;
        return file;
    };
    const std::vector<uint8_t> none;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;  // empty: not there
        std::vector<uint8_t> copy;
        bool found;
        R sections[3];
        bool fileAside, copyAside;
        const char* logged;  // what the log must say
    };
    const Case cases[] = {
        {"a flip in the file's game section and in the copy's name", flipped(good, {500}), flipped(good, {18}), true,
         {R::Loaded, R::Loaded, R::Loaded}, true, true, "is damaged in its name only"},
        {"a flip in the name of both", flipped(good, {18}), flipped(good, {18}), true,
         {R::Loaded, R::Loaded, R::Loaded}, true, true, "damaged in its name only; every section reads whole"},
        {"a file cut after its game section, no copy", std::vector<uint8_t>(good.begin(), good.begin() + long(gameEnd)),
         none, true, {R::Loaded, R::Missing, R::Missing}, true, false, "cut short (NETW missing, SSTM missing)"},
        {"the header checksum alone", flipped(good, {12}), none, true, {R::Loaded, R::Loaded, R::Loaded}, true, false,
         "damaged outside its sections"},
        {"a whole file and a damaged copy", good, flipped(good, {500}), true, {R::Loaded, R::Loaded, R::Loaded}, false,
         true, "the last good copy"},
        {"another player's file with a flip in its name", flipped(others, {18}), none, false, {}, true, false,
         "its name is not this player's"},
        {"another player's file with a flip in its game section", flipped(others, {500}), none, false, {}, true, false,
         "its name is not this player's"},
        {"another player's whole file", others, none, false, {}, true, false, "another player's data"},
    };
    const std::string name = PlayerSaveFile::kFileName;
    const std::string copy = name + ".bak";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& file : {name, copy, name + ".damaged", copy + ".damaged"})
            ::unlink(path(file).c_str());
        if (!c.file.empty()) writeFile(name, c.file);
        if (!c.copy.empty()) writeFile(copy, c.copy);
        auto back = std::make_unique<PlayerTableEntry>();
        std::memset(back.get(), 0x33, sizeof *back);
        PlayerSaveFile::LoadReport report;
        testing::internal::CaptureStderr();
        const bool found = PlayerSaveFile::load(kName, back.get(), &report);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;

        // What is not whole is out of the way of the next store, byte for byte.
        EXPECT_EQ(exists(name + ".damaged"), c.fileAside);
        if (c.fileAside) {
            EXPECT_EQ(readFile(name + ".damaged"), c.file);
        }
        EXPECT_EQ(exists(copy + ".damaged"), c.copyAside);
        if (c.copyAside) {
            EXPECT_EQ(readFile(copy + ".damaged"), c.copy);
        }

        ASSERT_EQ(found, c.found);
        if (!found) continue;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(report.sections[i], c.sections[i]) << i;
        EXPECT_EQ(back->game.trophyKinds38to41, c.sections[0] == R::Loaded ? 777u : 0u);
        EXPECT_EQ(back->net.rating, c.sections[1] == R::Loaded ? 2345 : 2000);
    }
}

// A folder in place of the copy is set aside like one in place of the file, so the copy is
// written again by the next store.
TEST_F(PlayerSaveFileTest, AFolderInPlaceOfTheCopyIsSetAsideAndTheCopyWrittenAgain)
{
    const std::string name = PlayerSaveFile::kFileName;
    PlayerSaveFile::storeAndFlush();
    PlayerSaveFile::shutdown();
    ASSERT_EQ(::unlink(path(name + ".bak").c_str()), 0);
    ASSERT_EQ(::mkdir(path(name + ".bak").c_str(), 0700), 0);
    testing::internal::CaptureStderr();
    auto back = std::make_unique<PlayerTableEntry>();
    EXPECT_TRUE(PlayerSaveFile::load(kName, back.get(), nullptr));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("a folder, not a file"), std::string::npos) << log;
    struct stat info {};
    ASSERT_EQ(::stat(path(name + ".bak.damaged").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));

    PlayerSaveFile::storeAndFlush();
    EXPECT_EQ(readFile(name + ".bak"), readFile(name));
}

// Every store leaves the file and its copy alike; a damaged file set aside never replaces one
// set aside before; the temporary file of an interrupted store goes when the writer is made.
TEST_F(PlayerSaveFileTest, StoresKeepACopyAndSetAsideFilesAreNumbered)
{
    const std::string name = PlayerSaveFile::kFileName;
    writeFile(name + ".tmp", std::vector<uint8_t>(10, 0xEE));
    PlayerSaveFile::storeAndFlush();
    EXPECT_FALSE(exists(name + ".tmp"));
    ASSERT_TRUE(exists(name));
    EXPECT_EQ(readFile(name + ".bak"), readFile(name));

    const std::vector<uint8_t> first(40, 0x01), second(50, 0x02), third(60, 0x03);
    for (const auto* bytes : {&first, &second, &third}) {
        writeFile(name, *bytes);
        ::unlink(path(name + ".bak").c_str());
        auto back = std::make_unique<PlayerTableEntry>();
        EXPECT_FALSE(PlayerSaveFile::load(kName, back.get(), nullptr));
    }
    EXPECT_EQ(readFile(name + ".damaged"), first);
    EXPECT_EQ(readFile(name + ".damaged.2"), second);
    EXPECT_EQ(readFile(name + ".damaged.3"), third);
}

// The cabinet switched off in the middle of a save keeps the profile it had.
TEST_F(PlayerSaveFileTest, AProcessKilledDuringASaveKeepsThePreviousProfile)
{
    PlayerSaveFile::storeAndFlush();
    PlayerSaveFile::shutdown();
    const std::vector<uint8_t> before = readFile(PlayerSaveFile::kFileName);
    ASSERT_FALSE(before.empty());
    vynShutdown();

    for (Vyn::WriteStage stage : {Vyn::WriteStage::TempOpened, Vyn::WriteStage::TempHalfWritten,
                                  Vyn::WriteStage::TempSynced}) {
        SCOPED_TRACE(static_cast<int>(stage));
        static Vyn::WriteStage killAt;
        killAt = stage;
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            VynTest::reset(dir_.c_str());
            playerTable.entries[0].net.rating = 1111;
            VynTest::setWriteStageHook([](Vyn::WriteStage at, const char* file) {
                if (at == killAt && std::strstr(file, PlayerSaveFile::kFileName)) raise(SIGKILL);
            });
            PlayerSaveFile::storeAndFlush();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(readFile(PlayerSaveFile::kFileName), before);
    }
    VynTest::reset(dir_.c_str());
    auto back = std::make_unique<PlayerTableEntry>();
    bool found = false;
    loadInto(back.get(), &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(back->net.rating, 2345);
}

} // namespace

} // namespace player_table_test
