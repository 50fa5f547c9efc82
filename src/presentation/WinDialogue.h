#pragma once

#include <cstddef>
#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/SystemTextControl.h"
#include "presentation/FlitmarkScenePlayerCallbackable.h"
#include "runtime/MemberStateMachine.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"

class ResFlitmarkProject;
class ResTex;

// The winner dialogue, the first window of the result sequence: the winning character's
// picture, the winner's name in the system font and the winner's player icon. The sequence
// opens it (state 1), waits until it has shown the winner long enough or the player skipped
// (state 4), and later closes it with the other windows (state 5) until it is done (6).

namespace Nubi::P2P {

// The player-icon textures of a player the match scene holds (0 background, 1 character
// picture, 2 frame); null when it holds none. By default the 2-player scene's large icons;
// tests put their own in.
extern ResTex* (*playerIconTextureQuery)(int player, int which);

// Whether the skip sound of a result window plays: always in attract matches and replays,
// otherwise only when the local player's voices are on for the match's rule family.
bool resultSkipSoundAllowed();

// A match entry's name as the result windows and name plates show it: at most 17 units,
// text control codes (0xF800-0xF8FF) and control characters
// left out, spaces trimmed at both ends; `out` holds 18 units.
void resultEntryName(const char16_t* name, char16_t* out);

class WinDialogue : public TaskBase, public FlitmarkMotionCallback::CallbackListenerBase {
public:
    enum State : int {
        kIdle = 0,       // scene hidden
        kOpening = 1,    // "in" runs
        kStartLoop = 2,  // one frame: switch to "loop"
        kShown = 3,      // the winner is shown
        kReady = 4,      // shown long enough, or skipped
        kClosing = 5,    // "out" runs
        kDone = 6,
        kUnused = 7,
    };
    static constexpr int kShownFrames = 30;
    // The heading's patterns: a match's winner, or the end of a single arcade play.
    static constexpr int kHeadingWinner = 0;
    static constexpr int kHeadingResult = 1;

    WinDialogue(TaskBase* owner, int character, int drawLayer);
    ~WinDialogue() override;

    void update() override;
    // Switch the dialogue's state machine (the sequence opens with 1 and closes with 5).
    int setState(int state);
    int state() const { return state_; }
    bool skipped() const { return skipped_ != 0; }
    // Only in states 0-3: the entry animation completes at once and the dialogue is ready.
    void skip();
    // The scene player, the project, the picture and the state machine go now.
    void releaseParts();
    // The winner shown: -1 when no player is in a winning phase.
    int winner() const { return winner_; }
    const char16_t* shownName() const { return name_; }
    FlitmarkScenePlayerCallbackable* scenePlayer() const { return player_; }

    void onMotionCallback(uint32_t identifier, Flitmark::LayerHandle layer) override;

private:
    void dropParts();
    void open();
    void showWinnerIcon();
    void showHeading();
    void startLoop();
    void countShown();
    void clearCounter() { shownCounter_ = 0; }
    void finishEntry();
    void close();

    MemberStateMachine* machine_ = nullptr;
    int state_ = kIdle;
    int sceneKind_ = SceneKind::Versus;
    SystemTextControl nameText_;
    int creationKind_ = 0;
    int character_ = -1;
    ResFlitmarkProject* project_ = nullptr;
    FlitmarkScenePlayerCallbackable* player_ = nullptr;
    Flitmark::LayerHandle layers_[4];
    ResTex* picture_ = nullptr;
    int textureSlots_[4] = {-1, -1, -1, -1};
    int shownCounter_ = 0;
    uint8_t skipped_ = 0;
    int winner_ = -1;
    char16_t name_[18] = {};
};

// Make the dialogue (null when out of memory).
WinDialogue* winDialogueCreate(TaskBase* owner, int character, int drawLayer);

} // namespace Nubi::P2P
