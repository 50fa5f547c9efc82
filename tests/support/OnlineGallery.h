#pragma once

// The online screen gallery's frame: screens built through the menu sequence with the online
// test kit in place of the online service, driven to named states and kept as
// build/online_gallery/<screen>_<state>.png, so that a person on this machine sees screens
// whose data no service here provides. Each screen's gallery test lists its states and hands
// them to writeScreens().

#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "support/MenuRendererTest.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScreenPng.h"
#include "support/ScriptedNetworkManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace support {

// What a state's drive has at hand: the harness, the sequence and the kit's manager.
struct GalleryRun {
    MenuHarness& harness;
    MainMenuSeq& sequence;
    ScriptedNetworkManager& network;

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

class OnlineGalleryTest : public MenuRendererTest {
protected:
    static std::string galleryFolder() { return std::filesystem::current_path().string() + "/online_gallery"; }

    // Each state from a fresh sequence on a connected kit service; the picture must be drawn,
    // and no asset the screen asks for may be missing.
    void writeScreens(const std::vector<GalleryScreen>& screens)
    {
        if (noRenderer()) return;
        std::filesystem::create_directories(galleryFolder());
        for (const GalleryScreen& screen : screens) {
            for (const GalleryState& state : screen.states) {
                const std::string name = std::string(screen.name) + "_" + state.name;
                SCOPED_TRACE(name);
                ScriptedNetworkManager network;
                ScopedNetworkManager installed(&network);
                ASSERT_TRUE(network.connect(NetworkManager::kConnectionInternet));
                for (int frame = 0; frame < 10 && network.phase != NetworkManager::kPhaseRunning; ++frame)
                    network.update();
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
                for (size_t i = 4; i < pixels.size() && !varied; i += 4)
                    varied = std::memcmp(&pixels[i], &pixels[0], 3) != 0;
                EXPECT_TRUE(varied);
                const std::string path = galleryFolder() + "/" + name + ".png";
                EXPECT_TRUE(screenPngWrite(path, width, height, pixels)) << path;
                EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
                systemMessageManagerTask.reset();
            }
        }
    }
};

} // namespace support
