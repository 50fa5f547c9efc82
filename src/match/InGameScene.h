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

struct MatchEntry;

namespace Nubi::Main {

class ArcadeRules;

// The scene the match returns to (29: none); the preparing screens write it, the exit
// consumes it.
extern int32_t matchReturnSceneId;

// The set counter and the manager's pending handicap raises carried over a restart of the
// scene (exit reasons 8 and 9); the next scene's first state takes them once.
extern uint16_t savedSetCounts[4];
extern uint16_t savedHandicapRaises[4];

// The set counter of the match presentation as the scene uses it: a shown and a target
// value per slot. Its drawing is the presentation's.
struct SetCounter {
    uint16_t shown[4] = {};
    uint16_t target[4] = {};
    void reset()
    {
        for (int i = 0; i < 4; ++i) shown[i] = target[i] = 0;
    }
    void set(int slot, uint16_t value)
    {
        if (slot < 0 || slot >= 4) return;
        shown[slot] = target[slot] = value;
    }
};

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
    // The internet matching found an opponent for the waiting arcade player.
    virtual bool matchReported() { return false; }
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
    virtual bool hasRecordScreen() const { return false; }
    virtual bool isRecordScreenDone() { return true; }
    // Receives a copy of an entry before the scene writes it back (computer players' looks).
    virtual void adjustEntry(MatchEntry&) {}
    virtual void onEntriesReady() {}
    virtual void onEntriesReady2() {}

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

    // The menu task as the scene drives it (the drawing and the cursor are the
    // presentation's): the chosen item is written by whoever plays the menu.
    struct MenuTask {
        bool allowed = true;
        bool open = false;
        int kind = -1;
        int slot = -1;
        int chosen = 0;
        int opened = 0;           // how many times it opened
        int state = 0;            // 3 open, 6 closed, 4 reset before reopening
    };
    // Open the menu for a slot in a kind; a pause menu (a kind that is not a result menu)
    // freezes the play: the task updates of groups 2-7 stop and the statistics pause.
    void menuOpen(int slot, int kind);
    // Close the menu and let the play run again.
    void menuClose();
    bool isPlayFrozen() const { return menuPause_ != nullptr; }

    // Before the first game of a match: characters drawn for the slots that ask for it,
    // the one-game marks cleared.
    void prepareEntries();

    void setLink(SceneLink* link) { link_ = link; }
    // The arcade play whose rules the scene applies (a paid play cannot be paused).
    void setArcade(ArcadeRules* arcade)
    {
        arcade_ = arcade;
        menu.allowed = arcade == nullptr;
    }
    // The player's answer to the continue question (taken by the next frame's credit step).
    void answerContinue(bool yes);
    // The player's answer to the quit question.
    void answerQuit(bool yes);
    // The play's timer counts in this frame.
    bool isPlayTimeRunning() const;
    Manager* getManager() const { return manager; }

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
    uint8_t timeUpShown = 0;
    uint8_t newRecordShown = 0;
    uint8_t singleContinue = 0;
    uint8_t gameStartPending = 0;
    uint8_t challengerNotice = 0;
    uint8_t challengerExit = 0;
    uint8_t pauseRequested = 0;
    int32_t playerCount = 0;
    int32_t sceneKind = 1;
    int32_t matchKind = 0;
    int32_t localSlot = 0;
    uint32_t lastSeed = 0;
    int32_t seedSendRetries = 0;
    int32_t setsStarted = 0;
    MenuTask menu;

protected:
    Manager* manager = nullptr;
    SetCounter* setCounter = nullptr;  // null while the scene has none

private:
    bool seedStep();
    void gameStart();
    void attractStep();
    void leaveScene();
    void restoreSetCounter();
    void arcadeStep();
    void arcadeStart();
    void arcadeRecordDecision();
    void arcadeSingleRecord();
    void arcadeAfterResultWindows();
    void networkMatchEnd();
    void offerContinue();
    void endPlay();
    void markSetWinners();

    SceneLink* link_ = nullptr;
    ArcadeRules* arcade_ = nullptr;
    uint8_t seedSendPending_ = 0;
    TaskManager::Pause* worksPause_ = nullptr;
    TaskManager::Pause* menuPause_ = nullptr;
    int menuMode_ = 0;
};

// The process-wide match scene (null while none exists).
extern Base* inGameScene;

// The 2-player scene (scene 9) in its least form: it builds the match manager and the rule
// family's game mode from the match settings, with no drawing; its result windows and
// record screen are done as soon as they open, and its set counter only keeps the values.
class HeadlessScene : public Base {
public:
    explicit HeadlessScene(TaskBase* parent);
    void setupMatch() override;
    // Its result windows and, in endless play, its record screen finish at once.
    bool openResultWindows(bool) override { return true; }
    bool hasRecordScreen() const override { return sceneKind == 2; }
    SetCounter* getSetCounter() { return setCounter; }

private:
    SetCounter ownSetCounter_;
};

// The arcade play in progress (lives, timer, credits), null outside one; the cabinet entry
// sets it and a match scene made while it is set applies its rules.
extern ArcadeRules* arcadePlay;

} // namespace Nubi::Main
