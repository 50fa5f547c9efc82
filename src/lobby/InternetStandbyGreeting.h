#pragma once

// The greeting picker a standby room opens over itself: the fifteen built-in greetings on a
// grid of three rows of five, with the player's most recently used greetings remembered in
// the save data. It flies in, lets the player choose or back out, flies out, and only then
// leaves its answer in `result` (1 chosen, 2 backed out or closed) and `chosenGreeting`,
// which the owning room polls every frame before it kills the picker.

#include <cstdint>

#include "menu/CommonMenuFMTask.h"

class InternetFlitmarkExt;
class MemberStateMachine;

namespace Internet::Greeting {
class InternetGreetingData;
}

class InternetStandbyGreeting : public CommonMenuFMTask {
public:
    static constexpr int32_t kIcons = 15;
    static constexpr int32_t kColumns = 5;
    static constexpr int32_t kRows = 3;
    static constexpr int32_t kHistory = 15;
    static constexpr uint8_t kHistoryEmpty = 255;
    // The machine's states (3 is not used).
    enum PickerState : int32_t { kLoad = 0, kFlyIn = 1, kChoose = 2, kPress = 4, kFlyOut = 5, kDone = 6, kStates = 7 };
    enum Result : int32_t { kRunning = 0, kChosen = 1, kCancelled = 2 };

    InternetStandbyGreeting(TaskBase* parent, Internet::Greeting::InternetGreetingData* greetingList);
    ~InternetStandbyGreeting() override;

    void update() override;
    bool onCursorMoved(int32_t cursor) override;
    void onButton(int32_t kind, int32_t cursor) override;

    // The machine's current state.
    int32_t pickerState() const;

    Internet::Greeting::InternetGreetingData* greetingList = nullptr;  // the owner's, not read
    MemberStateMachine* machine = nullptr;
    InternetFlitmarkExt* layerExt = nullptr;
    uint8_t history[kHistory] = {};
    int32_t chosenGreeting = -1;
    int32_t result = kRunning;
    int32_t pendingResult = kRunning;
    bool closeRequest = false;

    // The most-recently-used update: `number` moves to the front; the entries before its
    // last place (or all but the last when it is absent) move one place back.
    static void pushHistory(uint8_t history[kHistory], uint8_t number);
    // The local player's saved history; bytes that name no greeting read as empty. All empty
    // without a local player.
    static void readHistory(uint8_t out[kHistory]);
    // Store the history in the local player's save data and commit it.
    static void storeHistory(const uint8_t history[kHistory]);

private:
    void enterLoad();
    void updateLoad();
    void enterFlyIn();
    void updateFlyIn();
    void enterChoose();
    void updateChoose();
    void enterPress();
    void updatePress();
    void enterFlyOut();
    void updateFlyOut();
    void enterDone();

    void setButtons(bool enabled);
    void highlight();
    void placeIcons();
    void cancel();
    Flitmark::LayerHandle icon(int32_t index) const;
    bool listPosDone() const;
};
