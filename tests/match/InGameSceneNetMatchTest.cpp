// A whole network match through the scene switcher, one cabinet per process, the two joined
// by a datagram socket pair: scene 9 of each sets up the match, the first game's seed comes
// from the exchange records and every later one from the host, the peer takes the host's
// rule options, both meet at every barrier, play every game of the set with the same
// winners and the same fields at every game's end, and leave for the network transit.

#include "match/GameHash.h"
#include "match/HeadlessMatch.h"
#include "match/InGameScene.h"
#include "match/Input.h"
#include "match/NetPlay.h"
#include "match/NubiManager.h"
#include "online/LocalMatching.h"
#include "match/MatchSetup.h"
#include "online/NetInputBuffer.h"
#include "online/NetworkManager.h"
#include "platform/SysSocket.h"
#include "platform/SysThread.h"
#include "rules/RuleOptions.h"
#include "runtime/Input.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "runtime/TaskBase.h"
#include "support/ForkedChild.h"
#include "support/SceneCabinetLink.h"
#include "support/SilentFramePace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace in_game_scene_net_match_test {

namespace {

using namespace Nubi::Main;

constexpr int kMaxGames = 8;
constexpr uint16_t kHostTargetPoints = 70;
constexpr uint16_t kPeerTargetPoints = 240;

// What a cabinet process sends back (fixed layout, one write).
struct Report {
    int32_t ran = 0;
    int32_t finalScene = -1;
    int32_t games = 0;
    int32_t winners[kMaxGames] = {};
    uint64_t gameHashes[kMaxGames] = {};  // each game's hash (match/GameHash.h)
    uint32_t seedsUsed[kMaxGames] = {};   // the manager's seed as each game was set up
    uint32_t seedsDrawn[kMaxGames] = {};  // the seed this cabinet drew for each game
    int32_t barriersPassed = 0;           // states 9, 15 and 28 left
    uint32_t targetPoints = 0;            // the classic rule's target points at the first game
    uint32_t exchangeDrops = 0;
    uint32_t abortCalls = 0;
    int32_t connectionOpen = -1;
    int32_t leaves = 0;
    uint32_t frames = 0;
    int32_t stalled = 0;
    int32_t scenesLeft = 0;         // match scenes that reached their end state
    int32_t secondMatchFirstGame = -1;  // the game index the rematch began with
    int32_t firstMenuKind = -1;
    uint32_t rematchSetups = 0;
};

using LinkManager = support::SceneLinkManager;
using Hands = support::SeededHands;

// One cabinet's whole match (in the child process).
// With `rematch` the match is unrated and both players choose to play again once, on the
// same link, before they leave.
Report runCabinet(int socket, int slot, bool rematch)
{
    Report report;
    LocalMatching matching(socket, slot, 1 - slot, 0);
    matching.useExchangeRecords(true);
    matching.setNetworkMatchRunning(true);
    matching.setUnratedMatch(rematch);
    LinkManager network(matching);

    matchSetupOnline(2, slot);
    for (int s = 2; s < 4; ++s) matchSettings.entries[s].slotFlags = kSlotEmpty;
    resetRuleOptions(classicRuleOptions);
    classicRuleOptions.gamesToWin = 2;
    // The host's options must reach the peer, whose own differ.
    classicRuleOptions.targetPoints = slot == 0 ? kHostTargetPoints : kPeerTargetPoints;
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    taskSystemInit();
    // Each cabinet draws different seeds of its own.
    randSeed(slot == 0 ? 1234 : 98765);
    sceneHistory.reset(SceneId::Title);
    if (!sceneSwitchStart(SceneId::Match2P)) return report;

    Hands hands(0x51DE + static_cast<uint32_t>(slot) * 7919);
    SceneState lastState = SceneState::Begin;
    uint64_t lastMoved = 0;
    uint32_t frame = 0;
    support::SilentFramePace pace;
    for (; frame < 60u * 60u * 12u; ++frame) {
        pace.begin();
        network.update();
        // The host's hands play; the peer's player lets its pieces fall.
        ::Input::inputPlayerStates[0].held = slot == 0 ? hands.next() : 0;
        Base* scene = inGameScene;
        // Both players leave at the result menu (after playing again once, with `rematch`).
        if (scene && scene->state == SceneState::Menu && scene->menu.open && scene->menu.chosen == 0) {
            if (report.firstMenuKind < 0) report.firstMenuKind = scene->menu.kind;
            scene->menu.chosen = rematch && report.scenesLeft == 0 ? 1 : 7;
        }
        sceneSwitchStep();
        taskManagerUpdate();
        taskDeleteDead();
        scene = inGameScene;
        if (scene) {
            const SceneState now = scene->state;
            Nubi::Manager* m = scene->getManager();
            if (now != lastState && m) {
                const bool seedsAgreed = lastState == SceneState::SeedExchange &&
                                         (now == SceneState::RuleOptions || now == SceneState::GameStart);
                if (seedsAgreed && report.games < kMaxGames) {
                    report.seedsUsed[report.games] = m->getSeed();
                    report.seedsDrawn[report.games] = scene->lastSeed;
                }
                if ((lastState == SceneState::StartBarrier || lastState == SceneState::RuleOptions) &&
                    report.games == 0)
                    report.targetPoints = classicRuleOptions.targetPoints;
                if (lastState == SceneState::GameEnd && report.games < kMaxGames) {
                    report.gameHashes[report.games] = Nubi::hashGame(*m);
                    report.winners[report.games++] = m->getWinnerTeam();
                }
                if (lastState == SceneState::StartWait || lastState == SceneState::GameEnd ||
                    lastState == SceneState::NextGame)
                    ++report.barriersPassed;
            }
            if (now == SceneState::Left && lastState != SceneState::Left && ++report.scenesLeft == 1)
                report.secondMatchFirstGame = report.games;
            lastState = now;
            if (Nubi::NetPlay::Exchange* e = scene->messageExchange()) report.exchangeDrops = e->totalDrops();
        }
        if (currentSceneId != SceneId::Match2P && sceneSwitchState == kSceneSwitchRunning) break;
        // A watchdog gave the match up: the play stalled.
        if (network.abortCalls > 0) {
            report.stalled = 1;
            break;
        }
        // A frame in which the game counted the other cabinet's silence lasts a frame period,
        // so its silence limits (counted in frames) give the other cabinet the real time they
        // give it on a cabinet, however busy the machine is. Any other frame on which no player
        // moved still lets the other cabinet have the processor.
        const bool paced = pace.end(socket);
        uint64_t moved = frame;
        if (Base* now = inGameScene)
            if (Nubi::NetPlay::Exchange* e = now->messageExchange()) {
                // The bytes this cabinet's player wrote and those of the other player it read.
                const NetInputBuffer::Channel* other = e->inputs().channel(1 - slot);
                moved = e->inputFrame(slot) + (uint64_t{other ? other->read : 0} << 32);
            }
        if (!paced) sysSleepMs(moved == lastMoved ? 1 : 0);
        lastMoved = moved;
    }
    report.ran = 1;
    report.finalScene = currentSceneId;
    report.abortCalls = network.abortCalls;
    report.connectionOpen = network.connectionOpen;
    report.leaves = matching.isGameExchangeActive() ? 0 : 1;
    report.rematchSetups = matching.rematchSetups;
    report.frames = frame;
    sceneSwitchEnabled = false;
    currentSceneTask = nullptr;
    taskSystemTerm();
    networkManager = nullptr;
    return report;
}

using Child = support::ForkedChild;

// Fork a cabinet that reports through a pipe.
Child spawn(int socket, int otherEnd, int slot, bool rematch)
{
    return support::forkChild(otherEnd, 240, [&](int fd) {
        const Report r = runCabinet(socket, slot, rematch);
        return support::writeReport(fd, &r, sizeof r);
    });
}

// Read a cabinet's report (waiting at most `seconds`) and reap it.
bool collect(Child& c, Report& out, int seconds) { return support::collectReport(c, out, seconds); }

std::string describe(const Report& r)
{
    char text[160];
    std::snprintf(text, sizeof text, "scene %d games %d frames %u barriers %d drops %u aborts %u winners", r.finalScene,
                  r.games, r.frames, r.barriersPassed, r.exchangeDrops, r.abortCalls);
    std::string s = text;
    for (int g = 0; g < r.games && g < kMaxGames; ++g) {
        std::snprintf(text, sizeof text, " %d (seed %u)", r.winners[g], r.seedsUsed[g]);
        s += text;
    }
    return s;
}

// Play the two cabinets over a fresh socket pair; false when a cabinet did not report.
bool playCabinets(bool rematch, Report& a, Report& b)
{
    int fds[2];
    if (!sysDatagramPairCreate(fds)) return false;
    Child host = spawn(fds[0], fds[1], 0, rematch);
    Child peer = spawn(fds[1], fds[0], 1, rematch);
    a = Report{};
    b = Report{};
    const bool gotA = collect(host, a, 300);
    const bool gotB = collect(peer, b, 300);
    sysSocketClose(fds[0]);
    sysSocketClose(fds[1]);
    return gotA && gotB;
}

// What both cabinets must agree on, game by game.
void expectSameGames(const Report& a, const Report& b, int firstGames)
{
    ASSERT_GE(a.games, firstGames);
    ASSERT_EQ(a.games, b.games);
    for (int g = 0; g < a.games && g < kMaxGames; ++g) {
        EXPECT_EQ(a.winners[g], b.winners[g]) << "game " << g;
        EXPECT_EQ(a.gameHashes[g], b.gameHashes[g]) << "game " << g;
        EXPECT_EQ(a.seedsUsed[g], b.seedsUsed[g]) << "game " << g;
    }
    EXPECT_EQ(a.stalled + b.stalled, 0);
    // Barriers 19, 25 and 26 of every game were passed on both sides.
    EXPECT_EQ(a.barriersPassed, 3 * a.games);
    EXPECT_EQ(b.barriersPassed, 3 * b.games);
    EXPECT_EQ(a.abortCalls + b.abortCalls, 0u);
    EXPECT_EQ(a.exchangeDrops + b.exchangeDrops, 0u);
    // Both left for the network transit, the connection closed behind them.
    EXPECT_EQ(a.finalScene, SceneId::NetVsTransit);
    EXPECT_EQ(b.finalScene, SceneId::NetVsTransit);
    EXPECT_EQ(a.connectionOpen, 0);
    EXPECT_EQ(b.connectionOpen, 0);
    EXPECT_EQ(a.leaves, 1);
    EXPECT_EQ(b.leaves, 1);
}

TEST(SceneNetworkMatch, TwoProcessesPlayAWholeSetThroughSceneNineAndLeaveTogether)
{
    Report a, b;
    const bool played = playCabinets(false, a, b);
    const std::string both = "host: " + describe(a) + "\npeer: " + describe(b);
    SCOPED_TRACE(both);
    ASSERT_TRUE(played) << "a cabinet did not report";
    ASSERT_EQ(a.ran, 1);
    ASSERT_EQ(b.ran, 1);
    expectSameGames(a, b, 2);
    EXPECT_EQ(a.firstMenuKind, 38) << "a rated network match's result menu";
    EXPECT_EQ(a.scenesLeft, 1);
    // The peer plays by the host's rule options.
    EXPECT_EQ(a.targetPoints, kHostTargetPoints);
    EXPECT_EQ(b.targetPoints, kHostTargetPoints);
    // The first game takes the last human slot's seed from the records; every later one
    // the seed the host drew.
    EXPECT_EQ(a.seedsUsed[0], b.seedsDrawn[0]);
    for (int g = 1; g < a.games && g < kMaxGames; ++g) EXPECT_EQ(a.seedsUsed[g], a.seedsDrawn[g]) << "game " << g;
}

TEST(SceneNetworkMatch, PlayingAgainRestartsSceneNineOnTheSameLinkForASecondMatch)
{
    Report a, b;
    const bool played = playCabinets(true, a, b);
    const std::string both = "host: " + describe(a) + "\npeer: " + describe(b);
    SCOPED_TRACE(both);
    ASSERT_TRUE(played) << "a cabinet did not report";
    ASSERT_EQ(a.ran, 1);
    ASSERT_EQ(b.ran, 1);
    EXPECT_EQ(a.firstMenuKind, 39) << "an unrated network match's result menu";
    // Two match scenes on each side: the rematch, then the one that leaves.
    EXPECT_EQ(a.scenesLeft, 2);
    EXPECT_EQ(b.scenesLeft, 2);
    EXPECT_EQ(a.rematchSetups, 1u);
    EXPECT_EQ(b.rematchSetups, 1u);
    expectSameGames(a, b, 4);
    ASSERT_EQ(a.secondMatchFirstGame, b.secondMatchFirstGame);
    const int second = a.secondMatchFirstGame;
    ASSERT_GE(second, 2);
    ASSERT_LT(second, a.games);
    // Each match's first game agrees on the last human slot's seed through the records.
    EXPECT_EQ(a.seedsUsed[0], b.seedsDrawn[0]);
    if (second < kMaxGames) {
        EXPECT_EQ(a.seedsUsed[second], b.seedsDrawn[second]);
    }
}

} // namespace

} // namespace in_game_scene_net_match_test
