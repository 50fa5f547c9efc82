#include "support/VynFolderFixture.h"

#include "platform/vyn/VynBackup.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vyn_backup_test {

namespace {

// The game's four records, their memory owned by the test like the game owns its globals.
struct Records {
    uint8_t operatorSettings[44];
    uint8_t sound[12];
    uint8_t counters[60];
    uint8_t reserved[12];

    VynBackupRecordEntry table[4];

    Records()
    {
        fill(0);
        table[0] = {operatorSettings, sizeof operatorSettings};
        table[1] = {sound, sizeof sound};
        table[2] = {counters, sizeof counters};
        table[3] = {reserved, sizeof reserved};
    }

    void fill(uint8_t seed)
    {
        for (size_t i = 0; i < sizeof operatorSettings; ++i)
            operatorSettings[i] = static_cast<uint8_t>(seed + i);
        for (size_t i = 0; i < sizeof sound; ++i)
            sound[i] = static_cast<uint8_t>(seed * 3 + i);
        for (size_t i = 0; i < sizeof counters; ++i)
            counters[i] = static_cast<uint8_t>(seed * 5 + i);
        for (size_t i = 0; i < sizeof reserved; ++i)
            reserved[i] = static_cast<uint8_t>(seed * 7 + i);
    }
};

class VynBackup : public VynFolderFixture {
protected:
    // Set up, store every record with `seed`, and power-cycle.
    void storeAll(uint8_t seed)
    {
        Records r;
        ASSERT_TRUE(Backup_setupRecords(r.table, 4));
        r.fill(seed);
        for (uint32_t i = 0; i < 4; ++i)
            Backup_saveRecord(i);
        restart();
    }
};

TEST_F(VynBackup, RecordsComeBackAfterARestart)
{
    storeAll(9);
    Records back;
    ASSERT_TRUE(Backup_setupRecords(back.table, 4));
    EXPECT_TRUE(Backup_isSetupSucceeded());
    Records expected;
    expected.fill(9);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Backup_getRecordStatus(i), 0u) << i;
    EXPECT_EQ(0, std::memcmp(back.operatorSettings, expected.operatorSettings, 44));
    EXPECT_EQ(0, std::memcmp(back.sound, expected.sound, 12));
    EXPECT_EQ(0, std::memcmp(back.counters, expected.counters, 60));
    EXPECT_EQ(0, std::memcmp(back.reserved, expected.reserved, 12));
}

TEST_F(VynBackup, SaveCopiesTheBytesAtTheCall)
{
    Records r;
    ASSERT_TRUE(Backup_setupRecords(r.table, 4));
    r.sound[8] = 0x11;
    Backup_saveRecord(1);
    r.sound[8] = 0x22;  // changed after the save: not stored
    restart();
    Records back;
    ASSERT_TRUE(Backup_setupRecords(back.table, 4));
    EXPECT_EQ(back.sound[8], 0x11);
}

TEST_F(VynBackup, FirstRunReportsEveryRecordMissingAndLeavesTheMemory)
{
    Records r;
    r.fill(42);
    ASSERT_TRUE(Backup_setupRecords(r.table, 4));
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_NE(Backup_getRecordStatus(i), 0u) << i;
    Records expected;
    expected.fill(42);
    EXPECT_EQ(0, std::memcmp(r.counters, expected.counters, 60));
}

// A record whose file and copy are both damaged gives a bad status for that record only,
// and its memory keeps the game's defaults.
TEST_F(VynBackup, DamagedRecordsReportABadStatus)
{
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"flipped payload bit", [](std::vector<uint8_t>& f) { f[16 + 5] ^= 0x04; }},
        {"flipped checksum bit", [](std::vector<uint8_t>& f) { f[12] ^= 0x80; }},
        {"wrong magic", [](std::vector<uint8_t>& f) { f[0] = 'X'; }},
        {"truncated payload", [](std::vector<uint8_t>& f) { f.pop_back(); }},
        {"truncated header", [](std::vector<uint8_t>& f) { f.resize(10); }},
        {"empty file", [](std::vector<uint8_t>& f) { f.clear(); }},
        {"extra bytes", [](std::vector<uint8_t>& f) { f.push_back(0); }},
        {"size field lies", [](std::vector<uint8_t>& f) { f[8] = 0xFF; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeAll(3);
        for (const char* name : {"vyn_record2.bin", "vyn_record2.bin.bak"}) {
            std::vector<uint8_t> file = readFile(name);
            ASSERT_EQ(file.size(), 16u + 60u) << name;
            c.damage(file);
            writeFile(name, file);
        }
        restart();

        Records back;
        back.fill(200);
        ASSERT_TRUE(Backup_setupRecords(back.table, 4));
        EXPECT_NE(Backup_getRecordStatus(2), 0u);
        Records untouched;
        untouched.fill(200);
        EXPECT_EQ(0, std::memcmp(back.counters, untouched.counters, 60));
        EXPECT_EQ(Backup_getRecordStatus(0), 0u);
        Records expected;
        expected.fill(3);
        EXPECT_EQ(0, std::memcmp(back.operatorSettings, expected.operatorSettings, 44));
        restart();
    }
}

// One bad sector must not cost a record: a damaged or lost record file is read from its
// copy, with one line naming it, for the game's records and the bookkeeping (credits) alike.
TEST_F(VynBackup, ADamagedRecordFileFallsBackToItsCopyWithOneLine)
{
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
        const char* says;
        bool folder = false;  // a folder stands in the file's place
    };
    const Case cases[] = {
        {"one flipped byte", [](std::vector<uint8_t>& f) { f[f.size() / 2] ^= 0x01; }, "is damaged"},
        {"cut short", [](std::vector<uint8_t>& f) { f.resize(f.size() / 2); }, "is of the wrong length"},
        {"lost", nullptr, "is missing"},
        {"a folder", nullptr, "is a folder, not a file; it is kept as ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useSettings("coins_per_credit = 1\n");
        VynTest::setCredits(7, 0);
        Core_execute();
        storeAll(4);
        vynShutdown();  // the bookkeeping is stored as the library stops: damage it after that
        for (const char* name : {"vyn_bookkeeping.bin", "vyn_record2.bin"}) {
            if (!c.damage) {
                ASSERT_EQ(::remove(path(name).c_str()), 0) << name;
                if (c.folder) {
                    ASSERT_EQ(::mkdir(path(name).c_str(), 0700), 0) << name;
                }
                continue;
            }
            std::vector<uint8_t> file = readFile(name);
            c.damage(file);
            writeFile(name, file);
        }
        testing::internal::CaptureStderr();
        restart();
        Records back;
        ASSERT_TRUE(Backup_setupRecords(back.table, 4));
        const std::string err = testing::internal::GetCapturedStderr();

        EXPECT_EQ(Credit_getCredit(), 7) << "the credits come back from the copy";
        EXPECT_EQ(Backup_getRecordStatus(2), 0u);
        Records expected;
        expected.fill(4);
        EXPECT_EQ(0, std::memcmp(back.counters, expected.counters, 60));
        for (const char* name : {"vyn_bookkeeping.bin ", "vyn_record2.bin "}) {
            const size_t at = err.find(name);
            ASSERT_NE(at, std::string::npos) << err;
            EXPECT_EQ(err.find(name, at + 1), std::string::npos) << "one line each\n" << err;
            EXPECT_EQ(err.compare(at + std::strlen(name), std::strlen(c.says), c.says), 0) << err;
        }
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
        // The next stores write both files again, whatever stood in the file's place.
        restart();
        storeAll(5);
        for (const char* name : {"vyn_record2.bin", "vyn_record2.bin.bak", "vyn_bookkeeping.bin"}) {
            struct stat info {};
            ASSERT_EQ(::stat(path(name).c_str(), &info), 0) << name;
            EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
        }
        restart();
    }
}

// A record whose file and copy are both unreadable starts from its defaults, but the bytes
// are not lost: before anything is stored over them each file is kept aside, numbered, and
// one set aside before is never replaced. The same holds for the bookkeeping (the counts).
TEST_F(VynBackup, BothCopiesDamagedAreKeptAsideBeforeAnythingIsStored)
{
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
        bool copyLost;  // the copy is gone, the file itself damaged
    };
    const Case cases[] = {
        {"one flipped byte in each", [](std::vector<uint8_t>& f) { f[f.size() / 2] ^= 0x01; }, false},
        {"both cut short", [](std::vector<uint8_t>& f) { f.resize(f.size() / 2); }, false},
        {"the file damaged, its copy gone", [](std::vector<uint8_t>& f) { f[0] = 'X'; }, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useSettings("coins_per_credit = 1\n");
        VynTest::setCredits(7, 0);
        Core_execute();
        storeAll(4);
        vynShutdown();
        std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
        for (const char* base : {"vyn_bookkeeping.bin", "vyn_record2.bin"}) {
            for (const std::string& name : {std::string(base), std::string(base) + ".bak"}) {
                if (c.copyLost && name.size() > std::strlen(base)) {
                    ASSERT_EQ(::remove(path(name).c_str()), 0) << name;
                    continue;
                }
                std::vector<uint8_t> file = readFile(name);
                ASSERT_FALSE(file.empty()) << name;
                c.damage(file);
                writeFile(name, file);
                damaged.emplace_back(name, file);
            }
        }
        testing::internal::CaptureStderr();
        restart();
        Records back;
        ASSERT_TRUE(Backup_setupRecords(back.table, 4));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(Backup_getRecordStatus(2), 0u);
        EXPECT_EQ(Credit_getCredit(), 0) << "the bookkeeping starts from zero";
        // The run stores both records over the names the damaged files had.
        VynTest::insertCoin(0);
        Core_execute();
        Backup_saveRecord(2);
        vynShutdown();
        const std::string suffix = round == 0 ? ".damaged" : ".damaged." + std::to_string(round + 1);
        for (const auto& [name, bytes] : damaged) {
            EXPECT_EQ(readFile(name + suffix), bytes) << name + suffix;
            EXPECT_NE(err.find(name + suffix), std::string::npos) << err;
            if (round > 0) {
                EXPECT_TRUE(exists(name + ".damaged")) << "the first one set aside stays";
            }
        }
        for (const char* base : {"vyn_bookkeeping.bin", "vyn_record2.bin"}) EXPECT_TRUE(exists(base)) << base;
        ++round;
        restart();
    }
}

TEST_F(VynBackup, ARecordStoredWithAnotherSizeIsNotRestored)
{
    storeAll(5);
    uint8_t a[44], bigger[16], c[60], d[12];
    std::memset(bigger, 0xAB, sizeof bigger);
    VynBackupRecordEntry table[4] = {{a, sizeof a}, {bigger, sizeof bigger}, {c, sizeof c}, {d, sizeof d}};
    ASSERT_TRUE(Backup_setupRecords(table, 4));
    EXPECT_NE(Backup_getRecordStatus(1), 0u);
    EXPECT_EQ(Backup_getRecordStatus(2), 0u);
    for (uint8_t b : bigger)
        EXPECT_EQ(b, 0xAB);
}

TEST_F(VynBackup, BadTablesAndIndicesAreRefused)
{
    Records r;
    EXPECT_FALSE(Backup_setupRecords(nullptr, 4));
    EXPECT_FALSE(Backup_setupRecords(r.table, 0));
    VynBackupRecordEntry noMemory[1] = {{nullptr, 12}};
    EXPECT_FALSE(Backup_setupRecords(noMemory, 1));
    EXPECT_FALSE(Backup_isSetupSucceeded());
    ASSERT_TRUE(Backup_setupRecords(r.table, 4));
    EXPECT_FALSE(Backup_setupRecords(r.table, 4));  // once only
    EXPECT_NE(Backup_getRecordStatus(4), 0u);
    Backup_saveRecord(7);  // ignored, no crash
    vynFlush();
    EXPECT_FALSE(exists("vyn_record7.bin"));
}

// A cabinet switched off in the middle of a save keeps the record it had.
TEST_F(VynBackup, AProcessKilledDuringASaveKeepsTheOldRecord)
{
    const Vyn::WriteStage stages[] = {Vyn::WriteStage::TempOpened, Vyn::WriteStage::TempHalfWritten,
                                      Vyn::WriteStage::TempSynced};
    for (Vyn::WriteStage stage : stages) {
        SCOPED_TRACE(static_cast<int>(stage));
        storeAll(1);
        vynShutdown();  // no writer thread may be running across the fork

        static Vyn::WriteStage killAt;
        killAt = stage;
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            VynTest::reset(dir_.c_str());
            Records r;
            Backup_setupRecords(r.table, 4);
            r.fill(2);
            VynTest::setWriteStageHook([](Vyn::WriteStage at, const char* file) {
                if (at == killAt && std::strstr(file, "vyn_record2.bin"))
                    raise(SIGKILL);
            });
            Backup_saveRecord(2);
            vynFlush();
            _exit(0);  // not reached when the hook fired
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);

        restart();
        Records back;
        ASSERT_TRUE(Backup_setupRecords(back.table, 4));
        EXPECT_EQ(Backup_getRecordStatus(2), 0u);
        Records expected;
        expected.fill(1);
        EXPECT_EQ(0, std::memcmp(back.counters, expected.counters, 60));
        restart();
    }
}

// A save that finished before the kill is the one that comes back.
TEST_F(VynBackup, AProcessKilledAfterTheRenameHasTheNewRecord)
{
    storeAll(1);
    vynShutdown();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        VynTest::reset(dir_.c_str());
        Records r;
        Backup_setupRecords(r.table, 4);
        r.fill(2);
        VynTest::setWriteStageHook([](Vyn::WriteStage at, const char* file) {
            if (at == Vyn::WriteStage::Renamed && std::strstr(file, "vyn_record2.bin"))
                raise(SIGKILL);
        });
        Backup_saveRecord(2);
        vynFlush();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    restart();
    Records back;
    ASSERT_TRUE(Backup_setupRecords(back.table, 4));
    EXPECT_EQ(Backup_getRecordStatus(2), 0u);
    Records expected;
    expected.fill(2);
    EXPECT_EQ(0, std::memcmp(back.counters, expected.counters, 60));
}

// The temporary files a power cut left in the middle of a write go at the next start, the
// platform's own and those of each record and its copy; anything else of such a name stays.
TEST_F(VynBackup, StaleTemporaryFilesOfInterruptedWritesAreRemovedAtStart)
{
    const std::vector<uint8_t> junk(7, 0x5A);
    const char* const stale[] = {"vyn_record1.bin.tmp", "vyn_record1.bin.bak.tmp", "vyn_bookkeeping.bin.tmp",
                                 "cabinet_settings.txt.tmp"};
    for (const char* name : stale) writeFile(name, junk);
    // A folder in a temporary file's place, and a file of the game's folder that only looks alike.
    ASSERT_EQ(::mkdir(path("vyn_record2.bin.tmp").c_str(), 0700), 0);
    writeFile("notes.tmp", junk);
    writeFile("vyn_record1.bin.tmp.old", junk);
    restart();
    Records r;
    ASSERT_TRUE(Backup_setupRecords(r.table, 4));
    for (const char* name : stale) EXPECT_FALSE(exists(name)) << name;
    struct stat info {};
    EXPECT_EQ(::stat(path("vyn_record2.bin.tmp").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_TRUE(exists("notes.tmp"));
    EXPECT_TRUE(exists("vyn_record1.bin.tmp.old"));
    ::rmdir(path("vyn_record2.bin.tmp").c_str());
}

TEST(VynRecordFormat, HeaderIsLittleEndianWithSizeAndChecksum)
{
    const uint8_t bytes[3] = {1, 2, 3};
    std::vector<uint8_t> image;
    Vyn::encodeRecord(bytes, 3, image);
    ASSERT_EQ(image.size(), 19u);
    EXPECT_EQ(0, std::memcmp(image.data(), "TBRC", 4));
    EXPECT_EQ(image[4], 1);
    EXPECT_EQ(image[8], 3);
    EXPECT_EQ(image[9] | image[10] | image[11], 0);
    EXPECT_EQ(Vyn::decodeRecord(image.data(), image.size(), 3), Vyn::kRecordIntact);
    EXPECT_EQ(Vyn::decodeRecord(image.data(), image.size(), 4), Vyn::kRecordShort);
}

} // namespace

} // namespace vyn_backup_test
