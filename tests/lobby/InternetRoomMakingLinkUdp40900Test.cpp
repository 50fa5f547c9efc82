// Two cabinets meet in the club area, both starting from the club room list (screen 13):
// cabinet 0 makes a room with the list's make-a-room button (room making, screen 16, starts
// the club search and hands the linked search to the club wait), cabinet 1 chooses the first
// room of the list (which starts the same search and opens the club wait, screen 18). Both
// reach the club wait with a linked peer.

#include <gtest/gtest.h>

#include "graphic/Fade.h"
#include "lobby/InternetClubMatchingTask.h"
#include "lobby/ClubSelectList.h"
#include "lobby/InternetClubSelectTask.h"
#include "lobby/InternetMenuStatics.h"
#include "lobby/InternetRoomMakingTask.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "menu/PopupController.h"
#include "online/MatchingInet_Win.h"
#include "platform/SysThread.h"
#include "runtime/PlayerTable.h"
#include "support/InetCabinetPair.h"
#include "support/MenuHarness.h"

namespace internet_room_making_link_udp40900_test {
namespace {

constexpr uint32_t kDecide = 0x1, kUp = 0x40, kDown = 0x80, kRoomMaking = 0x400;

struct Report {
    int32_t reachedWait;  // the club wait was the current screen
    int32_t linked;       // the club wait saw its search linked with the peer's profile
    int32_t roomMade;     // the room making screen's search succeeded (cabinet 0)
    int32_t linkState;
    int32_t armed;      // the club wait took a search started for it
    int32_t lastState;  // the club wait's last matching state
};

auto listAtRest(MainMenuSeq*& seq)
{
    return [&seq] {
        auto* list = seq ? dynamic_cast<InternetClubSelectTask*>(seq->currentScreen()) : nullptr;
        return list && list->screenState == InternetClubSelectTask::kIdle && list->openIndex < 0 && list->inputEnabled &&
               !list->pressPending && !list->roomList->animating &&
               list->roomList->pendingAction == InternetListObject::kActionNone;
    };
}

// The club room list at rest, on the main menu's sequence as the pre-screen leads to it.
bool openList(MenuHarness& h, MainMenuSeq*& seq)
{
    seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
    h.adopt(seq);
    h.frames(2);
    seq->requestScreen(13);
    seq->currentScreen()->state = OutgameTask::kStateLeave;
    return h.runUntil(listAtRest(seq), 1200);
}

// Cabinet 0: the list's make-a-room button, then room making through its options to OK.
void makeRoom(MenuHarness& h, MainMenuSeq*& seq, Report& report)
{
    if (!openList(h, seq)) return;
    h.press(kRoomMaking);
    auto screen = [&] { return dynamic_cast<InternetRoomMakingTask*>(seq->currentScreen()); };
    auto settled = [&] {
        InternetRoomMakingTask* s = screen();
        PopupController* p = s ? s->currentPopup() : nullptr;
        return s && s->inputEnabled && !s->pressPending && (!p || (!p->animating && s->popupEntered));
    };
    if (!h.runUntil([&] { return screen() && screen()->openIndex == InternetRoomMakingTask::kPopupOptions && settled(); },
                    600))
        return;
    h.press(kDecide);
    h.runUntil(settled, 120);
    h.press(kDecide);
    if (!h.runUntil([&] { return screen()->makingState == InternetRoomMakingTask::kEditing && screen()->openIndex < 0 &&
                                 settled(); },
                    600))
        return;
    h.press(kUp);
    h.runUntil(settled, 120);
    h.press(kDecide);
    h.runUntil([&] { return screen() == nullptr || screen()->roomMade; }, 3000);
    report.roomMade = screen() == nullptr || screen()->roomMade;
}

// Cabinet 1: down onto the first room of the list and decide.
void chooseRoom(MenuHarness& h, MainMenuSeq*& seq)
{
    if (!openList(h, seq)) return;
    h.press(kDown);
    h.runUntil(listAtRest(seq), 240);
    h.press(kDecide);
}

TEST(InternetRoomMakingLinkUdp40900Test, MadeRoomAndChosenRoomMeetInTheClubWait)
{
    support::InetCabinetPair pair;
    ASSERT_TRUE(pair.start(support::InetCabinetPair::Options{})) << pair.failure();
    const auto body = [](support::InetCabinet& cabinet, int fd) {
        Report report{};
        if (!cabinet.runUntil([&] { return cabinet.matching().isServerAvailable(); }, 20000))
            return support::writeReport(fd, &report, sizeof report);
        {
            MenuHarness h{5, 25};
            menuResumeState = MenuResumeState{};
            fadeLevel = 0.0f;
            clubRuleFamily = 1;
            roomSettingsSaved = false;
            clubMemberLeftNotice = false;
            playerTable.entries[0].game.noticeBits |= 1u << 6;
            MainMenuSeq* seq = nullptr;
            h.afterTasks = [&] {
                cabinet.frame();
                if (auto* wait = seq ? dynamic_cast<InternetClubMatchingTask*>(seq->currentScreen()) : nullptr) {
                    report.reachedWait = 1;
                    report.armed = wait->searchArmed;
                    report.lastState = wait->matchingState;
                    if (wait->matchingState == InternetClubMatchingTask::kClubLinked) report.linked = 1;
                }
                sysSleepMs(4);
            };
            if (cabinet.slot() == 0)
                makeRoom(h, seq, report);
            else
                chooseRoom(h, seq);
            h.runUntil([&] { return report.linked != 0; }, 3000);
            report.linkState = cabinet.linkState();
        }
        return support::writeReport(fd, &report, sizeof report);
    };
    auto children = pair.spawn(90, body);
    Report reports[2];
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(support::collectReport(children[i], reports[i], 100)) << "cabinet " << i;
    EXPECT_EQ(reports[0].roomMade, 1) << "link state " << reports[0].linkState;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reports[i].reachedWait, 1) << "link state " << reports[i].linkState;
        EXPECT_EQ(reports[i].linked, 1) << "link state " << reports[i].linkState << ", armed " << reports[i].armed
                                        << ", wait state " << reports[i].lastState;
    }
}

} // namespace
} // namespace internet_room_making_link_udp40900_test
