// The online screen gallery: screens built through the menu sequence with the online test kit
// in place of the online service, driven to named states and kept as
// build/online_gallery/<screen>_<state>.png, so that a person on this machine sees screens
// whose data no service here provides. A screen of the online menus adds its row to
// galleryScreens() with the states it is shown in.

#include "graphic/Fade.h"
#include "lobby/InternetClubMatchingTask.h"
#include "lobby/InternetClubPrevTask.h"
#include "lobby/InternetMenuStatics.h"
#include "lobby/KitMatchingFace.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/MenuResumeState.h"
#include "menu/OutgameTask.h"
#include "runtime/PlayerTable.h"
#include "support/MenuRendererTest.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScreenPng.h"
#include "support/ScriptedNetworkManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace online_gallery_test {
namespace {

// What a state's drive has at hand: the harness, the sequence and the kit's manager.
struct GalleryRun {
    MenuHarness& harness;
    MainMenuSeq& sequence;
    support::ScriptedNetworkManager& network;

    bool screenTakesInput()
    {
        return harness.runUntil(
            [&] {
                OutgameTask* screen = sequence.currentScreen();
                return screen && screen->state == OutgameTask::kStateInput;
            },
            240);
    }
    void press(uint32_t button)
    {
        harness.hold(0, button);
        harness.frame();
        harness.release(0, button);
    }
};

// The club pre-screen, built on the main menu's sequence.
bool openClubPrev(GalleryRun& run)
{
    if (!run.screenTakesInput()) return false;
    run.sequence.requestScreen(15);
    run.sequence.currentScreen()->state = OutgameTask::kStateLeave;
    if (!run.harness.runUntil([&] { return dynamic_cast<InternetClubPrevTask*>(run.sequence.currentScreen()); }, 20))
        return false;
    return run.harness.runUntil(
        [&] {
            auto* prev = dynamic_cast<InternetClubPrevTask*>(run.sequence.currentScreen());
            return prev && prev->inputEnabled && prev->transition == -1;
        },
        240);
}

// A wait screen whose search never ends: the kit's matching object, busy for ever, stands in
// for the network manager's while the harness lives.
bool waitWithEndlessSearch(GalleryRun& run, int32_t rule)
{
    auto face = std::make_shared<lobby_test::KitMatchingFace>();
    face->kit.script.frames = support::ScriptedBusy::kForever;
    face->kit.setRuleChoice(rule);
    run.harness.afterTasks = [face, before = run.harness.afterTasks] {
        face->kit.update();
        if (before) before();
    };
    return run.harness.runUntil(
        [&] {
            auto* wait = dynamic_cast<InternetMatchingTask*>(run.sequence.currentScreen());
            return wait && wait->matchingState != 0;
        },
        240);
}

struct GalleryState {
    const char* name;
    // Set up what the screen reads before it is built (may be empty).
    std::function<void()> before;
    // Bring the built screen to the state; false when it does not get there.
    std::function<bool(GalleryRun&)> drive;
};

struct GalleryScreen {
    const char* name;
    int32_t startId;  // the menu sequence's screen id
    std::vector<GalleryState> states;
};

std::vector<GalleryScreen> galleryScreens()
{
    return {
        {"main_menu",
         MainMenuSeq::kScreenMainMenu,
         {
             {"ready", {}, [](GalleryRun& run) { return run.screenTakesInput(); }},
             // The online panel chosen: the question before going online.
             {"online_confirm",
              [] {
                  menuResumeState.cursor = MainMenuTask::kPanelOnline;
                  mainMenuStartCursorRequest = 1;
              },
              [](GalleryRun& run) {
                  if (!run.screenTakesInput()) return false;
                  run.harness.frames(30);
                  run.press(OutgameTask::kButtonDecide);
                  // The question is asked on the main menu itself.
                  run.harness.frames(30);
                  return run.sequence.topId() == MainMenuSeq::kScreenMainMenu;
              }},
         }},
        // The club pre-screen, reached from the main menu's sequence, and its hint.
        {"club_prev",
         MainMenuSeq::kScreenMainMenu,
         {
             {"ready",
              [] {
                  clubRuleFamily = 1;
                  playerTable.entries[0].game.noticeBits |= InternetClubPrevTask::kClubNoticeBit;
              },
              [](GalleryRun& run) { return openClubPrev(run); }},
             {"hint",
              [] {
                  clubRuleFamily = 2;
                  playerTable.entries[0].game.noticeBits |= InternetClubPrevTask::kClubNoticeBit;
              },
              [](GalleryRun& run) {
                  if (!openClubPrev(run)) return false;
                  run.press(OutgameTask::kButtonKey3);
                  return run.harness.runUntil(
                      [&] {
                          auto* prev = dynamic_cast<InternetClubPrevTask*>(run.sequence.currentScreen());
                          return prev && prev->hintOpen && !prev->hintAnimating;
                      },
                      120);
              }},
         }},
        // Both matching waits with a search that goes on.
        {"league_wait",
         21,
         {
             {"waiting",
              [] {
                  leagueRuleClassic = 1;
                  leagueRuleBlaze = 0;
              },
              [](GalleryRun& run) { return waitWithEndlessSearch(run, 2); }},
         }},
        {"club_wait",
         22,
         {
             {"waiting",
              [] {
                  clubRuleFamily = 2;
                  internetClubMatchingArm();
              },
              [](GalleryRun& run) { return waitWithEndlessSearch(run, 2); }},
         }},
    };
}

std::string galleryFolder() { return std::filesystem::current_path().string() + "/online_gallery"; }

class OnlineGallery : public MenuRendererTest {};

TEST_F(OnlineGallery, EveryScreenStateIsWritten)
{
    if (noRenderer()) return;
    std::filesystem::create_directories(galleryFolder());
    for (const GalleryScreen& screen : galleryScreens()) {
        for (const GalleryState& state : screen.states) {
            const std::string name = std::string(screen.name) + "_" + state.name;
            SCOPED_TRACE(name);
            // The kit's online service, connected and running, as the online screens find it.
            support::ScriptedNetworkManager network;
            support::ScopedNetworkManager installed(&network);
            ASSERT_TRUE(network.connect(NetworkManager::kConnectionInternet));
            for (int frame = 0; frame < 10 && network.phase != NetworkManager::kPhaseRunning; ++frame) network.update();
            ASSERT_EQ(network.phase, NetworkManager::kPhaseRunning);

            MenuHarness h{5, 25};
            bool draw = false;
            startMenuReadBack(h, draw);
            if (state.before) state.before();

            auto* sequence = new MainMenuSeq(nullptr, screen.startId);
            h.adopt(sequence);
            GalleryRun run{h, *sequence, network};
            ASSERT_TRUE(state.drive(run));
            h.frames(60);
            draw = true;
            h.frame();
            int width = 0, height = 0;
            const std::vector<uint8_t> pixels = screenReadTopDown(&width, &height);
            ASSERT_EQ(width, 1920);
            ASSERT_EQ(height, 1080);
            // Not one flat colour: something was drawn.
            bool varied = false;
            for (size_t i = 4; i < pixels.size() && !varied; i += 4) varied = std::memcmp(&pixels[i], &pixels[0], 3) != 0;
            EXPECT_TRUE(varied);
            const std::string path = galleryFolder() + "/" + name + ".png";
            EXPECT_TRUE(screenPngWrite(path, width, height, pixels)) << path;
            EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
            systemMessageManagerTask.reset();
        }
    }
}

} // namespace
} // namespace online_gallery_test
