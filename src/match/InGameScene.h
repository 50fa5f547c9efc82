#pragma once

#include "match/ArcadeOverlays.h"
#include "match/ExitReason.h"
#include "match/MatchMenus.h"
#include "match/NetPlay.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"

#include <cstdint>

// The root task of every scene that plays matches. One integer state, advanced once a
// frame by `stepScene`, runs the course of a match: seed and hand-shakes, each game of a
// set, the finish, the result and the menus, and finally the exit to the next scene that
// the exit reason names. Presentation (loading screen, fades, effects, cut-ins, result
// windows, the menu task's drawing) is left to the derived scenes; the base's hooks finish
// at once.

namespace Nubi { class Manager; }
namespace Nubi::GameMode { class Base; }
class BaseMatching;
class NetworkManager;

struct MatchEntry;

namespace Nubi::Main {

class ArcadeRules;

// The states of the match scene, in the order a match runs through them: 0 -> 1 -> 2 ->
// (3 -> 4 | 5) -> (6 -> 7 ->) 8 -> 9 -> (10 -> 11 ->) 12 -> 13 -> 14 -> 15 -> the results
// (20-29, 38) -> 30 -> 31 -> 32 -> exit: 33 -> 1 for the next game, or 34/35 -> 41 when the
// scene is left. The menus pass through 16. The numbers are the scene's own and are kept.
enum class SceneState : int32_t {
    Begin = 0,             // set the match up
    Seed = 1,              // a game begins: the seed step
    SeedExchange = 2,      // the peers' seeds; the entries before a match's first game
    RuleOptions = 3,       // the rule-options hand-shake
    StartBarrier = 4,      // the peers meet, then the game starts
    GameStart = 5,         // the game starts (a later game of the match)
    LoadingLeave = 6,      // the loading screen plays out
    LoadingWait = 7,       // until the loading screen has gone
    FadeIn = 8,            // the fade in; the music starts
    StartWait = 9,         // the peers meet; the hold at the start
    HandicapMenu = 10,     // the handicap menu runs until every level is chosen
    HandicapClose = 11,    // the handicap menu closes
    StartCall = 12,        // the start call is raised
    StartCallWait = 13,    // until the start call has ended; play starts
    Play = 14,             // the game is played
    GameEnd = 15,          // until the game has stopped; the set decided or not
    Menu = 16,             // a pause or result menu; then `resumeState`
    ConfirmLeave = 18,     // leaving confirmed by the scene
    ConfirmLeave2 = 19,    // leaving confirmed by the scene (second form)
    SingleLoss = 20,       // the arcade single mode loses a game
    SingleLossWait = 21,   // the arcade single mode: a new game or the finish
    Finish = 22,           // the finish shown: the wait or a button
    RecordCheck = 23,      // whether a record screen follows
    RecordScreen = 24,     // the record screen
    RankingCheck = 25,     // whether a ranking screen follows
    RankingScreen = 26,    // the ranking screen
    GameResult = 27,       // a game of the set decided: the wait or a button
    NextGame = 28,         // the peers meet; the set decided or the next game
    Result = 29,           // the set's result: the set counter, the result windows or menu
    Leaving = 30,          // the music stops when the match is finished
    FadeOut = 31,          // the fade out
    Exit = 32,             // the exit reason is taken
    NextMatch = 33,        // the match goes on in this scene: back to the seed step
    Leave = 34,            // the scene is left for the next scene
    Disconnect = 35,       // the local link is closed, then the scene is left
    DelayOneFrame = 36,    // one more frame before the start call
    ResultWindows = 38,    // until the result windows are done; then the arcade play decides
    ArcadeNotice = 40,     // until no arcade dialog or notice is up
    Left = 41,             // the scene has been left and does nothing more
};

// The scene the match returns to (29: none); the preparing screens write it, the exit
// consumes it.
extern int32_t matchReturnSceneId;

// Whether a match of match kind `kind` was started by the online lobby: a network match whose
// menus handed it to character select and asked for the menus back (the cabinet's own
// nationwide matches come from the transit).
bool isLobbyMatchKind(int32_t kind);

// The set counter and the manager's pending handicap raises carried over a restart of the
// scene (exit reasons 8 and 9); the next scene's first state takes them once.
extern uint16_t savedSetCounts[4];
extern uint16_t savedHandicapRaises[4];

// The set counter's values: per player the real set wins the game flow writes after each
// set (`target`) and the wins the plates show (`shown`), which catch up only when the result
// presentation of a won set ends (`showWins`). Its drawing is the presentation's.
// A network match keeps a player's counts where he stands on the screen (this cabinet's player
// first), every other match at his slot: the plates, one per side from the left, read the
// counts in order; whoever asks for a slot's counts goes through `countOf`.
struct SetCounter {
    uint16_t shown[4] = {};
    uint16_t target[4] = {};
    // The set wins that take the match (1: a match of one set, nothing to show).
    int setLength = 1;

    // Which of the four counts holds a slot's wins (-1: none). A network match's counts run
    // on over its rematches, where the slots may change hands: they are kept by the players'
    // display positions that the match manager gives.
    static int countOf(int slot);
    // A slot's real wins and its shown wins (0 for a slot without a count).
    uint16_t targetOf(int slot) const
    {
        const int i = countOf(slot);
        return i < 0 ? 0 : target[i];
    }
    uint16_t shownOf(int slot) const
    {
        const int i = countOf(slot);
        return i < 0 ? 0 : shown[i];
    }

    // Both counts of every player become 0; so do the game flow's copies kept across a scene
    // rebuild and the boost options of the entries (a new set starts without them).
    void reset();
    // The real wins of a player, capped at 100 (the shown wins are left as they are).
    void set(int slot, uint16_t value)
    {
        if (slot < 0 || slot >= 4) return;
        target[slot] = value > 100 ? 100 : value;
    }
    // Both counts at once: a scene rebuilt in the middle of a match shows what it had shown.
    void restore(int slot, uint16_t value)
    {
        if (slot < 0 || slot >= 4) return;
        shown[slot] = target[slot] = value > 100 ? 100 : value;
    }
    // The plates catch up with the real wins.
    void showWins()
    {
        for (int i = 0; i < 4; ++i) shown[i] = target[i];
    }
    // Whether more than one side stands one win short of the match. Players of one team
    // (bits 10 to 13 of the entry flags) form one side, every player without a team a side
    // of its own; with fewer than three teams only the first two sides count. The marks of
    // the players at match point go to `marks` (one byte per slot) when more than one side
    // stands there.
    bool isMatchPointContested(uint8_t marks[4]) const;
};

// The set counter of the living match scene (null without one): the manager asks it
// for the match point.
extern SetCounter* setCounterInstance;

// Where an exit reason leads.
struct ExitContext {
    int sceneKind = SceneKind::Versus;
    int matchKind = MatchKind::Ordinary;
    int returnSceneId = SceneId::None;
    bool demoStartPressed = false;
    int currentSceneId = SceneId::Match2P;
    bool localLinkConnected = false;
};

struct ExitRoute {
    int reason;        // the reason actually taken (unknown reasons and 4 become 6)
    int nextScene;     // 29: go back through the scene history
    SceneState nextState;  // NextMatch, Leave or Disconnect (then leave)
    bool keepSetCounter;
};

ExitRoute exitRoute(int reason, const ExitContext& c);

// The menu a person sees while paused or after a network game: the scene opens and closes
// it, the menu reports the chosen item into the scene's `menu.chosen` (the headless scene
// has none; whoever plays its menu writes the item there).
class PauseMenuService {
public:
    virtual ~PauseMenuService() = default;
    // Open for the player of `slot` in `kind`; `pauseFrame` is that player's frame counter.
    virtual void open(int slot, int kind, uint32_t pauseFrame) = 0;
    virtual void close() = 0;
    // The item this player (or the leader) has decided while the menu still closes before
    // reporting it; 0 when nothing is decided.
    virtual int pendingChoice() const { return 0; }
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
    virtual void onMatchStart() {}
    // The set is decided and its results counted (before the result windows).
    virtual void onSetDecided() {}
    // The finish cut-in of the match manager's cut-in display: the match (or the single
    // arcade play) is over and its result follows.
    virtual void showFinishCutIn();
    // Before a further match that may bring other characters: what the scene keeps loaded
    // per player (the result pictures) is loaded again.
    virtual void resetPlayerFlags() {}
    virtual void killGameTasks();
    virtual int pollPauseRequest();
    virtual bool isFinished() const { return exitReason != 0 || finishRequested != 0; }
    virtual void exitMatch(int reason);
    virtual bool allPlayersDone();
    virtual bool hasResultScreen() const { return true; }
    virtual bool stepResult(bool) { return false; }
    virtual bool isResultDone() { return true; }
    // The presentation around the result windows (the base shows none of it): the screen
    // darkens as the result opens (state 29) and brightens again when the scene plays on in
    // place; once the windows are done the point display is closed early and the windows
    // and what they read are let go (state 38), as on every exit that leaves the scene,
    // which also takes the dark fade away.
    virtual void fadeOutForResult() {}
    virtual void fadeInAfterResult() {}
    virtual bool closeResultPanels() { return false; }
    virtual bool releaseResult() { return false; }
    virtual void removeMatchEndFade() {}
    virtual bool hasRecordScreen() const { return false; }
    virtual bool isRecordScreenDone() { return true; }
    // A ranking screen after the record screen (the base shows none).
    virtual bool hasRankingScreen() const { return false; }
    virtual bool isRankingScreenDone() { return true; }
    // The match ends for a restart in this scene (after `endMatch`).
    virtual void onMatchRestart() {}
    // The count endless play keeps for the single arcade play's record (the base keeps none).
    virtual uint32_t singleRecordCount() const { return 0; }
    // Receives a copy of an entry before the scene writes it back (computer players' looks).
    virtual void adjustEntry(MatchEntry&) {}
    virtual void onEntriesReady() {}
    virtual void onEntriesReady2() {}
    // Whether a handicap menu is to open before the next game (the base never asks for one;
    // the scenes with a handicap menu do).
    virtual bool pollHandicapRequest()
    {
        handicapRequested = 0;
        return false;
    }
    void cancelHandicapRequest() { handicapRequested = 0; }
    // Run the handicap menu one frame; true once every level is chosen (the base has no
    // menu and is done at once).
    virtual bool stepHandicapMenu() { return true; }
    // A replay's playback has (re)started, also after a seek.
    virtual void onReplayPlaybackStart() {}
    // The replay is about to be played again from its start (the scene's battle history).
    virtual void onReplayPlaybackStop() {}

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
        // The menu task's states the scene sets: open, closed, reset before it opens again.
        enum State : int { kStateNone = 0, kStateOpen = 3, kStateReset = 4, kStateClosed = 6 };
        int state = kStateNone;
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

    // -- The network match (InGameSceneNet.cpp) --------------------------------------------
    // Connected: the network manager is connected (phase not idle, connection flag 1) and no
    // replay plays. A network match: connected, and the matching object reports a match.
    bool isNetworkConnected() const;
    bool isNetworkMatch() const;
    // The peers' meeting point `id`. True at once during replay playback, outside an
    // internet connection or when the matching object reports no match; otherwise the
    // message exchange's start barrier, or without it the matching object's barrier once its
    // record exchange is ready.
    bool syncBarrier(int id);
    // The matching object's meeting point `id` once its record exchange is ready, ended
    // through the network manager when the peer does not come within the exchange's limit.
    bool recordBarrier(int id);
    // The in-match message exchange the scene made (null outside an internet match).
    NetPlay::Exchange* messageExchange() const { return exchange_; }
    // What the exchange changes in the match when the host's seed or options arrive.
    const NetPlay::ManagerHooks& netHooks() const { return netHooks_; }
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
    // The set counter the scene shows (null while it has none); every form of the scene has one.
    SetCounter* getSetCounter() const { return setCounter; }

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
    // Whether a played replay has played its last game.
    bool replayPlayedLastGame() const;
    // Whether a played replay has shown everything: its last game played, its data read.
    bool replayShownToTheEnd() const;
    // The result menu's save: start the save flow for the saving player (the menu player, the
    // lead input slot in a roster match); when it cannot start, the flow shows its failure.
    void replayStartSave();
    // Whether a save flow still runs.
    bool replaySaveBusy() const;
    // The pause menu opened or closed: paused time is not part of a recording's duration,
    // and the replay player's controls rest while it is open.
    void replayPauseMenu(bool open);
    // A watched replay stops before the scene plays it again from its start.
    void replayStopPlayback();

    // Every change of the scene state goes through here.
    void setState(SceneState next) { state = next; }

    SceneState state = SceneState::Begin;
    SceneState resumeState = SceneState::Begin;
    int32_t waitFrames = 0;
    float elapsedFrames = 0.0f;
    uint8_t newMatch = 1;
    uint8_t gameRunning = 0;
    uint8_t restartRequested = 0;
    uint8_t finishRequested = 0;
    // Games the local side won in this scene (at most 999), each counted once; the guard is
    // cleared at every game start.
    uint16_t winStreakCount = 0;
    uint8_t winStreakCounted = 0;
    int32_t exitReason = ExitReason::GoOn;
    int32_t nextSceneId = SceneId::Notice;
    uint8_t effectsEnabled = 1;
    uint8_t demoStartPressed = 0;
    uint8_t holdAtStart = 0;
    uint8_t skipGames = 0;
    int32_t demoFramesLeft = 2400;
    int32_t gamesInSet = 0;
    uint8_t replaySavePending = 0;
    uint8_t infoShown = 0;
    uint8_t keepLink = 0;
    // A lobby match's decided set was booked with the matching by this scene: 1 while the
    // opponent's link still counts as the match, 2 once its end was asked for.
    uint8_t resultBooked = 0;
    // Open the handicap menu before the next game; how often it was opened (the menu itself is
    // the presentation's).
    uint8_t handicapRequested = 0;
    uint32_t handicapMenuOpenings = 0;
    uint8_t playOver = 0;
    uint8_t timeUpShown = 0;
    uint8_t newRecordShown = 0;
    uint8_t singleContinue = 0;
    uint8_t gameStartPending = 0;
    uint8_t challengerNotice = 0;
    uint8_t challengerExit = 0;
    uint8_t pauseRequested = 0;
    // The scene holds a reference to the loading screen from its construction until the
    // screen has played its way out before the first game fades in.
    bool loadingHeld = false;
    int32_t playerCount = 0;
    int32_t sceneKind = SceneKind::Versus;
    int32_t matchKind = MatchKind::Ordinary;
    int32_t localSlot = 0;
    uint32_t lastSeed = 0;
    int32_t seedSendRetries = 0;
    int32_t setsStarted = 0;
    int32_t handshakeCounter = 0;
    uint32_t setGameDecided = 0;
    uint8_t leaveRequested = 0;
    // Frames this scene has held its leave of a network match for the link to settle, so that
    // what it last sent the opponent (the result menu's choice, which the opponent follows)
    // reaches it before the link ends here; at most kLeaveSettleFrames.
    int32_t leaveSettleFrames = 0;
    static constexpr int32_t kLeaveSettleFrames = 120;
    // Waiting after a play-again in a network match: for the peers to come back, or with the
    // message that the opponent left (or the rematch is not allowed).
    int32_t rematchRetryFrames = 0;
    int32_t rematchWaitFrames = 0;
    uint8_t rematchWaiting = 0;
    int32_t opponentWaitFrames = 0;
    uint8_t opponentWaiting = 0;
    // The host's rule options were applied here (records form of the hand-shake).
    uint8_t ruleOptionsTaken = 0;
    MenuTask menu;
    // The drawn menu of the scene (null: the menu task only records).
    PauseMenuService* pauseMenuService = nullptr;

protected:
    // The in-match message exchange, made at construction in an internet match outside
    // replay playback (before any player, so every player gets its network operator).
    void createMessageExchange();

    Manager* manager = nullptr;
    SetCounter* setCounter = nullptr;  // null while the scene has none
    GameMode::Base* gameMode = nullptr;  // the rule family's game mode

private:
    // One function a scene state (stepScene's switch calls the state's one).
    void stateBegin();
    void stateSeed();
    void stateSeedExchange();
    void stateRuleOptions();
    void stateStartBarrier();
    void stateFadeIn();
    void stateStartWait();
    void stateHandicapMenu();
    void stateHandicapClose();
    void stateStartCall();
    void stateStartCallWait();
    void statePlay();
    void stateGameEnd();
    void stateMenu();
    void stateConfirmLeave();
    void stateSingleLoss();
    void stateSingleLossWait();
    void stateFinish();
    void stateRecordCheck();
    void stateRecordScreen();
    void stateRankingCheck();
    void stateRankingScreen();
    void stateGameResult();
    void stateNextGame();
    void stateResult();
    void stateLeaving();
    void stateFadeOut();
    // A replay's seek is requested or under way.
    bool replaySeekRunning() const;
    // The longest a network match's set-up step waits: longer than two of the meeting points
    // in it take to give up on their own.
    static constexpr uint64_t kSetupStepLimitMs = 2 * NetPlay::Exchange::kBarrierLimitMs;
    static constexpr uint16_t kFadeInFrames = 16;
    static constexpr uint16_t kFadeOutFrames = 8;
    void stateExit();
    void stateNextMatch();
    void stateDisconnect();
    void stateResultWindows();
    void stateLoadingLeave();
    void stateLoadingWait();

    bool seedStep();
    // Ends a network match whose set-up step has waited past kSetupStepLimitMs.
    void boundSetupStep();
    void gameStart();
    // The effect dispatcher's start call of a game (when effects are on).
    void showGameStartEffect();
    // Whether no start call holds the game back (effects off, or the call has ended).
    bool isGameStartEffectDone() const;
    // The attract demo takes a start press (once).
    void pollDemoStart();
    // The attract demo's frame, from its start call on: its end, and a start press.
    void attractStep();
    void leaveScene();
    void restoreSetCounter();
    void arcadeStep();
    // A bought continue of lives takes effect once its count has shown.
    void giveBoughtContinue();
    void arcadeStart();
    void arcadeRecordDecision();
    void arcadeSingleRecord();
    void arcadeAfterResultWindows();
    void networkMatchEnd();
    void offerContinue();
    void endPlay();
    void markSetWinners();
    BaseMatching* matching() const;
    // The matching object found an opponent for the waiting arcade player.
    bool matchFound() const;
    bool sendSeedRecord(uint32_t seed);
    bool seedExchange();
    bool ruleOptionsHandshake();
    // Leaving a network match: false while the scene still waits.
    bool leaveNetworkMatch();
    // A network match the online lobby started: the menus handed it to character select and
    // asked for the menus back (the cabinet's own nationwide matches come from the transit).
    bool isLobbyMatch() const;
    // The matching reports the network match: while it runs, and once this scene booked a
    // lobby match's set, while the link to the opponent stays up for the result menu.
    bool networkMatchReported(const BaseMatching* m) const;
    void resetMatchingGameRecord();
    // Ask the internet matching to look for an opponent again for the match's rule; false
    // without a matching object.
    bool restartMatchSearch();
    // The network side of a menu choice: false while the scene waits; may change the item.
    bool networkChoiceReady(int& item);
    // What a result menu's item does in this match.
    Menu::Choice menuChoice(int item) const;
    // On the machine that follows: the leader's choice to leave for the club room on the kept
    // link ends this machine's share of the match's lock-step as soon as it is here, wherever
    // the scene stands (the choice itself waits for the result menu).
    void followLeaderOutOfLockstep();
    // The play-again wait's notice `message` in the match's window: opened once the window is
    // free; true while it shows (at once without a window). Closed again by the second.
    bool rematchNoticeShown(int message);
    void closeRematchNotice();
    int rematchNotice_ = 0;  // the notice this scene opened (0: none)

    NetPlay::Exchange* exchange_ = nullptr;
    NetPlay::ManagerHooks netHooks_;
    // The leader has left the match for the club room; its lock-step ended here too.
    uint8_t leaderLeftLockstep_ = 0;
    // This leader gave the link up because the other cabinet, still linked, did not take the
    // play again in time (he stayed in his own replay save).
    uint8_t peerNotBack_ = 0;
    // The seed exchange of a game: 0 not begun, 1 begun, 2 past the exchange's meeting point.
    uint8_t seedExchangeBegun_ = 0;
    uint8_t ruleTurnWritten_ = 0;
    ArcadeRules* arcade_ = nullptr;
    // The arcade play's overlays: lives and timer, the questions, the challenger banner (the
    // cabinet's, or the null form without them).
    std::unique_ptr<ArcadeOverlays> overlayOwner_ = makeArcadeOverlays();
    ArcadeOverlays& overlays_ = *overlayOwner_;
    uint8_t seedSendPending_ = 0;
    // The matching object's meeting point being waited at (-1 none), since when, and whether
    // its real-time limit has ended the match.
    int32_t recordBarrierId_ = -1;
    uint64_t recordBarrierStartMs_ = 0;
    uint8_t recordBarrierAborted_ = 0;
    // The set-up step of a game a network match is held in (the seed, the seed exchange, the
    // rule options, the start barrier), since when, and whether a limit ended the match (once
    // for the scene: the match is over then).
    SceneState setupStepState_ = SceneState::Begin;
    uint64_t setupStepStartMs_ = 0;
    uint8_t setupStepAborted_ = 0;
    TaskManager::Pause* worksPause_ = nullptr;
    TaskManager::Pause* menuPause_ = nullptr;
    int menuMode_ = 0;
};

// The process-wide match scene (null while none exists).
extern Base* inGameScene;

// The match scene without a picture, for tools and tests that play matches with no window
// (matchrun, replays, network tests): it builds the match manager and the rule family's game
// mode from the match settings; its result windows and record screen are done as soon as
// they open, and its set counter only keeps the values. Scene 9 itself is the drawn scene.
class HeadlessScene : public Base {
public:
    // Without `messageExchange` an internet match runs over the matching object's exchange
    // records and barriers alone.
    explicit HeadlessScene(TaskBase* parent, bool messageExchange = true);
    void setupMatch() override;
    // Its result windows and, in endless play, its record screen finish at once.
    bool stepResult(bool) override { return true; }
    bool hasRecordScreen() const override { return sceneKind == SceneKind::Endless; }

private:
    SetCounter ownSetCounter_;
};

// The arcade play in progress (lives, timer, credits), null outside one; the cabinet entry
// sets it and a match scene made while it is set applies its rules.
extern ArcadeRules* arcadePlay;

// The rules of a play just bought, over the cabinet's platform library and the operator's
// settings in force, installed as `arcadePlay` (the play record is filled first); ended with
// the play, they are taken away again.
void arcadeBeginPlay(ArcadeRules::Mode mode);
void arcadeEndPlay();

} // namespace Nubi::Main
