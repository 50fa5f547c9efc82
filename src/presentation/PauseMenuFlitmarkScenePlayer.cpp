/*
 * Drives the pause menu's layers for the menu's item tasks, which start animations by index and
 * poll for their end before moving to their next state. Each updateScene advances the base scene,
 * copies the 2D anchors' positions onto the position casts, then steps the countdown. Hit
 * rectangles are not part of that update: the header task computes them once the index layer's
 * opening animation has ended, so itemCount, anchors and labelSize must be filled by then. Absent
 * layers and casts are skipped throughout.
 */
#include "presentation/PauseMenuFlitmarkScenePlayer.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"

namespace Nubi {

namespace {

// Visibility applies to whatever cast has the name, but the crop index only to an image cast.
void setPattern(const Flitmark::LayerHandle& layer, const char* castName, int pattern, bool shown)
{
    if (!layer) return;
    Flitmark::CastHandle cast = flitFindCast(layer, castName);
    if (!cast) return;
    cast.get()->setHidden(shown ? 0 : 1);
    if (Flitmark::ImageCast* image = Flitmark::asImageCast(cast.get())) image->setCropIndex(pattern);
}

} // namespace

PauseMenuFlitmarkScenePlayer::PauseMenuFlitmarkScenePlayer(TaskBase* owner, ResFlitmarkProject* resource,
                                                           const char* sceneName)
    : FlitmarkScenePlayer(owner, resource, sceneName)
{
}

PauseMenuFlitmarkScenePlayer::~PauseMenuFlitmarkScenePlayer() = default;

const Flitmark::LayerHandle* PauseMenuFlitmarkScenePlayer::layerAt(int index) const
{
    if (index == -1) return &indexLayer;
    // Callers index animationMissing_ with index + 1, so this range check also guards that array.
    if (index < 0 || index >= kMaxPanels) return nullptr;
    return &panels[index];
}

void PauseMenuFlitmarkScenePlayer::playLayerAnimation(int index, const char* name)
{
    const Flitmark::LayerHandle* layer = layerAt(index);
    if (!layer || !*layer) return;
    // Without the animation the layer keeps what it played before, often a loop that never
    // ends: what waits for this one must not wait on that.
    animationMissing_[index + 1] = layer->get()->playAnimationByName(name) ? 0 : 1;
}

void PauseMenuFlitmarkScenePlayer::showBalloon()
{
    balloonShown = 1;
    Flitmark::LayerHandle balloon = findLayer("pause_baloon");
    if (!balloon) return;
    balloon.get()->setHidden(false);
    balloon.get()->playAnimationByName("loop");
}

void PauseMenuFlitmarkScenePlayer::hideBalloon()
{
    // The flag makes repeated calls harmless: "out" is not restarted each time.
    if (!balloonShown) return;
    balloonShown = 0;
    if (Flitmark::LayerHandle balloon = findLayer("pause_baloon")) balloon.get()->playAnimationByName("out");
}

bool PauseMenuFlitmarkScenePlayer::isLayerAnimationEnded(int index) const
{
    const Flitmark::LayerHandle* layer = layerAt(index);
    if (!layer || !*layer || animationMissing_[index + 1]) return true;
    return layer->get()->ended();
}

void PauseMenuFlitmarkScenePlayer::updateScene()
{
    FlitmarkScenePlayer::updateScene();
    for (int i = 0; i < itemCount && i < kMaxPanels; ++i) {
        // The is3D test must come before the cast to Cast2D below.
        if (!anchors[i] || !positions[i] || anchors[i].get()->is3D) continue;
        const Flitmark::Vec2 at = static_cast<Flitmark::Cast2D*>(anchors[i].get())->getWorldPosition();
        const float position[2] = {at.x, at.y};
        flitSetCastTransform(positions[i], position, nullptr);
    }
    stepCountdown();
}

void PauseMenuFlitmarkScenePlayer::stepCountdown()
{
    if (!countdownRunning) return;
    // A second passes on the 61st call: startCountdown(10) shows 9 after 61 calls and times out
    // after 610.
    if (++countdownFrames < kFramesPerSecond) return;
    countdownFrames = 0;
    if (secondsLeft > 0) --secondsLeft;
    showSeconds(secondsLeft);
    if (secondsLeft <= 0) {
        countdownRunning = 0;
        countdownTimedOut = 1;
    }
}

void PauseMenuFlitmarkScenePlayer::startCountdown(int seconds)
{
    secondsLeft = seconds < 0 ? 0 : seconds;
    countdownFrames = 0;
    // Starting at zero or less shows 0 but neither runs nor raises the timed-out flag.
    countdownRunning = secondsLeft > 0 ? 1 : 0;
    countdownTimedOut = 0;
    showSeconds(secondsLeft);
}

void PauseMenuFlitmarkScenePlayer::stopCountdown(int seconds)
{
    countdownRunning = 0;
    secondsLeft = seconds < 0 ? 0 : seconds;
    showSeconds(secondsLeft);
}

void PauseMenuFlitmarkScenePlayer::showSeconds(int seconds)
{
    const Flitmark::LayerHandle time = findLayer("time");
    if (!time) return;
    // Two digits are all there is: 120 shows as 99, and 7 hides the tens digit instead of showing
    // 07.
    const int s = seconds < 0 ? 0 : (seconds > 99 ? 99 : seconds);
    setPattern(time, "time_number0", s / 10, s / 10 != 0);
    setPattern(time, "time_number1", s % 10, true);
}

void PauseMenuFlitmarkScenePlayer::computeHitRectangles()
{
    // The layout stands in screen pixels (y down): an item's rectangle is its label's size
    // around its anchor.
    for (int i = 0; i < itemCount && i < kMaxPanels; ++i) {
        // An item without a 2D anchor still gets a rectangle, around this fixed point.
        float x = 960.0f, y = 540.0f;
        if (anchors[i] && !anchors[i].get()->is3D) {
            const Flitmark::Vec2 at = static_cast<Flitmark::Cast2D*>(anchors[i].get())->getWorldPosition();
            x = at.x;
            y = at.y;
        }
        // Stored as left, top, width, height: a 200 x 40 label anchored at (960, 540) gives 860,
        // 520, 200, 40.
        hit[i][0] = x - labelSize[i][0] / 2.0f;
        hit[i][1] = y - labelSize[i][1] / 2.0f;
        hit[i][2] = labelSize[i][0];
        hit[i][3] = labelSize[i][1];
    }
}

} // namespace Nubi
