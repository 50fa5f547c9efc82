// The handicap menu across two processes joined by a datagram socket pair: each cabinet's
// player moves and decides its own level, each cabinet sees the other's level and decision,
// and both menus end, each having seen the other's last phase.
#include "MatchMenuTestSupport.h"

#include "graphic/ResTex.h"
#include "online/LocalMatching.h"
#include "platform/SysSocket.h"
#include "presentation/HandiMenu.h"
#include "presentation/HandiSelector.h"
#include "support/ForkedChild.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace handi_menu_link_test {
namespace {

// Each child process hands this back to the parent as raw bytes, so it must stay plain data
// without pointers. The -1 defaults are no real outcome, so a value that was never filled in fails
// the checks.
struct HandiReport {
    int32_t ownLevel = -1;
    int32_t peerLevel = -1;
    int32_t peerDecided = 0;
    int32_t peerPhase = 0;
    int32_t done = 0;
    int32_t doneFrame = -1;
};

// One cabinet: its player presses down `downs` times, then decides.
HandiReport runCabinet(int socket, int slot, int downs)
{
    HandiReport report;
    LocalMatching matching(socket, slot, 1 - slot, 0);
    matching.setNetworkMatchRunning(true);
    menutest::setUpEntries(2, 0, slot);
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    // Both cabinets read input slot 0, whatever their match slot, because the loop below scripts
    // its presses there.
    menuInputPlayer = 0;
    taskSystemInit();
    NetworkManager network;
    menutest::NoHooks hooks;
    Nubi::NetPlay::ExchangeConfig config;
    config.playerCount = 2;
    config.localSlot = slot;
    for (int i = 0; i < 4; ++i) config.slotFlags[i] = matchSettings.entries[i].slotFlags;
    config.matching = &matching;
    config.network = &network;
    config.hooks = &hooks;
    // The config holds the addresses of locals of this function, so the exchange is deleted by
    // hand before they go out of scope.
    auto* exchange = new Nubi::NetPlay::Exchange(nullptr, 0, config);
    auto* scene = new menutest::StillScene(nullptr);
    scene->localSlot = slot;
    scene->playerCount = 2;
    auto* menu = new Nubi::HandiMenu(scene, 5);
    menu->setTextures(new ResTex(menu, 3), new ResTex(menu, 3));
    menu->useExchange(exchange);
    menu->build();
    const int peer = 1 - slot;
    // The frame limit ends the loop with done still 0 if the peer never answers.
    for (int frame = 0; frame < 1500 && !menu->done; ++frame) {
        matching.update();
        ::Input::InputPlayerState& in = ::Input::inputPlayerStates[0];
        // Clearing first makes each scripted press last a single frame.
        in.trigger = in.repeat = in.held = 0;
        // One press every eight frames from frame 10: with downs = 2 they fall on frames 10 and
        // 18, and the decision follows on frame 36.
        if (frame >= 10 && frame < 10 + 8 * downs && frame % 8 == 2) in.trigger = in.repeat = in.held = ::Input::kButtonDown;
        if (frame == 20 + 8 * downs) in.trigger = in.held = ::Input::kButtonKey0;
        taskManagerUpdate();
        taskDeleteDead();
        exchange->update();
        // Written on every pass, so a menu that never ends reports 1499.
        report.doneFrame = frame;
        usleep(1000);
    }
    report.done = menu->done;
    report.ownLevel = menu->levelOf(slot);
    if (const Nubi::HandiSelector* s = menu->selector(peer)) {
        report.peerLevel = s->level;
        report.peerDecided = s->decided;
    }
    report.peerPhase = menu->peerPhase[peer];
    // Let the last phase reach the peer.
    for (int i = 0; i < 30; ++i) {
        // The menu's tasks no longer run here; only the link and the exchange are kept going for a
        // peer that is still waiting.
        matching.update();
        exchange->update();
        usleep(1000);
    }
    delete exchange;
    taskSystemTerm();
    return report;
}

// The two players press down a different number of times, so mixing up own and peer levels would
// show. Forking gives each cabinet its own copy of the global input and match settings.
TEST(HandiMenuLink, TwoProcessesExchangeLevelsAndPhasesAndEndTogether)
{
    int fds[2];
    ASSERT_TRUE(sysDatagramPairCreate(fds));
    support::ForkedChild ca = support::forkChild(fds[1], 20, [&](int fd) {
        const HandiReport r = runCabinet(fds[0], 0, 1);
        return support::writeReport(fd, &r, sizeof r);
    });
    support::ForkedChild cb = support::forkChild(fds[0], 20, [&](int fd) {
        const HandiReport r = runCabinet(fds[1], 1, 2);
        return support::writeReport(fd, &r, sizeof r);
    });
    // Closed only after both forks, since each child inherits its socket from the parent.
    close(fds[0]);
    close(fds[1]);
    HandiReport a, b;
    ASSERT_TRUE(support::collectReport(ca, a, 20));
    ASSERT_TRUE(support::collectReport(cb, b, 20));
    // Levels start at 2: one step down is 3, two are 4.
    EXPECT_EQ(a.ownLevel, 3);
    EXPECT_EQ(b.ownLevel, 4);
    EXPECT_EQ(a.peerLevel, 4) << "B's level reached A";
    EXPECT_EQ(b.peerLevel, 3) << "A's level reached B";
    EXPECT_EQ(a.peerDecided, 1);
    EXPECT_EQ(b.peerDecided, 1);
    EXPECT_EQ(a.done, 1);
    EXPECT_EQ(b.done, 1);
    EXPECT_EQ(a.peerPhase, 2) << "A saw B's last phase";
    EXPECT_EQ(b.peerPhase, 2) << "B saw A's last phase";
    // Well below the 1500-frame limit, so a menu that ran out of frames fails here too.
    EXPECT_LT(a.doneFrame, 1000);
    EXPECT_LT(b.doneFrame, 1000);
}

} // namespace
} // namespace handi_menu_link_test
