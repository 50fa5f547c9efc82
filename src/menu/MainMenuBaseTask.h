#pragma once

#include "graphic/ResTex.h"
#include "menu/CommonMenuTask.h"

class ButtonGuide;
class LayoutHolder;
class MessageManager;

// The base of every screen of the menu sequencer: the sequencer's two text managers, a
// pointer hit map, and, when the screen runs as a scene of its own, its own button-guide
// bar and menu background. Screens start in state 4.
class MainMenuBaseTask : public CommonMenuTask {
public:
    // `managers` (may be null): the sequencer's message window and hint text managers.
    MainMenuBaseTask(TaskBase* parent, MessageManager* const* managers);
    // Deletes the own bar and background and lets go of the hit map's data.
    ~MainMenuBaseTask() override;

    bool canLeave() override { return state == kStateLeave; }

    // The item under a screen position by the hit map (value v is item v - 1, 0 none): only an
    // item of the cursor table, else -1.
    int32_t hitMapCursor(float x, float y) const;

    MessageManager* messageWindow = nullptr;
    MessageManager* hintMessage = nullptr;
    HitMap hitMap;
    ButtonGuide* buttonGuide = nullptr;  // owned, only outside the sequencer
    LayoutHolder* background = nullptr;  // owned, only outside the sequencer
    uint8_t whiteBoxVisible = 0;
    int32_t guideCaption = 0;
};
