#pragma once

// The online screen gallery's frame: screens built through the menu sequence with the online
// test kit in place of the online service, driven to named states and kept as
// build/online_gallery/<screen>_<state>.png, so that a person on this machine sees screens
// whose data no service here provides. Each screen's gallery test lists its states and hands
// them to writeScreens(); a screen shown as a scene of its own, without the menu sequence, is
// drawn by writeScenes(). Beside each picture the frame keeps a record of what it shows
// (build/online_gallery/shows/<picture>.txt: "screen <menu screen id>" or "scene <scene id>"),
// read from the running sequence or scene when the picture is drawn, so that the coverage check
// knows which screens the gallery shows.

#include "menu/MainMenuSeq.h"
#include "menu/MenuScreenPlaceholder.h"
#include "menu/OutgameTask.h"
#include "runtime/TaskBase.h"
#include "runtime/shell/SceneTable.h"
#include "support/MenuRendererTest.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScreenPng.h"
#include "support/ScriptedNetworkManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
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
    // Checks of the drawn picture, while its frame can still be read back (may be empty).
    std::function<void(GalleryRun&)> drawn = {};
};

struct GalleryScreen {
    const char* name;
    int32_t startId;  // the menu sequence's screen id
    std::vector<GalleryState> states;
};

// A screen shown as a scene of its own: the scene table's root task, without the sequence.
struct GallerySceneRun {
    MenuHarness& harness;
    TaskBase* root;
    ScriptedNetworkManager& network;
};

struct GallerySceneState {
    const char* name;
    std::function<void()> before;
    std::function<bool(GallerySceneRun&)> drive;
};

struct GalleryScene {
    const char* name;
    int32_t sceneId;
    int32_t previousSceneId;  // the scene it is entered from
    std::vector<GallerySceneState> states;
};

// What one picture of the gallery shows: a menu screen id, or a scene id of a screen drawn
// without the sequence.
struct GalleryRecord {
    std::string picture;  // the file name in the gallery folder
    bool scene = false;
    int32_t id = -1;
};

class OnlineGalleryTest : public MenuRendererTest {
public:
    static std::string galleryFolder() { return std::filesystem::current_path().string() + "/online_gallery"; }
    static std::string recordFolder() { return galleryFolder() + "/shows"; }

    // The records of the pictures that are in the gallery folder; a record whose picture is
    // missing or which cannot be read counts for nothing.
    static std::vector<GalleryRecord> readRecords()
    {
        std::vector<GalleryRecord> records;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(recordFolder(), error)) {
            if (entry.path().extension() != ".txt") continue;
            GalleryRecord record;
            record.picture = entry.path().stem().string() + ".png";
            std::ifstream in(entry.path());
            std::string kind;
            if (!(in >> kind >> record.id) || (kind != "screen" && kind != "scene")) continue;
            record.scene = kind == "scene";
            if (std::filesystem::is_regular_file(galleryFolder() + "/" + record.picture)) records.push_back(record);
        }
        return records;
    }

    // The kit service connected to the internet and running, as the online screens find it.
    static bool connectKit(ScriptedNetworkManager& network)
    {
        if (!network.connect(NetworkManager::kConnectionInternet)) return false;
        for (int frame = 0; frame < 10 && network.phase != NetworkManager::kPhaseRunning; ++frame) network.update();
        return network.phase == NetworkManager::kPhaseRunning;
    }

protected:
    // Each state from a fresh sequence on a connected kit service; the picture must be drawn,
    // must show a built screen (no placeholder), and no asset the screen asks for may be missing.
    void writeScreens(const std::vector<GalleryScreen>& screens)
    {
        if (noRenderer()) return;
        for (const GalleryScreen& screen : screens) {
            for (const GalleryState& state : screen.states) {
                const std::string name = std::string(screen.name) + "_" + state.name;
                SCOPED_TRACE(name);
                StateStart start(5, 25);
                ASSERT_TRUE(start.connected);
                if (state.before) state.before();

                auto* sequence = new MainMenuSeq(nullptr, screen.startId);
                start.h.adopt(sequence);
                GalleryRun run{start.h, *sequence, start.network};
                ASSERT_TRUE(state.drive(run));
                writePicture(start, name);
                if (HasFatalFailure()) return;
                if (state.drawn) state.drawn(run);
                const OutgameTask* shown = sequence->currentScreen();
                ASSERT_NE(shown, nullptr) << "no screen is running";
                EXPECT_EQ(dynamic_cast<const MenuScreenPlaceholder*>(shown), nullptr) << "a placeholder is shown";
                if (shown && !dynamic_cast<const MenuScreenPlaceholder*>(shown))
                    writeRecord(name, "screen", sequence->topId());
            }
        }
    }

    // Each state of a scene-owned screen: the scene table's root of the scene, entered from
    // the scene before it, on a connected kit service.
    void writeScenes(const std::vector<GalleryScene>& scenes)
    {
        if (noRenderer()) return;
        for (const GalleryScene& scene : scenes) {
            for (const GallerySceneState& state : scene.states) {
                const std::string name = std::string(scene.name) + "_" + state.name;
                SCOPED_TRACE(name);
                StateStart start(scene.sceneId, scene.previousSceneId);
                ASSERT_TRUE(start.connected);
                if (state.before) state.before();

                TaskBase* root = sceneTable[scene.sceneId].factory(nullptr);
                ASSERT_NE(root, nullptr);
                start.h.adopt(root);
                GallerySceneRun run{start.h, root, start.network};
                ASSERT_TRUE(state.drive(run));
                writePicture(start, name);
                if (HasFatalFailure()) return;
                // The scene is still the one drawn: nothing asked for another.
                EXPECT_TRUE(start.h.sceneRequests.empty());
                if (start.h.sceneRequests.empty()) writeRecord(name, "scene", scene.sceneId);
            }
        }
    }

private:
    // What every state starts from: a connected kit service and a fresh harness at a scene,
    // drawing only the frame read back.
    struct StateStart {
        ScriptedNetworkManager network;
        ScopedNetworkManager installed{&network};
        bool connected = connectKit(network);
        MenuHarness h;
        bool draw = false;

        StateStart(int32_t scene, int32_t previousScene) : h{scene, previousScene} { startMenuReadBack(h, draw); }
    };

    // A second of frames for the animations to settle, then one frame drawn, read back and
    // kept as <name>.png.
    void writePicture(StateStart& start, const std::string& name)
    {
        MenuHarness& h = start.h;
        bool& draw = start.draw;
        std::filesystem::create_directories(galleryFolder());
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

    static void writeRecord(const std::string& name, const char* kind, int32_t id)
    {
        std::filesystem::create_directories(recordFolder());
        std::ofstream out(recordFolder() + "/" + name + ".txt", std::ios::trunc);
        out << kind << ' ' << id << '\n';
        EXPECT_TRUE(out.good()) << name;
    }
};

} // namespace support
