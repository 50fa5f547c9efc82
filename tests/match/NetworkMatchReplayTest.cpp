// A network match and its replay: two cabinets, one process each, joined by a datagram socket
// pair, play a whole set through the match scene, which records it as every match scene does.
// Each cabinet's replay, played back headless, ends every game exactly as the live match did:
// the replay holds the lead the cabinets agreed (attacks land by it), and playback takes the
// network match's rules wherever they decide what happens (the order of projectiles landing
// on one frame, a lost field's decision, the frame the winner is declared on, a computer's
// think seeded without drawing from the match), not the single cabinet's.

#include "match/GameHash.h"
#include "match/HeadlessMatch.h"
#include "match/InGameScene.h"
#include "match/Input.h"
#include "match/NetPlay.h"
#include "match/NubiManager.h"
#include "match/MatchSetup.h"
#include "match/ReplayPlayer.h"
#include "match/ReplayRecord.h"
#include "online/LocalMatching.h"
#include "online/NetworkManager.h"
#include "online/ReplayFormat.h"
#include "platform/SysSocket.h"
#include "platform/SysThread.h"
#include "rules/MatchServices.h"
#include "rules/RuleOptions.h"
#include "runtime/Input.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"
#include "support/ForkedChild.h"
#include "support/SceneCabinetLink.h"
#include "support/SilentFramePace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace network_match_replay_test {

namespace {

using namespace Nubi::Main;
namespace Replay = Nubi::Replay;

constexpr int kMaxGames = 8;

// What a cabinet process sends back (fixed layout, one write).
struct Report {
    int32_t ran = 0;
    int32_t games = 0;
    int32_t aborted = 0;
    uint32_t lead = 0;                   // the lead the exchange agreed
    uint64_t gameHashes[kMaxGames] = {}; // each game's hash (match/GameHash.h)
    uint32_t replayBytes = 0;            // 0: the recorder built no replay
    uint8_t replay[Replay::kReplayBytes] = {};
};

using LinkManager = support::SceneLinkManager;
using Hands = support::SeededHands;

void setGamesToWin(int rule, int games)
{
    if (rule == 1) classicRuleOptions.gamesToWin = static_cast<uint8_t>(games);
    else blazeRuleOptions.gamesToWin = static_cast<uint8_t>(games);
}

// The game hashes of a scene's match, one as each game leaves its end state, until the result
// menu opens (or the frame limit). `before` runs before every frame.
template <typename Before>
bool playScene(std::vector<uint64_t>& hashes, uint32_t limit, Before before)
{
    SceneState last = SceneState::Begin;
    for (uint32_t frame = 0; frame < limit; ++frame) {
        if (!before()) return false;
        sceneSwitchStep();
        taskManagerUpdate();
        taskDeleteDead();
        Base* scene = inGameScene;
        if (!scene) continue;
        Nubi::Manager* m = scene->getManager();
        if (last == SceneState::GameEnd && scene->state != SceneState::GameEnd && m)
            hashes.push_back(Nubi::hashGame(*m));
        last = scene->state;
        if (scene->state == SceneState::Menu && scene->menu.open) return true;
    }
    return false;
}

// A set played by two cabinets: the rule family, and whether each cabinet also runs a
// computer opponent (four players, slots 2 and 3), whose think is seeded from the match.
struct Case {
    int rule;
    bool computers;
    int gamesToWin;
    const char* what;
};
constexpr Case kCases[] = {
    {0, false, 2, "Blaze"},
    {1, false, 2, "classic"},
    {1, true, 1, "classic with a computer on each cabinet"},
};
constexpr int kCaseCount = static_cast<int>(sizeof kCases / sizeof kCases[0]);

// One cabinet's whole match (in the child process): both humans play with their own hands.
Report runCabinet(int socket, int slot, const Case& c)
{
    Report report;
    LocalMatching matching(socket, slot, 1 - slot, 0);
    matching.useExchangeRecords(true);
    matching.setNetworkMatchRunning(true);
    LinkManager network(matching);

    matchSetupOnline(c.computers ? 4 : 2, slot);
    matchSettings.rule = c.rule;
    // Entered from a screen whose matches are recorded (tests before may have marked theirs not).
    matchSettings.entryScreen = 0;
    for (int s = 2; s < 4; ++s) {
        uint16_t& flags = matchSettings.entries[s].slotFlags;
        flags = c.computers ? static_cast<uint16_t>((flags & ~kSlotComputerMask) | (1u << kSlotComputerShift)) : kSlotEmpty;
    }
    resetRuleOptions(classicRuleOptions);
    resetRuleOptions(blazeRuleOptions);
    // Small target points: every chain sends garbage.
    classicRuleOptions.targetPoints = 70;
    setGamesToWin(c.rule, c.gamesToWin);
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    taskSystemInit();
    randSeed(slot == 0 ? 4321 : 8765);
    sceneHistory.reset(SceneId::Title);
    if (!sceneSwitchStart(SceneId::Match2P)) return report;

    Hands hands(0xC0DE + static_cast<uint32_t>(slot) * 7919);
    std::vector<uint64_t> hashes;
    uint64_t lastMoved = 0;
    support::SilentFramePace pace;
    bool paceBegun = false;
    const bool reached = playScene(hashes, 60u * 60u * 12u, [&]() {
        // The frame before this one, if the game counted silence in it, lasts a frame period
        // (see SilentFramePace): the limits counted in frames give the other cabinet the real
        // time they give it on a cabinet, however busy the machine is.
        const bool paced = paceBegun && pace.end(socket);
        pace.begin();
        paceBegun = true;
        network.update();
        ::Input::inputPlayerStates[0].held = hands.next();
        if (network.abortCalls > 0) return false;
        // Any other frame on which nobody moved still lets the other cabinet have the processor.
        uint64_t moved = 0;
        if (Base* scene = inGameScene)
            if (Nubi::NetPlay::Exchange* e = scene->messageExchange()) {
                const NetInputBuffer::Channel* other = e->inputs().channel(1 - slot);
                moved = e->inputFrame(slot) + (uint64_t{other ? other->read : 0} << 32);
                report.lead = e->agreedLead();
            }
        if (!paced) sysSleepMs(moved == lastMoved ? 1 : 0);
        lastMoved = moved;
        return true;
    });
    report.ran = 1;
    report.aborted = network.abortCalls > 0 || !reached;
    report.games = static_cast<int32_t>(hashes.size());
    for (size_t g = 0; g < hashes.size() && g < kMaxGames; ++g) report.gameHashes[g] = hashes[g];
    if (Replay::Record* r = Replay::Record::instance(); r && r->replayData() && r->replaySize() == Replay::kReplayBytes) {
        std::memcpy(report.replay, r->replayData(), Replay::kReplayBytes);
        report.replayBytes = r->replaySize();
    }
    sceneSwitchEnabled = false;
    currentSceneTask = nullptr;
    taskSystemTerm();
    networkManager = nullptr;
    return report;
}

// The two cabinets of every case, all sets played at once: reports[2 * case + slot]. False
// when a cabinet did not report.
bool playCabinets(Report* reports)
{
    int fds[kCaseCount][2];
    int pairs = 0;
    for (; pairs < kCaseCount; ++pairs)
        if (!sysDatagramPairCreate(fds[pairs])) break;
    support::ForkedChild children[2 * kCaseCount];
    if (pairs == kCaseCount)
        for (int i = 0; i < kCaseCount; ++i)
            for (int slot = 0; slot < 2; ++slot) {
                const int socket = fds[i][slot], otherEnd = fds[i][1 - slot];
                const Case& c = kCases[i];
                children[2 * i + slot] = support::forkChild(otherEnd, 240, [&](int fd) {
                    const auto report = std::make_unique<Report>(runCabinet(socket, slot, c));
                    return support::writeReport(fd, report.get(), sizeof(Report));
                });
            }
    bool all = pairs == kCaseCount;
    for (int i = 0; all && i < 2 * kCaseCount; ++i) all = support::collectReport(children[i], reports[i], 300) && all;
    for (int i = 0; i < pairs; ++i) {
        sysSocketClose(fds[i][0]);
        sysSocketClose(fds[i][1]);
    }
    return all;
}

// A replay played back headless in this process: the hash of every game it plays.
std::vector<uint64_t> playBack(const uint8_t* block)
{
    std::vector<uint64_t> hashes;
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    taskSystemInit();
    matchReturnSceneId = SceneId::MainMenu;
    sceneHistory.reset(SceneId::Title);
    matchSettings.matchKind = MatchKind::Replay;
    Replay::setReplayToPlay(block, static_cast<uint32_t>(Replay::kReplayBytes));
    auto* scene = new HeadlessScene(nullptr);
    SceneState last = scene->state;
    for (uint32_t frame = 0; frame < 60u * 60u * 12u; ++frame) {
        taskManagerUpdate();
        taskDeleteDead();
        if (last == SceneState::GameEnd && scene->state != SceneState::GameEnd && scene->getManager())
            hashes.push_back(Nubi::hashGame(*scene->getManager()));
        last = scene->state;
        if (scene->state == SceneState::Menu && scene->menu.open) break;
    }
    taskSystemTerm();
    Replay::setReplayToPlay(nullptr, 0);
    matchSettings.matchKind = MatchKind::Ordinary;
    matchReturnSceneId = SceneId::None;
    return hashes;
}

std::string hex(const uint64_t* hashes, int count)
{
    std::string s;
    for (int g = 0; g < count && g < kMaxGames; ++g) {
        char text[24];
        std::snprintf(text, sizeof text, " %016llx", static_cast<unsigned long long>(hashes[g]));
        s += text;
    }
    return s;
}

TEST(NetworkMatchReplay, EachCabinetsReplayPlaysEveryGameAsTheLiveMatch)
{
    auto cabinets = std::make_unique<Report[]>(2 * kCaseCount);
    ASSERT_TRUE(playCabinets(cabinets.get())) << "a cabinet did not report";
    for (int i = 0; i < kCaseCount; ++i) {
        SCOPED_TRACE(kCases[i].what);
        const Report* pair = &cabinets[2 * i];
        for (int side = 0; side < 2; ++side) {
            const Report& live = pair[side];
            SCOPED_TRACE(side == 0 ? "host's replay" : "peer's replay");
            ASSERT_EQ(live.ran, 1);
            ASSERT_EQ(live.aborted, 0);
            ASSERT_GE(live.games, kCases[i].gamesToWin);
            ASSERT_EQ(live.replayBytes, Replay::kReplayBytes);
            ASSERT_EQ(Replay::validateReplay(live.replay, live.replayBytes), Replay::ReplayCheck::Ok);
            const auto& header = *reinterpret_cast<const Replay::ReplayHeader*>(live.replay);
            EXPECT_EQ(header.gameCount, live.games);
            EXPECT_EQ(header.networkKind, 1);
            ASSERT_TRUE(Nubi::NetPlay::isValidLead(live.lead));
            EXPECT_EQ(header.lead, live.lead) << "the replay keeps the agreed lead";

            const std::vector<uint64_t> played = playBack(live.replay);
            EXPECT_EQ(played.size(), static_cast<size_t>(live.games));
            EXPECT_EQ(hex(played.data(), static_cast<int>(played.size())), hex(live.gameHashes, live.games));
            EXPECT_FALSE(Nubi::NetPlay::isExchangeRunning()) << "playback leaves the network rules behind";
            EXPECT_EQ(Nubi::NetPlay::leadLimit(), Nubi::NetPlay::kLeadDefault);
        }
        // The two cabinets played the same games.
        EXPECT_EQ(hex(pair[0].gameHashes, pair[0].games), hex(pair[1].gameHashes, pair[1].games));
    }
}

} // namespace

} // namespace network_match_replay_test
