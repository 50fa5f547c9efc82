#pragma once

// Menu screen 16, room making: the player sets the room options (key, latency filter) in a
// popup, edits the room's rules, player count and room tag on four panels while an info
// panel shows the room as it will be announced, and makes the room with OK: the screen
// writes createdRoomRecord, starts a club search for the room's family and waits for it
// under the waiting logo; a linked search goes on to the club wait (screen 18). A room with
// a key asks for it on the on-screen keyboard first. Back (confirmed) returns. The settings
// are kept for the next visit until the player leaves the club area.

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "lobby/RoomInfoBlock.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/InternetMyIconListener.h"

class InternetFlitmarkExt;
class InternetKeyboard;
class InternetMyIconTask;
class MessageManager;

class InternetRoomMakingTask : public CommonPopupOwnerMenuTask, public InternetMyIconListener {
public:
    enum State : int32_t {
        kEditing = 1,
        kConfirmed = 2,
        kKeyEntry = 3,
        kMaking = 4,
        kWaiting = 5,
        kClosingWait = 6,
        kResult = 7,
        kTimedOut = 8,
        kLeaving = 9,
    };
    enum Popup : int32_t {
        kPopupConfirm = 0,
        kPopupSpare = 1,
        kPopupWaiting = 2,
        kPopupTimeOutNotice = 3,
        kPopupLeave = 4,
        kPopupKeyNotice = 5,
        kPopupNoKey = 6,
        kPopupOptions = 7,
        kPopups = 8,
    };
    enum Press : uint8_t { kPressArrow = 0, kPressIn = 2, kPressOut = 3, kPressRuleStep = 4, kPressOk = 7 };
    enum Exit : int32_t { kExitBack = 1, kExitMade = 2 };
    enum Panel : int32_t { kPanelPlay = 0, kPanelPeople = 1, kPanelGame = 2, kPanelRoomTag = 3, kPanels = 4 };
    // Pointer hit areas of onListEvent.
    enum Hit : int32_t { kHitSelector = 0, kHitSelectorLeft = 1, kHitSelectorRight = 2, kHitOk = 3, kHitFirstButton = 4,
                         kHitFirstLeftArrow = 4, kHitFirstRightArrow = 11, kHitFirstRule = 18, kHitRuleEnd = 25 };
    enum Event : int32_t { kEventCursorOver = 1, kEventPointerOver = 2, kEventDecide = 3 };
    enum Direction : int32_t { kUp = 1, kDown = 2, kLeft = 3, kRight = 4 };

    static constexpr int kMaxButtons = 24;
    static constexpr int kInfoRows = 8;
    static constexpr int kKeyLength = 4;
    static constexpr int32_t kKeyEntryMode = 2;
    // The longest the screen waits for the matching object in states 4, 5 and 7.
    static constexpr int32_t kWaitBoundFrames = 3600;
    static constexpr int32_t kScreenClubWait = 18;

    InternetRoomMakingTask(TaskBase* parent, MessageManager* const* managers);
    ~InternetRoomMakingTask() override;

    void update() override;
    void onListEvent(int32_t hit, int32_t event) override;
    // Directions reach the screen as cursor moves 1 up, 2 down, 3 left, 4 right; it keeps
    // its own focus and answers false so the base's cursor stays on its one entry.
    bool onCursorMoved(int32_t direction) override;
    void onButton(int32_t kind, int32_t cursorIndex) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;
    void onPopupClosed(int32_t index, int32_t result) override;
    void onSceneDraw(FlitmarkScenePlayer* player) override;
    void onIconPartLoaded(int32_t slot, int32_t part, ResTex* texture) override;

    // The panels' editing.
    void buildPanel(int32_t p);
    void buildRulePage(int32_t page);
    void buildInfoPanel(int32_t family, bool initialise);
    void hideRulePanels();
    void refreshRuleNumbers();
    void showRuleValue(int32_t row, const Flitmark::LayerHandle& layer, int32_t displayKind, int32_t value);
    void setFocus(int32_t c, bool fromSelector);
    void showSettingArrow(int32_t c, bool show);
    void syncPanelCasts();
    bool changeRuleValue(bool up);
    void switchPanel(bool right);
    void markChoice(int32_t button, bool animate);

    // The screen as a whole.
    void loadSettings();
    void restorePanel(int32_t p);
    void saveSettings();
    void playScreenInOut(bool in);
    void showKeyAndStyleIcons(bool in);
    void showPeopleText();
    void showRoomTagText();
    void showIngameMode();
    void hideIconParts();
    // Write createdRoomRecord from the block, the player's icon and the decided key.
    void buildCreatedRecord();

    // The on-screen keyboard for the room key (null: none could be made).
    InternetKeyboard* keyboard = nullptr;  // a child task
    InternetFlitmarkExt* layerLists = nullptr;  // owned
    InternetMyIconTask* iconTask = nullptr;     // a child task
    RoomInfoBlock* block = nullptr;             // owned
    int32_t iconTextures[3] = {-1, -1, -1};     // background, character, frame
    // The screen's own state (State); the base's state runs the menu frame around it.
    int32_t makingState = kEditing;
    int32_t keyPhase = 0;
    Flitmark::LayerHandle buttons[kMaxButtons];
    Flitmark::CastHandle buttonPlaces[kMaxButtons];
    Flitmark::CastHandle buttonFollowers[kMaxButtons];
    int32_t buttonCount = 0;
    Flitmark::LayerHandle infoRows[kInfoRows];
    int32_t infoRowCount = 0;
    uint8_t animating = 0;
    Flitmark::CastHandle panelRef;
    int32_t panel = 0;
    int32_t cursors[kPanels] = {-1, -1, -1, -1};
    int32_t chosen[kPanels] = {};
    int32_t exitKind = kExitMade;
    uint8_t optionsCancelled = 0;
    uint8_t okPressed = 0;
    uint8_t roomMade = 0;
    uint8_t pointerWrap = 0;
    // The button delegate's pointer marks: the first set on a pointer move, the second
    // stops an arrow press from wrapping a rule value.
    uint8_t pointerMarks[2] = {};
    // The key the keyboard decided, kept only until the record is written.
    char16_t typedKey[8] = {};
    uint8_t keyDecided = 0;
    // The club search of state 4 has been seen running.
    uint8_t searchBegun = 0;
    int32_t waitFrames = 0;

private:
    Flitmark::LayerHandle layer(const char* name) const;
    Flitmark::LayerHandle ruleButtonLayer(int32_t page, int32_t i) const;
    Flitmark::LayerHandle choiceLayer(int32_t p, int32_t i) const;
    void hideButtons();
    void addButton(const Flitmark::LayerHandle& button, const Flitmark::CastHandle& place, const char* follower);
    void placeOn(const Flitmark::CastHandle& follower, const Flitmark::CastHandle& place);
    int32_t pageRow() const;
    void resumeEditing();
    // Counts a frame of a wait on the matching object; true once the wait has lasted too long.
    bool waitTooLong();
    void stepKeyEntry();
    void leave();
};
