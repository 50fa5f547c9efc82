/*
 * Ties the Blaze rules to their display in a match scene. The scene supplies the archive for the
 * textures and the views and players that the hooks look up by number; a hook that finds one of
 * its objects missing does nothing. Gauges and timers are made by addField and reached through
 * handles afterwards. The field background is drawn in two steps: drawBlazeField gathers the state
 * of one field into a BlazeTunnel, and drawTunnel turns that into a fill and a ring mesh.
 */
#include "presentation/BlazeMode2P.h"

#include "graphic/Graphic.h"
#include "graphic/ResTex.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "presentation/BlazeGaugeAddEffTask.h"
#include "presentation/cBlazeGauge.h"
#include "presentation/BlazeTimeAddEffTask.h"
#include "presentation/cBlazeTimerDraw.h"
#include "presentation/cBlazeTimer.h"
#include "presentation/Effect2P.h"
#include "presentation/cNubi2P.h"
#include "rules/BlazeField.h"
#include "rules/BlazeGauge.h"
#include "runtime/SineTable.h"

#include <algorithm>
#include <cmath>

// [SECTION] life and textures
// [SECTION] hooks
// [SECTION] gauge segments
// [SECTION] the Blaze field background

namespace Nubi::P2P {

namespace {

constexpr uint32_t kNoArchive = 0xFFFFFFFFu;
// Archive members: the gauge, the spark, then the backgrounds of colours 0 to 4.
constexpr int kTextureEntries[7] = {21, 22, 3, 6, 4, 7, 5};

constexpr uint8_t kBlazeColours[BlazeMode2P::kColours][3] = {
    {160, 160, 255}, {255, 160, 160}, {160, 255, 160}, {255, 255, 160}, {255, 160, 255}, {0, 200, 182},
};

constexpr Vec2f kSegmentPositions[BlazeMode2P::kSegments] = {
    {757, 838}, {757, 783}, {771, 727}, {821, 687}, {865, 631}, {845, 552}, {774, 501},
};

constexpr BlazeSegmentRow kSegmentRows[BlazeMode2P::kSegments] = {
    {0, 467, 90, 58, 45, 29}, {0, 467, 90, 58, 45, 29}, {0, 374, 90, 64, 45, 32}, {0, 280, 90, 72, 45, 36},
    {0, 189, 90, 76, 45, 38}, {0, 95, 90, 84, 45, 42},  {0, 0, 90, 90, 45, 45},
};

// x rounded half up to a multiple of 1/4096, in 4096ths.
int64_t fixed4096(double x) { return static_cast<int64_t>(std::floor(x * 4096.0 + 0.5)); }

// A mod m within 0..m-1 (m > 0).
int64_t wrapMod(int64_t a, int64_t m)
{
    // The remainder takes the sign of a, so a counter that has run below zero needs the shift: -1
    // mod 4 gives -1 here and 3 after it.
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

} // namespace

BlazeMode2P* blazeMode2P() { return dynamic_cast<BlazeMode2P*>(GameMode::currentMode()); }

// [SECTION] life and textures

BlazeMode2P::BlazeMode2P(cNubi2P* owner) : BlazeMode(owner), scene(owner) { reloadTextures(); }

BlazeMode2P::~BlazeMode2P()
{
    for (TaskHandle& h : gauges) h.reset();
    for (TaskHandle& h : timers) h.reset();
}

uint32_t BlazeMode2P::textureArchive() const { return scene ? scene->mainArchive : kNoArchive; }

void BlazeMode2P::releaseTextures()
{
    // Slots are nulled as well as deleted because reloadTextures may return early without an
    // archive, and the getters would then hand out dead pointers.
    for (ResTex*& t : textures) {
        delete t;
        t = nullptr;
    }
}

void BlazeMode2P::reloadTextures()
{
    // The constructor calls this while the object is still a BlazeMode2P, so a derived class's
    // textureArchive is not consulted then; it takes effect only on a later call.
    releaseTextures();
    const uint32_t archive = textureArchive();
    if (archive == kNoArchive) return;
    for (int i = 0; i < 7; ++i) textures[i] = ResTex::uploadedFromArchive(this, archive, kTextureEntries[i], 1);
    // The tunnel repeats its background around and along the rings.
    for (int i = 2; i < 7; ++i)
        if (textures[i]) textures[i]->setAddressMode(1, 1);
}

ResTex* BlazeMode2P::getBackground(int colour) const
{
    return colour >= 0 && colour < kTexturedColours ? textures[2 + colour] : nullptr;
}

TaskBase* BlazeMode2P::getGauge(int player) const { return player >= 0 && player < 4 ? gauges[player].get() : nullptr; }

TaskBase* BlazeMode2P::getTimer(int player) const { return player >= 0 && player < 4 ? timers[player].get() : nullptr; }

void BlazeMode2P::addField(NubiField2P* field)
{
    if (!field || field->playerIndex < 0 || field->playerIndex >= 4) return;
    gauges[field->playerIndex].set(new cBlazeGauge(field));
    timers[field->playerIndex].set(new cBlazeTimer(field));
}

// [SECTION] hooks

namespace {

NubiField2P* viewOf(const cNubi2P* scene, int player)
{
    return scene && player >= 0 && player < 4 ? static_cast<NubiField2P*>(scene->getFieldView(player)) : nullptr;
}

Player::NubiPlayerBase* playerOf(const cNubi2P* scene, int player)
{
    Manager* manager = scene ? scene->getManager() : nullptr;
    return manager && player >= 0 && player < 4 ? manager->getMatchPlayer(player) : nullptr;
}

cBlazeTimerDraw* timerDrawOf(const TaskBase* timer)
{
    // The cast is unchecked and relies on addField storing nothing but cBlazeTimer in these
    // handles. An empty handle gives null, which passes through to the callers.
    const auto* task = static_cast<const cBlazeTimer*>(timer);
    return task ? task->drawn : nullptr;
}

} // namespace

void BlazeMode2P::resetTimers()
{
    for (TaskHandle& h : timers)
        if (cBlazeTimerDraw* t = timerDrawOf(h.get())) t->resetHome();
}

void BlazeMode2P::onGaugeAdd(int player, int frames)
{
    NubiField2P* view = viewOf(scene, player);
    Player::NubiPlayerBase* owner = playerOf(scene, player);
    if (!view || !owner) return;
    const BlazeGauge* gauge = owner->getBlazeGauge();
    // The level is read once, so all three sparks share a target and keep it if the gauge changes
    // during their flight. Level 7 is clamped to segment 6, the last one; without a gauge they aim
    // at segment 0.
    const Vec2f target = getSegmentPosition(view->getPosition(), gauge ? gauge->level : 0);
    for (int i = 0; i < 3; ++i) new BlazeGaugeAddEffTask(owner, view, i, frames, target);
}

void BlazeMode2P::onTimeAdd(int from, int to, float frames)
{
    NubiField2P* source = viewOf(scene, from);
    NubiField2P* receiver = viewOf(scene, to);
    Player::NubiPlayerBase* sender = playerOf(scene, from);
    Player::NubiPlayerBase* owner = playerOf(scene, to);
    if (!source || !receiver || !sender || !owner) return;
    new BlazeTimeAddEffTask(owner, source, receiver, sender->getFrame(), frames);
}

void BlazeMode2P::showTimeAdd(int player, int amount)
{
    const cBlazeTimerDraw* timer = timerDrawOf(getTimer(player));
    const NubiField2P* view = viewOf(scene, player);
    if (!timer || !view || !effect2P) return;
    effect2P->blazeTimeAdd(player, timer->position.x - view->size.x * 0.5f, timer->position.y, amount);
}

void BlazeMode2P::onBlazeStateChange(int player, float frames)
{
    if (cBlazeTimerDraw* timer = timerDrawOf(getTimer(player))) timer->moveTimer(frames);
}

// [SECTION] gauge segments

Vec2f BlazeMode2P::getSegmentPosition(int displayPosition, int segment) const
{
    Vec2f p = kSegmentPositions[std::clamp(segment, 0, kSegments - 1)];
    // The table holds the places for even display positions; odd ones are mirrored on a 1920-wide
    // screen, so x 757 becomes 1163.
    if (displayPosition & 1) p.x = 1920.0f - p.x;
    return p;
}

const BlazeSegmentRow& BlazeMode2P::getSegmentRow(int segment) const
{
    return kSegmentRows[std::clamp(segment, 0, kSegments - 1)];
}

// Equals the width of every row in kSegmentRows, so the three shapes of a segment lie side by side
// from u 0, 90 and 180. The two must change together.
float BlazeMode2P::getSegmentWidth(int) const { return 90.0f; }

// [SECTION] the Blaze field background

bool BlazeMode2P::blazeColour(int colour, float rgb[3])
{
    if (colour < 0 || colour >= kColours) return false;
    for (int i = 0; i < 3; ++i) rgb[i] = kBlazeColours[colour][i] / 255.0f;
    return true;
}

float BlazeMode2P::scrollU(int32_t counter, float textureWidth)
{
    const int64_t w = fixed4096(textureWidth);
    if (w <= 0) return 0.0f;
    // Wraps the counter into one texture width: with a width of 256, counter 260 gives 4 and
    // counter -1 gives 255.
    return static_cast<float>(wrapMod(fixed4096(counter), w)) / 4096.0f;
}

float BlazeMode2P::scrollV(int32_t counter, float textureWidth)
{
    const int64_t w = static_cast<int64_t>(textureWidth);
    if (w <= 0) return 0.0f;
    return static_cast<float>(wrapMod(fixed4096(counter), w));
}

void BlazeMode2P::drawBlazeField(Graphic_if& g, NubiField2P& view)
{
    const auto* field = dynamic_cast<const Field::RushField*>(view.getField());
    if (!field) return;
    BlazeTunnel tunnel;
    tunnel.colour = field->blazeColours[field->colourStep % 5];
    if (tunnel.colour < 0 || tunnel.colour >= kColours) return;
    tunnel.size = view.size;
    tunnel.cellSize = view.cellSize;
    tunnel.scrollNear = field->scrollNear;
    tunnel.scrollFar = field->scrollFar;
    if (const auto* blaze = dynamic_cast<const Field::BlazeField*>(field))
        tunnel.centreOffset = {blaze->cameraOffset[0], blaze->cameraOffset[1]};
    if (scene) scene->resetDepthMask(1);
    // All fields share ringMesh, so after a frame it holds the rings of whichever field was drawn
    // last.
    drawTunnel(g, tunnel, getBackground(tunnel.colour), ringMesh);
}

bool BlazeMode2P::drawTunnel(Graphic_if& g, const BlazeTunnel& tunnel, ResTex* texture, BlazeRingPoint* mesh)
{
    float rgb[3];
    if (!blazeColour(tunnel.colour, rgb)) return false;
    const float w = tunnel.size.x, h = tunnel.size.y;
    const float a = w * 0.5f, b = h * 0.5f;
    g.setDepthTest(true, true, 1);
    g.setColor(rgb[0], rgb[1], rgb[2]);
    g.setTexture(nullptr);
    g.setAlpha(1.0f);
    g.drawRect(0.0f, 0.0f, 0.0f, w, h);
    g.setDepthTest(true, false, 7);
    const float tw = texture ? static_cast<float>(texture->texture.width) : 0.0f;
    // A colour without a background, or a texture that did not load, leaves the plain fill.
    if (tw > 0.0f && mesh) {
        const float s1 = scrollU(tunnel.scrollNear, tw);
        const float s2 = scrollV(tunnel.scrollFar, tw);
        // The offset is in cells: 0.5 with cells 64 wide moves the far end of the tunnel by 32.
        // The outer ring stays centred on the field, so the tunnel appears to bend.
        const float p = a + tunnel.cellSize.x * tunnel.centreOffset.x;
        const float q = b + tunnel.cellSize.y * tunnel.centreOffset.y;
        for (int k = 0; k < kRingPoints; ++k) {
            float sn, cs;
            // Sixteen steps of 4096 make a full turn. Point 16 wraps to angle 0 and lies on point
            // 0, but it needs its own entry because its v is four texture widths further on; being
            // a whole number of repeats, that leaves no visible seam.
            sineTable256SinCos16(static_cast<uint16_t>(4096 * k), &sn, &cs);
            // The outer ellipse is 1.5 times the half size so that it takes in the field's
            // corners: there the ellipse sum is 2 / 2.25, about 0.89, which is below 1.
            const float ox = a - 1.5f * a * cs, oy = b - 1.5f * b * sn;
            const float ix = p - 0.25f * a * cs, iy = q - 0.25f * b * sn;
            for (int j = 0; j < kRings; ++j) {
                // The divisor is kRings - 1, so t runs 0, 1/3, 2/3, 1 and the alpha below runs 1,
                // 8/9, 5/9, 0: the innermost ring fades fully into the plain fill. A change to
                // kRings has to change this too.
                const float t = static_cast<float>(j) / 3.0f;
                BlazeRingPoint& pt = mesh[j * kRingPoints + k];
                pt.x = ox + (ix - ox) * t;
                pt.y = oy + (iy - oy) * t;
                pt.u = tw * static_cast<float>(j) + s1;
                pt.v = static_cast<float>(k) * tw / 4.0f + s2;
                pt.alpha = 1.0f - t * t;
            }
        }
        // The rings take the texture in the field's Blaze colour.
        g.setTexture(texture);
        // Four rings give three bands, each sent as 34 vertices that alternate between the outer
        // and the inner ring.
        for (int j = 0; j < kRings - 1; ++j) {
            g.begin(0);
            for (int k = 0; k < kRingPoints; ++k)
                for (int r = j; r <= j + 1; ++r) {
                    const BlazeRingPoint& pt = mesh[r * kRingPoints + k];
                    g.setAlpha(pt.alpha);
                    g.texCoord(pt.u, pt.v);
                    // Only the emitted vertex has y negated; the stored mesh keeps y positive
                    // inside the field.
                    g.vertex(pt.x, -pt.y, 0.0f);
                }
            g.end();
        }
    }
    // Runs with or without rings, so the tint and the last vertex's alpha of 0 do not carry over
    // into later drawing.
    g.setDepthTest(false, false, 1);
    g.setAlpha(1.0f);
    g.setColor(1.0f, 1.0f, 1.0f);
    return true;
}

} // namespace Nubi::P2P
