/*
 * Drives one streak from spawn to fade: the constructor picks a random start time and drift speed,
 * and each step recomputes position, cell and alpha and hands them to the draw object, until alpha
 * reaches 0 and the task kills itself.
 */
#include "presentation/OjamaFallEffTask.h"

#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/OjamaFallEffDraw.h"
#include "runtime/MathUtil.h"
#include "runtime/Random.h"

namespace Nubi::P2P {

OjamaFallEffTask::OjamaFallEffTask(NubiField2P* view, ResTex* texture, float column, float row, float xOffset)
    : TaskBase(6, view)
{
    startX = (xOffset + column) * view->cellSize.x;
    startY = (row + 0.5f) * view->cellSize.y;
    timer = static_cast<float>(randNext(10)) / 10.0f;
    speedX = -static_cast<float>(randNext(10) + 30) * view->getExtraScale().x / 40.0f;
    if (xOffset > 0.0f) speedX = -speedX;
    drawObj = new OjamaFallEffDraw(this, view, texture);
    if (drawObj) {
        drawObj->x = startX;
        drawObj->y = startY;
        drawObj->setCell(static_cast<int>(timer / 2.0f));
    }
}

void OjamaFallEffTask::update() { step(Effect2P::speedFactor()); }

void OjamaFallEffTask::step(float s)
{
    timer += s;
    if (timer >= 12.0f) {
        if (timer > 16.0f) timer = 16.0f;
        alpha -= 0.25f * s;
        if (alpha <= 0.0f) {
            TaskBase::kill(this);
            return;
        }
    }
    // Kept apart from timer, which starts at a random value and is capped, so the drift is
    // measured from startX.
    elapsed += s;
    if (!drawObj) return;
    drawObj->x = startX + mathGeometricSum(elapsed, speedX, 0.9f);
    drawObj->y = startY;
    drawObj->alpha = alpha;
    // Each cell lasts two frames: timer 5 shows cell 2, and the capped 16 gives 8, which setCell
    // holds at 7.
    drawObj->setCell(static_cast<int>(timer / 2.0f));
}

} // namespace Nubi::P2P
