#pragma once

// Menu screen 20, the club standby room: the members of a club match meet before it. Every
// member sees one panel per player slot, marks itself ready, sends picture greetings, and
// the room owner starts the match; when the room agrees, a six-second countdown runs, the
// match settings are written and the menu sequence ends with result 10 (classic) or 11
// (Blaze), so that character select follows. Back withdraws a ready mark, and back again
// leaves, cancelling the matching.
//
// Ready marks and the start travel through the matching's readiness table, greetings as
// 16-byte user messages, read only when well formed. A member who goes leaves an empty panel
// and the room open for the one who stays, which searches the club area of its family again
// as the room's owner, so that a cabinet that chooses a room there joins it; the one who
// comes is taken in as the first member was (panels, buttons and the own ready mark for
// him). Every wait on the matching object or the network manager is bounded: one that
// nothing answers (a start the lost peer can no longer agree on among them) gives the
// matching up and leaves the room the way back does. A start counts down only once both
// rooms have agreed on it: until the other member's room agrees (he may still be on his
// replay save after a REMATCH) the room says that it waits for the other player, keeps its
// input (back leaves), and waits for as long as he stays linked.

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "lobby/StandbyMatching.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/RoomRuleTable.h"
#include "online/MatchProfile.h"
#include "runtime/TaskBase.h"

class InternetClubStandByMember;
class InternetFlitmarkExt;
class InternetStandbyGreeting;
class MessageManager;
class ResTex;

namespace Internet::Greeting {
class InternetGreetingData;
}

class InternetClubStandByTask : public CommonPopupOwnerMenuTask {
public:
    static constexpr int32_t kSlots = 4;
    static constexpr int32_t kButtons = 3;
    static constexpr int32_t kThumbnails = 3;
    static constexpr int32_t kEventQueue = 16;
    // The longest wait on the matching object or the network manager, in frames.
    static constexpr int32_t kWaitBoundFrames = 3600;
    static constexpr int32_t kCountdownSeconds = 6;
    // Frames a start waits for the other room's agreement before the room says that it
    // waits: an agreement that comes within a round trip of the line shows no sign at all.
    static constexpr int32_t kWaitSignFrames = 30;
    static constexpr int32_t kResultClassic = 10;
    static constexpr int32_t kResultBlaze = 11;

    enum RoomState : int32_t {
        kBuilt = 0,
        kHideButtons = 1,
        kWaitMatching = 2,
        kRoom = 4,
        kStartPressed = 5,
        kStartCountdown = 6,
        kCheckSync = 7,
        kAwaitAgreement = 8,
        kCountingDown = 9,
        kLeaveForMatch = 10,
        kEndMatch = 11,
        kClearMembers = 12,
        kResume = 13,
        kWaitOut = 14,
        kMatchSetup = 15,
        kMemberLeft = 16,
        kEmptyPanels = 17,
        kWaitBackOut = 18,
        kBack = 19,
        kGone = 20,
    };
    enum Button : int32_t { kButtonGreeting = 0, kButtonReady = 1, kButtonStart = 2 };
    enum LeaveReason : int32_t { kStaying = 0, kLeftByBack = 1, kLeftForMatch = 2 };
    enum Press : uint8_t {
        kPressIn = 0,
        kPressOut = 1,
        kPressHighlight = 2,
        kPressDecide = 3,
        kPressArrow = 4,
        kPressGreetingLeft = 6,
        kPressGreetingOpen = 7,
        kPressStripIn = 8,
        kPressContainerIn = 9,
    };
    struct MemberEvent {
        int32_t kind;
        int32_t slot;
        MatchProfile profile;
    };

    explicit InternetClubStandByTask(TaskBase* parent);
    ~InternetClubStandByTask() override;

    void update() override;
    bool onCursorMoved(int32_t cursor) override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;
    void onEnter() override;
    void onPopupClosed(int32_t index, int32_t result) override;
    void onSceneDraw(FlitmarkScenePlayer* player) override;

    // Greetings and the countdown.
    void showGreeting(int32_t slot, int32_t greetingId);
    void setGreetingMode(bool enter, bool secondPhase);
    void hideThumbnails();
    void loadThumbnails();
    void setThumbnailFrame(int32_t thumbnail, bool plain);
    void scrollThumbnails(bool right, int32_t step);
    void showCountdown(int32_t seconds);
    // The sign that the room waits for the other player's room to agree on the start.
    void showWaitSign(bool shown);

    // The room.
    void toggleReady();
    bool allMembersPresent(bool atLeastTwo) const;
    void refreshMembers(bool relayout);
    void layoutButtons();
    // Focus the current page's cursor; with sound, the move sounds and (unless told not to)
    // a press waits on the focused button's look.
    void highlightButton(bool withSound, bool queuePress = true);
    const char* buttonLoopName(int32_t button) const;
    void playScreenInOut(bool in);

    // The handlers the matching calls.
    static void onUserMessage(int sender, const uint8_t* data, size_t length, void* context);
    static void onMemberEvent(int32_t kind, int32_t slot, const MatchProfile& profile, void* context);
    void receiveUserMessage(int32_t sender, const uint8_t* data, size_t length);
    void receiveMemberEvent(int32_t kind, int32_t slot, const MatchProfile& profile);

    // The digit the countdown shows now (-1 while it is hidden); tests and the gallery read it.
    int32_t countdownDigit() const;
    InternetClubStandByMember* member(int32_t slot) const { return slot >= 0 && slot < kSlots ? members[slot] : nullptr; }
    InternetStandbyGreeting* picker() const;

    int32_t greetingCount = 0;
    uint8_t inputReady = 0;
    int32_t presenceSeen = -1;  // the presence test's answer the start button shows (-1 none yet)
    uint8_t greetingSendRequest = 0;
    int32_t greetingToSend = 0;
    uint8_t readySendRequest = 0;
    uint8_t readyToSend = 0;
    int32_t previousPlayerCount = 0;
    RoomRecord roomRecord = {};
    int32_t roomState = kBuilt;
    int32_t resumeState = kBuilt;
    ResTex* thumbnailTextures[kThumbnails] = {};
    ResTex* greetingTextures[kSlots] = {};
    int32_t shownButtonCount = 0;
    int32_t firstThumbnail = 0;
    int32_t playerCount = 2;
    int32_t localIndex = 0;  // the local side, taken as the room is set up (see takeOwnersSide)
    int32_t countdownSeconds = 60;
    int32_t ownLastGreeting = -1;
    int32_t firstChangedSlot = -1;
    uint8_t countdownFrames = 0;
    Flitmark::LayerHandle buttonLayers[kButtons];
    Flitmark::CastHandle buttonPositions[kButtons];
    Flitmark::CastHandle buttonShadows[kButtons];
    bool followedBusy = false;
    Flitmark::CastHandle logoOn[kButtons];
    Flitmark::CastHandle logoOff[kButtons];
    int32_t logoPattern[kButtons] = {0, 1, 2};
    bool busy = false;
    bool ownReady = false;
    int32_t startMark = 0;
    int32_t buttonCount = 2;
    Flitmark::LayerHandle timeLayer;
    bool countdownShown = false;
    Flitmark::LayerHandle waitLayer;
    bool waitSignShown = false;
    // Frames the start has waited for the other room's agreement.
    int32_t agreementWaitFrames = 0;
    bool greetingMode = false;
    bool layout2p = true;
    InternetClubStandByMember* members[kSlots] = {};
    InternetFlitmarkExt* lists = nullptr;
    int32_t page = 0;
    int32_t pageCursor[2] = {1, 0};
    int32_t leaveReason = kStaying;
    Internet::Greeting::InternetGreetingData* greetingList = nullptr;
    Flitmark::LayerHandle roomTitle;
    Flitmark::CastHandle keyCast;
    MessageManager* keyText = nullptr;
    float keyOffset[2] = {};
    char16_t keyWide[9] = {};
    uint8_t queueOpen = 0;
    int32_t eventCount = 0;
    MemberEvent events[kEventQueue] = {};
    TaskHandle pickerHandle;
    // Frames the current state has waited on the matching or the manager.
    int32_t waitFrames = 0;
    uint8_t leaveFlags = 0;
    int32_t lastPress = -1;
    uint32_t pressSerial = 0;
    // The room stands alone (its member left) and its search for a new one is out.
    bool seekingMember = false;

private:
    void stepState();
    void stepRoom();
    // The start is agreed: the panels are locked, the members counted and the countdown shown.
    void beginCountdown();
    // A room left standing searches for a new member and takes him in when he comes.
    void seekMember();
    // A guest whose owner has gone stands on the owner's side of the room it now owns.
    void takeOwnersSide();
    void stepPanelsAndCountdown();
    void showCountdownDigits();
    void followButtonPositions();
    void pollPicker();
    bool boundWait(bool waiting);
    void leaveBack();
    void sendPending(bool ready);
    void sendStart();
    void processEvents();
    void queueEvent(int32_t kind, int32_t slot, const MatchProfile& profile);
    void applyEvent(const MemberEvent& event);
    void fillMember(int32_t slot, const MatchProfile& profile);
    void dropPress(uint8_t lowest, uint8_t highest);
    void queueButtonPress(int32_t button, uint8_t value);
    // Queue a press on a layer; a press queued while another finishes follows it.
    void queueLayerPress(Flitmark::LayerHandle layer, uint8_t value);
    void clearHandlers();
    void setupMatch();
    bool everyPanelIdle() const;
    bool membersStale() const;
    bool containerBusy() const;
    Flitmark::LayerHandle buttonContainer() const;
    int32_t textureSlot(const char* name) const;
    void setLogos(int32_t button, int32_t pattern);
};

// The greeting strip's place, kept across visits of the room.
extern int32_t greetingStripPosition;
