#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/CursorTable.h"

class FlitmarkScenePlayer;
class MessageManager;

// The base of every popup window of the out-of-game screens. Not a task: an object owned
// and driven by its menu task (CommonPopupOwnerMenuTask), which opens one popup at a time,
// hands it the frame's input and reads its state and results. The popup draws its layout
// through one scene player; the window layer "window_popup_bg" plays "in" when the popup
// opens and "out" when it closes, and the popup waits for the animation it started
// (pendingLayer) before it reports the step done.
class PopupController {
public:
    static constexpr int kMaxResults = 5;

    // What to do when the awaited animation has ended.
    enum PendingAction : int32_t { kActionNone = 0, kActionOpened = 1, kActionClosed = 2, kActionFirstCustom = 3 };
    // Button kinds the owner passes to onButton.
    enum ButtonKind : int32_t { kButtonDecide = 0, kButtonBack = 1, kButtonExtra1 = 2, kButtonExtra2 = 3 };
    // What resultState says to the owner.
    enum ResultState : int32_t { kResultNone = 0, kResultSet = 1, kResultNotify = 2 };

    // One rectangle of hitTestButton: left, top, width and height in centred coordinates
    // (x right of the screen centre, y up); the rest carries nothing the test reads.
    struct HitRect {
        float left, top, width, height;
        float spare[3];
    };

    // Stores the player and the cursor table; with `resetWindow` the window is put into its
    // closed pose ("out" at frame 1). The player is hidden last. The 32-bit argument is kept
    // for the callers' sake and read by nobody.
    PopupController(FlitmarkScenePlayer* player, const CursorTable* table, int32_t unused, bool resetWindow);
    virtual ~PopupController();
    PopupController(const PopupController&) = delete;
    PopupController& operator=(const PopupController&) = delete;

    // Play "in" or "out" on the window layer and wait for it (action 1 or 2).
    virtual void playWindow(bool in);
    // Copy the offered results (at most kMaxResults) and their count.
    virtual void getResults(int32_t* values, uint32_t* count);
    // The pending-animation step; subclasses call it first.
    virtual void update();
    virtual bool isAnimating();
    virtual bool isAvailable();
    // Told when the popup starts opening / closing.
    virtual void onOpen();
    virtual void onClose();
    // Told when the opening / closing animation has ended. The owner calls onClosed a second
    // time when it lets the popup go, so every version must be harmless twice.
    virtual void onOpened();
    virtual void onClosed();
    // Told when an animation awaited with an action of 3 or more has ended.
    virtual void onAnimationEnd(int32_t action);
    // Whether the owner's cursor move is accepted.
    virtual bool setCursor(int32_t cursor);
    // A button of the frame (kinds above); the base closes the popup whatever the kind.
    virtual void onButton(int32_t kind, int32_t cursor);
    virtual bool keepsCursorOnClose();
    // Run by an owner while the popup is closed (the base does nothing).
    virtual void idleUpdate();
    // A pointer press reported by the owner: the player pressed and the layer's name (may be
    // null).
    virtual void onPointerPress(FlitmarkScenePlayer* player, const char* layerName);
    virtual int32_t getDefaultCursor();
    // The owner's own event, forwarded while the popup is open.
    virtual void onOwnerEvent(int32_t a, int32_t b, int32_t c);
    // The owner's scene player is about to draw.
    virtual void onSceneDraw(FlitmarkScenePlayer* player);
    // Subclasses bind their layers and casts here.
    virtual void buildLayout();
    // Called first by hitTestButton with the pointer position.
    virtual void prepareHitRects(int32_t x, int32_t y);
    // Put the popup's text into the text cast (the base: a placeholder).
    virtual void drawText(MessageManager* text, Flitmark::CastHandle& cast);
    virtual void refreshText();
    virtual void loadTextFont(MessageManager* text, Flitmark::CastHandle& cast);

    // Wait for the animation already started on `layer`, then run `action`; the caller's
    // handle is released.
    void startAnimation(Flitmark::LayerHandle& layer, int32_t action);
    // Show the player and start opening; nothing when already open.
    void open();
    // Start closing when open: the window plays "out" and onClose runs.
    void close();
    // Index of the button rectangle under a screen position (the first wins), -1 if none.
    int32_t hitTestButton(int32_t x, int32_t y);

    int32_t results[kMaxResults] = {};
    int32_t resultCount = 0;
    int32_t inputSeen = 0;
    uint8_t needsUpdate = 1;
    int32_t result = 0;
    int32_t cursor = 0;
    const CursorTable* cursorTable = nullptr;
    FlitmarkScenePlayer* scenePlayer = nullptr;  // owned
    Flitmark::LayerHandle pendingLayer;
    int32_t pendingAction = kActionNone;
    int32_t resultState = kResultNone;
    uint8_t animating = 0;
    uint8_t isOpen = 0;
    uint8_t spareFlags[2] = {};
    const HitRect* hitRects = nullptr;
    int32_t hitRectCount = 0;
    uint8_t textOffsetMeasured = 0;
    float textOffset[2] = {};
    int32_t chainPopup = -1;
    uint8_t chainRequested = 0;
    uint8_t subclassFlags[2] = {};
    uint8_t decidedByDecide = 0;
};
