/*
 * Drives a menu screen through its states: start() sets up the guide bar and opens the input
 * state, where inputStep() turns a frame's input into one button or one cursor move. A press
 * requested on a layer comes first and holds back other input until its animation has ended and
 * onPressFinished() lets go. The bar is either the sequencer's, looked up at each use, or one the
 * screen creates for itself. Each update() runs preUpdate(), the state's step, the screen's own
 * bar and onAfterUpdate(), in that order.
 */
#include "menu/CommonMenuFMTask.h"

#include <cmath>
#include <cstring>

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "match/InGameScene.h"
#include "menu/ButtonGuide.h"
#include "menu/FlitmarkScenePlayerWithObserver.h"
#include "menu/LayoutHolder.h"
#include "menu/MenuSequencerLink.h"
#include "menu/PopupLayer.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/SceneId.h"

namespace {

constexpr int32_t kDelegateModeMenu = 3;
constexpr int32_t kMenuFlowMenus = 1;
constexpr const char* kMenuBackground = "common/menu_bg.narc";

ButtonGuide* sequencerGuide() { return menuSequencer ? menuSequencer->buttonGuide() : nullptr; }

// Player 0 holds a direction.
bool directionHeld() { return Input::inputPlayerStates[0].anyDirection != 0; }

} // namespace

CommonMenuFMTask::CommonMenuFMTask(TaskBase* parent) : MainMenuBaseTask(parent, nullptr)
{
    state = kStateFadeInThenEnter;
    for (float& depth : drawListDepth) depth = 0.0f;
    Nubi::Main::matchReturnSceneId = kMenuFlowMenus;
}

CommonMenuFMTask::~CommonMenuFMTask()
{
    // The bars keep a pointer to this screen's delegate: take it back before anything else
    // goes, whichever bar holds it.
    if (menuSequencer) {
        if (ButtonGuide* guide = sequencerGuide()) {
            guide->setDelegateMode(-1);
        }
    }
    if (buttonGuide) buttonGuide->detachDelegate(this);
    pressLayer.release();
}

void CommonMenuFMTask::preUpdate()
{
    // The flag stays set until update() ends, so if preUpdate() was already called this frame, the
    // call inside update() stops here. Without that, framesSinceMove would advance twice in one
    // frame.
    if (updatedThisFrame) {
        decidedThisFrame = 0;
        return;
    }
    if (framesSinceMove < kRepeatGapFrames) ++framesSinceMove;
    if (releaseWait && !directionHeld()) {
        onRepeatReleased(cursor);
        releaseWait = 0;
    }
    updatedThisFrame = 1;
    decidedThisFrame = 0;
}

void CommonMenuFMTask::update()
{
    preUpdate();
    switch (state) {
    case kStateEnter: start(); break;
    case kStateInput: inputStep(); break;
    default: OutgameTask::update(); break;
    }
    if (buttonGuide) buttonGuide->update();
    onAfterUpdate();
    updatedThisFrame = 0;
}

void CommonMenuFMTask::start()
{
    // The state is set before onEnter() runs, so a state chosen there is not overwritten.
    state = kStateInput;
    if (!noButtonGuide) {
        if (inSequencer) {
            showSequencerGuide();
        } else {
            // Background and bar are made only when absent, so starting again reuses them. If the
            // archive does not open, the screen runs without a background.
            if (!background) {
                const uint32_t handle = fileOpenArchive(kMenuBackground, 0, true);
                if (handle != kArchiveHandleNone) {
                    background = layoutHolderCreate(this, handle, 0);
                    fileCloseArchive(handle);
                }
            }
            if (!buttonGuide) {
                buttonGuide = ButtonGuide::create(this, hideControllerPanels);
                if (buttonGuide) buttonGuide->setGuide(static_cast<uint8_t>(guideCaption));
            }
        }
    }
    onEnter();
}

void CommonMenuFMTask::showSequencerGuide()
{
    if (noButtonGuide || !inSequencer) return;
    if (ButtonGuide* guide = sequencerGuide()) {
        guide->setGuide(static_cast<uint8_t>(guideCaption));
        guide->setWhiteBoxVisible(whiteBoxVisible);
        guide->setControllerPanelsHidden(hideControllerPanels);
    }
}

void CommonMenuFMTask::inputStep()
{
    // A pending layer press uses up the frame even when inputEnabled is off.
    if (onDelegateButton() || !inputEnabled) return;
    int32_t kind = -1;
    if (isDecidePressed()) {
        decidedThisFrame = 1;
        kind = kButtonKindDecide;
    } else if (input->isTriggered(0, kButtonBack)) {
        kind = kButtonKindBack;
    } else if (input->isTriggered(0, kButtonKey2)) {
        kind = kButtonKindKey2;
    } else if (input->isTriggered(0, kButtonKey3)) {
        kind = kButtonKindKey3;
    } else if (input->isTriggered(0, kButtonExtra4)) {
        kind = kButtonKindExtra4;
    } else if (input->isTriggered(0, kButtonExtra5)) {
        kind = kButtonKindExtra5;
    }
    if (kind >= 0) {
        // A refused button still ends the step, so the cursor does not move in that frame. When
        // several buttons are pressed at once, only the first in the order above counts.
        if (isButtonAvailable(kind)) onButton(kind, cursor);
        if (kind <= kButtonKindBack && repeatCooldown > 0) repeatCooldown = 0;
        return;
    }
    OutgameTask::update();
    filterCursorMove();
}

void CommonMenuFMTask::filterCursorMove()
{
    // A move that onCursorMoved() refuses is undone here.
    if (passCursorMoveFilter() && !onCursorMoved(cursor)) cursor = prevCursor;
}

bool CommonMenuFMTask::passCursorMoveFilter()
{
    if (!cursorMoved) return false;
    cursorMoved = 0;
    // Pointer hovering moves the cursor with no direction held: not on these screens.
    if (!directionHeld()) {
        cursor = prevCursor;
        return false;
    }
    if (movedByRepeat) {
        // A repeat passes only once the counter has reached the gap. It restarts at 0 after a
        // repeat and at -1 after a direct press, so with a gap of 5 the next repeat can pass 5
        // updates after a repeat but 6 after a direct press.
        if (framesSinceMove < kRepeatGapFrames) {
            cursor = prevCursor;
            return false;
        }
        // This makes preUpdate() call onRepeatReleased() once, when the direction is let go.
        releaseWait = 1;
        framesSinceMove = 0;
    } else {
        framesSinceMove = -1;
    }
    return true;
}

void CommonMenuFMTask::onPointerPress(int32_t, int32_t value, int32_t)
{
    if (sequencerGuide()) onPointerRelay(value);
}

bool CommonMenuFMTask::isPressAnimationDone()
{
    if (pressByHandle) {
        // A press by handle carries no name, so one left from an earlier request is wiped before
        // onPressFinished() receives it.
        pressLayerName[0] = 0;
        return !pressLayer || menuLayerPlayDone(*pressLayer);
    }
    if (!pressPlayer || !pressPlayer->scene()) return true;
    // A layer that has gone can never end its animation: it counts as finished.
    Flitmark::LayerHandle layer = pressPlayer->scene()->findLayer(pressLayerName);
    return !layer || menuLayerPlayDone(*layer);
}

bool CommonMenuFMTask::onDelegateButton()
{
    if (!pressPending) return false;
    if (!isPressAnimationDone()) return true;
    // A true answer keeps the press pending, and onPressFinished() is called again in the next
    // frame. The finishing frame also returns true, so ordinary input resumes one frame later.
    if (!onPressFinished(pressLayerName, pressValue)) {
        pressPlayer = nullptr;
        pressPending = 0;
    }
    return true;
}

void CommonMenuFMTask::requestLayerPress(FlitmarkScenePlayer* player, const char* layerName, uint8_t value)
{
    const size_t length = layerName ? std::strlen(layerName) : 0;
    // The copy is cut to leave room for the terminator, and a null name is stored as an empty one.
    const size_t copied = length < kPressNameSize - 1 ? length : kPressNameSize - 1;
    if (layerName) std::memcpy(pressLayerName, layerName, copied);
    pressLayerName[copied] = 0;
    pressByHandle = 0;
    // A name over the limit starts no press, although its cut form has already been stored.
    if (length > kPressNameMax) return;
    pressPlayer = player;
    pressValue = value;
    pressPending = 1;
}

void CommonMenuFMTask::requestLayerHandlePress(Flitmark::LayerHandle& layer, uint8_t value)
{
    pressLayer = layer;
    pressByHandle = 1;
    pressValue = value;
    pressPending = 1;
    // The caller's handle is emptied, so it must not be used after this call.
    layer.release();
}

void CommonMenuFMTask::requestBack()
{
    // Inside the sequencer the screen leaves at once and asks for the previous one; on its own it
    // fades out towards the Notice scene.
    if (inSequencer) {
        state = kStateLeave;
        if (menuSequencer) menuSequencer->requestScreen(MenuSequencerLink::kScreenBack);
        return;
    }
    nextScene = SceneId::Notice;
    state = kStateFadeOut;
}

void CommonMenuFMTask::attachButtonGuide()
{
    if (guideAttached) return;
    ButtonGuide* guide = sequencerGuide();
    if (!guide) return;
    // The flag is set only after a bar was found, so the call can be repeated until the sequencer
    // has one.
    guideAttached = 1;
    guide->delegate = this;
    guide->hasDelegate = 1;
    guide->setDelegateMode(kDelegateModeMenu);
}

FlitmarkScenePlayerWithObserver* CommonMenuFMTask::createScenePlayerWithObserver(CommonMenuFMTask* owner,
                                                                                 TaskBase* parent,
                                                                                 ResFlitmarkProject* resource,
                                                                                 const char* sceneName)
{
    return new FlitmarkScenePlayerWithObserver(parent, resource, sceneName,
                                               owner ? static_cast<FMCObserverProtocol*>(owner) : nullptr);
}
