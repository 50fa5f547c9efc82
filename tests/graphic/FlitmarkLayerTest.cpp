/*
 * Loads small hand-built layers and checks how they behave over time and across copies. Most tests
 * describe a layer in memory, pass it to the fixture's loadLayer, then work on the `layer` handle:
 * they pick an animation, step it with update and read the frame, the flags or a cast's position.
 * Selecting puts the frame back to 0, so it comes before setFrame, and a newly set frame reaches
 * the casts only with the next update. The later tests clone and release layers in a deliberate
 * order to see who keeps what alive, ending with a sweep of failing allocations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/DrawInterface.h"
#include "graphic/Flitmark/LayoutCheck.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Track.h"
#include "graphic/Flitmark/Transform.h"
#include "support/FlitmarkLayoutFixture.h"

namespace flitmark_layer_test {

namespace {

using namespace Flitmark;

// At speed 1 a step of this length moves the clock by one frame, so expected values can be counted
// in steps: 59.5 becomes 60.5 before any wrap or stop.
constexpr float kFrame = 1.0f / 60.0f;

// Keeps the order of the layer brackets only. Scene brackets and cell draws leave no entry, so an
// expected list holds just begin and end pairs.
class RecordingDraw : public DrawInterface {
public:
    void beginScene() override {}
    void endScene() override {}
    void onBeginLayer2D(uint32_t) override { calls.push_back("begin2D"); }
    void onEndLayer2D(uint32_t) override { calls.push_back("end2D"); }
    void onBeginLayer3D(const CameraBlock& camera, uint32_t) override
    {
        calls.push_back("begin3D");
        // Kept so that a test can tell which camera the 3D layer was drawn with.
        cameraEyeZ = camera.eye(2);
    }
    void onEndLayer3D(uint32_t) override { calls.push_back("end3D"); }
    void drawCell2D(const FMS_CELL2D*, uint32_t, TextureList* const*) override {}
    void drawCell3D(const FMS_CELL3D*, uint32_t, TextureList* const*) override {}
    std::vector<std::string> calls;
    float cameraEyeZ = 0.0f;
};

// A layer "clock" with animations "once" (id 7, 60 frames), "loop" (id 8, 60 frames,
// looping) and "move" (id 9) that moves cast "c" along x by one unit per frame.
swif::Layer clockLayer()
{
    swif::Layer description;
    description.name = "clock";
    // "c" takes index 0 and "d" index 1, while their ids are 1 and 2. Tests that use castAt rely
    // on this order.
    swif::addCast(description, FlitmarkLayoutTest::cast("c", 1));
    swif::addCast(description, FlitmarkLayoutTest::cast("d", 2));
    swif::Animation once;
    once.name = "once";
    once.id = 7;
    once.endFrame = 60;
    // Copying "once" carries over the 60-frame length and the non-looping default, so each variant
    // sets only what differs. The same holds for "move" below.
    swif::Animation loop = once;
    loop.name = "loop";
    loop.id = 8;
    loop.loop = true;
    swif::Animation move = once;
    move.name = "move";
    move.id = 9;
    // The bindings are listed against the cast order on purpose: entry 0 is for id 2 and has no
    // tracks, entry 1 is for id 1. Cast index 0 must therefore end up with binding 1, which
    // matching by position would get wrong. The two keys make x equal to the frame number.
    move.bindings = {{2, {}}, {1, {FlitmarkLayoutTest::track(0, {{0, 0.0}, {60, 60.0}}, 60)}}};
    // Tests also address these by index: 0 is "once" and 2 is "move".
    description.animations = {once, loop, move};
    return description;
}

struct ClockCase {
    const char* what;
    const char* animation;
    bool reverse;
    float speed;
    float startAt;  // frame set before stepping
    float dt;       // one step
    int steps;
    float frame;
    // The frame from which the last step started, not the one set by startAt: after three
    // half-frame steps from 0 it is 1.0.
    float previous;
    // Goes up when an end is reached or wrapped past. A stopped animation that is stepped further
    // does not add to it.
    int passes;
    bool ended;
    float track;  // the track time: it moves like the frame but is not held at an end
};

class FlitmarkLayerClock : public FlitmarkLayoutTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(FlitmarkLayerClock, AdvancesWrapsAndStops)
{
    const ClockCase& c = GetParam();
    ASSERT_TRUE(loadLayer(clockLayer()));
    ASSERT_TRUE(layer->playAnimationByName(c.animation));
    // Direction and speed are set after the animation is chosen and before the first step, so
    // every step of a case runs under the same settings.
    layer->reverse = c.reverse;
    layer->speed = c.speed;
    // Selecting has already put the frame at 0, so cases that start there need no setFrame.
    if (c.startAt != 0.0f)
        layer->setFrame(c.startAt);
    for (int i = 0; i < c.steps; ++i)
        layer->update(c.dt);
    EXPECT_FLOAT_EQ(layer->frame(), c.frame);
    EXPECT_FLOAT_EQ(layer->trackTime(), c.track);
    EXPECT_FLOAT_EQ(layer->previousFrame(), c.previous);
    EXPECT_EQ(layer->passCount(), c.passes);
    EXPECT_EQ(layer->ended(), c.ended);
}

// In "loop wraps once per pass" a step of 0.5 s is 30 frames, so five steps give 30, 0, 30, 0, 30:
// landing exactly on 60 already wraps, which makes two passes and a previous frame of 0. In
// "non-loop stays at the end" four steps from 59.5 carry the track time to 63.5 while the frame is
// held at 60 and the pass count stays 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlitmarkLayerClock,
    ::testing::Values(
        ClockCase{"loop wrap", "loop", false, 1.0f, 59.5f, kFrame, 1, 0.5f, 59.5f, 1, false, 0.5f},
        ClockCase{"loop wraps once per pass", "loop", false, 1.0f, 0.0f, 0.5f, 5, 30.0f, 0.0f, 2, false, 30.0f},
        ClockCase{"non-loop end", "once", false, 1.0f, 59.5f, kFrame, 1, 60.0f, 59.5f, 1, true, 60.5f},
        ClockCase{"non-loop stays at the end", "once", false, 1.0f, 59.5f, kFrame, 4, 60.0f, 60.0f, 1, true, 63.5f},
        ClockCase{"reverse stops at the start", "once", true, 1.0f, 1.5f, kFrame, 3, 0.0f, 0.0f, 1, true, -1.5f},
        ClockCase{"reverse loop wraps to the end", "loop", true, 1.0f, 0.5f, kFrame, 1, 59.5f, 0.5f, 1, false, 59.5f},
        ClockCase{"speed 0.5", "once", false, 0.5f, 0.0f, kFrame, 3, 1.5f, 1.0f, 0, false, 1.5f},
        ClockCase{"time step 0", "once", false, 1.0f, 10.0f, 0.0f, 3, 10.0f, 10.0f, 0, false, 10.0f},
        ClockCase{"speed 0 is a time step of 0", "once", false, 0.0f, 10.0f, kFrame, 3, 10.0f, 10.0f, 0, false, 10.0f}),
    [](const ::testing::TestParamInfo<ClockCase>& info) {
        // GoogleTest does not accept spaces or dots in a case name, so "speed 0.5" becomes
        // "speed_0_5". Names must also be unique, so two labels may not differ in punctuation
        // alone. The cast to unsigned char is needed because isalnum is undefined for negative
        // values.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

class FlitmarkLayer : public FlitmarkLayoutTest {};

TEST_F(FlitmarkLayer, PausedAndNonFiniteStepsLeaveTheClock)
{
    ASSERT_TRUE(loadLayer(clockLayer()));
    layer->playAnimationById(8);
    layer->update(kFrame);
    // The clock stands at 1 here. The paused step would make it 2 if it counted.
    layer->paused = true;
    layer->update(kFrame);
    EXPECT_FLOAT_EQ(layer->frame(), 1.0f);
    layer->paused = false;
    // A NaN added to the frame would stay in every later sum, so one bad time step would stop the
    // layer for good.
    layer->update(std::numeric_limits<float>::quiet_NaN());
    layer->update(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(layer->frame(), 1.0f) << "a step that is not a number never reaches the frame";
}

TEST_F(FlitmarkLayer, SelectingAnimations)
{
    swif::Layer description = clockLayer();
    // This is an index into the animation list, not an id: entry 2 is "move", whose id is 9. It
    // has to be set before loading.
    description.initialAnimation = 2;
    ASSERT_TRUE(loadLayer(description));
    EXPECT_EQ(layer->getCurrentAnimationId(), 9) << "the record's initial animation";
    EXPECT_FALSE(layer->loop);
    // The flag is raised by a selection and is gone after the ten updates below.
    EXPECT_TRUE(layer->restarted());
    EXPECT_EQ(layer->castAt(0)->getTransform()->motionBinding, 1) << "bound by cast id";
    EXPECT_EQ(layer->castAt(1)->getTransform()->motionBinding, 0);

    for (int i = 0; i < 10; ++i)
        layer->update(kFrame);
    // Moved away from the usual values so that the checks below can tell "left alone" from
    // "reset", both for the failed selections and for the successful one.
    layer->speed = 2.0f;
    layer->reverse = true;
    EXPECT_FALSE(layer->playAnimationById(99));
    EXPECT_FALSE(layer->playAnimationByName("missing"));
    EXPECT_FALSE(layer->playAnimationByName(nullptr));
    EXPECT_EQ(layer->getCurrentAnimationId(), 9) << "a missing animation changes nothing";
    EXPECT_FLOAT_EQ(layer->frame(), 10.0f);
    EXPECT_FALSE(layer->restarted());

    ASSERT_TRUE(layer->playAnimationByName("loop"));
    EXPECT_STREQ(layer->getCurrentAnimationName(), "loop");
    EXPECT_FLOAT_EQ(layer->frame(), 0.0f);
    EXPECT_FLOAT_EQ(layer->endFrame(), 60.0f);
    // Looping comes from the newly chosen animation, unlike speed and reverse, which survive the
    // change.
    EXPECT_TRUE(layer->loop);
    EXPECT_TRUE(layer->restarted());
    EXPECT_FLOAT_EQ(layer->speed, 2.0f) << "speed and reverse belong to the screen";
    EXPECT_TRUE(layer->reverse);
    EXPECT_EQ(layer->castAt(0)->getTransform()->motionBinding, -1) << "no binding in this animation";

    // Animation 7 does not loop, so without keepLoop this selection would turn looping off. The
    // value still in place is the one "loop" brought in.
    layer->keepLoop = true;
    ASSERT_TRUE(layer->playAnimationById(7));
    EXPECT_TRUE(layer->loop) << "keep loop leaves the screen's choice";
    EXPECT_EQ(layer->getAnimationId("move"), 9);
    EXPECT_EQ(layer->getAnimationId("missing"), -1);
}

TEST_F(FlitmarkLayer, LayerWithoutAnimations)
{
    swif::Layer description;
    description.name = "still";
    swif::addCast(description, cast("c", 1));
    ASSERT_TRUE(loadLayer(description));
    // Having no current animation shows as id -1 and a null name, so callers must check the name
    // before using it as a string.
    EXPECT_EQ(layer->getCurrentAnimationId(), -1);
    EXPECT_EQ(layer->getCurrentAnimationName(), nullptr);
    EXPECT_FALSE(layer->playAnimationById(0));
    layer->update(kFrame); // nothing to apply, the casts still update
    // The matrix bit being clear shows that the update reached the cast's transform although no
    // animation drove it.
    EXPECT_EQ(layer->castAt(0)->getTransform()->stale & stale::kMatrix, 0u);
}

TEST_F(FlitmarkLayer, TracksMoveTheCastsAndTheFrameCanBeSet)
{
    swif::Layer description = clockLayer();
    ASSERT_TRUE(loadLayer(description));
    ASSERT_TRUE(layer->playAnimationByName("move"));
    for (int i = 0; i < 30; ++i)
        layer->update(kFrame);
    // The handle returned by findCast is temporary. The raw pointer stays valid because the layer
    // still holds the cast.
    auto* c = static_cast<Cast2D*>(layer->findCast("c").get());
    // Thirty steps reach frame 30 and the track maps frame to x one to one. The tolerance allows
    // for rounding in the summed float steps.
    EXPECT_NEAR(c->getWorldPosition().x, 30.0f, 1e-3f);
    layer->setFrame(15.0f);
    EXPECT_FALSE(layer->ended());
    layer->update(0.0f); // no step: the set frame itself is applied
    EXPECT_NEAR(c->getWorldPosition().x, 15.0f, 1e-3f);
}

TEST_F(FlitmarkLayer, RepeatingTracksKeepCyclingAfterTheAnimationEnds)
{
    // "once" ends at frame 60; the cast's x repeats 0 -> 20 over frames [0, 20).
    swif::Layer description = clockLayer();
    swif::Track cycle = track(0, {{0, 0.0}, {20, 20.0}}, 20);
    // With a 20-frame cycle, a track time of 60.5 is three whole cycles plus 0.5, so x is 0.5. Had
    // the track followed the held frame 60, x would stand still at 0.
    cycle.flags |= track::kRepeat;
    // Bound to id 1, which is "c". The description is changed before loadLayer reads it.
    description.animations[0].bindings = {{1, {cycle}}};
    ASSERT_TRUE(loadLayer(description));
    ASSERT_TRUE(layer->playAnimationByName("once"));
    layer->setFrame(59.5f);
    auto* c = static_cast<Cast2D*>(layer->findCast("c").get());
    const float expected[] = {0.5f, 1.5f, 2.5f};  // track time 60.5, 61.5, 62.5 repeated into [0, 20)
    for (float x : expected) {
        // The first step already goes from 59.5 past the end, so ended is true in all three rounds
        // while x keeps moving.
        layer->update(kFrame);
        EXPECT_TRUE(layer->ended());
        EXPECT_FLOAT_EQ(layer->frame(), 60.0f);
        EXPECT_NEAR(c->getWorldPosition().x, x, 1e-3f);
    }
}

TEST_F(FlitmarkLayer, HiddenLayerNeitherAdvancesNorDraws)
{
    ASSERT_TRUE(loadLayer(clockLayer()));
    layer->setHidden(true);
    // Setting the frame works on a hidden layer. Only the step that follows is ignored, so 5 must
    // remain.
    layer->setFrame(5.0f);
    layer->update(kFrame);
    EXPECT_FLOAT_EQ(layer->frame(), 5.0f);
    EXPECT_TRUE(layer->restarted()) << "kept until the layer is shown and updated";
    RecordingDraw draw;
    layer->draw(draw);
    EXPECT_TRUE(draw.calls.empty());
    layer->setHidden(false);
    // The first update after showing is what clears the restart flag. Showing alone does not.
    layer->update(kFrame);
    EXPECT_FALSE(layer->restarted());
    layer->draw(draw);
    EXPECT_EQ(draw.calls, (std::vector<std::string>{"begin2D", "end2D"}));
}

TEST_F(FlitmarkLayer, ThreeDLayersDrawWithTheirScenesCamera)
{
    swif::Layout layout = richSampleLayout();
    load(layout);
    ASSERT_TRUE(project);
    SceneHandle title = project->findScene("title");
    // The fixture's handle is pointed at a layer of the sample project, found by name, instead of
    // one from loadLayer.
    layer = title->findLayer("back");
    ASSERT_TRUE(layer->is3D());
    RecordingDraw draw;
    layer->draw(draw);
    EXPECT_EQ(draw.calls, (std::vector<std::string>{"begin3D", "end3D"}));
    EXPECT_FLOAT_EQ(draw.cameraEyeZ, 0.0f) << "the scene's own camera \"side\"";

    // Outside any scene a 3D layer has no camera to draw with, and no screen to fit.
    LayerHandle loose = Layer::clone(layer);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->scene(), nullptr);
    // Updating without a scene has to work too, even though the draw after it produces nothing.
    loose->update(kFrame);
    // The recorder still holds the pair from the first draw, which would hide whether the loose
    // layer drew.
    draw.calls.clear();
    loose->draw(draw);
    EXPECT_TRUE(draw.calls.empty());
}

TEST_F(FlitmarkLayer, ClonesAreIndependentOfTheirSource)
{
    ASSERT_TRUE(loadLayer(clockLayer()));
    layer->playAnimationByName("move");
    for (int i = 0; i < 20; ++i)
        layer->update(kFrame);
    LayerHandle copy = Layer::clone(layer);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->ownsRecord());
    EXPECT_FLOAT_EQ(copy->frame(), 20.0f) << "the frame values stay those of the source";
    EXPECT_EQ(copy->getCurrentAnimationId(), 9);
    // The frame value carries over, but the clone counts its own passes and starts out flagged as
    // restarted.
    EXPECT_EQ(copy->passCount(), 0);
    EXPECT_TRUE(copy->restarted());
    ASSERT_EQ(copy->castCount(), 2u);

    auto* source = static_cast<Cast2D*>(layer->findCast("c").get());
    auto* twin = static_cast<Cast2D*>(copy->findCast("c").get());
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(twin, source);
    EXPECT_EQ(twin->layer, copy.get());
    EXPECT_NE(twin->castData, source->castData);
    EXPECT_EQ(twin->getTransform()->motionBinding, 1);
    // A cast's value is its index into its layer's transform array. The array has to be cast to
    // the 2D type first, or the index would step by the wrong element size.
    EXPECT_EQ(twin->getTransform(), static_cast<Transform2D*>(copy->transforms()) + twin->value);

    // These writes must land in the clone's own data block; with a shared block the source would
    // jump to 500 as well.
    twin->setPosition(500.0f, 0.0f);
    twin->setColor(0x11223344);
    EXPECT_NEAR(source->getWorldPosition().x, 20.0f, 1e-3f);
    EXPECT_NE(source->getColor(), 0x11223344u);
    // The clone goes from frame 20 to 21 and its track overwrites the 500 just set. The source is
    // not stepped, so it stays at 20.
    copy->update(kFrame); // the clone's own clock and tracks
    EXPECT_NEAR(twin->getWorldPosition().x, 21.0f, 1e-3f);
    EXPECT_NEAR(source->getWorldPosition().x, 20.0f, 1e-3f);

    // The clone lives on when its source goes.
    layer.release();
    // With both handles gone the clone has to hold whatever its tracks still need. The next step
    // must reach frame 22, not merely avoid a crash.
    project.release();
    copy->update(kFrame);
    EXPECT_NEAR(twin->getWorldPosition().x, 22.0f, 1e-3f);
    EXPECT_TRUE(Layer::clone(LayerHandle()).empty());
}

TEST_F(FlitmarkLayer, ClonedTreesArePreOrderedAndFreedWithTheClone)
{
    swif::Layer description;
    description.name = "tree";
    // The tree is a with children b and c, e below b, and d as a second root. Records are stored
    // as a, d, b, c, e, while walking each parent before its children gives a, b, e, c, d.
    const int a = swif::addCast(description, cast("a", 1));
    swif::addCast(description, cast("d", 4)); // record order differs from tree order
    const int b = swif::addCast(description, cast("b", 2), a);
    swif::addCast(description, cast("c", 3), a);
    swif::addCast(description, cast("e", 5), b);
    ASSERT_TRUE(loadLayer(description));
    // Taken after the source is loaded, so equality at the end means that the clone returned all
    // it had allocated.
    const long before = allocator->live;
    {
        LayerHandle copy = Layer::clone(layer);
        ASSERT_TRUE(copy);
        std::string order;
        for (uint32_t i = 0; i < copy->castCount(); ++i)
            order += copy->castAt(i)->getName();
        EXPECT_EQ(order, "abecd");
        std::string roots;
        // This walk follows the roots only and does not go down into children, hence "ad".
        for (CastIterator it = copy->castsBegin(); it.notEqual(copy->castsEnd()); it.next())
            roots += (*it.currentRef())->getName();
        EXPECT_EQ(roots, "ad");
        // Declared inside the block so that this last handle is gone before the allocation count
        // is compared.
        CastHandle keep = copy->findCast("b");
        copy.release();
        EXPECT_STREQ(keep->getName(), "b") << "a handle keeps its cast past the layer";
        EXPECT_FALSE(keep->firstChild) << "the layer's teardown broke its links";
    }
    EXPECT_EQ(allocator->live, before);
}

TEST_F(FlitmarkLayer, CopyRootTransformsGivesPrivateDataBlocks)
{
    ASSERT_TRUE(loadLayer(clockLayer()));
    // One element for each of the two casts, both of which are roots.
    Transform2D* array = newCountedArray<Transform2D>(2);
    ASSERT_NE(array, nullptr);
    layer->copyRootTransforms(array);
    Cast* c = layer->castAt(0);
    EXPECT_TRUE(array[0].ownsDataCopy);
    EXPECT_NE(array[0].castData, c->castData);
    EXPECT_EQ(array[0].cast, c);
    EXPECT_EQ(c->getTransform(), static_cast<Transform2D*>(layer->transforms())) << "kept: the cast keeps its own";
    // The cast updated into the other array: its own transform is left alone.
    rec::putF32(array[0].castData, rec::castdata::kPositionX, 77.0f);
    // The position was written straight into the data block, past any setter, so the transform has
    // to be told that its computed values are out of date before the update.
    array[0].setAllStale();
    layer->updateWith(kFrame, nullptr, array, nullptr);
    EXPECT_FLOAT_EQ(array[0].getWorldPosition().x, 77.0f);
    EXPECT_FLOAT_EQ(static_cast<Transform2D*>(c->getTransform())->getWorldPosition().x, 0.0f);
    deleteCountedArray(array);
}

// A chain of casts `depth` deep, each the only child of the one before.
swif::Layer chain(int depth)
{
    swif::Layer description;
    description.name = "chain";
    // The first cast is added with -1 and becomes the root. After that the index returned by
    // addCast is the parent of the next one.
    int parent = -1;
    for (int i = 0; i < depth; ++i)
        parent = swif::addCast(description, FlitmarkLayoutTest::cast("n" + std::to_string(i), static_cast<uint32_t>(i)),
                               parent);
    return description;
}

TEST_F(FlitmarkLayer, TreeDepthIsCapped)
{
    ASSERT_TRUE(loadLayer(chain(kMaxCastDepth)));
    layer->update(kFrame);
    // In a chain the index equals the depth, so this checks the link at the deepest level allowed.
    EXPECT_EQ(layer->castAt(kMaxCastDepth - 1)->parent, layer->castAt(kMaxCastDepth - 2));
    layer.release();
    project.release();
    EXPECT_FALSE(loadLayer(chain(kMaxCastDepth + 1))) << "one level more is refused with the file";
}

TEST_F(FlitmarkLayer, LongRootRunsBuildUpdateCloneAndFreeWithoutRecursion)
{
    swif::Layer description;
    description.name = "run";
    constexpr int kCount = 32000; // indices are 16-bit
    for (int i = 0; i < kCount; ++i) {
        description.casts.push_back(cast("", static_cast<uint32_t>(i)));
        // Sibling links are written by hand: each record names the next index and the last one
        // holds -1. At 32000 the indices stay below the signed 16-bit limit of 32767. Handling
        // siblings by recursion would go 32000 calls deep.
        description.casts.back().nextSibling = static_cast<int16_t>(i + 1 < kCount ? i + 1 : -1);
    }
    ASSERT_TRUE(loadLayer(description));
    EXPECT_EQ(layer->castCount(), static_cast<uint32_t>(kCount));
    EXPECT_EQ(layer->lastRoot().get(), layer->castAt(kCount - 1));
    layer->update(kFrame);
    LayerHandle copy = Layer::clone(layer);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->lastRoot()->value, kCount - 1);
    copy.release();
    CastHandle head = layer->firstRoot();
    layer.release();
    project.release();
    // Only this handle is left, so the teardown has dropped the references that the layer held on
    // its first root.
    EXPECT_EQ(head->refCount(), 1);
    head.release();
}

TEST_F(FlitmarkLayer, FailedAllocationsLeaveCastsOutAndLeakNothing)
{
    // The file is written once, up front, so the sweep below fails requests made while loading and
    // running and not while preparing the input.
    const std::vector<uint8_t> pristine = swif::writeSwif([] {
        swif::Layout layout = richSampleLayout();
        layout.scenes[0].layers.push_back(clockLayer());
        return layout;
    }());
    long updated = 0;
    // Each round fails one request further on. The loop has no upper bound and stops in the first
    // round that makes too few requests to reach the failing one: with failAt 5 and five requests
    // made, numbers 0 to 4, nothing failed.
    for (long failAt = 0;; ++failAt) {
        FlitmarkTestAllocator& test = FlitmarkTestAllocator::install(failAt);
        // A fresh copy for each round, so nothing written into the buffer can reach the next. It
        // sits outside the inner block so that it outlives the project.
        std::vector<uint8_t> bytes = pristine;
        {
            ProjectHandle loaded = createProject(bytes.data(), bytes.size(), false);
            if (loaded) {
                SceneHandle copy = Scene::clone(loaded->findScene("title"));
                for (SceneHandle s : {loaded->findScene("title"), copy}) {
                    // Under a failed allocation the scene or its clone may be missing, which is a
                    // valid outcome here. Only leaks and crashes count.
                    if (!s)
                        continue;
                    s->update(kFrame);
                    if (LayerHandle l = s->findLayer("clock")) {
                        l->playAnimationByName("move");
                        l->update(kFrame);
                        ++updated;
                    }
                }
            }
        }
        // The block above has closed, so every handle of the round has let go and the count must
        // be back at zero.
        EXPECT_EQ(test.live, 0) << "failing at request " << failAt;
        if (test.requests <= failAt)
            break;
    }
    // Without this the sweep would also pass if no round ever built a layer.
    EXPECT_GT(updated, 10) << "the sweep reaches layers that were built";
    // The last round leaves an allocator with a failing request number set; this replaces it for
    // the tests that follow.
    FlitmarkTestAllocator::install();
}

} // namespace

} // namespace flitmark_layer_test
