#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "lobby/InternetAuthStep.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "runtime/TaskBase.h"

class FlitmarkScenePlayer;
class MessageManager;
class ResFlitmarkProject;

// The online top menu (menu screen 9, or scene 19 on its own): it makes sure the cabinet is
// connected (the connect popup), has the player choose a home region when none is known,
// shows the one-time online notice, and offers five panels: the league, the club (after the
// sign-in check), the sign-in check itself, the player's data and the broadcast station.
// Back asks whether to disconnect.
class InternetMenuTask : public CommonPopupOwnerMenuTask {
public:
    enum Panel : int32_t { kPanelLeague = 0, kPanelClub = 1, kPanelKakunin = 2, kPanelMyData = 3,
                           kPanelStation = 4, kPanels = 5 };
    enum PopupIndex : int32_t { kPopupConnect = 0, kPopupHomeRegion = 1, kPopupDisconnect = 2, kPopupNotice = 3,
                                kPopupTimeout = 4, kPopupConfirm = 5, kPopupAuthNotice = 6, kPopupCount = 7 };
    enum PressValue : uint8_t { kPressIn = 0, kPressOut = 1, kPressDecide = 2, kPressCursor = 3 };
    static constexpr uint32_t kNoticeBit = 1u << 4;
    // The disconnect after the time-out notice is waited for at most 3000 ms (frames of
    // 1/60 s).
    static constexpr int32_t kDisconnectWaitFrames = 180;

    explicit InternetMenuTask(TaskBase* parent);
    ~InternetMenuTask() override;

    void update() override;
    bool onDelegateButton() override;
    bool onCursorMoved(int32_t panel) override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;
    void onEnter() override;
    bool isPressAnimationDone() override;
    void onPopupClosed(int32_t index, int32_t result) override;
    void onPopupOpened(int32_t index) override;
    void onSceneDraw(FlitmarkScenePlayer* player) override;

    // The panels come in (or go out) with the pair the transition static chooses.
    void playPanels(bool in, int32_t selected);
    // Show a description of the network text table in the message window.
    void showMessage(int32_t id);

    // The panel layer names, in panel order.
    static const char* panelLayer(int32_t panel);
    // The description message of a panel.
    static int32_t panelMessage(int32_t panel);

    uint32_t archive = 0xFFFFFFFFu;
    ResFlitmarkProject* project = nullptr;
    ResFlitmarkProject* logoProject = nullptr;
    FlitmarkScenePlayer* player = nullptr;
    MessageManager* messageBox = nullptr;  // a child task
    Flitmark::LayerHandle messageWindow;
    Flitmark::CastHandle messageCast;
    float boxOffset[2] = {};
    int32_t shownMessage = -1;
    uint8_t followMessage = 0;
    InternetAuthStep authStep;
    int32_t panelCursor = 0;
    uint8_t leaving = 0;
    int32_t savedCursor = 0;
    uint8_t disconnectWait = 0;
    int32_t disconnectFrames = 0;

private:
    void leaveBackwards();
    // Queue the one-time notice (or the authentication's notice) after popup `index` closed.
    void noticeCheck(int32_t index);
    void playPanel(int32_t panel, const char* animation);
    bool panelCurrentIs(int32_t panel, const char* animation) const;
    void disconnectNow();
    void enableInput(bool on);

    TaskHandle messageTask_;
};

// The factory of scene 19: the top menu on its own under `parent`.
TaskBase* CreateInternetMenuScene(TaskBase* parent);
