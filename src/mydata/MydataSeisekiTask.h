#pragma once

#include <cstdint>

#include "menu/CommonPopupOwnerMenuTask.h"
#include "mydata/MydataTrophies.h"

class Mydata_TabBase;
class MydataSeiseki_SeisekiTab;
class MydataSeiseki_TrophyTab;

// The records screen (menu screen 6): four pages under a row of tabs, the player's records
// (page 0) and the gold, silver and bronze trophies (pages 1-3). With the focus on the tab
// row left and right switch pages (wrapping around) and decide or down enters the page; inside
// a page its own cursor moves, and back or up off its first row returns to the tab row. Back
// on the tab row leaves once the pages' out animation has ended. Tab-row input waits for the
// opening press. The trophy flags are taken from the trophy service into `trophyFlags` in
// display order; while the service has none every trophy shows locked and the screen asks
// again each frame, refreshing the shown page when they come. It writes nothing to the save.
class MydataSeisekiTask : public CommonPopupOwnerMenuTask {
public:
    static constexpr int kTabs = 4;
    static constexpr int kTrophies = kMydataTrophies;
    enum PressValue : uint8_t { kPressIn = 0, kPressOut = 1, kPressCursor = 3, kPressArrowRight = 6, kPressArrowLeft = 7 };

    explicit MydataSeisekiTask(TaskBase* parent);
    ~MydataSeisekiTask() override;

    void update() override;
    bool onCursorMoved(int32_t cursor) override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;

    // The trophy service's flags into `trophyFlags`; false (nothing changed) without them.
    bool readTrophyFlags();
    void switchTab(bool right);
    void setTabArrowsVisible(bool visible);
    // The tab row's press animations settle into their resting ones.
    void updatePanelPress();
    Mydata_TabBase* page(int32_t index) const;

    uint8_t trophyFlagsLoaded = 0;
    int32_t currentTab = 0;
    Mydata_TabBase* currentPage = nullptr;
    uint8_t tabSelectMode = 1;
    uint8_t introDone = 0;
    uint8_t backRequested = 0;
    MydataSeiseki_SeisekiTab* recordsTab = nullptr;
    MydataSeiseki_TrophyTab* goldTab = nullptr;
    MydataSeiseki_TrophyTab* silverTab = nullptr;
    MydataSeiseki_TrophyTab* bronzeTab = nullptr;
    uint8_t trophyFlags[kTrophies] = {};
};
