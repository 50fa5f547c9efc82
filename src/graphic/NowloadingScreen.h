#pragma once

#include <atomic>
#include <cstdint>

// The loading screen and its shared holder. Screens that load take a reference to the one
// shared holder; while it exists the screen's request is open and the loading frame (or the
// frame loop's FrameEnd) draws the screen instead of the game.

namespace DrawList {
class Obj;
}
class FlitmarkScenePlayer;
class ResFlitmarkProject;

class NowloadingScreen {
public:
    static constexpr int kGlyphs = 10;
    static constexpr float kCaptionY = 1076.0f;
    static constexpr float kCaptionX = 1820.0f;
    static constexpr float kGlyphRise = 64.0f;
    // The loading screen's UI project, its scene and layer, and the archive members.
    static constexpr const char* kArchive = "common/loading.narc";
    static constexpr const char* kScene = "loading";
    static constexpr const char* kLayer = "loading";
    static constexpr int kLayoutEntry = 0;
    static constexpr int kPackEntry = 1;

    // One letter of the caption.
    struct Glyph {
        float x = 0.0f;
        float y = 0.0f;
        float scale = 1.0f;
        bool visible = false;
        int16_t index[4] = {};
        uint8_t flags[2] = {};
    };

    // Source rectangle, origin and advance of each letter.
    struct GlyphLayout {
        int16_t x, y, width, height, originX, originY, advance;
    };
    static const GlyphLayout kGlyphLayout[kGlyphs];

    // The screen made by SystemInit (null before and after).
    static NowloadingScreen* instance();
    // Make the one screen when none exists, with the scene player of its UI project.
    static NowloadingScreen* create();
    static void destroy();

    NowloadingScreen() = default;
    // Deletes the scene player and the project.
    ~NowloadingScreen();
    NowloadingScreen(const NowloadingScreen&) = delete;
    NowloadingScreen& operator=(const NowloadingScreen&) = delete;

    // Load "common/loading.narc" and make the player of its scene "loading" on draw layer 0.
    // Without the archive, the scene or the layer the screen stays blank (only the white
    // ground is drawn) and nothing else changes. False then.
    bool loadScene();
    // The animation the layer "loading" plays (-1: none, or no layer).
    int32_t currentAnimation() const;
    // The id of an animation of the layer "loading" (-1: none).
    int32_t animationId(const char* name) const;

    // Open a request: the first one restarts the screen ("in", caption laid out).
    void begin();
    // Close a request; the count never goes below 0.
    void end();
    // One step, each frame while the holder exists and in every loading frame.
    void step();
    // The screen leaves: its layer plays "out" (the "loop" no longer takes over) and its
    // state is 2 again. The next first request brings it back with "in".
    void leave();
    // Whether the "out" that `leave` started has finished; true without a scene, a layer or
    // an animation "out" to wait for, so that nobody waits on a screen that cannot end.
    bool outFinished() const;
    // Whether the screen is requested (read by the loading-time thread).
    bool requested() const { return requestCount.load(std::memory_order_acquire) > 0; }

    Glyph glyphs[kGlyphs];
    float captionY = kCaptionY;
    int32_t state = 0;
    ResFlitmarkProject* project = nullptr;
    FlitmarkScenePlayer* scenePlayer = nullptr;
    bool loopStarted = false;
    // Set by `leave` until the next first request.
    bool leaving = false;
    // Changed by the main thread, read by the loading-time thread.
    std::atomic<int32_t> requestCount{0};
    // What the overlay draws over a white screen: the scene player (null without a scene).
    DrawList::Obj* drawObject = nullptr;

private:
    // Restart the layer "loading" with an animation of that name.
    void play(const char* animation);

    bool outPlaying_ = false;
};

// The shared holder of the loading screen.
class NowloadingHolder {
public:
    explicit NowloadingHolder(NowloadingScreen* held = nullptr) : screen(held) {}
    // Closes the screen's request.
    virtual ~NowloadingHolder();

    NowloadingScreen* screen;
    int32_t references = 1;
};

// The shared holder; null while nobody holds the loading screen.
extern NowloadingHolder* nowloadingHolder;

// Take a reference to the shared holder unless `*held` says the caller holds one already;
// the first reference makes the holder and opens the screen's request.
void nowloadingAcquire(bool* held);
// Drop the caller's reference when it holds one; the last one deletes the holder.
void nowloadingRelease(bool* held);

// Draw the loading screen over the frame when the holder holds the screen.
void nowloadingOverlayDraw();
