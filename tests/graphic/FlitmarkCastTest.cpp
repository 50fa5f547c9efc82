/*
 * Loads small layers built in memory and checks how casts link into a tree, inherit from their
 * parents, follow animation tracks, and are copied and freed. Setters store a value and mark the
 * transform stale; a layer update, or a world query on a cast that has a layer, then recomputes
 * the world values. Many checks therefore depend on whether an update lies between the setter and
 * the read. The copy tests compare the allocator's live count before and after, so a leaked or
 * doubly held object shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Transform.h"
#include "support/FlitmarkLayoutFixture.h"

namespace flitmark_cast_test {

namespace {

using namespace Flitmark;

constexpr float kEps = 1e-3f;
// One update with this step advances an animation by one frame, which lets the tests count frames
// by counting updates.
constexpr float kFrame = 1.0f / 60.0f;

class FlitmarkCast : public FlitmarkLayoutTest {
protected:
    // The handle from findCast is gone when this returns, so the plain pointer holds no reference
    // and is good only while the layer keeps the cast. The downcast is unchecked: use this in 2D
    // layers and find3D in 3D ones.
    Cast2D* find(const char* name) const { return static_cast<Cast2D*>(layer->findCast(name).get()); }
    Cast3D* find3D(const char* name) const { return static_cast<Cast3D*>(layer->findCast(name).get()); }
    // The begin iterator is taken by value because the walk itself advances it.
    std::vector<std::string> names(CastIterator begin, const CastIterator& end)
    {
        std::vector<std::string> out;
        for (; begin.notEqual(end); begin.next())
            out.push_back((*begin.currentRef())->getName());
        return out;
    }
};

// root "a" with children "b" (child "e") and "c"; root "d".
swif::Layer smallTree()
{
    swif::Layer description;
    description.name = "tree";
    // addCast returns the record index, which later calls pass as the parent. The indices run a 0,
    // b 1, c 2, d 3, e 4 while the ids start at 1, and e comes last although it hangs under b, so
    // record order differs from tree order.
    const int a = swif::addCast(description, FlitmarkLayoutTest::cast("a", 1));
    const int b = swif::addCast(description, FlitmarkLayoutTest::cast("b", 2), a);
    swif::addCast(description, FlitmarkLayoutTest::cast("c", 3, 7), a); // kind 7: a plain cast
    swif::addCast(description, FlitmarkLayoutTest::cast("d", 4));
    swif::addCast(description, FlitmarkLayoutTest::cast("e", 5), b);
    return description;
}

TEST_F(FlitmarkCast, LayerBuildsTheTreeFromItsRecords)
{
    ASSERT_TRUE(loadLayer(smallTree()));
    ASSERT_EQ(layer->castCount(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        ASSERT_NE(layer->castAt(i), nullptr);
        EXPECT_EQ(layer->castAt(i)->value, static_cast<int32_t>(i)) << "a cast's index is its record's";
        // Transforms form one array in record order. The cast to Transform2D has to come before
        // the addition, because the pointer step depends on the element type.
        EXPECT_EQ(layer->castAt(i)->getTransform(), static_cast<Transform2D*>(layer->transforms()) + i);
    }
    Cast2D* a = find("a");
    EXPECT_EQ(names(layer->castsBegin(), layer->castsEnd()), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(names(a->childrenBegin(), a->childrenEnd()), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(find("e")->parent, find("b"));
    EXPECT_EQ(find("c")->previousSibling, find("b"));
    EXPECT_EQ(a->lastChild.get(), find("c"));
    EXPECT_EQ(find("d")->parent, nullptr);
    EXPECT_EQ(Cast::lastSibling(find("b")).get(), find("c"));
    // A null start gives an empty handle, so callers need no check of their own before asking for
    // the last sibling.
    EXPECT_TRUE(Cast::lastSibling(nullptr).empty());
    EXPECT_EQ(find("c")->getKind(), 7u);
    EXPECT_EQ(find("c")->getId(), 3u);
    EXPECT_EQ(find("e")->getScene(), scene());
    EXPECT_EQ(find("e")->getTextureLists(), nullptr) << "a layout without texture lists";
    EXPECT_FALSE(layer->findCast("missing"));
    EXPECT_FALSE(layer->findCast(nullptr));
    // Every slot, both root handles and the links hold one reference each.
    EXPECT_EQ(a->refCount(), 2);
    // For d these are its slot, the layer's last-root handle and the next link of a. Parent links
    // are not counted: a has two children pointing at it and still shows just its slot and the
    // first-root handle.
    EXPECT_EQ(find("d")->refCount(), 3);
}

TEST_F(FlitmarkCast, KindDataUserDataAndTextureLists)
{
    swif::Layout layout = richSampleLayout();
    swif::Cast duplicate = cast("twice", 9);
    duplicate.hasUserData = true;
    // The same name appears twice with different values, so the lookup below can tell whether the
    // search stops at the first match.
    duplicate.userData = {{"font_type", 7}, {"font_type", 8}};
    swif::addCast(layout.scenes[0].layers[0], duplicate);
    swif::Cast empty = cast("empty", 10);
    // A user data block with no entries is a different case from no block at all, and both must
    // give null.
    empty.hasUserData = true;
    swif::addCast(layout.scenes[0].layers[0], empty);
    load(layout);
    ASSERT_TRUE(project);
    layer = project->findScene("title")->findLayer("menu");

    const uint8_t* value = find("root")->findUserData("font_align_h");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(rec::u32(value, 0), 1u);
    EXPECT_EQ(rec::u32(find("twice")->findUserData("font_type"), 0), 7u) << "the first entry of a name wins";
    EXPECT_EQ(find("empty")->findUserData("font_type"), nullptr);
    EXPECT_EQ(find("logo")->findUserData("font_type"), nullptr) << "no user data block";
    // A name that is merely the beginning of a stored one must not match.
    EXPECT_EQ(find("root")->findUserData("font_typ"), nullptr);

    EXPECT_EQ(find("logo")->getEffectKind(), 1u);
    EXPECT_EQ(find("panel")->getEffectKind(), 2u);
    EXPECT_EQ(find("root")->getEffectKind(), 0u);
    EXPECT_EQ(find("anchored")->getAnchorCell(), 5u);
    EXPECT_NE(find("logo")->getKindData(), nullptr);
    ASSERT_NE(find("logo")->getTextureLists(), nullptr);
    EXPECT_STREQ(find("logo")->getTextureList(1)->getName(), "font");
    // An index past the end of the lists gives null instead of an entry.
    EXPECT_EQ(find("logo")->getTextureList(2), nullptr);
}

TEST_F(FlitmarkCast, HiddenLooksAtTheLowByteOnly)
{
    ASSERT_TRUE(loadLayer(smallTree()));
    Cast2D* a = find("a");
    a->setHidden(1);
    EXPECT_TRUE(a->isHidden());
    // 0x100 has a low byte of 0 and counts as visible, while 0x1ff has a low byte of 0xff and
    // counts as hidden.
    a->setHidden(0x100);
    EXPECT_FALSE(a->isHidden());
    a->setHidden(0x1ff);
    EXPECT_TRUE(a->isHidden());
    EXPECT_FALSE(find("b")->isHidden()) << "hiding is not inherited";
}

TEST_F(FlitmarkCast, SettersClearTheirFlagAndMarkOnlyRealChanges)
{
    swif::Layer description;
    description.name = "set";
    // The flag bits have to be set at load: the checks below look for cleared flags and would
    // prove nothing if the bits had never been there.
    swif::Cast c = cast("c", 1, 0x100 | 0x400 | 0x1000000 | 0x4000000);
    c.data.position[0] = 5.0f;
    c.data.color = 0xff00ff00;
    swif::addCast(description, c);
    ASSERT_TRUE(loadLayer(description));
    Cast2D* cast2 = find("c");
    // This update clears the stale bits left from loading, so a bit seen later can only come from
    // a setter.
    layer->update(kFrame);
    Transform* t = cast2->getTransform();
    ASSERT_EQ(t->stale & (stale::kMatrix | stale::kColor | stale::kIllumination | stale::kCells), 0u)
        << "the first update computes everything";

    // A setter does two separate things: it clears its flag even when the value is the same, and
    // it marks the transform only when the value differs. Here x stays 5, and the next call
    // changes it to 6.
    cast2->setPosition(5.0f, 0.0f);
    EXPECT_FALSE(cast2->flags & castflag::kPositionUnchanged);
    EXPECT_FALSE(t->isStale(stale::kMatrix)) << "same values: the matrix stays current";
    cast2->setPosition(6.0f, 0.0f);
    EXPECT_TRUE(t->isStale(stale::kMatrix));

    cast2->setColor(0xff00ff00);
    EXPECT_FALSE(cast2->flags & castflag::kColorUnchanged);
    EXPECT_FALSE(t->isStale(stale::kColor));
    cast2->setColor(0x8000ff00);
    EXPECT_TRUE(t->isStale(stale::kColor));
    cast2->setIllumination(0);
    EXPECT_FALSE(cast2->flags & castflag::kIlluminationUnchanged);
    EXPECT_FALSE(t->isStale(stale::kIllumination));

    // The cast's own display state changes at once, but the world state is a computed result and
    // keeps its old value until the update below.
    cast2->setDisplayed(false);
    EXPECT_FALSE(cast2->isDisplayed());
    EXPECT_TRUE(cast2->isWorldDisplayed()) << "takes effect at the next update";
    layer->update(kFrame);
    EXPECT_FALSE(cast2->isWorldDisplayed());
    EXPECT_EQ(cast2->getWorldColor(), 0x8000ff00u);
}

TEST_F(FlitmarkCast, NoScaleFlagKeepsScaleOneUntilAScaleIsWritten)
{
    swif::Layer description;
    description.name = "scale";
    // The record stores a scale of 2 together with the flag that suppresses it, so the first world
    // scale read is 1.
    swif::Cast c = cast("c", 1, 0x400);
    c.data.scale[0] = c.data.scale[1] = 2.0f;
    swif::addCast(description, c);
    swif::Cast t = cast("tracked", 2, 0x400);
    t.data.scale[0] = 2.0f;
    swif::addCast(description, t);
    swif::Animation grow;
    grow.name = "grow";
    grow.endFrame = 10;
    // The binding names the cast by its id, 2, and property 6 is the x scale. Its single key holds
    // 4 from frame 0 on.
    grow.bindings = {{2, {track(6, {{0, 4.0}})}}};
    description.animations = {grow};
    ASSERT_TRUE(loadLayer(description));
    Cast2D* c2 = find("c");
    EXPECT_FLOAT_EQ(c2->getWorldScale().x, 1.0f);
    // The written value equals the stored one, so what changes the result is the cleared flag: the
    // world scale goes from 1 to 2 without a layer update.
    c2->setScale(2.0f, 2.0f);
    EXPECT_FLOAT_EQ(c2->getWorldScale().x, 2.0f) << "the stored scale applies from now on";
    layer->update(kFrame);
    EXPECT_FLOAT_EQ(find("tracked")->getWorldScale().x, 4.0f);
    // A track that writes a scale clears the flag just as the setter does; otherwise the sampled 4
    // would have no effect.
    EXPECT_FALSE(find("tracked")->flags & castflag::kNoScale);
}

// Parent "p" at (100, 50), a quarter turn, scale 2; child "c" at (10, 0), scale (3, 1);
// "free" under it with parent-transform mode 1.
swif::Layer productTree()
{
    swif::Layer description;
    description.name = "products";
    swif::Cast p = FlitmarkLayoutTest::cast("p", 1);
    p.data.position[0] = 100.0f;
    p.data.position[1] = 50.0f;
    // Record rotations count 65536 units to a full turn, so 16384 is a quarter.
    p.data.rotation[0] = 16384;
    p.data.scale[0] = p.data.scale[1] = 2.0f;
    const int pi = swif::addCast(description, p);
    swif::Cast c = FlitmarkLayoutTest::cast("c", 2);
    c.data.position[0] = 10.0f;
    c.data.scale[0] = 3.0f;
    swif::addCast(description, c, pi);
    // The parent-transform mode sits in the flags from bit 16 up. Apart from it, this cast has the
    // same position and scale as c, so differences between the two come from the mode.
    swif::Cast free = FlitmarkLayoutTest::cast("free", 3, 1u << 16);
    free.data.position[0] = 10.0f;
    free.data.scale[0] = 3.0f;
    swif::addCast(description, free, pi);
    return description;
}

TEST_F(FlitmarkCast, WorldMatrixIsTheParentsTimesTranslateRotateScale)
{
    ASSERT_TRUE(loadLayer(productTree()));
    layer->update(kFrame);
    Cast2D* c = find("c");
    const Vec2 position = c->getWorldPosition();
    // (10, 0) scaled by 2 and turned by (cos, sin; -sin, cos) at a quarter turn: (0, -20).
    EXPECT_NEAR(position.x, 100.0f, kEps);
    EXPECT_NEAR(position.y, 30.0f, kEps);
    // Scales multiply down the tree: 2 × 3 in x and 2 × 1 in y.
    EXPECT_NEAR(c->getWorldScale().x, 6.0f, kEps);
    EXPECT_NEAR(c->getWorldScale().y, 2.0f, kEps);

    // The order of the factors matters: the parent's translation, turn and scale stand to the left
    // of the child's, so the child's offset is scaled and turned before the parent's position is
    // added.
    const Matrix2D expected =
        multiply(multiply(multiply(translation2D(100, 50), rotation2D(kPi / 2)), scale2D(2, 2)),
                 multiply(translation2D(10, 0), scale2D(3, 1)));
    const Matrix2D& world = static_cast<Transform2D*>(c->getTransform())->world;
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(world.m[r][k], expected.m[r][k], kEps) << r << k;

    // Moving the parent moves the child at the next update, through the stale bits.
    find("p")->setPosition(0.0f, 0.0f);
    EXPECT_FALSE(c->getTransform()->isStale(stale::kMatrix)) << "the child is marked when its parent recomputes";
    layer->update(kFrame);
    // This reads the transform directly, not through the cast, so the new value must come from the
    // update above. With the parent at the origin, the child's offset of (0, -20) remains.
    EXPECT_NEAR(static_cast<Transform2D*>(c->getTransform())->getWorldPosition().y, -20.0f, kEps);
}

TEST_F(FlitmarkCast, ParentTransformModeKeepsOwnRotationAndScale2D)
{
    ASSERT_TRUE(loadLayer(productTree()));
    layer->update(kFrame);
    Cast2D* free = find("free");
    EXPECT_NEAR(free->getWorldPosition().x, 100.0f, kEps) << "the position still follows the parent";
    // The offset (10, 0) still passes through the parent's whole matrix, giving the same (100, 30)
    // as c.
    EXPECT_NEAR(free->getWorldPosition().y, 30.0f, kEps);
    EXPECT_NEAR(free->getWorldScale().x, 3.0f, kEps) << "own scale, no inherited scale or turn";
    EXPECT_NEAR(free->getWorldScale().y, 1.0f, kEps);
    const Matrix2D& world = static_cast<Transform2D*>(free->getTransform())->world;
    // An inherited quarter turn would leave a nonzero value in this off-diagonal cell.
    EXPECT_NEAR(world.m[0][1], 0.0f, kEps);
}

TEST_F(FlitmarkCast, ColourIlluminationAndDisplayInheritance)
{
    swif::Layer description;
    description.name = "colours";
    swif::Cast p = cast("p", 1);
    p.data.color = 0x80ff8040;
    p.data.illumination = 0x00f01010;
    const int pi = swif::addCast(description, p);
    // These three flags ask for the parent's colour, illumination and display state. The cast
    // named own has the same values without them and serves as the control.
    swif::Cast inherit = cast("inherit", 2, 0x20 | 0x40 | 0x80);
    inherit.data.color = 0xff808080;
    inherit.data.illumination = 0x00201010;
    swif::addCast(description, inherit, pi);
    swif::Cast own = cast("own", 3);
    own.data.color = 0xff808080;
    own.data.illumination = 0x00201010;
    swif::addCast(description, own, pi);
    ASSERT_TRUE(loadLayer(description));
    layer->update(kFrame);

    EXPECT_EQ(find("inherit")->getWorldColor(), multiplyColor(0xff808080, 0x80ff8040));
    // Each byte is multiplied as a fraction of 255: ff × 80 gives 80, 80 × ff gives 80, 80 × 80
    // gives 40 and 80 × 40 gives 20.
    EXPECT_EQ(find("inherit")->getWorldColor(), 0x80804020u);
    // The sum f0 + 20 is 110 in hex and stops at ff instead of carrying into the next byte; 10 +
    // 10 gives 20.
    EXPECT_EQ(find("inherit")->getWorldIllumination(), 0x00ff2020u) << "added, saturating";
    EXPECT_EQ(find("own")->getWorldColor(), 0xff808080u);
    EXPECT_EQ(find("own")->getWorldIllumination(), 0x00201010u);

    find("p")->setColor(0xffffffff);
    EXPECT_TRUE(find("p")->getTransform()->isStale(stale::kColor));
    layer->update(kFrame);
    EXPECT_EQ(find("inherit")->getWorldColor(), 0xff808080u);
    find("p")->setColor(0x00000000);
    layer->update(kFrame);
    EXPECT_EQ(find("own")->getWorldColor(), 0xff808080u) << "only children with the colour flag follow";

    find("p")->setDisplayed(false);
    layer->update(kFrame);
    EXPECT_FALSE(find("inherit")->isWorldDisplayed());
    // Without the display flag a child stays visible under a parent that is not displayed.
    EXPECT_TRUE(find("own")->isWorldDisplayed());
}

TEST_F(FlitmarkCast, TrackValuesByProperty)
{
    swif::Layer description;
    description.name = "tracks";
    swif::Cast c = cast("c", 1, 0x100 | 0x200 | 0x400 | 0x1000000 | 0x2000000 | 0x4000000);
    c.data.color = 0x80808080;
    swif::addCast(description, c);
    swif::Animation a;
    a.name = "a";
    a.id = 4;
    a.endFrame = 100;
    // All tracks hold a single key at frame 0, so one update is enough to apply them. Some name
    // properties that a plain 2D cast lacks, and these must leave its values alone.
    a.bindings = {{1,
                   {
                       track(0, {{0, 12.0}}),         // position x
                       track(2, {{0, 99.0}}),         // position z: none in 2D
                       track(3, {{0, 999.0}}),        // rotation x: none in 2D
                       track(8, {{0, 9.0}}),          // scale z: none in 2D
                       track(5, {{0, 8192.0}}),       // rotation
                       track(21, {{0, -0.5}}),        // red below 0
                       track(24, {{0, 1.5}}),         // alpha above 1
                       track(22, {{0, 0.5}}),         // green
                       track(13, {{0, 0x12345678}}),  // vertex colour: no vertices on a plain cast
                       track(41, {{0, 1.0}}),         // illumination red
                       track(10, {{0, 0.0}}),         // display
                       track(45, {{0, 1.0}}),         // unknown
                   }}};
    description.animations = {a};
    ASSERT_TRUE(loadLayer(description));
    layer->update(kFrame);
    Cast2D* c2 = find("c");
    Transform2D* t = c2->transform2D();
    EXPECT_FLOAT_EQ(t->getPosition().x, 12.0f);
    EXPECT_EQ(t->getRotation(), 8192);
    EXPECT_FLOAT_EQ(c2->getScale().x, 1.0f);
    EXPECT_TRUE(c2->flags & castflag::kNoScale) << "a 2D cast ignores scale z, flags included";
    EXPECT_FALSE(c2->flags & castflag::kPositionUnchanged);
    EXPECT_FALSE(c2->flags & castflag::kNoRotation);
    // Red is the low byte. Starting from 80808080, red becomes 00, green 127.5 is cut to 7f, blue
    // has no track and stays 80, and alpha becomes ff.
    EXPECT_EQ(c2->getColor(), 0xff807f00u) << "red clamped to 0, alpha to 255, green 0.5 × 255 truncated";
    EXPECT_FALSE(c2->flags & castflag::kColorUnchanged);
    EXPECT_FALSE(c2->flags & castflag::kVertexColorsUnchanged) << "cleared even where nothing is written";
    EXPECT_FALSE(t->isStale(stale::kCellVertexColors));
    EXPECT_EQ(c2->getIllumination(), 0x000000ffu);
    EXPECT_FALSE(c2->flags & castflag::kIlluminationUnchanged);
    EXPECT_FALSE(c2->isDisplayed());
    EXPECT_FALSE(c2->isWorldDisplayed());
    // The update samples the tracks before it recomputes, so the bits they set are already used up
    // when it returns.
    EXPECT_EQ(t->stale & (stale::kMatrix | stale::kColor | stale::kIllumination | stale::kCells), 0u);
    // The data block the file holds stays as loaded: the layer animates its own copy.
    EXPECT_NE(c2->castData, nullptr);
    // The block is reached through the layer's record, not through the cast, whose pointer leads
    // to the animated copy. Position x is still 0 here although the cast now has 12.
    const uint8_t* fileData = rec::ptr(layer->record(), rec::layer::kCastData);
    EXPECT_FLOAT_EQ(rec::f32(fileData, rec::castdata::kPositionX), 0.0f);
}

TEST_F(FlitmarkCast, FinishedTracksAreSkippedUntilTheFrameIsSet)
{
    swif::Layer description;
    description.name = "skip";
    swif::addCast(description, cast("c", 1));
    swif::addCast(description, cast("r", 2));
    swif::Animation a;
    a.name = "move";
    a.endFrame = 100;
    // The same ten-frame curve as the x track of c, but with the repeat flag, so the two casts
    // differ only in what happens after frame 10.
    swif::Track repeating = track(0, {{0, 0.0}, {10, 100.0}}, 10);
    repeating.flags |= 0x100;
    a.bindings = {{1, {track(0, {{0, 0.0}, {10, 100.0}}, 10), track(1, {{0, 0.0}, {100, 100.0}}, 100)}},
                  {2, {repeating}}};
    description.animations = {a};
    ASSERT_TRUE(loadLayer(description));
    // Fifteen updates carry the animation past the end of the x track at frame 10, while the y
    // track runs on to frame 100.
    for (int i = 0; i < 15; ++i)
        layer->update(kFrame);
    Cast2D* c = find("c");
    EXPECT_FLOAT_EQ(c->getWorldPosition().x, 100.0f);
    // This overwrites both coordinates. The next update restores y from its running track and
    // leaves x at 5.
    c->setPosition(5.0f, 0.0f);
    find("r")->setPosition(5.0f, 0.0f);
    layer->update(kFrame);
    EXPECT_FLOAT_EQ(c->getWorldPosition().x, 5.0f) << "an inactive track leaves the screen's value";
    EXPECT_FLOAT_EQ(c->getWorldPosition().y, 16.0f) << "while the binding's other track goes on";
    // Frame 16 of a ten-frame loop is frame 6, where the curve stands at 60.
    EXPECT_FLOAT_EQ(find("r")->getWorldPosition().x, 60.0f) << "a repeating track is never finished";
    // Frame 20 lies beyond the last key, so the forced track gives its end value of 100 and
    // replaces the 5 set by hand.
    layer->setFrame(20.0f);
    layer->update(kFrame);
    EXPECT_FLOAT_EQ(c->getWorldPosition().x, 100.0f) << "setting the frame forces every track";
}

TEST_F(FlitmarkCast, WorldQueryWithoutLayerRecomputesNothing)
{
    ASSERT_TRUE(loadLayer(productTree()));
    layer->update(kFrame);
    Cast2D* c = find("c");
    c->setPosition(20.0f, 0.0f);
    Layer* owner = c->layer;
    // Without a layer the query cannot refresh stale values and returns what the transform last
    // held. The pointer is put back afterwards so that the second query can.
    c->layer = nullptr;
    EXPECT_NEAR(c->getWorldPosition().y, 30.0f, kEps) << "the values the transform holds";
    c->layer = owner;
    // The new offset of 20 is doubled and turned to -40, and 50 - 40 gives 10.
    EXPECT_NEAR(c->getWorldPosition().y, 10.0f, kEps) << "made current on demand";
}

TEST_F(FlitmarkCast, Modes3DFollowTheParentsPositionOnly)
{
    swif::Layer description;
    description.name = "space";
    // This flag makes the layer 3D, which is what allows find3D and the Transform3D casts below.
    description.flags = 1;
    swif::Cast g = cast("g", 1);
    g.data.rotation[2] = 16384;
    g.data.scale[0] = g.data.scale[1] = g.data.scale[2] = 2.0f;
    const int gi = swif::addCast(description, g);
    swif::Cast p = cast("p", 2);
    p.data.position[0] = 10.0f;
    p.data.rotation[0] = 16384;
    const int pi = swif::addCast(description, p, gi);
    // Mode 5 takes the position through the parent but turn and scale from the grandparent. The
    // parent's own x rotation makes the two differ, so a mix-up would show.
    swif::Cast follow = cast("follow", 3, 5u << 16);
    follow.data.position[0] = 1.0f;
    swif::addCast(description, follow, pi);
    swif::Cast billboard = cast("billboard", 4, 1u << 16);
    billboard.data.position[0] = 1.0f;
    billboard.data.scale[0] = 4.0f;
    swif::addCast(description, billboard, pi);
    ASSERT_TRUE(loadLayer(description));
    layer->update(kFrame);

    Transform3D* pt = find3D("p")->transform3D();
    Transform3D* gt = find3D("g")->transform3D();
    Transform3D* ft = find3D("follow")->transform3D();
    // Both modes must place a child at (1, 0, 0) where the parent's full world matrix puts that
    // point.
    const Vec3 at = transformPoint(pt->world, {1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(ft->getWorldPosition().x, at.x, kEps);
    EXPECT_NEAR(ft->getWorldPosition().y, at.y, kEps);
    EXPECT_NEAR(ft->getWorldPosition().z, at.z, kEps);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(ft->world.m[r][k], gt->world.m[r][k], kEps) << "the grandparent's turn and scale";

    Cast3D* b = find3D("billboard");
    EXPECT_NEAR(b->getWorldScale().x, 4.0f, kEps);
    EXPECT_NEAR(b->getWorldScale().y, 1.0f, kEps);
    EXPECT_NEAR(b->transform3D()->world.m[0][1], 0.0f, kEps) << "no rotation";
    EXPECT_NEAR(b->getWorldPosition().y, at.y, kEps);

    Cast3D* g3 = find3D("g");
    g3->setRotation(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(g3->getTransform()->isStale(stale::kMatrix));
    layer->update(kFrame);
    // The angles are the same as before, and the update in between cleared the bit, so the mark
    // can only come from this call. Unlike setPosition, the rotation setter does not compare
    // values first.
    g3->setRotation(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(g3->getTransform()->isStale(stale::kMatrix)) << "a rotation setter always marks";
    EXPECT_NEAR(g3->getWorldRotation().z, 0.0f, kEps);
    // The setter takes radians, whereas the record states the same quarter turn as 16384.
    g3->setRotation(0.0f, 0.0f, kPi / 2);
    EXPECT_NEAR(g3->getRotation().z, kPi / 2, 1e-4f);
    EXPECT_NEAR(g3->getWorldRotation().z, kPi / 2, 1e-3f);
    g3->setPosition(1, 2, 3);
    // g is a root, so its world position equals its own, and the query refreshes it without an
    // update.
    EXPECT_FLOAT_EQ(g3->getWorldPosition().z, 3.0f);
    EXPECT_FLOAT_EQ(g3->getPosition().y, 2.0f);
}

TEST_F(FlitmarkCast, CopiesHaveNoLinksAndOwnTheirRecord)
{
    ASSERT_TRUE(loadLayer(smallTree()));
    Cast2D* a = find("a");
    // Hiding the source after loading shows that a copy takes the flags as they are now, not those
    // in the record.
    a->setHidden(1);
    const long before = allocator->live;
    {
        CastHandle copy = cloneCast(a);
        ASSERT_TRUE(copy);
        // A copy has no slot in a layer, and -1 marks that.
        EXPECT_EQ(copy->value, -1);
        EXPECT_FALSE(copy->firstChild);
        EXPECT_EQ(copy->parent, nullptr);
        EXPECT_EQ(copy->layer, nullptr);
        EXPECT_EQ(copy->getTransform(), nullptr);
        EXPECT_EQ(copy->file, nullptr);
        EXPECT_TRUE(copy->isHidden()) << "the source's current flags";
        EXPECT_TRUE(copy->ownsRecordCopy);
        EXPECT_NE(copy->record, a->record);
        EXPECT_STREQ(copy->getName(), "a");
        EXPECT_FALSE(copy->cellsBuilt);
        EXPECT_FALSE(copy->is3D);
        // With no transform to read, world queries fall back to zero values.
        EXPECT_EQ(copy->getWorldColor(), 0u);
        EXPECT_FLOAT_EQ(static_cast<Cast2D*>(copy.get())->getWorldPosition().x, 0.0f);
        copy->update(kFrame, nullptr, nullptr, nullptr); // nothing to update, nothing breaks
    }
    EXPECT_EQ(allocator->live, before) << "the copy and its record copy went back";
    EXPECT_TRUE(cloneCast(nullptr).empty());

    // Out of memory for the record copy: no copy at all.
    allocator->failAfter = allocator->requests + 1;
    // One more request succeeds, the cast itself, and the next one, for its record copy, fails.
    // The cast must then be given back, or the live count below would be one too high.
    EXPECT_TRUE(cloneCast(a).empty());
    allocator->failAfter = -1;
    EXPECT_EQ(allocator->live, before);
}

TEST_F(FlitmarkCast, ReleasingTheLastHandleFreesASubtreeOnce)
{
    ASSERT_TRUE(loadLayer(smallTree()));
    const long before = allocator->live;
    CastHandle copy = cloneCastTree(find("a"), nullptr);
    ASSERT_TRUE(copy);
    std::vector<std::string> children = names(copy->childrenBegin(), copy->childrenEnd());
    EXPECT_EQ(children, (std::vector<std::string>{"b", "c"}));
    EXPECT_STREQ(copy->firstChild->firstChild->getName(), "e");
    EXPECT_EQ(copy->firstChild->parent, copy.get());
    EXPECT_FALSE(copy->nextSibling) << "a tree copy leaves the source's siblings";
    // Each of a, b, c and e costs two allocations, which makes 8; d is a sibling of the root and
    // is left out.
    EXPECT_EQ(allocator->live, before + 8) << "four casts and four record copies";
    CastHandle keep = copy->firstChild; // "b" outlives the root, with its child and next sibling
    copy.release();
    // Only a and its record copy are freed. The extra handle keeps b alive, and b in turn holds e
    // as its child and c as its next sibling, so three casts with two allocations each remain.
    EXPECT_EQ(allocator->live, before + 6);
    EXPECT_STREQ(keep->nextSibling->getName(), "c");
    EXPECT_STREQ(keep->firstChild->getName(), "e");
    keep.release();
    EXPECT_EQ(allocator->live, before);
}

TEST(FlitmarkCastRun, LongSiblingRunsAreFreedAndUpdatedWithoutRecursion)
{
    FlitmarkTestAllocator& allocator = FlitmarkTestAllocator::install();
    // The run is long enough that one nested call per sibling would be likely to exhaust the
    // stack, both in update and in release.
    constexpr int kCount = 200000;
    {
        CastHandle first(newObject<Cast2D>());
        Cast* last = first.get();
        for (int i = 1; i < kCount; ++i) {
            Cast2D* next = newObject<Cast2D>();
            ASSERT_NE(next, nullptr);
            // Each cast owns the next through this handle, while the link back is a plain pointer.
            // That keeps last valid after the local handle is gone and avoids a cycle of
            // references.
            last->nextSibling = CastHandle(next);
            next->previousSibling = last;
            last = next;
        }
        first->update(kFrame, nullptr, nullptr, nullptr);
        EXPECT_EQ(Cast::lastSibling(first.get()).get(), last);
        // Casts created directly, with no record, cost one allocation each.
        EXPECT_EQ(allocator.live, kCount);
    }
    // The end of the block released the first handle, and the whole chain has to go with it.
    EXPECT_EQ(allocator.live, 0);
}

} // namespace

} // namespace flitmark_cast_test
