/*
 * Animates the gauge segments and draws them from the state the animation leaves behind. step()
 * passes the segments to stepSegment(), which picks a frame number from the Blaze state, the level
 * and the twinkle timer, and gathers the newly lit ones in a bit mask. drawSegments() later turns
 * the frame number into a colour and a texture column. The Blaze cycle and the twinkle share
 * phase, so it is set anew when the Blaze state begins or ends.
 */
#include "presentation/cBlazeGaugeDraw.h"

#include "graphic/Graphic.h"
#include "match/Player.h"
#include "presentation/BlazeMode2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PresentGfx.h"

#include <algorithm>
#include <cmath>

namespace Nubi::P2P {

namespace {

// Indexed by Segment::frame: 0 is unlit, 3 lit, 1-2 and 4-5 their later twinkle stages, 6-12 the
// Blaze cycle.
constexpr cBlazeGaugeDraw::FrameLook kFrameLooks[cBlazeGaugeDraw::kFrames] = {
    {255, 255, 255, false}, {125, 170, 230, true}, {165, 200, 238, true}, {255, 234, 110, true},
    {226, 205, 48, true},   {244, 153, 17, true},  {170, 235, 70, true},  {70, 230, 100, true},
    {86, 169, 255, true},   {150, 67, 255, true},  {245, 56, 255, true},  {255, 63, 83, true},
    {255, 135, 130, true},
};

} // namespace

const cBlazeGaugeDraw::FrameLook& cBlazeGaugeDraw::frameLook(int frame)
{
    return kFrameLooks[std::clamp(frame, 0, kFrames - 1)];
}

cBlazeGaugeDraw::cBlazeGaugeDraw(TaskBase* owner, NubiField2P* view) : DrawList::Obj(owner, view->getScreenSide()), field(view)
{
    layer = BlazeMode2P::kGaugeLayer;
    // The twinkles of the segments follow each other 12 frames apart.
    for (int i = 0; i < kSegments; ++i) segments[i].twinkle = kTwinklePeriod - kTwinkleStagger * static_cast<float>(i);
}

bool cBlazeGaugeDraw::stepSegment(Segment& s, int index, float dt, bool blazeState, bool wasBlaze, int level,
                                  bool firstStep)
{
    bool charge = false;
    // Runs in the Blaze state too, where a due twinkle is dropped. Taking off the period instead
    // of zeroing keeps the segments' spacing.
    s.twinkle += dt;
    bool twinkleDue = false;
    if (s.twinkle >= kTwinklePeriod) {
        s.twinkle -= kTwinklePeriod;
        twinkleDue = true;
    }
    if (blazeState) {
        // Entering the Blaze state the segments start one cycle step apart.
        if (!wasBlaze) s.phase = std::fmod(static_cast<float>(42 - 7 * index), kCycleFrames);
        s.phase += dt;
        if (s.phase >= kCycleFrames) s.phase = 0.0f;
        // Each frame number lasts 7 of the 49 cycle frames. Entering with dt 1, segment 0 stands
        // at 43 and shows frame 12, segment 6 at 1 and shows frame 6.
        s.frame = static_cast<uint8_t>(std::clamp(static_cast<int>(s.phase / kCycleStep + 6.0f), 6, 12));
        // lit stays untouched here, so after the Blaze state a segment flashes only if the level
        // covers it and it was dark before.
        return false;
    }
    if (wasBlaze) s.phase = 0.0f;
    if (index < level) {
        // A segment that lights up flashes; the gauge's first frame only takes the level.
        if (!s.lit && !firstStep) charge = true;
        s.lit = 1;
        s.frame = 3;
    } else {
        s.lit = 0;
        s.frame = 0;
    }
    if (s.twinkleState == 1) {
        s.phase += dt;
        if (s.phase >= kTwinkleFrames) {
            s.phase = 0.0f;
            s.twinkleState = 0;
        }
        // Adds 0, 1 or 2 for six frames apiece: at phase 13 an unlit segment shows frame 2 and a
        // lit one frame 5.
        s.frame = static_cast<uint8_t>(s.frame + std::min(static_cast<int>(s.phase / 6.0f), 2));
    } else if (twinkleDue) {
        s.phase = 0.0f;
        s.twinkleState = 1;
    }
    return charge;
}

uint32_t cBlazeGaugeDraw::step(float dt, bool blazeState, int level)
{
    level = std::clamp(level, 0, BlazeMode2P::kMaxLevel);
    uint32_t charges = 0;
    for (int i = 0; i < kSegments; ++i)
        if (stepSegment(segments[i], i, dt, blazeState, wasBlazeState != 0, level, stepped == 0)) charges |= 1u << i;
    // Stored after the loop, because each segment compares against the previous step's state.
    wasBlazeState = blazeState ? 1 : 0;
    stepped = 1;
    return charges;
}

void cBlazeGaugeDraw::draw()
{
    Graphic_if* g = presentGfx();
    BlazeMode2P* mode = blazeMode2P();
    Player::NubiPlayerBase* player = field->getMatchPlayer();
    if (!g || !mode || !player || !player->isBlazeEnabled()) return;
    g->setBlendMode(1);
    g->setAlpha(1.0f);
    g->setColor(1.0f, 1.0f, 1.0f);
    g->setTexture(mode->getGaugeTexture());
    g->pushMatrix();
    drawSegments(*g, field->getPosition());
    g->popMatrix(1);
}

void cBlazeGaugeDraw::drawSegments(Graphic_if& g, int displayPosition) const
{
    const BlazeMode2P* mode = blazeMode2P();
    if (!mode) return;
    for (int i = 0; i < kSegments; ++i) {
        const Segment& s = segments[i];
        const BlazeSegmentRow& row = mode->getSegmentRow(i);
        const float step = mode->getSegmentWidth(i);
        const Vec2f at = mode->getSegmentPosition(displayPosition, i);
        const float x = at.x - row.anchorX, y = at.y - row.anchorY;
        const FrameLook& look = frameLook(s.frame);
        const float u = row.u + (s.frame != 0 ? step : 0.0f);
        g.setColor(look.r / 255.0f, look.g / 255.0f, look.b / 255.0f);
        // A glowing segment is drawn twice in its colour, the second time in blend mode 2, before
        // the white overlay from two columns along. Mode 1 must be back before the next segment.
        if (look.glow) {
            g.drawTexRect(x, y, 8.0f, u, row.v, row.width, row.height);
            g.setBlendMode(2);
        }
        g.drawTexRect(x, y, 9.0f, u, row.v, row.width, row.height);
        if (s.frame != 0) {
            g.setColor(1.0f, 1.0f, 1.0f);
            g.drawTexRect(x, y, 10.0f, row.u + 2.0f * step, row.v, row.width, row.height);
        }
        if (look.glow) g.setBlendMode(1);
    }
    g.setColor(1.0f, 1.0f, 1.0f);
}

} // namespace Nubi::P2P
