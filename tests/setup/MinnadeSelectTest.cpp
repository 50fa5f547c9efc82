// The multi-player select inside the menu sequence, frame by frame: which dialog each count
// of signed-in players and style gets, with which ranges, and what is written; sign-ins and
// sign-outs; back and cancel; a linked guest following scripted host events; the watchdog.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphic/Fade.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "match/InGameScene.h"
#include "online/MatchSettings.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "online/NetworkManager.h"
#include "runtime/PlayerTable.h"
#include "runtime/PresenceStatus.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/shell/SystemInit.h"
#include "runtime/UserIdTable.h"
#include "online/MinnadeLinkUserData.h"
#include "setup/MinnadeSelectTask.h"
#include "setup/ModeSelectDialog.h"
#include "setup/PersonComDialog.h"
#include "setup/RuleResetRequest.h"
#include "support/MenuHarness.h"
#include "support/WrittenText.h"

namespace minnade_select_test {
namespace {

constexpr uint32_t kDecide = 0x1, kBack = 0x2, kRight = 0x10, kKey3 = 0x800;
constexpr int32_t kSeNotice = 76;

UserInfo user(uint64_t id, const char16_t* name)
{
    UserInfo info;
    info.userId = id;
    for (int i = 0; name[i] && i < UserInfo::kNameUnits - 1; ++i) info.name[i] = name[i];
    return info;
}

// The host side of a link as a linked guest sees it: scripted packets from player 0.
class GuestLink : public MinnadeLinkUserData {
public:
    uint8_t* outgoing() override { return out; }
    bool received(int32_t player, uint8_t* dst, size_t length) const override
    {
        if (player != 0 || !fresh || length > sizeof packet) return false;
        std::memcpy(dst, packet, length);
        fresh = false;  // one packet per exchange
        return true;
    }
    bool exchangePending() const override { return false; }
    bool peersBeginWith(uint8_t first) const override { return peerStage == first; }
    void clearOutgoing() override { std::memset(out, 0, sizeof out); }
    bool isLinkedGuest() const override { return true; }

    void send(int32_t cursor, uint16_t buttons)
    {
        const MinnadeSelectRelay::Event e = MinnadeSelectRelay::makeEvent(cursor, buttons);
        std::memset(packet, 0, sizeof packet);
        std::memcpy(packet, e.bytes, 8);
        fresh = true;
    }

    uint8_t out[kOutgoingBytes] = {};
    uint8_t packet[16] = {};
    mutable bool fresh = false;
    uint8_t peerStage = 3;
};

class MinnadeSelectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menuResumeState = MenuResumeState{};
        std::memset(&matchSettings, 0, sizeof matchSettings);
        std::memset(&matchRoster, 0, sizeof matchRoster);
        std::memset(&playerTable, 0, sizeof playerTable);
        ruleResetRequest = 0;
        presenceStatus.setKind(0);
        Nubi::Main::matchReturnSceneId = SceneId::None;
        currentSceneId = SceneId::MainMenu;
        countBefore = signOutScreenCount;
        mainMenuStartCursorRequest = 0;
        systemTextLoad();  // the join notice's format
    }
    void TearDown() override
    {
        systemTextFree();
        networkManager = nullptr;
        minnadeLinkUserData = nullptr;
        fadeLevel = 0.0f;
    }

    // The sequence at screen 3 with `signedIn` players signed in.
    void start(int signedIn)
    {
        fadeLevel = -16.0f;
        seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMultiSelect);
        h.adopt(seq);
        screen = dynamic_cast<MinnadeSelectTask*>(seq->currentScreen());
        ASSERT_NE(screen, nullptr);
        static const char16_t* const names[] = {u"Ann", u"Bo", u"Cy", u"Di", u"Ed"};
        for (int i = 0; i < signedIn; ++i) {
            const UserInfo info = user(100 + i, names[i]);
            screen->onUserEvent(kUserEventGotSlot, &info);
        }
        ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateInput && screen->openingDone; }, 120));
    }
    void press(uint32_t bits)
    {
        h.hold(0, bits);
        h.pulse(0, bits);
        h.frame();
        h.release(0, bits);
        h.frame();
    }
    // Decide on a rule panel and wait for the style dialog to take input.
    void openStyle()
    {
        press(kDecide);
        ASSERT_TRUE(h.runUntil([&] { return screen->styleDialog->state == ModeSelectDialog::kStateActive; }, 120));
    }
    // The style, then OK on the person-or-computer question: the setup is done and the
    // screen heads for character select.
    void chooseToPlayTogether()
    {
        openStyle();
        press(kDecide);
        ASSERT_TRUE(h.runUntil([&] { return screen->personComOpen && screen->personCom->state == PersonComDialog::kStateActive; }, 120));
        press(kDecide);  // to OK
        press(kDecide);  // OK
    }
    int count(int32_t id) const
    {
        int n = 0;
        for (int32_t s : h.sounds) n += s == id;
        return n;
    }

    MenuHarness h{5, 1};
    MainMenuSeq* seq = nullptr;
    MinnadeSelectTask* screen = nullptr;
    int32_t countBefore = 0;
};

struct SetupCase {
    int signedIn;
    int style;            // 0 versus, 1 tournament
    bool dialog;          // the person-or-computer dialog opens
    int playersMin, playersMax;
    int computersMin, computersMax;  // after the change callback at open
    uint8_t computersEnabled;
    int players, computers;  // written with the first values
};

// Ranges as the game's rules give them: versus from the signed-in count to 4 with the rest
// computer players; a tournament from max(N, 3) to 8 with 0 to (players - N) computer
// players, or all but one for a single player.
const SetupCase kSetupCases[] = {
    {1, 0, true, 1, 4, 0, 0, 0, 1, 0},
    {2, 0, true, 2, 4, 0, 0, 0, 2, 0},
    {3, 0, true, 3, 4, 0, 0, 0, 3, 0},
    {4, 0, false, 0, 0, 0, 0, 0, 4, 0},
    {1, 1, true, 3, 8, 2, 2, 1, 3, 2},
    {2, 1, true, 3, 8, 0, 1, 1, 3, 0},
    {3, 1, true, 3, 8, 0, 0, 1, 3, 0},
    {4, 1, true, 4, 8, 0, 0, 1, 4, 0},
};

class MinnadeSelectTableTest : public MinnadeSelectTest, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(MinnadeSelectTableTest, MinnadeCountAndStyleGiveTheirDialogRangesAndSettings)
{
    {
        const SetupCase& c = GetParam();
        SCOPED_TRACE("signed in " + std::to_string(c.signedIn) + ", style " + std::to_string(c.style));
        start(c.signedIn);
        EXPECT_EQ(ruleResetRequest, 1);
        EXPECT_EQ(signOutScreenCount, countBefore + 1);
        openStyle();
        EXPECT_EQ(signOutScreenCount, countBefore) << "the dialogs handle no sign-outs";
        if (c.style == 1) press(kRight);
        press(kDecide);
        ASSERT_TRUE(h.runUntil([&] { return screen->personComOpen || screen->state != OutgameTask::kStateInput; }, 120));
        EXPECT_EQ(screen->personComOpen != 0, c.dialog);
        if (c.dialog) {
            ASSERT_TRUE(h.runUntil([&] { return screen->personCom->state == PersonComDialog::kStateActive; }, 120));
            const PersonComDialog::Selector& p = *screen->personCom->selectors[0];
            const PersonComDialog::Selector& k = *screen->personCom->selectors[1];
            EXPECT_EQ(p.minimum, c.playersMin);
            EXPECT_EQ(p.maximum, c.playersMax);
            EXPECT_EQ(p.value, c.playersMin);
            EXPECT_EQ(k.enabled, c.computersEnabled);
            EXPECT_EQ(k.minimum, c.computersMin);
            EXPECT_EQ(k.maximum, c.computersMax);
            EXPECT_EQ(screen->personCom->helpMode, c.style);
            press(kDecide);  // to OK
            press(kDecide);  // OK
        }
        ASSERT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 400));
        for (const MenuHarness::SceneRequest& r : h.sceneRequests) EXPECT_EQ(r.scene, SceneId::CharacterSelect);
        EXPECT_EQ(Nubi::Main::matchReturnSceneId, SceneId::MainMenu);
        EXPECT_EQ(presenceStatus.kind, 5 + 2 * c.style);  // classic
        EXPECT_EQ(presenceStatus.value1, c.players);
        EXPECT_EQ(matchSettings.rule, 1) << "classic is rule 1";
        if (c.style == 0) {
            EXPECT_EQ(matchSettings.sceneKind, SceneKind::Versus);
            EXPECT_EQ(matchSettings.playerCount, c.players);
            for (int i = 0; i < c.players; ++i)
                EXPECT_EQ(entryComputerNumber(matchSettings.entries[i]) != 0, i >= c.players - c.computers) << i;
        } else {
            EXPECT_EQ(matchSettings.sceneKind, SceneKind::Roster);
            EXPECT_EQ(matchSettings.playerCount, 2);
            EXPECT_EQ(matchRoster.setupCounter, 0);
            EXPECT_EQ(matchRoster.entrantCount, c.players);
            EXPECT_EQ(matchRoster.computerCount, c.computers);
            for (int i = 0; i < MatchRoster::kEntries; ++i)
                EXPECT_EQ(entryComputerNumber(matchRoster.entries[i]), i >= c.players - c.computers ? i : 0) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MinnadeSelectCases, MinnadeSelectTableTest, ::testing::ValuesIn(kSetupCases));

TEST_F(MinnadeSelectTest, MinnadeComputerCountFollowsThePlayerCount)
{
    start(2);
    openStyle();
    press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return screen->personCom->state == PersonComDialog::kStateActive; }, 120));
    press(kRight);
    press(kRight);
    EXPECT_EQ(screen->personCom->selectors[0]->value, 4);
    EXPECT_EQ(screen->personCom->selectors[1]->value, 2) << "players minus the two signed in";
    press(kDecide);
    press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 400));
    EXPECT_EQ(matchSettings.playerCount, 4);
    EXPECT_EQ(entryComputerNumber(matchSettings.entries[1]), 0);
    EXPECT_NE(entryComputerNumber(matchSettings.entries[2]), 0);
    EXPECT_NE(entryComputerNumber(matchSettings.entries[3]), 0);
}

TEST_F(MinnadeSelectTest, MinnadeCancellingEitherDialogReturnsToTheChosenRule)
{
    start(2);
    press(kRight);
    EXPECT_EQ(screen->cursor, 1);
    openStyle();
    press(kBack);
    ASSERT_TRUE(h.runUntil([&] { return !screen->styleOpen; }, 120));
    EXPECT_EQ(screen->cursor, 1);
    EXPECT_EQ(screen->inputLock, 0);
    EXPECT_EQ(signOutScreenCount, countBefore + 1) << "counted again";
    EXPECT_EQ(screen->state, OutgameTask::kStateInput);

    openStyle();
    press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return screen->personCom->state == PersonComDialog::kStateActive; }, 120));
    press(kBack);
    ASSERT_TRUE(h.runUntil([&] { return !screen->personComOpen; }, 120));
    EXPECT_EQ(screen->cursor, 1);
    EXPECT_EQ(screen->state, OutgameTask::kStateInput);
    EXPECT_TRUE(h.sceneRequests.empty());
}

// The user table repeats the sign-in of every present player on each poll: the two players
// who joined get one notice each, and then the rule's message comes back.
TEST_F(MinnadeSelectTest, MinnadeRepeatedSignInsGiveOneNoticeEach)
{
    start(2);
    const UserInfo present[2] = {user(100, u"Ann"), user(101, u"Bo")};
    bool messageBack = false;
    for (int frame = 0; frame < 2 * 120 + 120 && !messageBack; ++frame) {
        for (const UserInfo& p : present) screen->onUserEvent(kUserEventGotSlot, &p);
        h.frame();
        messageBack = screen->notices.count == 0 && screen->noticeCountdown == 0 && screen->messageWindow &&
                      screen->messageWindow->visible && !writtenText(screen->messageWindow).empty();
    }
    EXPECT_TRUE(messageBack) << "the notices ran out and the rule's message shows";
    EXPECT_EQ(count(kSeNotice), 2) << "one notice a player who joined";
    EXPECT_EQ(screen->signedIn, 2u);
}

// The panels open during the fade-in: a decide pressed as soon as the screen shows is taken
// (the rule is chosen and the style dialog opens), not dropped while a panel's loop comes round.
TEST_F(MinnadeSelectTest, MinnadeTakesADecideAsSoonAsThePanelsHaveOpened)
{
    fadeLevel = -16.0f;
    seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMultiSelect);
    h.adopt(seq);
    screen = dynamic_cast<MinnadeSelectTask*>(seq->currentScreen());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateInput; }, 60));
    h.frames(10);
    EXPECT_EQ(screen->openingDone, 1) << "the panels' in animations (14 frames) ended during the fade-in";
    press(kDecide);
    EXPECT_TRUE(h.runUntil([&] { return screen->styleOpen != 0; }, 60)) << "the first decide was dropped";
}

// The hint window takes its text with it when it closes.
TEST_F(MinnadeSelectTest, MinnadeClosedHintLeavesNoTextBehind)
{
    start(2);
    press(kKey3);
    ASSERT_EQ(screen->hintOpen, 1);
    h.frames(20);
    EXPECT_FALSE(writtenText(screen->hintMessage).empty()) << "the hint is typed into its window";
    press(kKey3);
    ASSERT_EQ(screen->hintOpen, 0);
    h.frames(30);
    EXPECT_TRUE(writtenText(screen->hintMessage).empty()) << "the hint's text outlives its window";
}

TEST_F(MinnadeSelectTest, MinnadeFindsEveryAssetItAsksFor)
{
    start(2);
    openStyle();
    press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return screen->personCom->state == PersonComDialog::kStateActive; }, 120));
    for (const char* name : {"window_mode_select", "window_vs", "window_tournament"})
        EXPECT_TRUE(screen->styleDialog->player && screen->styleDialog->player->findLayer(name)) << name;
    EXPECT_TRUE(screen->personCom->selectors[1]->selector);
    EXPECT_TRUE(screen->personCom->selectors[1]->arrow);
    EXPECT_TRUE(screen->personCom->button.layer);
    for (const std::string& miss : h.misses) ADD_FAILURE() << "missing asset: " << miss;
}

TEST_F(MinnadeSelectTest, MinnadeBackReturnsToTheMainMenu)
{
    start(2);
    press(kBack);
    ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateLeave; }, 120));
    ASSERT_GE(seq->depth, 2u);
    EXPECT_EQ(seq->screenStack[seq->depth - 2], MainMenuSeq::kScreenMainMenu);
    EXPECT_EQ(seq->requestedId, MainMenuSeq::kScreenBack) << "back onto the main menu below";
    EXPECT_TRUE(h.sceneRequests.empty());
}

TEST_F(MinnadeSelectTest, MinnadeJoinNoticesAreFourAtMostAndEachSoundsOnce)
{
    start(0);
    for (int i = 0; i < 5; ++i) {
        const UserInfo info = user(200 + i, u"Pat");
        screen->onUserEvent(kUserEventGotSlot, &info);
    }
    EXPECT_EQ(screen->notices.count, 4) << "a fifth join gets no notice";
    EXPECT_EQ(screen->signedIn, 4u) << "but is counted (four panels at most)";
    h.frames(4 * MinnadeSelectTask::kNoticeFrames + 20);
    EXPECT_EQ(count(kSeNotice), 4);
    EXPECT_EQ(screen->notices.count, 0);
}

TEST_F(MinnadeSelectTest, MinnadeNoticeTakesTheNameOnlyAsItsArgument)
{
    start(0);
    const UserInfo tricky = user(31, u"%s%n\x01" u"AB\xF805" u"CDEFGHIJKLMNOP");
    screen->onUserEvent(kUserEventGotSlot, &tricky);
    ASSERT_TRUE(h.runUntil([&] { return screen->noticeCountdown > 0; }, 60));
    EXPECT_EQ(std::u16string(screen->noticeString), u"%s%nABCDEFGHIJK has joined.")
        << "control codes dropped, the name's own '%' kept as text";
    EXPECT_EQ(count(kSeNotice), 1);
    // Signing out while shown drops the notice at once.
    screen->onUserEvent(kUserEventLostSlot, &tricky);
    EXPECT_EQ(screen->noticeCountdown, 0);
    EXPECT_EQ(screen->notices.count, 0);
}

TEST_F(MinnadeSelectTest, MinnadeSignOutWithTheDialogOpenReturnsToTheMainMenu)
{
    start(3);
    openStyle();
    press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return screen->personComOpen != 0; }, 120));
    const UserInfo gone = user(101, u"Bo");
    screen->onUserEvent(kUserEventLostSlot, &gone);
    EXPECT_EQ(screen->signedIn, 2u);
    EXPECT_EQ(screen->state, MinnadeSelectTask::kStateLeavingBack);
    ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateLeave; }, 120));
    EXPECT_EQ(seq->requestedId, MainMenuSeq::kScreenBack);
    EXPECT_TRUE(h.sceneRequests.empty());
}

TEST_F(MinnadeSelectTest, MinnadeEachPlayerCountsOnce)
{
    start(3);
    const UserInfo again = user(101, u"Bo"), stranger = user(999, u"Zed");
    screen->onUserEvent(kUserEventGotSlot, &again);
    EXPECT_EQ(screen->signedIn, 3u) << "a player counted already";
    screen->onUserEvent(kUserEventLostSlot, &stranger);
    EXPECT_EQ(screen->signedIn, 3u) << "a player never counted";
    EXPECT_EQ(screen->state, OutgameTask::kStateInput);
}

TEST_F(MinnadeSelectTest, MinnadeBelowTwoPlayersReturnsToTheMainMenu)
{
    start(2);
    const UserInfo gone = user(100, u"Ann");
    screen->onUserEvent(kUserEventLostSlot, &gone);
    EXPECT_EQ(screen->state, MinnadeSelectTask::kStateLeavingBack);
}

// A sign-out that sends the screen back asks the main menu to start on the cursor the
// screen left for it; one that leaves two players and no dialog keeps the screen.
struct SignOutCase {
    const char* what;
    int signedIn;
    bool dialog;
    bool leaves;
};

class MinnadeSignOutTest : public MinnadeSelectTest, public ::testing::WithParamInterface<SignOutCase> {};

TEST_P(MinnadeSignOutTest, MinnadeSignOutThatLeavesAsksTheMainMenuForItsCursor)
{
    const SignOutCase& c = GetParam();
    start(c.signedIn);
    if (c.dialog) {
        openStyle();
        press(kDecide);
        ASSERT_TRUE(h.runUntil([&] { return screen->personComOpen != 0; }, 120));
    }
    const UserInfo gone = user(101, u"Bo");
    screen->onUserEvent(kUserEventLostSlot, &gone);
    EXPECT_EQ(screen->state == MinnadeSelectTask::kStateLeavingBack, c.leaves);
    EXPECT_EQ(mainMenuStartCursorRequest, c.leaves ? 1 : 0);
    if (c.leaves) {
        EXPECT_EQ(menuResumeState.pending, 1);
        EXPECT_EQ(menuResumeState.cursor, 1) << "the multi-player panel";
    }
}

const SignOutCase kSignOutCases[] = {
    {"OnePlayerLeft", 2, false, true},
    {"TwoPlayersLeft", 3, false, false},
    {"TheDialogWasOpen", 3, true, true},
};

INSTANTIATE_TEST_SUITE_P(MinnadeSignOuts, MinnadeSignOutTest, ::testing::ValuesIn(kSignOutCases),
                         [](const ::testing::TestParamInfo<SignOutCase>& info) { return std::string(info.param.what); });

// Once the setup is finished and the screen plays its leave animations, a sign-out that
// leaves one player still turns the screen back instead of seating a computer.
TEST_F(MinnadeSelectTest, MinnadeSignOutAfterTheSetupStillTurnsBack)
{
    start(2);
    ASSERT_NO_FATAL_FAILURE(chooseToPlayTogether());
    ASSERT_TRUE(h.runUntil([&] { return screen->state == MinnadeSelectTask::kStateFinished; }, 120));
    const UserInfo gone = user(101, u"Bo");
    screen->onUserEvent(kUserEventLostSlot, &gone);
    EXPECT_EQ(screen->state, MinnadeSelectTask::kStateLeavingBack);
    EXPECT_EQ(mainMenuStartCursorRequest, 1);
    h.frames(120);
    for (const MenuHarness::SceneRequest& r : h.sceneRequests) EXPECT_NE(r.scene, SceneId::CharacterSelect);
}

// The fade towards character select is no point of no return either: a sign-out that leaves
// one player during it drops the scene change, the screen goes back to the main menu as from
// the rule panels, and the screen comes out of the dark again. Cases: the fade's first frames,
// its middle, and the frame it has ended (the change is made the next frame).
struct FadeSignOutCase {
    const char* what;
    float fadeReached;  // the sign-out comes once the fade is at or below this level
};

class MinnadeFadeSignOutTest : public MinnadeSelectTest, public ::testing::WithParamInterface<FadeSignOutCase> {};

TEST_P(MinnadeFadeSignOutTest, MinnadeSignOutDuringTheFadeToCharacterSelectTurnsBack)
{
    start(2);
    ASSERT_NO_FATAL_FAILURE(chooseToPlayTogether());
    const float reached = GetParam().fadeReached;
    ASSERT_TRUE(h.runUntil([&] { return screen->leavesForScene && fadeLevel <= reached; }, 240));
    ASSERT_NE(screen->state, MinnadeSelectTask::kStateFinished) << "past the leave animations";
    for (const MenuHarness::SceneRequest& r : h.sceneRequests) ASSERT_NE(r.scene, SceneId::CharacterSelect);

    const UserInfo gone = user(101, u"Bo");
    screen->onUserEvent(kUserEventLostSlot, &gone);
    EXPECT_EQ(screen->state, MinnadeSelectTask::kStateLeavingBack);
    EXPECT_EQ(mainMenuStartCursorRequest, 1);
    EXPECT_EQ(menuResumeState.cursor, 1) << "the multi-player panel";
    const float dark = fadeLevel;
    h.frame();
    EXPECT_GT(fadeLevel, dark) << "the panels go out in the light, not in the fade's dark";
    // A change to character select would kill the sequence: look no further then.
    auto toCharacterSelect = [&] {
        for (const MenuHarness::SceneRequest& r : h.sceneRequests)
            if (r.scene == SceneId::CharacterSelect) return true;
        return false;
    };
    ASSERT_TRUE(h.runUntil([&] { return toCharacterSelect() || seq->topId() == MainMenuSeq::kScreenMainMenu; }, 120));
    ASSERT_FALSE(toCharacterSelect());
    h.frames(20);
    EXPECT_EQ(fadeLevel, 0.0f) << "not left in the dark";
}

const FadeSignOutCase kFadeSignOutCases[] = {
    {"FadeStarted", -1.0f},
    {"FadeHalfway", -8.0f},
    {"FadeEnded", -16.0f},
};

INSTANTIATE_TEST_SUITE_P(MinnadeFadeSignOuts, MinnadeFadeSignOutTest, ::testing::ValuesIn(kFadeSignOutCases),
                         [](const ::testing::TestParamInfo<FadeSignOutCase>& info) { return std::string(info.param.what); });

// A sign-out that keeps the screen leaves the rule's message as it stands: it is not typed
// out again. One whose notice was showing brings the message back in its place.
TEST_F(MinnadeSelectTest, MinnadeSignOutKeepsTheRulesMessage)
{
    start(3);
    ASSERT_TRUE(h.runUntil([&] { return screen->notices.count == 0 && !screen->messageDirty; },
                           4 * MinnadeSelectTask::kNoticeFrames));
    size_t puts = h.texts.size();
    const UserInfo gone = user(102, u"Cy");
    screen->onUserEvent(kUserEventLostSlot, &gone);
    h.frames(10);
    EXPECT_EQ(screen->state, OutgameTask::kStateInput);
    EXPECT_EQ(h.texts.size(), puts) << "the message was put again";
    EXPECT_TRUE(screen->messageWindow && screen->messageWindow->visible);

    const UserInfo joined = user(400, u"Gus");
    screen->onUserEvent(kUserEventGotSlot, &joined);
    ASSERT_TRUE(h.runUntil([&] { return screen->noticeCountdown > 0; }, 60));
    EXPECT_FALSE(screen->messageWindow->visible) << "the notice takes the window";
    puts = h.texts.size();
    screen->onUserEvent(kUserEventLostSlot, &joined);
    ASSERT_TRUE(h.runUntil([&] { return !screen->messageDirty; }, 60));
    EXPECT_GT(h.texts.size(), puts) << "the message comes back";
    EXPECT_TRUE(screen->messageWindow->visible);
}

// The user service repeats a join on every poll. A player who joins while the
// person-or-computer dialog is open is not counted, so the repeats reach the screen: the
// player still gets one notice, shown once the dialog is gone.
TEST_F(MinnadeSelectTest, MinnadeJoinDuringTheDialogGivesOneNotice)
{
    start(2);
    ASSERT_TRUE(h.runUntil([&] { return screen->notices.count == 0; }, 3 * MinnadeSelectTask::kNoticeFrames));
    const size_t before = h.sounds.size();
    openStyle();
    press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return screen->personCom->state == PersonComDialog::kStateActive; }, 120));
    const UserInfo joined = user(300, u"Flo");
    for (int poll = 0; poll < 5; ++poll) {
        screen->onUserEvent(kUserEventGotSlot, &joined);
        h.frame();
    }
    EXPECT_EQ(screen->notices.count, 1);
    EXPECT_EQ(h.soundCount(kSeNotice, before), 0) << "no notice while the dialog is open";
    press(kBack);
    ASSERT_TRUE(h.runUntil([&] { return !screen->personComOpen; }, 120));
    for (int frame = 0; frame < 3 * MinnadeSelectTask::kNoticeFrames; ++frame) {
        screen->onUserEvent(kUserEventGotSlot, &joined);
        h.frame();
    }
    EXPECT_EQ(h.soundCount(kSeNotice, before), 1);
    EXPECT_EQ(screen->notices.count, 0);
    EXPECT_EQ(screen->signedIn, 3u) << "counted once the dialog is gone";
}

TEST_F(MinnadeSelectTest, MinnadeDestructionLowersTheSignOutCountOnce)
{
    start(2);
    openStyle();  // lowered already while the dialogs are up
    TaskBase::kill(seq);
    h.frame();
    EXPECT_EQ(signOutScreenCount, countBefore);
}

// --- A linked guest ------------------------------------------------------------------------

class MinnadeSelectGuestTest : public MinnadeSelectTest {
protected:
    void SetUp() override
    {
        MinnadeSelectTest::SetUp();
        manager.phase = NetworkManager::kPhaseRunning;
        manager.connectionOpen = 1;
        networkManager = &manager;
        minnadeLinkUserData = &link;
    }
    NetworkManager manager;
    GuestLink link;
};

TEST_F(MinnadeSelectGuestTest, MinnadeGuestFollowsTheHostsCursorHintAndBack)
{
    start(2);
    h.hold(0, kRight);  // the guest's own buttons do nothing
    h.pulse(0, kRight);
    h.frame();
    h.release(0, kRight);
    EXPECT_EQ(screen->cursor, 0);

    link.send(1, 0);
    h.frame();
    EXPECT_EQ(screen->cursor, 1);
    h.frames(3);  // no event: the cursor stays
    EXPECT_EQ(screen->cursor, 1);

    // Events carry the host's cursor after its step: the hint key on panel 1 put it on the
    // hint window (2), closing the hint put it back on the panel.
    link.send(2, MinnadeSelectRelay::kButtonKey3);
    h.frames(3);
    EXPECT_EQ(screen->cursor, MinnadeSelectTask::kItemHint);
    EXPECT_EQ(screen->hintOpen, 1);
    EXPECT_EQ(screen->rememberedRule, 1);

    link.send(1, MinnadeSelectRelay::kButtonKey3);
    h.frames(3);
    EXPECT_EQ(screen->hintOpen, 0);
    EXPECT_EQ(screen->cursor, 1);

    // Hostile events change nothing.
    const uint8_t hostile[][8] = {{0x05, 0x01, 0x02, 0, 0, 0, 0, 0}, {0x02, 200, 0x02, 0, 0, 0, 0, 0},
                                  {0x02, 0x01, 0x06, 0, 0, 0, 0, 0}};
    for (const auto& bytes : hostile) {
        std::memset(link.packet, 0, sizeof link.packet);
        std::memcpy(link.packet, bytes, 8);
        link.fresh = true;
        h.frames(2);
        EXPECT_EQ(screen->cursor, 1);
        EXPECT_EQ(screen->state, OutgameTask::kStateInput);
    }

    link.send(1, MinnadeSelectRelay::kButtonBack);
    ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateLeave; }, 120));

    // The outgoing user data is cleared when the screen goes.
    std::memset(link.out, 0x5A, sizeof link.out);
    TaskBase::kill(seq);
    h.frame();
    for (uint8_t b : link.out) ASSERT_EQ(b, 0);
}

TEST_F(MinnadeSelectGuestTest, MinnadeGuestTakesTheHostsEventsWhileItFadesIn)
{
    fadeLevel = -16.0f;
    seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMultiSelect);
    h.adopt(seq);
    screen = dynamic_cast<MinnadeSelectTask*>(seq->currentScreen());
    ASSERT_NE(screen, nullptr);
    h.frame();
    ASSERT_EQ(screen->state, OutgameTask::kStateFadeInThenInput);
    // Three copies of the host's cursor on panel 1: the guest's queue empties as the host's
    // events arrive, also before its own input step would run.
    link.send(1, 0);
    link.packet[0] |= 0x20;
    h.frame();
    EXPECT_EQ(screen->cursor, 1);
    EXPECT_EQ(screen->relay.count, 0) << "the equal copies go with one pop";
    EXPECT_EQ(screen->state, OutgameTask::kStateFadeInThenInput) << "the fade still runs";
    ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateInput; }, 120));
}

TEST_F(MinnadeSelectGuestTest, MinnadeStartGateHoldsAndTheWatchdogAbortsAt601)
{
    link.peerStage = 0;
    fadeLevel = -16.0f;
    seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMultiSelect);
    h.adopt(seq);
    screen = dynamic_cast<MinnadeSelectTask*>(seq->currentScreen());
    ASSERT_NE(screen, nullptr);
    h.frames(600);
    EXPECT_EQ(manager.abortCalls, 0u);
    EXPECT_EQ(screen->state, OutgameTask::kStateFadeInThenInput) << "the gate holds the fade";
    h.frame();
    EXPECT_EQ(manager.abortCalls, 1u);
    link.peerStage = 3;
    ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateInput; }, 60));
}

} // namespace
} // namespace minnade_select_test
