#pragma once

// Menu screen 19, the league match standby: the two players a league search linked meet
// here before their match. Both panels show (name, rank, rating, league, hometown, ranking
// places, character, league mark, line quality); each player may send greetings and declares
// himself ready; when both are ready the host (side 0) starts a five-second countdown that
// the guest (side 1) acknowledges and follows; when it has run out the screen writes the
// league's fixed rules into the match settings and hands over to character select (screen 10
// classic, 11 Blaze). A player who is not ready may leave, which cancels the matching.
//
// The two screens talk through LeagueStandbyMessage. The host's start message carries the
// rule family it drew, and the guest plays by it rather than by its own draw, so both set up
// the same match. Every wait on the matching or the network manager gives up after
// kBusyBoundFrames frames. An opponent the matching has given up (he left, or his link
// dropped) before a start is under way takes the own ready mark with him: the screen gives
// its place to the league wait (screen 17), which searches again. Once a start is under way
// his going ends the screen, through the matching's cancellation and the way back.

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "lobby/StandbyPanelParts.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/SystemTextControl.h"
#include "online/MatchingInet_Win.h"
#include "runtime/TaskBase.h"

class InternetFlitmarkExt;
class StandbyMatching;
class MessageManager;
class RateListData;
class RateUserData;
class ResTex;
struct LeagueStandbyMessage;
namespace Internet::Greeting {
class InternetGreetingData;
}

class InternetStandbyPuzzleLeagueTask : public CommonPopupOwnerMenuTask {
public:
    enum StandbyState : int32_t {
        kCreated = 0,
        kSetUp = 1,
        kWaiting = 2,
        kGuestStart = 3,
        kCountdown = 5,
        kToMatch = 6,
        kMatchSetUp = 7,
        kLeaving = 8,
        kDone = 9,
        // The opponent went before a start: the screen flies out towards the league wait.
        kToSearch = 10,
    };
    // Press values.
    enum Press : uint8_t {
        kPressIn = 0,
        kPressOut = 1,
        kPressButton = 2,
        kPressButtonsOut = 10,
        kPressButtonsBack = 13,
        kPressSideOne = 15,
    };
    enum Button : int32_t { kButtonGreeting = 0, kButtonReady = 1 };
    static constexpr int kSides = 2;
    static constexpr int kInfoTexts = 6;
    static constexpr int32_t kCountdownSeconds = 5;
    static constexpr int32_t kSecondFrames = 60;  // a second lasts one frame more
    static constexpr int32_t kPeriodFrames = 60;
    // The longest wait on a busy matching or network manager before the screen gives up.
    static constexpr int32_t kBusyBoundFrames = 3600;
    static constexpr int32_t kScreenClassic = 10;
    static constexpr int32_t kScreenBlaze = 11;
    static constexpr int32_t kScreenLeagueWait = 17;
    static constexpr int32_t kSeCursor = 75;
    static constexpr int32_t kSeDecide = 72;
    static constexpr int32_t kSeBack = 73;
    static constexpr int32_t kSeBalloon = 58;
    static constexpr int32_t kSePromoted = 17;
    static constexpr int32_t kSeDemoted = 18;

    InternetStandbyPuzzleLeagueTask(TaskBase* parent, MessageManager* const* managers);
    ~InternetStandbyPuzzleLeagueTask() override;

    void update() override;
    void onEnter() override;
    void onSceneDraw(FlitmarkScenePlayer* player) override;
    bool onCursorMoved(int32_t newCursor) override;
    void onButton(int32_t kind, int32_t cursorIndex) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;
    // The open popup's cursor moves only while the screen is at rest.
    bool forwardCursorHook(PopupController* popup, int32_t at) override;

    // A message of the other screen (the matching's receive handler).
    void receive(int sender, const uint8_t* bytes, size_t length);

    // The league's fixed rules into the match settings and the rule options; the screen id
    // that follows (10 classic, 11 Blaze).
    static int32_t writeLeagueRules(bool blaze);

    // -- Panels ------------------------------------------------------------------------------
    void showSidePanel(int side, bool present, bool immediate, int pressValue = -1);
    void showWaitingLayer(bool show, bool immediate);
    void fillInfoPanel(int side, bool show);
    void showCharacter(int side, bool isLocal);
    void showBalloon(int side, const char* animation);
    void showLeagueMark(int side, bool shown, uint8_t type, bool force = false);
    void showLeagueChange(int side, bool in, bool promoted);
    void showLeagueRank(int side, bool promoted, int32_t rankPattern);
    // The players' presence and records from the matching's profiles.
    void refreshPanelsFromMatching();
    // The league changes of both sides when the countdown shows 5.
    void showLeagueChanges();

    int32_t standbyState = kCreated;
    int32_t localIndex = 0;
    int32_t buttonCursor = kButtonReady;
    int32_t readyLogo = 1;
    bool readyMark[kSides] = {};
    bool myReady = false;
    bool sendReadyRequest = false;
    int32_t keepAliveFrames = 0;
    bool timerRunning = false;
    int32_t seconds = 0;
    int32_t secondFrames = 0;
    bool leagueChangeShown = false;
    bool countdownButtonsSet = false;
    bool startConfirmed = false;
    bool matchStarting = false;
    bool leavingMatching = false;
    uint32_t screenFlags = 0;
    int32_t pendingScreenEvent = -1;
    TaskHandle picker;
    int32_t myGreeting = -1;
    Internet::Greeting::InternetGreetingData* greetingList = nullptr;
    MatchingInet_Win::RuleInfo localRuleInfo = {};
    // The rule family the host's start message named (LeagueStandbyMessage's values; 0 none).
    uint8_t hostRuleFamily = 0;
    bool namesShown = true;
    // Frames the current wait on a busy matching or manager has lasted.
    int32_t busyFrames = 0;

    bool present[kSides] = {};
    bool presentChanged = false;
    bool panelRefresh = false;
    bool greetingShown[kSides] = {};
    uint32_t greetingId[kSides] = {};
    standby::BalloonTimer balloonFrames[kSides];
    bool leagueMarkShown[kSides] = {};
    uint8_t leagueMarkType[kSides] = {};
    bool leagueMarkPending[kSides] = {};
    bool leagueChangeMark[kSides] = {};
    bool leagueChangePromoted[kSides] = {};
    bool layoutSync = false;
    bool layoutSettle = false;
    RateListData* rateList = nullptr;
    RateUserData* userRecord[kSides] = {};
    SystemTextControl nameText[kSides];
    MessageManager* infoText[kSides][kInfoTexts] = {};  // child tasks
    float infoOffset[kSides][kInfoTexts][2] = {};
    ResTex* balloonTexture[kSides] = {};
    InternetFlitmarkExt* layerLists = nullptr;
    // A press was queued since the last one was delivered.
    bool pressQueued = false;

private:
    static void onMessage(int sender, const uint8_t* bytes, size_t length, void* context);

    void stepState(StandbyMatching* matching);
    void stepSetUp(StandbyMatching* matching);
    void stepWaiting(StandbyMatching* matching);
    void stepCountdown(StandbyMatching* matching);
    void stepMatchSetUp(StandbyMatching* matching);
    // Count a frame of waiting on a busy matching or manager; true once the bound is reached
    // (the matching is then cancelled and the screen has gone back).
    bool boundBusyWait(bool busy);
    // Leave because the matching cannot go on: cancelled, back.
    void abandon(StandbyMatching* matching);
    // The opponent has gone before a start: the own ready mark is withdrawn and the screen
    // flies out towards the league wait.
    void leaveToSearch();
    // Leave for menu screen `screen`, on top of this one or in its place; outside the menu
    // sequence the way back.
    void leaveFor(int32_t screen, bool inPlace);
    bool beginCountdown(StandbyMatching* matching);
    bool countdownOver(StandbyMatching* matching);
    void countdownTick();
    // One frame of the screen without the countdown's tick.
    void stepFrame();
    void showCountdown();
    void send(const LeagueStandbyMessage& message);
    void sendReadyState();
    void sendLeagueMark();
    void openPicker();
    // Ask an open picker to close (the screen is leaving for the match).
    void closePicker();
    void pollPicker();
    void stepBalloons();
    void stepPanelRefresh();
    void stepScreenEvent();
    void syncLayout();
    void screenFly(bool in);
    void setReadyMark(int side, bool shown);
    void playButtons(const char* selected, const char* other);
    void setButtonLogo(int button, int32_t pattern);
    void setButtonsEnabled(bool enabled);
    void removeHandler();
    void buildPanels();
    void enterVoiceBanks();

    // Queue a press (by name); a press queued while one is delivered follows it.
    void queuePress(const char* layerName, uint8_t value);

    Flitmark::LayerHandle layer(const char* name) const;
    Flitmark::LayerHandle listLayer(const char* list, int index) const;
    bool layerEnded(const char* name) const;
    bool layerEnded(const Flitmark::LayerHandle& layer) const;
    void play(const char* name, const char* animation);
};
