/*
 * Checks the blur trails and reflections that casts carry, by moving a cast, updating its layer
 * and recording the batches that drawing produces. Each update may sample the cast into the blur's
 * history or rebuild the reflection's cells; drawing then sends the effect's batches first and the
 * cast's own last. The fixture loads a layer with one cast, stepTo moves and updates it, and draw
 * returns the batches of a single pass. Since the cast itself counts as one batch, a size of 1
 * means that no effect was drawn.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/DrawInterface.h"
#include "graphic/Flitmark/Effect.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/SliceCast.h"
#include "support/FlitmarkLayoutFixture.h"

namespace flitmark_effect_test {

namespace {

using namespace Flitmark;

constexpr float kFrame = 1.0f / 60.0f;

// Records every batch of 2D cells: its size, first x, first alpha and flags.
class BatchDraw : public DrawInterface {
public:
    // Describes only the first cell of a batch, which is enough to tell the copies apart by
    // position and alpha.
    struct Batch {
        uint32_t count;
        float x;
        uint32_t alpha;
        uint32_t flags;
    };
    void beginScene() override {}
    void endScene() override {}
    void drawCell2D(const FMS_CELL2D* cells, uint32_t count, TextureList* const*) override
    {
        // Reads cells[0] whatever the count, so a batch must hold at least one cell. The alpha is
        // the top byte of vertex 0's colour.
        batches.push_back({count, cells[0].positions[0][0], cells[0].vertexColors[0] >> 24, cells[0].flags});
    }
    void drawCell3D(const FMS_CELL3D*, uint32_t count, TextureList* const*) override
    {
        // For 3D cells only the count is kept; the zeros are fillers, not measured values.
        batches.push_back({count, 0.0f, 0, 0});
    }
    void drawReflectionCells3D(const FMS_CELL3D*, uint32_t count, TextureList* const*) override
    {
        // Counted apart from the batches, so a 3D reflection does not change the number of batches
        // a test sees.
        reflected3D += count;
    }
    // Copies the eight floats, because the pointer is only known to be good during the call.
    void setReflectionRegion(const float region[8]) override { regions.emplace_back(region, region + 8); }
    std::vector<Batch> batches;
    std::vector<std::vector<float>> regions;
    uint32_t reflected3D = 0;
};

swif::Cast imageWith(const swif::Effect& effect)
{
    // A 10 by 10 image needs a single cell, so each copy in a trail is a batch of one.
    swif::Cast c = FlitmarkLayoutTest::cast("img", 1, rec::cast::kImage);
    c.image.width = 10.0f;
    c.image.height = 10.0f;
    c.image.effect = effect;
    return c;
}

swif::Effect blur(uint32_t length, uint32_t flags = 0)
{
    // Kind 1 selects a blur. The interval is in project frames, so 1 samples at every update when
    // the project runs at 60 frames a second. The low four flag bits are the trail's blend mode,
    // and 0x1000 switches the blur off.
    swif::Effect e;
    e.kind = 1;
    e.blur.length = length;
    e.blur.interval = 1.0f;
    e.blur.flags = flags;
    return e;
}

// Keeps the loaded layer in the inherited handle, which cast, stepTo and draw rely on, so loadCast
// must have succeeded before they are called.
class EffectTest : public FlitmarkLayoutTest {
protected:
    bool loadCast(const swif::Cast& c, float frameRate = 60.0f, uint32_t layerFlags = 0)
    {
        swif::Layer description;
        description.name = "l";
        description.flags = layerFlags;
        swif::addCast(description, c);
        swif::Scene s;
        s.name = "scene";
        s.layers = {description};
        swif::Layout layout;
        layout.frameRate = frameRate;
        layout.scenes = {s};
        if (!load(layout))
            return false;
        layer = scene()->findLayer("l");
        return static_cast<bool>(layer);
    }
    // Hides the base class function of the same name, which is why descriptions are made with
    // FlitmarkLayoutTest::cast. The conversion holds only for layers loaded without the 3D flag.
    Cast2D* cast() const { return static_cast<Cast2D*>(layer->castAt(0)); }
    // Move the cast to x and advance one frame.
    void stepTo(float x)
    {
        // The move comes before the update so that a sample taken in it sees the new position.
        cast()->setPosition(x, 0.0f);
        layer->update(kFrame);
    }
    std::vector<BatchDraw::Batch> draw()
    {
        // A new recorder for each call, so the result never includes batches of an earlier draw.
        BatchDraw d;
        layer->draw(d);
        return d.batches;
    }
};

TEST_F(EffectTest, ATrailOfThreeFadesItsCopiesByAQuarterEach)
{
    // A length of 3 counts the cast itself, which leaves two copies. Their alphas are 255 * 1/4 =
    // 63.75 and 255 * 2/4 = 127.5, cut to 63 and 127.
    ASSERT_TRUE(loadCast(imageWith(blur(3, 2))));
    ASSERT_NE(cast()->blur, nullptr);
    EXPECT_EQ(cast()->blur->cellsPerCopy(), 1u);
    stepTo(10.0f);
    stepTo(20.0f);
    stepTo(30.0f);
    const auto batches = draw();
    ASSERT_EQ(batches.size(), 3u);
    // Oldest first, then the cast itself.
    EXPECT_FLOAT_EQ(batches[0].x, 10.0f);
    EXPECT_EQ(batches[0].alpha, 63u);
    EXPECT_EQ(batches[0].flags & 0xf, 2u) << "the trail's blend mode";
    EXPECT_FLOAT_EQ(batches[1].x, 20.0f);
    EXPECT_EQ(batches[1].alpha, 127u);
    EXPECT_FLOAT_EQ(batches[2].x, 30.0f);
    EXPECT_EQ(batches[2].alpha, 255u);
    EXPECT_EQ(batches[2].flags & 0xf, 0u);
}

TEST_F(EffectTest, AStillCastsTrailShrinksAndIsGoneAfterTrailLengthSamples)
{
    ASSERT_TRUE(loadCast(imageWith(blur(3))));
    stepTo(10.0f);
    stepTo(20.0f);
    stepTo(30.0f);
    std::vector<size_t> sizes;
    // Updates without a move still take samples, which push the old positions out. The sizes
    // include the cast, so the copies number 2, 1, 0 and 0.
    for (int i = 0; i < 4; ++i) {
        layer->update(kFrame);
        sizes.push_back(draw().size());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{3, 2, 1, 1}));
}

TEST_F(EffectTest, ShortTrailsAndDisabledBlursDrawNothingOfTheirOwn)
{
    // A trail of N draws at most N - 1 copies, so lengths 0 and 1 show none, and the third blur is
    // long enough but switched off by 0x1000. The six steps would fill any of these trails.
    for (const swif::Effect& e : {blur(0), blur(1), blur(4, 0x1000)}) {
        ASSERT_TRUE(loadCast(imageWith(e)));
        for (float x = 10.0f; x <= 60.0f; x += 10.0f)
            stepTo(x);
        EXPECT_EQ(draw().size(), 1u) << e.blur.length << " " << e.blur.flags;
        layer.release();
        project.release();
    }
}

TEST_F(EffectTest, TheSamplingIntervalCountsProjectFrames)
{
    // At 30 frames a second a 60th of a second is half a project frame: with an interval
    // of 1, every second display frame samples.
    swif::Effect e = blur(4);
    ASSERT_TRUE(loadCast(imageWith(e), 30.0f));
    EXPECT_FLOAT_EQ(cast()->blur->frameTime(), 1.0f / 30.0f);
    for (float x = 10.0f; x <= 60.0f; x += 10.0f)
        stepTo(x);
    // Samples at 10, 30 and 50 (the first sample finds nothing to draw yet).
    const auto batches = draw();
    // Two copies and the cast at 60. The sample taken at 50 is the newest and is not drawn as a
    // copy yet, just as the sample at 30 is not in a trail of three.
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_FLOAT_EQ(batches[0].x, 10.0f);
    EXPECT_FLOAT_EQ(batches[1].x, 30.0f);
}

TEST_F(EffectTest, AProjectWithoutAPositiveFrameRateRunsAtSixty)
{
    // Neither rate can be turned into a usable frame time, so the blur falls back to 1/60. The two
    // steps then give one copy and the cast.
    for (float rate : {0.0f, -5.0f}) {
        ASSERT_TRUE(loadCast(imageWith(blur(4)), rate));
        EXPECT_FLOAT_EQ(cast()->blur->frameTime(), 1.0f / 60.0f) << rate;
        stepTo(10.0f);
        stepTo(20.0f);
        EXPECT_EQ(draw().size(), 2u);
        layer.release();
        project.release();
    }
}

TEST_F(EffectTest, HidingTheCastDropsTheRecordedCopies)
{
    ASSERT_TRUE(loadCast(imageWith(blur(3))));
    stepTo(10.0f);
    stepTo(20.0f);
    cast()->setDisplayed(false);
    // The blur learns that the cast is no longer displayed during the update, so its state is
    // checked only after one. The same holds for switching it on again below.
    layer->update(kFrame);
    EXPECT_TRUE(cast()->blur->isOff());
    cast()->setDisplayed(true);
    layer->update(kFrame);
    EXPECT_FALSE(cast()->blur->isOff());
    // Nothing recorded survives; the drawn copies follow at the next sampling.
    auto* b = static_cast<Blur2D*>(cast()->blur);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(b->recordedValid(i)) << i;
    // Removes the copies still waiting to be drawn, so that only the cast is left.
    b->clearTrail();
    EXPECT_EQ(draw().size(), 1u);
}

TEST_F(EffectTest, HugeTrailLengthsAreCutToWhatTheHistoriesCanHold)
{
    // The largest 32-bit length must not decide how much is allocated; it is cut to 256, and the
    // trail then works as usual.
    ASSERT_TRUE(loadCast(imageWith(blur(0xffffffffu))));
    ASSERT_NE(cast()->blur, nullptr);
    EXPECT_EQ(cast()->blur->trailLength(), 256u);
    stepTo(10.0f);
    stepTo(20.0f);
    EXPECT_EQ(draw().size(), 2u);
}

TEST_F(EffectTest, HistoriesHoldAsManyCellsAsTheOwnerHas)
{
    swif::Cast c = FlitmarkLayoutTest::cast("img", 1, rec::cast::kSlice);
    c.slice.width = 100.0f;
    c.slice.height = 100.0f;
    c.slice.columns = 4;
    c.slice.rows = 4;
    c.slice.effect = blur(3);
    ASSERT_TRUE(loadCast(c));
    ASSERT_NE(cast()->blur, nullptr);
    // Four columns by four rows make 16 cells, so each entry in the history must have room for all
    // of them.
    EXPECT_EQ(cast()->blur->cellsPerCopy(), 16u);
    stepTo(10.0f);
    stepTo(20.0f);
    stepTo(30.0f);
    const auto batches = draw();
    ASSERT_EQ(batches.size(), 3u);
    for (const auto& batch : batches)
        EXPECT_EQ(batch.count, 16u);
    auto* b = static_cast<Blur2D*>(cast()->blur);
    // Index 2 is the oldest copy, taken at x = 10. Vertex 3 of its last cell is the bottom-right
    // corner of the slice, at 10 + 100 = 110.
    const FMS_CELL2D* oldest = b->drawn(2);
    ASSERT_NE(oldest, nullptr);
    EXPECT_FLOAT_EQ(oldest[15].positions[3][0], 110.0f) << "the last cell of the copy is whole";
}

TEST_F(EffectTest, AReflectionMirrorsAndTintsACopyOfTheCells)
{
    swif::Effect e;
    e.kind = 2;
    // Without flag 0x10 the mirror is the vertical line x = 100, so the cast at 130 appears at 2 *
    // 100 - 130 = 70. The region runs from the mirror to 100 + 50 = 150.
    e.reflect.mirror = 100.0f;
    e.reflect.length = 50.0f;
    e.reflect.fadeStart = 0.75f;
    e.reflect.fadeEnd = 0.25f;
    e.reflect.flags = 1;
    // Tint 3 is the alpha and tint 0 the red, which sits in the lowest byte of a vertex colour.
    // Opaque white therefore becomes alpha 128 with no red and full green.
    e.reflect.tint[3] = 128;
    e.reflect.tint[0] = 0;
    swif::Cast c = imageWith(e);
    c.data.position[0] = 130.0f;
    c.data.position[1] = 20.0f;
    ASSERT_TRUE(loadCast(c));
    ASSERT_NE(cast()->reflect, nullptr);
    layer->update(kFrame);
    BatchDraw d;
    layer->draw(d);
    ASSERT_EQ(d.batches.size(), 2u);
    EXPECT_FLOAT_EQ(d.batches[0].x, 70.0f);
    EXPECT_EQ(d.batches[0].alpha, 128u);
    EXPECT_EQ(d.batches[0].flags & 0xf, 1u);
    EXPECT_FLOAT_EQ(d.batches[1].x, 130.0f);
    ASSERT_EQ(d.regions.size(), 1u);
    EXPECT_EQ(d.regions[0], (std::vector<float>{100.0f, 100.0f, 150.0f, 150.0f, 0.75f, 1.0f, 0.25f, 1.0f}));
    auto* r = static_cast<Reflect2D*>(cast()->reflect);
    EXPECT_EQ(r->cells()[0].vertexColors[0] & 0xff, 0u) << "red tinted away";
    EXPECT_EQ((r->cells()[0].vertexColors[0] >> 8) & 0xff, 255u);
}

TEST_F(EffectTest, AHorizontalMirrorReflectsAcrossMinusM)
{
    swif::Effect e;
    e.kind = 2;
    e.reflect.mirror = 10.0f;
    // Flag 0x10 makes the mirror the horizontal line y = -10, so y = 30 lands on 2 * -10 - 30 =
    // -50.
    e.reflect.flags = 0x10;
    swif::Cast c = imageWith(e);
    c.data.position[1] = 30.0f;
    ASSERT_TRUE(loadCast(c));
    layer->update(kFrame);
    auto* r = static_cast<Reflect2D*>(cast()->reflect);
    EXPECT_FLOAT_EQ(r->cells()[0].positions[0][1], -30.0f - 20.0f);
    EXPECT_FLOAT_EQ(r->region()[5], 1.0f);
}

TEST_F(EffectTest, DisabledReflectionsNeverRebuildOrDraw)
{
    swif::Effect e;
    e.kind = 2;
    e.reflect.mirror = 100.0f;
    e.reflect.flags = 0x1000;
    ASSERT_TRUE(loadCast(imageWith(e)));
    layer->update(kFrame);
    auto* r = static_cast<Reflect2D*>(cast()->reflect);
    // The mask stays at its initial 0 because the update never fills in the reflection's cells.
    EXPECT_EQ(r->cells()[0].visibleMask, 0u);
    BatchDraw d;
    layer->draw(d);
    EXPECT_EQ(d.batches.size(), 1u);
    EXPECT_TRUE(d.regions.empty());
}

TEST_F(EffectTest, ThreeDimensionalReflectionsGoToTheirOwnOperation)
{
    swif::Effect e;
    e.kind = 2;
    e.reflect.mirror = 5.0f;
    e.reflect.length = 10.0f;
    ASSERT_TRUE(loadCast(imageWith(e), 60.0f, rec::layer::k3D));
    layer->update(kFrame);
    BatchDraw d;
    layer->draw(d);
    EXPECT_EQ(d.reflected3D, 1u);
    EXPECT_EQ(d.batches.size(), 1u);
    ASSERT_EQ(d.regions.size(), 1u);
    // The mirror distance is negated: the region starts at -5 and ends at -(5 + 10) = -15. The one
    // batch counted above is the cast's own.
    EXPECT_FLOAT_EQ(d.regions[0][1], -5.0f);
    EXPECT_FLOAT_EQ(d.regions[0][3], -15.0f);
}

TEST_F(EffectTest, CopiesCarryTheirOwnEffectsWithEmptyHistories)
{
    ASSERT_TRUE(loadCast(imageWith(blur(3))));
    stepTo(10.0f);
    stepTo(20.0f);
    LayerHandle copy = Layer::clone(layer);
    ASSERT_TRUE(copy);
    Cast* copied = copy->castAt(0);
    ASSERT_NE(copied->blur, nullptr);
    EXPECT_NE(copied->blur, cast()->blur);
    EXPECT_EQ(copied->blur->trailLength(), 3u);
    // The copy has the same settings but a blur object of its own, and none of the positions
    // recorded by the source.
    EXPECT_FALSE(static_cast<Blur2D*>(copied->blur)->recordedValid(0));
}

TEST_F(EffectTest, AnUpdateUnderAReferenceCastFeedsTheBlurToo)
{
    // Layer "l" holds the blurred cast; layer "host" shows it again through a reference. A
    // reference updates its layer with no time step: a blur sampling at every pass (interval
    // 0) is what shows the feed.
    swif::Effect everyPass = blur(3);
    everyPass.blur.interval = 0.0f;
    swif::Layer shown;
    shown.name = "l";
    swif::addCast(shown, imageWith(everyPass));
    swif::Layer host;
    host.name = "host";
    swif::Cast r = FlitmarkLayoutTest::cast("r", 1, rec::cast::kReference);
    // Index 0 is the layer "l", because it is listed first in the scene below.
    r.reference.layer = 0;
    swif::addCast(host, r);
    swif::Scene s;
    s.name = "scene";
    s.layers = {shown, host};
    swif::Layout layout;
    layout.frameRate = 60.0f;
    layout.scenes = {s};
    ASSERT_TRUE(load(layout));
    layer = scene()->findLayer("l");
    LayerHandle hosting = scene()->findLayer("host");
    ASSERT_TRUE(layer && hosting);
    stepTo(10.0f);
    stepTo(20.0f);
    stepTo(30.0f);
    ASSERT_EQ(draw().size(), 3u);
    // Each pass of the host takes one more sample of the still cast, as a pass of its own
    // layer does (AStillCastsTrailShrinksAndIsGoneAfterTrailLengthSamples), so the trail
    // shrinks as it would there.
    std::vector<size_t> sizes;
    for (int i = 0; i < 4; ++i) {
        // Only the host is updated here, so a shrinking trail can come from nowhere but the pass
        // through the reference.
        hosting->update(kFrame);
        sizes.push_back(draw().size());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{3, 2, 1, 1}));
}

TEST_F(EffectTest, ATransparentCastDrawsNoEffects)
{
    swif::Cast c = imageWith(blur(3));
    // Clears the alpha of all four vertices and leaves the colours. The cast itself is not drawn
    // either, so the result is empty, not a single batch.
    for (uint32_t& v : c.image.vertexColors)
        v &= 0x00ffffffu;
    ASSERT_TRUE(loadCast(c));
    stepTo(10.0f);
    stepTo(20.0f);
    stepTo(30.0f);
    EXPECT_TRUE(draw().empty());
}

} // namespace

} // namespace flitmark_effect_test
