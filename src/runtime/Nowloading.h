#pragma once

#include <atomic>
#include <cstdint>

// The loading screen and its shared holder. Screens that load take a reference to the one
// shared holder; while it exists the screen's request is open and the loading frame (or the
// frame loop's FrameEnd) draws the screen instead of the game.

// The scene of the loading screen's UI project ("common/loading.narc", scene "loading").
// The UI library's scene players do not exist yet: this keeps the layer "loading" and its
// animation state ("in" counts as ended after its first step, then "loop" runs) and draws
// nothing.
class NowloadingScenePlayer {
public:
    static constexpr int32_t kAnimationNone = -1;
    static constexpr int32_t kAnimationIn = 0;
    static constexpr int32_t kAnimationLoop = 1;

    // Restart the layer "loading" with an animation.
    void play(int32_t animation);
    // The per-frame step: the animation advances.
    void step();
    int32_t currentAnimation() const { return animation_; }
    bool animationEnded() const { return ended_; }
    uint32_t frame() const { return frame_; }
    // Draw the scene (nothing yet).
    void draw() {}

private:
    int32_t animation_ = kAnimationNone;
    uint32_t frame_ = 0;
    bool ended_ = false;
};

namespace DrawList {
class Obj;
}

class NowloadingScreen {
public:
    static constexpr int kGlyphs = 10;
    static constexpr float kCaptionY = 1076.0f;
    static constexpr float kCaptionX = 1820.0f;
    static constexpr float kGlyphRise = 64.0f;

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
    // Make the one screen when none exists.
    static NowloadingScreen* create();
    static void destroy();

    // Open a request: the first one restarts the screen ("in", caption laid out).
    void begin();
    // Close a request; the count never goes below 0.
    void end();
    // One step, each frame while the holder exists and in every loading frame.
    void step();
    // Whether the screen is requested (read by the loading-time thread).
    bool requested() const { return requestCount.load(std::memory_order_acquire) > 0; }

    Glyph glyphs[kGlyphs];
    float captionY = kCaptionY;
    int32_t state = 0;
    NowloadingScenePlayer scenePlayer;
    bool loopStarted = false;
    // Changed by the main thread, read by the loading-time thread.
    std::atomic<int32_t> requestCount{0};
    // What the overlay draws over a white screen: the scene player's drawing object, which
    // exists once the UI library's scene players do (null until then).
    DrawList::Obj* drawObject = nullptr;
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
