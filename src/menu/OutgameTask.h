#pragma once

#include <cstdint>

#include "menu/CommonInput.h"
#include "menu/CursorTable.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"

class FlitmarkScenePlayer;
class ResFlitmarkProject;

namespace Flitmark {
class Layer;
}

// The base of every task that runs a screen outside a match: a fade-in, an input state that
// moves a cursor over a cursor table and reports decide, back and the extra buttons, a
// fade-out and a scene change that keeps the scene history. Subclasses run these states
// unchanged or call update from their own.
class OutgameTask : public TaskBase {
public:
    // The states of the machine; the numbers are the ones subclasses set and test.
    enum State : int32_t {
        kStateLeave = 0,
        kStateFadeInThenEnter = 2,
        kStateFadeInThenInput = 3,
        kStateEnter = 4,
        kStateInput = 7,
        kStateDecided = 8,
        kStateFadeOut = 11,
        kStateFadeToBlack = 13,
        kStateFadeToWhite = 14,
    };

    // Hit codes of hitTestPointer.
    enum HitCode : int32_t { kHitNone = 0, kHitDecide = 1, kHitBack = 2, kHitChange = 3 };

    // Input button bits the menus use (player 0's record).
    static constexpr uint32_t kButtonDecide = 0x1;
    static constexpr uint32_t kButtonBack = 0x2;
    static constexpr uint32_t kButtonDecide2 = 0x8;
    static constexpr uint32_t kButtonRight = 0x10;
    static constexpr uint32_t kButtonLeft = 0x20;
    static constexpr uint32_t kButtonUp = 0x40;
    static constexpr uint32_t kButtonDown = 0x80;
    static constexpr uint32_t kButtonExtra5 = 0x100;
    static constexpr uint32_t kButtonExtra4 = 0x200;
    static constexpr uint32_t kButtonKey2 = 0x400;
    static constexpr uint32_t kButtonKey3 = 0x800;  // the change button
    static constexpr uint32_t kButtonPointer = 0x2000;
    static constexpr uint32_t kDefaultDecideMask = kButtonDecide | kButtonDecide2;

    static constexpr int kAnimationNames = 15;

    // Names of the standard animations, in this order: "in", "out", "in_on", "in_off", "on",
    // "off", "loop_on", "loop_off", "press", "out_on", "out_off", "next_on", "next_off",
    // "back_in_on", "back_in_off".
    enum AnimationName : int { kAnimIn, kAnimOut, kAnimInOn, kAnimInOff, kAnimOn, kAnimOff, kAnimLoopOn,
                               kAnimLoopOff, kAnimPress, kAnimOutOn, kAnimOutOff, kAnimNextOn, kAnimNextOff,
                               kAnimBackInOn, kAnimBackInOff };

    // A task of update group 1 under the parent, in state 0, that returns to the scene it was
    // entered from; resets the draw layers' depth table.
    explicit OutgameTask(TaskBase* parent);
    // Frees what the base owns (see the fields), in order, then the task part.
    ~OutgameTask() override;

    // The state machine, once a frame.
    void update() override;
    // The hit code under a screen position: 0 none, 1 decide, 2 back, 3 change, any other
    // value decides with that code. The base hits nothing.
    virtual int32_t hitTestPointer(int16_t x, int16_t y);
    virtual void setCursorTable(const CursorTable* table);
    // Told of an accepted decide, with the cursor.
    virtual void onDecide(int32_t cursor);
    // Subclasses call it when they act on back or the change button.
    virtual void onBack(int32_t cursor);
    virtual bool isDecidePressed();
    virtual bool canLeave();
    virtual void setInput(CommonInput* view);
    // Whether an internet session of the network manager is up (past idle, internet, and
    // either not connected or one of the two session bits set).
    virtual bool isNetworkSessionActive();

    // Collect the layers of a scene of the project (null: its start scene).
    void bindScene(const char* sceneName);
    // Play a named animation on a named layer of the scene player, storing `lock` as the
    // input lock; false without a player, a layer or such an animation.
    bool playLayerAnimation(uint8_t lock, const char* layerName, const char* animationName);
    // Whether a point (centred layout coordinates) lies on a cast of the layer, looked up by
    // name in the hit player (else the scene player).
    bool hitTestLayerCasts(const Flitmark::Layer* layer, const float point[2]);
    // The same walk in a given player, with the cell-size test.
    bool hitTestLayer(FlitmarkScenePlayer* player, const Flitmark::Layer* layer, const float point[2]);
    // Index of the named layer under a screen position, the later name winning; -1 if none.
    int32_t hitTestLayerNames(int32_t x, int32_t y, FlitmarkScenePlayer* player, const char* const* names,
                              int32_t count);
    // The pointer's press-and-release test: true on a release over the nonzero code it was
    // pressed on, without having left it in between.
    bool pointerDecide(int32_t* code);

    int32_t state = kStateLeave;
    int32_t subState = 0;
    int32_t nextScene;
    int32_t backScene = SceneId::None;
    int32_t cursor = 0;
    int32_t prevCursor = 0;
    int32_t pointerPressCode = 0;
    int32_t pointerCode = 0;
    ResFlitmarkProject* project = nullptr;         // owned
    FlitmarkScenePlayer* scenePlayer = nullptr;    // owned
    ResFlitmarkProject* project2 = nullptr;        // not owned
    FlitmarkScenePlayer* hitScenePlayer = nullptr; // not owned
    uint8_t cursorMoved = 0;
    uint8_t lockValue = 0;
    uint8_t movedByRepeat = 0;
    uint32_t handleCount = 0;
    void** handles = nullptr;  // memAlloc block of subclasses, freed here
    void* workBuffer1 = nullptr;
    uint32_t decideMask = kDefaultDecideMask;
    int32_t archive = -1;
    const char** layerNames = nullptr;  // memAlloc block of subclasses, freed here
    uint32_t layerCount = 0;
    Flitmark::Layer** layers = nullptr;
    void* workBuffers[4] = {};
    const char* animationNames[kAnimationNames];
    const CursorTable* cursorTable = nullptr;
    CommonInput* input;
    uint8_t decided = 0;
    uint8_t backPressed = 0;
    uint8_t key2Pressed = 0;
    uint8_t key3Pressed = 0;
    uint8_t spare = 0;
    uint8_t decidedByButton = 0;
    bool holdsLoadingScreen = false;
    int32_t repeatStartCursor = 0;
    int8_t repeatCooldown = -1;
    uint8_t inputLock = 0;
    uint8_t stopStreamsOnExit = 0;
    CommonInput ownInput;
    float spareFloat = 0.0f;

protected:
    // The input state: pointer, decide, back, extra buttons and cursor moves.
    void updateInput();

private:
    void leave();
    void fadeIn(int32_t next);
    void navigate();
    void applyCooldown(int32_t cursorBefore);
    void decide();
    void freeLayers();
};
