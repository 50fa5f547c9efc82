#pragma once

#include <cstdint>

#include "setup/RuleSelectScreen.h"

class FlitmarkScenePlayer;
class ResFlitmarkProject;

// Menu screen 2: the player of a paid single play chooses its rule family, classic or
// Blaze, on two panels, with a hint window per rule on the change button. A 20-second
// countdown takes the highlighted rule when it runs out. The choice writes a single arcade
// play of that rule, copies the card player's records of the rule into the local player's
// data and ends the menu sequence with 10 (classic) or 11 (Blaze), towards character
// select. There is no way back to the main menu.
class HitorideSelectTask : public RuleSelectScreen {
public:
    enum SubState : int32_t { kSubIdle = 0, kSubPressed = 1, kSubHint = 3, kSubLeaving = 4 };
    enum Item : int32_t { kItemClassic = 0, kItemBlaze = 1, kItemOnePlay = 2, kItemKachinuki = 3, kItemHint = 4,
                          kItems = 5 };

    static constexpr int32_t kCountdownSeconds = 20;
    static constexpr int32_t kCountdownAnchor = 8;  // "pos_br"
    static constexpr uint16_t kFadeInFrames = 16;

    HitorideSelectTask(TaskBase* parent, MessageManager* const* managers);
    ~HitorideSelectTask() override;

    void update() override;
    int32_t hitTestPointer(int16_t x, int16_t y) override;
    void onDecide(int32_t cursor) override;
    // Closes the hint window.
    void onBack(int32_t cursor) override;
    bool isDecidePressed() override;

    // Write the play of the remembered rule and end the sequence.
    void commitSelection();
    void updateTexts();

    int32_t hitorideSubState = kSubIdle;
    FlitmarkScenePlayer* stylePlayer = nullptr;    // owned
    uint8_t openingDone = 0;
    uint8_t stylePopupOpen = 0;

private:
    void enterHintState() override;
    void closeStylePopup();
    void playLeaveAnimation();
    void decidedStep();
    void choosingStep();
    // One text of the message or the hint window (dirty flag cleared when its window rests).
};
