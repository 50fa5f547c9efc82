/*
 * Floats one sprite up from a cell of a field view, swinging it about a fixed centre line. The
 * constructor sizes the motion by the view's scale; step waits, moves, then lets the fragments'
 * fadeStep decide when the task dies.
 */
#include "presentation/HardOjamaEyeTask.h"

#include "graphic/Sprite.h"
#include "presentation/Effect2P.h"
#include "presentation/HardOjamaPartsTask.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceCellTable.h"
#include "presentation/PieceDraw.h"

namespace Nubi::P2P {

HardOjamaEyeTask::HardOjamaEyeTask(NubiField2P* view, float column, float row) : TaskBase(6, view)
{
    riseSpeed = -view->scale.y;
    swayAmplitude = view->cellSize.x * view->scale.x;
    sprite = view->makePieceSprite(this, column, row, kLayer);
    if (!sprite) return;
    if (const SpriteCell* cell = cellAt(view->getPieceCells(), kPieceCellCount, kEyeCell)) {
        sprite->u = cell->u;
        sprite->v = cell->v;
        sprite->width = cell->width;
        sprite->height = cell->height;
        sprite->updateQuad();
    }
    sprite->scale = {view->scale.x, view->scale.y};
    sprite->position.x += view->scale.x;
    sprite->position.y += 3.0f * view->scale.y;
    // Taken after the shift above, since step sets x afresh from this centre each time instead of
    // adding to it.
    baseX = sprite->position.x;
}

void HardOjamaEyeTask::update() { step(Effect2P::speedFactor()); }

void HardOjamaEyeTask::step(float s)
{
    if (state == 0) {
        time -= s;
        if (time > 0.0f) return;
        state = 1;
        time = 0.0f;
    }
    if (!sprite) {
        TaskBase::kill(this);
        return;
    }
    sprite->position.y += riseSpeed * s;
    float sine, cosine;
    sinCos4096(swayPhase, &sine, &cosine);
    sprite->position.x = baseX + 0.5f * swayAmplitude * sine;
    // The cast wraps the 16-bit angle: 65536 / 2048 gives one full swing in 32 frames at speed 1.
    swayPhase = static_cast<uint16_t>(swayPhase + static_cast<int>(2048.0f * s));
    time += s;
    if (time > 30.0f && !HardOjamaPartsTask::fadeStep(*sprite, s)) TaskBase::kill(this);
}

} // namespace Nubi::P2P
