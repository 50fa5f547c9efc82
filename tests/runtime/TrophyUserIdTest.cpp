/*
 * Exercises trophy progress and the tracking of signed-in users against global runtime state. The
 * trophy tests send progress events to the trophy system and read the resulting counters and
 * unlock dates straight from the first player's save. The user tests put a user service under a
 * table, call sync and then pollSignIn, and check the events, slots and names that come out. The
 * last test also sets up the scene switcher and scene history, since a departing user can change
 * both. Because this state outlives a test, it is set before use and put back afterwards.
 */
#include "platform/SysTime.h"
#include "runtime/MatchSceneKind.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/TrophySystem.h"
#include "runtime/UserIdTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace trophy_user_id_test {

namespace {

// [SECTION] Trophies

class TrophyTest : public ::testing::Test {
protected:
    // Also called by hand from CountersSaturateAtTheirCap. There it runs twice in a row at the
    // start and TearDown runs twice at the end, so both have to bear repetition.
    void SetUp() override
    {
        playerTableClear();
        playerSaveReset(&playerTable.entries[0].game);
        trophies = TrophySystem::create();
        trophies->start();
        sysTimeTestSetWallClock(1560348300, 0);  // 2019-06-12 14:05 UTC
    }
    void TearDown() override
    {
        TrophySystem::destroy();
        trophySuspended = true;
        sysTimeTestClearWallClock();
    }
    PlayerSaveGame& game() { return playerTable.entries[0].game; }
    // The date doubles as the unlock flag: a stamp of 0 means still locked.
    bool unlocked(int trophy) { return game().trophyDates[trophy] != 0; }
    // Collects in ascending order, so the lists it is compared with must be ascending too.
    std::vector<int> unlockedList()
    {
        std::vector<int> list;
        for (int i = 0; i < TrophySystem::kTrophies; ++i)
            if (unlocked(i)) list.push_back(i);
        return list;
    }

    // Obtained from create() and released through destroy(); the fixture never deletes it itself.
    TrophySystem* trophies = nullptr;
};

TEST_F(TrophyTest, AValueCounterUnlocksAtItsCap)
{
    trophies->addProgress(0, 6, 299);
    EXPECT_FALSE(unlocked(6));
    // 299 + 299 would be 598; the counter stops at 300, and reaching that cap is what unlocks
    // trophy 6.
    trophies->addProgress(0, 6, 299);
    EXPECT_EQ(game().trophyKinds6to10[0], 300);
    EXPECT_TRUE(unlocked(6));
}

TEST_F(TrophyTest, TheTwoHalvesOfKindOneUnlockTogether)
{
    // For kind 1 the value names a half instead of an amount. 2 is neither half and leaves the
    // field at 0; 0 and 1 are both needed before the trophy unlocks.
    trophies->addProgress(0, 1, 2);
    EXPECT_EQ(game().trophyKind1, 0);
    trophies->addProgress(0, 1, 0);
    EXPECT_FALSE(unlocked(1));
    trophies->addProgress(0, 1, 1);
    EXPECT_TRUE(unlocked(1));
}

TEST_F(TrophyTest, KindsTwoToFiveShareOneCounter)
{
    // The kinds run 2, 3, 4, 5, 2, 3, 4, 5, 2: nine events, one short of the threshold.
    for (int i = 0; i < 9; ++i) trophies->addProgress(0, 2 + i % 4, 0);
    EXPECT_FALSE(unlocked(2));
    // Counts as one event, giving 10 and not 1009. Trophy 2 unlocks although the event was of kind
    // 5, because the shared counter decides.
    trophies->addProgress(0, 5, 1000);  // the value does not count
    EXPECT_EQ(game().trophyKinds2to5, 10);
    EXPECT_EQ(unlockedList(), std::vector<int>({2}));
}

// Counters add wide and stop at their cap: a large value never wraps a counter back below a
// threshold, whatever its width.
TEST_F(TrophyTest, CountersSaturateAtTheirCap)
{
    // A value is first cut to its counter's width, then added without wrapping, then capped. For
    // kind 29, 10 + 65535 would wrap to 9 in 16 bits but ends at 50; for kind 7, 0x10001 is cut to
    // 1, so 249 becomes 250. One counter can serve several trophies: 38 to 41 all unlock from the
    // same one.
    struct Case {
        int kind;
        int32_t before;  // events of value `step` first
        int32_t step;
        int32_t value;
        uint32_t expected;
        std::vector<int> trophies;
    } cases[] = {
        {38, 0, 0, 200000, 100000, {38, 39, 40, 41}},
        {38, 1, 99999, -1, 100000, {38, 39, 40, 41}},  // 0xFFFFFFFF added
        {11, 1, 5, 255, 10, {11}},                     // 8-bit: 5 + 255 would wrap to 4
        {11, 1, 5, 0x1FF, 10, {11}},                   // low 8 bits: 255
        {12, 1, 4, 0x100, 4, {}},                      // low 8 bits are 0: nothing
        {29, 1, 10, 0xFFFF, 50, {29, 30, 31}},         // 16-bit: 10 + 65535 would wrap
        {7, 1, 249, 0x10001, 250, {7}},                // low 16 bits: 1
        {26, 0, 0, 1, 1, {26}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Gives the case an empty save; otherwise counters and dates of the previous case would
        // show up in the expected lists.
        SetUp();
        for (int i = 0; i < c.before; ++i) trophies->addProgress(0, c.kind, c.step);
        // True says the kind was accepted, not that the counter moved: kind 12 with 0x100 adds
        // nothing and still returns true.
        EXPECT_TRUE(trophies->addProgress(0, c.kind, c.value));
        uint32_t counter = 0;
        // Finds the save field behind the kind. A new kind in the table needs a case here, or its
        // counter reads as 0.
        switch (c.kind) {
        case 38: counter = game().trophyKinds38to41; break;
        case 11: counter = game().trophySmall[0]; break;
        case 12: counter = game().trophySmall[1]; break;
        case 29: counter = game().trophyKinds29to31; break;
        case 7: counter = game().trophyKinds6to10[1]; break;
        case 26: counter = game().trophySmall[7]; break;
        }
        EXPECT_EQ(counter, c.expected);
        EXPECT_EQ(unlockedList(), c.trophies);
        TearDown();
    }
}

TEST_F(TrophyTest, UnknownKindsAreRefusedAndChangeNothing)
{
    PlayerSaveGame before = game();
    for (int kind : {42, 100, -1}) EXPECT_FALSE(trophies->addProgress(0, kind, 5));
    // Comparing the whole save catches a stray write to any field, not just to the trophy
    // counters.
    EXPECT_EQ(0, std::memcmp(&before, &game(), sizeof before));
    EXPECT_FALSE(trophies->unlockAt(42));
    EXPECT_FALSE(trophies->unlockAt(-1));
    EXPECT_EQ(trophies->getUnlockDateAt(42).year, 0u);
}

TEST_F(TrophyTest, AnUnlockStampsTheLocalDateOnce)
{
    // Makes sure trophy 0 starts locked, since a trophy that already has a date is not stamped
    // again.
    game().trophyDates[0] = 0;
    EXPECT_TRUE(trophies->addProgress(0, 0, 0));
    const TrophyDate date = trophies->getUnlockDateAt(0);
    EXPECT_EQ(date.year, 2019u);
    EXPECT_EQ(date.month, 6u);
    EXPECT_EQ(date.day, 12u);
    EXPECT_EQ(date.hour, 14u);
    EXPECT_EQ(date.minute, 5u);
    const uint32_t first = game().trophyDates[0];
    EXPECT_FALSE(trophies->unlockAt(0));  // already unlocked: the date stays
    EXPECT_EQ(game().trophyDates[0], first);
    // A locked trophy reads as year 0, the same answer an index out of range gets.
    EXPECT_EQ(trophies->getUnlockDateAt(3).year, 0u);
}

TEST_F(TrophyTest, RefreshTakesTheFlagsOnlyWhileTheServiceRuns)
{
    trophies->addProgress(0, 13, 3);
    trophySuspended = true;
    trophies->refresh();
    EXPECT_EQ(trophies->getUnlockedFlagsAt(), nullptr);
    // The change stays pending while suspended, so the refresh after start() can still pick it up.
    EXPECT_TRUE(trophies->isChanged());
    trophies->start();
    trophies->refresh();
    ASSERT_NE(trophies->getUnlockedFlagsAt(), nullptr);
    EXPECT_EQ(trophies->getUnlockedFlagsAt()[13], 1);
    EXPECT_EQ(trophies->unlockedCount, 1);
    EXPECT_FALSE(trophies->isChanged());
}

// [SECTION] User ids

struct Recorder final : UserInfoEventListener {
    // Copies the fields instead of keeping the record pointer, because a later poll rewrites or
    // drops the record.
    struct Event {
        int32_t kind;
        uint64_t user;
        int32_t slot;
    };
    void onUserEvent(int32_t kind, const UserInfo* record) override
    {
        events.push_back({kind, record->userId, record->slot});
    }
    std::vector<int32_t> kinds() const
    {
        std::vector<int32_t> k;
        for (const Event& e : events) k.push_back(e.kind);
        return k;
    }
    std::vector<Event> events;
};

TEST(UserIdTest, TheServiceListsTwoFixedUsers)
{
    UserIdManagerWin service;
    EXPECT_EQ(service.getSignInState(UserIdManagerWin::user1()), 0);
    service.initialize();
    uint64_t users[4] = {};
    ASSERT_EQ(service.getUsers(users), 0);
    EXPECT_EQ(users[0], UserIdManagerWin::user1());
    EXPECT_EQ(users[1], UserIdManagerWin::user2());
    EXPECT_EQ(users[2], 0u);
    // Room for three characters and the terminator: "user2" is cut to "use", and the call still
    // succeeds.
    char16_t name[4] = {};
    EXPECT_EQ(service.getUserName(UserIdManagerWin::user2(), name, 4), 0);
    EXPECT_EQ(std::u16string(name), u"use");
    EXPECT_EQ(service.getUserName(12345, name, 4), UserIdManager::kUnknownUser);
    EXPECT_EQ(service.getUserName(UserIdManagerWin::user1(), nullptr, 4), UserIdManager::kNoOutput);
    // Slots run from 0 to 3, so 4 stands for no slot.
    EXPECT_EQ(service.getUserSlot(12345), 4);
    const char16_t* network = nullptr;
    EXPECT_EQ(service.getNetworkId(UserIdManagerWin::user1(), &network), 0);
    EXPECT_EQ(std::u16string(network), u"user1 network id");
    int64_t extra = 0;
    EXPECT_EQ(service.getExtra(UserIdManagerWin::user1(), &extra), -1);
    // With a null output the answer is -3, not the -1 above: the pointer is checked before the
    // request is turned down.
    EXPECT_EQ(service.getExtra(UserIdManagerWin::user1(), nullptr), -3);
    uint64_t current = 0;
    EXPECT_TRUE(userIdCurrentUser(&current));
    EXPECT_EQ(current, UserIdManagerWin::user1());
}

TEST(UserIdTest, EveryPollRewritesTheUsersAndGivesThemTheirSlotsAgain)
{
    UserIdManagerWin service;
    service.initialize();
    UserIdTable table(&service);
    Recorder recorder;
    // Added before sync so that the recorder hears the events sync itself sends.
    table.addListener(&recorder);
    table.sync();
    EXPECT_EQ(recorder.kinds(), std::vector<int32_t>({0, 0}));
    // Syncing makes the users known but gives user2 no slot yet; the first poll does that.
    EXPECT_EQ(table.slotOfUser(UserIdManagerWin::user2()), 4);

    for (int poll = 0; poll < 2; ++poll) {
        recorder.events.clear();
        table.pollSignIn();
        // Kind 0 twice as in sync, then the pair 2, 5 twice, then 3 twice, for two users. The
        // second pass expects the same list, so a poll is not silent when nothing has changed.
        EXPECT_EQ(recorder.kinds(), std::vector<int32_t>({0, 0, 2, 5, 2, 5, 3, 3}));
        EXPECT_EQ(table.slotOfUser(UserIdManagerWin::user1()), 0);
        EXPECT_EQ(table.slotOfUser(UserIdManagerWin::user2()), 1);
        EXPECT_EQ(table.slotOfUser(777), 4);
        const UserInfo* info = table.find(UserIdManagerWin::user1());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->signInState, 2);
        ASSERT_NE(info->networkId, nullptr);
        EXPECT_EQ(std::u16string(info->name), u"user1");
    }

    PlayerUser players[4];
    // The array is indexed by slot, and a slot without a user has id 0.
    table.getPlayerUsers(players);
    EXPECT_EQ(players[0].userId, UserIdManagerWin::user1());
    EXPECT_EQ(players[1].userId, UserIdManagerWin::user2());
    EXPECT_EQ(std::u16string(players[1].name), u"user2");
    EXPECT_EQ(players[2].userId, 0u);
    table.removeListener(&recorder);
    recorder.events.clear();
    table.pollSignIn();
    EXPECT_TRUE(recorder.events.empty());
}

// [SECTION] A user leaving a match

// A user service whose two users sit at slots 0 and 1 until the first of them leaves.
class LeavingUserService final : public UserIdManager {
public:
    static constexpr uint64_t kFirst = 101;
    static constexpr uint64_t kSecond = 202;

    int32_t initialize() override { return kOk; }
    int32_t getUsers(uint64_t users[4]) override
    {
        for (int i = 0; i < 4; ++i) users[i] = i < 2 ? present_[i] : 0;
        return kOk;
    }
    // Entries 0 and 1 carry the users present, entry 4 the one who left; 0 marks an unused entry.
    int32_t getUserChanges(uint64_t changes[8]) override
    {
        for (int i = 0; i < 8; ++i) changes[i] = 0;
        for (int i = 0; i < 2; ++i) changes[i] = present_[i];
        changes[4] = left_;
        return kOk;
    }
    // Names the user who stays, so the departure does not take away the primary user.
    int32_t getPrimaryUser(uint64_t* user) override
    {
        *user = kSecond;
        return kOk;
    }
    int32_t getUserName(uint64_t, char16_t* buffer, uint32_t size) override
    {
        // The name is one character plus its terminator, so a buffer below two cannot hold it.
        if (!buffer || size < 2) return kNoOutput;
        buffer[0] = u'p';
        buffer[1] = 0;
        return kOk;
    }
    // The second user keeps slot 1 after the first has gone. Testing for 0 keeps a lookup of user
    // 0 from matching the emptied slot.
    int32_t getUserSlot(uint64_t user) override
    {
        for (int i = 0; i < 2; ++i)
            if (present_[i] != 0 && present_[i] == user) return i;
        return kNoSlot;
    }
    int32_t getSignInState(uint64_t) override { return 0; }
    int32_t getNetworkId(uint64_t, const char16_t**) override { return kUnsupported; }
    int32_t getExtra(uint64_t, int64_t*) override { return kUnsupported; }

    // The first user leaves: the next poll reports it once.
    void firstLeaves()
    {
        present_[0] = 0;
        left_ = kFirst;
    }

private:
    // The index is the slot; 0 means nobody sits there.
    uint64_t present_[2] = {kFirst, kSecond};
    uint64_t left_ = 0;
};

int onlineMenuResets = 0;
void countOnlineMenuReset() { ++onlineMenuResets; }

// A user with a player slot who leaves sends an ordinary versus match, or games of the roster,
// back to the menu sequence (scene 5) with the scene history cut back to it; other matches,
// and a screen that handles sign-outs itself, keep their scene.
TEST(UserIdTest, AUserLeavingAVersusOrRosterMatchSendsThePlayersBackToTheMenus)
{
    // Replay separates the two scene kinds: it goes back to the menus from Roster but stays in
    // Versus. The last row repeats the first with one sign-out screen, which alone turns the
    // result around.
    struct Case {
        int32_t sceneKind;
        int32_t matchKind;
        int32_t signOutScreens;
        bool backToMenus;
    } cases[] = {
        {SceneKind::Versus, MatchKind::Ordinary, 0, true},
        {SceneKind::Roster, MatchKind::Ordinary, 0, true},
        {SceneKind::Roster, MatchKind::Replay, 0, true},
        {SceneKind::Versus, MatchKind::Network, 0, false},
        {SceneKind::Versus, MatchKind::Replay, 0, false},
        {SceneKind::Single, MatchKind::Ordinary, 0, false},
        {SceneKind::Endless, MatchKind::Ordinary, 0, false},
        {SceneKind::AttractDemo, MatchKind::Ordinary, 0, false},
        {SceneKind::Versus, MatchKind::Ordinary, 1, false},
    };
    userIdOnlineMenuReset = &countOnlineMenuReset;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scene kind " << c.sceneKind << ", match kind " << c.matchKind
                                          << ", sign-out screens " << c.signOutScreens);
        // Built anew for each case, as a departure cannot be undone. The table is given a pointer
        // to the service, so the service is declared first and destroyed last.
        LeavingUserService service;
        UserIdTable table(&service);
        table.sync();
        // Gives the first user slot 0. Without a slot the departure would not be that of a player,
        // hence the check that follows.
        table.pollSignIn();
        ASSERT_EQ(table.slotOfUser(LeavingUserService::kFirst), 0);

        matchSceneKindSet(c.sceneKind);
        matchSettingsMatchKindSet(c.matchKind);
        signOutScreenCount = c.signOutScreens;
        onlineMenuResets = 0;
        currentSceneTask = nullptr;
        // Current and next scene agree and the switcher is running, so no switch is pending and
        // any change seen below comes from the poll.
        currentSceneId = nextSceneId = SceneId::Match2P;
        sceneSwitchState = kSceneSwitchRunning;
        // Title lands at index 0, MainMenu at 1 and CharacterSelect at 2, so top is 2. Going back
        // to the menus leaves just Title, with top at 0.
        sceneHistory.reset(SceneId::Title);
        sceneHistory.push(SceneId::MainMenu);
        sceneHistory.push(SceneId::CharacterSelect);

        service.firstLeaves();
        table.pollSignIn();
        // Expected in every case: the record goes even when the match keeps its scene.
        EXPECT_EQ(table.find(LeavingUserService::kFirst), nullptr) << "the record of a user who left goes";
        if (c.backToMenus) {
            EXPECT_EQ(sceneSwitchState, kSceneSwitchLeaving);
            EXPECT_EQ(nextSceneId, SceneId::MainMenu);
            EXPECT_EQ(sceneHistory.top, 0) << "cut back below the menus' entry";
            EXPECT_EQ(onlineMenuResets, 1);
        } else {
            EXPECT_EQ(sceneSwitchState, kSceneSwitchRunning);
            EXPECT_EQ(nextSceneId, SceneId::Match2P);
            EXPECT_EQ(sceneHistory.top, 2);
            EXPECT_EQ(onlineMenuResets, 0);
        }
    }
    // The hook, the match settings and the scene state are global, so they are put back for the
    // tests that run next.
    userIdOnlineMenuReset = nullptr;
    signOutScreenCount = 0;
    matchSceneKindSet(-1);
    matchSettingsMatchKindSet(0);
    sceneSwitchState = kSceneSwitchSetMemoryGroup;
    currentSceneId = nextSceneId = 0;
    sceneHistory.reset(0);
}

} // namespace

} // namespace trophy_user_id_test
