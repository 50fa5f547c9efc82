#pragma once

#include "graphic/Flitmark/Handle.h"
#include "graphic/FlitmarkScenePlayer.h"

#include <cstdint>

// The scene player of the pause menu: the layer that frames the items (the index layer), one
// panel layer per item with its anchor and hit rectangle, and the countdown of a timed
// network menu, redrawn on the "time" digits.

namespace Nubi {

class PauseMenuFlitmarkScenePlayer : public FlitmarkScenePlayer {
public:
    enum OpenState : int32_t { kIntro = 0, kOpen = 1, kClosing = 2, kClosed = 3 };
    static constexpr int kMaxPanels = 6;
    // Frames per second of the countdown.
    static constexpr int kFramesPerSecond = 61;

    PauseMenuFlitmarkScenePlayer(TaskBase* owner, ResFlitmarkProject* resource, const char* sceneName);
    ~PauseMenuFlitmarkScenePlayer() override;

    // Advance the scene, keep each item's "pos" cast on its anchor and run the countdown.
    void updateScene() override;
    // Play an animation of an item's panel layer (index -1: the index layer); nothing for a
    // missing layer.
    void playLayerAnimation(int index, const char* name);
    // A missing layer, or an animation the layer does not have, counts as ended, so a menu
    // with a layout that lacks them still completes.
    bool isLayerAnimationEnded(int index) const;

    // Start the countdown at `seconds` and show them.
    void startCountdown(int seconds);
    // Stop it at `seconds` (the timed-out flag is the caller's).
    void stopCountdown(int seconds);
    // One frame of the countdown without the scene (also run by updateScene).
    void stepCountdown();
    void showSeconds(int seconds);
    // The hit rectangle of every item from its anchor and label size.
    void computeHitRectangles();
    // The waiting balloon "pause_baloon": shown with its "loop", or sent off with its "out"
    // (only when shown).
    void showBalloon();
    void hideBalloon();

    int32_t itemCount = 0;
    uint8_t network = 0;
    uint8_t hasReplayItem = 0;
    int32_t secondsLeft = 0;
    uint8_t countdownRunning = 0;
    uint8_t countdownTimedOut = 0;
    uint8_t pressed = 0;
    uint8_t balloonShown = 0;
    Flitmark::LayerHandle indexLayer;
    Flitmark::LayerHandle panels[kMaxPanels];
    Flitmark::CastHandle anchors[kMaxPanels];
    Flitmark::CastHandle positions[kMaxPanels];
    float labelSize[kMaxPanels][2] = {};
    float hit[kMaxPanels][4] = {};
    int32_t countdownFrames = 0;
    int32_t openState = kIntro;

private:
    const Flitmark::LayerHandle* layerAt(int index) const;

    // The last animation asked of the index layer (slot 0) and of each panel (1 + index) was
    // not in the layout.
    uint8_t animationMissing_[kMaxPanels + 1] = {};
};

} // namespace Nubi
