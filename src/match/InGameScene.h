#pragma once

#include "match/MatchMenus.h"
#include "runtime/TaskBase.h"

#include <cstdint>

// The root task of every scene that plays matches. One integer state, advanced once a
// frame by `stepScene`, runs the course of a match: seed and hand-shakes, each game of a
// set, the finish, the result and the menus, and finally the exit to the next scene that
// the exit reason names. Presentation (loading screen, fades, effects, cut-ins, result
// windows, the menu task's drawing) is left to the derived scenes; the base's hooks finish
// at once.

namespace Nubi { class Manager; }

namespace Nubi::Main {

class ArcadeRules;

// The scene the match returns to (29: none); the preparing screens write it, the exit
// consumes it.
extern int32_t matchReturnSceneId;

// Where an exit reason leads.
struct ExitContext {
    int sceneKind = 1;
    int matchKind = 0;
    int returnSceneId = 29;
    bool demoStartPressed = false;
    int currentSceneId = 9;
    bool localLinkConnected = false;
};

struct ExitRoute {
    int reason;        // the reason actually taken (unknown reasons and 4 become 6)
    int nextScene;     // 29: go back through the scene history
    int nextState;     // 33 (match goes on), 34 (leave) or 35 (disconnect, then leave)
    bool keepSetCounter;
};

ExitRoute exitRoute(int reason, const ExitContext& c);

// The peers of a network match, as the scene uses them; without it the match is local.
class SceneLink {
public:
    virtual ~SceneLink() = default;
    virtual bool isConnected() = 0;
    virtual bool isNetworkMatch() = 0;
    virtual bool isHost() = 0;
    // Send the 8-byte seed record {1, seed}; false when refused.
    virtual bool sendSeed(uint32_t seed) = 0;
};

class Base : public TaskBase {
public:
    explicit Base(TaskBase* parent);
    ~Base() override;

    void update() override { stepScene(); }
    virtual void stepScene();

    virtual void setupMatch() {}
    virtual void restartMatch() { newMatch = 0; }
    virtual void endMatch() { newMatch = 1; }
    virtual void onGameStart() {}
    virtual void killGameTasks();
    virtual int pollPauseRequest();
    virtual bool isFinished() const { return exitReason != 0 || finishRequested != 0; }
    virtual void exitMatch(int reason);
    virtual bool allPlayersDone();
    virtual bool hasResultScreen() const { return true; }
    virtual bool openResultWindows(bool) { return false; }
    virtual bool areResultWindowsDone() { return true; }

    // Hold (release false) or let go of the play's work items in update groups 2-7.
    void suspendGameWorks(bool release);
    bool areGameWorksRunning() const { return worksPause_ == nullptr; }

    bool waitOrSkip();
    void launchMatch();
    void openPauseMenu(int slot);
    void openResultMenu(int slot);
    bool handleMenuChoice();
    Menu::MenuContext menuContext() const;
    bool matchIsDecided() const;

    // The menu task as the scene drives it (the drawing is the presentation's).
    struct MenuTask {
        bool allowed = true;
        bool open = false;
        int kind = -1;
        int slot = -1;
        int chosen = 0;
        int opened = 0;           // how many times it opened
    };

    void setLink(SceneLink* link) { link_ = link; }
    void setArcade(ArcadeRules* arcade) { arcade_ = arcade; }
    // The player's answer to the continue question.
    void answerContinue(bool yes);
    Manager* getManager() const { return manager; }

    // Replay recording and playback at the scene's steps (InGameSceneReplay.cpp).
    // Make the recorder or, in a replay match, the player (with the replay to play).
    void createReplayWorks();
    // Match and game start, before the seed: a new recording or the next recorded game.
    // True when the replay player gave the game its seed (the seed step is skipped).
    bool replayGameBegin();
    // After the seed step: the recorder keeps the game's seed.
    void replaySeedChosen();
    // The entries are final (entry preparation, handicap choice).
    void replayEntriesFinal();
    // The rule options are final.
    void replayRuleOptionsFinal();
    // Play starts.
    void replayPlayStart();
    // While a game is played: a seek restarts the game, a replay with no game left ends the
    // match. True when it changed the state.
    bool replayPlayCheck();
    // The game has stopped.
    void replayGameEnd();
    // The set is decided: the recorder builds the replay block.
    void replaySetDecided();
    // Whether a played replay has shown everything: its last game played, its data read.
    bool replayShownToTheEnd() const;
    // The result menu's save: start the save flow; false when nothing can be saved.
    bool replayStartSave();
    // Whether a save flow still runs.
    bool replaySaveBusy() const;
    // The pause menu opened or closed: paused time is not part of a recording's duration,
    // and the replay player's controls rest while it is open.
    void replayPauseMenu(bool open);

    int32_t state = 0;
    int32_t resumeState = 0;
    int32_t waitFrames = 0;
    float elapsedFrames = 0.0f;
    uint8_t newMatch = 1;
    uint8_t gameRunning = 0;
    uint8_t restartRequested = 0;
    uint8_t finishRequested = 0;
    int32_t exitReason = 0;
    int32_t nextSceneId = 1;
    uint8_t effectsEnabled = 1;
    uint8_t demoStartPressed = 0;
    uint8_t holdAtStart = 0;
    uint8_t skipGames = 0;
    int32_t demoFramesLeft = 2400;
    int32_t gamesInSet = 0;
    uint8_t replaySavePending = 0;
    uint8_t replaySaveFailureShown = 0;
    uint8_t infoShown = 0;
    uint8_t keepLink = 0;
    uint8_t playOver = 0;
    uint8_t pauseRequested = 0;
    int32_t playerCount = 0;
    int32_t sceneKind = 1;
    int32_t matchKind = 0;
    int32_t localSlot = 0;
    uint16_t savedSetCounts[4] = {};
    uint32_t lastSeed = 0;
    int32_t seedSendRetries = 0;
    int32_t setsStarted = 0;
    MenuTask menu;

protected:
    Manager* manager = nullptr;

private:
    bool seedStep();
    void gameStart();
    void attractStep();
    void leaveScene();

    SceneLink* link_ = nullptr;
    ArcadeRules* arcade_ = nullptr;
    uint8_t seedSendPending_ = 0;
    TaskManager::Pause* worksPause_ = nullptr;
    int menuMode_ = 0;
};

// The process-wide match scene (null while none exists).
extern Base* inGameScene;

// The 2-player scene in its least form: it builds the match manager and the rule family's
// game mode from the match settings, with no drawing.
class HeadlessScene : public Base {
public:
    explicit HeadlessScene(TaskBase* parent);
    void setupMatch() override;
};

} // namespace Nubi::Main
