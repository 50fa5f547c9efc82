// The online test kit against the objects it stands for: with its default script each fake
// answers the calls the screens make as the platform's own object does, so a fake cannot
// drift from the thing it fakes; and what it scripts (busy frames, never idle, refused
// uploads, station lists, replay bodies, messages with their sender) does what it says.

#include "support/ScriptedNetworkManager.h"
#include "support/ScopedNetworkManager.h"

#include "formats/ReplayWriter.h"
#include "online/AuthenticationInet_Win.h"
#include "online/DataStore_Win.h"
#include "online/MatchingInet_Win.h"
#include "online/MatchingMessage.h"
#include "online/NetworkManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace scripted_online_objects_test {
namespace {

using support::ScriptedBusy;
using support::ScriptedNetworkManager;

// What a screen can see of a manager after each step.
std::string managerView(const NetworkManager& manager)
{
    // Each step becomes one labelled line of text, so a mismatch between two managers can be read
    // straight from the test output. Flags print as 0 or 1. Pointers are reduced to whether they
    // are set, because the addresses of two separate managers would differ even when both behave
    // alike.
    return "phase " + std::to_string(manager.phase) + " objects " + std::to_string(manager.subObjectCount) +
           " busy " + std::to_string(manager.isBusy()) + " internet " + std::to_string(manager.isInternetConnection()) +
           " idle " + std::to_string(manager.isIdle()) + " auth " + std::to_string(manager.authentication != nullptr) +
           " matching " + std::to_string(manager.matching != nullptr) + " ranking " +
           std::to_string(manager.ranking != nullptr) + " store " + std::to_string(manager.dataStore != nullptr) +
           " list " + std::to_string(manager.rankingList != nullptr) + " results " +
           std::to_string(manager.results != nullptr);
}

// Drives one manager through a full connect and disconnect and returns 16 entries whose index
// names the step: 0 is the answer to connect, 1 the view after it, 2 to 7 the updates, 8 the
// second connect, 9 the view after disconnect, 10 to 15 the updates that follow.
std::vector<std::string> connectAndDisconnect(NetworkManager& manager)
{
    std::vector<std::string> seen;
    // The guard lasts until this function returns, so two managers driven one after the other are
    // not installed at the same time.
    support::ScopedNetworkManager installed(&manager);
    seen.push_back("connect " + std::to_string(manager.connect(NetworkManager::kConnectionInternet)));
    seen.push_back(managerView(manager));
    // Six updates go past the end of the start: with no busy frames the running phase is reached
    // on the fourth, so the last two views also show that the manager stays put.
    for (int frame = 0; frame < 6; ++frame) {
        manager.update();
        seen.push_back(managerView(manager));
    }
    // Asks for a connection while one is already up. Only the answer is noted here; the next view
    // is taken after disconnect.
    seen.push_back("again " + std::to_string(manager.connect(NetworkManager::kConnectionInternet)));
    manager.disconnect();
    seen.push_back(managerView(manager));
    for (int frame = 0; frame < 6; ++frame) {
        manager.update();
        seen.push_back(managerView(manager));
    }
    return seen;
}

TEST(ScriptedNetworkManager, ConnectAndDisconnectStepAsThePlatformManagerDoes)
{
    NetworkManager_Win platform;
    ScriptedNetworkManager scripted;
    // The runs share no manager, so the order in which the two arguments are evaluated does not
    // matter.
    EXPECT_EQ(connectAndDisconnect(scripted), connectAndDisconnect(platform));
}

// The manager starts its objects one after another, each taking at least the update that
// finds it no longer busy: the running phase comes after the sum of max(frames, 1).
TEST(ScriptedNetworkManager, BusyObjectsHoldTheStartingPhaseForTheirFrames)
{
    // The expected count is the sum of max(frames, 1) over the three objects, plus one last update
    // that enters the running phase. For 0, 2, 5 that is 1 + 2 + 5 + 1 = 9; for 3, 0, 0 it is 3 +
    // 1 + 1 + 1 = 6.
    struct Case {
        int authentication, matching, store;
        int updatesToRunning;
    };
    const Case cases[] = {
        {0, 0, 0, 4},
        {3, 0, 0, 6},
        {0, 2, 5, 9},
    };
    for (const Case& c : cases) {
        // The cases share the same checks, so the trace tells which frame counts a failure belongs
        // to.
        SCOPED_TRACE(std::to_string(c.authentication) + "," + std::to_string(c.matching) + "," + std::to_string(c.store));
        ScriptedNetworkManager manager;
        // The frames are set before connect, so they are in place whenever the manager comes to
        // start an object.
        manager.authenticationScript.frames = c.authentication;
        manager.matchingScript.frames = c.matching;
        manager.dataStoreScript.frames = c.store;
        ASSERT_TRUE(manager.connect(NetworkManager::kConnectionInternet));
        int updates = 0;
        // The limit of 100 ends the loop if the running phase is not reached; the count then
        // differs from the expected one and the test fails instead of hanging. Busy is checked
        // ahead of each update, so it must hold through the whole start.
        while (manager.phase != NetworkManager::kPhaseRunning && updates < 100) {
            EXPECT_TRUE(manager.isBusy());
            manager.update();
            ++updates;
        }
        EXPECT_EQ(updates, c.updatesToRunning);
        ASSERT_NE(manager.scriptedDataStore(), nullptr);
        // One begin only: waiting for the store over several updates must not start it again.
        EXPECT_EQ(manager.scriptedDataStore()->script.begun, 1u);
    }
}

TEST(ScriptedNetworkManager, AnObjectBusyForEverNeverLetsTheManagerRestOrRun)
{
    ScriptedNetworkManager manager;
    manager.authenticationScript.frames = ScriptedBusy::kForever;
    ASSERT_TRUE(manager.connect(NetworkManager::kConnectionInternet));
    // Far more updates than the longest finite case needs (9), so a manager still starting here is
    // held by the authentication object.
    for (int frame = 0; frame < 500; ++frame) manager.update();
    EXPECT_EQ(manager.phase, NetworkManager::kPhaseStarting);
    EXPECT_TRUE(manager.isBusy());

    // Stopping reaches the authentication object last, and it never ends its stop.
    manager.disconnect();
    for (int frame = 0; frame < 500; ++frame) manager.update();
    EXPECT_EQ(manager.phase, NetworkManager::kPhaseStopping);
    // The one object left is the authentication; the matching is already gone, as the checks below
    // show.
    EXPECT_EQ(manager.subObjectCount, 1);
    EXPECT_FALSE(manager.isIdle());
    EXPECT_NE(manager.scriptedAuthentication(), nullptr);
    EXPECT_EQ(manager.scriptedMatching(), nullptr);
    // A manager that is still stopping refuses a new connection.
    EXPECT_FALSE(manager.connect(NetworkManager::kConnectionInternet));
}

TEST(ScriptedNetworkManager, ResultsGoThroughTheManagersQueue)
{
    ScriptedNetworkManager manager;
    ASSERT_TRUE(manager.connect(NetworkManager::kConnectionInternet));
    ASSERT_NE(manager.scriptedMatching(), nullptr);
    // The matching holds the manager's own queue, not one of its own, so a result pushed on either
    // side is seen by both.
    EXPECT_EQ(manager.scriptedMatching()->results, manager.results);
    manager.results->push(-7, 3);
    // Both start at 0, unlike the pushed -7 and 3, so the checks pass only if the call wrote them.
    int32_t code = 0, level = 0;
    ASSERT_TRUE(manager.waitingResult(&code, &level));
    EXPECT_EQ(code, -7);
    EXPECT_EQ(level, 3);
    // Reading the waiting result leaves it in the queue: the matching still reports one
    // afterwards.
    EXPECT_TRUE(manager.scriptedMatching()->isResultQueued());
}

// [SECTION] Authentication and data store

template <typename Object>
std::vector<int> lifeAnswers(Object& object)
{
    // Five pairs of busy and succeeded: before the start, after it, after an update, after the
    // stop and after one more update. A difference at index 5, for example, is the succeeded
    // answer after the first update.
    std::vector<int> answers;
    auto note = [&] {
        answers.push_back(object.isBusy());
        answers.push_back(object.isSucceeded());
    };
    note();
    object.start();
    note();
    object.update();
    note();
    object.stop();
    note();
    object.update();
    note();
    return answers;
}

TEST(ScriptedAuthentication, DefaultAnswersAreThePlatformObjects)
{
    AuthenticationInet_Win platform;
    support::ScriptedAuthentication scripted;
    EXPECT_EQ(lifeAnswers(scripted), lifeAnswers(platform));
}

TEST(ScriptedAuthentication, FailsAfterItsFrames)
{
    support::ScriptedAuthentication scripted;
    // Two frames keep the object busy after start and after the first update; the second update
    // ends it, and only then does the scripted failure count as its outcome.
    scripted.script.frames = 2;
    scripted.script.succeeds = false;
    scripted.start();
    EXPECT_TRUE(scripted.isBusy());
    scripted.update();
    EXPECT_TRUE(scripted.isBusy());
    scripted.update();
    EXPECT_FALSE(scripted.isBusy());
    EXPECT_FALSE(scripted.isSucceeded());
    EXPECT_EQ(scripted.updates, 2u);
}

// The calls the station and posting screens make on a data store, and what they see.
std::vector<int> storeAnswers(DataStore_Win& store)
{
    // The life cycle comes first, so the calls below are made on a store that has already been
    // stopped. Their answers follow at index 10 and up.
    std::vector<int> answers = lifeAnswers(store);
    answers.push_back(store.beginSave());
    answers.push_back(store.hasHomeRegion());
    const uint32_t ids[2] = {7, 3};
    store.requestReplayList(ids, 2);
    answers.push_back(int(store.replayList.size()));
    store.requestReplayList(nullptr, 0);
    answers.push_back(int(store.replayList.size()));
    // Room for a whole replay and its byte-order byte, so the size gives no reason to refuse. The
    // fill pattern makes a write visible: the answer noted is 1 when the buffer was left alone.
    std::vector<uint8_t> held(Nubi::Replay::kReplayBytes + 1, 0xA5);
    store.requestReplay(42, held.data(), held.size());
    answers.push_back(held == std::vector<uint8_t>(held.size(), 0xA5));
    answers.push_back(store.isBusy());
    return answers;
}

TEST(ScriptedDataStore, DefaultAnswersAreThePlatformObjects)
{
    DataStore_Win platform;
    support::ScriptedDataStore scripted;
    EXPECT_EQ(storeAnswers(scripted), storeAnswers(platform));
}

// A replay of one game in which only the seed varies, so replays made from different seeds can be
// told apart by their bodies.
Formats::ReplaySpec replayOf(uint32_t seed)
{
    Formats::ReplaySpec spec;
    Formats::ReplayGameSpec game;
    game.seed = seed;
    game.frames[0] = {1, 1, 2, 3};
    game.frames[1] = {0, 4, 4};
    spec.games.push_back(game);
    return spec;
}

TEST(ScriptedDataStore, ServesPostersListsInTheOrderAskedAndWholeReplayBodies)
{
    support::ScriptedDataStore store;
    store.post(7, 700, replayOf(1));
    store.post(3, 300, replayOf(2), /*stored*/ true, /*picked*/ true);
    store.post(7, 701, replayOf(3));

    // The order of the ids leads, then the order of posting within one poster: 3 gives 300, then 7
    // gives 700 and 701, although 700 was posted first.
    const uint32_t ids[2] = {3, 7};
    store.requestReplayList(ids, 2);
    ASSERT_EQ(store.replayList.size(), 3u);
    EXPECT_EQ(store.replayList[0].replayId, 300u);
    EXPECT_EQ(store.replayList[1].replayId, 700u);
    EXPECT_EQ(store.replayList[2].replayId, 701u);
    // No ids at all asks for the picked replays instead, and only 300 was posted as picked.
    store.requestReplayList(nullptr, 0);
    ASSERT_EQ(store.replayList.size(), 1u);
    EXPECT_EQ(store.replayList[0].replayId, 300u);

    // The body is the writer's, followed by its byte-order byte.
    std::vector<uint8_t> held(Nubi::Replay::kReplayBytes + 1, 0);
    store.requestReplay(300, held.data(), held.size());
    const std::vector<uint8_t> stored = Formats::buildReplay(replayOf(2), true);
    // The size must hold before the comparison below, which reads as many bytes from the buffer as
    // the built replay has.
    ASSERT_EQ(stored.size(), Nubi::Replay::kReplayBytes);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), held.begin()));
    EXPECT_EQ(held.back(), 0);
    // 701 was posted without the stored flag, so it comes in the native form with 1 as its last
    // byte. The buffer is reused, so that byte has to change from the 0 left by 300.
    store.requestReplay(701, held.data(), held.size());
    const std::vector<uint8_t> native = Formats::buildReplay(replayOf(3));
    EXPECT_TRUE(std::equal(native.begin(), native.end(), held.begin()));
    EXPECT_EQ(held.back(), 1);
    // The list entry carries the header as the game holds it.
    EXPECT_EQ(std::memcmp(&store.replayList[0].header, Formats::buildReplay(replayOf(2)).data(),
                          sizeof(Nubi::Replay::ReplayHeader)),
              0);

    // Too small a place takes nothing.
    std::vector<uint8_t> small(Nubi::Replay::kReplayBytes, 0x11);
    // One byte short: the body alone would fit, but not the byte-order byte after it. The request
    // is still recorded, as the last check shows.
    store.requestReplay(700, small.data(), small.size());
    EXPECT_EQ(small, std::vector<uint8_t>(small.size(), 0x11));
    EXPECT_EQ(store.replayRequests, (std::vector<uint64_t>{300, 701, 700}));
}

TEST(ScriptedDataStore, RefusedUploadsAreCountedAndAnswerFalse)
{
    support::ScriptedDataStore store;
    EXPECT_TRUE(store.beginSave());
    // Uploads are accepted until this is switched off, so the counts end at one kept and two
    // refused.
    store.keepUploads = false;
    EXPECT_FALSE(store.beginSave());
    EXPECT_FALSE(store.beginSave());
    EXPECT_EQ(store.uploadsKept, 1u);
    EXPECT_EQ(store.uploadsRefused, 2u);
}

// [SECTION] Matching

template <typename Matching>
std::vector<int> matchingAnswers(Matching& matching)
{
    // Only needed as a place to write to; its contents are not compared. The list is evaluated
    // from left to right, so the index of a difference names the call: index 8 is the profile of
    // player 1, whom neither object has.
    MatchProfile profile{};
    return {matching.isBusy(),
            matching.isIdle(),
            matching.isSucceeded(),
            matching.getPlayerCount(),
            matching.getLocalPlayerIndex(),
            matching.getHostPlayerIndex(),
            matching.getPeerLatency(1),
            matching.isPeerProfileReceived(),
            matching.getPeerProfile(1, profile),
            int(matching.getPlayerId(1)),
            matching.isInternetMatching(),
            matching.isNetworkMatchRunning(),
            matching.isHost(),
            matching.isGameLinkOpen(),
            matching.connectedPeerCount(),
            int(matching.readiness().state),
            matching.readiness().count,
            matching.lastResult,
            matching.isResultQueued(),
            matching.isSyncFrameReady()};
}

TEST(ScriptedMatching, DefaultAnswersAreThoseOfTheInternetMatchingWithoutAPeer)
{
    // Each object gets its own queue, so a result in one cannot show in the other's answers. They
    // are declared first and so outlive the objects that point to them.
    NetworkResult platformQueue, scriptedQueue;
    MatchingInet_Win platform(&platformQueue);
    support::ScriptedMatching scripted;
    scripted.results = &scriptedQueue;
    EXPECT_EQ(matchingAnswers(scripted), matchingAnswers(platform));
}

// What the receive callback stores. The sender starts at -1, which differs from the connection 0
// the test delivers from.
struct Received {
    int sender = -1;
    std::vector<uint8_t> bytes;
};

TEST(ScriptedMatching, DeliversUserMessagesWithTheirSenderAndRecordsWhatIsSent)
{
    support::ScriptedMatching matching;
    // Two players with this side as player 1 and the other as host, so the peer's values are
    // scripted at index 0 and isHost must answer false.
    matching.playerCount = 2;
    matching.localIndex = 1;
    matching.hostIndex = 0;
    matching.latency[0] = 48;
    matching.profileReceived[0] = true;
    matching.profiles[0].rank = 12;
    EXPECT_FALSE(matching.isHost());
    EXPECT_TRUE(matching.isPeerProfileReceived());
    EXPECT_EQ(matching.getPeerLatency(0), 48);
    MatchProfile profile{};
    ASSERT_TRUE(matching.getPeerProfile(0, profile));
    EXPECT_EQ(profile.rank, 12);
    EXPECT_FALSE(matching.getPeerProfile(2, profile)) << "no third player";

    EXPECT_FALSE(matching.deliver(0, {1})) << "no handler";
    Received got;
    matching.setReceiveCallback(
        [](int connection, const uint8_t* message, size_t length, void* user) {
            auto* into = static_cast<Received*>(user);
            into->sender = connection;
            // The bytes are copied because the message belongs to the deliver call and is gone by
            // the time the test compares it.
            into->bytes.assign(message, message + length);
        },
        &got);
    ASSERT_TRUE(matching.deliver(0, {9, 8, 7}));
    EXPECT_EQ(got.sender, 0);
    EXPECT_EQ(got.bytes, (std::vector<uint8_t>{9, 8, 7}));

    const uint8_t a[] = {1, 2};
    EXPECT_TRUE(matching.sendToPeer(0, a, sizeof a));
    // A length of 1 sends only the first byte of the array, and the record carries peer -1 because
    // no single player is addressed.
    EXPECT_TRUE(matching.sendToAll(a, 1));
    // A refused send answers false but is still recorded, which is why three entries are expected
    // below.
    matching.sendsAccepted = false;
    EXPECT_FALSE(matching.sendGamePacket(0, a, sizeof a));
    ASSERT_EQ(matching.sent.size(), 3u);
    EXPECT_EQ(matching.sent[0].how, support::ScriptedMatching::Sent::ToPeer);
    EXPECT_EQ(matching.sent[0].peer, 0);
    EXPECT_EQ(matching.sent[1].peer, -1);
    EXPECT_EQ(matching.sent[1].bytes, (std::vector<uint8_t>{1}));
    EXPECT_EQ(matching.sent[2].how, support::ScriptedMatching::Sent::GamePacket);
}

// The real readiness manager runs on the fake as on the internet matching: its messages go
// out through the fake, and its state and entries are the test's to set and read.
TEST(ScriptedMatching, ReadinessManagerSendsThroughTheFake)
{
    support::ScriptedMatching matching;
    matching.playerCount = 2;
    matching.localIndex = 0;
    NetworkSyncManager& readiness = matching.readiness();
    // Both players are entered before the send; the local player's entry is looked up afterwards.
    readiness.addPlayer(matching.getPlayerId(0));
    readiness.addPlayer(matching.getPlayerId(1));
    ASSERT_TRUE(readiness.send(1, 1, 0, 0));
    ASSERT_EQ(matching.sent.size(), 1u);
    EXPECT_EQ(matching.sent[0].how, support::ScriptedMatching::Sent::Reliable);
    // The payload is four bytes after the header. The size is asserted first because the next
    // check indexes into it.
    ASSERT_EQ(matching.sent[0].bytes.size(), MatchingMessage::kHeaderSize + 4);
    EXPECT_EQ(matching.sent[0].bytes[MatchingMessage::kHeaderSize + 1], 1);
    ASSERT_NE(readiness.findEntry(matching.getPlayerId(0)), nullptr);
    // Sending also marks the local player's own entry ready, without any message coming back.
    EXPECT_EQ(readiness.findEntry(matching.getPlayerId(0))->ready, 1);

    // The readiness is handed out by reference, so a state set here is what later callers of the
    // matching read.
    readiness.state = NetworkSyncManager::kAgreed;
    EXPECT_EQ(matching.readiness().state, NetworkSyncManager::kAgreed);
}

} // namespace
} // namespace scripted_online_objects_test
