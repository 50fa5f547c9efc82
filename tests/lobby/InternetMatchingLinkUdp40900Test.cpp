// Two cabinets, each running the league's matching wait in its menu sequence with its own
// internet matching object, link through the link-server stand-in and both give the wait's
// place to the league standby (screen 19).

#include <gtest/gtest.h>

#include <cstring>

#include "graphic/Fade.h"
#include "lobby/InternetMatchingTask.h"
#include "lobby/InternetMenuStatics.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "online/MatchingInet_Win.h"
#include "platform/SysThread.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "support/InetCabinetPair.h"
#include "support/MenuHarness.h"

namespace internet_matching_link_udp40900_test {
namespace {

struct Report {
    int32_t reachedStandby;  // the stack went to {0, 1, 9, 12, 19}
    int32_t timedOut;        // the wait's time-out notice opened
    int32_t ruleChoices;     // searches the object was given
    int32_t linkState;
};

TEST(InternetMatchingLinkUdp40900Test, BothLeagueWaitsLinkAndGoOnToTheStandby)
{
    support::InetCabinetPair pair;
    ASSERT_TRUE(pair.start(support::InetCabinetPair::Options{})) << pair.failure();
    const auto body = [](support::InetCabinet& cabinet, int fd) {
        Report report{};
        // The top menu has connected: the link client stands by before the wait opens.
        if (!cabinet.runUntil([&] { return cabinet.matching().isServerAvailable(); }, 20000))
            return support::writeReport(fd, &report, sizeof report);
        {
            MenuHarness h{5, 25};
            menuResumeState = MenuResumeState{};
            fadeLevel = 0.0f;
            leagueRuleClassic = 1;
            leagueRuleBlaze = 0;
            leagueRuleMask = 1;
            MainMenuSeq* seq = nullptr;
            // The game's pace, so that the wait's frame bounds mean what they mean in play.
            h.afterTasks = [&] {
                cabinet.frame();
                if (seq && seq->depth == 5 && seq->screenStack[3] == 12 && seq->screenStack[4] == 19)
                    report.reachedStandby = 1;
                if (auto* wait = seq ? dynamic_cast<InternetMatchingTask*>(seq->currentScreen()) : nullptr;
                    wait && wait->openIndex == InternetMatchingTask::kPopupTimeOut)
                    report.timedOut = 1;
                sysSleepMs(16);
            };
            currentSceneId = SceneId::MenuScreen21;
            seq = static_cast<MainMenuSeq*>(mainMenuSeqCreateScene(nullptr));
            h.adopt(seq);
            h.runUntil([&] { return report.reachedStandby || report.timedOut; }, 3800);
            report.linkState = cabinet.linkState();
        }
        return support::writeReport(fd, &report, sizeof report);
    };
    auto children = pair.spawn(120, body);
    Report reports[2];
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(support::collectReport(children[i], reports[i], 130)) << "cabinet " << i;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reports[i].timedOut, 0) << "link state " << reports[i].linkState;
        EXPECT_EQ(reports[i].reachedStandby, 1);
    }
}

} // namespace
} // namespace internet_matching_link_udp40900_test
