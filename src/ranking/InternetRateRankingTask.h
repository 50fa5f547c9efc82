#pragma once

// Menu screen 26, the rate ranking: downloads the nationwide ranking from the top and around
// the local player (and, for a player with a home region, the same two of his region) one
// list after another through the network manager's ranking manager, and shows the current
// list as a tab of five rows with the detail window of the player under the cursor. The tab
// selector has the focus first: left and right change the tab, down or decide enters the
// list, back leaves. A failed download shows its notice and leaves the rows hidden; a
// download that takes more than a minute shows the time-out notice, after which the screen
// leaves. Everything a ranking service sends is checked before it is shown.

#include <cstdint>

#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/InternetMyIconListener.h"

class InternetFlitmarkExt;
class InternetMyIconTask;
class MessageManager;
class NetworkRankingManager;
class RateListData;
class RateUserData;
class SystemTextControl;

class InternetRateRankingTask : public CommonPopupOwnerMenuTask, public InternetMyIconListener {
public:
    enum Popup : int32_t { kPopupWaiting = 0, kPopupTooLong = 1, kPopupFailed = 2, kPopups = 3 };
    // The download's states.
    enum Download : int32_t {
        kDownloadStalled = 0,  // opens the time-out notice
        kDownloadIdle = 1,
        kDownloadStart = 2,
        kDownloadWait = 3,
        kDownloadRequest = 4,
        kDownloadNext = 5,
        kDownloadShow = 6,
    };
    // Directions of the cursor table: entry 0 is the only real one.
    enum Direction : int32_t { kHome = 0, kUp = 1, kDown = 2, kLeft = 3, kRight = 4 };
    // Pointer targets: the list arrows, the tab arrows, the tab panel, then the five rows.
    enum Target : int32_t { kTargetUp = 0, kTargetDown = 1, kTargetLeft = 2, kTargetRight = 3, kTargetTabs = 4,
                            kTargetRow0 = 5 };
    enum PointerKind : int32_t { kPointerPress = 1, kPointerHold = 2, kPointerRelease = 3, kPointerCancel = 4 };
    // Press values of onPressFinished.
    enum Press : uint8_t { kPressIn = 0, kPressOut = 1, kPressRows = 2, kPressRowUp = 3, kPressRowDown = 4,
                           kPressTabLeft = 5, kPressTabRight = 6, kPressDecide = 9 };

    static constexpr int32_t kRows = 5;
    static constexpr int32_t kTabs = 4;
    static constexpr int32_t kListEntries = 20;     // asked of the service per list
    static constexpr int32_t kLeastWaitFrames = 61;  // the waiting logo stays at least this
    static constexpr int32_t kDownloadFrames = 3600;
    static constexpr int32_t kShownCountLimit = 999999;

    // One tab's place in its list.
    struct Tab {
        int32_t count = 0;
        int32_t visible = 0;  // min(count, kRows)
        int32_t ranked = 0;   // players in the whole ranking
        int32_t top = 0;
        int32_t cursor = 0;
    };

    explicit InternetRateRankingTask(TaskBase* parent);
    ~InternetRateRankingTask() override;

    void update() override;
    // Pointer input over the screen's targets (Target) by kind (PointerKind).
    void onListEvent(int32_t target, int32_t kind) override;
    bool onCursorMoved(int32_t direction) override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;
    void onEnter() override;
    void onPopupClosed(int32_t index, int32_t result) override;
    void onIconPartLoaded(int32_t slot, int32_t part, ResTex* texture) override;

    // CommonButtonDelegateProtocol: decide is offered only with no popup open, the tab
    // selector focused and the tab holding entries; the other buttons always are.
    bool isButtonAvailable(int32_t kind) override;

    // Move the cursor by `delta` entries, the list drawn focused or not; false when the tab
    // is empty or the move would leave the list.
    bool moveCursor(int32_t delta, bool focused);
    // Put the entries of the current tab into the five rows.
    void fillRows();
    // The detail window of an entry, or emptied (null).
    void showPlayer(const RateUserData* entry);
    // The tab selector of the current tab, highlighted or plain.
    void drawTabs(bool highlighted);
    void focusTabs();
    void focusList();
    // The count of ranked players on the six digit pictures.
    void showCount(int32_t value);
    void drawMessage();
    // The screen's in (true) or out animations.
    void playScreen(bool in);
    // Change the tab by -1 or +1, wrapping.
    void changeTab(int32_t step);
    // Leave: the out animations, the texts cleared, input off.
    void leave();

    // The entry a tab's index names; null past the tab's entries.
    RateUserData* entryAt(int32_t tab, int32_t index) const;
    const Tab& currentTab() const { return tabs[tab]; }
    // The home region of the lists 2 and 3 (the saved prefecture, else the saved region).
    static int32_t savedHomeRegion();

    RateListData* lists = nullptr;  // owned
    InternetFlitmarkExt* rowLayers = nullptr;  // owned
    InternetMyIconTask* icons = nullptr;  // a child task
    MessageManager* rankTexts[kRows] = {};
    MessageManager* ratingTexts[kRows] = {};
    SystemTextControl* nameTexts[kRows] = {};
    SystemTextControl* playerName = nullptr;
    MessageManager* playerTexts[4] = {};  // rank, home region, league (table texts), rating
    MessageManager* messageText = nullptr;
    char16_t messageBuffer[256] = {};
    int32_t iconTextures[3] = {-1, -1, -1};

    int32_t download = kDownloadIdle;
    int32_t frameCounter = 0;
    int32_t requestIndex = 0;
    int32_t requestedList = 0;
    int32_t tab = 0;
    int32_t lastTab = 1;
    uint8_t noHomeRegion = 1;
    int32_t homeRegion = 0;
    Tab tabs[kTabs];
    uint8_t tabFocus = 1;
    uint8_t rowRefill = 0;
    uint8_t messageUpdate = 0;
    uint8_t revealing = 0;
    uint8_t screenShown = 0;
    uint8_t revealIn = 1;
    uint8_t inputOnce = 0;
    uint8_t dataReady = 0;
    uint8_t rowsNeedIcons = 0;
    uint8_t rowCursor[kRows] = {};
    uint8_t iconPending[kRows] = {};  // the row's icon is still to be set
    int32_t revealCounter = -1;
    int32_t pendingScreen = -1;  // -1 none, 0 in, 1 out
    int32_t pointerTarget = -1;
    uint8_t pointerHeld = 0;

private:
    void stepDownload();
    void requestList(int32_t list);
    void resetTabs();
    void refreshTab(int32_t list);
    void revealRows();
    void emptyRow(int32_t row);
    // Once a frame: set the pending rows' icons, as many as are read already and one new one.
    void loadRowIcons();
    void setHighlight(int32_t row, int32_t image);
    void updateArrows();
    bool screenLayersDone() const;
    void rowTarget(int32_t row);
    // The tab panel's animation of the current tab: stem and tab, or its no-home-region form.
    const char* tabAnimation(const char* stem);
    char tabAnimationName[32] = {};
};
