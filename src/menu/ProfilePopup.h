#pragma once

#include "menu/CommonPopup.h"
#include "menu/PopupController.h"
#include "menu/SystemTextControl.h"
#include "runtime/TaskBase.h"

class InternetFlitmarkExt;

// The players of the current online room or match (one to four) as buttons with their
// names. Deciding on a player asks the matching object to show the player's profile, or, in
// the kick variant, to remove the player from the room.
class ProfilePopup : public PopupController, public CommonPopup {
public:
    static constexpr int kButtons = 4;
    static constexpr int kNameUnits = 18;

    // A message code other than 0 selects the kick variant.
    ProfilePopup(TaskBase* owner, FlitmarkScenePlayer* player, int32_t unused, int32_t messageCode);
    ~ProfilePopup() override;

    void update() override;
    void onOpen() override;
    void onClose() override;
    void onOpened() override;
    void onAnimationEnd(int32_t action) override;
    bool setCursor(int32_t cursor) override;
    void onButton(int32_t kind, int32_t cursor) override;

    // Phase 0 "in", 1 "loop", 2 "out" on the locator layer of the player count and on the
    // buttons; the popup waits for the locator layer's "in" and "out".
    void playButtons(int32_t phase);
    // Move each shown button to its locator cast.
    void placeButtons();
    // Put each present player's name on its button, clear the others (only while shown).
    void refreshNames();

    // The owner sets it when the players changed; update refreshes the names then.
    uint8_t& namesRefreshRequested() { return subclassFlags[0]; }
    uint8_t& namesShown() { return subclassFlags[1]; }

    TaskBase* owner = nullptr;
    InternetFlitmarkExt* buttonCopies = nullptr;  // owned
    int32_t buttonCount = 2;
    int32_t selectedButton = 0;
    uint8_t relayoutPending = 0;
    int32_t kickMode = 0;
    float nameBoxOffset[2] = {};
    float nameBoxSize[2] = {};
    Flitmark::LayerHandle buttons[kButtons];
    SystemTextControl names[kButtons];
    char16_t nameTexts[kButtons][kNameUnits] = {};

private:
    TaskHandle ownerHandle_;
};
