#pragma once

// Menu screen 13, the club room list: a setting panel of six tabs beside a five-row room list,
// an info panel with the rules of the club's rule family, the player's own icon and a
// registration number. The player changes tabs and reloads, goes to room making (screen 16),
// or chooses a room; a chosen room starts the club search of the family in clubRuleFamily and
// the club wait (screen 18) takes it over. No room source exists here: each load gives tab 0
// three placeholder rooms and the other tabs none.
//
// Every wait of the screen on the network manager or its matching object ends after
// kWaitBoundFrames (the waits of one load count together): the screen comes to rest with the
// notice popup rather than hang. The waiting logo covers only the entry's wait. The
// ranking manager's list buffer the screen installs is its own and leaves the manager, with
// any request that would write into it, before it is freed.

#include <cstdint>

#include "menu/InternetListOwnerBase.h"
#include "menu/InternetMyIconListener.h"
#include "menu/RoomRuleTable.h"

class ClubSelectList;
class InternetMyIconTask;
class MessageManager;
struct RankingList;

class InternetClubSelectTask : public InternetListOwnerBase, public InternetMyIconListener {
public:
    enum ScreenState : int32_t {
        kOut = 0,
        kConstructed = 1,
        kEntered = 2,
        kIdle = 3,
        kClosingWait = 4,
        kShowing = 5,
        kReloadDelay = 6,
        kWaitMatching = 7,
        kLoading = 8,
        kLeavingByButton = 9,
        kRoomChosen = 10,
        kChosenWait = 12,
        kGoingOut = 13,
    };
    enum ExitReason : int32_t { kExitNone = 0, kExitBack = 1, kExitRoomMaking = 2, kExitRoomChosen = 3 };
    // Cursor moves of onCursorMoved (the cursor table's targets).
    enum Direction : int32_t { kMoveUp = 1, kMoveDown = 2, kMoveLeft = 3, kMoveRight = 4 };
    // Press values of onPressFinished.
    enum Press : uint8_t { kPressIn = 0, kPressOut = 1, kPressRoomMaking = 5, kPressReload = 6 };
    // Popups: the waiting logo, then the single-button notices.
    // Popup 4 says that the other member left the room (shown once the list is back after a
    // club standby room ended that way).
    enum Popup : int32_t { kPopupWaiting = 0, kPopupNotice1 = 1, kPopupTimedOut = 2, kPopupNotice3 = 3,
                           kPopupNotice4 = 4, kPopupMemberLeft = kPopupNotice4, kPopups = 5 };

    static constexpr int32_t kTabs = 6;
    static constexpr int32_t kRows = 5;
    static constexpr int32_t kPlaceholderRooms = 3;
    static constexpr int8_t kReloadCountdown = 30;
    static constexpr int32_t kWaitBoundFrames = 3600;
    static constexpr int32_t kRankingLists = 64;  // 93440 bytes
    static constexpr int32_t kRankingReadyWord = 2;
    static constexpr int32_t kScreenRoomMaking = 16;
    static constexpr int32_t kScreenClubWait = 18;
    static constexpr int32_t kGuideCaption = 19;
    // Pointer areas of onListEvent past the rows.
    static constexpr int32_t kAreaTabRight = 5, kAreaTabLeft = 6, kAreaPanel = 7, kAreaUp = 8, kAreaDown = 9;

    InternetClubSelectTask(TaskBase* parent, MessageManager* const* managers);
    ~InternetClubSelectTask() override;

    void update() override;
    void onEnter() override;
    bool onCursorMoved(int32_t newCursor) override;
    void onButton(int32_t kind, int32_t cursorIndex) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;
    void onPopupClosed(int32_t index, int32_t result) override;
    // A pointer event over hit area `row` (0-4 the rows, 5-9 the areas past them).
    void onListEvent(int32_t row, int32_t event) override;
    bool canAcceptRow(int32_t row) override;
    void onExtraButton(int32_t area) override;
    // CommonButtonDelegateProtocol: back is not offered on the setting panel over an empty
    // list (no popup open); every other button is.
    bool isButtonAvailable(int32_t kind) override;
    // InternetListDelegater: no page before the first (-2) nor after it (-1): the list holds
    // the whole tab.
    int32_t requestPage(int32_t direction) override;
    // InternetListDelegater: a pressed row has played out; the cursor moved.
    void onListDecide(int32_t row) override;
    void onListCursorMoved(int32_t dataIndex) override;
    void onIconPartLoaded(int32_t slot, int32_t part, ResTex* texture) override;

    void selectTab(bool right);
    void setListFocus(bool toPanel, bool byButton);
    void refreshScrollArrows();
    void setScrollArrowVisible(int32_t which, bool visible);
    void playScreenInOut(bool in);
    // The rule family of the screen: 0 classic, 1 Blaze.
    static int32_t family();

    ClubSelectList* roomList = nullptr;  // the base's list
    MessageManager* text = nullptr;      // a task under the screen
    InternetMyIconTask* iconTask = nullptr;
    RankingList* rankingBuffer = nullptr;  // owned while installed in the ranking manager
    bool emptyTab = false;
    int32_t exitReason = kExitNone;
    int8_t countdown = 0;
    bool reloadWithAnimation = false;
    int32_t screenState = kConstructed;
    int32_t total = 0;
    RoomRecord roomInfo = {};
    int32_t tab = 0;
    bool inAnimationDone = false;
    bool firstShowDone = false;
    bool ruleTextsDirty = false;
    bool tabArrowPending = false;
    bool listArrowPending = false;
    const char* tabArrowRequest = nullptr;
    const char* listArrowRequest = nullptr;
    bool listFocus = false;
    bool infoRowLayout = false;
    int32_t waitFrames = 0;
    bool rowTextsCleared = false;

private:
    int32_t iconTextures[3] = {-1, -1, -1};

    void stepState();
    void load();
    void showStep();
    void showNoRoom();
    void showRoomRules();
    void setIconCode();
    // One frame of a bounded wait; true once the bound is reached (the screen is at rest then).
    bool waitTooLong();
    // The next state; a step of the same wait (sameWait) keeps its count of frames, so that a
    // load's waits one after another end within one bound.
    void setState(int32_t next, bool sameWait = false);
    void leaveByButton(int32_t reason, int32_t sound);
    void moveUp();
    void moveDown();
    void playTabArrow(const char* animation);
    void playListArrow(const char* animation);
    void playLayer(const char* layerName, const char* animation);
    bool listBusy() const;
    void installRankingBuffer();
    void releaseRankingBuffer();
};
