#pragma once

#include <cstdint>

#include "menu/CommonPopupOwnerMenuTask.h"

class FlitmarkScenePlayer;
class Mydata_TabBase;
class MydataKansyouLibraryPage;
class MydataKansyou_BGM_ADV_Tab;
class MydataKansyou_Popup;
namespace MyData::Text::Kansyou {
class TextManagerKansyou;
}

// The viewing screen (menu screen 8): four tabs on one tab row, switched with left and right
// (wrapping around): 0 and 1 the replay library (own and everyone's replays), 2 the staff
// roll and 3 the sound test. The screen keeps one current page (a tab, or its popup while
// open) and forwards the menu events to it under the page protocol of Mydata_TabBase. Down
// or decide at the tab row moves the focus into the page; back there leaves through the
// page. The popup opens on a page's request (`pendingPopup`), never over an open one. The
// current tab is `kansyouTabIndex`, which outlives the screen: entered from the my-data menu
// the screen opens on tab 0, rebuilt after the staff roll on the tab it had.
class MydataKansyouTask : public CommonPopupOwnerMenuTask {
public:
    static constexpr int kTabs = 4;
    static constexpr int kPopupScenes = 4;
    static constexpr int32_t kNoPopup = 5;
    enum PressValue : uint8_t { kPressIn = 0, kPressOut = 1, kPressTabSwitch = 11 };

    explicit MydataKansyouTask(TaskBase* parent);
    ~MydataKansyouTask() override;

    void update() override;
    bool onCursorMoved(int32_t cursor) override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;

    // The screen comes in or goes out: the current page's frame, the tab row and the mascot.
    void playScreenInOut(bool in);
    // The music-note effect: 1 when a track starts, 2 for a short sound.
    void showOnpuEffect(int32_t mode);
    // The popup has closed: the tab it opened over becomes current again.
    void closePopup();
    // The out press has ended: back to the screen before.
    void leaveScreen();
    void switchTab(bool right);
    // Release the scene players and the project (the staff roll takes the screen over).
    void releaseScenes();
    // The page of a tab index (0-1 the library, 2-3 the sound test).
    Mydata_TabBase* tabPage(int32_t tab) const;
    FlitmarkScenePlayer* popupScene(int32_t index) const
    {
        return index >= 0 && index < kPopupScenes ? popupScenePlayers[index] : nullptr;
    }

    // The arrows' roots onto two anchors of "setting_panel" (null: the tab row's own) and
    // shown.
    void placeTabArrows(const char* rightAnchor, const char* leftAnchor);
    void updateOnpuEffect();
    void updateNubiLayer();
    void updatePanelPress();
    void updateTabArrows();

    uint8_t tabSelectMode = 1;
    uint8_t popupOpen = 0;
    uint8_t introDone = 0;
    uint8_t backRequested = 0;
    uint8_t stepStopped = 0;
    uint8_t wrapAllowed = 0;
    uint8_t nubiLayerActive = 1;
    MydataKansyou_BGM_ADV_Tab* soundTab = nullptr;
    MydataKansyouLibraryPage* replayTab = nullptr;
    MydataKansyou_Popup* popup = nullptr;
    Mydata_TabBase* currentPage = nullptr;
    int32_t pendingPopup = kNoPopup;
    // "replay_menu03_popup", "replay_menu02_popup", "replay_menu01_popup", "replay_menu04_popup".
    FlitmarkScenePlayer* popupScenePlayers[kPopupScenes] = {};
    int32_t onpuMode = 0;
    int32_t savedTabIndex = 0;
    TaskBase* parentTask = nullptr;
    TaskBase* staffRoll = nullptr;
    uint8_t staffRollStarted = 0;
    MyData::Text::Kansyou::TextManagerKansyou* textManager = nullptr;
    uint8_t inputBlocked = 0;
};

// The popup scenes of the viewing screen's layout, in the order of `popupScenePlayers`.
extern const char* const kKansyouPopupScenes[MydataKansyouTask::kPopupScenes];
