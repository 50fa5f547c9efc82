#pragma once

// Menu screen 24, the broadcast station: it asks the replay-list manager for the station's
// lists, shows one of four lists (the sort order, chosen with two buttons) in eight rows with
// the details of the replay under the cursor, downloads and plays a chosen replay (the game
// comes back through scene 15), leads to the posting screen (29) and back. Behind it a wall of
// 28 television sets turns one set at a time. Entries and downloaded replays are outside
// input: every field is read inside its record and checked before it indexes anything.

#include <cstdint>
#include <vector>

#include "graphic/Flitmark/Handle.h"
#include "menu/InternetListOwnerBase.h"
#include "menu/SystemTextControl.h"
#include "online/NetworkRadioManager.h"
#include "runtime/MemberStateMachine.h"

class BroadcasStationData;
class MessageManager;
class NubinubiBSList;
class FlitmarkScenePlayer;
class ResFlitmarkProject;
class ResTex;
struct ReplayListEntry;

class NubinubiBSTask : public InternetListOwnerBase {
public:
    static constexpr int32_t kSorts = 4;
    static constexpr int32_t kRows = 8;
    static constexpr int32_t kTvCount = 28;
    static constexpr int32_t kTvColumns = 7;
    static constexpr int32_t kTvRows = 4;
    static constexpr int32_t kTvPictures = 15;
    static constexpr int32_t kTvTurnGap = 30;
    static constexpr int32_t kWaitFrames = 3600;
    static constexpr int32_t kNameUnits = 18;
    static constexpr uint32_t kStationNoticeBit = 1u << 7;
    static constexpr int32_t kScreenPosting = 29;
    static constexpr int32_t kSceneAfterPlayback = 15;
    static constexpr int32_t kPlayers = 4;

    // The screen's own states (the menu task's `state` is the framework's).
    enum StationState : int32_t {
        kStationRequest = 0,
        kStationReady = 1,
        kStationBrowse = 2,
        kStationSortOut = 3,
        kStationSortIn = 4,
        kStationDownload = 5,
        kStationLeave = 6,
        kStationStop = 7,
        kStationStateCount = 8,
    };
    enum Popup : int32_t {
        kPopupWaitLists = 0,
        kPopupNotice = 1,
        kPopupError = 2,
        kPopupUnused = 3,
        kPopupWaitReplay = 4,
        kPopupCount = 5,
    };
    // The waiting popup's result when the lists could not be had.
    static constexpr int32_t kResultListsFailed = 10;

    // The small panel that names the sort order: its own layout, drawn just under the
    // screen's scene. Not a menu task of its own, so it never competes for the input.
    class NubinubiBSSortPanel {
    public:
        explicit NubinubiBSSortPanel(TaskBase* owner);
        ~NubinubiBSSortPanel();
        NubinubiBSSortPanel(const NubinubiBSSortPanel&) = delete;
        NubinubiBSSortPanel& operator=(const NubinubiBSSortPanel&) = delete;
        // Image n of the cast "sort" of the layer "sort_panel".
        void setSortIndex(int32_t n);
        // Play on "sort_panel" unless it is current.
        void play(const char* animation);
        // Every layer of the panel plays it.
        void playAll(const char* animation);
        bool animationEnded() const;

        ResFlitmarkProject* project = nullptr;  // owned
        FlitmarkScenePlayer* player = nullptr;  // owned
        int32_t shownSort = -1;
    };

    explicit NubinubiBSTask(TaskBase* parent);
    ~NubinubiBSTask() override;

    void update() override;
    bool onCursorMoved(int32_t cursor) override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool onPressFinished(const char* layer, uint8_t value) override;
    void onEnter() override;
    void onPopupClosed(int32_t slot, int32_t result) override;
    // The list's delegate: a pressed row has played out, the cursor moved.
    void onListDecide(int32_t row) override;
    void onListCursorMoved(int32_t entry) override;

    // The cursor row after scrolling past an edge: 0 at the top, 7 at the bottom.
    static int32_t listEdgeRow(bool top) { return top ? 0 : kRows - 1; }

    void setDisplayMode(bool shown, int32_t variant);
    // Rows 0-7 from entry `first` of the shown list.
    void fillRows(int32_t first);
    void setReplayCount(int32_t count);
    void showListPosition(int32_t value);
    void updateArrows(bool enabled);
    // Fill `station` from entry `index` of the shown list and show it.
    void showReplayDetails(int32_t index, bool hasEntries);
    void refreshPosterPanel(bool textsOnly);
    void refreshPlayerPanels();
    void placePlayerPanels();
    void showNoReplayText();
    // The picture of set n: the generator's choice, moved on past any picture its 3 x 3 block
    // shows.
    void pickTvPicture(int32_t n);
    void stepTvWall();

    // The list the shown sort names (empty without a manager).
    const std::vector<ReplayListEntry>& shownList() const;
    int32_t cursorEntry() const;
    int32_t stateNow() const { return machine.current(); }

    MemberStateMachine machine;
    int32_t sortIndex = 0;
    int32_t pendingSortIndex = 0;
    int32_t savedCursorRow[kSorts] = {};
    int32_t savedTopIndex[kSorts] = {};
    uint8_t afterAnimation = 0;
    SystemTextControl nameTexts[kPlayers];
    SystemTextControl posterText;
    MessageManager* userTexts[2] = {};  // child tasks
    MessageManager* noReplayText = nullptr;
    float userTextOffsets[2][2] = {};
    float noReplayOffset[2] = {};
    bool noReplayOffsetMeasured = false;
    Flitmark::LayerHandle thumbnailLayer;
    Flitmark::LayerHandle playerInfoLayer;
    BroadcasStationData* station = nullptr;
    int32_t panelCursorRow = 0;
    int32_t replayCount = 0;
    uint8_t listEmpty = 1;
    uint8_t noReplay = 1;
    uint8_t noReplayTextWanted = 0;
    uint8_t nameTextAttached[kPlayers] = {};
    int32_t tvPicture[kTvCount];
    int32_t tvUseCount[kTvCount] = {};
    int32_t turningTv = -1;
    uint8_t tvRotationOn = 0;
    int32_t tvRotationTimer = 0;
    int32_t leaveTarget = 0;
    NetworkRadioManager* radioManager = nullptr;
    int32_t shownPlayerCount = kPlayers;
    int32_t humanCount = 0;
    int32_t computerCount = 0;
    uint8_t displayMode = 0;
    uint8_t replayBuffer[NetworkRadioManager::kReplayBytes] = {};
    char16_t playerNames[kPlayers][kNameUnits] = {};
    char16_t posterName[kNameUnits + 1] = {};
    NubinubiBSSortPanel* sortPanel = nullptr;  // owned
    NubinubiBSList* stationList = nullptr;     // the base's list, seen as the station's
    // Frames state 0 has waited for the lists (it gives up after kWaitFrames, as its waiting
    // popup does).
    int32_t stateFrames = 0;
    // The scene a downloaded replay plays in (29 none).
    int32_t playbackScene = 29;

private:
    void enterRequest();
    void updateRequest();
    void enterReady();
    void updateReady();
    void enterBrowse();
    void updateBrowse();
    void enterSortOut();
    void updateSortOut();
    void enterSortIn();
    void updateSortIn();
    void enterDownload();
    void updateDownload();
    void updateLeave();
    // Give up a wait: the error popup, whose closing goes back.
    void failToError();
    void layoutTvWall();
    void playOverlay(const char* layerName, const char* animation);
    Flitmark::LayerHandle layer(const char* name) const;
    bool layerEnded(const char* name) const;
    void putUserText(int32_t index, const char16_t* text);
};
