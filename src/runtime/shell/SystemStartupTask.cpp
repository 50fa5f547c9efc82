/*
 * Brings the game up in small steps from inside the frame loop: three nested tasks each advance a
 * state machine when update is called. The system task sets up shared objects and waits for the
 * platform task, which in turn waits for the save task and then for the backup record check. A
 * child reports through its done field; the parent reads what it needs, kills the child and moves
 * on. The save task leaves file work to two worker threads and polls atomics for their results. If
 * that work fails, done stays at kRunning and the tasks above keep waiting.
 */
#include "runtime/shell/SystemStartupTask.h"

#include "online/ArcadePlayState.h"
#include "online/BackupRecords.h"
#include "cabinet/CabinetStartup.h"
#include "cabinet/TrickDisp.h"
#include "graphic/MessageManager.h"
#include "graphic/ResTex.h"
#include "graphic/ResText.h"
#include "graphic/SaveIcon.h"
#include "match/InGameScene.h"
#include "match/MatchSceneFactory.h"
#include "online/MatchSettings.h"
#include "menu/MenuStartShortcut.h"
#include "platform/vyn/Vyn.h"
#include "runtime/DownloadContent.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "runtime/StartupTrace.h"
#include "runtime/TrophySystem.h"
#include "runtime/UserIdTable.h"
#include "runtime/shell/GameMain.h"

#include <cstring>
#include <memory>

// Set by both the main thread and the load worker, through a compare-exchange that turns 0 into 1
// and leaves other values alone.
std::atomic<uint8_t> userDataLoaded{0};
// Owned through this global: systemStartupInit deletes the old texture before it stores a new one,
// and SystemTerm deletes the last.
ResTex* pieceTexture = nullptr;

namespace {

constexpr const char* kPreloadArchives[] = {
    "common/playericon_LL.narc",
    "common/playericon_M.narc",
    "common/playericon_S.narc",
    "common/playericon_SS.narc",
    "nubi/result/result_01_chara_tex/result_01_chara_tex.narc",
};
constexpr const char* kSystemTextPath = "vost/text/vyn3/vyn3_font_all_textJapanese.mtx";
constexpr const char* kSystemFontPath = "vost/text/vyn3/vyn3_font_all_text_F0Japanese.narc";
constexpr const char* kPieceArchive = "nubi/nubi2P/nubi2P.narc";
constexpr int kPieceTextureEntry = 0;
constexpr int kPieceTextureKind = 3;
constexpr int32_t kStartRule = 1;  // classic

// A failed exchange needs no handling, because it means the flag is already nonzero.
void raiseUserDataLoaded()
{
    uint8_t expected = 0;
    userDataLoaded.compare_exchange_strong(expected, 1);
}

// Step 1 of the system start-up: the services every scene relies on.
void systemStartupInit(SystemStartupTask* task)
{
    startupTrace("SystemStartup.init");
    playerTableClear();
    // Until a screen prepares a match, the settings describe the classic rules.
    matchSettings = MatchSettings{};
    // Must follow the assignment above, which would otherwise put the default rule back.
    matchSettings.rule = kStartRule;

    SaveIcon* icon = new SaveIcon;
    saveIconTask.set(icon);

    MessageManager* messages = new MessageManager(nullptr, 0, 0);
    systemMessageManagerTask.set(messages);
    // The information banner writes with a box and font of its own.
    MessageManager* trickText = new MessageManager(nullptr, 0, 0);
    // One manager has two users: it is registered as a task of its own here and is also the text
    // box that TrickDisp writes to.
    trickTextBoxTask.set(trickText);
    trickDispTask.set(new TrickDisp(trickText));

    vyn3SystemDispCreate();

    // The loads are only requested here; nothing in the start-up tasks waits for them to finish.
    for (const char* archive : kPreloadArchives) fileLoadArchiveAsync(archive, 0, false, false);

    // The system font is the message manager's own. The shared glyph table stays empty: no
    // screen draws its words through it.
    messages->setFont(kSystemFontPath);
    if (messages->table()) messages->table()->load(kSystemTextPath);

    arcadePlayState.reset();

    // The archive is held open just long enough to make the texture. If it cannot be opened,
    // pieceTexture keeps its earlier value.
    const uint32_t pieces = fileOpenArchive(kPieceArchive, 0, true);
    if (pieces != kArchiveHandleNone) {
        delete pieceTexture;
        pieceTexture = ResTex::ResTexFromArchive(nullptr, pieces, kPieceTextureEntry, kPieceTextureKind);
        fileCloseArchive(pieces);
    }

    // Test mode overrides the scene given to the constructor. This has to come before the next
    // line, which passes the scene on to the platform task.
    task->firstScene = Sequence_isTest() ? SystemStartupTask::kTestModeScene : task->firstScene;
    task->platformStartup = new PlatformStartupTask(task, task->firstScene);
}

} // namespace

// [SECTION] System start-up

SystemStartupTask::SystemStartupTask(TaskBase* parent, int32_t firstSceneId)
    : TaskBase(0, parent), firstScene(firstSceneId)
{
}

// Runs one case per call, so each transition takes at least one update. State 2 passes one more
// update between the end of the platform start-up and the first scene.
void SystemStartupTask::update()
{
    switch (state) {
    case 0:
        systemStartupInit(this);
        state = 1;
        break;
    case 1:
        if (platformStartup && platformStartup->done == 1) {
            // The scene must be copied out before the kill, and the pointer is cleared so that it
            // is not used afterwards.
            firstScene = platformStartup->firstScene;
            TaskBase::kill(platformStartup);
            platformStartup = nullptr;
            state = 2;
        }
        break;
    case 2:
        state = 3;
        break;
    case 3: {
        DownloadContent content;
        contentStatusTableFill(&content);
        startupTrace("SystemStartup.firstScene");
        // Taken before firstScene is rewritten below, so both shortcuts are told about the mode
        // the start-up really ran in.
        const bool testMode = firstScene == kTestModeScene;
        // No match has been played yet, so none has a scene to return to.
        Nubi::Main::matchReturnSceneId = SceneId::None;
        // The match shortcut runs first and its result is the menu shortcut's input, so the menu
        // shortcut decides last.
        firstScene = menuStartShortcut(matchStartShortcut(firstScene, testMode), testMode);
        sceneSwitchStart(firstScene);
        // The state is still written after this call, so kill must leave the object alive until
        // update returns. State 4 has no case, so a further update does nothing.
        TaskBase::kill(this);
        state = 4;
        break;
    }
    default:
        break;
    }
}

// [SECTION] Platform start-up

PlatformStartupTask::PlatformStartupTask(TaskBase* parent, int32_t firstSceneId)
    : TaskBase(0, parent), firstScene(firstSceneId)
{
}

void PlatformStartupTask::update()
{
    if (done) return;
    switch (state) {
    case 0: {
        // Starts at 0 so that the save task gets a defined id even when the lookup writes nothing;
        // its result is not tested.
        uint64_t user = 0;
        userIdCurrentUser(&user);
        saveTask = new PlatformStartupSaveTask(this, user);
        state = 1;
        break;
    }
    case 1:
        // Only the two success values move on. A save task that failed still says kRunning, so
        // this state then waits without end.
        if (saveTask && (saveTask->done == PlatformStartupSaveTaskBase::kCreated ||
                         saveTask->done == PlatformStartupSaveTaskBase::kLoaded)) {
            // The player's data as it now stands is what the data folder keeps.
            PlayerSaveFile::store();
            TaskBase::kill(saveTask);
            saveTask = nullptr;
            state = 2;
        }
        break;
    case 2:
        if (TrophySystem* trophies = TrophySystem::instance()) trophies->start();
        backupSetupWaitFrames = 0;
        Backup_setupRecords(operatorBackupTable(), kOperatorBackupRecords);
        state = 3;
        break;
    case 3:
        // A true result means the check is still busy, so it is asked again on the next update.
        // The first false result ends the platform start-up.
        if (!backupCheckRecords()) {
            startupTrace("PlatformStartup.done");
            done = 1;
        }
        break;
    default:
        break;
    }
}

// [SECTION] Save task

PlatformStartupSaveTaskBase::PlatformStartupSaveTaskBase(TaskBase* parent, uint64_t userId)
    : TaskBase(0, parent), user(userId)
{
    // With no table or an unknown user the name stays all zeros. The copy takes the full array, so
    // info->name must be at least as large as userName.
    const UserInfo* info = userIdTable ? userIdTable->find(userId) : nullptr;
    if (info) std::memcpy(userName, info->name, sizeof userName);
    // The copied field may fill the array without a terminator, so the last unit is forced to
    // zero.
    userName[PlayerTableEntry::kNameUnits - 1] = 0;
}

PlatformStartupSaveTaskBase::~PlatformStartupSaveTaskBase()
{
    loadThread.stop();
    createThread.stop();
}

// State 0 starts the load, 1 judges it, 2 waits for the creation and 3 is the dead end for
// failures. Success changes done but not state, so an update that comes before the parent's kill
// just reaches the same result again.
void PlatformStartupSaveTask::update()
{
    switch (state) {
    case 0:
        raiseUserDataLoaded();
        // Zero means still running. It is stored before the thread starts so that it cannot
        // overwrite the worker's answer.
        loadStatus.store(0, std::memory_order_release);
        loadThread.setPriority(threadPriority());
        loadThread.setName("StartupSave");
        loadThread.setStackSize(kThreadStack);
        loadThread.start();
        loadThread.kick();
        state = 1;
        break;
    case 1: {
        // Pairs with the worker's release store: once 1 is seen here, the section results written
        // before it are visible too.
        const int32_t status = loadStatus.load(std::memory_order_acquire);
        if (status == 0) break;
        if (status != 1) {
            state = 3;
            break;
        }
        int32_t results[kSections];
        // Results 0,0,0,0 mean loaded and 1,1,1,1 mean there is no save, so one is created. A mix
        // such as 0,1,0,0 goes to the failure state, so a partly present save is not overwritten.
        bool allLoaded = true;
        bool allMissing = true;
        for (int i = 0; i < kSections; ++i) {
            results[i] = sectionResults[i].load(std::memory_order_acquire);
            allLoaded = allLoaded && results[i] == 0;
            allMissing = allMissing && results[i] == 1;
        }
        if (allLoaded) {
            done = kLoaded;
        } else if (!allMissing) {
            state = 3;
        } else {
            // The field starts out as 2, which state 2 would take for a failure, so it must be 0
            // before the thread runs.
            createResult.store(0, std::memory_order_release);
            createThread.setPriority(threadPriority());
            createThread.setName("StartCreateSave");
            createThread.setStackSize(kThreadStack);
            createThread.start();
            createThread.kick();
            state = 2;
        }
        break;
    }
    case 2: {
        const int32_t result = createResult.load(std::memory_order_acquire);
        if (result == 0) break;
        if (result == 1)
            done = kCreated;
        else
            state = 3;
        break;
    }
    default:
        // A failed load or create: the start-up goes no further.
        break;
    }
}

// Runs on the worker thread. It loads into a private heap entry and touches the player table only
// when the load succeeded.
void PlatformStartupSaveTaskBase::LoadThreadObj::run()
{
    PlatformStartupSaveTaskBase* task = task_;
    uint8_t expected = 0;
    userDataLoaded.compare_exchange_strong(expected, 1);

    // A damaged section is reset to its defaults by the load (and reported); only a file that
    // is missing or not this player's leaves the data to be created afresh.
    std::unique_ptr<PlayerTableEntry> loaded(new PlayerTableEntry{});
    PlayerSaveFile::LoadReport report;
    const bool found = PlayerSaveFile::load(task->userName, loaded.get(), &report);
    if (found) {
        // The player is added first and the sections are then copied into entry 0. This relies on
        // the table being empty beforehand, which systemStartupInit sees to.
        playerTableAdd(task->user, task->userName);
        PlayerTableEntry& entry = playerTable.entries[0];
        entry.game = loaded->game;
        entry.net = loaded->net;
        entry.system = loaded->system;
    }
    // One answer is given to all sections. Relaxed order is enough, since the release store below
    // publishes them.
    for (std::atomic<int32_t>& result : task->sectionResults) result.store(found ? 0 : 1, std::memory_order_relaxed);
    task->loadStatus.store(1, std::memory_order_release);
}

void PlatformStartupSaveTaskBase::CreateThreadObj::run()
{
    PlatformStartupSaveTaskBase* task = task_;
    playerSaveCreate(task->user, task->userName);
    // Written last and with release, so a task that sees 1 also sees what playerSaveCreate wrote.
    task->createResult.store(1, std::memory_order_release);
}
