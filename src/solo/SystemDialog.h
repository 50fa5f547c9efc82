#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/PopupPointerPress.h"

class FlitmarkScenePlayer;
class MessageManager;
class ResFlitmarkProject;

// The tournament's question window: one message of the tournament text table with one
// confirmation button (style 0, "menu/window01_popup.narc") or two choice buttons (style 1,
// "menu/window02_popup.narc"). The owner opens it with a message, sets the state to 1 and the
// mask of the players who may answer, waits while `busy` is set and reads the chosen button.

namespace SysDlg {

class SystemDialog : public TaskBase {
public:
    enum State : int32_t {
        kStateCreated = 0,
        kStateOpening = 1,  // written by the owner
        kStateOpenAnim = 2,
        kStateInput = 3,
        kStatePressed = 4,
        kStateClose = 5,
        kStateClosing = 6,
        kStateIdle = 7,
        kStateFadeOut = 8,
        kStateClosed = 9,
    };
    enum Kind : int32_t { kKindNone = 0, kKindOne = 1, kKindTwo = 2 };
    static constexpr int32_t kNoCursor = 3;
    static constexpr int32_t kSeDecide = 72;
    static constexpr int32_t kSeCancel = 73;
    static constexpr int32_t kSeCursor = 75;

    // A task of group 0 under its owner in a style (0 or 1; others read as 0), its window on
    // draw layer `windowLayer` and its message on `textLayer`.
    SystemDialog(TaskBase* owner, int32_t style, uint8_t windowLayer = 80, uint8_t textLayer = 20);
    // Empties the sound service's list of needed effect groups.
    ~SystemDialog() override;

    // Prepare a message: the style's kind, the buttons and the starting cursor. The owner
    // then sets the state to kStateOpening and the player mask (or calls `start`).
    void open(uint16_t message);
    void start(uint32_t mask)
    {
        playerMask = mask;
        state = kStateOpening;
    }
    // The visible button under a screen point (pixels from the top left), or -1.
    int32_t hitTestButtons(float x, float y) const;
    void update() override;

    int32_t state = kStateIdle;
    uint8_t busy = 0;
    int32_t kind = kKindNone;
    int32_t cursor = kNoCursor;
    uint16_t messageGroup = 0;
    uint16_t message = 0;
    ResFlitmarkProject* project = nullptr;
    FlitmarkScenePlayer* player = nullptr;
    int32_t style = 0;
    Flitmark::LayerHandle window;
    Flitmark::LayerHandle buttons[3];
    MessageManager* messageBox = nullptr;
    PopupPointerPress pointer;
    uint32_t playerMask = 1;

private:
    void placeButtons();
    void showCursor();
    void layoutMessage();
    void press(int button);
    bool buttonShown(int i) const;
};

} // namespace SysDlg
