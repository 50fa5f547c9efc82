#include "support/VynFolderFixture.h"

#include "online/BackupRecords.h"
#include "platform/SysThread.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/shell/GameMain.h"
#include "graphic/NowloadingScreen.h"
#include "graphic/ResArchiveFont.h"
#include "match/InGameScene.h"
#include "online/MatchSettings.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "runtime/StartupTrace.h"
#include "runtime/shell/SystemInit.h"
#include "runtime/shell/SystemStartupTask.h"
#include "runtime/TaskBase.h"
#include "runtime/TrophySystem.h"
#include "runtime/UserIdTable.h"

#include <cstring>
#include <string>

namespace startup_task_test {

namespace {

bool traced(const char* step)
{
    for (int i = 0; i < startupTraceCount(); ++i)
        if (std::strcmp(startupTraceStep(i), step) == 0) return true;
    return false;
}

class StartupTaskTest : public VynFolderFixture {
public:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        VynFolderFixture::SetUp();
        sceneSwitchEnabled = false;
        currentSceneId = kSceneNone;
        currentSceneTask = nullptr;
        quitRequested = false;
    }
    void TearDown() override
    {
        startupTraceEnable(false);
        sceneSwitchEnabled = false;
        currentSceneTask = nullptr;
        currentSceneId = kSceneNone;
        VynFolderFixture::TearDown();
    }
};

// Frame by frame: the platform start-up finishes, then the first scene's task exists five
// frames later at the earliest; a backup record of another version is reset before that.
TEST_F(StartupTaskTest, TheFirstSceneFollowsThePlatformStartUpAndRepairedRecords)
{
    // Records stored by an older game: record 2 carries another version.
    OperatorSettings storedSettings;
    storedSettings.playMinutes = 5;
    SoundSettings storedSound;
    PlayCounters storedCounters;
    storedCounters.version = 0x19990101u;
    storedCounters.counts[0] = 7;
    ReservedBackupRecord storedReserved;
    VynBackupRecordEntry table[kOperatorBackupRecords] = {{&storedSettings, sizeof storedSettings},
                                                          {&storedSound, sizeof storedSound},
                                                          {&storedCounters, sizeof storedCounters},
                                                          {&storedReserved, sizeof storedReserved}};
    ASSERT_TRUE(Backup_setupRecords(table, kOperatorBackupRecords));
    for (uint32_t i = 0; i < kOperatorBackupRecords; ++i) Backup_saveRecord(i);
    vynFlush();
    VynTest::reset(dir_.c_str());

    startupTraceEnable(true);
    SystemInit();
    new SystemStartupTask(nullptr, 1);
    int doneFrame = -1;
    int sceneFrame = -1;
    bool recordsRepairedBeforeScene = false;
    for (int frame = 0; frame < 3000 && sceneFrame < 0; ++frame) {
        ASSERT_TRUE(frameLoopTurn());
        if (doneFrame < 0 && traced("PlatformStartup.done")) {
            doneFrame = frame;
            recordsRepairedBeforeScene = playCounters.version == PlayCounters::kVersion &&
                                         playCounters.counts[0] == 0;
        }
        if (currentSceneTask) sceneFrame = frame;
        sysSleepMs(1);
    }
    ASSERT_GE(doneFrame, 0);
    ASSERT_GE(sceneFrame, 0);
    EXPECT_GE(sceneFrame - doneFrame, 5);
    EXPECT_EQ(currentSceneId, SceneId::Notice);
    EXPECT_TRUE(recordsRepairedBeforeScene);
    EXPECT_EQ(operatorSettings.playMinutes, 5u) << "an intact record is kept";
    EXPECT_EQ(Backup_getRecordStatus(2), 0u);
    EXPECT_FALSE(trophySuspended);
    EXPECT_EQ(userDataLoaded.load(), 1);
    // The local player exists and was stored.
    EXPECT_EQ(playerTable.count, 1);
    EXPECT_EQ(playerTable.entries[0].userId, UserIdManagerWin::user1());
    EXPECT_EQ(std::u16string(playerTable.entries[0].firstName), u"user1");
    // Starting the game earns nothing: every trophy of a new player is still locked.
    ASSERT_NE(TrophySystem::instance(), nullptr);
    for (int trophy = 0; trophy < TrophySystem::kTrophies; ++trophy)
        EXPECT_EQ(TrophySystem::instance()->getUnlockDateAt(trophy).year, 0u) << trophy;
    SystemTerm();
    EXPECT_TRUE(exists(PlayerSaveFile::kFileName));
}

// Start-up asks for no loading screen: none is requested on any of its frames, and the first
// scene starts with no reference to one.
TEST_F(StartupTaskTest, StartUpRequestsNoLoadingScreen)
{
    SystemInit();
    NowloadingScreen* screen = NowloadingScreen::instance();
    ASSERT_NE(screen, nullptr);
    new SystemStartupTask(nullptr, 1);
    int frames = 0;
    int shownFrames = 0;
    for (; frames < 3000 && !sceneSwitchEnabled; ++frames) {
        ASSERT_TRUE(frameLoopTurn());
        shownFrames += screen->requested() || nowloadingHolder != nullptr;
        sysSleepMs(1);
    }
    ASSERT_TRUE(sceneSwitchEnabled);
    EXPECT_GT(frames, 0);
    EXPECT_EQ(shownFrames, 0) << "no start-up frame asks for the loading screen";
    EXPECT_EQ(nowloadingHolder, nullptr);
    SystemTerm();
}

// Start-up forgets whatever an earlier run of the game left in the match settings and the
// match's way back: the settings describe the classic rules and no match has a scene to
// return to when the first scene starts.
TEST_F(StartupTaskTest, StartUpClearsTheMatchSettingsToTheClassicRulesAndNoReturnScene)
{
    matchSettings.sceneKind = SceneKind::AttractDemo;
    matchSettings.matchKind = MatchKind::Network;
    matchSettings.rule = 0;
    matchSettings.playerCount = 4;
    matchSettings.options[12] = 1;
    matchSettings.entries[2].character = 7;
    Nubi::Main::matchReturnSceneId = SceneId::Tournament;

    SystemInit();
    new SystemStartupTask(nullptr, 1);
    for (int frame = 0; frame < 3000 && !sceneSwitchEnabled; ++frame) {
        ASSERT_TRUE(frameLoopTurn());
        sysSleepMs(1);
    }
    ASSERT_TRUE(sceneSwitchEnabled);
    EXPECT_EQ(matchSettings.rule, 1) << "the classic rules";
    EXPECT_EQ(matchSettings.sceneKind, 0);
    EXPECT_EQ(matchSettings.matchKind, 0);
    EXPECT_EQ(matchSettings.playerCount, 0);
    EXPECT_EQ(matchSettings.options[12], 0);
    EXPECT_EQ(matchSettings.entries[2].character, 0);
    EXPECT_EQ(Nubi::Main::matchReturnSceneId, SceneId::None);
    // Nothing puts glyphs in the shared table: it is as empty as at start.
    EXPECT_LT(fontSharedTable().last, fontSharedTable().first);
    SystemTerm();
}

// [SECTION] Save task

class SaveTaskTest : public VynFolderFixture {
public:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        taskSystemInit();
        playerTableClear();
        service.initialize();
        table = new UserIdTable(&service);
        table->sync();
        userIdTable = table;
    }
    void TearDown() override
    {
        taskSystemTerm();
        userIdTable = nullptr;
        delete table;
        PlayerSaveFile::shutdown();
        VynFolderFixture::TearDown();
    }
    // Run the save task until it is done or stuck; its done value.
    int32_t runSaveTask()
    {
        PlatformStartupSaveTask* task = new PlatformStartupSaveTask(nullptr, UserIdManagerWin::user1());
        for (int i = 0; i < 5000 && task->done == 0; ++i) {
            task->update();
            sysSleepMs(1);
        }
        const int32_t done = task->done;
        TaskBase::kill(task);
        taskDeleteDead();
        return done;
    }

    UserIdManagerWin service;
    UserIdTable* table = nullptr;
};

TEST_F(SaveTaskTest, WithoutSavedDataThePlayerIsCreated)
{
    EXPECT_EQ(runSaveTask(), PlatformStartupSaveTaskBase::kCreated);
    EXPECT_EQ(playerTable.count, 1);
    EXPECT_EQ(playerTable.entries[0].net.rating, 2000);
    EXPECT_EQ(playerTable.entries[0].game.profileFlags, 0x1E00u);
}

TEST_F(SaveTaskTest, SavedDataOfThePlayerIsLoaded)
{
    playerSaveCreate(UserIdManagerWin::user1(), u"user1");
    playerTable.entries[0].net.league = 9;
    playerTable.entries[0].game.trophyDates[4] = 0x1234;
    PlayerSaveFile::storeAndFlush();
    playerTableClear();
    std::memset(&playerTable.entries[0].net, 0, sizeof(PlayerSaveNet));

    EXPECT_EQ(runSaveTask(), PlatformStartupSaveTaskBase::kLoaded);
    EXPECT_EQ(playerTable.count, 1);
    EXPECT_EQ(playerTable.entries[0].userId, UserIdManagerWin::user1());
    EXPECT_EQ(playerTable.entries[0].net.league, 9);
    EXPECT_EQ(playerTable.entries[0].game.trophyDates[4], 0x1234u);
}

TEST_F(SaveTaskTest, DamagedSavedDataIsReplacedByAFreshPlayer)
{
    writeFile(PlayerSaveFile::kFileName, std::vector<uint8_t>(200, 0x5A));
    EXPECT_EQ(runSaveTask(), PlatformStartupSaveTaskBase::kCreated);
    EXPECT_EQ(playerTable.entries[0].net.league, 1);
}

} // namespace

} // namespace startup_task_test
