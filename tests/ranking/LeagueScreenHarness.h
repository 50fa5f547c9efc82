#pragma once

// The league screen in the menu sequence, frame by frame, on the online test kit's network
// manager (so that the ranking manager's list buffer is there to keep or free): the fixture
// of the league screen's and its rule popup's tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphic/Fade.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/MenuResumeState.h"
#include "menu/PopupLayer.h"
#include "online/NetworkRankingManager.h"
#include "ranking/InternetPuzzleLeagueTask.h"
#include "ranking/PuzzleLeaguePopupRuleSelect.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScriptedNetworkManager.h"

namespace league_test {

constexpr uint32_t kDecide = 0x1, kBack = 0x2, kRight = 0x10, kLeft = 0x20, kUp = 0x40, kDown = 0x80;
constexpr int32_t kSeDecide = 72, kSeCancel = 73, kSeCursor = 75;
constexpr int32_t kScreenLeague = 12;

class LeagueScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menuResumeState = MenuResumeState{};
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.entries[0].game.noticeBits = MainMenuTask::kNoticeShownBit | InternetPuzzleLeagueTask::kNoticeBit;
        fadeLevel = 0.0f;
        ASSERT_TRUE(network.connect(NetworkManager::kConnectionInternet));
        for (int frame = 0; frame < 10 && network.phase != NetworkManager::kPhaseRunning; ++frame) network.update();
        ASSERT_EQ(network.phase, NetworkManager::kPhaseRunning);
        ASSERT_NE(network.rankingList, nullptr);
        h.afterTasks = [this] {
            if (seq && (stacks.empty() || stacks.back() != stack())) stacks.push_back(stack());
        };
    }
    void TearDown() override
    {
        fadeLevel = 0.0f;
        // The test may leave a buffer with the manager; the manager does not own it.
        if (network.rankingList) InternetPuzzleLeagueTask::releaseRankingBuffer(network.rankingList);
    }

    std::vector<int32_t> stack() const { return std::vector<int32_t>(seq->screenStack, seq->screenStack + seq->depth); }
    InternetPuzzleLeagueTask* screen() const { return dynamic_cast<InternetPuzzleLeagueTask*>(seq->currentScreen()); }
    PuzzleLeaguePopupRuleSelect* rulePopup() const
    {
        return static_cast<PuzzleLeaguePopupRuleSelect*>(screen()->popups[InternetPuzzleLeagueTask::kPopupRule]);
    }
    NetworkRankingManager& ranking() { return *network.rankingList; }

    // The main menu's sequence, which then goes on to the league screen.
    void openLeague()
    {
        seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
        h.adopt(seq);
        h.frames(2);
        seq->requestScreen(kScreenLeague);
        seq->currentScreen()->state = OutgameTask::kStateLeave;
        ASSERT_TRUE(h.runUntil([&] { return screen() != nullptr; }, 20));
    }
    // Until the in animations have ended and the screen takes input.
    void untilReady()
    {
        ASSERT_TRUE(h.runUntil(
            [&] { return screen() && screen()->inputEnabled && screen()->inOut == -1 && !screen()->pressPending; }, 240));
    }
    // Until the rule popup is open and its window has come in.
    void openRulePopup()
    {
        untilReady();
        h.press(kUp);  // search -> setting
        ASSERT_TRUE(h.runUntil([&] { return !screen()->pressPending; }, 60));
        h.press(kDecide);
        ASSERT_TRUE(h.runUntil(
            [&] {
                return screen()->openIndex == InternetPuzzleLeagueTask::kPopupRule && screen()->popupEntered &&
                       !rulePopup()->animating;
            },
            120));
    }
    void untilPopupSettled()
    {
        ASSERT_TRUE(h.runUntil([&] { return screen()->openIndex < 0 || !rulePopup()->animating; }, 60));
    }
    void closeSequence()
    {
        TaskBase::kill(seq);
        seq = nullptr;  // the frame deletes it
        h.frame();
    }
    // The animation a layer of the screen plays now ("" for none).
    std::string current(const char* layer) const { return MenuHarness::currentAnimation(screen()->scenePlayer, layer); }
    bool reached(const std::vector<int32_t>& wanted) const
    {
        return std::find(stacks.begin(), stacks.end(), wanted) != stacks.end();
    }
    // The picture an image cast of the screen's player window shows.
    int windowCell(const char* cast) const
    {
        const Flitmark::CastHandle handle = flitFindCast(popupFindLayer(screen()->scenePlayer, "player_window"), cast);
        const Flitmark::ImageCast* image = handle ? Flitmark::asImageCast(handle.get()) : nullptr;
        return image ? image->cropIndex(0) : -100;
    }

    support::ScriptedNetworkManager network;
    support::ScopedNetworkManager installed{&network};
    MenuHarness h{5, 25};
    MainMenuSeq* seq = nullptr;
    std::vector<std::vector<int32_t>> stacks;
};

} // namespace league_test
