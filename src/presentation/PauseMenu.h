#pragma once

class ResDatPrefetch;

#include "match/InGameScene.h"
#include "runtime/TaskBase.h"

#include <cstdint>

// The list of choices shown when a player pauses a match, and after a network game
// (continue, rematch, back to the menus, save the replay, ...). One per match scene; the
// scene base opens, closes and reads it. A menu kind (0-44) picks the items. In a local kind
// opening it freezes the play; across a link the machines first agree on who opened it, only
// that player's machine moves the cursor and the others follow through in-match messages.

class ResFlitmarkProject;
namespace Nubi::NetPlay { class Exchange; }

namespace Nubi {

class PauseMenuItemTask;
class PauseMenuFlitmarkScenePlayer;

class PauseMenu : public TaskBase, public Main::PauseMenuService {
public:
    enum State : int32_t {
        kIdle = 0,      // idle or waiting for the scene base; network command intake
        kAnnounce = 1,  // announcing the pause to the peers
        kAgree = 2,     // waiting for every human machine's announcement
        kBuild = 3,     // building the items and scene players
        kRun = 4,       // input
        kSend = 5,      // sending the decision
        kClosing = 6,   // after close
    };
    static constexpr int kMaxItems = 5;
    static constexpr int kItemReplay = 20;
    // Frames between two cursor messages of the controller.
    static constexpr int kResendFrames = 4;
    // How long a follower's own choice waits for the leader's in a result menu without a
    // countdown before it stands as his own (30 seconds, the club menu's time to choose).
    static constexpr int kFollowerPatienceFrames = 30 * 60;

    // Part of the scene `scene` (its menu record receives the result).
    explicit PauseMenu(Main::Base* scene);
    // Queue the members the menu's construction reads, to be read ahead of it.
    static void prefetchProject(ResDatPrefetch& reads);
    ~PauseMenu() override;

    void open(int slot, int kind, uint32_t pauseFrame) override;
    void close() override;
    int pendingChoice() const override { return openFlag && result == 0 ? decidedItem : 0; }
    void update() override;

    // Store the result the scene base reads (only a change reaches it).
    void setResult(int item);
    // Cursor and decided item = the kind's item at `index`; sound 72.
    void setCursor(int index);
    // This machine's player chose the item at `index` (a key or the pointer). Across a link the
    // leader's choice decides for every machine: a follower's own choice is only his wish
    // (play again is told to the peer) until the leader chooses, except his own replay save,
    // which is his alone. True when the choice decided the menu here.
    bool choose(int index);
    // The follower's choice that waits for the leader's (0: none).
    int wish() const { return wishedItem; }
    // The item's panel plays its "unavailable" animations from now on.
    void markUnavailable(int item);
    // Freeze (on) or release the match's update groups 2-7.
    void pauseGroups(bool on);
    // One frame of input; true when a decision was made.
    bool inputStep();

    // The kind's item at `index` (0 outside the shown items).
    int itemAt(int index) const;
    // The shown index of `item` (-1 when the menu does not show it).
    int indexOf(int item) const;
    // Items shown: the kind's count, one fewer when the replay item is hidden.
    int shownItemCount() const;
    bool isNetworkKind() const;
    bool hasTimeLimit() const;
    // This machine moves the cursor (the watchers follow the controller's messages).
    bool isController() const;
    // A linked result menu on a machine that follows the leader's choice: the leader is still
    // there and has not left this machine's wish unanswered for too long.
    bool followsLeader() const;
    // The label pattern of an item id (-1: none; item 20 has its own panel).
    int labelPattern(int item) const;
    // Items 1 and 17 refuse once the countdown has run out or the peer is gone.
    bool isRefused(int item) const;
    // Across a link, every peer machine has left.
    bool peerGone() const;
    // A linked match over an internet connection, not a replay.
    bool internetMatch() const;
    // The matching object's wait flag: a play-again request waits for the other side.
    bool matchingWaits() const;
    // The header task: the countdown stopped because the peer is gone or time ran out.
    void timeOut();

    PauseMenuFlitmarkScenePlayer* mainPlayer() const { return mainPlayer_; }
    PauseMenuFlitmarkScenePlayer* overlayPlayer() const { return overlayPlayer_; }
    Main::Base* scene() const { return scene_; }
    // The scene is going away before the menu: forget it.
    void detachScene() { scene_ = nullptr; }
    // Talk through this exchange rather than the scene's (a second cabinet in one process).
    void useExchange(NetPlay::Exchange* x)
    {
        exchange_ = x;
        ownExchange_ = 1;
    }

    int32_t state = kIdle;
    int32_t result = 0;
    int32_t decidedItem = 0;
    int32_t remoteItem = 0;
    int32_t kind = 0;
    int32_t player = 0;
    uint8_t pauseAllowed = 1;
    uint8_t openFlag = 0;
    int32_t cursor = 0;
    uint8_t cancelMatching = 0;
    uint8_t timedOut = 0;
    uint8_t replayHidden = 0;
    uint32_t pauseFrame = 0;
    uint32_t menuFrames = 0;
    int32_t resendGuard = 0;
    // A follower's own choice while the leader has not chosen, and the frames it has waited.
    int32_t wishedItem = 0;
    int32_t wishFrames = 0;

private:
    void build();
    void buildScenePlayer(PauseMenuFlitmarkScenePlayer* p, bool overlay);
    void killItemTasks();
    // The next menu command from the peers; false when none is acceptable.
    bool takeCommand(int* cursorOut, int* itemOut, bool* decidedOut);
    void intakeNetworkCommand();
    // Tell the peer which play again this follower wishes for (or that he no longer does).
    void reportWish(int item);
    bool agreeOnOpener();
    NetPlay::Exchange* exchange() const;
    bool isLinked() const;
    bool isLeader() const;
    // Give up the match's link through the network manager (the play-again time is over).
    void cancelLink();

    Main::Base* scene_;
    NetPlay::Exchange* exchange_ = nullptr;
    uint8_t ownExchange_ = 0;
    ResFlitmarkProject* project_ = nullptr;
    PauseMenuFlitmarkScenePlayer* mainPlayer_ = nullptr;
    PauseMenuFlitmarkScenePlayer* overlayPlayer_ = nullptr;
    PauseMenuItemTask* items_[kMaxItems + 1] = {};
    int itemTaskCount_ = 0;
    TaskManager::Pause* groupPause_ = nullptr;
};

// The pause menu of the current match scene (null while none exists).
extern PauseMenu* pauseMenu;

} // namespace Nubi
