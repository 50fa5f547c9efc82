/*
 * Shows a looping logo while something is awaited and closes itself after a fixed number of
 * updates. Opening resets the frame count and the result, the end of the opening animation starts
 * the loop and its sound, and closing stops the sound. The result stays at waiting unless the time
 * runs out. Cursor moves and buttons do nothing.
 */
#include "menu/WaitingLogoPopup.h"

#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/Flitmark/Layer.h"
#include "menu/PopupCursorTables.h"
#include "menu/PopupLayer.h"
#include "runtime/SoundSystemXAudio2.h"

WaitingLogoPopup::WaitingLogoPopup(int32_t unused, FlitmarkScenePlayer* player)
    : PopupController(player, &popupOneCellTable, unused, false)
{
    logoLayer = popupFindLayer(scenePlayer, "loading_logo");
    // Puts the logo in its "out" animation at frame 1, so that it has a defined pose before the
    // first opening.
    if (popupPlay(logoLayer, "out")) logoLayer->setFrame(1.0f);
    if (scenePlayer) {
        // The player is hidden (and so paused) by the base: the pose is applied all the same.
        scenePlayer->setVisible(true);
        scenePlayer->updateScene();
        scenePlayer->setVisible(false);
    }
    result = kResultWaiting;
    resultState = kResultSet;
}

WaitingLogoPopup::~WaitingLogoPopup()
{
    stopLoopSound();
    logoLayer.release();
    releaseLayout(this);
}

void WaitingLogoPopup::stopLoopSound()
{
    // -1 means no sound is held; resetting to it makes repeated calls harmless.
    if (loopSound != -1 && soundSystem) soundSystem->stopSe(loopSound);
    loopSound = -1;
}

void WaitingLogoPopup::playWindow(bool in)
{
    popupPlay(logoLayer, in ? "in" : "out");
    Flitmark::LayerHandle layer = logoLayer;
    startAnimation(layer, in ? kActionOpened : kActionClosed);
}

void WaitingLogoPopup::update()
{
    PopupController::update();
    // Counts updates, not time; the one that reaches kTimeoutFrames sets the result before
    // closing.
    if (++frames < kTimeoutFrames) return;
    frames = 0;
    result = kResultTimedOut;
    resultState = kResultSet;
    close();
}

void WaitingLogoPopup::onOpen()
{
    frames = 0;
    // Clears a timeout left by the previous opening.
    result = kResultWaiting;
    resultState = kResultSet;
}

void WaitingLogoPopup::onClose()
{
    frames = 0;
    stopLoopSound();
}

void WaitingLogoPopup::onOpened()
{
    popupPlay(logoLayer, "loop");
    // A second opening without a close in between must not leave the first loop running.
    stopLoopSound();
    // While attract sound is muted no sound starts, and -1 leaves nothing to stop later.
    loopSound = soundIsAttractMuted() ? -1 : soundPlaySe(kLoopSound);
}

bool WaitingLogoPopup::setCursor(int32_t) { return false; }
void WaitingLogoPopup::onButton(int32_t, int32_t) {}
