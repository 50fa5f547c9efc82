// Where a network match hands back when it is left: the cabinet's own nationwide matches go
// to the network-versus transit, the waiting game or the game over and close the connection;
// a match the online lobby started goes back to the lobby on the open connection, unless the
// paid play it ran in is over.

#include "match/HeadlessMatch.h"
#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "online/NetworkManager.h"
#include "runtime/Input.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"
#include "support/RecordingNetworkManager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lobby_match_exit_test {
namespace {

using namespace Nubi::Main;

// The matching object of a finished two-player match: it leaves when asked.
struct EndedMatching : BaseMatching {
    bool exchangeActive = true;
    bool unrated = false;  // a club match
    int leaves = 0;
    bool isSyncFrameReady() override { return true; }
    bool isHost() const override { return true; }
    int hostSlot() const override { return 0; }
    int ownSlot() const override { return 0; }
    int connectedPeerCount() const override { return 2; }
    bool isNetworkMatchRunning() const override { return false; }
    bool isGameExchangeActive() const override { return exchangeActive; }
    bool isUnratedMatch() const override { return unrated; }
    void leave() override
    {
        ++leaves;
        exchangeActive = false;
    }
};

class LobbyMatchExit : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = networkManager;
        previousEntryScreen_ = matchSettings.entryScreen;
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
        taskSystemInit();
        randSeed(5);
        network_.phase = 1;
        network_.connectionKind = NetworkManager::kConnectionInternet;
        network_.matching = &matching_;
        networkManager = &network_;
    }
    void TearDown() override
    {
        taskSystemTerm();
        networkManager = previous_;
        matchReturnSceneId = kSceneNone;
        // The rows mark their matches as not recorded: later matches in the program record.
        matchSettings.entryScreen = previousEntryScreen_;
    }

    support::RecordingNetworkManager network_;
    EndedMatching matching_;
    NetworkManager* previous_ = nullptr;
    decltype(matchSettings.entryScreen) previousEntryScreen_{};
};

TEST_F(LobbyMatchExit, ANetworkMatchHandsBackByWhoStartedItAndWhetherThePlayIsOver)
{
    constexpr int32_t kNationwide = SceneId::GameOver;  // the single-player select's return
    constexpr int32_t kLobby = SceneId::MainMenu;       // the sequencer's, handing a network game over
    struct Row {
        const char* what;
        int32_t returnScene;
        int32_t sceneKind;
        bool playOver;
        bool club;
        int reason;
        int32_t next;
        int connectionOpen;
    };
    const Row rows[] = {
        {"nationwide end", kNationwide, SceneKind::Versus, false, false, ExitReason::Return, SceneId::NetVsTransit, 0},
        {"nationwide, play over", kNationwide, SceneKind::Versus, true, false, ExitReason::Return, SceneId::GameOver,
         0},
        {"nationwide from the waiting game", kNationwide, SceneKind::Endless, false, false, ExitReason::Return,
         SceneId::Endless, 0},
        {"nationwide search again", kNationwide, SceneKind::Versus, false, false, ExitReason::MenuScreen22,
         SceneId::NetVsTransit, 0},
        {"league search again", kLobby, SceneKind::Versus, false, false, ExitReason::MenuScreen21,
         SceneId::MenuScreen21, 1},
        {"club search again", kLobby, SceneKind::Versus, false, true, ExitReason::MenuScreen22, SceneId::MenuScreen22,
         1},
        // The paid play's own menu offers its search again to a league match as well.
        {"league search again in a paid play", kLobby, SceneKind::Versus, false, false, ExitReason::MenuScreen22,
         SceneId::MenuScreen21, 1},
        {"lobby end", kLobby, SceneKind::Versus, false, false, ExitReason::Return, SceneId::MenuOnlineTop, 1},
        {"club end", kLobby, SceneKind::Versus, false, true, ExitReason::Return, SceneId::MenuOnlineTop, 1},
        {"lobby leave", kLobby, SceneKind::Versus, false, false, ExitReason::ReturnMenu, SceneId::MenuOnlineTop, 1},
        {"lobby rematch", kLobby, SceneKind::Versus, false, true, ExitReason::Rematch, SceneId::Match2P, 1},
        {"lobby match ending a paid play", kLobby, SceneKind::Versus, true, false, ExitReason::Return,
         SceneId::GameOver, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        taskSystemTerm();
        taskSystemInit();
        sceneHistory.reset(SceneId::Title);
        currentSceneId = SceneId::Match2P;
        matching_ = EndedMatching{};
        matching_.unrated = row.club;
        network_.connectionOpen = 1;
        matchSetupOnline(2, 0);
        matchSettings.sceneKind = row.sceneKind;
        matchSettings.entryScreen = 5;  // nothing recorded
        matchReturnSceneId = row.returnScene;
        auto* scene = new HeadlessScene(nullptr);
        scene->keepLink = row.reason == ExitReason::Rematch ? 1 : 0;
        scene->playOver = row.playOver ? 1 : 0;
        scene->exitMatch(row.reason);
        for (int f = 0; f < 10 && scene->state != SceneState::Left; ++f) scene->stepScene();
        ASSERT_EQ(scene->state, SceneState::Left);
        EXPECT_EQ(scene->nextSceneId, row.next);
        EXPECT_EQ(network_.connectionOpen, row.connectionOpen);
        EXPECT_EQ(matching_.leaves, 1) << "every network match leaves its matching once";
    }
}

} // namespace
} // namespace lobby_match_exit_test
