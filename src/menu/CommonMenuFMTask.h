#pragma once

#include "graphic/Flitmark/Handle.h"
#include "menu/CommonButtonDelegateProtocol.h"
#include "menu/FMCObserverProtocol.h"
#include "menu/MainMenuBaseTask.h"

class FlitmarkScenePlayer;
class FlitmarkScenePlayerWithObserver;
class ResFlitmarkProject;

// The base of the menu screens built on UI scenes: the frame's input becomes button events
// (decide, back and four more), cursor moves are filtered (horizontal auto-repeat at most
// every 8 frames), a pressed layer's animation plays out before its result is delivered,
// and the screen's delegate is handed to the sequencer's button-guide bar.
class CommonMenuFMTask : public MainMenuBaseTask, public FMCObserverProtocol, public CommonButtonDelegateProtocol {
public:
    // Button kinds of onButton.
    enum ButtonKind : int32_t { kButtonKindDecide = 0, kButtonKindBack = 1, kButtonKindKey2 = 2,
                                kButtonKindKey3 = 3, kButtonKindExtra4 = 4, kButtonKindExtra5 = 5 };

    static constexpr int kPressNameSize = 30;
    static constexpr int kPressNameMax = 28;  // longer names queue nothing
    static constexpr int8_t kRepeatGapFrames = 8;

    // State 2 (fade in, then start), depth table all 0.0; the play returns to the menus.
    explicit CommonMenuFMTask(TaskBase* parent);
    // Detaches the delegate from every bar that holds it and lets go of the pressed layer.
    ~CommonMenuFMTask() override;

    void update() override;

    // FMCObserverProtocol
    void onSceneDraw(FlitmarkScenePlayer*) override {}
    // CommonButtonDelegateProtocol: welcome only while no press waits and presses are on.
    bool canAcceptButton() override { return !pressPending && delegateEnabled; }

    virtual void onPointerPress(int32_t a, int32_t value, int32_t b);
    virtual void onAfterUpdate() {}
    virtual int32_t getCursor() { return cursor; }
    virtual void onPointerRelay(int32_t) {}
    // A list event of a visible row (1 and 2 cursor over, 3 decide); list screens use it.
    virtual void onListEvent(int32_t, int32_t) {}
    virtual void onOwnerEvent(int32_t, int32_t, int32_t) {}
    // Delivers a finished press; true while a press swallows the frame's input.
    virtual bool onDelegateButton();
    // Whether a cursor move is accepted.
    virtual bool onCursorMoved(int32_t) { return true; }
    virtual void onButton(int32_t, int32_t) {}
    virtual void onRepeatReleased(int32_t) {}
    // Told when a press animation has ended; true keeps the press pending.
    virtual bool onPressFinished(const char*, uint8_t) { return false; }
    // Once, when the screen leaves state 4.
    virtual void onEnter() {}
    virtual bool isPressAnimationDone();

    // Queue a press of a layer by name in a player's scene (names of at most 28 characters).
    void requestLayerPress(FlitmarkScenePlayer* player, const char* layerName, uint8_t value);
    // Queue a press of a layer by handle; the caller's handle is released.
    void requestLayerHandlePress(Flitmark::LayerHandle& layer, uint8_t value);
    // Back: the sequencer's previous screen, or, on its own, a fade to black and scene 1.
    void requestBack();
    // Hand the delegate to the sequencer's bar, once.
    void attachButtonGuide();
    // Inside the sequencer: its bar shows this screen's caption, white box and controller
    // panels (when the screen starts, and already as the sequencer makes it).
    void showSequencerGuide();
    // A scene player of the project's named scene that tells `owner` before it draws.
    static FlitmarkScenePlayerWithObserver* createScenePlayerWithObserver(CommonMenuFMTask* owner, TaskBase* parent,
                                                                          ResFlitmarkProject* resource,
                                                                          const char* sceneName);

    uint8_t pressPending = 0;
    uint8_t pressValue = 0;
    char pressLayerName[kPressNameSize] = {};
    FlitmarkScenePlayer* pressPlayer = nullptr;
    Flitmark::LayerHandle pressLayer;
    uint8_t pressByHandle = 0;
    uint8_t noButtonGuide = 0;
    uint8_t hideControllerPanels = 1;
    uint8_t inputEnabled = 1;
    uint8_t releaseWait = 0;
    uint8_t delegateEnabled = 1;
    uint8_t guideAttached = 0;
    int8_t framesSinceMove = -1;
    uint8_t updatedThisFrame = 0;
    uint8_t decidedThisFrame = 0;

protected:
    // Once per update: the repeat gap counter and the release of a repeat run.
    void preUpdate();
    // Whether this frame's cursor move stands: only a held direction moves the cursor, and
    // a horizontal auto-repeat at most every kRepeatGapFrames; a move that does not stand
    // puts the cursor back. Clears cursorMoved.
    bool passCursorMoveFilter();

private:
    void start();
    void inputStep();
    void filterCursorMove();
};
