/*
 * Draws the ribbon behind a trail's head from the points that TailEffectTask moves. The task's
 * step() must have run first, because activeCount, which it fills, decides both whether anything
 * is drawn and how far the walk goes. Each point used becomes a pair of vertices across the
 * direction of flight, and successive pairs form the strip.
 */
#include "presentation/TailEffectDraw.h"

#include "graphic/Graphic.h"
#include "presentation/Effect2P.h"
#include "presentation/PresentGfx.h"
#include "presentation/TailEffectTask.h"
#include "runtime/MathUtil.h"
#include "runtime/SineTable.h"

#include <cmath>

namespace Nubi::P2P {

TailEffectDraw::TailEffectDraw(TailEffectTask* owner, int colourChannel, float ribbonScale, int kind, uint8_t view,
                               uint8_t drawLayer)
    : DrawList::Obj(owner, view), tail(owner), channel(colourChannel), scale(ribbonScale), trailKind(kind)
{
    layer = drawLayer;
}

void TailEffectDraw::draw()
{
    Graphic_if* g = presentGfx();
    const int n = tail->activeCount;
    // Leaving on a count of 0 also protects the division by n below.
    if (!g || n <= 0) return;
    ResTex* texture = effect2P ? effect2P->getEffectTexture(trailKind == 2 ? 7 : 6) : nullptr;
    if (!texture) return;
    const uint16_t color = TailEffectTask::channelColor(channel);
    g->setTexture(texture);
    g->setBlendEnable(true);
    g->setBlendMode(2);
    g->setAlpha(1.0f);
    // Unpacks 5 bits per component, red lowest, to 0..1: a component of 16 becomes about 0.52.
    g->setColor(static_cast<float>(color & 31u) / 31.0f, static_cast<float>((color >> 5) & 31u) / 31.0f,
                static_cast<float>((color >> 10) & 31u) / 31.0f);
    // Half the ribbon's width; the full 256 * scale matches the scaled head sprite.
    const float h = 128.0f * scale;
    // Texture u grows by 255 over n segments: with 10 points it runs from 256 in steps of 25.5 up
    // to 511.
    const float uStep = 255.0f / static_cast<float>(n);
    float u = 256.0f;
    g->begin(0);
    TailEffectTask::Point* previous = &tail->points[0];
    uint16_t angle = previous->angle;
    // Offsets the point by h to both sides along the normal (-sin, cos) of the angle, and negates
    // y for the graphics call.
    auto emit = [&](const TailEffectTask::Point& p, uint16_t a) {
        float s = 0.0f, c = 1.0f;
        sineTable256SinCos16(a, &s, &c);
        g->texCoord(u, 0.0f);
        g->vertex(p.x - s * h, -(p.y + c * h), p.z);
        g->texCoord(u, 256.0f);
        g->vertex(p.x + s * h, -(p.y - c * h), p.z);
    };
    bool first = true;
    // The ribbon walks as many entries after the head as there are active points, skipping
    // the inactive ones: once the leading points have arrived it keeps only the active
    // points among those first entries, so it thins out ahead of its last points.
    for (int i = 1; i <= n && i < TailEffectTask::kPoints; ++i) {
        TailEffectTask::Point& p = tail->points[i];
        if (!p.active) continue;
        // Two points at the same place give no direction, so the last angle is kept.
        if (std::fabs(previous->x - p.x) > 1.19e-7f || std::fabs(previous->y - p.y) > 1.19e-7f)
            angle = static_cast<uint16_t>(mathAtan2Angle65536(previous->y - p.y, previous->x - p.x));
        p.angle = angle;
        // The head has no segment before it, so its pair waits for the first active point and
        // takes that segment's angle.
        if (first) {
            emit(*previous, angle);
            first = false;
        }
        u += uStep;
        emit(p, angle);
        previous = &p;
    }
    g->end();
    g->setColor(1.0f, 1.0f, 1.0f);
}

} // namespace Nubi::P2P
