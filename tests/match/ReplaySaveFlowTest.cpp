#include "runtime/SceneId.h"
#include "support/VynFolderFixture.h"

#include "match/InGameScene.h"
#include "match/NubiManager.h"
#include "match/ReplayBase.h"
#include "match/ReplayRecord.h"
#include "solo/ReplaySaveDialog.h"
#include "match/MatchSetup.h"
#include "online/ReplayFormat.h"
#include "runtime/ExtSaveDataUtility.h"
#include "platform/SysTime.h"
#include "runtime/Input.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "runtime/TaskBase.h"

#include <cstring>
#include <vector>

namespace replay_save_flow_test {

namespace {

using U = ExtSaveDataUtility;
namespace Replay = Nubi::Replay;
using Dialog = ReplayDlg::ReplaySaveDialog;

// A replay header of a two-player match saved at a date; `random` tells copies apart.
Replay::ReplayHeader makeHeader(uint16_t random, uint8_t kind, uint8_t minute, bool protectedFlag = false)
{
    Replay::ReplayHeader h{};
    h.magic = Replay::kReplayMagic;
    h.version = Replay::kReplayVersion;
    h.sceneKind = SceneKind::Versus;
    h.rule = 1;
    h.playerCount = 2;
    h.gamesPerSet = 2;
    h.gameCount = 1;
    h.randomValue = random;
    h.savedKind = kind;
    h.protection = protectedFlag ? Replay::kHeaderProtected : 0;
    h.year = 26;
    h.month = 12;
    h.day = 12;
    h.hour = 18;
    h.minute = minute;
    h.players[0].name[0] = u'A';
    h.players[1].name[0] = u'B';
    return h;
}

// A save-flow owner with a block of its own; `overflowed` plays a recorder out of room.
class FlowOwner : public Replay::ReplayBase {
public:
    explicit FlowOwner(TaskBase* owner) : ReplayBase(owner), block(Replay::kReplayBytes) {}
    void update() override { stepSaveFlow(); }
    bool hasFailed() const override { return overflowed; }
    void useBlock(const Replay::ReplayHeader& h)
    {
        std::memcpy(block.data(), &h, sizeof h);
        replay = block.data();
        replayBytes = Replay::kReplayBytes;
    }

    std::vector<uint8_t> block;
    bool overflowed = false;
};

class SaveFlow : public VynFolderFixture {
protected:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        utility = U::create();
        ASSERT_NE(utility, nullptr);
        taskSystemInit();
        scene = new TaskBase(1, nullptr);
        dialog = new Dialog(scene);
        flow = new FlowOwner(scene);
    }
    void TearDown() override
    {
        taskSystemTerm();
        U::destroy();
        VynFolderFixture::TearDown();
    }

    // Put a header into a library slot (only the index: what the flow reads).
    void putSaved(int slot, const Replay::ReplayHeader& h)
    {
        utility->writeImage(&h, sizeof h, U::kIndexOffset + U::kHeaderBytes * size_t(slot));
    }
    Replay::ReplayHeader savedAt(int slot) const
    {
        Replay::ReplayHeader h;
        std::memcpy(&h, utility->image + U::kIndexOffset + U::kHeaderBytes * size_t(slot), sizeof h);
        return h;
    }

    void frame()
    {
        utility->update();
        taskManagerUpdate();
        taskDeleteDead();
    }
    // Run frames until the dialog waits for an answer to the message (or the flow ends).
    bool untilDialog(int message, int limit = 400)
    {
        for (int i = 0; i < limit; ++i) {
            if (dialog->state == Dialog::kStateShowing && dialog->message == message) return true;
            if (!flow->busy) return false;
            frame();
        }
        return false;
    }
    bool untilIdle(int limit = 400)
    {
        for (int i = 0; i < limit && flow->busy; ++i) frame();
        for (int i = 0; i < 5000 && utility->busy(); ++i) utility->update();
        return !flow->busy;
    }

    U* utility = nullptr;
    TaskBase* scene = nullptr;
    Dialog* dialog = nullptr;
    FlowOwner* flow = nullptr;
};

TEST_F(SaveFlow, AskedSaveGoesIntoTheFirstFreeSlotAndShowsTheCount)
{
    putSaved(1, makeHeader(900, 0, 5));
    flow->useBlock(makeHeader(1, 0, 30));
    ASSERT_TRUE(flow->beginSaveFlow(true));
    ASSERT_TRUE(untilDialog(2)) << "the save is asked first";
    dialog->answer(Dialog::kResultYes);
    ASSERT_TRUE(untilDialog(6)) << "then the count of kind-A replays";
    EXPECT_EQ(std::u16string(dialog->text), u"02/50");
    EXPECT_EQ(flow->lastStatus, U::kStatusWritten);
    EXPECT_TRUE(flow->done);
    dialog->answer(Dialog::kResultYes);
    ASSERT_TRUE(untilIdle());
    EXPECT_TRUE(Replay::ReplayHeader::isSameReplay(savedAt(2), makeHeader(1, 0, 30)));
}

TEST_F(SaveFlow, DeclinedQuestionsSaveNothing)
{
    struct Row { bool overflowed; int kind; };
    for (const Row row : {Row{false, 2}, Row{true, 1}}) {
        flow->overflowed = row.overflowed;
        flow->useBlock(makeHeader(2, 0, 31));
        ASSERT_TRUE(flow->beginSaveFlow(true));
        ASSERT_TRUE(untilDialog(row.kind)) << row.kind;
        dialog->answer(Dialog::kResultNo);
        ASSERT_TRUE(untilIdle()) << row.kind;
        EXPECT_FALSE(flow->done);
        EXPECT_NE(savedAt(1).magic, Replay::kReplayMagic) << row.kind;
    }
}

TEST_F(SaveFlow, AnOverflowedRecordingIsSavedAfterTheWarning)
{
    flow->overflowed = true;
    flow->useBlock(makeHeader(3, 0, 32));
    ASSERT_TRUE(flow->beginSaveFlow(true));
    ASSERT_TRUE(untilDialog(1));
    dialog->answer(Dialog::kResultYes);
    ASSERT_TRUE(untilDialog(2));
    dialog->answer(Dialog::kResultYes);
    ASSERT_TRUE(untilDialog(6));
    EXPECT_EQ(savedAt(1).randomValue, 3);
}

TEST_F(SaveFlow, AReplayAlreadyInTheLibraryIsReportedNotSavedAgain)
{
    putSaved(7, makeHeader(4, 0, 33));
    flow->useBlock(makeHeader(4, 0, 33));
    ASSERT_TRUE(flow->beginSaveFlow(true));
    ASSERT_TRUE(untilDialog(0));
    EXPECT_EQ(flow->lastStatus, U::kStatusAlreadySaved);
    dialog->answer(Dialog::kResultYes);
    ASSERT_TRUE(untilIdle());
    EXPECT_NE(savedAt(1).magic, Replay::kReplayMagic);
}

TEST_F(SaveFlow, TheFiftyFirstOverwritesTheOldestUnprotectedOfItsKind)
{
    // Fifty kind-A replays; slots 10 and 20 are the oldest, 10 protected. Kind B is older
    // still but of the other kind.
    for (int i = 1; i <= 50; ++i) putSaved(i, makeHeader(uint16_t(100 + i), 0, uint8_t(30 + i % 20), i == 10));
    putSaved(10, makeHeader(110, 0, 1, true));
    putSaved(20, makeHeader(120, 0, 2));
    putSaved(60, makeHeader(160, 1, 0));
    flow->useBlock(makeHeader(5, 0, 59));
    ASSERT_TRUE(flow->beginSaveFlow(true));
    ASSERT_TRUE(untilDialog(3));
    EXPECT_EQ(flow->oldestIndex, 20);
    dialog->answer(Dialog::kResultYes);
    ASSERT_TRUE(untilDialog(6));
    EXPECT_EQ(std::u16string(dialog->text), u"50/50");
    dialog->answer(Dialog::kResultYes);
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(savedAt(20).randomValue, 5) << "the freed slot takes the new replay";
    EXPECT_EQ(savedAt(10).randomValue, 110) << "protected replays stay";
    EXPECT_EQ(savedAt(60).randomValue, 160);
}

TEST_F(SaveFlow, WithEveryOneProtectedSlotZeroIsClearedAndTheSaveStillRuns)
{
    for (int i = 1; i <= 50; ++i) putSaved(i, makeHeader(uint16_t(100 + i), 0, uint8_t(i), true));
    flow->useBlock(makeHeader(6, 0, 59));
    ASSERT_TRUE(flow->beginSaveFlow(true));
    ASSERT_TRUE(untilDialog(3));
    EXPECT_EQ(flow->oldestIndex, 0);
    dialog->answer(Dialog::kResultYes);
    ASSERT_TRUE(untilDialog(6));
    EXPECT_EQ(savedAt(51).randomValue, 6);
    for (int i = 1; i <= 50; ++i) ASSERT_EQ(savedAt(i).randomValue, 100 + i);
}

TEST_F(SaveFlow, AFullLibraryEndsWithTheFailureMessageInsteadOfHanging)
{
    // 100 slots in use, only 30 of this kind: the count allows a save, the library has no room.
    for (int i = 1; i <= 100; ++i) putSaved(i, makeHeader(uint16_t(200 + i), i <= 30 ? 0 : 1, uint8_t(i % 60)));
    flow->useBlock(makeHeader(7, 0, 59));
    ASSERT_TRUE(flow->beginSaveFlow(false));
    ASSERT_TRUE(untilDialog(24));
    EXPECT_EQ(flow->lastStatus, U::kStatusFull);
    dialog->answer(Dialog::kResultYes);
    ASSERT_TRUE(untilIdle());
    EXPECT_TRUE(flow->finished);
    EXPECT_FALSE(flow->done);
}

TEST_F(SaveFlow, NoSaveStartsWithoutABlockOrWhileOneRuns)
{
    EXPECT_FALSE(flow->beginSaveFlow(true));
    EXPECT_FALSE(flow->busy);
    flow->useBlock(makeHeader(8, 0, 40));
    ASSERT_TRUE(flow->beginSaveFlow(true));
    EXPECT_FALSE(flow->beginSaveFlow(true));
}

// The list of saved headers is cleared and marked (its bytes 35 and 36 set to 1) as its read
// is queued; the read then fills it from the library.
TEST_F(SaveFlow, TheHeaderListIsMarkedUntilItsReadFillsIt)
{
    putSaved(0, makeHeader(3, 0, 10));
    flow->useBlock(makeHeader(4, 0, 11));
    ASSERT_TRUE(flow->beginSaveFlow(true));
    ASSERT_NE(flow->headerList, nullptr);
    EXPECT_EQ(flow->headerList[35], 1);
    EXPECT_EQ(flow->headerList[36], 1);
    EXPECT_EQ(flow->headerList[34], 0) << "cleared around the marks";
    EXPECT_EQ(flow->headerList[37], 0);
    for (int i = 0; i < 50 && utility->busy(); ++i) utility->update();
    const Replay::ReplayHeader library = savedAt(0);
    EXPECT_EQ(flow->headerList[35], reinterpret_cast<const uint8_t*>(&library)[35]) << "the read replaced the marks";
    EXPECT_EQ(flow->headerList[36], reinterpret_cast<const uint8_t*>(&library)[36]);
}

TEST_F(SaveFlow, AnOwnerGoneWhileItsHeaderReadWaitsLeavesTheReadSafe)
{
    flow->useBlock(makeHeader(9, 0, 41));
    ASSERT_TRUE(flow->beginSaveFlow(true));
    ASSERT_TRUE(utility->busy());
    delete flow;  // the scene ends before the library got to the read
    flow = nullptr;
    for (int i = 0; i < 50 && utility->busy(); ++i) utility->update();
    EXPECT_FALSE(utility->busy());
    EXPECT_EQ(utility->queueCount, 0);
}

TEST_F(SaveFlow, BulkSavesWaitForRoomInTheQueueAndDifferByTheirRandomValue)
{
    flow->bulk = 1;
    flow->useBlock(makeHeader(1000, 0, 45));
    ASSERT_TRUE(flow->beginSaveFlow(false));
    ASSERT_TRUE(untilIdle(2000));
    int saved = 0;
    for (int i = 1; i <= 100; ++i)
        if (savedAt(i).magic == Replay::kReplayMagic) {
            ++saved;
            EXPECT_EQ(savedAt(i).randomValue, 1000 + i) << i;
        }
    EXPECT_EQ(saved, 20) << "more copies than the queue holds at once, none lost";
    EXPECT_EQ(flow->repeatCounter, 20);
}

// The whole way: a recorded match, the result menu's save item, the question, the library.
class SceneSave : public VynFolderFixture {
protected:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        utility = U::create();
        ASSERT_NE(utility, nullptr);
        taskSystemInit();
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
        sceneHistory.reset(SceneId::Title);
        Nubi::Main::matchReturnSceneId = SceneId::MainMenu;
    }
    void TearDown() override
    {
        taskSystemTerm();
        sysTimeTestClearWallClock();
        Nubi::Main::matchReturnSceneId = SceneId::None;
        U::destroy();
        VynFolderFixture::TearDown();
    }
    void frame()
    {
        // Slot 0 drops its pieces at once; slot 1 lets them fall.
        ::Input::inputPlayerStates[0].held = (frames_ / 20) % 2 ? 0x0080 : 0x0020;
        utility->update();
        taskManagerUpdate();
        taskDeleteDead();
        ++frames_;
    }
    // A recorded match of two local players played to its result menu.
    Nubi::Main::HeadlessScene* sceneAtItsResultMenu()
    {
        matchSetupLocal(1, 2, 0);
        matchSettings.entryScreen = 1;
        randSeed(5);
        auto* scene = new Nubi::Main::HeadlessScene(nullptr);
        for (int i = 0; i < 40000 && !(scene->state == Nubi::Main::SceneState::Menu && scene->menu.open); ++i) frame();
        return scene->menu.open ? scene : nullptr;
    }
    // A button pressed on one input player for a frame.
    void press(int player, uint32_t button)
    {
        ::Input::inputPlayerStates[player].trigger = button;
        utility->update();
        taskManagerUpdate();
        taskDeleteDead();
        ::Input::inputPlayerStates[player].trigger = 0;
    }
    U* utility = nullptr;
    uint32_t frames_ = 0;
};

TEST_F(SceneSave, TheResultMenusSaveItemStoresTheRecordedMatchInTheLibrary)
{
    Nubi::Main::HeadlessScene* scene = sceneAtItsResultMenu();
    ASSERT_NE(scene, nullptr);
    Replay::Record* recorder = Replay::Record::instance();
    ASSERT_TRUE(recorder && recorder->replayData());
    ::Input::inputPlayerStates[0].held = 0;
    scene->menu.chosen = 20;
    frame();
    EXPECT_TRUE(scene->replaySavePending);
    ReplayDlg::ReplaySaveDialog* dialog = ReplayDlg::replaySaveDialog;
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 100 && !(dialog->state == Dialog::kStateShowing && dialog->message == 2); ++i) frame();
    ASSERT_EQ(dialog->message, 2);
    dialog->answer(Dialog::kResultYes);
    for (int i = 0; i < 100 && !(dialog->state == Dialog::kStateShowing && dialog->message == 6); ++i) frame();
    ASSERT_EQ(dialog->message, 6);
    dialog->answer(Dialog::kResultYes);
    for (int i = 0; i < 20 && scene->replaySavePending; ++i) frame();
    EXPECT_FALSE(scene->replaySavePending) << "the result menu is back";
    EXPECT_TRUE(scene->menu.open);
    const auto* saved = reinterpret_cast<const Replay::ReplayHeader*>(utility->image + U::kIndexOffset + U::kHeaderBytes);
    EXPECT_TRUE(Replay::ReplayHeader::isSameReplay(*saved, *reinterpret_cast<const Replay::ReplayHeader*>(recorder->replayData())));
    EXPECT_EQ(0, std::memcmp(utility->image + U::kBodiesOffset + U::kBodyBytes, recorder->replayData() + U::kHeaderBytes,
                             U::kBodyBytes))
        << "the whole block is in slot 1";
}

// The time a saved replay gives is the recorded match, from its first game to the game that
// decides it, less the time its pause menu stood open: the result screens and the save's
// questions that follow the match are not part of it. The wall clock moves only where the test
// moves it, so each stretch of the match has a known length.
TEST_F(SceneSave, TheSavedTimeIsTheMatchLessItsPauseNotWhatFollowsIt)
{
    using Nubi::Main::SceneState;
    const int64_t start = 1797100200;
    sysTimeTestSetWallClock(start, 0);
    matchSetupLocal(1, 2, 0);
    matchSettings.entryScreen = 1;
    randSeed(5);
    auto* scene = new Nubi::Main::HeadlessScene(nullptr);
    for (int i = 0; i < 2000 && scene->state != SceneState::Play; ++i) frame();
    ASSERT_EQ(scene->state, SceneState::Play);

    // 20 s of play, then the pause menu stands open for 141 s.
    sysTimeTestSetWallClock(start + 20, 0);
    scene->pauseRequested = 1;
    for (int i = 0; i < 10 && !(scene->state == SceneState::Menu && scene->menu.open); ++i) frame();
    ASSERT_TRUE(scene->state == SceneState::Menu && scene->menu.open) << "the pause menu is open";
    for (int i = 0; i < 60; ++i) frame();
    sysTimeTestSetWallClock(start + 161, 0);
    scene->menu.chosen = 1;  // continue
    for (int i = 0; i < 10 && scene->state != SceneState::Play; ++i) frame();
    ASSERT_EQ(scene->state, SceneState::Play);

    // 30 s more of play until the match is decided, then 100 s on its result screens.
    sysTimeTestSetWallClock(start + 191, 0);
    for (int i = 0; i < 40000 && !(scene->state == SceneState::Menu && scene->menu.open); ++i) frame();
    ASSERT_TRUE(scene->state == SceneState::Menu && scene->menu.open) << "the result menu is open";
    sysTimeTestSetWallClock(start + 291, 0);

    ::Input::inputPlayerStates[0].held = 0;
    scene->menu.chosen = 20;
    ReplayDlg::ReplaySaveDialog* dialog = ReplayDlg::replaySaveDialog;
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 100 && !(dialog->state == Dialog::kStateShowing && dialog->message == 2); ++i) frame();
    ASSERT_EQ(dialog->message, 2);
    sysTimeTestSetWallClock(start + 306, 0);  // the question stood for 15 s
    dialog->answer(Dialog::kResultYes);
    for (int i = 0; i < 100 && !(dialog->state == Dialog::kStateShowing && dialog->message == 6); ++i) frame();
    ASSERT_EQ(dialog->message, 6) << "saved";

    const auto* saved = reinterpret_cast<const Replay::ReplayHeader*>(utility->image + U::kIndexOffset + U::kHeaderBytes);
    ASSERT_EQ(saved->magic, Replay::kReplayMagic);
    EXPECT_EQ(saved->duration, 20 + 30) << "20 s before the pause and 30 s after it";
}

// In a roster match the save's questions are answered by the lead input slot, the player who
// took the menu: another pad's buttons do not answer for it.
TEST_F(SceneSave, TheSavesQuestionsListenToTheSavingPlayer)
{
    Nubi::Main::HeadlessScene* scene = sceneAtItsResultMenu();
    ASSERT_NE(scene, nullptr);
    ::Input::inputPlayerStates[0].held = 0;
    for (MatchEntry& e : matchSettings.entries) e.inputSlot = 2;
    scene->sceneKind = SceneKind::Roster;
    ::menuInputPlayer = 0;
    scene->menu.chosen = 20;
    ReplayDlg::ReplaySaveDialog* dialog = ReplayDlg::replaySaveDialog;
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 100 && !(dialog->state == Dialog::kStateShowing && dialog->message == 2); ++i) frame();
    ASSERT_EQ(dialog->message, 2);
    ASSERT_EQ(dialog->state, Dialog::kStateShowing);
    press(0, ::Input::kButtonKey0);
    EXPECT_EQ(dialog->state, Dialog::kStateShowing) << "the menu pad is not the saving player";
    press(2, ::Input::kButtonKey0);
    EXPECT_EQ(dialog->state, Dialog::kStatePressed) << "the saving player answers";
}

// A save that cannot start (here the save-data library is gone) says so, and the same result
// menu comes back once the notice is answered, rather than staying without a choice.
TEST_F(SceneSave, ASaveThatCannotStartShowsItsFailureAndTheMenuComesBack)
{
    Nubi::Main::HeadlessScene* scene = sceneAtItsResultMenu();
    ASSERT_NE(scene, nullptr);
    const int kind = scene->menu.kind;
    ::Input::inputPlayerStates[0].held = 0;
    // The save-data library's queue is full: the flow's read cannot be queued.
    while (utility->busy()) utility->update();
    while (utility->queueRequest(U::kVerify, nullptr, 0, false)) {
    }
    scene->menu.chosen = 20;
    ReplayDlg::ReplaySaveDialog* dialog = ReplayDlg::replaySaveDialog;
    ASSERT_NE(dialog, nullptr);
    // Frames without the library's steps, so that its queue stays full.
    for (int i = 0; i < 100 && !(dialog->state == Dialog::kStateShowing && dialog->message == 24); ++i) {
        taskManagerUpdate();
        taskDeleteDead();
    }
    ASSERT_EQ(dialog->message, 24) << "the failure is told";
    EXPECT_TRUE(scene->replaySavePending);
    dialog->answer(Dialog::kResultYes);
    for (int i = 0; i < 40 && scene->replaySavePending; ++i) frame();
    EXPECT_FALSE(scene->replaySavePending);
    EXPECT_TRUE(scene->menu.open) << "the result menu is back";
    EXPECT_EQ(scene->menu.kind, kind);
    EXPECT_EQ(scene->menu.chosen, 0);
}

} // namespace

} // namespace replay_save_flow_test
