// The pause menu across two processes joined by a datagram socket pair: the machines agree on
// the opener, the other machine follows the opener's cursor and decision, and both report the
// same item.
#include "support/RecordingNetworkManager.h"
#include "MatchMenuTestSupport.h"

#include "online/LocalMatching.h"
#include "platform/SysSocket.h"
#include "presentation/PauseMenu.h"
#include "support/ForkedChild.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>

namespace pause_menu_link_test {

namespace {

// Each cabinet waits for the menus to agree for this long in real time, counted from its own
// start: the other process may start seconds later on a loaded machine, so a bound in frames
// (each a millisecond or more) would give up on a peer that has not yet begun.
constexpr auto kAgreeLimit = std::chrono::seconds(20);
// The processes' own bound, beyond it.
constexpr unsigned kAlarmSeconds = 40;

using namespace menutest;
using Nubi::PauseMenu;

struct LinkReport {
    int32_t opener = -1;
    int32_t decided = 0;
    int32_t chosen = 0;
    int32_t cursor = -1;
    int32_t frames = 0;
};

// One cabinet: its own player pauses on `pauseAt` (never when negative).
LinkReport runCabinet(int socket, int slot, int pauseAt)
{
    LinkReport report;
    LocalMatching matching(socket, slot, 1 - slot, 0);
    matching.setNetworkMatchRunning(true);
    setUpEntries(2, 0, slot);
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    menuInputPlayer = 0;
    taskSystemInit();
    support::RecordingNetworkManager network;
    NoHooks hooks;
    Nubi::NetPlay::ExchangeConfig config;
    config.playerCount = 2;
    config.localSlot = slot;
    config.matching = &matching;
    config.network = &network;
    config.hooks = &hooks;
    auto* exchange = new Nubi::NetPlay::Exchange(nullptr, 0, config);
    auto* scene = new StillScene(nullptr);
    scene->localSlot = slot;
    scene->playerCount = 2;
    auto* menu = new PauseMenu(scene);
    menu->useExchange(exchange);
    int runFrames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; scene->menu.chosen == 0 && std::chrono::steady_clock::now() - start < kAgreeLimit; ++frame) {
        matching.update();
        if (!menu->openFlag) {
            // The processes run apart: a player's own pause is at play frame 100, and a
            // machine that follows an announcement has played on since.
            if (frame == pauseAt) menu->open(slot, 27, 100);
            else if (exchange->pendingPauseOpener() >= 0)
                menu->open(exchange->pendingPauseOpener(), 27, 100 + static_cast<uint32_t>(frame));
        }
        ::Input::InputPlayerState& in = ::Input::inputPlayerStates[0];
        in.trigger = in.repeat = in.held = 0;
        if (menu->state == PauseMenu::kRun && menu->isController()) {
            // The opener moves down twice, then decides.
            ++runFrames;
            if (runFrames == 5 || runFrames == 10) in.trigger = in.repeat = in.held = ::Input::kButtonDown;
            if (runFrames == 20) in.trigger = in.held = ::Input::kButtonKey0;
        }
        taskManagerUpdate();
        taskDeleteDead();
        exchange->update();
        report.frames = frame;
        usleep(1000);
    }
    // Let the last decision reach the peer.
    for (int i = 0; i < 30; ++i) {
        matching.update();
        exchange->update();
        usleep(1000);
    }
    report.opener = menu->player;
    report.decided = menu->decidedItem;
    report.cursor = menu->cursor;
    report.chosen = scene->menu.chosen;
    delete exchange;
    taskSystemTerm();
    return report;
}

bool playPair(int pauseA, int pauseB, LinkReport& a, LinkReport& b)
{
    int fds[2];
    if (!sysDatagramPairCreate(fds)) return false;
    support::ForkedChild ca = support::forkChild(fds[1], kAlarmSeconds, [&](int fd) {
        const LinkReport r = runCabinet(fds[0], 0, pauseA);
        return support::writeReport(fd, &r, sizeof r);
    });
    support::ForkedChild cb = support::forkChild(fds[0], kAlarmSeconds, [&](int fd) {
        const LinkReport r = runCabinet(fds[1], 1, pauseB);
        return support::writeReport(fd, &r, sizeof r);
    });
    close(fds[0]);
    close(fds[1]);
    const bool okA = support::collectReport(ca, a, kAlarmSeconds + 5);
    const bool okB = support::collectReport(cb, b, kAlarmSeconds + 5);
    return okA && okB;
}

TEST(PauseMenuLink, TheOpenersChoiceEndsBothMenus)
{
    struct Case {
        const char* what;
        int pauseA, pauseB;
        int opener;
    };
    const Case cases[] = {
        {"player 2 pauses", -1, 8, 1},
        {"both pause on the same frame: the smaller player", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkReport a, b;
        ASSERT_TRUE(playPair(c.pauseA, c.pauseB, a, b));
        EXPECT_EQ(a.opener, c.opener);
        EXPECT_EQ(b.opener, c.opener);
        // Kind 27: 1, 2, 3, 7; two moves down reach item 3.
        EXPECT_EQ(a.decided, 3);
        EXPECT_EQ(b.decided, 3);
        EXPECT_EQ(a.chosen, 3);
        EXPECT_EQ(b.chosen, 3);
        EXPECT_EQ(a.cursor, 2);
        EXPECT_EQ(b.cursor, 2) << "the watcher shows the opener's cursor";
    }
}

} // namespace

} // namespace pause_menu_link_test
