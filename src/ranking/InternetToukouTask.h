#pragma once

// Menu screens 25 and 29, the replay posting screen: the cabinet's own replays, newest first,
// six rows at a time with the replay under the cursor beside them; deciding a row opens the
// posting popup (post or watch). A post goes through the replay-list manager and its outcome
// is told in a popup; watching loads the replay and plays it, and the game comes back
// through scene 14 to this screen at the same place.

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/SystemTextControl.h"

class InternetFlitmarkExt;
class MessageManager;
class NetworkRadioManager;
class ReplayToukouList;
class ReplayToukouData;

// The list position kept while a replay chosen on the posting screen is watched.
extern int32_t savedListTop;
extern int32_t savedListCursor;

class InternetToukouTask : public CommonPopupOwnerMenuTask {
public:
    static constexpr int32_t kRows = 6;
    static constexpr int32_t kMaxEntries = 100;
    static constexpr int32_t kPlayers = 4;
    static constexpr int32_t kWaitFrames = 3600;
    static constexpr int32_t kPostMinimumFrames = 120;
    static constexpr int32_t kArrowHoldFrames = 30;
    static constexpr int32_t kSceneAfterPlayback = 14;

    enum Popup : int32_t {
        kPopupMenu = 0,
        kPopupUnused = 1,
        kPopupPosted = 2,
        kPopupPostFailed = 3,
        kPopupPostTimedOut = 4,
        kPopupPosting = 5,
        kPopupCount = 6,
    };
    enum PostingState : int32_t {
        kPostIdle = 1,
        kPostListRequest = 2,
        kPostListWait = 3,
        kPostStart = 6,
        kPostWait = 7,
        kPostNotice = 8,
        kPostNoticeWait = 9,
        kPostResult = 10,
        kPostLoad = 11,
        kPostLoadWait = 12,
    };
    // Press values of onPressFinished.
    enum Press : uint8_t { kPressIn = 0, kPressOut = 1, kPressRow = 2, kPressUp = 3, kPressDown = 4 };

    explicit InternetToukouTask(TaskBase* parent);
    ~InternetToukouTask() override;

    void update() override;
    void onListEvent(int32_t element, int32_t phase) override;
    bool onCursorMoved(int32_t cursor) override;
    void onButton(int32_t kind, int32_t cursor) override;
    void onRepeatReleased(int32_t cursor) override;
    bool onPressFinished(const char* layer, uint8_t value) override;
    void onPopupClosed(int32_t index, int32_t result) override;

    // The list of own replays, newest first; equal dates keep the manager's order.
    void buildReplayList();
    bool moveCursor(int32_t delta, bool highlight);
    void fillRows();
    // Row r as an empty slot: no badge, no text, the "loop_no_replay" pose, plain panels.
    void showEmptyRow(int32_t r);
    void showReplayDetails(int32_t index);
    void placePlayerInfo();
    void showTotal(int32_t value);
    void showListNumber(int32_t value);
    void playInOut(bool enter);

    // A replay header's date as one number, newest largest (computed in 64 bits: the
    // two-digit year times 10^8 passes a 32-bit int).
    static int64_t dateKey(const uint8_t* header);
    // The local time of a post as the ranking object's notice number.
    static int64_t postingTimeNumber(uint32_t localStamp);

    int32_t state = kPostListRequest;
    int32_t entryCount = 0;
    int32_t visibleRows = 0;
    int32_t topIndex = 0;
    int32_t cursorIndex = 0;
    int32_t entryIds[kMaxEntries] = {};
    ReplayToukouList* records = nullptr;  // owned
    NetworkRadioManager* radioManager = nullptr;
    bool ownsRadioManager = false;
    uint8_t rowHighlight[kRows] = {};
    bool refreshRows = false;
    bool refreshPlayerInfo = false;
    bool rowAnimPending = false;
    bool rowAnimIn = false;
    int32_t rowAnimIndex = -1;
    int32_t inOutPending = -1;
    bool restorePosition = false;
    bool replayReady = false;
    int32_t replayScene = 29;
    bool firstDetailsShown = false;
    bool usesNoStylePositions = false;
    int32_t pressedElement = -1;
    bool pointerArmed = false;
    bool arrowsHeld = false;
    Flitmark::LayerHandle heldArrow;  // frozen on its pressed frame while held
    int32_t arrowHoldFrames = 0;
    int32_t postWaitFrames = 0;
    int32_t resultPopup = kPopupPosted;
    int32_t listWaitFrames = 0;
    // A watched bit waits here until the manager takes its header save (-1 none).
    int32_t pendingHeaderSave = -1;
    int64_t postingNotice = 0;
    InternetFlitmarkExt* layerCache = nullptr;  // owned
    MessageManager* helpText = nullptr;          // child tasks
    MessageManager* rowTexts[kRows] = {};
    float helpOffset[2] = {};
    float rowOffsets[kRows][2] = {};
    SystemTextControl nameTexts[kPlayers];
    const char16_t* playerNames[kPlayers] = {};

private:
    Flitmark::LayerHandle layer(const char* name) const;
    bool layerEnded(const char* name) const;
    void holdArrow(const char* name);
    void releaseArrows();
    void showMessageWindow();
    void stepState();
    void clearTexts();
};
