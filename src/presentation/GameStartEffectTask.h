#pragma once

#include "presentation/GameStartEffectBaseTask.h"

// The call before each game: the players' pictures come in with "READY" and "GO!" and two
// voice cues; when the scene has ended it hands over to the boost announcement. A game that
// follows another (or a restart of endless play in the middle of a game) gets the short form
// without the pictures' entry and without the lead-in.

namespace Nubi::Main { enum class SceneState : int32_t; }

namespace Nubi::P2P {

class cNubi2P;
class Effect2P;

class GameStartEffectTask : public GameStartEffectBaseTask {
public:
    static constexpr int kFirstCueVoice = 22;
    static constexpr int kSecondCueVoice = 23;
    static constexpr float kLeadIn = 50.0f;
    static constexpr float kSecondCueAfter = 100.0f;
    static constexpr uint8_t kLayer = 17;
    // The longest a call may run (frames after its lead-in) before play starts anyway.
    static constexpr float kLongestCall = 600.0f;

    // Whether a call uses the short form: endless play outside the start-call states, any
    // other play from the second game of a match on.
    static bool isShortForm(int sceneKind, Main::SceneState sceneState, int gamesPlayed);

    GameStartEffectTask(cNubi2P* scene, Effect2P* dispatcher);

    void update() override;

    float firstCueTimer() const { return firstCue_; }
    float secondCueTimer() const { return secondCue_; }
    bool shortForm() const { return shortForm_ != 0; }

private:
    Effect2P* dispatcher_;
    float secondCue_ = 0.0f;
    float firstCue_ = 0.0f;
    // The frames the scene waits before it comes in (the lead-in of the normal form).
    float delay_ = 0.0f;
    float elapsed_ = 0.0f;
    uint8_t shortForm_ = 0;
};

} // namespace Nubi::P2P
