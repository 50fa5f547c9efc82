// Character select in a network match, over a scripted stand-in for the lock-step exchange:
// synchronisation points, the host's flags and countdown, guest back-out, hostile messages
// and the abort of a silent peer.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>

#include "match/MatchSetup.h"
#include "menu/RoomRuleTable.h"
#include "online/LockstepExchange.h"
#include "online/NetworkManager.h"
#include "runtime/Clock.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "rules/RuleOptions.h"
#include "setup/CharacterSelect.h"
#include "support/MenuHarness.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScriptedLockstepExchange.h"
#include "support/ScriptedMatching.h"

namespace character_select_net_test {

namespace {

constexpr uint32_t kDecide = 0x1;

class ScriptedExchange final : public ScriptedLockstepExchange {
public:
    ScriptedExchange() : ScriptedLockstepExchange({50, 51}) {}

    // A message of kind 49 from a peer's slot.
    void message(int slot, uint8_t hostFlags, int32_t countdown, uint8_t cursor, uint8_t team, uint8_t flags)
    {
        std::array<uint8_t, kMessageBytes>& m = peerMessage(slot);
        m[0] = 49;
        m[1] = hostFlags;
        for (int i = 0; i < 4; ++i) m[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(countdown) >> (8 * i));
        m[8] = cursor;
        m[9] = team;
        m[10] = flags;
    }
};

class CharaSelectNetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.phase = 2;
        manager.connectionOpen = 1;
        manager.connectionKind = NetworkManager::kConnectionInternet;
        lockstepExchange = &link;
        std::memset(&playerTable, 0, sizeof playerTable);
    }
    void TearDown() override { lockstepExchange = nullptr; }

    void start(int count, int localSlot, bool host)
    {
        link.host = host;
        matchSetupOnline(count, localSlot);
        sceneHistory.reset(SceneId::MainMenu);
        sceneHistory.push(SceneId::OnlineTop);
        screen = new CharacterSelect(nullptr);
        h.adopt(screen);
    }
    void open() { ASSERT_TRUE(h.runUntil([&] { return screen->step == CharacterSelect::kStepCharacters; }, 60)); }

    NetworkManager_Win manager;
    support::ScopedNetworkManager scoped{&manager};
    ScriptedExchange link;
    MenuHarness h{7, 19};
    CharacterSelect* screen = nullptr;
};

TEST_F(CharaSelectNetTest, CharaSelectSilentPeerAbortsAfterSixHundredFrames)
{
    enum class Stall { EnterPoint, CannotProceed, LeavePoint };
    for (Stall stall : {Stall::EnterPoint, Stall::CannotProceed, Stall::LeavePoint}) {
        SCOPED_TRACE(static_cast<int>(stall));
        manager.abortCalls = 0;
        link = ScriptedExchange();
        if (stall == Stall::EnterPoint) link.reached = {};
        if (stall == Stall::CannotProceed) link.proceed = false;
        if (stall == Stall::LeavePoint) link.reached = {50};
        start(2, 0, true);
        if (stall == Stall::LeavePoint) {
            open();
            link.message(1, 0, 0, 3, 0, 0x01 | 0x08 | 0x10);
            h.hold(0, kDecide);
            // From the frame after the host is done, every frame waits at point 51.
            ASSERT_TRUE(h.runUntil([&] { return screen->netFlags & CharacterSelect::kNetAllDone; }, 60));
        }
        h.frames(600);
        EXPECT_EQ(manager.abortCalls, 0u);
        h.frame();
        EXPECT_EQ(manager.abortCalls, 1u);
        h.frames(20);
        EXPECT_EQ(manager.abortCalls, 1u);
        if (stall != Stall::LeavePoint) {
            // Nothing was loaded while the peer never came.
            EXPECT_EQ(screen->step, CharacterSelect::kStepLoad);
            EXPECT_EQ(screen->iconPlayer, nullptr);
            EXPECT_TRUE(h.misses.empty());
        }
        EXPECT_TRUE(h.sceneRequests.empty());
        TaskBase::kill(screen);
        h.frame();
    }
}

TEST_F(CharaSelectNetTest, APeerStillHeardOnTheLinkIsWaitedForAtItsOwnSlowerPace)
{
    // The room's owner reaches character select while the other cabinet, on a loaded machine,
    // still counts the room's start down at a fraction of the pace: its link stays alive. It
    // is waited for as long as 600 frames take at an eighth of this cabinet's pace (4800
    // frames); a peer that falls quiet on the way is given up 600 quiet frames later.
    struct Row {
        const char* what;
        int heardFrames;   // frames from the start in which the peer is heard; then quiet
        int abortBefore;   // the wait is given up on this frame (the 1st is frame 1)
    };
    const Row rows[] = {
        {"heard all along", 1 << 30, 4801},
        {"never heard", 0, 601},
        {"heard for 1000 frames, then quiet", 1000, 1601},
        {"heard for 4500 frames, then quiet", 4500, 4801},
    };
    support::ScriptedMatching matching;
    manager.matching = &matching;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        manager.abortCalls = 0;
        link = ScriptedExchange();
        link.reached = {};
        start(2, 1, false);
        int frame = 0;
        while (frame < row.abortBefore - 1) {
            matching.peerHeardLately = frame < row.heardFrames;
            h.frame();
            ++frame;
        }
        EXPECT_EQ(manager.abortCalls, 0u) << "after " << frame << " frames";
        matching.peerHeardLately = frame < row.heardFrames;
        h.frame();
        EXPECT_EQ(manager.abortCalls, 1u);
        h.frames(20);
        EXPECT_EQ(manager.abortCalls, 1u) << "the wait is given up once";
        TaskBase::kill(screen);
        h.frame();
    }
    manager.matching = nullptr;
}

TEST_F(CharaSelectNetTest, CharaSelectHostileMessagesChangeNothing)
{
    start(2, 0, true);
    open();
    const CharaSelectSlot before = screen->slots[1];
    struct Hostile {
        uint8_t hostFlags, cursor, team;
    };
    // A cursor past the grid, a team past 3, and a guest claiming the host's back-out.
    for (const Hostile& m : {Hostile{0, 255, 0}, Hostile{0, 24, 0}, Hostile{0, 2, 9}, Hostile{0x01, 2, 0}}) {
        link.message(1, m.hostFlags, 0, m.cursor, m.team, 0x01 | 0x08);
        h.frames(3);
        if (m.hostFlags == 0) {
            EXPECT_EQ(screen->slots[1].cursor, before.cursor) << int(m.cursor) << "/" << int(m.team);
            EXPECT_EQ(screen->slots[1].team, before.team) << int(m.cursor) << "/" << int(m.team);
            EXPECT_EQ(screen->players[1].playerStep, CharacterSelect::kPlayerChoose);
        }
        EXPECT_FALSE(screen->netFlags & CharacterSelect::kNetBack);
        EXPECT_EQ(screen->step, CharacterSelect::kStepCharacters);
    }
    // A valid message moves the peer's cursor.
    link.message(1, 0, 0, 7, 0, 0x01);
    h.frame();
    EXPECT_EQ(screen->slots[1].cursor, 7);
    // Our own message carries our slot, the host's flags and countdown.
    EXPECT_EQ(link.own[0], 49);
    EXPECT_TRUE(link.own[1] & CharacterSelect::kNetRunning);
    EXPECT_EQ(link.own[4], 30);
    EXPECT_EQ(link.own[8], screen->slots[0].cursor);
    EXPECT_TRUE(link.own[10] & CharaSelectSlot::kLocal);
}

TEST_F(CharaSelectNetTest, CharaSelectGuestTakesFlagsOnlyFromTheHostAndClampsTheCountdown)
{
    start(3, 1, false);
    open();
    struct Case {
        int32_t hostCountdown, otherCountdown, shown;
    };
    for (const Case& c : {Case{12, 0, 12}, Case{0x7FFFFFFF, 0x7FFFFFFF, 99}, Case{-5, 0, 0}, Case{150, 0, 99}}) {
        link.message(0, 0, c.hostCountdown, 0, 0, 0x01);
        link.message(2, CharacterSelect::kNetBack, c.otherCountdown, 4, 0, 0x01);
        h.frame();
        EXPECT_EQ(screen->countdown, c.shown) << c.hostCountdown;
        EXPECT_FALSE(screen->netFlags & CharacterSelect::kNetBack);
    }
    EXPECT_EQ(link.own[1], 0);  // a guest sends no flags
    EXPECT_EQ(link.own[4], 0);
    EXPECT_EQ(link.own[8], screen->slots[1].cursor);
    // The host backs out: the guest leaves too, to the top of its history.
    link.message(0, CharacterSelect::kNetBack, 0, 0, 0, 0x01);
    ASSERT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 60));
    EXPECT_EQ(h.sceneRequests.front().scene, SceneId::OnlineTop);
    EXPECT_EQ(h.sceneRequests.front().history.top, 0);
}

TEST_F(CharaSelectNetTest, CharaSelectHostTimeUpDecidesTheGuestAndBothGoToTheMatch)
{
    start(2, 1, false);
    open();
    link.message(0, CharacterSelect::kNetRunning | CharacterSelect::kNetTimeUp, 0, 5, 0, 0x01 | 0x08 | 0x10);
    h.frames(2);
    EXPECT_EQ(screen->players[1].playerStep, CharacterSelect::kPlayerDecided);
    EXPECT_EQ(screen->players[0].playerStep, CharacterSelect::kPlayerDecided);
    EXPECT_TRUE(link.own[10] & CharaSelectSlot::kDecided);
    // Cancel is not the guest's while the host's time is up.
    h.hold(0, 0x2);
    h.frame();
    EXPECT_EQ(screen->players[1].playerStep, CharacterSelect::kPlayerDecided);
    link.message(0, CharacterSelect::kNetAllDone | CharacterSelect::kNetTimeUp, 0, 5, 0, 0x01 | 0x08 | 0x10 | 0x04);
    ASSERT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 120));
    EXPECT_EQ(h.sceneRequests.front().scene, SceneId::Match2P);
    EXPECT_EQ(matchSettings.entries[0].character, 5);
    EXPECT_EQ(matchSettings.entries[0].options & 1, 1);  // the peer's alternative voice
}

// A club room's match: leaving for the match packs the joined room's rules, only when the
// matching object says the room has its own rules.
TEST_F(CharaSelectNetTest, CharaSelectRoomRulesPackedOnlyForARuledRoom)
{
    for (uint32_t flag : {0u, 1u}) {
        SCOPED_TRACE(flag);
        link = ScriptedExchange();
        link.ruleFlag = flag;
        std::memset(&joinedRoomRecord, 0, sizeof joinedRoomRecord);
        joinedRoomRecord.bytes[RoomRecord::kRuleRecordOffset] = 0;                // classic
        joinedRoomRecord.bytes[RoomRecord::kRuleRecordOffset + 0x1a] = 0xE8;      // target points
        joinedRoomRecord.bytes[RoomRecord::kRuleRecordOffset + 0x1a + 1] = 0x01;  // room value 488
        resetRuleOptions(classicRuleOptions);
        h.sceneRequests.clear();
        start(2, 0, true);
        open();
        link.message(1, 0, 0, 3, 0, 0x01 | 0x08 | 0x10);
        h.hold(0, kDecide);
        ASSERT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 300));
        EXPECT_EQ(classicRuleOptions.targetPoints, flag ? 498 : 70);
        h.release(0, kDecide);
        TaskBase::kill(screen);
        h.frame();
    }
    std::memset(&joinedRoomRecord, 0, sizeof joinedRoomRecord);
    resetRuleOptions(classicRuleOptions);
}

} // namespace

} // namespace character_select_net_test
