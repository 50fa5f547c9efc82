// Two cabinets, each with its own internet matching object, search the league with both rule
// families allowed through the league wait, meet on the league standby, and play it out: the
// guest sends a greeting the host shows, both declare themselves ready, the host counts down,
// the guest acknowledges, and both end their menu sequence for character select with the same
// rule and the same fixed option bytes.

#include <gtest/gtest.h>

#include <cstring>

#include "graphic/Fade.h"
#include "lobby/InternetMenuStatics.h"
#include "lobby/InternetStandbyGreeting.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "menu/OutgameTask.h"
#include "online/MatchSettings.h"
#include "online/MatchingInet_Win.h"
#include "platform/SysThread.h"
#include "ranking/InternetStandbyPuzzleLeagueTask.h"
#include "rules/RuleOptions.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "support/InetCabinetPair.h"
#include "support/MenuHarness.h"

namespace internet_standby_puzzle_league_link_udp40900_test {
namespace {

using Standby = InternetStandbyPuzzleLeagueTask;

struct Report {
    int32_t reachedStandby;
    int32_t localIndex;
    int32_t greetingSeen;  // the other side's balloon came up
    int32_t endScreen;     // the id the sequence ended on (10 classic, 11 Blaze), -1 none
    int32_t rule;          // the match settings' rule
    uint8_t blaze[sizeof(BlazeRuleOptions)];
    uint8_t classic[sizeof(ClassicRuleOptions)];
    int32_t linkState;
};

// The player's part, one step a frame: the guest greets first, then each says he is ready.
struct Player {
    MenuHarness& h;
    int step = 0;
    uint32_t held = 0;

    void press(uint32_t bits)
    {
        h.hold(0, bits);
        held = bits;
    }
    void frame(Standby& screen)
    {
        if (held) {
            h.release(0, held);
            held = 0;
            return;
        }
        const bool idle = screen.standbyState == Standby::kWaiting && screen.screenFlags == 3 && screen.inputEnabled &&
                          !screen.pressPending && !screen.picker.get();
        auto* picker = static_cast<InternetStandbyGreeting*>(screen.picker.get());
        switch (step) {
        case 0:
            if (!idle) return;
            if (screen.localIndex == 0) {
                step = 4;
                return;
            }
            press(OutgameTask::kButtonLeft);
            step = 1;
            return;
        case 1:
            if (!idle) return;
            press(OutgameTask::kButtonDecide);
            step = 2;
            return;
        case 2:
            if (!picker || picker->pickerState() != InternetStandbyGreeting::kChoose) return;
            press(OutgameTask::kButtonDecide);
            step = 3;
            return;
        case 3:
            if (!idle) return;
            press(OutgameTask::kButtonRight);
            step = 4;
            return;
        case 4:
            if (!idle) return;
            press(OutgameTask::kButtonDecide);
            step = 5;
            return;
        default:
            return;
        }
    }
};

TEST(InternetStandbyPuzzleLeagueLinkUdp40900Test, BothCabinetsMeetAgreeOnTheRuleAndGoOnToCharacterSelect)
{
    support::InetCabinetPair pair;
    ASSERT_TRUE(pair.start(support::InetCabinetPair::Options{})) << pair.failure();
    const auto body = [](support::InetCabinet& cabinet, int fd) {
        Report report{};
        report.endScreen = -1;
        if (!cabinet.runUntil([&] { return cabinet.matching().isServerAvailable(); }, 20000))
            return support::writeReport(fd, &report, sizeof report);
        {
            MenuHarness h{5, 25};
            menuResumeState = MenuResumeState{};
            fadeLevel = 0.0f;
            leagueRuleClassic = 1;
            leagueRuleBlaze = 1;
            leagueRuleMask = 3;
            // Each cabinet's own generator starts elsewhere: the families each would draw alone
            // need not agree.
            randSeed(0x5EED0000u + 7919u * static_cast<uint32_t>(cabinet.slot()));
            std::memset(&blazeRuleOptions, 0xAB, sizeof blazeRuleOptions);
            std::memset(&classicRuleOptions, 0xAB, sizeof classicRuleOptions);
            MainMenuSeq* seq = nullptr;
            Player player{h};
            h.afterTasks = [&] {
                cabinet.frame();
                auto* screen = seq ? dynamic_cast<Standby*>(seq->currentScreen()) : nullptr;
                if (screen) {
                    report.reachedStandby = 1;
                    report.localIndex = screen->localIndex;
                    if (screen->greetingShown[screen->localIndex ^ 1]) report.greetingSeen = 1;
                    // The scene is not drawn here: its before-draw step runs as a draw would.
                    screen->onSceneDraw(screen->scenePlayer);
                    player.frame(*screen);
                }
                if (seq && seq->state == MainMenuSeq::kStateEnding && report.endScreen == -1) {
                    report.endScreen = seq->topId();
                    report.rule = matchSettings.rule;
                    std::memcpy(report.blaze, &blazeRuleOptions, sizeof report.blaze);
                    std::memcpy(report.classic, &classicRuleOptions, sizeof report.classic);
                }
                // The game's pace while the wait searches; the standby's countdown quicker.
                sysSleepMs(screen ? 4 : 16);
            };
            currentSceneId = SceneId::MenuScreen21;
            seq = static_cast<MainMenuSeq*>(mainMenuSeqCreateScene(nullptr));
            h.adopt(seq);
            h.runUntil([&] { return report.endScreen != -1; }, 6000);
            report.linkState = cabinet.linkState();
        }
        return support::writeReport(fd, &report, sizeof report);
    };
    auto children = pair.spawn(150, body);
    Report reports[2];
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(support::collectReport(children[i], reports[i], 160)) << "cabinet " << i;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reports[i].reachedStandby, 1) << "link state " << reports[i].linkState;
        EXPECT_TRUE(reports[i].endScreen == 10 || reports[i].endScreen == 11) << reports[i].endScreen;
    }
    EXPECT_NE(reports[0].localIndex, reports[1].localIndex);
    EXPECT_EQ(reports[0].endScreen, reports[1].endScreen);
    EXPECT_EQ(reports[0].rule, reports[1].rule);
    if (reports[0].endScreen == 11)
        EXPECT_EQ(std::memcmp(reports[0].blaze, reports[1].blaze, sizeof reports[0].blaze), 0);
    else
        EXPECT_EQ(std::memcmp(reports[0].classic, reports[1].classic, sizeof reports[0].classic), 0);
    const int host = reports[0].localIndex == 0 ? 0 : 1;
    EXPECT_EQ(reports[host].greetingSeen, 1) << "the guest's greeting shows on the host";
}

} // namespace
} // namespace internet_standby_puzzle_league_link_udp40900_test
