#pragma once

// The replay library's page of the viewing screen (tabs 0 own, 1 everyone's): five rows newest first, the information panel, favourites, delete, and watching a replay with the way back to the same row.

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "mydata/MydataKansyouLibraryPage.h"
#include "ranking/ReplayToukouData.h"
#include "runtime/TaskBase.h"

class MydataKansyouTask;
class NetworkRadioManager;
class SystemTextControl;
struct CursorTable;

class MydataKansyou_Replay_Tab : public MydataKansyouLibraryPage {
public:
    static constexpr int kRows = 5;
    static constexpr int kPlayers = 4;
    static constexpr int kChangedRows = 50;
    // A list request that has not succeeded after this many frames ends with empty lists.
    static constexpr int32_t kListWaitFrames = 3600;
    // The seen and favourite flags reach the library before the scene changes: the wait for
    // the save-data utility is bounded.
    static constexpr int32_t kCommitWaitFrames = 600;
    // The my-data text of the notice that a replay could not be read.
    static constexpr int32_t kEntryLoadFailed = 172;
    // Press values of the page's own presses.
    enum PressValue : uint8_t { kPressRow = 2, kPressArrowUp = 7, kPressArrowDown = 8 };
    // Popup kinds the page asks for.
    enum Popup : int32_t { kPopupMenu = 0, kPopupWait = 2, kPopupFavouriteLimit = 3, kPopupFavouriteNotice = 4 };

    explicit MydataKansyou_Replay_Tab(MydataKansyouTask* owner);
    ~MydataKansyou_Replay_Tab() override;

    void open(int32_t index) override;
    void update() override;
    void close() override;
    void enterPanel() override;
    void leavePanel() override;
    void saveCursor() override;
    void restoreCursor() override;
    void setVisible(bool visible) override;
    void playScreenInOut(bool in) override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool onCursorMoved(int32_t cursor) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;

    void setPageVisible(bool visible) override;
    void updateStorage() override;
    void resumeAfterReplay() override;
    int32_t replayCount(int32_t tab) const override;
    bool selectedIsFavourite() const override;
    bool isStorageBusy() const override;
    void startPlayback() override;
    void requestDelete() override;
    int32_t noticeEntry() const override { return loadNoticePending ? kEntryLoadFailed : -1; }

    static const CursorTable* cursorTable();

    // The list steps, public for the screen's tests.
    void buildReplayLists();
    bool moveCursor(int32_t delta, bool highlight);
    void refreshReplayRows();
    void toggleFavourite();
    void commitReplayFlags();
    void finishDelete();
    void saveReturnPosition();

    // The information panel of the record under the cursor (none clears it).
    void showReplayInfo(const ReplayToukouData* record);
    void showNameWindows(bool own);
    void placePlayerPanels();
    void showPosterInfo();
    void refreshPanelTexts();

    ReplayToukouData* cursorRecord() const;
    uint8_t* cursorHeader() const;

    MydataKansyouTask* owner;
    NetworkRadioManager* radioManager = nullptr;
    uint8_t ownsRadioManager = 0;
    int32_t subList = 0;
    int32_t listCount = 0;
    int32_t visibleRows = 0;
    int32_t topIndex = 0;
    int32_t cursor = 0;
    int32_t storageState = 1;
    int32_t playState = 0;
    int32_t commitState = 0;
    int32_t nextScene = 29;
    uint8_t playbackMode = 0;
    uint8_t leaveDone = 0;
    uint8_t flagsDirty = 0;
    uint8_t firstListShown = 0;
    uint8_t playerInfoDirty = 0;
    uint8_t infoIntroPlayed = 0;
    // The last replay asked for did not load: the notice is up and the page stays.
    uint8_t loadFailed = 0;
    // The notice popup about to open is the failed load's, not the favourites'.
    uint8_t loadNoticePending = 0;
    uint8_t rowSelected[kRows] = {};
    uint8_t changedRows[kChangedRows] = {};
    int32_t savedOwnerCursor = 0;
    int32_t listWaitFrames = 0;
    int32_t commitWaitFrames = 0;

    Flitmark::LayerHandle ownRows[kRows];
    Flitmark::LayerHandle everyoneRows[kRows];
    Flitmark::LayerHandle newMarks[kRows];
    Flitmark::LayerHandle stars[kRows];
    Flitmark::LayerHandle playerPanels[kPlayers];
    Flitmark::LayerHandle playerPanelsShown[kPlayers];

    // The date of an own replay on its row: a message box in the font its cast names, put
    // again whenever the row's cast has moved or the date has changed (the row slides in).
    struct RowDate {
        TaskHandle box;
        Flitmark::CastHandle cast;
        float offset[2] = {};
        // What the box shows (empty: nothing) and where its cast stood when it was put.
        char16_t text[ReplayToukouData::kDateUnits] = {};
        float at[2] = {};
    };

    // Texts: per row the own replay's date and everyone's replay's poster; per player the
    // name for the own list and for everyone's list; the poster, the posting date and time.
    RowDate rowDates[kRows];
    SystemTextControl* rowPosters[kRows] = {};
    SystemTextControl* ownNames[kPlayers] = {};
    SystemTextControl* everyoneNames[kPlayers] = {};
    SystemTextControl* posterName = nullptr;
    // The posting date and time: message boxes in the font their casts name.
    TaskHandle postDate;
    TaskHandle postTime;
    Flitmark::CastHandle postDateCast;
    Flitmark::CastHandle postTimeCast;
    float postDateOffset[2] = {};
    float postTimeOffset[2] = {};
    char16_t rowPosterText[kRows][18] = {};
    char16_t nameText[kPlayers][18] = {};
    char16_t posterText[18] = {};
    char16_t timeText[8] = {};

private:
    Flitmark::LayerHandle layer(const char* name) const;
    Flitmark::LayerHandle* currentRows() { return subList == 0 ? ownRows : everyoneRows; }
    int32_t kindCount(int32_t kind) const;
    void emptyRow(int32_t row);
    void showFavouriteStars();
    void updateScrollArrows();
    void showTotal(int32_t count);
    void showListNumber(int32_t number);
    void refreshRowPosters();
    void putRowDate(int32_t row, const char16_t* date);
    void clearRowDate(int32_t row);
    void placeRows();
    void clearTexts();
    void setTextsVisible(bool visible);
    void playListOut();
    void updatePlayback();
    void normalUpdate();
    void afterCursorMove();
    void endPlaybackAttempt();
    void clampPosition();
};
