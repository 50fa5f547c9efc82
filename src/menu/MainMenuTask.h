#pragma once

#include <cstdint>

#include "menu/MainMenuBaseTask.h"
#include "menu/UserInfoQueue.h"
#include "runtime/UserIdTable.h"

class PopupController;
class SystemTextControl;

// Menu screen 1: four panels in a 2 x 2 grid (single play, play with everyone, my data,
// online). The multi-player panel is greyed and refuses decisions while fewer than two
// players are signed in. The message window shows the highlighted panel's help, or for two
// seconds each the greeting of a player who signed in. A player's first visit opens a notice
// once; the online panel asks for confirmation first.
class MainMenuTask : public MainMenuBaseTask, public UserInfoEventListener {
public:
    enum Panel : int32_t { kPanelSingle = 0, kPanelMulti = 1, kPanelMyData = 2, kPanelOnline = 3, kPanels = 4 };

    static constexpr int32_t kGreetingFrames = 120;
    static constexpr int32_t kGreetingUnits = 128;
    static constexpr uint32_t kNoticeShownBit = 0x100;  // of the local player's notice bits
    static constexpr int32_t kNoticePopup = 46;
    static constexpr int32_t kConfirmPopup = 34;

    MainMenuTask(TaskBase* parent, MessageManager* const* managers);
    ~MainMenuTask() override;

    void update() override;
    int32_t hitTestPointer(int16_t x, int16_t y) override;
    void onDecide(int32_t cursor) override;
    void onBack(int32_t cursor) override;

    // UserInfoEventListener
    void onUserEvent(int32_t kind, const UserInfo* record) override;

    // End the screen with a choice: -1 the title, 0-3 the panel's screen.
    void goToChoice(int32_t choice);
    // Told after every cursor move (nothing to do on this screen).
    virtual void onCursorChanged(int32_t cursor);
    // Whether the multi-player panel is greyed (the base's spare byte).
    bool multiDisabled() const { return spare != 0; }

    uint8_t settlePending = 1;
    uint8_t leaving = 0;
    uint8_t messageDirty = 1;
    PopupController* noticePopup = nullptr;   // owned
    PopupController* confirmPopup = nullptr;  // owned
    uint8_t noticeOpen = 0;
    uint8_t confirmOpen = 0;
    uint8_t onlineConfirmed = 0;
    UserInfoQueue greetings;
    int32_t greetingTimer = 0;
    SystemTextControl* systemText = nullptr;  // owned
    uint32_t userCount = 0;
    // The players counted in userCount: a sign-in event of a player already counted (one
    // who was signed in when the screen was built) does not count twice.
    uint64_t countedUsers[4] = {};
    uint8_t introDone = 0;
    uint8_t waitForQueue = 0;
    char16_t greetingText[kGreetingUnits + 1] = {};
    float messageBoxOffset[2] = {};
    uint8_t messageBoxKnown = 0;
    // Texts laid out in the message window, counted (a screen at rest lays out none).
    uint32_t messageLayouts = 0;

private:
    // The panel's animation, the greyed form for the greyed multi-player panel.
    void playPanel(int32_t panel, int32_t animation);
    void playPanelNamed(int32_t panel, const char* name);
    bool layerDone(const char* layerName) const;
    bool panelDone(int32_t panel) const;
    bool isCurrent(const char* layerName, const char* animation) const;
    void inputStep();
    void decisionStep();
    void messageWindowStep();
    // Drive a popup one frame; false once it has closed.
    bool popupStep(PopupController* popup, bool twoChoice);
    void updateControllerPanels();
    // Count a player in (signedIn) or out; false when that changes nothing.
    bool countUser(uint64_t userId, bool signedIn);
    void setMultiDisabled(bool disabled) { spare = disabled ? 1 : 0; }
};
