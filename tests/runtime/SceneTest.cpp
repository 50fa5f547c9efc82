/*
 * Drives the scene switcher through its global state and checks which scene runs, frame by frame,
 * along with the scene table and the history stack. The fixture starts the switcher on the Notice
 * scene, and frame() then advances the switcher, the task pass and the deletion of dead tasks in
 * that order. A request kills the running scene's task and enters Leaving; the following steps
 * pass Switch, SetMemoryGroup and Create before Running. The current and previous ids change only
 * on the step out of Switch, so until then they still describe the old scene. The switcher, the
 * current task and the history are globals shared by the tests, which is why the fixture sets up
 * and clears the task system around each one.
 */
#include "cabinet/clGameOver.h"
#include "cabinet/clNetVsTransit.h"
#include "cabinet/clVyn3Entry.h"
#include "cabinet/clVyn3TestMode.h"
#include "lobby/InternetMenuTask.h"
#include "match/InGameScene.h"
#include "menu/ErrorInet.h"
#include "menu/MainMenuSeq.h"
#include "presentation/cNubi8P.h"
#include "runtime/Memory.h"
#include "runtime/Scene.h"
#include "runtime/shell/SceneTable.h"
#include "runtime/TaskBase.h"
#include "setup/CharacterSelect.h"
#include "setup/PreGameSettingTask.h"
#include "solo/AdventureStaffRoll.h"
#include "solo/AutoSaveCheck.h"
#include "solo/DemoPlay.h"
#include "solo/TitleTask.h"
#include "solo/TournamentTask.h"
#include "solo/clAttention.h"
#include "solo/clLogo.h"
#include "solo/cNubiToko.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace scene_test {

namespace {

// A task inside a scene that can act during its update and reports its deletion.
class SceneChild : public TaskBase {
public:
    // A null flag is allowed for a child whose deletion is of no interest. Otherwise the flag must
    // outlive the task, because the destructor writes through it.
    SceneChild(int group, TaskBase* parent, bool* deletedFlag) : TaskBase(group, parent), deleted(deletedFlag) {}
    ~SceneChild() override
    {
        if (deleted) *deleted = true;
    }
    void update() override
    {
        // A child without an action leaves onUpdate empty, and calling an empty std::function
        // would throw.
        if (onUpdate) onUpdate();
    }

    bool* deleted;
    std::function<void()> onUpdate;
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        taskSystemInit();
        // The first scene is only requested here; its task does not exist until frames have run. A
        // fatal failure in SetUp makes gtest skip the test body.
        ASSERT_TRUE(sceneSwitchStart(SceneId::Notice));
    }
    void TearDown() override
    {
        // These globals outlive the test, so the switcher is turned off and the pointer dropped
        // before the tasks it could refer to go away.
        sceneSwitchEnabled = false;
        currentSceneTask = nullptr;
        taskSystemTerm();
    }

    // One frame in the frame loop's order: switcher, task pass, dead deletion.
    static void frame()
    {
        // Because the switcher steps first, a request made before frame() is handled in that same
        // frame, while one made by a task during the pass waits for the next frame.
        sceneSwitchStep();
        taskManagerUpdate();
        taskDeleteDead();
    }
    // Frames until the current scene runs (at most ten).
    static void runUntilRunning()
    {
        // Returns at once if a scene is already running, so a test must make its request first. A
        // start takes two frames and a change four. The demo needs eight, four to create it and
        // four more for the match it requests, which still fits in ten.
        for (int i = 0; i < 10 && sceneSwitchState != kSceneSwitchRunning; ++i) frame();
        ASSERT_EQ(sceneSwitchState, kSceneSwitchRunning);
    }
    // The scene id the running scene's root task was made for (-1: none).
    static int32_t runningSceneId()
    {
        // No root task exists while a switch is under way, which gives -1. The 8-player and menu
        // scenes use one root class for several ids, so for them the answer is currentSceneId
        // after a plausibility check, not something read from the task. The -2 marks an 8-player
        // root under a foreign id and matches no expected value.
        if (!TaskBase::isValid(currentSceneTask)) return -1;
        // The match scenes are real scenes: the 8-player one stands for any of its four ids,
        // the endless one and the 2-player one for theirs.
        if (currentSceneTask == Nubi::Main::inGameScene && dynamic_cast<Nubi::P8P::cNubi8P*>(currentSceneTask))
            return currentSceneId >= SceneId::Match8P && currentSceneId <= SceneId::Match8PLast ? currentSceneId : -2;
        // Must come after the 8-player check: any match root that is not a cNubiToko counts as the
        // 2-player scene here.
        if (currentSceneTask == Nubi::Main::inGameScene)
            return dynamic_cast<Nubi::P2P::cNubiToko*>(currentSceneTask) ? SceneId::Endless : SceneId::Match2P;
        if (dynamic_cast<CharacterSelect*>(currentSceneTask)) return SceneId::CharacterSelect;
        if (dynamic_cast<PreGameSettingTask*>(currentSceneTask)) return SceneId::PreGameSettings;
        if (dynamic_cast<clVyn3TestMode*>(currentSceneTask)) return SceneId::TestMode;
        if (dynamic_cast<clVyn3Entry*>(currentSceneTask)) return SceneId::CabinetEntry;
        if (dynamic_cast<clGameOver*>(currentSceneTask)) return SceneId::GameOver;
        if (dynamic_cast<clNetVsTransit*>(currentSceneTask)) return SceneId::NetVsTransit;
        // So are the attract scenes, known by their root tasks.
        if (dynamic_cast<clLogo*>(currentSceneTask)) return SceneId::Logo;
        if (dynamic_cast<clAttention*>(currentSceneTask)) return SceneId::Notice;
        if (dynamic_cast<AutoSaveCheck*>(currentSceneTask)) return SceneId::AutoSaveCheck;
        if (dynamic_cast<TitleTask*>(currentSceneTask)) return SceneId::Title;
        if (dynamic_cast<DemoPlay*>(currentSceneTask)) return SceneId::DemoPlay;
        if (dynamic_cast<Adventure::StaffRoll::AdventureStaffRoll*>(currentSceneTask)) return SceneId::StaffRoll;
        // The menu scenes share the sequencer, which starts at the screen of its scene.
        if (auto* seq = dynamic_cast<MainMenuSeq*>(currentSceneTask))
            return MainMenuSeq::startIdOfScene(currentSceneId) >= 0 && mainMenuSeq == seq ? currentSceneId : -1;
        if (dynamic_cast<ErrorInet*>(currentSceneTask)) return SceneId::NetworkError;
        if (dynamic_cast<InternetMenuTask*>(currentSceneTask)) return SceneId::OnlineTop;
        if (dynamic_cast<TournamentTask*>(currentSceneTask)) return SceneId::Tournament;
        return -1;
    }

    // The switcher's globals as they should be at the end of one frame.
    struct FrameState {
        SceneSwitchState state;
        int32_t current;
        int32_t previous;
        int32_t runningScene;  // -1: no scene task
    };
    // Runs one frame per row and compares afterwards, so the first row describes the end of the
    // next frame, not the state at the call. The trace label "+0" belongs to that first frame.
    static void expectFrames(const std::vector<FrameState>& frames)
    {
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE("frame +" + std::to_string(i));
            frame();
            EXPECT_EQ(sceneSwitchState, frames[i].state);
            EXPECT_EQ(currentSceneId, frames[i].current);
            EXPECT_EQ(previousSceneId, frames[i].previous);
            EXPECT_EQ(runningSceneId(), frames[i].runningScene);
        }
    }
};

TEST_F(SceneTest, StartUpCreatesTheFirstSceneTwoFramesLater)
{
    EXPECT_TRUE(sceneSwitchEnabled);
    EXPECT_EQ(nextSceneId, SceneId::Notice);
    EXPECT_EQ(sceneHistory.top, 0);
    // Starting fills the whole history with the first id, not just the entry at the top.
    for (int32_t id : sceneHistory.ids) EXPECT_EQ(id, SceneId::Notice);
    // A value that differs from the scene's group, so the 2 checked below must have been set by
    // the switcher.
    memSetGroup(0);
    expectFrames({
        {kSceneSwitchCreate, SceneId::Notice, kSceneNone, -1},
        {kSceneSwitchRunning, SceneId::Notice, kSceneNone, SceneId::Notice},
        {kSceneSwitchRunning, SceneId::Notice, kSceneNone, SceneId::Notice},
    });
    EXPECT_EQ(memGetGroup(), 2u);
    EXPECT_EQ(currentSceneTask->backLink, nullptr);
}

// With the switcher enabled, this one frame would have moved the state on to Create.
TEST_F(SceneTest, DisabledSwitcherDoesNotStep)
{
    sceneSwitchEnabled = false;
    frame();
    EXPECT_EQ(sceneSwitchState, kSceneSwitchSetMemoryGroup);
    EXPECT_EQ(currentSceneTask, nullptr);
}

TEST_F(SceneTest, RequestFromATaskCreatesTheNewSceneFourFramesLater)
{
    runUntilRunning();
    TaskBase* oldScene = currentSceneTask;
    bool requesterDeleted = false;
    bool laterDeleted = false;
    // The groups 5 and 9 lie on either side of the moment of the request: the pass has already
    // reached group 5 when the scene is killed, but not yet group 9.
    auto* requester = new SceneChild(5, oldScene, &requesterDeleted);
    new SceneChild(9, oldScene, &laterDeleted);
    requester->onUpdate = [] { sceneChangeRequest(SceneId::CharacterSelect); };
    memSetGroup(0);

    // Frame N: the request kills the scene. Its tasks in groups after the requester's are
    // removed by this pass and deleted at the end of the frame; the others a frame later.
    frame();
    EXPECT_EQ(sceneSwitchState, kSceneSwitchLeaving);
    EXPECT_EQ(nextSceneId, SceneId::CharacterSelect);
    EXPECT_EQ(currentSceneTask, nullptr);
    EXPECT_TRUE(laterDeleted);
    EXPECT_FALSE(requesterDeleted);
    // The request itself leaves the memory group alone; it changes only once the switcher gets to
    // the new scene.
    EXPECT_EQ(memGetGroup(), 0u);

    expectFrames({
        {kSceneSwitchSwitch, SceneId::Notice, kSceneNone, -1}, // N+1
        {kSceneSwitchSetMemoryGroup, SceneId::CharacterSelect, SceneId::Notice, -1}, // N+2
        {kSceneSwitchCreate, SceneId::CharacterSelect, SceneId::Notice, -1}, // N+3
        {kSceneSwitchRunning, SceneId::CharacterSelect, SceneId::Notice, SceneId::CharacterSelect}, // N+4
    });
    // The requester was still inside its own update when it was killed, so its deletion had to
    // wait for a later frame.
    EXPECT_TRUE(requesterDeleted);
    EXPECT_EQ(memGetGroup(), 8u);
}

// Here the first frame's step already finds the Leaving state, so the scene runs at the end of the
// fourth frame. A request from a task needs the frame it is made in plus four more.
TEST_F(SceneTest, RequestBeforeTheSwitcherStepRunsOneFrameEarlier)
{
    runUntilRunning();
    sceneChangeRequest(SceneId::Title);
    expectFrames({
        {kSceneSwitchSwitch, SceneId::Notice, kSceneNone, -1},
        {kSceneSwitchSetMemoryGroup, SceneId::Title, SceneId::Notice, -1},
        {kSceneSwitchCreate, SceneId::Title, SceneId::Notice, -1},
        {kSceneSwitchRunning, SceneId::Title, SceneId::Notice, SceneId::Title},
    });
}

TEST_F(SceneTest, RequestingTheCurrentSceneRestartsIt)
{
    runUntilRunning();
    TaskBase* oldScene = currentSceneTask;
    sceneChangeRequest(SceneId::Notice);
    // The killed task is only marked, not yet freed, so its flags can still be read here. After
    // the next frame the pointer must not be used.
    EXPECT_TRUE(oldScene->flags & TaskBase::kFlagKilled);
    EXPECT_EQ(currentSceneTask, nullptr);
    expectFrames({
        {kSceneSwitchSwitch, SceneId::Notice, kSceneNone, -1},
        {kSceneSwitchSetMemoryGroup, SceneId::Notice, SceneId::Notice, -1},
        {kSceneSwitchCreate, SceneId::Notice, SceneId::Notice, -1},
        {kSceneSwitchRunning, SceneId::Notice, SceneId::Notice, SceneId::Notice},
    });
    EXPECT_TRUE(TaskBase::isValid(currentSceneTask));
}

// Covers requests that arrive before the ids have changed. DemoPlay never becomes current, so the
// previous id stays Notice up to the end.
TEST_F(SceneTest, SecondRequestRetargetsAndARepeatChangesNothing)
{
    runUntilRunning();
    // Two ids in one frame: the second wins.
    sceneChangeRequest(SceneId::Title);
    sceneChangeRequest(SceneId::DemoPlay);
    EXPECT_EQ(nextSceneId, SceneId::DemoPlay);
    frame();
    ASSERT_EQ(sceneSwitchState, kSceneSwitchSwitch);

    // The same id during the switch: nothing changes.
    sceneChangeRequest(SceneId::DemoPlay);
    EXPECT_EQ(sceneSwitchState, kSceneSwitchSwitch);
    // Another id during the switch starts the leaving state again.
    sceneChangeRequest(SceneId::Endless);
    EXPECT_EQ(sceneSwitchState, kSceneSwitchLeaving);
    EXPECT_EQ(nextSceneId, SceneId::Endless);
    expectFrames({
        {kSceneSwitchSwitch, SceneId::Notice, kSceneNone, -1},
        {kSceneSwitchSetMemoryGroup, SceneId::Endless, SceneId::Notice, -1},
        {kSceneSwitchCreate, SceneId::Endless, SceneId::Notice, -1},
        {kSceneSwitchRunning, SceneId::Endless, SceneId::Notice, SceneId::Endless},
    });
}

// Once the Switch step is done, Title is already the current id though its task has not been made.
// A repeat is then a real restart, and Title ends up as its own previous scene.
TEST_F(SceneTest, RequestAfterTheSwitchStartsOverEvenForTheSameId)
{
    runUntilRunning();
    sceneChangeRequest(SceneId::Title);
    frame();
    frame();  // state 0 with the title current
    ASSERT_EQ(sceneSwitchState, kSceneSwitchSetMemoryGroup);
    sceneChangeRequest(SceneId::Title);
    EXPECT_EQ(sceneSwitchState, kSceneSwitchLeaving);
    expectFrames({
        {kSceneSwitchSwitch, SceneId::Title, SceneId::Notice, -1},
        {kSceneSwitchSetMemoryGroup, SceneId::Title, SceneId::Title, -1},
        {kSceneSwitchCreate, SceneId::Title, SceneId::Title, -1},
        {kSceneSwitchRunning, SceneId::Title, SceneId::Title, SceneId::Title},
    });
}

TEST_F(SceneTest, EveryRowMakesARootTaskForItsId)
{
    for (int32_t id = 0; id < kSceneCount; ++id) {
        SCOPED_TRACE(id);
        // The request takes the switcher out of Running, so the wait below really steps to the new
        // scene instead of returning at once.
        sceneChangeRequest(id);
        runUntilRunning();
        // By the time the wait ends the match has replaced the demo, so the checks on the demo's
        // own id and root task cannot apply.
        if (id == SceneId::DemoPlay) {
            // The demo hands over to the match scene on its first frame.
            EXPECT_EQ(nextSceneId, SceneId::Match2P);
            continue;
        }
        EXPECT_EQ(currentSceneId, id);
        EXPECT_EQ(runningSceneId(), id);
        EXPECT_EQ(currentSceneTask->backLink, nullptr);
    }
}

TEST_F(SceneTest, EightPlayerIdsShareOneFactory)
{
    const SceneFactory eightPlayer = sceneTable[SceneId::Match8P].factory;
    for (int32_t id = SceneId::Match8P + 1; id <= SceneId::Match8PLast; ++id)
        EXPECT_EQ(sceneTable[id].factory, eightPlayer);
    // The rows on both sides have other factories, so the shared run is exactly Match8P to
    // Match8PLast. Both neighbours have to exist in the table.
    EXPECT_NE(sceneTable[SceneId::Match8P - 1].factory, eightPlayer);
    EXPECT_NE(sceneTable[SceneId::Match8PLast + 1].factory, eightPlayer);
}

TEST_F(SceneTest, StaffRollFactoryKillsTheOneStillRunning)
{
    // The factory is called directly, without the switcher, so these tasks are not the current
    // scene and a scene change does not kill them as such.
    TaskBase* first = sceneTable[SceneId::StaffRoll].factory(nullptr);
    EXPECT_EQ(sceneStaffRollTask.get(), first);
    TaskBase* second = sceneTable[SceneId::StaffRoll].factory(nullptr);
    // No frame has run since the kill, so the first task is still in memory and its flags are
    // readable.
    EXPECT_TRUE(first->flags & TaskBase::kFlagKilled);
    EXPECT_FALSE(second->flags & TaskBase::kFlagKilled);
    EXPECT_EQ(sceneStaffRollTask.get(), second);

    // The scene made by the switcher replaces the one still running; a scene change away
    // from the staff roll kills it and empties the handle.
    TaskHandle toSecond;
    // The frames below delete the second task. The handle then yields null, where the raw pointer
    // would dangle.
    toSecond.set(second);
    sceneChangeRequest(SceneId::StaffRoll);
    runUntilRunning();
    EXPECT_EQ(toSecond.get(), nullptr);
    EXPECT_EQ(sceneStaffRollTask.get(), currentSceneTask);
    sceneChangeRequest(SceneId::Title);
    // Checked without running a frame: the handle is empty as soon as the request has killed the
    // task.
    EXPECT_EQ(sceneStaffRollTask.get(), nullptr);
}

TEST_F(SceneTest, HistoryPushDropsWhenFullAndPopWalksBack)
{
    // Fifteen pushes on top of the entry at index 0 fill the history to its last index, 15.
    for (int32_t id = SceneId::AutoSaveCheck; id <= SceneId::MenuClubRoomList; ++id) sceneHistory.push(id);
    EXPECT_EQ(sceneHistory.top, 15);
    sceneHistory.push(SceneId::Match8P);
    EXPECT_EQ(sceneHistory.top, 15);
    EXPECT_EQ(sceneHistory.ids[15], SceneId::MenuClubRoomList);

    // Pop requests the scene stored at the top and then lowers the top, so the first pop returns
    // to the last id pushed, not to the one below it.
    sceneHistory.pop();
    EXPECT_EQ(nextSceneId, SceneId::MenuClubRoomList);
    EXPECT_EQ(sceneHistory.top, 14);

    sceneHistory.top = 0;
    // At the bottom the entry is still requested, but the top stays at 0 and does not go negative.
    sceneHistory.pop();
    EXPECT_EQ(nextSceneId, SceneId::Notice);
    EXPECT_EQ(sceneHistory.top, 0);
}

// Unwinding requests the scene and sets the top just below its lowest entry. MainMenu sits at 1
// and 3, so the top becomes 0, not 2; CharacterSelect at 2 gives 1. Notice at 0 has nothing below
// it and stays at 0, and Match8P is not in the history, so the top remains 4.
TEST_F(SceneTest, UnwindCutsTheHistoryBackToTheFirstMatch)
{
    struct Case {
        int32_t id;
        int16_t top;  // top index after the unwind
    };
    // History Notice, MainMenu, CharacterSelect, MainMenu, Match2P with top 4.
    const Case cases[] = {{SceneId::MainMenu, 0},
                          {SceneId::CharacterSelect, 1},
                          {SceneId::Match2P, 3},
                          {SceneId::Notice, 0},
                          {SceneId::Match8P, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        sceneHistory.reset(SceneId::Notice);
        for (int32_t id : {SceneId::MainMenu, SceneId::CharacterSelect, SceneId::MainMenu, SceneId::Match2P})
            sceneHistory.push(id);
        sceneChangeUnwind(c.id);
        EXPECT_EQ(sceneHistory.top, c.top);
        EXPECT_EQ(nextSceneId, c.id);
        EXPECT_EQ(sceneSwitchState, kSceneSwitchLeaving);
    }
}

TEST_F(SceneTest, UnwindDoesNotLookAboveTheTop)
{
    sceneHistory.push(SceneId::MainMenu);
    sceneHistory.push(SceneId::CharacterSelect);
    sceneHistory.top = 1;  // CharacterSelect lies above the top
    sceneChangeUnwind(SceneId::CharacterSelect);
    EXPECT_EQ(sceneHistory.top, 1);
}

TEST_F(SceneTest, IdsOutsideTheTableAreIgnored)
{
    runUntilRunning();
    TaskBase* scene = currentSceneTask;
    // With the top at 1, both a wrongly accepted push and a wrongly cut history would show.
    sceneHistory.push(SceneId::MainMenu);
    for (int32_t id : {-1, kSceneNone, 30, 1000}) {
        SCOPED_TRACE(id);
        sceneChangeRequest(id);
        sceneChangeUnwind(id);
        sceneHistory.push(id);
        EXPECT_EQ(sceneSwitchState, kSceneSwitchRunning);
        EXPECT_EQ(nextSceneId, SceneId::Notice);
        EXPECT_EQ(currentSceneTask, scene);
        EXPECT_FALSE(scene->flags & TaskBase::kFlagKilled);
        EXPECT_EQ(sceneHistory.top, 1);
        // A refused start reports false and must leave the running scene's id as it was.
        EXPECT_FALSE(sceneSwitchStart(id));
        EXPECT_EQ(currentSceneId, SceneId::Notice);
    }
}

} // namespace

} // namespace scene_test
