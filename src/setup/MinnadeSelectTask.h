#pragma once

#include <cstdint>

#include "setup/RuleSelectScreen.h"
#include "menu/UserInfoQueue.h"
#include "runtime/UserIdTable.h"
#include "setup/MinnadeSelectRelay.h"

class ModeSelectDialog;
class PersonComDialog;
class ResFlitmarkProject;
class SystemTextControl;

// Menu screen 3: the players at one cabinet set up a game together. They choose the rule
// family on the two rule panels, the style (versus or tournament) in the style dialog and
// the numbers of players and computer players in the person-or-computer dialog; the screen
// then writes a local versus game or an eight-player roster and changes to character
// select. Players may sign in and out meanwhile: each join gets a notice, the button guide's
// controller panels follow the count, and fewer than two players send the screen back to the
// main menu. Linked to a second cabinet, the screen relays its input (MinnadeSelectRelay).
class MinnadeSelectTask : public RuleSelectScreen, public UserInfoEventListener {
public:
    enum SubState : int32_t { kSubIdle = 0, kSubHint = 1, kSubStyle = 4, kSubPersonCom = 5 };
    enum Item : int32_t { kItemClassic = 0, kItemBlaze = 1, kItemHint = 2, kItems = 7 };
    enum LocalState : int32_t { kStateFinished = 9, kStateLeavingBack = 12 };

    static constexpr int32_t kNoticeFrames = 120;
    static constexpr int32_t kNoticeUnits = 128;
    static constexpr int32_t kMaxVersusPlayers = 4;
    static constexpr int32_t kRosterPlayers = 8;

    MinnadeSelectTask(TaskBase* parent, MessageManager* const* managers);
    ~MinnadeSelectTask() override;

    void update() override;
    // The hit maps of this screen are never loaded: the pointer selects nothing.
    int32_t hitTestPointer(int16_t x, int16_t y) override;
    void onDecide(int32_t cursor) override;
    void onBack(int32_t cursor) override;
    void onUserEvent(int32_t kind, const UserInfo* record) override;

    // Write the versus settings or the roster and the presence status.
    void commitSelection();
    void updateTexts();

    // Selector 1's range follows selector 0's value.
    static void onPersonComChange(PersonComDialog* dialog, void* context);

    int32_t minnadeSubState = kSubIdle;
    int32_t chosenRule = kRuleClassic;
    uint8_t personComOpen = 0;
    uint8_t signInCounted = 1;
    ModeSelectDialog* styleDialog = nullptr;  // child task
    uint8_t styleOpen = 0;
    UserInfoQueue notices;
    uint32_t signedIn = 0;
    uint64_t countedUsers[4] = {};  // the players in signedIn
    SystemTextControl* noticeText = nullptr;  // owned
    PersonComDialog* personCom = nullptr;     // child task
    int32_t chosenPlayers = 0;
    int32_t noticeCountdown = 0;
    MinnadeSelectRelay relay;
    int32_t cursorAtFrameStart = 0;
    uint8_t openingDone = 0;
    uint8_t leavesForScene = 0;  // the screen changes the scene itself (not the sequencer)
    char16_t noticeString[kNoticeUnits + 1] = {};

private:
    void enterHintState() override;
    void choosingStep();
    void decidedStep();
    void dialogStep();
    void cancelDialogs();
    void finishSetup();
    void leaveBack();
    // A sign-out cancels the change to character select that a finished setup started.
    void dropSceneChange();
    void applyRelayedEvent(const MinnadeSelectRelay::Event& event);
    void updateControllerPanels();
    void raiseSignInCount();
    void lowerSignInCount();
};
