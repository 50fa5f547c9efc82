#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

#include "graphic/Flitmark/Handle.h"

class FlitmarkScenePlayer;
class MessageManager;
class ResFlitmarkProject;

// The information banner over everything: it slides in, shows one notice of the system
// notice table for three seconds and slides out. The online services raise it when a
// request to the game server has failed for good.
class TrickDisp : public TaskBase {
public:
    enum State : int32_t {
        kIdle = 0,
        kComingIn = 1,
        kShowing = 2,
        kGoingOut = 3,
    };
    static constexpr int32_t kShowFrames = 180;
    // The notice of a failed server request.
    static constexpr int32_t kServerFailedMessage = 4;

    // A root task of group 0 over the text box, which the caller keeps (may be null).
    explicit TrickDisp(MessageManager* textBox);
    ~TrickDisp() override;

    void update() override;

    // Slide the banner in (again from the start when it is already up).
    void show();
    // Draw the banner and its text directly (loading frames only; normal frames draw them
    // through the draw list).
    virtual void draw();

    int32_t state() const { return state_; }
    int32_t messageColumn() const { return column_; }
    int32_t framesLeft() const { return framesLeft_; }
    FlitmarkScenePlayer* scenePlayer() const { return player_; }
    const Flitmark::LayerHandle& layer() const { return layer_; }
    MessageManager* textBox() const { return box_; }

private:
    // The layer's current animation has finished (a missing layer or animation counts as
    // finished, so the banner never waits for ever).
    bool animationDone() const;

    ResFlitmarkProject* project_ = nullptr;
    FlitmarkScenePlayer* player_ = nullptr;
    Flitmark::LayerHandle layer_;
    MessageManager* box_ = nullptr;
    int32_t state_ = kIdle;
    int32_t column_ = -1;
    int32_t framesLeft_ = 0;
};

// The banner of the start-up handle, or null (for the online services' request failures).
TrickDisp* trickDisp();
