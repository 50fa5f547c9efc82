#pragma once

#include <cstdint>

#include "graphic/FlitmarkScenePlayer.h"

// A scene player that tells listeners when the animation of a watched layer ends, so that a
// screen can chain its steps on animation ends instead of polling them.

class FlitmarkScenePlayerCallbackable;

namespace FlitmarkMotionCallback {

struct WatchEntry;

// The listener side. A listener that dies while it is still watched is forgotten by every
// player that watches for it (its entries stay, call nobody, and go with the player).
class CallbackListenerBase {
public:
    CallbackListenerBase() = default;
    CallbackListenerBase(const CallbackListenerBase&) = delete;
    CallbackListenerBase& operator=(const CallbackListenerBase&) = delete;
    virtual ~CallbackListenerBase();
    // The watched layer's animation ended (or, for an every-frame entry, it still runs):
    // the identifier given to addWatch and a new reference to the layer.
    virtual void onMotionCallback(uint32_t identifier, Flitmark::LayerHandle layer) = 0;

    // The entries that name this listener, chained by the players that hold them.
    WatchEntry* watches = nullptr;
};

} // namespace FlitmarkMotionCallback

class FlitmarkScenePlayerCallbackable : public FlitmarkScenePlayer {
public:
    using FlitmarkScenePlayer::FlitmarkScenePlayer;
    ~FlitmarkScenePlayerCallbackable() override;

    // Watch a layer: a second registration of the same layer only replaces the listener.
    // The caller's handle is emptied.
    void addWatch(uint32_t identifier, Flitmark::LayerHandle& layer, FlitmarkMotionCallback::CallbackListenerBase* listener,
                  bool everyFrame);
    // Stop watching a layer, only when it is watched for this listener. The caller's handle is
    // emptied.
    void removeWatch(Flitmark::LayerHandle& layer, FlitmarkMotionCallback::CallbackListenerBase* listener);
    // Advance the scene, then call the listeners of the layers whose animation has just ended
    // (every-frame entries: also every update while it runs). Paused layers are skipped.
    void updateScene() override;

    int watchCount() const { return count_; }

private:
    void unlinkAndFree(FlitmarkMotionCallback::WatchEntry* entry);

    FlitmarkMotionCallback::WatchEntry* first_ = nullptr;
    FlitmarkMotionCallback::WatchEntry* last_ = nullptr;
    int count_ = 0;
    // While the listeners are called, removed entries are only marked and freed afterwards,
    // so the walk never steps on a freed entry whoever removed it.
    bool walking_ = false;
    bool removedDuringWalk_ = false;
};
