#pragma once

#include <cstdint>

#include "menu/CommonPopupOwnerMenuTask.h"
#include "mydata/Text/TextManagerBase.h"

class FlitmarkCastMessage;
class NetworkRadioManager;

// The my-data menu (menu screen 4): four panels in a row (player, records, viewing, options)
// with a help line for the highlighted one; decide opens menu screen 5, 6, 8 or 7, back
// returns. While the my-data screens are in use it holds the replay-list manager: it takes the
// one that exists or makes one (then it is the menu's, and a menu left by back deletes it
// once it is idle). The panel chosen last and how the panels enter are kept in the my-data
// globals of menu/InternetTopMenuMemory.h, so a screen returning here comes back on it.
class MydataMenuTask : public CommonPopupOwnerMenuTask {
public:
    enum Panel : int32_t { kPanelPlayer = 0, kPanelSeiseki = 1, kPanelKansyou = 2, kPanelOption = 3, kPanels = 4 };
    enum PressValue : uint8_t { kPressIn = 0, kPressOut = 1, kPressDecide = 2, kPressCursor = 3 };
    // Back waits for the manager's request at most this long (frames), then deletes it anyway.
    static constexpr int32_t kLeaveWaitFrames = 3600;
    static constexpr uint8_t kTextLayer = 20;

    explicit MydataMenuTask(TaskBase* parent);
    ~MydataMenuTask() override;

    void update() override;
    bool onCursorMoved(int32_t cursor) override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;

    // The screen's in or out animation: the window and title play "in"/"out", the panels the
    // pair of `panelAnimSet` (the first name on the panel at `cursor`).
    void playMenuInOut(bool in, int32_t cursor);

    static const char* panelLayer(int32_t panel);
    // The menu screen a panel opens.
    static int32_t panelScreen(int32_t panel);
    // The help line (row 0 entry) shown now; -1 while none.
    int32_t helpEntry() const { return helpEntry_; }

    NetworkRadioManager* radioManager = nullptr;
    uint8_t deleteRadioManager = 0;
    uint8_t panelAnimSet = 0;
    uint8_t leaveRequested = 0;
    MyData::Text::CastText helpMessage;
    uint8_t helpRefresh = 0;
    int32_t leaveWaitFrames = 0;

private:
    void playPanel(int32_t panel, const char* animation);
    bool panelIs(int32_t panel, const char* animation) const;
    void showHelp(int32_t entry);
    void placeHelp();

    int32_t helpEntry_ = -1;
};
