#pragma once

#include <cstdint>

#include "menu/MenuSequencerLink.h"
#include "runtime/TaskBase.h"

class ButtonGuide;
class CommonMenuTask;
class LayoutHolder;
class MessageManager;
class OutgameTask;

// The root task of the menu scenes (MainMenu, MenuOnlineTop to MenuClubRoomList,
// MenuClubStandby): a stack of menu screen ids with the screen of the top id running. A
// screen asks for another id (31: back) and enters state 0; the sequencer sets it aside on
// the next frame and builds the new screen on the frame after. When the stack empties or
// its top says so, it fades to black and changes the scene: to the title (top 0 or 1), to
// character select (10, 11) or back through the scene history (stack empty). It owns what
// its screens share: the menu background, the button-guide bar and two text managers on the
// main-menu text table.
class MainMenuSeq : public TaskBase, public MenuSequencerLink {
public:
    static constexpr int kStackSize = 16;

    enum State : int32_t { kStateWaitFade = 0, kStateRunning = 1, kStateEnding = 2 };

    // Menu screen ids with a meaning of their own.
    enum ScreenId : int32_t {
        kScreenEndToTitle = 0,
        kScreenMainMenu = 1,
        kScreenSingleSelect = 2,
        kScreenMultiSelect = 3,
        kScreenViewing = 8,
        kScreenOnlineTop = 9,
        kScreenEndClassic = 10,
        kScreenEndBlaze = 11,
    };

    // The start id of a menu scene's sequence; -1 for a scene that is no menu scene.
    static int32_t startIdOfScene(int32_t sceneId);

    // Builds the shared parts, resumes what MenuResumeState asks for and builds the first
    // screen. Registers itself as the running sequencer.
    MainMenuSeq(TaskBase* parent, int32_t startId);
    // Stops the sound when the sequence was cut short by another scene change.
    ~MainMenuSeq() override;

    void update() override;

    // MenuSequencerLink
    ButtonGuide* buttonGuide() override { return guide; }
    void requestScreen(int32_t screenId) override;

    // Give the top screen's place to `screenId`: the top does not stay under it. The sequence
    // ends instead when nothing would be left under the new screen.
    void requestInPlace(int32_t screenId);
    // The stack operation of a request (back pops, any other id is pushed) and the screen
    // of the new top.
    void changeScreen(int32_t id);
    // The id on top of the stack; -1 when it is empty.
    int32_t topId() const { return depth > 0 ? screenStack[depth - 1] : -1; }
    OutgameTask* currentScreen() const;
    OutgameTask* leavingScreen() const;

    int32_t state = kStateWaitFade;
    MessageManager* textManagers[2] = {};
    LayoutHolder* background = nullptr;  // owned
    TaskHandle current;
    TaskHandle leaving;
    int32_t screenStack[kStackSize] = {};
    uint32_t depth = 0;
    uint8_t changeRequested = 0;
    int32_t requestedId = kScreenBack;
    ButtonGuide* guide = nullptr;  // owned
    float lastFadeLevel = -32.0f;
    uint8_t stopSoundOnExit = 1;
    // The scene change of the end has been asked for (it is asked once).
    uint8_t sceneChangeMade = 0;
    // The sound-effect groups the current screen asked for when it was built while the screen
    // before it still lived: that screen empties the list when it is deleted, and the list is
    // filled again from here on the frame after.
    int32_t keptSeGroups[6] = {-1, -1, -1, -1, -1, -1};
    // 0 nothing kept; 1 kept, the screen before still lives; 2 it was killed this frame.
    uint8_t seGroupsKept = 0;

private:
    // False (nothing stored) when the stack is full.
    bool push(int32_t id);
    void resume(int32_t* startId);
    void createFirstScreen(int32_t startId);
    // Build the screen of an id; false for an id without a screen.
    bool createScreen(int32_t id);
    // Kill the screen set aside, if any, and forget it.
    void killLeavingScreen();
    // Put back the groups the current screen asked for once the screen before it is gone.
    void restoreKeptSeGroups();
    void ending();
};

// The running sequencer, or null outside the menu scenes.
extern MainMenuSeq* mainMenuSeq;

// The scene factory of the menu scenes: a sequencer at the current scene's start id.
TaskBase* mainMenuSeqCreateScene(TaskBase* parent);

// Makes the screen object of a menu screen id under the sequencer, with the sequencer's two
// text managers.
using MenuScreenFactory = CommonMenuTask* (*)(TaskBase* parent, MessageManager* const* managers);

// One row of the menu screen table: which screen object a screen id creates.
struct MenuScreenTableRow {
    int32_t screenId;
    MenuScreenFactory factory;
};

// Hand the sequencer its screen table (`count` rows, held, not copied); the shell does so at
// start-up, as it hands the scene switcher the scene table. An id without a row gets a
// placeholder screen.
void mainMenuSeqSetScreenTable(const MenuScreenTableRow* rows, int32_t count);
