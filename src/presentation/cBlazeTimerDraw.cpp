/*
 * Carries the Blaze time readout between its home and the field in one timed flight, and draws it
 * as a number. moveTimer() works out the speeds and steps in advance, step() adds them up and
 * snaps to the target at the end, and draw() uses whatever position, hop and scale result. inField
 * flips on landing, so during a flight it still names the side the timer left.
 */
#include "presentation/cBlazeTimerDraw.h"

#include "graphic/Graphic.h"
#include "match/Player.h"
#include "presentation/FieldNubi2P.h"
#include "presentation/cNubi2P.h"
#include "presentation/PieceCells.h"
#include "presentation/PresentGfx.h"
#include "rules/BlazeGauge.h"

#include <algorithm>
#include <cmath>

namespace Nubi::P2P {

namespace {

// The velocity and acceleration that carry a distance in `frames` and stop there.
void glide(float distance, float frames, float* velocity, float* acceleration)
{
    // The speed falls evenly to zero, so it starts at twice the average: a distance of 60 in 30
    // frames begins at 4 a frame and loses 4/30 each frame.
    if (distance == 0.0f) {
        *velocity = 0.0f;
        *acceleration = 0.0f;
        return;
    }
    *velocity = 2.0f * distance / frames;
    *acceleration = -*velocity / frames;
}

const SpriteCell* sceneDigitCells() { return nubi2PScene ? nubi2PScene->getDigitCells() : digitCells2P(); }

} // namespace

cBlazeTimerDraw::cBlazeTimerDraw(TaskBase* owner, NubiField2P* view) : DrawList::Obj(owner, view->getScreenSide()), field(view)
{
    layer = static_cast<uint8_t>(kHomeLayer);
    // Relative to the field's origin, which draw() adds back.
    home = {view->nextPosition.x - view->origin.x, view->nextPosition.y - view->origin.y};
    target = home;
    position = home;
}

void cBlazeTimerDraw::moveTimer(float frames)
{
    const float x = frames <= 0.0f ? 1.0f : frames;
    if (inField) {
        // Homeward the timer keeps the field layer until step() lands it.
        layerValue = kFieldLayer;
        target = home;
        targetScale = {1.0f, 1.0f};
        layerStep = 0.0f;
    } else {
        const SpriteCell* digits = sceneDigitCells();
        // Cells of 64 by 60 give scale 1. One scaled digit width is half the pair, hence the
        // amount taken off to centre it.
        const float kx = field->cellSize.x / 64.0f;
        targetScale = {kx, field->cellSize.y / 60.0f};
        // Two digits centred at the top of the field's play columns.
        target = {field->scale.x * field->size.x * 0.5f - kx * digits[0].width +
                      field->cellSize.x * field->columnStart * field->scale.x,
                  0.0f};
        layerValue = kHomeLayer;
        // Meant for half the flight: 20 frames give -10 / 10 = -1 layer a frame.
        layerStep = (kFieldLayer - kHomeLayer) / (x / 2.0f);
    }
    glide(target.x - position.x, x, &velocity.x, &acceleration.x);
    glide(target.y - position.y, x, &velocity.y, &acceleration.y);
    // A parabola that peaks at -kHopHeight halfway and returns to 0: over 24 frames it starts at
    // -4 a frame and gains 1/3 each frame.
    hopVelocity = -4.0f * kHopHeight / x;
    hopAcceleration = 8.0f * kHopHeight / (x * x);
    scaleStep = {(targetScale.x - scale.x) / x, (targetScale.y - scale.y) / x};
    moving = 1;
    timeLeft = x;
}

void cBlazeTimerDraw::step(float dt)
{
    if (moving) {
        timeLeft -= dt;
        // Adding up frame by frame only comes near the target, so landing sets the exact end
        // values.
        if (timeLeft <= 0.0f) {
            layerValue = inField ? kHomeLayer : kFieldLayer;
            position = target;
            scale = targetScale;
            inField = inField ? 0 : 1;
            hop = 0.0f;
            moving = 0;
        } else {
            scale.x += scaleStep.x * dt;
            scale.y += scaleStep.y * dt;
            velocity.x += acceleration.x * dt;
            velocity.y += acceleration.y * dt;
            position.x += velocity.x * dt;
            position.y += velocity.y * dt;
            hopVelocity += hopAcceleration * dt;
            hop += hopVelocity * dt;
            layerValue += std::trunc(dt * layerStep);
            // Into the field the layer falls to 78 at most; home it rises to 88 at most.
            layerValue = inField ? std::min(layerValue, kHomeLayer) : std::max(layerValue, kFieldLayer);
        }
    }
    // Done outside a flight as well, since the draw list's layer is taken from layerValue only
    // here.
    layer = static_cast<uint8_t>(std::trunc(layerValue));
}

void cBlazeTimerDraw::resetHome()
{
    position = home;
    hop = 0.0f;
}

void cBlazeTimerDraw::draw()
{
    Graphic_if* g = presentGfx();
    Player::NubiPlayerBase* player = field->getMatchPlayer();
    if (!g || !player || !player->isBlazeEnabled() || player->fieldClockKind() == 2) return;
    const BlazeGauge* gauge = player->getBlazeGauge();
    const uint32_t time = gauge ? gauge->time : 0;
    const bool odd = (field->getPosition() & 1) != 0;
    g->setBlendMode(1);
    g->setAlpha(1.0f);
    g->setColor(1.0f, 1.0f, 1.0f);
    g->pushMatrix();
    g->setTexture(nubi2PScene ? nubi2PScene->getDigitTexture() : nullptr);
    // The hop is negative in mid-flight and shifts both axes: towards larger x on even display
    // positions, smaller x on odd ones.
    g->translate(field->origin.x + position.x + (odd ? hop : -hop), -(field->origin.y + position.y + hop), 0.0f);
    g->scale(scale.x, scale.y, 1.0f);
    field->drawNumber(0.0f, 0.0f, 0.0f, FieldNubi2P::blazeSeconds(time), 10, 0, true, sceneDigitCells());
    g->popMatrix(1);
}

} // namespace Nubi::P2P
