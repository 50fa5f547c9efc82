// Character select and the pre-game settings of an internet match, each cabinet its own
// process with its own internet matching object, joined by a datagram pair standing in for
// the peer link: the screens' messages cross through the link's setup exchange, and both
// cabinets leave with the same characters, handicaps and rules for every player, whoever
// acted and whoever timed out. A peer that vanishes leaves the other cabinet at the network
// error screen within the silence limits.

#include "graphic/Fade.h"
#include "match/MatchSetup.h"
#include "online/ArcadePlayState.h"
#include "online/LinkSetupExchange.h"
#include "online/MatchingInet_Win.h"
#include "online/NetworkManager.h"
#include "online/ReliableChannel.h"
#include "platform/SysSocket.h"
#include "platform/SysThread.h"
#include "runtime/Clock.h"
#include "runtime/Input.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "rules/RuleOptions.h"
#include "setup/CharacterSelect.h"
#include "setup/PreGameSettingTask.h"
#include "setup/RuleResetRequest.h"
#include "support/DatagramMatchingLink.h"
#include "support/ForkedChild.h"
#include "support/MenuHarness.h"
#include "support/ScopedNetworkManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace setup_screens_link_test {
namespace {

using Input::kButtonDown;
using Input::kButtonKey0;
using Input::kButtonKey7;
using Input::kButtonRight;

enum class Screen : int32_t { CharacterSelect, PreGame };

// What one cabinet's player does, in frames from the moment the screen takes input.
struct Person {
    int32_t moves = 0;       // character select: cursor steps right; settings: handicap steps down
    int32_t actAt = -1;      // character select: the decision; settings: the ready press (-1 never)
    int32_t timeOutAt = -1;  // the host's countdown runs out (character select)
    int32_t vanishAt = -1;   // the cabinet stops dead
    int32_t leaveAt = -1;    // the cabinet leaves the match (its matching object says so)
};

struct Report {
    int32_t linked = 0;
    int32_t scene = -1;  // the first scene asked for
    int32_t sceneFrame = -1;
    int32_t quietAtScene = -1;
    int32_t character[2] = {-2, -2};
    uint16_t slotFlags[2] = {};
    uint16_t options[2] = {};
    uint8_t setsToWin = 0;
    uint32_t refused = 0;
};

constexpr int kFrameLimit = 6000;
// The settings of the host's cabinet that the guest must end up with.
constexpr uint8_t kHostSets = 3;

// Frames without a word of the peer after which a patient cabinet waits for its next packet.
constexpr int32_t kPatience = 15;

// One cabinet: links, opens the screen, plays its person, and reports what it left with. A
// patient cabinet does not run ahead of a peer process that a loaded machine starves: the
// link's limits are counted in frames, and these frames are far shorter than the game's.
Report runCabinet(int socket, int slot, Screen which, const Person& person, bool patient)
{
    Report report;
    playerTableClear();
    playerTable.count = 1;
    std::memset(&playerTable.entries[0], 0, sizeof playerTable.entries[0]);
    playerSaveNetDefaults(&playerTable.entries[0].net);
    playerTable.entries[0].game.profileFlags = static_cast<uint32_t>(slot == 0 ? 5 : 9);
    arcadePlayState.reset();
    arcadePlayState.cardPlayer.playerId = static_cast<uint32_t>(200 + slot);
    resetRuleOptions(classicRuleOptions);
    if (slot == 0) classicRuleOptions.setsToWin = kHostSets;
    // A select screen built earlier in this process asks the settings screen to reset the
    // rules; no select screen comes before these.
    ruleResetRequest = 0;

    MenuHarness h{which == Screen::CharacterSelect ? SceneId::CharacterSelect : SceneId::PreGameSettings,
                  which == Screen::CharacterSelect ? SceneId::OnlineTop : SceneId::CharacterSelect};
    NetworkManager_Win manager;
    manager.phase = NetworkManager::kPhaseRunning;
    manager.connectionOpen = 1;
    manager.connectionKind = NetworkManager::kConnectionInternet;
    manager.results = new NetworkResult;
    support::ScopedNetworkManager scoped(&manager);
    support::DatagramMatchingLink link(socket, slot == 0);
    MatchingInet_Win matching(manager.results, &link);
    manager.matching = &matching;
    matching.start();
    matching.setRuleChoice(1);
    for (int i = 0; i < 20000 && !matching.isPeerProfileReceived(); ++i) {
        matching.update();
        sysSleepMs(1);
    }
    report.linked = matching.isPeerProfileReceived();
    if (!report.linked) {
        manager.matching = nullptr;
        return report;
    }
    // The transit opens the match before the setup screens.
    matching.beginMatch();

    CharacterSelect* chara = nullptr;
    PreGameSettingTask* settings = nullptr;
    sceneHistory.reset(SceneId::MainMenu);
    if (which == Screen::CharacterSelect) {
        matchSetupOnline(2, slot);
        sceneHistory.push(SceneId::OnlineTop);
        chara = new CharacterSelect(nullptr);
        h.adopt(chara);
    } else {
        matchSetupOnline(2, slot);
        matchSettings.rule = 1;
        for (MatchEntry& e : matchSettings.entries) e.slotFlags = static_cast<uint16_t>((e.slotFlags & ~kSlotKindMask) | 2);
        fadeLevel = -16.0f;
        settings = new PreGameSettingTask(nullptr);
        h.adopt(settings);
    }

    // The matching object's frame runs after the screens', inside the harness's frame, so a
    // scene its results ask for is seen as that frame's request.
    h.afterTasks = [&] { matching.update(); };
    int32_t inputFrom = -1;  // the frame the screen first took input
    int step = 0;            // the settings person's progress
    int32_t stepAt = 0;
    for (int frame = 0; frame < kFrameLimit && h.sceneRequests.empty(); ++frame) {
        if (inputFrom < 0) {
            const bool open = chara ? chara->step == CharacterSelect::kStepCharacters
                                    : settings->state == PreGameSettingTask::kInput;
            if (open) inputFrom = frame;
        }
        const int32_t t = inputFrom < 0 ? -1 : frame - inputFrom;
        if (person.vanishAt >= 0 && t == person.vanishAt) {
            // Gone without a word: nothing more is sent or answered.
            h.afterTasks = nullptr;
            manager.matching = nullptr;
            return report;
        }
        if (person.leaveAt >= 0 && t == person.leaveAt) {
            // Leaves with a word, and stays until the link has said it.
            h.afterTasks = nullptr;
            matching.cancelMatching();
            for (int i = 0; i < 400 && !matching.isIdle(); ++i) {
                matching.update();
                sysSleepMs(1);
            }
            manager.matching = nullptr;
            return report;
        }
        h.release(0, kButtonKey0 | kButtonKey7);
        if (chara && t >= 0 && chara->step == CharacterSelect::kStepCharacters) {
            if (t >= 10 && t < 10 + 6 * person.moves && (t - 10) % 6 == 0) h.pulse(0, kButtonRight);
            if (t == person.actAt) h.hold(0, kButtonKey0);
            if (t == person.timeOutAt) chara->startTime = static_cast<int64_t>(msClock()) - 31000;
        }
        if (settings && t >= 0 && settings->state == PreGameSettingTask::kInput && frame >= stepAt) {
            // Handicap: the handicap button, its page, the level down `moves` times, back.
            const bool main = settings->page == PreGameSettingTask::kMainPage;
            const bool handicap = settings->page == PreGameSettingTask::kHandicapPage;
            if (step == 0 && main && person.moves > 0) {
                h.pulse(0, kButtonRight);
                step = 1;
            } else if (step == 1 && main) {
                h.hold(0, kButtonKey0);
                step = 2;
            } else if (step >= 2 && step < 2 + person.moves && handicap) {
                h.pulse(0, kButtonDown);
                ++step;
            } else if (step == 2 + person.moves && handicap && person.moves > 0) {
                h.hold(0, kButtonKey0);
                step = 100;
            } else if ((step == 0 || step == 100) && main && person.actAt >= 0 && t >= person.actAt) {
                h.hold(0, kButtonKey7);  // start: the ready page
                step = 200;
            }
            stepAt = frame + 4;
        }
        h.frame();
        sysSleepMs(1);
        if (patient && matching.setupExchange().quietFrames() > kPatience) {
            const uint64_t since = msClock();
            while (link.getReceivePacketSize(0) == 0 && msClock() - since < 20000) sysSleepMs(1);
        }
    }
    if (!h.sceneRequests.empty()) {
        report.scene = h.sceneRequests.front().scene;
        report.sceneFrame = static_cast<int32_t>(h.sceneRequests.front().frame);
    }
    report.quietAtScene = matching.setupExchange().quietFrames();
    report.refused = matching.setupExchange().refusedMessages();
    for (int i = 0; i < 2; ++i) {
        report.character[i] = matchSettings.entries[i].character;
        report.slotFlags[i] = matchSettings.entries[i].slotFlags;
        report.options[i] = matchSettings.entries[i].options;
    }
    report.setsToWin = classicRuleOptions.setsToWin;
    // Keep answering a while, so the peer's last waits end too (a patient cabinet until what it
    // sent last was acknowledged).
    h.afterTasks = nullptr;
    const auto busy = [&] {
        const ReliableChannel* channel = matching.blockChannel();
        return channel && channel->isBusy() && !channel->isFailed();
    };
    for (int i = 0; i < 300 || (patient && busy() && i < 20000); ++i) {
        matching.update();
        sysSleepMs(1);
    }
    manager.matching = nullptr;
    return report;
}

struct Pair {
    Report host, guest;
    bool ok = false;
};

Pair runPair(Screen which, const Person& host, const Person& guest, bool patient)
{
    int fds[2];
    Pair pair;
    if (!sysDatagramPairCreate(fds)) return pair;
    auto spawn = [&](int own, int other, int slot, const Person& person) {
        return support::forkChild(other, 240, [&, own, slot](int fd) {
            const Report report = runCabinet(own, slot, which, person, patient);
            return support::writeReport(fd, &report, sizeof report);
        });
    };
    support::ForkedChild a = spawn(fds[0], fds[1], 0, host);
    support::ForkedChild b = spawn(fds[1], fds[0], 1, guest);
    const bool gotA = support::collectReport(a, pair.host, 300);
    const bool gotB = support::collectReport(b, pair.guest, 300);
    sysSocketClose(fds[0]);
    sysSocketClose(fds[1]);
    pair.ok = gotA && gotB;
    return pair;
}

// Both cabinets leave for the match with every player's entry alike.
void expectSameMatch(const Pair& p)
{
    ASSERT_TRUE(p.ok);
    ASSERT_TRUE(p.host.linked && p.guest.linked);
    EXPECT_EQ(p.host.scene, SceneId::Match2P);
    EXPECT_EQ(p.guest.scene, SceneId::Match2P);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.host.character[i], p.guest.character[i]);
        EXPECT_EQ(p.host.slotFlags[i] & kSlotKindMask, p.guest.slotFlags[i] & kSlotKindMask) << "handicap";
        EXPECT_EQ(p.host.slotFlags[i] & 0x3C00, p.guest.slotFlags[i] & 0x3C00) << "team";
        EXPECT_EQ(p.host.options[i] & 1, p.guest.options[i] & 1) << "voice";
    }
    EXPECT_EQ(p.host.refused + p.guest.refused, 0u);
}

TEST(SetupScreensLink, CharacterSelectEndsWithTheSameCharactersOnBothCabinets)
{
    struct Case {
        const char* what;
        Person host, guest;
    };
    const Case cases[] = {
        {"the host picks, the guest times out", {3, 60, 200, -1}, {0, -1, -1, -1}},
        {"the guest picks, the host times out", {0, -1, 200, -1}, {5, 70, -1, -1}},
        {"both pick", {2, 40, -1, -1}, {7, 90, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pair p = runPair(Screen::CharacterSelect, c.host, c.guest, true);
        expectSameMatch(p);
        // The one who moved did not keep the starting cell of the one who did not.
        if ((c.host.moves == 0) != (c.guest.moves == 0)) { EXPECT_NE(p.host.character[0], p.host.character[1]); }
    }
}

TEST(SetupScreensLink, PreGameSettingsEndWithTheSameHandicapsAndRulesOnBothCabinets)
{
    struct Case {
        const char* what;
        Person host, guest;
        int hostLevel, guestLevel;
    };
    const Case cases[] = {
        {"the host lowers its handicap, the guest only gets ready", {1, 0, -1, -1}, {0, 30, -1, -1}, 3, 2},
        {"the guest lowers its handicap twice, the host only gets ready", {0, 0, -1, -1}, {2, 0, -1, -1}, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pair p = runPair(Screen::PreGame, c.host, c.guest, true);
        expectSameMatch(p);
        EXPECT_EQ(p.host.slotFlags[0] & kSlotKindMask, c.hostLevel);
        EXPECT_EQ(p.host.slotFlags[1] & kSlotKindMask, c.guestLevel);
        EXPECT_EQ(p.guest.setsToWin, kHostSets) << "the host's rules on the guest";
        EXPECT_EQ(p.host.setsToWin, kHostSets);
    }
}

TEST(SetupScreensLink, APeerThatVanishesLeavesTheOtherAtTheNetworkErrorScreen)
{
    // The screens hold once the peer was quiet for a while, and abort after their own stall
    // limit; the block channel's failure may end it sooner. A peer that leaves with a word
    // ends it at once.
    constexpr int32_t kLimit = LinkSetupExchange::kQuietFrames + 601 + 20;
    struct Case {
        const char* what;
        Screen screen;
        Person host, guest;
        bool hostSurvives;
    };
    const Case cases[] = {
        {"the guest in character select", Screen::CharacterSelect, {}, {0, -1, -1, 30}, true},
        {"the host in character select", Screen::CharacterSelect, {0, -1, -1, 30}, {}, false},
        {"the guest in the settings", Screen::PreGame, {0, 0, -1, -1}, {0, -1, -1, 30}, true},
        {"the guest leaves in character select", Screen::CharacterSelect, {}, {0, -1, -1, -1, 30}, true},
        {"the host leaves in the settings", Screen::PreGame, {0, -1, -1, -1, 30}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pair p = runPair(c.screen, c.host, c.guest, false);
        ASSERT_TRUE(p.ok);
        const Report& survivor = c.hostSurvives ? p.host : p.guest;
        ASSERT_TRUE(survivor.linked);
        EXPECT_EQ(survivor.scene, SceneId::NetworkError);
        EXPECT_GE(survivor.quietAtScene, 0);
        EXPECT_LE(survivor.quietAtScene, kLimit) << "frames since the peer's last word";
        std::printf("%s: the network error screen %d frames after the peer's last word\n", c.what, survivor.quietAtScene);
    }
}

} // namespace
} // namespace setup_screens_link_test
