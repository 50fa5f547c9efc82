#pragma once

class FlitmarkScenePlayer;

// Told by a scene player just before it draws, so that its owner can change casts that
// show in the same frame.
class FMCObserverProtocol {
public:
    virtual ~FMCObserverProtocol() = default;
    virtual void onSceneDraw(FlitmarkScenePlayer* player) = 0;
};
