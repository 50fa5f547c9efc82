// Two cabinets meet in the club standby room the way the game takes them there: each starts a
// club search and opens the club wait, the link-server stand-in links them through the relay,
// and both waits give their place to the room. The guest sends a greeting and readies, the
// owner starts, both count down 5 to 0 and end the menu sequence with the room's result and
// the same room record.

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "graphic/Fade.h"
#include "lobby/InternetClubMatchingTask.h"
#include "lobby/InternetClubStandByMember.h"
#include "lobby/InternetClubStandByTask.h"
#include "lobby/InternetMenuStatics.h"
#include "lobby/InternetStandbyGreeting.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "menu/RoomRuleTable.h"
#include "online/MatchingInet_Win.h"
#include "platform/SysThread.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "support/InetCabinetPair.h"
#include "support/MenuHarness.h"

namespace internet_club_stand_by_udp40900_test {
namespace {

using Room = InternetClubStandByTask;

constexpr uint32_t kDecide = 0x1;
constexpr int32_t kGreeting = 9;

struct Report {
    int32_t reachedRoom;
    int32_t owner;
    int32_t result;          // the id the sequence ended with (10 classic, 11 Blaze), 0 none
    int32_t digits[8];       // the countdown's digits in the order shown
    int32_t digitCount;
    int32_t peerGreeting;    // the greeting the peer's panel showed (-1 none)
    int32_t roomState;       // where the room was when the run stopped
    int32_t top;             // the screen on top of the sequence then
    int32_t linkState;
    uint8_t record[RoomRecord::kSize];  // the joined room's record
};

TEST(InternetClubStandByUdp40900Test, TheGuestGreetsAndReadiesTheOwnerStartsAndBothGoOnWithTheSameRoom)
{
    support::InetCabinetPair pair;
    ASSERT_TRUE(pair.start(support::InetCabinetPair::Options{})) << pair.failure();
    const auto body = [](support::InetCabinet& cabinet, int fd) {
        Report report{};
        report.peerGreeting = -1;
        if (!cabinet.runUntil([&] { return cabinet.matching().isServerAvailable(); }, 20000))
            return support::writeReport(fd, &report, sizeof report);
        {
            MenuHarness h{5, 25};
            menuResumeState = MenuResumeState{};
            fadeLevel = 0.0f;
            clubRuleFamily = 1;
            MainMenuSeq* seq = nullptr;
            // The game's pace while the search runs, so its frame bounds mean what they mean in
            // play; quicker in the room, where only the peer's messages are waited for.
            uint32_t pace = 8;
            // The scene is not drawn here: the room's before-draw step runs as a draw would.
            h.afterTasks = [&] {
                cabinet.frame();
                if (seq)
                    if (auto* shown = dynamic_cast<Room*>(seq->currentScreen())) shown->onSceneDraw(shown->scenePlayer);
                sysSleepMs(pace);
            };
            // The club screens start a classic search and open the wait.
            if (!internetClubSearchStart(1)) return support::writeReport(fd, &report, sizeof report);
            currentSceneId = SceneId::MenuScreen22;
            seq = static_cast<MainMenuSeq*>(mainMenuSeqCreateScene(nullptr));
            h.adopt(seq);
            const auto room = [&] { return dynamic_cast<Room*>(seq->currentScreen()); };
            const auto present = [&] {
                Room* r = room();
                return r && r->inputReady && r->roomState == Room::kRoom && !r->busy && r->allMembersPresent(true);
            };
            if (!h.runUntil(present, 3800)) {
                report.roomState = room() ? room()->roomState : -1;
                report.top = seq->topId();
                report.linkState = cabinet.linkState();
                if (auto* wait = dynamic_cast<InternetClubMatchingTask*>(seq->currentScreen()))
                    report.roomState = 100 * wait->matchingState + wait->openIndex;
                return support::writeReport(fd, &report, sizeof report);
            }
            report.reachedRoom = 1;
            pace = 4;
            Room* r = room();
            report.owner = r->localIndex == 0;
            const int32_t peer = 1 - r->localIndex;
            bool started = false;
            for (int frame = 0; frame < 3000 && seq->state != MainMenuSeq::kStateEnding; ++frame) {
                Room* now = room();
                if (!now) {
                    h.frame();
                    continue;
                }
                if (InternetClubStandByMember* other = now->member(peer); other && other->shownGreeting >= 0)
                    report.peerGreeting = other->shownGreeting;
                const int32_t digit = now->countdownDigit();
                if (digit >= 0 && (report.digitCount == 0 || report.digits[report.digitCount - 1] != digit) &&
                    report.digitCount < 8)
                    report.digits[report.digitCount++] = digit;
                const bool calm = now->roomState == Room::kRoom && now->inputReady && !now->busy && !now->pressPending;
                if (!report.owner && calm && now->ownLastGreeting < 0 && !now->picker()) {
                    // The guest greets: the picker, the greeting, back in the room.
                    now->pageCursor[0] = Room::kButtonGreeting;
                    h.press(kDecide);
                    if (!h.runUntil([&] { return now->picker() && now->picker()->pickerState() ==
                                                                   InternetStandbyGreeting::kChoose; }, 400))
                        break;
                    now->picker()->cursor = kGreeting;
                    h.press(kDecide);
                    continue;
                }
                if (!report.owner && calm && now->ownLastGreeting >= 0 && !now->ownReady && !now->picker() &&
                    now->inputEnabled) {
                    now->pageCursor[0] = Room::kButtonReady;
                    h.press(kDecide);
                    continue;
                }
                if (report.owner && calm && !started && report.peerGreeting == kGreeting && now->member(peer) &&
                    now->member(peer)->readyWanted) {
                    now->pageCursor[0] = Room::kButtonStart;
                    h.press(kDecide);
                    started = true;
                    continue;
                }
                h.frame();
            }
            if (Room* last = room()) report.roomState = last->roomState;
            if (seq->state == MainMenuSeq::kStateEnding) report.result = seq->topId();
            std::memcpy(report.record, joinedRoomRecord.bytes, sizeof report.record);
        }
        return support::writeReport(fd, &report, sizeof report);
    };
    auto children = pair.spawn(120, body);
    Report reports[2];
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(support::collectReport(children[i], reports[i], 130)) << "cabinet " << i;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(reports[i].reachedRoom, 1) << "cabinet " << i << ": screen " << reports[i].top << ", room state "
                                             << reports[i].roomState << ", link state " << reports[i].linkState;
    ASSERT_TRUE(reports[0].reachedRoom && reports[1].reachedRoom);
    EXPECT_NE(reports[0].owner, reports[1].owner) << "one owner, one guest";
    const Report& owner = reports[0].owner ? reports[0] : reports[1];
    EXPECT_EQ(owner.peerGreeting, kGreeting) << "the guest's greeting shows on the owner's room";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reports[i].result, 10) << "room state " << reports[i].roomState;
        ASSERT_EQ(reports[i].digitCount, 6);
        for (int d = 0; d < 6; ++d) EXPECT_EQ(reports[i].digits[d], 5 - d);
        EXPECT_EQ(reports[i].record[RoomRecord::kRuleRecordOffset], 0) << "a classic room";
    }
    // Both go on with the same rules: the rule-condition part of the room record matches.
    EXPECT_EQ(std::memcmp(reports[0].record + RoomRecord::kRuleRecordOffset,
                          reports[1].record + RoomRecord::kRuleRecordOffset,
                          RoomRecord::kSize - RoomRecord::kRuleRecordOffset),
              0);
}

// The room's owner and a room left standing, through the link-server stand-in (which makes
// the search that waited longest the link's host): cabinet 1 chooses a room first, cabinet 0
// makes one a moment later. The maker owns the room all the same. Then the chooser leaves the
// room; the maker's room stays open and searches again, and when the chooser chooses a room
// once more it joins the maker's room, the maker still its owner.
struct StandingReport {
    int32_t firstOwner;    // the room's own index was 0 in the first meeting
    int32_t firstRoom;     // reached the room the first time
    int32_t rejoined;      // the maker: its standing room took the second member in; the
                           // chooser: it reached the room a second time
    int32_t secondOwner;   // the room's own index was 0 then
    int32_t roomState;
    int32_t linkState;
};

// How far each cabinet has come, in memory both children share. The two sides of a meeting
// complete one trip apart, each on its own, and a side kept off the processor for a while
// sees its room late: a cabinet that went on (left the room, or ended) on its own count of
// frames could take the member away before the other had seen him come. Each waits for the
// other's word instead.
struct StandingProgress {
    static constexpr int32_t kFirstRoom = 1;
    static constexpr int32_t kSecondRoom = 2;
    std::atomic<int32_t> step[2];
    std::atomic<int32_t> stopped[2];  // gave up or ended: nothing more to wait for
};

TEST(InternetClubStandByUdp40900Test, TheMakerOwnsItsRoomAndTheRoomLeftStandingIsJoined)
{
    void* memory = mmap(nullptr, sizeof(StandingProgress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    const std::unique_ptr<void, void (*)(void*)> unmap(memory, [](void* at) { munmap(at, sizeof(StandingProgress)); });
    auto* progress = new (memory) StandingProgress{};
    support::InetCabinetPair pair;
    ASSERT_TRUE(pair.start(support::InetCabinetPair::Options{})) << pair.failure();
    const auto body = [progress](support::InetCabinet& cabinet, int fd) {
        StandingReport report{};
        const int self = cabinet.slot();
        const auto finish = [&] {
            progress->stopped[self].store(1);
            return support::writeReport(fd, &report, sizeof report);
        };
        if (!cabinet.runUntil([&] { return cabinet.matching().isServerAvailable(); }, 20000)) return finish();
        {
            MenuHarness h{5, 25};
            menuResumeState = MenuResumeState{};
            fadeLevel = 0.0f;
            clubRuleFamily = 1;
            MainMenuSeq* seq = nullptr;
            h.afterTasks = [&] {
                cabinet.frame();
                if (seq)
                    if (auto* shown = dynamic_cast<Room*>(seq->currentScreen())) shown->onSceneDraw(shown->scenePlayer);
                sysSleepMs(6);
            };
            const bool maker = self == 0;
            const auto room = [&] { return seq ? dynamic_cast<Room*>(seq->currentScreen()) : nullptr; };
            const auto present = [&] {
                Room* r = room();
                return r && r->inputReady && r->roomState == Room::kRoom && !r->busy && r->allMembersPresent(true);
            };
            // This cabinet has come to `step`; it goes on once the other has too: false when the
            // other stopped short of it or gave no word in `limitFrames`.
            const auto reached = [&](int32_t step, int limitFrames) {
                progress->step[self].store(step);
                h.runUntil([&] { return progress->step[1 - self].load() >= step || progress->stopped[1 - self].load(); },
                           limitFrames);
                return progress->step[1 - self].load() >= step;
            };
            // The club screens start the search and open the wait, the maker a moment later.
            const auto searchAndWait = [&](bool owns) {
                if (!internetClubSearchStart(1, owns)) return false;
                currentSceneId = SceneId::MenuScreen22;
                seq = static_cast<MainMenuSeq*>(mainMenuSeqCreateScene(nullptr));
                h.adopt(seq);
                return true;
            };
            if (maker) h.frames(150);
            if (!searchAndWait(maker) || !h.runUntil(present, 4000)) {
                report.linkState = cabinet.linkState();
                report.roomState = room() ? room()->roomState : -1;
                return finish();
            }
            report.firstRoom = 1;
            report.firstOwner = room()->localIndex == 0;
            if (maker) {
                // The member leaves; the room stands and takes the next one in.
                progress->step[self].store(StandingProgress::kFirstRoom);
                Room* r = room();
                const bool left = h.runUntil([&] { return room() == r && !r->allMembersPresent(false); }, 3000);
                if (left && h.runUntil([&] { return room() == r && present(); }, 6000)) {
                    report.rejoined = 1;
                    report.secondOwner = r->localIndex == 0;
                    // The chooser's room settles before this cabinet goes.
                    reached(StandingProgress::kSecondRoom, 6000);
                }
            } else if (reached(StandingProgress::kFirstRoom, 4000)) {
                // Back out of the room (no ready mark is up), then choose a room again.
                h.frames(60);
                h.press(0x2);
                if (h.runUntil([&] { return seq->topId() != 20; }, 600)) {
                    TaskBase::kill(seq);
                    seq = nullptr;
                    h.frames(30);
                    if (searchAndWait(false) && h.runUntil(present, 6000)) {
                        report.rejoined = 1;
                        report.secondOwner = room()->localIndex == 0;
                        // The maker's room takes this cabinet in before it goes.
                        reached(StandingProgress::kSecondRoom, 6000);
                    }
                }
            }
            report.roomState = room() ? room()->roomState : -1;
            report.linkState = cabinet.linkState();
        }
        return finish();
    };
    auto children = pair.spawn(150, body);
    StandingReport reports[2];
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(support::collectReport(children[i], reports[i], 160)) << "cabinet " << i;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(reports[i].firstRoom, 1) << "room state " << reports[i].roomState << ", link state " << reports[i].linkState;
    }
    EXPECT_EQ(reports[0].firstOwner, 1) << "the maker owns its room";
    EXPECT_EQ(reports[1].firstOwner, 0) << "the chooser, though it searched first, is its member";
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(reports[i].rejoined, 1) << "cabinet " << i << ": room state " << reports[i].roomState
                                          << ", link state " << reports[i].linkState;
    EXPECT_EQ(reports[0].secondOwner, 1) << "the room's owner stays its owner";
    EXPECT_EQ(reports[1].secondOwner, 0);
}

} // namespace
} // namespace internet_club_stand_by_udp40900_test
