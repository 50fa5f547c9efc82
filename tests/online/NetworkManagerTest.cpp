// The network manager's object table and phases, abortMatch, and the result queue with the
// screens it opens.

#include "online/ArcadePlayState.h"
#include "online/AuthenticationInet_Win.h"
#include "online/DataStore_Win.h"
#include "match/MatchSetup.h"
#include "online/MatchStatsSource.h"
#include "online/MatchingInet_Win.h"
#include "online/NetworkManager.h"
#include "online/NetworkRankingManager.h"
#include "online/NetworkResult.h"
#include "online/Ranking_Win.h"
#include "platform/audio/AudioMixer.h"
#include "runtime/PlayerTable.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/Stats.h"
#include "runtime/UserIdManager.h"
#include "runtime/UserIdTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace network_manager_test {
namespace {

// An object whose operations are logged and which stays busy for a set number of updates
// after start or stop.
struct ScriptedObject : NetworkObject {
    ScriptedObject(std::string objectName, std::vector<std::string>* sharedLog, int framesBusy)
        : name(std::move(objectName)), log(sharedLog), busyFrames(framesBusy)
    {
    }
    ~ScriptedObject() override { log->push_back(name + ".deleted"); }
    bool isBusy() override { return left > 0; }
    void start() override
    {
        log->push_back(name + ".start");
        left = busyFrames;
    }
    void stop() override
    {
        log->push_back(name + ".stop");
        left = busyFrames;
    }
    void update() override
    {
        if (left > 0) --left;
    }
    std::string name;
    std::vector<std::string>* log;
    int busyFrames;
    int left = 0;
};

// A manager whose local connection registers three scripted objects: "a", "b" (busy for two
// updates after each start and stop) and "c".
class ScriptedManager : public NetworkManager {
public:
    // The objects log into this manager's log: they go before it does.
    ~ScriptedManager() override
    {
        for (int slot = kObjectSlots - 1; slot >= 0; --slot) {
            delete objects[slot];
            objects[slot] = nullptr;
        }
    }
    void createLocalObjects() override
    {
        registerObject(new ScriptedObject("a", &log, 0));
        registerObject(new ScriptedObject("b", &log, 2));
        registerObject(new ScriptedObject("c", &log, 0));
    }
    void onConnectInet() override { log.push_back("onConnectInet"); }
    void onDisconnected() override { log.push_back("onDisconnected"); }
    std::vector<std::string> log;
};

// The scene switcher and the error-scene values, put back after each test.
class SceneGuard {
public:
    SceneGuard() : next_(nextSceneId), state_(sceneSwitchState), history_(sceneHistory)
    {
        networkErrorScreenId = 0;
        networkPendingErrorCode = 0;
        nextSceneId = kSceneNone;
    }
    ~SceneGuard()
    {
        nextSceneId = next_;
        sceneSwitchState = state_;
        sceneHistory = history_;
        networkErrorScreenId = 0;
        networkPendingErrorCode = 0;
    }

private:
    int32_t next_;
    SceneSwitchState state_;
    SceneHistory history_;
};

// Counts the named statistics keys reported.
struct CountingStats : Stats {
    bool countEvent(uint64_t user, const char* counter) override
    {
        counted.push_back(counter);
        lastUser = user;
        return true;
    }
    std::vector<std::string> counted;
    uint64_t lastUser = 0;
};

class StatsGuard {
public:
    StatsGuard() : previous_(statsSwapService(&stats)) {}
    ~StatsGuard() { statsSwapService(previous_); }
    CountingStats stats;

private:
    IStats* previous_;
};

std::vector<std::string> logWithout(const std::vector<std::string>& log, const std::string& skipped)
{
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line != skipped) out.push_back(line);
    return out;
}

// [SECTION] Connect, phases, disconnect

TEST(NetworkManagerConnect, AnInternetConnectionRegistersItsFourObjectsAndStartsThemInTurn)
{
    NetworkManager manager;
    ASSERT_TRUE(manager.connect(NetworkManager::kConnectionInternet));
    EXPECT_EQ(manager.subObjectCount, 4);
    EXPECT_NE(dynamic_cast<AuthenticationInet_Win*>(manager.objects[0]), nullptr);
    EXPECT_NE(dynamic_cast<MatchingInet_Win*>(manager.objects[1]), nullptr);
    EXPECT_NE(dynamic_cast<Ranking_Win*>(manager.objects[2]), nullptr);
    EXPECT_NE(dynamic_cast<DataStore_Win*>(manager.objects[3]), nullptr);
    EXPECT_EQ(manager.authentication, manager.objects[0]);
    EXPECT_EQ(manager.matching, manager.objects[1]);
    EXPECT_EQ(manager.ranking, manager.objects[2]);
    EXPECT_EQ(manager.dataStore, manager.objects[3]);
    ASSERT_NE(manager.results, nullptr);
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(manager.objects[slot]->results, manager.results) << slot;
    EXPECT_EQ(manager.results->hookContext, manager.matching) << "the matching object takes level-1 results";
    EXPECT_NE(manager.rankingList, nullptr);
    EXPECT_EQ(manager.connectionOpen, 1);
    EXPECT_EQ(manager.connectionKind, NetworkManager::kConnectionInternet);
    EXPECT_TRUE(manager.isInternetConnection());

    // One object a frame: started while the previous one is no longer busy.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(manager.phase, NetworkManager::kPhaseStarting) << frame;
        EXPECT_TRUE(manager.isBusy()) << "starting counts as busy";
        manager.update();
    }
    manager.update();
    EXPECT_EQ(manager.phase, NetworkManager::kPhaseRunning);
    EXPECT_FALSE(manager.isBusy());
    manager.rankingList->result = 7;
    manager.update();
    EXPECT_EQ(manager.rankingList->ranking, manager.ranking) << "the list manager reads the connection's ranking object";
    EXPECT_EQ(manager.rankingList->result, 0) << "updated every running frame: the ranking object has not succeeded";
}

TEST(NetworkManagerConnect, AnObjectIsStartedOnlyWhenThePreviousOneIsNoLongerBusy)
{
    ScriptedManager manager;
    ASSERT_TRUE(manager.connect(NetworkManager::kConnectionLocal));
    EXPECT_EQ(manager.log, (std::vector<std::string>{"a.start"})) << "a local connection has no internet hook";
    manager.update();  // a is not busy: b starts
    EXPECT_EQ(manager.log.back(), "b.start");
    manager.update();  // b busy (1 left)
    manager.update();  // b done: c starts
    EXPECT_EQ(manager.log, (std::vector<std::string>{"a.start", "b.start", "c.start"}));
    EXPECT_EQ(manager.phase, NetworkManager::kPhaseStarting);
    manager.update();
    EXPECT_EQ(manager.phase, NetworkManager::kPhaseRunning);
}

TEST(NetworkManagerConnect, DisconnectStopsAndDeletesFromTheLastEvenDuringStartUp)
{
    ScriptedManager manager;
    ASSERT_TRUE(manager.connect(NetworkManager::kConnectionLocal));
    manager.update();  // b starts, busy for two updates
    manager.disconnect();
    EXPECT_EQ(manager.connectionOpen, 0);
    EXPECT_EQ(manager.phase, NetworkManager::kPhaseStopping);
    EXPECT_EQ(manager.log.back(), "c.stop") << "the last registered object, never started";
    for (int frame = 0; frame < 10 && manager.phase != NetworkManager::kPhaseIdle; ++frame) manager.update();
    EXPECT_EQ(manager.log, (std::vector<std::string>{"a.start", "b.start", "c.stop", "c.deleted", "b.stop",
                                                     "b.deleted", "a.stop", "a.deleted", "onDisconnected"}));
    EXPECT_EQ(manager.phase, NetworkManager::kPhaseIdle);
    EXPECT_EQ(manager.subObjectCount, 0);
    EXPECT_FALSE(manager.isBusy());
    EXPECT_EQ(manager.connectionKind, NetworkManager::kConnectionNone);
    EXPECT_EQ(manager.requestedKind, NetworkManager::kConnectionLocal);
    EXPECT_EQ(manager.results, nullptr);
    EXPECT_TRUE(manager.isIdle());
}

TEST(NetworkManagerConnect, ASecondConnectIsRefusedUntilTheFirstConnectionHasStopped)
{
    ScriptedManager manager;
    ASSERT_TRUE(manager.connect(NetworkManager::kConnectionLocal));
    EXPECT_FALSE(manager.connect(NetworkManager::kConnectionLocal));
    EXPECT_FALSE(manager.connect(NetworkManager::kConnectionInternet));
    EXPECT_EQ(manager.subObjectCount, 3) << "the eight-slot table never takes a second set";
    for (int frame = 0; frame < 5; ++frame) manager.update();
    manager.disconnect();
    EXPECT_FALSE(manager.connect(NetworkManager::kConnectionLocal)) << "still stopping";
    for (int frame = 0; frame < 10 && !manager.isIdle(); ++frame) manager.update();
    ASSERT_TRUE(manager.isIdle());
    manager.log.clear();
    EXPECT_TRUE(manager.connect(NetworkManager::kConnectionLocal));
    EXPECT_EQ(manager.subObjectCount, 3);
    EXPECT_EQ(manager.log, (std::vector<std::string>{"a.start"}));
}

TEST(NetworkManagerConnect, AConnectionWithoutObjectsRunsAndComesBackToRestAtDisconnect)
{
    ScriptedManager manager;
    ASSERT_TRUE(manager.connect(5));  // no such kind: nothing is made
    EXPECT_EQ(manager.phase, NetworkManager::kPhaseRunning);
    EXPECT_EQ(manager.subObjectCount, 0);
    manager.disconnect();
    EXPECT_TRUE(manager.isIdle()) << "nothing to stop: at rest at once";
    EXPECT_EQ(manager.results, nullptr);
    EXPECT_EQ(logWithout(manager.log, ""), (std::vector<std::string>{"onDisconnected"}));
}

TEST(NetworkManagerConnect, InternetHooksAndTheRankingListGoWithDisconnect)
{
    ScriptedManager manager;
    ASSERT_TRUE(manager.connect(NetworkManager::kConnectionInternet));
    EXPECT_EQ(manager.log, (std::vector<std::string>{"onConnectInet"})) << "the four objects are not scripted";
    manager.disconnect();
    EXPECT_EQ(manager.rankingList, nullptr);
    for (int frame = 0; frame < 10 && !manager.isIdle(); ++frame) manager.update();
    EXPECT_TRUE(manager.isIdle());
    EXPECT_EQ(manager.matching, nullptr);
    EXPECT_EQ(manager.dataStore, nullptr);
}

// [SECTION] abortMatch

TEST(NetworkManagerAbort, ARatedInternetMatchIsWonByTheSilentOpponentsSide)
{
    struct Row {
        const char* what;
        int32_t kind;         // connection kind
        uint8_t ratedOpen;    // rated-match-open bit
        bool unrated;         // club match
        int32_t code;
        uint16_t rating;      // after the abort
    };
    const Row rows[] = {
        {"rated internet match in play", NetworkManager::kConnectionInternet, 1, false, -22, 2018},
        {"no rated match open", NetworkManager::kConnectionInternet, 0, false, -11, 2000},
        {"club match", NetworkManager::kConnectionInternet, 1, true, -11, 2000},
        {"local connection: no data store", NetworkManager::kConnectionLocal, 1, false, -11, 2000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SceneGuard scenes;
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.count = 1;
        matchSetupOnline(2, 0);
        playerSaveNetDefaults(&playerTable.entries[0].net);
        playerTable.entries[0].net.rating = 2000;
        arcadePlayState.reset();
        NetworkManager manager;
        ASSERT_TRUE(manager.connect(row.kind));
        // The rated match was opened as the peers met.
        if (auto* rated = dynamic_cast<MatchingInet_Win*>(manager.matching); rated && row.ratedOpen) {
            ASSERT_TRUE(rated->beginMatch());
        }
        playerTable.entries[0].net.onlineFlags = row.ratedOpen;
        MatchingInet_Win club(nullptr);
        club.setMatchKind(MatchingInet_Win::kMatchClub);
        if (row.unrated) manager.matching = &club;
        // The peers had met at the first game's start.
        if (manager.matching) manager.matching->notePlayBegun();
        manager.opponentRating = 2000;
        manager.abortMatch();
        ASSERT_FALSE(manager.results->empty());
        EXPECT_EQ(manager.results->entries[0].code, row.code);
        EXPECT_EQ(manager.results->entries[0].level, 2);
        EXPECT_EQ(playerTable.entries[0].net.rating, row.rating);
        EXPECT_EQ((matchSettings.entries[0].slotFlags & kSlotSetWinner) != 0, row.code == -22);
        EXPECT_EQ(nextSceneId, NetworkResult::kErrorScene);
        EXPECT_EQ(networkErrorScreenId, row.code == -22 ? 12 : 1);
        if (row.unrated) manager.matching = nullptr;
        arcadePlayState.reset();
    }
}

TEST(NetworkManagerAbort, ARatedMatchWhoseSetWasDecidedHereIsBookedAsPlayed)
{
    // The opponent books its match once both cabinets have met after the last game, and may
    // leave at once; its leave can end the link while this cabinet still waits at that meeting
    // point, its set decided and marked but not yet booked. The set is booked as it was
    // played: credited as a silent opponent's win, the loser of the set booked a win as well.
    struct Row {
        const char* what;
        int winner;        // the slot that won the set
        uint16_t rating;   // 2000 against 2000, after the booking
        uint16_t wins;
    };
    const Row rows[] = {
        {"the opponent won the set", 1, 1982, 0},
        {"this cabinet won the set", 0, 2018, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SceneGuard scenes;
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.count = 1;
        matchSetupOnline(2, 0);
        playerSaveNetDefaults(&playerTable.entries[0].net);
        playerTable.entries[0].net.rating = 2000;
        arcadePlayState.reset();
        arcadePlayState.opponentRating = 2000;
        NetworkManager manager;
        ASSERT_TRUE(manager.connect(NetworkManager::kConnectionInternet));
        auto* matching = dynamic_cast<MatchingInet_Win*>(manager.matching);
        ASSERT_NE(matching, nullptr);
        ASSERT_TRUE(matching->beginMatch());
        ASSERT_EQ(playerTable.entries[0].net.onlineFlags & 1, 1) << "the rated match is open";
        manager.opponentRating = 2000;
        matchSettings.entries[row.winner].slotFlags |= kSlotSetWinner;
        manager.abortMatch();
        ASSERT_FALSE(manager.results->empty());
        EXPECT_EQ(manager.results->entries[0].code, -11);
        const PlayerSaveNet& net = playerTable.entries[0].net;
        EXPECT_EQ(net.rating, row.rating);
        EXPECT_EQ(net.careerMatches, 1) << "counted as played";
        EXPECT_EQ(net.careerWins, row.wins);
        EXPECT_EQ(net.onlineFlags & 1, 0) << "the rated match is closed";
        EXPECT_EQ((matchSettings.entries[0].slotFlags & kSlotSetWinner) != 0, row.winner == 0)
            << "the set's winner as decided";
        EXPECT_FALSE(matching->isMatchOpen());
        arcadePlayState.reset();
    }
}

TEST(NetworkManagerAbort, ARatedMatchThatNeverBeganBooksNothingForEitherSide)
{
    // The cabinets meet at the first game's start only after the link, the seed and the rule
    // options; a wait on the way that gives up aborts the match on each cabinet, on both when
    // each waited for the other. Credited as a silent opponent's, each booked a win for a
    // match nobody played. Once the peers have met the silent opponent's win stands, booked
    // whole: the rating and the counts move together.
    //
    // A cabinet that itself stood still (a stopped process) for as long as its opponent waits
    // for a silent peer finds the opponent gone when it wakes: the opponent ended the match as
    // its own win. The opponent's last turn still waits in the socket, so the start may even
    // pass here before the absence is seen; this side books nothing. A stand-still shorter
    // than the opponent's patience (its quickest watchdog: 600 frames, 10 s) leaves the win.
    struct Row {
        const char* what;
        bool begun;
        uint64_t stillMs;  // this cabinet's own longest time without a frame, while open
        bool stillInPlay;  // ... after the start rather than before it
        int32_t code;
        uint16_t rating;   // 2000 against 2000, after the abort
        uint32_t counted;  // matches and wins counted
    };
    const Row rows[] = {
        {"aborted before the first game's start", false, 0, false, -11, 2000, 0},
        {"aborted in play", true, 0, false, -22, 2018, 1},
        {"aborted in play after a stall of 5 s here", true, 5000, true, -22, 2018, 1},
        {"stopped here for 30 s, then met at a stale start", true, 30000, false, -11, 2000, 0},
        {"stopped here for 10 s in play", true, 10000, true, -11, 2000, 0},
    };
    static uint64_t clockMs;
    clockMs = 1000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SceneGuard scenes;
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.count = 1;
        matchSetupOnline(2, 0);
        playerSaveNetDefaults(&playerTable.entries[0].net);
        playerTable.entries[0].net.rating = 2000;
        playerTable.entries[0].net.penaltyPoints = 2;
        arcadePlayState.reset();
        arcadePlayState.opponentRating = 2000;
        NetworkManager manager;
        ASSERT_TRUE(manager.connect(NetworkManager::kConnectionInternet));
        auto* matching = dynamic_cast<MatchingInet_Win*>(manager.matching);
        ASSERT_NE(matching, nullptr);
        // A match played before on the same link has no say in this one.
        matching->notePlayBegun();
        ASSERT_TRUE(matching->beginMatch());
        ASSERT_FALSE(matching->hasPlayBegun()) << "a match opens unplayed";
        ASSERT_EQ(playerTable.entries[0].net.onlineFlags & 1, 1) << "the rated match is open";
        matching->clock = [] { return clockMs; };
        matching->update();
        clockMs += 16;
        matching->update();
        if (row.begun && row.stillInPlay) matching->notePlayBegun();
        if (row.stillMs) {
            clockMs += row.stillMs;
            matching->update();
        }
        if (row.begun) matching->notePlayBegun();
        clockMs += 16;
        matching->update();
        manager.opponentRating = 2000;
        manager.abortMatch();
        ASSERT_FALSE(manager.results->empty());
        EXPECT_EQ(manager.results->entries[0].code, row.code);
        EXPECT_EQ(networkErrorScreenId, row.code == -22 ? 12 : 1);
        const PlayerSaveNet& net = playerTable.entries[0].net;
        EXPECT_EQ(net.rating, row.rating);
        EXPECT_EQ(net.careerMatches, row.counted) << "a rating moved by a match the records do not count";
        EXPECT_EQ(net.careerWins, row.counted);
        EXPECT_EQ(net.ratedWins, row.counted);
        const CardPlayerRecord& booked = arcadePlayState.cardPlayer;
        EXPECT_EQ(booked.classicGames + booked.blazeGames, row.counted) << "as uploaded";
        EXPECT_EQ(booked.classicWins + booked.blazeWins, row.counted) << "as uploaded";
        EXPECT_EQ((matchSettings.entries[0].slotFlags & kSlotSetWinner) != 0, row.counted != 0) << "a win only in play";
        EXPECT_EQ(net.onlineFlags & 1, 0) << "the rated match is closed";
        EXPECT_EQ(arcadePlayState.cardPlayer.penaltyKind, CardPlayerRecord::kPenaltyNone) << "no penalty pending";
        EXPECT_EQ(net.penaltyPoints, row.counted ? 1 : 2) << "only a match booked eases a penalty";
        const CardPlayerRecord& card = arcadePlayState.cardPlayer;
        EXPECT_EQ(matchSettings.rule == 1 ? card.classicRating : card.blazeRating, row.rating) << "as uploaded";
        EXPECT_FALSE(matching->isMatchOpen());
        arcadePlayState.reset();
    }
}

TEST(NetworkManagerAbort, WithoutAResultQueueNothingHappens)
{
    SceneGuard scenes;
    NetworkManager manager;
    manager.abortMatch();
    EXPECT_EQ(manager.results, nullptr);
    EXPECT_EQ(nextSceneId, kSceneNone);
}

TEST(NetworkManagerAbort, ThePlaceholderProfileHoldsItsDrawsInRange)
{
    NetworkManager_Win manager;
    EXPECT_FALSE(manager.makePlaceholderProfile(nullptr));
    // Seeds whose draws reach the top of each range as well (0xFFFF_xxxx states).
    for (uint32_t seed : {1u, 77u, 0xFFFFFFFFu, 0x9E3779B9u}) {
        randSeed(seed);
        uint8_t profile[64];
        std::memset(profile, 0xAB, sizeof profile);
        ASSERT_TRUE(manager.makePlaceholderProfile(profile));
        // Independent model of the draws: (state >> 16) x range >> 16 in 64 bits.
        uint64_t state = seed;
        auto draw = [&](uint64_t range) {
            state = (state * 1566083941u + 2531011u) & 0xFFFFFFFFu;
            return ((state >> 16) * range) >> 16;
        };
        const uint8_t characters[3] = {2, 1, 0};
        EXPECT_EQ(profile[36], characters[draw(3)]);
        EXPECT_EQ(profile[37], draw(53) + 1);
        const uint64_t region = draw(184);
        EXPECT_EQ(profile[38], region >= 1 && region <= 47 ? region : 0);
        EXPECT_EQ(profile[58], region >= 1 && region <= 47 ? 0 : region);
        EXPECT_EQ(profile[39], draw(15) + 1);
        uint32_t first = 0, second = 0;
        uint16_t rating = 0;
        std::memcpy(&first, profile + 40, 4);
        std::memcpy(&second, profile + 44, 4);
        std::memcpy(&rating, profile + 48, 2);
        EXPECT_EQ(first, draw(9998) + 1);
        EXPECT_EQ(second, draw(9998) + 1);
        EXPECT_EQ(rating, draw(50000));
        EXPECT_LT(rating, 50000);
        char16_t name[18];
        std::memcpy(name, profile, sizeof name);
        EXPECT_EQ(std::u16string(name), u"PC版は仮データ");
        EXPECT_EQ(profile[63], 0);
    }
}

// [SECTION] Result queue

TEST(NetworkResultQueue, ACutOtherStopsEverySoundAndOpensTheErrorSceneOnce)
{
    SceneGuard scenes;
    StatsGuard stats;
    audioSetOfflineMode(true);
    soundSystem = new SoundSystemXAudio2();
    soundSystem->init();
    const int32_t effect = soundSystem->playSe(22, 1.0f);
    ASSERT_TRUE(soundSystem->isSePlaying(effect)) << "the game's effect bank (run in the build folder)";

    NetworkResult queue;
    queue.push(-23, 2);
    EXPECT_FALSE(soundSystem->isSePlaying(effect));
    EXPECT_EQ(networkErrorScreenId, 15);
    EXPECT_EQ(nextSceneId, NetworkResult::kErrorScene);
    EXPECT_EQ(stats.stats.counted, (std::vector<std::string>{"NetworkCutOther"}));

    nextSceneId = kSceneNone;
    queue.push(-22, 2);
    EXPECT_EQ(queue.writeIndex, 0) << "a second result of the same level is dropped";
    EXPECT_EQ(queue.entries[0].code, -23);
    EXPECT_EQ(nextSceneId, kSceneNone);

    soundSystem->term();
    delete soundSystem;
    soundSystem = nullptr;
    audioSetOfflineMode(false);
}

TEST(NetworkResultQueue, ScreenIdsAndPendingCodesByCodeAndLevel)
{
    struct Row {
        int32_t code;
        int32_t level;
        int32_t screen;
        int32_t pending;
        const char* counted;  // null: none
    };
    const Row rows[] = {
        {-24, 2, 16, 0, "NetworkCutOther"}, {-23, 2, 15, 0, "NetworkCutOther"},
        {-22, 2, 12, 0, "NetworkCutOther"}, {-20, 2, 11, 0, "NetworkCutOther"},
        {-11, 2, 1, 0, "NetworkCutOther"},  {7, 2, 1, 0, "NetworkCutOther"},
        {-20, 3, 11, 0, nullptr},           {-19, 3, 10, 0, nullptr},
        {-16, 4, 7, 0, nullptr},            {-15, 4, 6, 0, nullptr},
        {-12, 3, 3, 0, nullptr},            {-11, 3, 0, 0, "NetworkCutMe"},
        {-5, 3, 0, 0, "NetworkCutMe"},      {-1, 4, 0, 0, "NetworkCutMe"},
        {0, 3, 2, 0, nullptr},              {5, 3, 2, 5, nullptr},
        {-21, 4, 2, -21, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.code) + " level " + std::to_string(row.level));
        SceneGuard scenes;
        StatsGuard stats;
        networkPendingErrorCode = 99;
        NetworkResult queue;
        queue.push(row.code, row.level);
        EXPECT_EQ(networkErrorScreenId, row.screen);
        EXPECT_EQ(networkPendingErrorCode, row.pending);
        EXPECT_EQ(nextSceneId, NetworkResult::kErrorScene);
        if (row.counted) {
            EXPECT_EQ(stats.stats.counted, (std::vector<std::string>{row.counted}));
            uint64_t user = 0;
            ASSERT_TRUE(userIdCurrentUser(&user));
            EXPECT_EQ(stats.stats.lastUser, user) << "counted for the current user";
        } else {
            EXPECT_TRUE(stats.stats.counted.empty());
        }
    }
}

TEST(NetworkResultQueue, LevelOneGoesThroughTheHookAndLeavesTheQueueEmpty)
{
    SceneGuard scenes;
    NetworkResult queue;
    MatchingInet_Win matching(&queue);
    queue.push(-30, 1);
    EXPECT_EQ(matching.lastResult, -30);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.readIndex, 0);
    EXPECT_EQ(nextSceneId, kSceneNone) << "play is not interrupted";

    // Behind a waiting cut, a level-1 result is dropped (levels only rise along the queue);
    // a higher level waits for next().
    queue.push(-11, 2);
    queue.push(-40, 1);
    EXPECT_EQ(matching.lastResult, -30);
    queue.push(-5, 3);
    EXPECT_EQ(queue.writeIndex, 1);
    EXPECT_EQ(networkErrorScreenId, 1) << "the first result is still shown";
    queue.next();
    EXPECT_EQ(queue.readIndex, 1);
    EXPECT_EQ(networkErrorScreenId, 0);
    queue.next();
    EXPECT_TRUE(queue.empty());
}

TEST(NetworkResultQueue, LevelsOutsideOneToFourAreRefused)
{
    SceneGuard scenes;
    NetworkResult queue;
    for (int32_t level : {0, 5, -1, 100}) {
        queue.push(-11, level);
        EXPECT_TRUE(queue.empty()) << level;
    }
    // Nothing stuck at the read index: the next real result is shown at once.
    queue.push(-15, 4);
    EXPECT_EQ(networkErrorScreenId, 6);
    EXPECT_EQ(nextSceneId, NetworkResult::kErrorScene);
}

TEST(NetworkResultQueue, APendingCodeMakesANewResultReplaceTheLastEntry)
{
    SceneGuard scenes;
    NetworkResult queue;
    queue.push(5, 3);
    ASSERT_EQ(networkPendingErrorCode, 5);
    queue.push(9, 4);
    EXPECT_EQ(queue.writeIndex, 0) << "replaced, not appended";
    EXPECT_EQ(queue.entries[0].code, 9);
    EXPECT_EQ(queue.entries[0].level, 4);
    EXPECT_EQ(networkPendingErrorCode, 9) << "dispatched again at once";
}

// [SECTION] The statistics' view of a match

TEST(NetworkManagerStatsSource, TheMatchInformationComesFromTheSettingsTheUserTableAndTheManager)
{
    NetworkManager* savedManager = networkManager;
    UserIdTable* savedTable = userIdTable;
    networkManager = nullptr;
    userIdTable = nullptr;
    matchSetupOnline(2, 1);
    matchSettings.entries[1].slotFlags = static_cast<uint16_t>(kSlotSetWinner | 0x0102);
    StatsMatchInfo info;
    ASSERT_TRUE(matchStatsInfo(&info));
    EXPECT_EQ(info.sceneKind, SceneKind::Versus);
    EXPECT_EQ(info.matchKind, MatchKind::Network);
    EXPECT_EQ(info.localSlot, 1);
    EXPECT_EQ(info.playerCount, 2);
    EXPECT_EQ(info.slotFlags[1], 0x02);
    EXPECT_EQ(info.resultWord[1], kSlotSetWinner | 0x0102);
    EXPECT_FALSE(info.hasUser[0]) << "no user table";
    EXPECT_TRUE(info.networkMissingOrFlagged) << "no manager";
    EXPECT_FALSE(matchStatsUserPresent(UserIdManagerWin::user1()));

    UserIdManagerWin service;
    service.initialize();
    UserIdTable table(&service);
    table.sync();
    table.pollSignIn();
    userIdTable = &table;
    NetworkManager manager;
    networkManager = &manager;
    ASSERT_TRUE(matchStatsInfo(&info));
    EXPECT_TRUE(info.hasUser[0]);
    EXPECT_EQ(info.userId[0], UserIdManagerWin::user1());
    EXPECT_FALSE(info.networkMissingOrFlagged) << "no connection flag";
    manager.connectionOpen = 1;
    ASSERT_TRUE(matchStatsInfo(&info));
    EXPECT_TRUE(info.networkMissingOrFlagged);
    EXPECT_TRUE(matchStatsUserPresent(UserIdManagerWin::user1()));
    EXPECT_FALSE(matchStatsUserPresent(12345));

    networkManager = savedManager;
    userIdTable = savedTable;
}

// [SECTION] Sign-out during an online match

// Users 11 and 12, both at a slot (0 and 1); a user marked gone is reported as left once.
class TwoUsers : public UserIdManager {
public:
    int32_t initialize() override { return kOk; }
    int32_t getUsers(uint64_t users[4]) override
    {
        for (int i = 0; i < 4; ++i) users[i] = 0;
        users[0] = gone11 ? 0 : 11;
        users[1] = 12;
        return kOk;
    }
    int32_t getUserChanges(uint64_t changes[8]) override
    {
        getUsers(changes);
        for (int i = 4; i < 8; ++i) changes[i] = 0;
        if (gone11 && !reported) changes[4] = 11, reported = true;
        return kOk;
    }
    int32_t getPrimaryUser(uint64_t* user) override { return *user = 12, kOk; }
    int32_t getUserName(uint64_t, char16_t* buffer, uint32_t size) override
    {
        if (size) buffer[0] = 0;
        return kOk;
    }
    int32_t getUserSlot(uint64_t user) override { return user == 11 && !gone11 ? 0 : user == 12 ? 1 : kNoSlot; }
    int32_t getSignInState(uint64_t) override { return 0; }
    int32_t getNetworkId(uint64_t, const char16_t**) override { return kUnsupported; }
    int32_t getExtra(uint64_t, int64_t*) override { return kUnsupported; }
    bool gone11 = false;
    bool reported = false;
};

struct RunningMatch : BaseMatching {
    bool isSyncFrameReady() override { return true; }
    bool isNetworkMatchRunning() const override { return running; }
    bool running = true;
};

// A slotted user who leaves sends the players back to the menus from an ordinary versus
// setting or games of the roster; an online match, running or not, stays where it is.
TEST(NetworkManagerSignOut, ASlottedUserLeavingGoesBackToTheMenusOnlyFromAVersusOrRosterSetting)
{
    struct Row {
        const char* what;
        int32_t sceneKind;
        int32_t matchKind;
        bool internet;       // an internet connection is up
        bool matchRunning;   // its matching object reports a network match
        bool toMenus;
    };
    const Row rows[] = {
        {"online match in progress", SceneKind::Versus, MatchKind::Network, true, true, false},
        {"connected, no match running", SceneKind::Versus, MatchKind::Network, true, false, false},
        {"online setting, no connection", SceneKind::Versus, MatchKind::Network, false, false, false},
        {"ordinary versus setting", SceneKind::Versus, MatchKind::Ordinary, false, false, true},
        {"ordinary versus setting, connected", SceneKind::Versus, MatchKind::Ordinary, true, true, true},
        {"games of the roster", SceneKind::Roster, MatchKind::Network, false, false, true},
    };
    UserIdTable* savedTable = userIdTable;
    NetworkManager* savedManager = networkManager;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SceneGuard scenes;
        TwoUsers users;
        UserIdTable table(&users);
        table.sync();
        table.pollSignIn();
        ASSERT_EQ(table.userAtSlot(0), 11u);
        userIdTable = &table;
        matchSetupOnline(2, 0);
        matchSettings.sceneKind = row.sceneKind;
        matchSettings.matchKind = row.matchKind;
        NetworkManager manager;
        RunningMatch matching;
        matching.running = row.matchRunning;
        if (row.internet) {
            ASSERT_TRUE(manager.connect(NetworkManager::kConnectionInternet));
            manager.matching = &matching;
        }
        networkManager = &manager;
        users.gone11 = true;
        table.pollSignIn();
        EXPECT_EQ(nextSceneId, row.toMenus ? SceneId::MainMenu : kSceneNone);
        manager.matching = nullptr;
        networkManager = savedManager;
        userIdTable = savedTable;
    }
}

} // namespace
} // namespace network_manager_test
