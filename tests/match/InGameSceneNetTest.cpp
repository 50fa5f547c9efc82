// The match scene's network steps: the peers' meeting points, the seed step of host and
// peer, and the rule-options hand-shake in both of its forms between two scenes of one
// process joined by a socket pair.

#include "HandicapAskingScene.h"
#include "match/ArcadeRules.h"
#include "match/MatchDialog.h"
#include "match/HeadlessMatch.h"
#include "match/InGameScene.h"
#include "match/Input.h"
#include "match/MatchLinks.h"
#include "match/NetPlay.h"
#include "match/NetPlayMessage.h"
#include "match/NubiManager.h"
#include "match/ReplayRecord.h"
#include "online/KestoManager.h"
#include "online/LocalMatching.h"
#include "match/MatchSetup.h"
#include "online/NetworkManager.h"
#include "platform/SysTime.h"
#include "runtime/SceneId.h"
#include "support/RecordingNetworkManager.h"
#include "rules/RuleOptions.h"
#include "runtime/Input.h"
#include "runtime/PlayerTable.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

namespace in_game_scene_net_test {

namespace {

using namespace Nubi::Main;
namespace NetPlay = Nubi::NetPlay;

// A matching object whose answers a test sets; it keeps what is sent to all.
struct ScriptedMatching : BaseMatching {
    bool host = true;
    int own = 0;
    bool running = true;
    bool recordsReady = true;
    bool exchangeActive = true;
    bool barrierAnswer = false;
    int lastBarrier = -1;
    int barrierCalls = 0;
    int refuseSends = 0;
    int resets = 0;
    int leaves = 0;
    int rematchSetups = 0;
    std::vector<std::vector<uint8_t>> sentToAll;
    uint8_t ownRecord[kExchangeRecordSize] = {};
    uint8_t peerRecord[kExchangeRecordSize] = {};
    ReceiveCallback callback = nullptr;

    bool isSyncFrameReady() override { return true; }
    bool isHost() const override { return host; }
    int hostSlot() const override { return host ? own : 1 - own; }
    int ownSlot() const override { return own; }
    int connectedPeerCount() const override { return 2; }
    bool isNetworkMatchRunning() const override { return running; }
    int presentPeerCount() const override { return running ? 2 : 1; }
    bool isRecordExchangeReady() const override { return recordsReady; }
    bool isGameExchangeActive() const override { return exchangeActive; }
    bool barrier(int id) override
    {
        lastBarrier = id;
        ++barrierCalls;
        return barrierAnswer;
    }
    bool sendToAll(const uint8_t* m, size_t n) override
    {
        sentToAll.emplace_back(m, m + n);
        if (refuseSends > 0) {
            --refuseSends;
            return false;
        }
        return true;
    }
    bool sendToPeer(int, const uint8_t*, size_t) override { return true; }
    void setReceiveCallback(ReceiveCallback fn, void*) override { callback = fn; }
    uint8_t* ownExchangeRecord() override { return ownRecord; }
    const uint8_t* peerExchangeRecord(int slot) const override { return slot == own ? ownRecord : peerRecord; }
    void resetGameRecord() override
    {
        ++resets;
        ownRecord[0] = 0;
        std::memset(ownRecord + 8, 0, kExchangeRecordSize - 8);
    }
    void leave() override
    {
        ++leaves;
        exchangeActive = false;
    }
    void setupRematchSlots() override { ++rematchSetups; }
    void cancelMatch() override { running = false; }
};

// Every task goes, the scenes' exchanges with them.
void resetTasks()
{
    taskSystemTerm();
    taskSystemInit();
}

struct PlayingPort : Nubi::Replay::IReplayPort {
    bool isPlaying() const override { return true; }
    bool isRecording() const override { return false; }
    uint8_t playbackCommands(int) override { return 0; }
    void recordCommands(int, uint8_t) override {}
};

class NetSceneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = networkManager;
        matchSetupOnline(2, 0);
        for (int slot = 2; slot < 4; ++slot) matchSettings.entries[slot].slotFlags = kSlotEmpty;
        // Nothing is recorded: the scenes here only meet and agree.
        matchSettings.entryScreen = 5;
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
        taskSystemInit();
        randSeed(77);
        network_.phase = 1;
        network_.connectionOpen = 1;
        network_.connectionKind = NetworkManager::kConnectionInternet;
        network_.matching = &matching_;
        networkManager = &network_;
    }

    void TearDown() override
    {
        resetTasks();
        Nubi::Replay::setReplayPort(nullptr);
        networkManager = previous_;
        matchReturnSceneId = kSceneNone;
    }

    // Step a scene alone (its Work items, the exchange among them, after it).
    void step(Base* scene, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            scene->stepScene();
            if (NetPlay::Exchange* e = scene->messageExchange()) e->update();
        }
    }

    bool stepUntilState(Base* scene, SceneState wanted, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            if (scene->state == wanted) return true;
            step(scene);
        }
        return scene->state == wanted;
    }

    support::RecordingNetworkManager network_;
    ScriptedMatching matching_;
    NetworkManager* previous_ = nullptr;
};

// ---- the meeting points ---------------------------------------------------------------------

TEST_F(NetSceneFixture, SyncBarrierAnswersByConnectionAndCarrier)
{
    struct Case {
        const char* name;
        bool replay, managerPresent;
        int phase, open, kind;
        bool running, withExchange, recordsReady, barrierAnswer;
        bool answer;
        int barrierAsked;  // the id the matching object was asked for (-1 none)
    };
    const Case cases[] = {
        {"replay playing", true, true, 1, 1, 1, true, false, true, false, true, -1},
        {"no network manager", false, false, 1, 1, 1, true, false, true, false, true, -1},
        {"manager idle", false, true, 0, 1, 1, true, false, true, false, true, -1},
        {"connection closed", false, true, 1, 0, 1, true, false, true, false, true, -1},
        {"local link", false, true, 1, 1, 0, true, false, true, false, true, -1},
        {"no network match", false, true, 1, 1, 1, false, false, true, false, true, -1},
        {"records not ready", false, true, 1, 1, 1, true, false, false, true, false, -1},
        {"matching barrier waits", false, true, 1, 1, 1, true, false, true, false, false, 19},
        {"matching barrier passes", false, true, 1, 1, 1, true, false, true, true, true, 19},
        {"exchange barrier's first step", false, true, 1, 1, 1, true, true, true, true, false, -1},
    };
    PlayingPort playing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetTasks();
        network_.phase = 1;
        network_.connectionOpen = 1;
        network_.connectionKind = NetworkManager::kConnectionInternet;
        matching_ = ScriptedMatching{};
        networkManager = &network_;
        auto* scene = new HeadlessScene(nullptr, c.withExchange);
        ASSERT_EQ(scene->messageExchange() != nullptr, c.withExchange);
        Nubi::Replay::setReplayPort(c.replay ? &playing : nullptr);
        networkManager = c.managerPresent ? &network_ : nullptr;
        network_.phase = c.phase;
        network_.connectionOpen = static_cast<uint8_t>(c.open);
        network_.connectionKind = c.kind;
        matching_.running = c.running;
        matching_.recordsReady = c.recordsReady;
        matching_.barrierAnswer = c.barrierAnswer;
        EXPECT_EQ(scene->syncBarrier(19), c.answer);
        EXPECT_EQ(matching_.lastBarrier, c.barrierAsked);
        if (c.withExchange) {
            // The exchange's barrier went out (ready, phase 0) and waits for the peer.
            EXPECT_EQ(scene->messageExchange()->barrierState(), 2);
            ASSERT_FALSE(matching_.sentToAll.empty());
            EXPECT_EQ(matching_.sentToAll.back()[0] & 0x0F, NetPlay::kTypeStartBarrier);
        }
        Nubi::Replay::setReplayPort(nullptr);
    }
}

// A meeting point of the matching object that the peer never reaches ends the match once,
// 30 s of real time after the scene began waiting there; each wait counts from its own start.
TEST_F(NetSceneFixture, AMatchingBarrierWaitingPastItsRealTimeLimitAbortsOnce)
{
    sysTimeTestFreezeMonotonic(9'000'000'000ull);
    network_.phase = 1;
    network_.connectionOpen = 1;
    network_.connectionKind = NetworkManager::kConnectionInternet;
    networkManager = &network_;
    matching_.running = true;
    matching_.recordsReady = true;
    auto* scene = new HeadlessScene(nullptr, false);
    // Met in time, after 25 s: no abort, and the next wait starts afresh.
    EXPECT_FALSE(scene->syncBarrier(26));
    sysTimeTestAdvanceMonotonic(25'000'000);
    matching_.barrierAnswer = true;
    EXPECT_TRUE(scene->syncBarrier(26));
    matching_.barrierAnswer = false;
    for (int i = 0; i < 10000; ++i) EXPECT_FALSE(scene->syncBarrier(26));
    sysTimeTestAdvanceMonotonic(29'999'000);
    EXPECT_FALSE(scene->syncBarrier(26));
    EXPECT_EQ(network_.abortCalls, 0u);
    sysTimeTestAdvanceMonotonic(1'000);
    EXPECT_FALSE(scene->syncBarrier(26));
    EXPECT_EQ(network_.abortCalls, 1u);
    sysTimeTestAdvanceMonotonic(60'000'000);
    EXPECT_FALSE(scene->syncBarrier(26));
    EXPECT_EQ(network_.abortCalls, 1u);
    // Records that never become readable wait under the same limit.
    matching_.recordsReady = false;
    EXPECT_FALSE(scene->syncBarrier(21));
    sysTimeTestAdvanceMonotonic(30'000'000);
    EXPECT_FALSE(scene->syncBarrier(21));
    EXPECT_EQ(network_.abortCalls, 2u);
    sysTimeTestReleaseMonotonic();
}

TEST_F(NetSceneFixture, ASetUpStepWithNoLimitOfItsOwnEndsTheMatchOnceAfterAMinute)
{
    // The waits of a game's set-up that no meeting point bounds, each held under the loading
    // screen: the game exchange of a match that never began, exchange records that never
    // become readable, and a peer that never echoes the host's rule options.
    struct Case {
        const char* name;
        bool exchangeActive, recordsReady;
        SceneState held;
    };
    const Case cases[] = {
        {"the game exchange never begins", false, true, SceneState::Seed},
        {"the records never become readable", true, false, SceneState::SeedExchange},
        {"the rule options are never echoed", true, true, SceneState::RuleOptions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetTasks();
        sysTimeTestFreezeMonotonic(9'000'000'000ull);
        network_.abortCalls = 0;
        matching_ = ScriptedMatching{};
        matching_.exchangeActive = c.exchangeActive;
        matching_.recordsReady = c.recordsReady;
        matching_.barrierAnswer = true;
        networkManager = &network_;
        auto* scene = new HeadlessScene(nullptr, false);
        step(scene, 6);
        ASSERT_EQ(scene->state, c.held);
        sysTimeTestAdvanceMonotonic(59'999'000);
        step(scene, 3);
        EXPECT_EQ(scene->state, c.held);
        EXPECT_EQ(network_.abortCalls, 0u) << "a minute has not passed";
        sysTimeTestAdvanceMonotonic(1'000);
        step(scene);
        EXPECT_EQ(network_.abortCalls, 1u);
        EXPECT_FALSE(matching_.hasPlayBegun()) << "aborted before its first game: nothing was played";
        sysTimeTestAdvanceMonotonic(120'000'000);
        step(scene, 3);
        EXPECT_EQ(network_.abortCalls, 1u) << "the match is ended once";
    }
    sysTimeTestReleaseMonotonic();
}

TEST_F(NetSceneFixture, TheSceneMakesTheExchangeOnlyForAnInternetMatchOutsideReplays)
{
    auto* internet = new HeadlessScene(nullptr);
    ASSERT_NE(internet->messageExchange(), nullptr);
    EXPECT_EQ(NetPlay::exchangeInstance(), internet->messageExchange());
    EXPECT_NE(matching_.callback, nullptr) << "the exchange listens to the matching object";
    resetTasks();
    EXPECT_EQ(NetPlay::exchangeInstance(), nullptr) << "the exchange goes with its scene";
    EXPECT_EQ(matching_.callback, nullptr);
    network_.connectionKind = NetworkManager::kConnectionLocal;
    auto* local = new HeadlessScene(nullptr);
    EXPECT_EQ(local->messageExchange(), nullptr);
    resetTasks();
    network_.connectionKind = NetworkManager::kConnectionInternet;
    network_.connectionOpen = 0;
    auto* closed = new HeadlessScene(nullptr);
    EXPECT_EQ(closed->messageExchange(), nullptr);
}

// ---- the seed step --------------------------------------------------------------------------

TEST_F(NetSceneFixture, TheHostSendsItsSeedAndARefusedSendRepeatsOnlyTheSend)
{
    auto* scene = new HeadlessScene(nullptr);
    ASSERT_NE(scene->messageExchange(), nullptr);
    // A later game: the exchange carries the seed.
    scene->messageExchange()->sceneFlag = 1;
    matching_.refuseSends = 2;
    step(scene);  // state 0: the match is set up
    ASSERT_EQ(scene->state, SceneState::Seed);
    const uint32_t before = randState;
    step(scene, 3);
    ASSERT_EQ(scene->state, SceneState::SeedExchange);
    ASSERT_EQ(matching_.sentToAll.size(), 3u);
    const uint32_t seed = randStep(before) >> 16;
    for (const auto& sent : matching_.sentToAll) {
        ASSERT_EQ(sent.size(), 8u);
        EXPECT_EQ(NetPlay::getU32(sent.data()), 1u) << "the seed message's word";
        EXPECT_EQ(NetPlay::getU32(sent.data() + 4), seed) << "every try sends the same seed";
    }
    EXPECT_EQ(randState, randStep(before)) << "one seed drawn for all tries";
    EXPECT_EQ(scene->getManager()->getSeed(), seed);
    EXPECT_EQ(scene->seedSendRetries, 2);
}

TEST_F(NetSceneFixture, TheSeedSendStopsRepeatingOnceTheMatchHasEnded)
{
    auto* scene = new HeadlessScene(nullptr);
    scene->messageExchange()->sceneFlag = 1;
    matching_.refuseSends = 1000;
    step(scene, 5);
    EXPECT_EQ(scene->state, SceneState::Seed);
    // A watchdog ended the match: the matching object reports none any more.
    matching_.running = false;
    step(scene);
    EXPECT_EQ(scene->state, SceneState::SeedExchange);
    EXPECT_EQ(scene->getManager()->getSeed(), scene->lastSeed);
}

TEST_F(NetSceneFixture, APeerDrawsNoSeedOfItsOwnOverTheExchange)
{
    matching_.host = false;
    matching_.own = 1;
    matchSettings.localSlot = 1;
    auto* scene = new HeadlessScene(nullptr);
    scene->messageExchange()->sceneFlag = 1;
    step(scene);
    scene->getManager()->setSeed(4242);
    step(scene);
    EXPECT_EQ(scene->state, SceneState::SeedExchange);
    EXPECT_TRUE(matching_.sentToAll.empty());
    EXPECT_EQ(scene->getManager()->getSeed(), 4242u) << "the host's seed is kept";
}

TEST_F(NetSceneFixture, WithoutTheExchangeFlagTheSeedGoesIntoTheOwnRecord)
{
    for (bool withExchange : {true, false}) {
        SCOPED_TRACE(withExchange ? "exchange without its flag" : "no exchange");
        resetTasks();
        matching_ = ScriptedMatching{};
        auto* scene = new HeadlessScene(nullptr, withExchange);
        matching_.ownRecord[0] = 17;
        matching_.ownRecord[1] = 3;
        matching_.ownRecord[8] = 9;
        step(scene);
        const uint32_t before = randState;
        step(scene);
        ASSERT_EQ(scene->state, SceneState::SeedExchange);
        EXPECT_TRUE(matching_.sentToAll.empty());
        EXPECT_EQ(matching_.resets, 1);
        EXPECT_EQ(matching_.ownRecord[0], 0) << "the game fields are reset";
        EXPECT_EQ(matching_.ownRecord[1], 0) << "the flags are cleared";
        EXPECT_EQ(matching_.ownRecord[8], 0);
        EXPECT_EQ(NetPlay::getU32(matching_.ownRecord + 4), randStep(before) >> 16);
        EXPECT_EQ(scene->getManager()->getSeed(), randStep(before) >> 16) << "until a seed exchange picks another";
    }
}

TEST_F(NetSceneFixture, StateOneWaitsForTheGameExchange)
{
    matching_.exchangeActive = false;
    auto* scene = new HeadlessScene(nullptr);
    step(scene, 5);
    EXPECT_EQ(scene->state, SceneState::Seed);
    matching_.exchangeActive = true;
    step(scene);
    EXPECT_EQ(scene->state, SceneState::SeedExchange);
}

TEST_F(NetSceneFixture, TheRecordsSeedExchangeTakesTheLastHumanSlotsSeed)
{
    auto* scene = new HeadlessScene(nullptr, false);
    step(scene, 2);
    ASSERT_EQ(scene->state, SceneState::SeedExchange);
    NetPlay::putU32(matching_.peerRecord + 4, 31337);
    matching_.barrierAnswer = false;
    step(scene, 3);
    EXPECT_EQ(scene->state, SceneState::SeedExchange) << "waits at barrier 16";
    EXPECT_EQ(matching_.lastBarrier, 16);
    matching_.barrierAnswer = true;
    step(scene);
    EXPECT_EQ(scene->state, SceneState::RuleOptions);
    EXPECT_EQ(scene->getManager()->getSeed(), 31337u) << "slot 1 is the last human slot";
}

TEST_F(NetSceneFixture, EachMeetingPointOfAGameIsMetOnceInItsOrder)
{
    auto* scene = new HeadlessScene(nullptr, false);
    matching_.barrierAnswer = true;
    // The peer has echoed the host's rule options at once.
    NetPlay::putU16(matching_.peerRecord + 2, 1);
    std::vector<int> met;
    int calls = 0;
    // The last meeting point met when the match was marked as being played.
    int begunAt = -1;
    for (int f = 0; f < 40 && scene->state != SceneState::Play; ++f) {
        if (f == 0) scene->holdAtStart = 1;
        // The hold of the start is let go a few frames after the scene reached it.
        if (scene->state == SceneState::StartWait && ++calls == 4) scene->holdAtStart = 0;
        const int before = matching_.barrierCalls;
        step(scene);
        if (matching_.barrierCalls != before) met.push_back(matching_.lastBarrier);
        if (begunAt < 0 && matching_.hasPlayBegun()) begunAt = met.empty() ? 0 : met.back();
    }
    ASSERT_EQ(scene->state, SceneState::Play);
    EXPECT_EQ(met, (std::vector<int>{16, 18, 19})) << "no meeting point met twice, none while held";
    EXPECT_EQ(begunAt, 18) << "the match is played from the first game's start on, not before";
    // The game ends: barrier 25 once the manager has stopped, then 26 before the next game.
    scene->getManager()->stop();
    for (int f = 0; f < 400 && scene->state != SceneState::Seed; ++f) {
        const int before = matching_.barrierCalls;
        step(scene);
        if (matching_.barrierCalls != before) met.push_back(matching_.lastBarrier);
    }
    EXPECT_EQ(met, (std::vector<int>{16, 18, 19, 25, 26}));
}

// The peer's ready and confirmed messages answer the exchange's barrier.
void answerExchangeBarrier(NetPlay::Exchange* exchange)
{
    const uint8_t ready[8] = {NetPlay::kTypeStartBarrier, 0, 0, 0, exchange->barrierNumber(), 0, 0, 0};
    const uint8_t confirmed[8] = {NetPlay::kTypeStartBarrier, 0, 0, 0, exchange->barrierNumber(), 1, 0, 0};
    exchange->onReceive(1, ready, sizeof ready);
    exchange->onReceive(1, confirmed, sizeof confirmed);
}

int startBarrierMessages(const ScriptedMatching& m)
{
    int n = 0;
    for (const std::vector<uint8_t>& sent : m.sentToAll)
        if (!sent.empty() && (sent[0] & 0x0F) == NetPlay::kTypeStartBarrier) ++n;
    return n;
}

TEST_F(NetSceneFixture, TheFirstSeedExchangeRaisesTheSceneFlagAndBeginsTheGameExchange)
{
    auto* scene = new HeadlessScene(nullptr);
    NetPlay::Exchange* exchange = scene->messageExchange();
    matching_.barrierAnswer = true;
    step(scene, 2);
    ASSERT_EQ(scene->state, SceneState::SeedExchange);
    EXPECT_EQ(exchange->sceneFlag, 0);
    for (int i = 0; i < 3 && scene->state == SceneState::SeedExchange; ++i) {
        step(scene);
        answerExchangeBarrier(exchange);
    }
    step(scene);
    EXPECT_EQ(exchange->sceneFlag, 1);
    EXPECT_GE(scene->state, SceneState::RuleOptions);
}

// The first game's seeds are read from the records, which come frames behind the exchange's
// own messages: past the exchange's barrier the scene still waits at the records' meeting
// point (without meeting the exchange again), so the seed it takes is the one the peer's
// record brought, never what an older record held.
TEST_F(NetSceneFixture, OverTheExchangeTheFirstSeedIsReadAtTheRecordsMeetingPoint)
{
    auto* scene = new HeadlessScene(nullptr);
    NetPlay::Exchange* exchange = scene->messageExchange();
    step(scene, 2);
    ASSERT_EQ(scene->state, SceneState::SeedExchange);
    for (int i = 0; i < 3; ++i) {
        step(scene);
        answerExchangeBarrier(exchange);
    }
    const int barrierMessages = startBarrierMessages(matching_);
    step(scene, 5);
    EXPECT_EQ(scene->state, SceneState::SeedExchange) << "the peer's record has not shown the meeting point";
    EXPECT_EQ(matching_.lastBarrier, 16);
    EXPECT_EQ(exchange->sceneFlag, 0);
    EXPECT_EQ(startBarrierMessages(matching_), barrierMessages) << "the exchange's barrier is not met again";
    // The record that carries the peer's seed comes with the mark.
    NetPlay::putU32(matching_.peerRecord + 4, 31337);
    matching_.barrierAnswer = true;
    step(scene);
    EXPECT_GE(scene->state, SceneState::RuleOptions);
    EXPECT_EQ(scene->getManager()->getSeed(), 31337u);
    EXPECT_EQ(exchange->sceneFlag, 1);
}

// ---- leaving ------------------------------------------------------------------------------------

TEST_F(NetSceneFixture, LeavingANetworkMatchWaitsCancelsLeavesOnceAndClosesTheConnection)
{
    auto* scene = new HeadlessScene(nullptr);
    sceneHistory.reset(SceneId::Title);
    network_.busy = 1;
    network_.matchingBusy = 1;
    matching_.exchangeActive = true;
    scene->exitMatch(ExitReason::Return);
    ASSERT_EQ(scene->state, SceneState::Leave);
    step(scene, 3);
    EXPECT_EQ(scene->state, SceneState::Leave) << "the manager is busy";
    network_.busy = 0;
    step(scene, 3);
    EXPECT_EQ(scene->state, SceneState::Leave) << "the matching is not idle";
    EXPECT_EQ(network_.cancelMatchingCalls, 0u);
    network_.matchingBusy = 0;
    step(scene);
    EXPECT_EQ(network_.cancelMatchingCalls, 1u);
    EXPECT_FALSE(matching_.running);
    step(scene);
    EXPECT_EQ(matching_.leaves, 1);
    EXPECT_EQ(scene->state, SceneState::Left);
    EXPECT_EQ(network_.connectionOpen, 0);
    EXPECT_EQ(scene->nextSceneId, SceneId::NetVsTransit);
    EXPECT_EQ(matching_.callback, nullptr) << "the receive handler is removed";
    EXPECT_EQ(scene->messageExchange(), nullptr) << "the exchange went with the handler";
    EXPECT_EQ(NetPlay::exchangeInstance(), nullptr);
    EXPECT_EQ(matching_.rematchSetups, 0);
}

// A matching whose link still carries unacknowledged messages for a number of frames (each
// question about it is one frame of the scene's leave).
struct SettlingMatching : ScriptedMatching {
    mutable int unsettledFor = 0;
    bool isLinkSettled() const override
    {
        if (unsettledFor <= 0) return true;
        --unsettledFor;
        return false;
    }
};

// This cabinet leaves the match while the opponent is still linked (the result menu's
// leader chose a way out, which the opponent follows once it has it): the link is not ended
// before what was sent has been acknowledged, and a link that never settles is ended after
// two seconds all the same.
TEST_F(NetSceneFixture, LeavingALinkedOpponentWaitsForTheLinkToSettleWithABound)
{
    struct Row {
        const char* what;
        int unsettledFor;
        int cancelFrom;  // the cancel comes on a frame from..to after the leave began
        int cancelTo;
    };
    const Row rows[] = {
        {"settled at once", 0, 1, 1},
        {"settles after 30 frames", 30, 31, 31},
        {"never settles", 1000000, 121, 121},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetTasks();
        SettlingMatching settling;
        network_.matching = &settling;
        network_.cancelMatchingCalls = 0;
        auto* scene = new HeadlessScene(nullptr);
        sceneHistory.reset(SceneId::Title);
        settling.unsettledFor = row.unsettledFor;
        scene->exitMatch(ExitReason::Return);
        int frame = 0;
        while (network_.cancelMatchingCalls == 0 && frame < 400) {
            step(scene);
            ++frame;
        }
        EXPECT_GE(frame, row.cancelFrom);
        EXPECT_LE(frame, row.cancelTo);
        EXPECT_EQ(network_.cancelMatchingCalls, 1u);
        resetTasks();
        network_.matching = &matching_;
    }
}

// A matching whose cancel leaves its match open, as the internet matching's does: only
// the end of the match closes it.
struct OpenAfterCancelMatching : ScriptedMatching {
    int cancels = 0;
    void cancelMatch() override { ++cancels; }
};

TEST_F(NetSceneFixture, LeavingADecidedSetWithoutAPaidPlayClosesTheMatchAsPlayedAndLeaves)
{
    OpenAfterCancelMatching open;
    network_.matching = &open;
    auto* scene = new HeadlessScene(nullptr);
    sceneHistory.reset(SceneId::Title);
    ASSERT_TRUE(stepUntilState(scene, SceneState::Seed, 20));
    ASSERT_NE(scene->getManager(), nullptr);
    scene->getManager()->markSetDecided();
    scene->exitMatch(ExitReason::Return);
    ASSERT_EQ(scene->state, SceneState::Leave);
    for (int f = 0; f < 30 && scene->state == SceneState::Leave; ++f) {
        step(scene);
        // The match is closed by its end, as the network manager reports it.
        if (network_.endMatchCalls > 0) open.running = false;
    }
    EXPECT_EQ(network_.endMatchCalls, 1u);
    EXPECT_TRUE(network_.lastEndMatchResult) << "a decided set is counted";
    EXPECT_EQ(open.cancels, 0);
    EXPECT_EQ(scene->state, SceneState::Left);
    network_.matching = &matching_;
}

TEST_F(NetSceneFixture, ALeftNetworkMatchGoesToTheGameOverTheWaitingGameOrTheTransit)
{
    struct Row {
        int sceneKind;
        bool playOver;
        int reason;
        int next;
        int connectionOpen;
    };
    const Row rows[] = {
        {1, false, 6, 27, 0}, {1, true, 6, 26, 0}, {2, false, 6, 6, 0},
        {2, true, 1, 26, 0},  {1, false, 7, 12, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sceneKind * 100 + row.reason * 10 + row.playOver);
        resetTasks();
        sceneHistory.reset(SceneId::Title);
        matching_ = ScriptedMatching{};
        network_.connectionOpen = 1;
        matchSettings.sceneKind = row.sceneKind;
        auto* scene = new HeadlessScene(nullptr);
        scene->playOver = row.playOver ? 1 : 0;
        scene->exitMatch(row.reason);
        for (int f = 0; f < 5 && scene->state != SceneState::Left; ++f) step(scene);
        EXPECT_EQ(scene->state, SceneState::Left);
        EXPECT_EQ(scene->nextSceneId, row.next);
        EXPECT_EQ(network_.connectionOpen, row.connectionOpen);
        EXPECT_EQ(matching_.leaves, 1);
    }
}

TEST_F(NetSceneFixture, APlayAgainKeepsTheLinkAndSetsUpTheRematchSlots)
{
    auto* scene = new HeadlessScene(nullptr);
    sceneHistory.reset(SceneId::Title);
    scene->keepLink = 1;
    currentSceneId = SceneId::Match2P;
    matching_.exchangeActive = false;
    scene->exitMatch(ExitReason::Rematch);
    step(scene, 2);
    EXPECT_EQ(scene->state, SceneState::Left);
    EXPECT_EQ(network_.cancelMatchingCalls, 0u) << "the link stays up";
    EXPECT_TRUE(matching_.running);
    EXPECT_EQ(matching_.leaves, 1);
    EXPECT_EQ(matching_.rematchSetups, 1);
    EXPECT_EQ(network_.connectionOpen, 1) << "still connected for the rematch";
    EXPECT_EQ(scene->nextSceneId, SceneId::Match2P);
}

TEST_F(NetSceneFixture, OverALocalLinkTheEndedMatchDisconnectsFirst)
{
    network_.connectionKind = NetworkManager::kConnectionLocal;
    matchSettings.matchKind = MatchKind::Ordinary;
    auto* scene = new HeadlessScene(nullptr);
    step(scene);
    scene->exitMatch(ExitReason::Return);
    EXPECT_EQ(scene->state, SceneState::Disconnect);
    step(scene);
    EXPECT_EQ(network_.disconnectCalls, 1u);
    EXPECT_EQ(scene->state, SceneState::Leave);
}

TEST_F(NetSceneFixture, ExitClearsTheFinishTheLastGameLeft)
{
    // A local game that one player loses by dropping every piece at once.
    networkManager = nullptr;
    matchSetupLocal(1, 2, 0);
    for (int slot = 0; slot < 4; ++slot) matchSettings.entries[slot].inputSlot = static_cast<uint8_t>(slot);
    auto* scene = new HeadlessScene(nullptr);
    for (int f = 0; f < 20000 && scene->state != SceneState::Finish && scene->state != SceneState::GameResult; ++f) {
        ::Input::inputPlayerStates[0].held = Nubi::HeadlessMatch::buttonsFor(Nubi::Input::kCommandDown);
        taskManagerUpdate();
        taskDeleteDead();
    }
    ASSERT_TRUE(scene->state == SceneState::Finish || scene->state == SceneState::GameResult);
    Nubi::Manager* m = scene->getManager();
    ASSERT_NE(m->getFinishKind(), 0) << "the game ended with a finish";
    scene->exitMatch(ExitReason::GoOn);
    EXPECT_EQ(m->getFinishKind(), 0);
    EXPECT_EQ(m->getFinishChain(), -1);
}

TEST_F(NetSceneFixture, TheDecidedGameMarkIsSetBeforeAndAfterAGameAndClearedAtItsStart)
{
    // A local versus match (it has sets); the network stays out of it.
    networkManager = nullptr;
    matchSetupLocal(1, 2, 0);
    auto* scene = new HeadlessScene(nullptr);
    step(scene);
    ASSERT_TRUE(scene->getManager()->hasSets());
    step(scene);
    EXPECT_EQ(scene->state, SceneState::SeedExchange);
    EXPECT_EQ(scene->setGameDecided, 1u) << "state 1 marks it";
    ASSERT_TRUE(stepUntilState(scene, SceneState::Play, 50));
    EXPECT_EQ(scene->setGameDecided, 0u) << "the game start clears it";
    scene->getManager()->stop();
    EXPECT_TRUE(scene->allPlayersDone());
    EXPECT_EQ(scene->setGameDecided, 1u) << "a decided game of a match with sets";
}

TEST_F(NetSceneFixture, TheWaitingGameStopsTheSearchUnlessItLeavesForTheNetworkMatch)
{
    // The endless game an arcade player plays while the matching looks for an opponent.
    network_.connectionOpen = 0;
    matchSetupLocal(1, 2, 0);
    matchSettings.sceneKind = SceneKind::Endless;
    struct Row {
        int reason;
        uint32_t cancels;
    };
    for (const Row row : {Row{6, 1}, Row{1, 1}, Row{11, 0}, Row{0, 0}}) {
        SCOPED_TRACE(row.reason);
        resetTasks();
        network_.cancelMatchingCalls = 0;
        auto* scene = new HeadlessScene(nullptr);
        step(scene);
        scene->exitMatch(row.reason);
        EXPECT_EQ(network_.cancelMatchingCalls, row.cancels);
    }
}

TEST_F(NetSceneFixture, TheReturnSceneAndThePendingReturnMarkAreTakenTogether)
{
    network_.connectionOpen = 0;
    matchSetupLocal(1, 2, 0);
    matchReturnSceneId = SceneId::DemoPlay;
    network_.pendingReturnMark[0] = network_.pendingReturnMark[1] = 1;
    auto* scene = new HeadlessScene(nullptr);
    step(scene);
    scene->exitMatch(ExitReason::Return);
    EXPECT_EQ(scene->nextSceneId, SceneId::DemoPlay);
    EXPECT_EQ(matchReturnSceneId, kSceneNone);
    EXPECT_EQ(network_.pendingReturnMark[0], 0);
    EXPECT_EQ(network_.pendingReturnMark[1], 0);
}

// ---- pausing a connected match ------------------------------------------------------------

class PauseFixture : public NetSceneFixture {
protected:
    // A connected local-link match of two humans (no exchange: the records carry the pause).
    HeadlessScene* connectedScene(int rule)
    {
        network_.connectionKind = NetworkManager::kConnectionLocal;
        matchSetupLocal(rule, 2, 0);
        // The versus match of two cabinets joined by a local link.
        matchSettings.matchKind = MatchKind::Legacy;
        auto* scene = new HeadlessScene(nullptr);
        step(scene);
        scene->menu.allowed = true;
        ::menuInputPlayer = 0;
        return scene;
    }
    void pressPause() { ::Input::inputPlayerStates[0].trigger = 0x0008; }
    void releasePause() { ::Input::inputPlayerStates[0].trigger = 0; }
    static constexpr uint8_t kDone = 0x01;
    static constexpr uint8_t kPause = 0x02;
};

TEST_F(PauseFixture, APressMarksTheOwnRecordAndEveryMachineOpensTheMenuWhenItSeesIt)
{
    auto* scene = connectedScene(1);
    ASSERT_EQ(scene->matchKind, MatchKind::Legacy);
    ASSERT_EQ(scene->messageExchange(), nullptr);
    matching_.recordsReady = false;
    pressPause();
    EXPECT_EQ(scene->pollPauseRequest(), 0) << "nothing before the records have come";
    EXPECT_EQ(matching_.ownRecord[1], 0);
    matching_.recordsReady = true;
    EXPECT_EQ(scene->pollPauseRequest(), 0) << "the press only marks this machine's record";
    EXPECT_EQ(matching_.ownRecord[1], kDone);
    releasePause();
    EXPECT_EQ(scene->pollPauseRequest(), 1) << "the own record done: the menu opens for slot 0";
    EXPECT_EQ(matching_.ownRecord[1], 0);
    EXPECT_EQ(scene->pollPauseRequest(), 0);
}

TEST_F(PauseFixture, ThePeersRecordsOpenTheMenuForItsSlotOrHoldThePlay)
{
    auto* scene = connectedScene(1);
    matching_.ownRecord[1] = kPause;
    matching_.peerRecord[1] = kPause;
    EXPECT_EQ(scene->pollPauseRequest(), 0);
    EXPECT_EQ(matching_.ownRecord[1], 0) << "a peer's pause clears this machine's pause bit";
    matching_.ownRecord[1] = kPause | kDone;
    matching_.peerRecord[1] = kDone;
    // Slot 0's own record comes first in slot order.
    EXPECT_EQ(scene->pollPauseRequest(), 1);
    EXPECT_EQ(matching_.ownRecord[1], 0);
    EXPECT_EQ(scene->pollPauseRequest(), 2) << "then the peer's done record opens it for slot 1";
}

TEST_F(PauseFixture, OtherConnectedMatchesAnswerTheLocalSlotAndANetworkMatchNeverPauses)
{
    auto* scene = connectedScene(1);
    scene->matchKind = MatchKind::Ordinary;
    pressPause();
    EXPECT_EQ(scene->pollPauseRequest(), 1);
    EXPECT_EQ(matching_.ownRecord[1], 0) << "only match kind 1 pauses through the records";
    scene->pauseRequested = 1;
    releasePause();
    EXPECT_EQ(scene->pollPauseRequest(), 1) << "a pause request acts like the key";
    EXPECT_EQ(scene->pauseRequested, 0);
    scene->matchKind = MatchKind::Network;
    pressPause();
    EXPECT_EQ(scene->pollPauseRequest(), 0);
}

// With the message exchange, a pause frame in it halts the computers still in play on the frame
// before it (the machines stop them alike) and opens no menu; without a computer in play
// nothing is halted.
TEST_F(PauseFixture, APauseFrameInTheExchangeHaltsTheComputersOnTheFrameBefore)
{
    for (const int computers : {1, 0}) {
        SCOPED_TRACE(computers ? "a computer plays" : "no computer");
        resetTasks();
        network_.connectionKind = NetworkManager::kConnectionInternet;
        matchSetupLocal(1, 2, computers);
        matchSettings.matchKind = MatchKind::Ordinary;
        auto* scene = new HeadlessScene(nullptr);
        ASSERT_NE(scene->messageExchange(), nullptr);
        scene->setupMatch();
        Nubi::Manager* manager = scene->getManager();
        ASSERT_NE(manager, nullptr);
        manager->setupMatch();
        scene->menu.allowed = true;
        ::menuInputPlayer = 0;
        ASSERT_TRUE(scene->messageExchange()->announcePause(50, 0));
        EXPECT_EQ(scene->pollPauseRequest(), 0) << "no menu opens here";
        EXPECT_EQ(manager->getHaltState(), computers ? Nubi::Manager::kHaltRequested : Nubi::Manager::kHaltNone);
        EXPECT_EQ(manager->getHaltFrame(), computers ? 49u : 0u);
    }
    resetTasks();
}

// A scene with a handicap menu.
using HandicapScene = match_test_support::HandicapAskingScene;

TEST_F(NetSceneFixture, AHandicapRequestPassesTheMenuStatesBeforeTheGame)
{
    networkManager = nullptr;
    matchSetupLocal(1, 2, 0);
    auto* plain = new HeadlessScene(nullptr);
    ASSERT_TRUE(stepUntilState(plain, SceneState::Play, 50));
    EXPECT_EQ(plain->handicapMenuOpenings, 0u) << "the base never asks for the menu";
    resetTasks();
    auto* scene = new HandicapScene(nullptr);
    ASSERT_TRUE(stepUntilState(scene, SceneState::StartWait, 50));
    step(scene);
    EXPECT_EQ(scene->state, SceneState::HandicapMenu);
    EXPECT_EQ(scene->handicapMenuOpenings, 1u);
    EXPECT_EQ(scene->handicapRequested, 0);
    ASSERT_TRUE(stepUntilState(scene, SceneState::Play, 10));
}

// A handicap menu that sets every player's level to 3 (its slot kind) when it closes.
class LevelSettingScene : public HandicapScene {
public:
    using HandicapScene::HandicapScene;
    bool stepHandicapMenu() override
    {
        for (int slot = 0; slot < 2; ++slot)
            matchSettings.entries[slot].slotFlags = static_cast<uint16_t>((matchSettings.entries[slot].slotFlags & ~7u) | 3u);
        return true;
    }
};

// The recording takes the entries again once the handicap menu has closed, so that the replay
// plays the game with the levels the players chose, not the ones from before the menu.
TEST_F(NetSceneFixture, TheReplayRecordsTheLevelsChosenInTheHandicapMenu)
{
    networkManager = nullptr;
    matchSetupLocal(1, 2, 0);
    matchSettings.entryScreen = 1;
    for (int slot = 0; slot < 2; ++slot) ASSERT_NE(matchSettings.entries[slot].slotFlags & 7u, 3u);
    auto* scene = new LevelSettingScene(nullptr);
    ASSERT_TRUE(stepUntilState(scene, SceneState::Play, 60));
    const Nubi::Replay::Record* recorder = Nubi::Replay::Record::instance();
    ASSERT_NE(recorder, nullptr);
    for (int slot = 0; slot < 2; ++slot) EXPECT_EQ(recorder->getEntry(slot).slotFlags & 7u, 3u) << "slot " << slot;
}

// ---- the result menu of a network match -------------------------------------------------------

class NetMenuFixture : public NetSceneFixture {
protected:
    // A scene whose set is over, its result menu open.
    HeadlessScene* sceneAtItsResultMenu()
    {
        auto* scene = new HeadlessScene(nullptr);
        step(scene);
        scene->menuOpen(0, 38);
        scene->resumeState = SceneState::Leaving;
        scene->setState(SceneState::Menu);
        sceneHistory.reset(SceneId::Title);
        currentSceneId = SceneId::Match2P;
        return scene;
    }
    int framesUntilLeft(HeadlessScene* scene, int limit)
    {
        for (int f = 1; f <= limit; ++f) {
            step(scene);
            if (scene->state >= SceneState::Leaving) return f;
        }
        return -1;
    }
    // One row of a menu whose link ends while it is open: the scene at its result menu with
    // `menu` answering for the menu and this player's choice `chosen`, the match's link
    // (`running`) ended; the scene leaves with `reason`, after the message that the opponent
    // left (over 100 frames) when `message`, and with its menu closed when `closedMenu`.
    void expectLeaveOnLinkEnd(PauseMenuService* menu, bool& running, int chosen, int reason, bool message,
                              bool closedMenu)
    {
        resetTasks();
        running = true;
        auto* scene = sceneAtItsResultMenu();
        scene->pauseMenuService = menu;
        scene->menu.chosen = chosen;
        running = false;
        const int frames = framesUntilLeft(scene, 400);
        EXPECT_GT(frames, 0);
        EXPECT_EQ(frames > 100, message) << frames << " frames";
        EXPECT_EQ(scene->exitReason, reason);
        if (closedMenu) {
            EXPECT_FALSE(scene->menu.open);
        }
        scene->pauseMenuService = nullptr;
        resetTasks();
    }
};

TEST_F(NetMenuFixture, AChoiceWaitsForTheRecordsAndStartsThemClean)
{
    auto* scene = sceneAtItsResultMenu();
    matching_.recordsReady = false;
    scene->menu.chosen = 7;
    step(scene, 3);
    EXPECT_EQ(scene->state, SceneState::Menu);
    EXPECT_EQ(matching_.resets, 0);
    matching_.recordsReady = true;
    step(scene);
    EXPECT_EQ(scene->state, SceneState::Leaving);
    EXPECT_EQ(scene->exitReason, 6);
    EXPECT_EQ(matching_.resets, 2) << "reset before and after the choice";
}

TEST_F(NetMenuFixture, PlayAgainWaitsForTheOpponentThenRestartsTheSceneOnTheSameLink)
{
    auto* scene = sceneAtItsResultMenu();
    scene->menu.chosen = 1;
    const int frames = framesUntilLeft(scene, 400);
    EXPECT_EQ(frames, 120) << "the opponent's message shows 120 frames";
    EXPECT_EQ(scene->exitReason, 8);
    EXPECT_EQ(scene->keepLink, 1);
    EXPECT_EQ(scene->opponentWaiting, 0);
}

// The opponent's machine flagged absent: the play-again turns into leaving.
struct HalfPresentMatching : ScriptedMatching {
    int presentPeerCount() const override { return 1; }
};

TEST_F(NetMenuFixture, ALeftOpponentTurnsPlayAgainIntoLeavingAfterTheMessage)
{
    HalfPresentMatching half;
    network_.matching = &half;
    auto* scene = sceneAtItsResultMenu();
    scene->menu.chosen = 1;
    const int frames = framesUntilLeft(scene, 400);
    EXPECT_EQ(frames, 120);
    EXPECT_EQ(scene->exitReason, 9);
    EXPECT_EQ(scene->keepLink, 0);
    resetTasks();
    network_.matching = &matching_;
}

TEST_F(NetMenuFixture, AMatchThatEndedClosesTheMenuAndLeaves)
{
    // The opponent's link gone, its lock-step (and so the records) ended with it or not yet.
    for (const bool recordsReady : {true, false}) {
        SCOPED_TRACE(recordsReady ? "records still there" : "records ended with the link");
        resetTasks();
        matching_.running = true;
        auto* scene = sceneAtItsResultMenu();
        matching_.running = false;
        matching_.recordsReady = recordsReady;
        step(scene);
        EXPECT_FALSE(scene->menu.open) << "no choice needed";
        EXPECT_EQ(scene->rematchWaiting, 1);
        const int frames = framesUntilLeft(scene, 400);
        EXPECT_GT(frames, 100);
        EXPECT_EQ(scene->exitReason, 9);
    }
    matching_.recordsReady = true;
}

// The match of a club room: unrated.
struct UnratedClubMatching : ScriptedMatching {
    bool isUnratedMatch() const override { return true; }
};

// A menu that has decided an item and still closes before reporting it.
struct ClosingMenu : PauseMenuService {
    int decided = 0;
    void open(int, int, uint32_t) override {}
    void close() override { decided = 0; }
    int pendingChoice() const override { return decided; }
};

// The opponent leaves after this player chose (it leaves as soon as it has the leader's
// choice), or before this menu took the leader's choice: whatever was chosen here or there,
// the choice becomes a play again that meets the message that the opponent left, and the
// scene then leaves with reason 9. Only this player's save of the replay runs first (below).
TEST_F(NetMenuFixture, AnyChoiceMetByTheOpponentsLeavingShowsTheMessageAndLeaves)
{
    struct Row {
        const char* what;
        int chosen;
        int pending;
        bool club;
    };
    const Row rows[] = {
        {"back to the top, reported", 7, 0, false},
        {"back to the top, menu still closing", 0, 7, false},
        {"search the league again, menu still closing", 0, 14, false},
        {"play again, reported", 1, 0, false},
        {"play again, menu still closing", 0, 1, false},
        {"a restart in place", 0, 8, false},
        {"the replay's save waits for the message", 20, 0, false},
        // A following machine's menu takes the leader's choice as its own decision.
        {"the leader's back to the top, taken here, menu still closing", 0, 7, true},
        {"the leader's back to the club, taken here, menu still closing", 0, 16, true},
        {"the leader's back to the club, reported", 16, 0, true},
        {"back to the top here, in a club", 7, 0, true},
    };
    UnratedClubMatching club;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ClosingMenu menu;
        menu.decided = row.pending;
        network_.matching = row.club ? static_cast<BaseMatching*>(&club) : &matching_;
        expectLeaveOnLinkEnd(&menu, row.club ? club.running : matching_.running, row.chosen, 9, true, !row.club);
    }
    network_.matching = &matching_;
    matching_.running = true;
}

// This player chose to save the replay, and the opponent leaves (its own choice took it
// away): the save is this player's and needs no opponent, so it runs (here, without a
// recorded match, its failure is shown) before the message that the opponent left and the
// way back to the lobby's wait. Reported or still closing, the choice is not turned into a
// play again.
TEST_F(NetMenuFixture, AReplaySaveChosenBeforeTheOpponentLeftStillRuns)
{
    struct Row {
        const char* what;
        int chosen;
        int pending;
    };
    const Row rows[] = {
        {"reported", 20, 0},
        {"menu still closing, then reported", 0, 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetTasks();
        matching_.running = true;
        ClosingMenu closing;
        auto* scene = sceneAtItsResultMenu();
        scene->pauseMenuService = &closing;
        closing.decided = row.pending;
        scene->menu.chosen = row.chosen;
        matching_.running = false;
        if (row.pending) {
            step(scene, 3);
            EXPECT_EQ(scene->rematchWaiting, 0) << "the closing menu's save is waited for";
            // The menu reports it as it closes.
            closing.decided = 0;
            scene->menu.chosen = 20;
        }
        bool saveRan = false;
        int frames = -1;
        for (int f = 1; f <= 400 && frames < 0; ++f) {
            step(scene);
            saveRan = saveRan || scene->replaySavePending;
            if (scene->state >= SceneState::Leaving) frames = f;
        }
        EXPECT_TRUE(saveRan) << "the save was never started";
        EXPECT_GT(frames, 100) << "the message that the opponent left follows";
        EXPECT_EQ(scene->exitReason, 9);
        scene->pauseMenuService = nullptr;
        resetTasks();
    }
    matching_.running = true;
}

TEST_F(NetMenuFixture, AboveTheRematchLimitPlayAgainIsRefusedExceptInTheInShopMode)
{
    VynArcadePlatform platform;
    ArcadeSettings settings;
    struct Row {
        ArcadeRules::Mode mode;
        uint16_t rating;
        int reason;
        uint32_t cancels;
    };
    // The server's rematch limit (the built-in 65535 allows every difference).
    KestoManager online;
    online.settings.rateDiffRematch = 300;
    kestoManager = &online;
    for (const Row row : {Row{ArcadeRules::Mode::Nationwide, 301, 9, 1}, Row{ArcadeRules::Mode::Nationwide, 300, 8, 0},
                          Row{ArcadeRules::Mode::InShop, 301, 8, 0}}) {
        SCOPED_TRACE(row.rating);
        resetTasks();
        matching_.running = true;
        network_.cancelMatchingCalls = 0;
        ArcadeRules rules(platform, settings);
        rules.beginPlay(3, row.mode);
        rules.rematchRating = row.rating;
        auto* scene = sceneAtItsResultMenu();
        scene->setArcade(&rules);
        scene->menu.chosen = 1;
        EXPECT_GT(framesUntilLeft(scene, 400), 0);
        EXPECT_EQ(scene->exitReason, row.reason);
        EXPECT_EQ(network_.cancelMatchingCalls, row.cancels);
        scene->setArcade(nullptr);
        resetTasks();
    }
    kestoManager = nullptr;
}

struct UnratedMatching : ScriptedMatching {
    bool isUnratedMatch() const override { return true; }
};

TEST_F(NetSceneFixture, AThirdDrawEndsTheMatchAsARatedLossOnlyWhenItCounts)
{
    VynArcadePlatform platform;
    ArcadeSettings settings;
    UnratedMatching unrated;
    struct Row {
        const char* what;
        BaseMatching* matching;
        ArcadeRules::Mode mode;
        bool opponentKnown;
        int32_t code;
    };
    const Row rows[] = {
        {"rated", &matching_, ArcadeRules::Mode::Nationwide, true, -23},
        {"unrated", &unrated, ArcadeRules::Mode::Nationwide, true, -24},
        {"in-shop", &matching_, ArcadeRules::Mode::InShop, true, -24},
        {"no opponent record", &matching_, ArcadeRules::Mode::Nationwide, false, -24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetTasks();
        matchSetupOnline(2, 0);
        for (int slot = 2; slot < 4; ++slot) matchSettings.entries[slot].slotFlags = kSlotEmpty;
        // Over a local link the meeting points pass at once.
        network_.connectionKind = NetworkManager::kConnectionLocal;
        network_.matching = row.matching;
        network_.hasOpponentRecord = row.opponentKnown;
        network_.opponentRating = 2100;
        network_.freshResults();
        network_.endMatchCalls = 0;
        ArcadeRules rules(platform, settings);
        rules.beginPlay(3, row.mode);
        auto* scene = new HeadlessScene(nullptr);
        step(scene);
        scene->setArcade(&rules);
        ASSERT_EQ(scene->matchKind, MatchKind::Network);
        // Every game so far was drawn: the limit is reached.
        scene->getManager()->setDrawLimit(0);
        scene->waitFrames = 0;
        scene->setState(SceneState::NextGame);
        step(scene);
        int32_t code = 0, level = 0;
        ASSERT_TRUE(network_.waitingResult(&code, &level));
        EXPECT_EQ(code, row.code);
        EXPECT_EQ(level, 2);
        EXPECT_EQ(rules.lives, 2) << "the draws cost a life";
        const bool lost = row.code == -23;
        EXPECT_EQ((matchSettings.entries[1].slotFlags & kSlotSetWinner) != 0, lost) << "the opponent won";
        EXPECT_EQ(network_.endMatchCalls, lost ? 1u : 0u);
        if (lost) {
            EXPECT_FALSE(network_.lastEndMatchResult);
        }
        scene->setArcade(nullptr);
    }
    resetTasks();
    network_.matching = &matching_;
}

// The rated loss of the third draw is the cabinet's own player's on either end of the link:
// the opponent's seat wins and the first player's rating takes the loss.
TEST_F(NetSceneFixture, AThirdDrawBooksTheLossOnTheCabinetsOwnPlayerOnEitherSeat)
{
    VynArcadePlatform platform;
    ArcadeSettings settings;
    for (const int seat : {0, 1}) {
        SCOPED_TRACE(seat);
        resetTasks();
        matchSetupOnline(2, seat);
        for (int slot = 2; slot < 4; ++slot) matchSettings.entries[slot].slotFlags = kSlotEmpty;
        network_.connectionKind = NetworkManager::kConnectionLocal;
        matching_.own = seat;
        matching_.host = seat == 0;
        network_.hasOpponentRecord = true;
        network_.opponentRating = 2100;
        network_.freshResults();
        playerTableClear();
        playerTable.count = 1;
        playerTable.entries[0].userId = 0x51;
        playerTable.entries[0].net.rating = 2000;
        ArcadeRules rules(platform, settings);
        rules.beginPlay(3, ArcadeRules::Mode::Nationwide);
        auto* scene = new HeadlessScene(nullptr);
        step(scene);
        scene->setArcade(&rules);
        scene->getManager()->setDrawLimit(0);
        scene->waitFrames = 0;
        scene->setState(SceneState::NextGame);
        step(scene);
        scene->setArcade(nullptr);
        int32_t code = 0, level = 0;
        ASSERT_TRUE(network_.waitingResult(&code, &level));
        EXPECT_EQ(code, -23);
        EXPECT_NE(matchSettings.entries[1 - seat].slotFlags & kSlotSetWinner, 0) << "the opponent's seat won";
        EXPECT_EQ(matchSettings.entries[seat].slotFlags & kSlotSetWinner, 0);
        // A loss of 2000 against 2100: 2000 + 32 x (-0.05 - 1 / (1 + 10^0.25)), rounded down
        // after adding a half.
        EXPECT_EQ(playerTable.entries[0].net.rating, 1987);
    }
    playerTableClear();
    resetTasks();
    matching_.own = 0;
    matching_.host = true;
}

// Fewer machines connected than the link expects.
struct MissingPeerMatching : ScriptedMatching {
    int connectedPeerCount() const override { return 1; }
    int expectedPeerCount() const override { return 2; }
};

TEST_F(NetMenuFixture, AnOpponentThatNeverComesBackEndsTheMatchOnce)
{
    MissingPeerMatching missing;
    network_.matching = &missing;
    auto* scene = sceneAtItsResultMenu();
    scene->menu.chosen = 1;
    step(scene, 3599);
    EXPECT_EQ(network_.abortCalls, 0u);
    EXPECT_EQ(scene->state, SceneState::Menu);
    step(scene, 50);
    EXPECT_EQ(network_.abortCalls, 1u);
    resetTasks();
    network_.matching = &matching_;
}

// The match's message window as the wait's notices meet it: each notice comes up over a few
// frames and stays until it is closed.
struct NoticeWindow : ReplayDlg::MatchDialog {
    std::vector<int> opened;
    int closes = 0;
    bool up = false;
    mutable int comingUp = 0;
    void open(int message, int buttons, const char16_t*, int) override
    {
        opened.push_back(message);
        EXPECT_EQ(buttons, kButtonsNone) << "a notice has no buttons";
        up = true;
        comingUp = 5;
    }
    void close() override
    {
        if (!up) return;
        up = false;
        ++closes;
    }
    void listenTo(int) override {}
    bool isOpening() const override { return up && comingUp > 0 && comingUp-- > 0; }
    bool isOpen() const override { return up; }
    int32_t chosenButton() const override { return -1; }
    void dismiss() override {}
};

TEST_F(NetMenuFixture, ThePlayAgainWaitShowsItsNoticeForItsFramesAndClosesIt)
{
    MissingPeerMatching missing;
    HalfPresentMatching half;
    VynArcadePlatform platform;
    ArcadeSettings settings;
    KestoManager online;
    online.settings.rateDiffRematch = 300;
    struct Row {
        const char* what;
        BaseMatching* matching;
        uint16_t rating;  // the paid play's rating value (0: no paid play)
        std::vector<int> notices;
        int reason;
    };
    const Row rows[] = {
        {"the opponent comes back", &matching_, 0, {23}, 8},
        {"the opponent left", &half, 0, {21}, 9},
        {"above the rematch limit", &matching_, 301, {22}, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetTasks();
        kestoManager = &online;
        network_.matching = row.matching;
        matching_.running = true;
        NoticeWindow window;
        ReplayDlg::matchDialog = &window;
        ArcadeRules rules(platform, settings);
        rules.beginPlay(3);
        rules.rematchRating = row.rating;
        auto* scene = sceneAtItsResultMenu();
        if (row.rating != 0) scene->setArcade(&rules);
        scene->menu.chosen = 1;
        const int frames = framesUntilLeft(scene, 400);
        EXPECT_GT(frames, 120 + 5) << "120 frames counted while the notice showed, after it came up";
        EXPECT_LT(frames, 120 + 5 + 5);
        EXPECT_EQ(window.opened, row.notices);
        EXPECT_EQ(window.closes, 1);
        EXPECT_FALSE(window.up);
        EXPECT_EQ(scene->exitReason, row.reason);
        scene->setArcade(nullptr);
        ReplayDlg::matchDialog = nullptr;
        resetTasks();
    }
    // Waiting for the opponent's cabinet to connect again: the busy notice, left up.
    network_.matching = &missing;
    kestoManager = nullptr;
    NoticeWindow window;
    ReplayDlg::matchDialog = &window;
    auto* scene = sceneAtItsResultMenu();
    scene->menu.chosen = 1;
    step(scene, 60);
    EXPECT_EQ(window.opened, std::vector<int>{20});
    EXPECT_TRUE(window.up);
    ReplayDlg::matchDialog = nullptr;
    resetTasks();
    network_.matching = &matching_;
}

// The other cabinet's play-again request, as the matching object holds it: still missing
// while that player is in his own replay save (his menu takes the leader's play again only
// when it comes back), there once it has taken it.
struct SavingPeerMatching : ScriptedMatching {
    bool peerRequested = false;
    bool isPauseWaiting() const override { return !peerRequested; }
};

TEST_F(NetMenuFixture, TheLeadersPlayAgainWaitsUntilTheOtherCabinetHasTakenItThenBothRestart)
{
    SavingPeerMatching saving;
    struct Row {
        const char* what;
        bool leader;
        int requestAfter;  // frames until the other's request stands
        std::vector<int> notices;
    };
    // The wait runs well past the lock-step's 600 frames and the menu's 30-second countdown.
    const Row rows[] = {
        {"the leader waits for the other's save", true, 2000, {20, 23}},
        {"the request is there at once", true, 0, {23}},
        {"a follower waits for nobody", false, -1, {23}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetTasks();
        saving.host = row.leader;
        saving.peerRequested = row.requestAfter == 0;
        network_.matching = &saving;
        network_.abortCalls = 0;
        network_.cancelMatchingCalls = 0;
        NoticeWindow window;
        ReplayDlg::matchDialog = &window;
        auto* scene = sceneAtItsResultMenu();
        scene->menu.chosen = 1;
        if (row.requestAfter > 0) {
            step(scene, row.requestAfter);
            EXPECT_EQ(scene->state, SceneState::Menu) << "still on the result menu";
            EXPECT_EQ(window.opened, std::vector<int>{20}) << "waiting for the other cabinet";
            saving.peerRequested = true;
        }
        const int frames = framesUntilLeft(scene, 400);
        EXPECT_GT(frames, 120) << "the notice that the match is finishing, 120 frames";
        EXPECT_LT(frames, 120 + 5 + 5);
        EXPECT_EQ(window.opened, row.notices);
        EXPECT_EQ(scene->exitReason, 8) << "the new match in the same scene";
        EXPECT_EQ(scene->keepLink, 1);
        EXPECT_EQ(network_.abortCalls, 0u);
        EXPECT_EQ(network_.cancelMatchingCalls, 0u);
        ReplayDlg::matchDialog = nullptr;
        resetTasks();
    }
    network_.matching = &matching_;
}

TEST_F(NetMenuFixture, AnOtherCabinetStillSavingPastThePlayAgainWaitIsLetGoAndTheLeaderSaysHeDidNotComeBack)
{
    SavingPeerMatching saving;
    network_.matching = &saving;
    NoticeWindow window;
    ReplayDlg::matchDialog = &window;
    auto* scene = sceneAtItsResultMenu();
    scene->menu.chosen = 1;
    step(scene, 3599);
    EXPECT_EQ(scene->state, SceneState::Menu);
    EXPECT_EQ(network_.cancelMatchingCalls, 0u);
    step(scene);
    // Still linked: not a lost link (no network error), the link is given up.
    EXPECT_EQ(network_.cancelMatchingCalls, 1u);
    EXPECT_EQ(network_.abortCalls, 0u);
    const int frames = framesUntilLeft(scene, 400);
    EXPECT_GT(frames, 120) << "the notice that the other player did not come back in time, 120 frames";
    EXPECT_EQ(window.opened, (std::vector<int>{20, 25}));
    EXPECT_EQ(scene->exitReason, 9) << "back to the club room's wait";
    EXPECT_EQ(scene->keepLink, 0);
    EXPECT_EQ(network_.cancelMatchingCalls, 1u) << "given up once";
    ReplayDlg::matchDialog = nullptr;
    resetTasks();
    network_.matching = &matching_;
}

// ---- two scenes of one process over a socket pair -----------------------------------------------

// One cabinet of the pair: its network manager, its matching object and its scene. Its
// globals are put in place while it steps.
struct Cabinet {
    support::RecordingNetworkManager network;
    LocalMatching* matching = nullptr;
    HeadlessScene* scene = nullptr;
};

class TwoScenes : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = networkManager;
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, fds_), 0);
        taskSystemInit();
        randSeed(91);
        resetRuleOptions(classicRuleOptions);
    }

    void TearDown() override
    {
        resetTasks();
        networkManager = previous_;
        for (Cabinet* c : {&a_, &b_}) delete c->matching;
        close(fds_[0]);
        close(fds_[1]);
        resetRuleOptions(classicRuleOptions);
    }

    void build(bool withExchange)
    {
        int slot = 0;
        for (Cabinet* c : {&a_, &b_}) {
            c->matching = new LocalMatching(fds_[slot], slot, 1 - slot, 0);
            c->matching->useExchangeRecords(true);
            c->matching->setNetworkMatchRunning(true);
            c->network.phase = 1;
            c->network.connectionOpen = 1;
            c->network.connectionKind = NetworkManager::kConnectionInternet;
            c->network.matching = c->matching;
            networkManager = &c->network;
            matchSetupOnline(2, slot);
            for (int s = 2; s < 4; ++s) matchSettings.entries[s].slotFlags = kSlotEmpty;
            matchSettings.entryScreen = 5;
            c->scene = new HeadlessScene(nullptr, withExchange);
            ++slot;
        }
    }

    // One frame of a cabinet; a cabinet that waits keeps its link going without stepping
    // its scene.
    void stepCabinet(Cabinet& c, bool sceneSteps = true)
    {
        networkManager = &c.network;
        c.matching->update();
        if (sceneSteps) c.scene->stepScene();
        if (NetPlay::Exchange* e = c.scene->messageExchange()) e->update();
    }

    // Both cabinets step, a before b, until both reach `state` (they wait there).
    bool runBothUntil(SceneState state, int limit, const std::function<void()>& between = {})
    {
        for (int i = 0; i < limit; ++i) {
            stepCabinet(a_, a_.scene->state != state);
            if (between) between();
            stepCabinet(b_, b_.scene->state != state);
            if (a_.scene->state == state && b_.scene->state == state) return true;
        }
        return false;
    }

    Cabinet a_, b_;
    int fds_[2] = {-1, -1};
    NetworkManager* previous_ = nullptr;
};

TEST_F(TwoScenes, OverTheRecordsBothTakeOneSeedAndThePeerEchoesTheHostsOptions)
{
    build(false);
    classicRuleOptions.targetPoints = 120;
    // Up to the hand-shake: both meet at barrier 16 and take slot 1's seed.
    ASSERT_TRUE(runBothUntil(SceneState::RuleOptions, 50));
    const uint32_t seedA = a_.scene->getManager()->getSeed();
    EXPECT_EQ(seedA, b_.scene->getManager()->getSeed());
    EXPECT_EQ(seedA, b_.scene->lastSeed) << "the last human slot's seed";
    EXPECT_NE(a_.scene->lastSeed, b_.scene->lastSeed);
    // The host writes its options; the peer's own value differs until it takes the host's.
    stepCabinet(a_);
    EXPECT_EQ(a_.scene->state, SceneState::RuleOptions) << "the host waits for the echo";
    classicRuleOptions.targetPoints = 300;
    ASSERT_TRUE(runBothUntil(SceneState::StartBarrier, 50));
    EXPECT_EQ(b_.scene->ruleOptionsTaken, 1);
    EXPECT_EQ(a_.scene->ruleOptionsTaken, 0);
    EXPECT_EQ(classicRuleOptions.targetPoints, 120) << "the peer applied the host's options";
    const uint8_t* echo = a_.matching->peerExchangeRecord(1);
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(NetPlay::getU16(echo + 2), 1) << "the host's turn number + 1";
    // The second barrier (18) lets both start the game.
    const auto atSecondBarrier = [this] {
        return a_.scene->state == SceneState::StartBarrier || b_.scene->state == SceneState::StartBarrier;
    };
    for (int i = 0; i < 20 && atSecondBarrier(); ++i) {
        stepCabinet(a_);
        stepCabinet(b_);
    }
    EXPECT_NE(a_.scene->state, SceneState::StartBarrier);
    EXPECT_NE(b_.scene->state, SceneState::StartBarrier);
}

TEST_F(TwoScenes, OverTheExchangeTheHostSendsItsOptionsAsAMessage)
{
    build(true);
    classicRuleOptions.targetPoints = 150;
    classicRuleOptions.gamesToWin = 3;
    ASSERT_TRUE(runBothUntil(SceneState::RuleOptions, 100));
    EXPECT_EQ(a_.scene->getManager()->getSeed(), b_.scene->getManager()->getSeed());
    EXPECT_EQ(a_.scene->messageExchange()->sceneFlag, 1);
    EXPECT_EQ(b_.scene->messageExchange()->sceneFlag, 1);
    ASSERT_TRUE(runBothUntil(SceneState::StartBarrier, 100));
    EXPECT_EQ(a_.scene->handshakeCounter, 1) << "one accepted send";
    EXPECT_EQ(b_.scene->handshakeCounter, 0) << "the peer sends nothing";
    // The message reaches the peer's exchange while both wait at the next barrier.
    for (int i = 0; i < 10 && b_.scene->netHooks().ruleOptionCount == 0; ++i) {
        stepCabinet(a_);
        stepCabinet(b_);
    }
    ASSERT_EQ(b_.scene->netHooks().ruleOptionCount, 1u);
    EXPECT_EQ(a_.scene->netHooks().ruleOptionCount, 0u);
    const uint8_t* record = b_.scene->netHooks().lastRuleOptions;
    EXPECT_EQ(record[6], 3) << "games to win";
    EXPECT_EQ(NetPlay::getU16(record + 8), 150) << "target points";
}

} // namespace

} // namespace in_game_scene_net_test
