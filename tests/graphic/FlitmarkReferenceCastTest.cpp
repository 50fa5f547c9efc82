#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/DrawInterface.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/ReferenceCast.h"
#include "graphic/Flitmark/Transform.h"
#include "support/FlitmarkLayoutFixture.h"

namespace flitmark_reference_cast_test {

namespace {

using namespace Flitmark;

class CountingDraw : public DrawInterface {
public:
    void beginScene() override {}
    void endScene() override {}
    void onBeginLayer2D(uint32_t) override { ++layers2D; }
    void onBeginLayer3D(const CameraBlock&, uint32_t) override { ++layers3D; }
    void drawCell2D(const FMS_CELL2D* cells, uint32_t count, TextureList* const*) override
    {
        for (uint32_t i = 0; i < count; ++i)
            corners.push_back({cells[i].positions[0][0], cells[i].positions[0][1]});
    }
    void drawCell3D(const FMS_CELL3D*, uint32_t, TextureList* const*) override {}
    std::vector<Vec2> corners;
    int layers2D = 0;
    int layers3D = 0;
};

swif::Cast at(swif::Cast c, float x, float y)
{
    c.data.position[0] = x;
    c.data.position[1] = y;
    return c;
}

// Scene: layer "shown" (index 0) with root casts "a" at (10, 0) and "b" at (0, 20);
// layer "host" with reference casts "r1" at (100, 0) and "r2" at (0, 300) both showing
// "shown", and a plain cast "p".
swif::Layout twoInstances(uint32_t layerFlags = 0)
{
    swif::Layer shown;
    shown.name = "shown";
    shown.flags = layerFlags;
    swif::addCast(shown, at(FlitmarkLayoutTest::cast("a", 1), 10.0f, 0.0f));
    swif::addCast(shown, at(FlitmarkLayoutTest::cast("b", 2), 0.0f, 20.0f));
    swif::Animation tint;
    tint.name = "tint";
    tint.id = 1;
    tint.endFrame = 10;
    tint.bindings = {{1, {FlitmarkLayoutTest::track(9, {{0, 0xff0000ffu}, {10, 0xff0000ffu}}, 10)}}};
    swif::Animation still;
    still.name = "still";
    still.id = 2;
    still.endFrame = 10;
    shown.animations = {still, tint};

    swif::Layer host;
    host.name = "host";
    host.flags = layerFlags;
    swif::Cast r1 = at(FlitmarkLayoutTest::cast("r1", 1, rec::cast::kReference), 100.0f, 0.0f);
    r1.reference.layer = 0;
    r1.reference.kept = 0x1234;
    r1.reference.keptValue = 7;
    swif::Cast r2 = at(FlitmarkLayoutTest::cast("r2", 2, rec::cast::kReference), 0.0f, 300.0f);
    r2.reference.layer = 0;
    swif::addCast(host, r1);
    swif::addCast(host, r2);
    swif::addCast(host, FlitmarkLayoutTest::cast("p", 3));

    swif::Scene scene;
    scene.name = "scene";
    scene.layers = {shown, host};
    swif::Layout layout;
    layout.scenes = {scene};
    return layout;
}

class ReferenceCastTest : public FlitmarkLayoutTest {
protected:
    ReferenceCast* reference(const LayerHandle& owner, const char* name)
    {
        return asReferenceCast(owner->findCast(name).get());
    }
    // World position of the private element of cast `index` of the shown layer.
    static Vec2 instancePosition(ReferenceCast* r, uint32_t index)
    {
        auto* array = static_cast<Transform2D*>(r->privateTransforms());
        return array[index].getWorldPosition();
    }
};

TEST_F(ReferenceCastTest, ReferenceCastsAreBuiltForKindThreeAndFindTheirLayer)
{
    ASSERT_TRUE(load(twoInstances()));
    LayerHandle host = scene()->findLayer("host");
    LayerHandle shown = scene()->findLayer("shown");
    ReferenceCast* r1 = reference(host, "r1");
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1->referencedLayer().get(), shown.get());
    EXPECT_EQ(r1->keptWord(), 0x1234u);
    EXPECT_EQ(r1->keptValue(), 7.0f);
    EXPECT_EQ(reference(host, "p"), nullptr);
    ASSERT_NE(r1->privateTransforms(), nullptr);
    EXPECT_EQ(countedArrayCount(r1->privateTransforms()), 2u);
    EXPECT_EQ(host->findCast("r1")->getCellCount(), 0u);
    EXPECT_EQ(host->findCast("r1")->getCells(), nullptr);
}

TEST_F(ReferenceCastTest, TwoReferencesShowTwoInstancesEachFollowingItsOwnCast)
{
    ASSERT_TRUE(load(twoInstances()));
    LayerHandle host = scene()->findLayer("host");
    LayerHandle shown = scene()->findLayer("shown");
    shown->update(0.0f);
    host->update(0.0f);
    ReferenceCast* r1 = reference(host, "r1");
    ReferenceCast* r2 = reference(host, "r2");
    const Vec2 a1 = instancePosition(r1, 0), b1 = instancePosition(r1, 1);
    const Vec2 a2 = instancePosition(r2, 0), b2 = instancePosition(r2, 1);
    EXPECT_FLOAT_EQ(a1.x, 110.0f);
    EXPECT_FLOAT_EQ(a1.y, 0.0f);
    EXPECT_FLOAT_EQ(b1.x, 100.0f);
    EXPECT_FLOAT_EQ(b1.y, 20.0f);
    EXPECT_FLOAT_EQ(a2.x, 10.0f);
    EXPECT_FLOAT_EQ(a2.y, 300.0f);
    EXPECT_FLOAT_EQ(b2.y, 320.0f);
    // The shown layer's own transforms are untouched by the instances.
    auto* own = static_cast<Cast2D*>(shown->findCast("a").get());
    EXPECT_FLOAT_EQ(own->transform2D()->getWorldPosition().x, 10.0f);

    CountingDraw draw;
    host->draw(draw);
    EXPECT_EQ(draw.layers2D, 3) << "the host layer and one instance per reference";
}

TEST_F(ReferenceCastTest, MovingAndScalingTheReferenceMovesOnlyItsInstance)
{
    ASSERT_TRUE(load(twoInstances()));
    LayerHandle host = scene()->findLayer("host");
    LayerHandle shown = scene()->findLayer("shown");
    shown->update(0.0f);
    host->update(0.0f);
    auto* r1Cast = static_cast<Cast2D*>(host->findCast("r1").get());
    r1Cast->setPosition(500.0f, 40.0f);
    r1Cast->setScale(2.0f, 2.0f);
    host->update(0.0f);
    ReferenceCast* r1 = reference(host, "r1");
    ReferenceCast* r2 = reference(host, "r2");
    EXPECT_FLOAT_EQ(instancePosition(r1, 0).x, 520.0f);
    EXPECT_FLOAT_EQ(instancePosition(r1, 0).y, 40.0f);
    EXPECT_FLOAT_EQ(instancePosition(r1, 1).y, 80.0f);
    EXPECT_FLOAT_EQ(instancePosition(r2, 0).x, 10.0f);
    EXPECT_FLOAT_EQ(instancePosition(r2, 0).y, 300.0f);
    auto* own = static_cast<Cast2D*>(shown->findCast("a").get());
    EXPECT_FLOAT_EQ(own->transform2D()->getWorldPosition().x, 10.0f);
}

TEST_F(ReferenceCastTest, AColourTrackChangesTheSharedCastsButNotAnEarlierInstance)
{
    ASSERT_TRUE(load(twoInstances()));
    LayerHandle host = scene()->findLayer("host");
    LayerHandle shown = scene()->findLayer("shown");
    ASSERT_TRUE(shown->playAnimationByName("tint"));
    shown->update(1.0f / 60.0f);
    host->update(0.0f);
    Cast* a = shown->findCast("a").get();
    EXPECT_EQ(a->getWorldColor(), 0xff0000ffu);
    auto* array = static_cast<Transform2D*>(reference(host, "r1")->privateTransforms());
    EXPECT_EQ(array[0].worldColor, 0xffffffffu) << "the instance keeps the colour it was prepared with";
}

TEST_F(ReferenceCastTest, AHiddenOrUndisplayedReferenceDrawsNoInstance)
{
    ASSERT_TRUE(load(twoInstances()));
    LayerHandle host = scene()->findLayer("host");
    CountingDraw before;
    host->draw(before);
    EXPECT_EQ(before.layers2D, 1) << "nothing of an instance before its first update";
    host->update(0.0f);
    host->findCast("r1")->setHidden(1);
    host->findCast("r2")->setDisplayed(false);
    host->update(0.0f);
    CountingDraw draw;
    host->draw(draw);
    EXPECT_EQ(draw.layers2D, 1);
}

TEST_F(ReferenceCastTest, CopiesOwnTheirReferenceDataAndPrepareAgain)
{
    ASSERT_TRUE(load(twoInstances()));
    LayerHandle host = scene()->findLayer("host");
    LayerHandle shown = scene()->findLayer("shown");
    LayerHandle copy = Layer::clone(host);
    ASSERT_TRUE(copy);
    ReferenceCast* original = reference(host, "r1");
    ReferenceCast* copied = reference(copy, "r1");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->referencedLayer().get(), shown.get());
    ASSERT_NE(copied->ownedData(), nullptr);
    EXPECT_EQ(copy->findCast("r1")->getKindData(), copied->ownedData());
    EXPECT_NE(copy->findCast("r1")->getKindData(), host->findCast("r1")->getKindData());
    EXPECT_EQ(original->ownedData(), nullptr);
    ASSERT_NE(copied->privateTransforms(), nullptr);
    EXPECT_NE(copied->privateTransforms(), original->privateTransforms());
    copy->update(0.0f);
    EXPECT_FLOAT_EQ(instancePosition(copied, 0).x, 110.0f);
}

TEST_F(ReferenceCastTest, ThreeDimensionalReferencesDrawWithTheirSceneCamera)
{
    ASSERT_TRUE(load(twoInstances(rec::layer::k3D)));
    LayerHandle host = scene()->findLayer("host");
    host->update(0.0f);
    auto* array = static_cast<Transform3D*>(reference(host, "r2")->privateTransforms());
    ASSERT_NE(array, nullptr);
    EXPECT_FLOAT_EQ(array[1].getWorldPosition().y, 320.0f);
    CountingDraw draw;
    host->draw(draw);
    EXPECT_EQ(draw.layers3D, 3);
}

// A reference whose layer is built later in the file is not found: it draws nothing and
// updates only its own transform.
TEST_F(ReferenceCastTest, AReferenceToALayerNotYetBuiltStaysEmpty)
{
    swif::Layout layout = twoInstances();
    std::swap(layout.scenes[0].layers[0], layout.scenes[0].layers[1]);
    layout.scenes[0].layers[0].casts[0].reference.layer = 1;
    layout.scenes[0].layers[0].casts[1].reference.layer = 1;
    ASSERT_TRUE(load(layout));
    LayerHandle host = scene()->findLayer("host");
    ReferenceCast* r1 = reference(host, "r1");
    ASSERT_NE(r1, nullptr);
    EXPECT_FALSE(r1->referencedLayer());
    EXPECT_EQ(r1->privateTransforms(), nullptr);
    host->update(0.0f);
    auto* r1Cast = static_cast<Cast2D*>(host->findCast("r1").get());
    EXPECT_FLOAT_EQ(r1Cast->transform2D()->getWorldPosition().x, 100.0f);
    CountingDraw draw;
    host->draw(draw);
    EXPECT_EQ(draw.layers2D, 1);
}

// Files cannot make a layer show itself (the layout check refuses rings within a scene,
// and a reference only finds layers built before it), but a reference cast built over an
// existing layer can. A layer that shows itself, and two layers that show each other, are
// each entered once per update and draw: no recursion without end.
TEST_F(ReferenceCastTest, SelfAndMutualReferencesAreNotFollowedAgain)
{
    ASSERT_TRUE(load(twoInstances()));
    LayerHandle host = scene()->findLayer("host");
    LayerHandle shown = scene()->findLayer("shown");
    // A record of kind 3 whose reference data names the host layer's own record.
    uint8_t data[rec::reference::kSize] = {};
    rec::putU64(data, rec::reference::kLayer, reinterpret_cast<uintptr_t>(host->record()));
    uint8_t selfRecord[rec::cast::kSize] = {};
    rec::putU32(selfRecord, rec::cast::kFlags, rec::cast::kReference);
    rec::putU64(selfRecord, rec::cast::kKindData, reinterpret_cast<uintptr_t>(data));
    uint8_t castData[rec::layer::kCastData2DSize] = {};
    rec::putU32(castData, rec::castdata::kColor, 0xffffffffu);
    rec::putU32(castData, rec::castdata::kDisplay, 1);
    rec::putF32(castData, rec::castdata::kScaleX2D, 1.0f);
    rec::putF32(castData, rec::castdata::kScaleY2D, 1.0f);

    // The self-showing cast joins the host's root run after "p"; it has its own transform.
    CastHandle self(createCast(selfRecord, castData, nullptr, host.get(), nullptr, false));
    ASSERT_TRUE(self);
    Transform2D ownTransform;
    self->transform = &ownTransform;
    ownTransform.bind(castData, self.get());
    ReferenceCast* selfRef = asReferenceCast(self.get());
    ASSERT_NE(selfRef, nullptr);
    ASSERT_EQ(selfRef->referencedLayer().get(), host.get());

    // And one in "shown" that shows the host back.
    CastHandle back(createCast(selfRecord, castData, nullptr, shown.get(), nullptr, false));
    Transform2D backTransform;
    back->transform = &backTransform;
    backTransform.bind(castData, back.get());

    Cast* hostLast = host->findCast("p").get();
    Cast* shownLast = shown->findCast("b").get();
    hostLast->nextSibling = self;
    self->previousSibling = hostLast;
    host->update(0.0f);
    CountingDraw selfDraw;
    host->draw(selfDraw);
    // The host with r1's and r2's instances, then once more through itself (where the
    // self-showing cast is busy) with the two instances again.
    EXPECT_EQ(selfDraw.layers2D, 6);

    shownLast->nextSibling = back;
    back->previousSibling = shownLast;
    host->update(0.0f);
    shown->update(0.0f);
    CountingDraw ringDraw;
    host->draw(ringDraw);
    // Every reference cast enters its layer at most once on the way down, so the count
    // is finite (and the same on every draw).
    EXPECT_GT(ringDraw.layers2D, 6);
    CountingDraw again;
    host->draw(again);
    EXPECT_EQ(again.layers2D, ringDraw.layers2D);

    // Unlink before teardown, so the layers' own releases do not meet the borrowed
    // transforms and the rings of handles are broken.
    hostLast->nextSibling.release();
    shownLast->nextSibling.release();
    self.release();
    back.release();
}

TEST_F(ReferenceCastTest, InstancesBuildTheirImageCellsInTheirOwnCellArrays)
{
    swif::Layout layout = twoInstances();
    swif::Cast image = at(FlitmarkLayoutTest::cast("img", 5, rec::cast::kImage), 10.0f, 5.0f);
    image.image.width = 8.0f;
    image.image.height = 4.0f;
    swif::addCast(layout.scenes[0].layers[0], image);
    ASSERT_TRUE(load(layout));
    LayerHandle host = scene()->findLayer("host");
    LayerHandle shown = scene()->findLayer("shown");
    shown->update(0.0f);
    host->update(0.0f);
    ASSERT_EQ(shown->cellCount(), 1u);
    ASSERT_NE(reference(host, "r1")->privateCells(), nullptr);
    EXPECT_EQ(countedArrayCount(reference(host, "r1")->privateCells()), 1u);
    const auto* own = static_cast<const FMS_CELL2D*>(shown->cells());
    EXPECT_FLOAT_EQ(own->positions[0][0], 10.0f) << "the shown layer's own cell stays";
    CountingDraw draw;
    host->draw(draw);
    ASSERT_EQ(draw.corners.size(), 2u);
    EXPECT_FLOAT_EQ(draw.corners[0].x, 110.0f);
    EXPECT_FLOAT_EQ(draw.corners[0].y, 5.0f);
    EXPECT_FLOAT_EQ(draw.corners[1].x, 10.0f);
    EXPECT_FLOAT_EQ(draw.corners[1].y, 305.0f);
    // Resizing the shared cast shows in every instance.
    asImageCast(shown->findCast("img").get())->setSize(20.0f, 4.0f);
    host->update(0.0f);
    const auto* mine = static_cast<const FMS_CELL2D*>(reference(host, "r2")->privateCells());
    EXPECT_FLOAT_EQ(mine->positions[2][0], 30.0f);
}

} // namespace

} // namespace flitmark_reference_cast_test
