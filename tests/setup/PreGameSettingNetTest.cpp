// The pre-game settings screen in a network match, over a scripted stand-in for the lock-step
// exchange: the host's values mirrored (and bounded) on a guest, hostile messages, the ready
// page, leaving together and the abort of a silent peer.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>

#include "graphic/Fade.h"
#include "match/MatchSetup.h"
#include "online/LockstepExchange.h"
#include "online/NetworkManager.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "rules/RuleOptions.h"
#include "setup/PreGameSettingTask.h"
#include "support/MenuHarness.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScriptedLockstepExchange.h"

namespace pre_game_setting_net_test {

namespace {

constexpr uint32_t kDecide = 0x1, kBack = 0x2, kStart = 0x8;

class ScriptedExchange final : public ScriptedLockstepExchange {
public:
    ScriptedExchange() : ScriptedLockstepExchange({2, 3}) {}

    // A message of the settings screen from a peer's slot.
    void message(int slot, uint8_t kind, uint8_t level, uint8_t flags, const int16_t* values = nullptr)
    {
        std::array<uint8_t, kMessageBytes>& m = peerMessage(slot);
        m[1] = kind;
        m[2] = level;
        m[3] = flags;
        for (int n = 0; values && n < 10; ++n) {
            m[4 + 2 * n] = static_cast<uint8_t>(static_cast<uint16_t>(values[n]) & 0xFF);
            m[5 + 2 * n] = static_cast<uint8_t>(static_cast<uint16_t>(values[n]) >> 8);
        }
    }
};

class PreGameNetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.phase = 2;
        manager.connectionOpen = 1;
        manager.connectionKind = NetworkManager::kConnectionInternet;
        lockstepExchange = &link;
        std::memset(&playerTable, 0, sizeof playerTable);
        resetRuleOptions(classicRuleOptions);
        resetRuleOptions(blazeRuleOptions);
        fadeLevel = -16.0f;
    }
    void TearDown() override { lockstepExchange = nullptr; }

    void start(bool host, int count = 2)
    {
        link.host = host;
        matchSetupOnline(count, host ? 0 : 1);
        matchSettings.rule = 1;
        for (MatchEntry& e : matchSettings.entries) e.slotFlags = static_cast<uint16_t>((e.slotFlags & ~kSlotKindMask) | 2);
        sceneHistory.reset(SceneId::MainMenu);
        screen = new PreGameSettingTask(nullptr);
        h.adopt(screen);
    }
    void open() { ASSERT_TRUE(h.runUntil([&] { return screen->state == PreGameSettingTask::kInput; }, 80)); }
    void press(uint32_t bits)
    {
        h.hold(0, bits);
        h.frame();
        h.release(0, bits);
        h.frame();
    }

    NetworkManager_Win manager;
    support::ScopedNetworkManager scoped{&manager};
    ScriptedExchange link;
    MenuHarness h{8, 7};
    PreGameSettingTask* screen = nullptr;
};

TEST_F(PreGameNetTest, PreGameNetGuestMirrorsTheHostWithinRange)
{
    start(false);
    open();
    EXPECT_EQ(screen->backAllowed, 0);
    EXPECT_FALSE(screen->mainButtons[2].shown());
    EXPECT_FALSE(screen->mainButtons[3].shown());
    // Sets 3, games 0 (out of range), quick drop on; margin off, erase count 0 (out of range).
    const int16_t values[10] = {3, 0, 1, 0, 0, -1, -1, 400, 0, 0};
    link.message(0, 0, 4, 0, values);
    h.frame();
    EXPECT_EQ(classicRuleOptions.setsToWin, 3);
    EXPECT_EQ(classicRuleOptions.gamesToWin, 1);
    EXPECT_EQ(classicRuleOptions.flag100Option, 1);
    EXPECT_EQ(classicRuleOptions.marginTime, 0xFFFF);
    EXPECT_EQ(classicRuleOptions.targetPoints, 400);
    EXPECT_EQ(classicRuleOptions.eraseCount, 2);
    EXPECT_EQ(matchSettings.entries[0].slotFlags & kSlotKindMask, 4);
    // A guest's edit is replaced by the host's value on the next frame.
    screen->mainValues[0] = 9;
    h.frame();
    EXPECT_EQ(screen->mainValues[0], 3);
    // The guest tells its level and kind, no values.
    EXPECT_EQ(link.own[1], 1);
    EXPECT_EQ(link.own[2], 2);
    EXPECT_EQ(link.own[4], 0);
}

TEST_F(PreGameNetTest, PreGameNetHostileMessagesAreRefused)
{
    start(false, 3);
    open();
    const int16_t values[10] = {5, 5, 1, 1, 0, 64, 5, 100, 3, 0};
    // A host message from a slot that is not the host's.
    link.message(2, 0, 3, 0x02, values);
    h.frames(2);
    EXPECT_EQ(screen->leaving, 0);
    EXPECT_EQ(classicRuleOptions.setsToWin, 1);
    // A guest message from the host's slot, and a level past 4 from the host.
    link.present[2] = false;
    link.message(0, 1, 3, 0x01);
    h.frames(2);
    EXPECT_EQ(matchSettings.entries[0].slotFlags & kSlotKindMask, 2);
    EXPECT_EQ(screen->readyMask, 0);
    link.message(0, 0, 7, 0x01, values);
    h.frames(2);
    EXPECT_EQ(matchSettings.entries[0].slotFlags & kSlotKindMask, 2);
    EXPECT_EQ(screen->readyMask & 1, 1);
    EXPECT_EQ(classicRuleOptions.setsToWin, 5);
    // An unknown kind is nobody's message.
    link.message(0, 9, 1, 0x02, values);
    h.frames(2);
    EXPECT_EQ(screen->leaving, 0);
}

TEST_F(PreGameNetTest, PreGameNetHostStartsWhenEveryoneIsReady)
{
    start(true);
    open();
    link.message(1, 1, 1, 0);
    press(kStart);
    ASSERT_TRUE(h.runUntil([&] { return screen->page == PreGameSettingTask::kReadyPage && screen->state == PreGameSettingTask::kInput; }, 120));
    h.frames(5);
    EXPECT_EQ(screen->leaving, 0);
    EXPECT_EQ(link.own[1], 0);
    EXPECT_EQ(link.own[3] & 0x01, 1);
    EXPECT_EQ(matchSettings.entries[1].slotFlags & kSlotKindMask, 1);
    // The host's message carries the values it mirrors.
    EXPECT_EQ(static_cast<int16_t>(link.own[4] | (link.own[5] << 8)), screen->mainValues[0]);
    link.message(1, 1, 1, 0x01);
    ASSERT_TRUE(h.runUntil([&] { return screen->leaving != 0; }, 5));
    EXPECT_EQ(link.own[3] & 0x02, 0x02);
    ASSERT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 200));
    EXPECT_EQ(h.sceneRequests.front().scene, SceneId::Match2P);
}

TEST_F(PreGameNetTest, PreGameNetGuestBacksOutOfTheReadyPageAndLeavesWithTheHost)
{
    start(false);
    open();
    press(kBack);
    h.frames(3);
    EXPECT_EQ(screen->state, PreGameSettingTask::kInput);  // no back-out for a guest
    press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return screen->page == PreGameSettingTask::kReadyPage && screen->state == PreGameSettingTask::kInput; }, 120));
    h.frame();
    EXPECT_EQ(link.own[3] & 0x01, 0x01);
    press(kBack);
    EXPECT_EQ(screen->readyMask & 0x02, 0);
    ASSERT_TRUE(h.runUntil([&] { return screen->page == PreGameSettingTask::kMainPage && screen->state == PreGameSettingTask::kInput; }, 120));
    EXPECT_EQ(link.own[3] & 0x01, 0);
    // The host leaves: the guest follows.
    link.message(0, 0, 2, 0x03);
    ASSERT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 200));
    EXPECT_EQ(h.sceneRequests.front().scene, SceneId::Match2P);
}

TEST_F(PreGameNetTest, PreGameNetEachCabinetSetsOnlyItsOwnHandicap)
{
    start(false);
    open();
    link.message(0, 0, 3, 0, nullptr);
    // The guest's buttons: start, handicap and decoration.
    h.pulse(0, 0x10);
    h.frame();
    ASSERT_EQ(screen->cursor, 1);
    press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return screen->page == PreGameSettingTask::kHandicapPage && screen->state == PreGameSettingTask::kInput; }, 120));
    EXPECT_FALSE(screen->balloons[0][0].shown());
    h.pulse(0, 0x80);  // down: 2 -> 3
    h.frame();
    press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return screen->page == PreGameSettingTask::kMainPage && screen->state == PreGameSettingTask::kInput; }, 120));
    EXPECT_EQ(matchSettings.entries[1].slotFlags & kSlotKindMask, 3);
    EXPECT_EQ(matchSettings.entries[0].slotFlags & kSlotKindMask, 3);  // the host's, as it sent it
    EXPECT_EQ(link.own[2], 3);
}

TEST_F(PreGameNetTest, PreGameNetSilentPeerAbortsOnTheSixHundredAndFirstFrame)
{
    for (int stall = 0; stall < 2; ++stall) {
        SCOPED_TRACE(stall);
        manager.abortCalls = 0;
        link = ScriptedExchange();
        if (stall == 0) link.proceed = false;
        else link.reached = {};
        start(true);
        h.frames(600);
        EXPECT_EQ(manager.abortCalls, 0u);
        h.frame();
        EXPECT_EQ(manager.abortCalls, 1u);
        h.frames(10);
        EXPECT_EQ(manager.abortCalls, 1u);
        EXPECT_EQ(screen->state, PreGameSettingTask::kLoad);
        TaskBase::kill(screen);
        h.frame();
    }
}

} // namespace

} // namespace pre_game_setting_net_test
