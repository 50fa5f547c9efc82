#pragma once

#include <cstddef>
#include <cstdint>

#include "presentation/FlitmarkScenePlayerCallbackable.h"
#include "runtime/TaskBase.h"

class ResFlitmarkProject;

// The base of the result point displays, shown by the result sequence after the winner
// dialogue: what the match earned (the normal display), the league result (the league
// display) or the games of a set match (the set display). Each is a task with one UI scene
// played by a callback scene player; its owner drives it through the operations below, and it
// never closes on its own except by becoming ready to close.

namespace Nubi {

// The league state of a network match: whether it counts for the league, and its league match
// type (0 ordinary, 1 promotion, 2 demotion). The shell hands it the online services' answer
// (leagueMatchOf); null: no league.
extern bool (*leagueMatchQuery)(int* matchType);
// Whether the match is an internet league match (match kind 2 and the query says so).
bool isLeagueResult(int* matchType = nullptr);

class PointGet : public TaskBase, public FlitmarkMotionCallback::CallbackListenerBase {
public:
    static constexpr int kDrawLayer = 12;
    static constexpr int16_t kMinimumTime = 30;

    // The states run 0 idle, 1 opening, 2 shown (the set display adds 3, point added), then
    // ready to close, closing and done: `doneState` is 5 or 6.
    PointGet(TaskBase* owner, int layoutKind, bool localWon, int doneState);
    ~PointGet() override;

    void update() override = 0;
    // Unhide the scene and play "in" on every layer (straight to shown without a scene).
    virtual void open();
    // As open, with every animation at its end: shown at once.
    virtual void openAtEnd();
    // Play "out" on every layer (straight to done without a scene).
    virtual void close();
    bool isIdle() const { return state_ == 0; }
    bool isDone() const { return state_ == doneState_; }
    bool isReadyToClose() const { return state_ == doneState_ - 2; }
    bool isClosing() const { return state_ == doneState_ - 1; }
    bool canSkip() const { return state_ >= 1 && state_ <= doneState_ - 3; }
    virtual void skip() {}
    virtual bool isLeague() const { return false; }
    virtual void refreshTexts() {}

    // The watched layer's "in" ended: shown; its "out" ended: the watch goes, done.
    void onMotionCallback(uint32_t identifier, Flitmark::LayerHandle layer) override;

    int state() const { return state_; }
    int layoutKind() const { return layoutKind_; }
    uint16_t displayTimer() const { return displayTimer_; }
    int16_t minimumTime() const { return minimumTime_; }
    FlitmarkScenePlayerCallbackable* scenePlayer() const { return player_; }

protected:
    // The common part of a skip: during "in" the entry ends at once (shown); when shown, once
    // the minimum time has run out, ready to close. False when the skip was refused.
    bool skipStep();
    // Build the scene player of a scene of the project (draw layer 12). It stays visible
    // until its display has posed its layers: a hidden player is not updated, so a pose
    // applied to it would never reach its casts. Each display hides it when it is built.
    void buildPlayer(const char* sceneName);
    // Every layer that plays an animation shows its end frame.
    void jumpToEnd();
    void watch(const char* layerName, uint32_t identifier, bool everyFrame);

    ResFlitmarkProject* project_ = nullptr;
    FlitmarkScenePlayerCallbackable* player_ = nullptr;
    uint16_t displayTimer_ = 0;
    int layoutKind_;
    uint8_t localWon_;
    int state_ = 0;
    int doneState_;
    int16_t minimumTime_ = kMinimumTime;
    // Whether an animation end will ever be reported: without a scene or its watched layer
    // the display opens straight to shown and closes straight to done.
    bool watching_ = false;
};

// Whether a display without confirm waits for the player (no automatic close): versus
// matches that are not online, and every scene kind but versus and endless play.
bool pointGetManualClose();

// The display of the match: the league display for an internet league match, otherwise the
// normal display (layout kind 1 for a network match, 4 for single arcade play, else 0).
PointGet* pointGetCreate(TaskBase* owner, bool localWon, int winStreak);
// The normal display that follows a league display.
PointGet* pointGetCreateNormal(TaskBase* owner, bool localWon);

} // namespace Nubi
