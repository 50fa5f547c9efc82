#pragma once

#include <cstdint>

#include "menu/CommonPopupOwnerMenuTask.h"

class Mydata_TabBase;
class MydataRowPopup;
class MydataRowTab;
namespace MyData::Text {
class TextManagerRows;
}

// A my-data screen whose tabs edit rows of values (options, player): the tab-select mode
// (left and right switch tabs, decide or down enters the tab, back leaves the screen) and row
// editing (the tab's rows and OK; back returns, asking first when a value changed; the first
// extra button asks whether to restore the defaults). One popup at a time opens over either
// mode and takes the input; `pendingPopup` holds the next until it has closed. The saving
// popup commits the tab's values when it opens and hands the player's data to the save
// writer; it closes once the writer has nothing pending.
//
// A subclass builds the scene (buildScene), makes its tabs and popup, then calls
// startScreen; it may add popup kinds (popupMessage, applyPopupResult).
class MydataRowScreen : public CommonPopupOwnerMenuTask {
public:
    static constexpr int kMaxTabs = 3;
    // Popup kinds every row screen has.
    // kPopupSaveFailed follows a saving window whose save failed or did not finish;
    // kPopupNothingToSave one that ran with no local player, whose data there was none to store.
    enum PopupKind : int32_t {
        kPopupDiscard = 0,
        kPopupSaving = 1,
        kPopupSaved = 2,
        kPopupNoChange = 3,
        kPopupSaveFailed = 4,
        kPopupReset = 5,
        kPopupNothingToSave = 6
    };
    // Press values of these screens.
    enum PressValue : uint8_t {
        kPressShown = 0, kPressOut = 1, kPressWindowIn = 6, kPressWindowOut = 7, kPressButton = 8, kPressTabSwitch = 11
    };
    static constexpr uint8_t kPopupLayer = 20;

    // `popupNone` is the screen's "no pending popup" kind.
    MydataRowScreen(TaskBase* parent, int32_t popupNone);
    // Deletes the tabs, the popup, the text manager and the scene players.
    ~MydataRowScreen() override;

    void update() override;
    bool onCursorMoved(int32_t cursor) override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;

    // The message of a popup kind (-1: none) and what a closed popup does; the confirming
    // button is 1.
    virtual int32_t popupMessage(int32_t kind) const;
    virtual void applyPopupResult(int32_t kind, int32_t button);
    // The screen is being left: the tab's own out animation (after playScreenInOut).
    virtual void playLeaveAnimations();

    void switchTab(bool right);
    void openPopup(int32_t kind);
    void closePopupAndReturn();
    MydataRowTab* tab(int32_t index) const { return index >= 0 && index < tabCount ? tabs[index] : nullptr; }
    MydataRowTab* currentRowTab() const;
    FlitmarkScenePlayer* mainPlayer() const { return scenePlayer; }

    int32_t currentTab = 0;
    Mydata_TabBase* currentPage = nullptr;
    Mydata_TabBase* previousPage = nullptr;
    uint8_t tabSelectMode = 1;
    uint8_t popupOpen = 0;
    uint8_t rowsChanged = 0;
    uint8_t resetRequested = 0;
    uint8_t leaveScreenRequested = 0;
    uint8_t leaveRowsRequested = 0;
    uint8_t introDone = 0;
    uint8_t stepStopped = 0;
    uint8_t wrapAllowed = 0;
    MydataRowTab* tabs[kMaxTabs] = {};
    int32_t tabCount = 0;
    MydataRowPopup* popup = nullptr;
    int32_t pendingPopup = 0;
    const int32_t popupNone;
    FlitmarkScenePlayer* popupWindow = nullptr;
    FlitmarkScenePlayer* savingWindow = nullptr;
    MyData::Text::TextManagerRows* textManager = nullptr;
    // Tab-strip input is not read while the cursor is here (-1: anywhere).
    int32_t tabStripBlockedCursor = -1;

protected:
    // Load the shared texts, open the archive, make the main player of `scene` and the two
    // window players, hide the listed layers of the main scene and the windows' layers (a
    // missing archive leaves the screen without players). The subclass then makes its text
    // manager, tabs and popup.
    void buildScene(const char* archive, const char* scene, const char* const* hidden, int hiddenCount);
    // Hide the tabs' rows, show the first tab and let the screen come in.
    // `effectGroupTwo`: the screen needs sound-effect group 2 as well as group 1.
    void startScreen(const char* tabStripLayer, bool effectGroupTwo);
};
