/*
 * Checks the matrix and colour arithmetic and the 2D and 3D transforms built on it. The transform
 * tests fill a raw data block, bind it to a transform and call compose with an optional parent
 * matrix and an anchor offset, in 2D also with a scene, and then read the world position, scale or
 * rotation. The scene supplies the screen fit, which depends on design size, screen size and
 * aspect factor and is refreshed with updateScreenFit. The last tests cover counted transform
 * arrays and who owns a copied data block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Geometry.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Transform.h"
#include "support/FlitmarkLayoutFixture.h"

namespace flitmark_transform_test {

namespace {

using namespace Flitmark;

constexpr float kEps = 1e-3f;

TEST(FlitmarkGeometry, ProductsApplyTheRightFactorFirst)
{
    // translation × rotation: the point turns about the origin, then moves.
    const Matrix2D m = multiply(translation2D(10.0f, 0.0f), rotation2D(kPi / 2));
    const Vec2 p = transformPoint(m, {1.0f, 0.0f});
    EXPECT_NEAR(p.x, 10.0f, kEps);
    EXPECT_NEAR(p.y, -1.0f, kEps) << "the rotation is (cos, sin; -sin, cos)";

    // Uneven scale, rotation and translation together give every entry of the matrix a part in the
    // inverse, so an error in one term shows in the product.
    const Matrix2D a = multiply(multiply(translation2D(3.0f, -4.0f), rotation2D(0.7f)), scale2D(2.0f, 0.5f));
    const Matrix2D round = multiply(inverse(a), a);
    const Matrix2D id = identity2D();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(round.m[r][c], id.m[r][c], kEps) << r << c;

    const Matrix2D singular = inverse(scale2D(0.0f, 3.0f));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(singular.m[r][c], 0.0f) << "a singular matrix inverts to zero, never to infinities";

    Matrix3D t = identity3D();
    // Translation sits in the last column. The scale comes first, 1 × 2 + 5 = 7; the reverse order
    // would give 12.
    t.m[0][3] = 5.0f;
    const Vec3 q = transformPoint(multiply(t, scale3D(2.0f, 3.0f, 4.0f)), {1.0f, 1.0f, 1.0f});
    EXPECT_FLOAT_EQ(q.x, 7.0f);
    EXPECT_FLOAT_EQ(q.y, 3.0f);
    EXPECT_FLOAT_EQ(q.z, 4.0f);
    Vec3 tiny{1e-7f, 0.0f, 0.0f};
    // The length is returned even when the vector is too short to be changed.
    EXPECT_NEAR(normalise(tiny), 1e-7f, 1e-9f);
    EXPECT_EQ(tiny.x, 1e-7f) << "a vector too short to normalise is left alone";
}

TEST(FlitmarkGeometry, ColourChannelArithmetic)
{
    struct Case {
        uint32_t a, b, multiplied, added;
    } cases[] = {
        {0xffffffff, 0x80402010, 0x80402010, 0xffffffff},
        {0x80808080, 0x80808080, 0x40404040, 0xffffffff},
        {0x000000ff, 0x00000001, 0x00000001, 0x000000ff},
        {0x01020304, 0x10203040, 0x00000001, 0x11223344},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(multiplyColor(c.a, c.b), c.multiplied) << std::hex << c.a << " " << c.b;
        EXPECT_EQ(addColorSaturated(c.a, c.b), c.added) << std::hex << c.a << " " << c.b;
    }
    EXPECT_EQ(blendColor(0x00ff00ff, 0x00ff0001, 0.5f), 0x00ff0080u) << "equal channels stay, others mix";
    // At factor 2 the low channel would reach 255 - 2 × 255 = -255 and is clamped to 0; wrapping
    // would give a bright value instead.
    EXPECT_EQ(blendColor(0x000000ff, 0x00000000, 2.0f), 0x00000000u) << "an overshooting blend saturates";
}

// Transforms over a hand-filled data block, in the scene of a loaded layout.
class FlitmarkTransform : public FlitmarkLayoutTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, since overriding SetUp replaces its call. The
        // block then gets white, shown and unit scale; the zero scale left by memset would flatten
        // every matrix. It is not bound yet: place does that.
        FlitmarkLayoutTest::SetUp();
        std::memset(data, 0, sizeof(data));
        rec::putU32(data, rec::castdata::kColor, 0xffffffff);
        data[rec::castdata::kDisplay] = 1;
        rec::putF32(data, rec::castdata::kScaleX2D, 1.0f);
        rec::putF32(data, rec::castdata::kScaleY2D, 1.0f);
    }
    // Loads an empty layer with the given design size and fits it to the given screen. Aspect
    // factor and screen size are set before updateScreenFit so that the fit is taken from them,
    // and the default factor of 1 is set explicitly so that no earlier value carries over.
    Scene* designScene(float width, float height, uint32_t screenWidth, uint32_t screenHeight, float aspect = 1.0f)
    {
        swif::Layer empty;
        empty.name = "empty";
        loadLayer(empty, width, height);
        setAspectRatio(aspect);
        setScreenSize(packScreenSize(screenWidth, screenHeight));
        scene()->updateScreenFit();
        return scene();
    }
    // Binds again after writing, because bind is what loads the fields into the transform. A test
    // that changes the block later has to repeat the bind. Leaving out scaleFit resets that word
    // to 0.
    void place(float x, float y, uint16_t placement, uint16_t scaleFit = 0)
    {
        rec::putF32(data, rec::castdata::kPositionX, x);
        rec::putF32(data, rec::castdata::kPositionY, y);
        rec::putU16(data, rec::castdata::kPlacement, placement);
        rec::putU16(data, rec::castdata::kScaleFit, scaleFit);
        t.bind(data, nullptr);
    }

    uint8_t data[48];
    Transform2D t;
};

// The low digit of the word selects the treatment: 0 none, 1 anchored, 2 scaled. The high digit
// numbers a 3 × 3 grid row by row, so 2 is top right, 3 left middle and 8 bottom right. An
// anchored position gains the extra screen size in full on the far side and half of it in the
// middle: 1800 + 640 = 2440, 1000 + 320 = 1320, 500 + 180 = 680.
TEST_F(FlitmarkTransform, PlacementAnchorsAndScalesRootPositions)
{
    struct Case {
        const char* what;
        uint32_t screenW, screenH;
        uint16_t word;
        float x, y, expectX, expectY;
    } cases[] = {
        {"right anchor, same screen", 1920, 1080, 0x21, 1800, 50, 1800, 50},
        {"right anchor, wider screen", 2560, 1080, 0x21, 1800, 50, 2440, 50},
        {"centre anchor", 2560, 1080, 0x11, 1000, 50, 1320, 50},
        {"left-middle anchor", 1920, 1440, 0x31, 100, 500, 100, 680},
        {"right-bottom anchor", 2560, 1440, 0x81, 1900, 1000, 2540, 1360},
        {"no placement", 2560, 1440, 0x00, 1900, 1000, 1900, 1000},
        {"scaled", 3840, 2160, 0x02, 100, 200, 200, 400},
        {"anchor outside the grid", 2560, 1440, 0x91, 100, 200, 100, 200},
    };
    for (const Case& c : cases) {
        Scene* s = designScene(1920, 1080, c.screenW, c.screenH);
        place(c.x, c.y, c.word);
        const Vec2 p = t.getScreenPosition(s, {c.x, c.y});
        EXPECT_FLOAT_EQ(p.x, c.expectX) << c.what;
        EXPECT_FLOAT_EQ(p.y, c.expectY) << c.what;
        if (c.screenW == 1920 && c.screenH == 1080) {
            t.compose(nullptr, {}, s);
            EXPECT_FLOAT_EQ(t.getWorldPosition().x, c.x) << "without fit nothing moves: " << c.what;
        }
        // The next round loads a new project, so this one's handles are let go first, the layer
        // before its project.
        layer.release();
        project.release();
    }
}

TEST_F(FlitmarkTransform, TallScreensStretchTheVerticalAnchors)
{
    // Aspect factor 0.5: the screen is twice as tall as the design thinks.
    Scene* s = designScene(1920, 1080, 1920, 1080, 0.5f);
    ASSERT_TRUE(s->fit);
    // Grid cell 6 is bottom left. The position lies 80 above the design's bottom edge, and the
    // screen counts as 1080 / 0.5 = 2160 high, so it lands at 2080.
    place(0, 1000, 0x61);
    EXPECT_FLOAT_EQ(t.getScreenPosition(s, {0, 1000}).y, 1080 * 2 - 80);
    // An aspect factor of 0 would divide by zero: it counts as 1.
    setAspectRatio(0.0f);
    s->updateScreenFit();
    place(0, 1000, 0x61);
    EXPECT_TRUE(std::isfinite(t.getScreenPosition(s, {0, 1000}).y));
}

TEST_F(FlitmarkTransform, AnchorOffsetAppliesUnlessARootIsPlaced)
{
    Scene* s = designScene(1920, 1080, 2560, 1080);
    place(10, 20, 0x00);
    t.compose(nullptr, {5, 7}, s);
    EXPECT_FLOAT_EQ(t.getWorldPosition().x, 15);
    EXPECT_FLOAT_EQ(t.getWorldPosition().y, 27);

    // A top-left anchor adds nothing on a larger screen, so the missing offset is the one
    // difference from the case above.
    place(10, 20, 0x01); // anchored top-left: placed, offset left out
    t.compose(nullptr, {5, 7}, s);
    EXPECT_FLOAT_EQ(t.getWorldPosition().x, 10);

    const Matrix2D parent = translation2D(100, 0);
    // The result is 100 + 10 + 5 = 115. Were the right anchor applied to a child, the 640 extra
    // pixels of this screen would appear in it.
    place(10, 20, 0x21); // a child is never placed: the offset applies
    t.compose(&parent, {5, 7}, s);
    EXPECT_FLOAT_EQ(t.getWorldPosition().x, 115);
    EXPECT_FLOAT_EQ(t.getWorldPosition().y, 27);

    t.compose(&parent, {5, 7}, nullptr);
    EXPECT_FLOAT_EQ(t.getWorldPosition().x, 115) << "no scene: no fit";
}

TEST_F(FlitmarkTransform, RootCastsTakeTheAspectCorrection)
{
    Scene* s = designScene(1920, 1080, 1920, 1080, 2.0f);
    place(100, 40, 0x00);
    rec::putF32(data, rec::castdata::kScaleX2D, 3.0f);
    // The scale was written after place had bound the block, so it must be bound once more to take
    // effect.
    t.bind(data, nullptr);
    t.compose(nullptr, {}, s);
    // Aspect factor 2 halves x and leaves y alone: scale 3 becomes 1.5 and position 100 becomes
    // 50.
    EXPECT_FLOAT_EQ(t.getWorldScale().x, 1.5f) << "squeezed to half width";
    EXPECT_FLOAT_EQ(t.getWorldScale().y, 1.0f);
    EXPECT_FLOAT_EQ(t.getWorldPosition().x, 50.0f);
    const Matrix2D parent = identity2D();
    // Even an identity parent marks the transform as a child and turns the correction off;
    // applying it at each level would squeeze nested casts repeatedly.
    t.compose(&parent, {}, s);
    EXPECT_FLOAT_EQ(t.getWorldScale().x, 3.0f) << "children inherit the squeeze instead";
}

TEST_F(FlitmarkTransform, ScreenFitScaleByWord)
{
    // The width ratio is 2 and the height ratio 1, so words 3, 4 and 5 give three different
    // results: 2 on both axes, 1 on both, and each axis by its own ratio. Words without a meaning
    // here, such as 7, give 1.
    Scene* s = designScene(1920, 1080, 3840, 1080);
    ASSERT_TRUE(s->fit);
    struct Case {
        uint16_t word;
        float x, y;
    } cases[] = {
        {2, s->fitScale, s->fitScale}, {3, 2.0f, 2.0f}, {4, 1.0f, 1.0f}, {5, 2.0f, 1.0f}, {0, 1, 1}, {1, 1, 1}, {7, 1, 1},
    };
    for (const Case& c : cases) {
        place(0, 0, 0, c.word);
        const Vec2 fit = t.getScreenFitScale(s);
        EXPECT_FLOAT_EQ(fit.x, c.x) << c.word;
        EXPECT_FLOAT_EQ(fit.y, c.y) << c.word;
    }
    place(0, 0, 0, 5);
    // Word 5 would give 2 here, so a result of 1 shows that a null scene, or one with fit switched
    // off, overrides the word.
    EXPECT_FLOAT_EQ(t.getScreenFitScale(nullptr).x, 1.0f);
    s->fit = false;
    EXPECT_FLOAT_EQ(t.getScreenFitScale(s).x, 1.0f);
}

TEST_F(FlitmarkTransform, ScreenFitWordsInheritFromTheParent)
{
    swif::Layer description;
    description.name = "fit";
    swif::Cast parent = cast("parent", 1);
    parent.data.fit[0] = 0x21;
    parent.data.fit[1] = 5;
    const int p = swif::addCast(description, parent);
    swif::Cast child = cast("child", 2, 0x40);
    // 0x8 in either word means that the value is taken from the parent, so the child should end up
    // with placement 0x21 and scale-fit 5.
    child.data.fit[0] = 0x8;
    child.data.fit[1] = 0x8;
    swif::addCast(description, child, p);
    swif::Cast own = cast("own", 3);
    own.data.fit[1] = 0x8; // inherits, but its parent has no scale-fit word of its own
    swif::addCast(description, own);
    loadLayer(description);
    setScreenSize(packScreenSize(3840, 1080));
    scene()->updateScreenFit();

    auto* c = static_cast<Cast2D*>(layer->findCast("child").get());
    // Inherited word 5 scales each axis by its own ratio, which gives 2 by 1 on this screen.
    const Vec2 fit = c->getScreenFitScale();
    EXPECT_FLOAT_EQ(fit.x, 2.0f);
    EXPECT_FLOAT_EQ(fit.y, 1.0f);
    auto* t2 = static_cast<Transform2D*>(c->getTransform());
    EXPECT_EQ(t2->refreshPlacement(), 0x21) << "the parent's placement word";
    EXPECT_FLOAT_EQ(static_cast<Cast2D*>(layer->findCast("own").get())->getScreenFitScale().x, 1.0f) << "a root has no parent";
}

TEST(FlitmarkTransform3D, QuarterTurnsAndRotationAngles)
{
    uint8_t data[48] = {};
    // A zeroed block has zero scale, which would reduce every vector to nothing, so all three axes
    // are set to 1 first.
    for (size_t i = 0; i < 3; ++i)
        rec::putF32(data, rec::castdata::kScale3D + 4 * i, 1.0f);
    Transform3D t;
    t.bind(data, nullptr);
    // Angles are integers with 65536 units to a full turn, so 16384 is 90 degrees. The setter does
    // not stand alone: compose has to follow before world is read.
    t.setRotation(0, 0, 16384);
    t.compose(nullptr, {});
    Vec3 x = transformVector(t.world, {1, 0, 0});
    EXPECT_NEAR(x.x, 0.0f, kEps);
    EXPECT_NEAR(x.y, 1.0f, kEps) << "a quarter turn about z takes x onto y";
    t.setRotation(16384, 0, 0);
    t.compose(nullptr, {});
    Vec3 y = transformVector(t.world, {0, 1, 0});
    EXPECT_NEAR(y.z, 1.0f, kEps) << "a quarter turn about x takes y onto z";

    // The angles come back from the matrix under a uniform scale (the angle formula mixes
    // the y and z columns, so it assumes one).
    const int32_t triples[][3] = {{0, 0, 0}, {1000, 2000, 3000}, {-5000, 4000, -12000}, {20000, -9000, 30000}};
    for (const auto& angles : triples) {
        t.setRotation(angles[0], angles[1], angles[2]);
        t.setScale(3.0f, 3.0f, 3.0f);
        t.compose(nullptr, {});
        int32_t back[3];
        t.getWorldRotation(back);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], angles[i], 4) << angles[0] << " " << angles[1] << " " << angles[2] << " axis " << i;
        EXPECT_NEAR(t.getWorldScale().y, 3.0f, kEps);
    }

    // Position: the anchor offset moves x right and y down (y-up space).
    t.setRotation(0, 0, 0);
    t.setPosition(1, 2, 3);
    t.compose(nullptr, {10, 20});
    EXPECT_FLOAT_EQ(t.getWorldPosition().x, 11);
    // 2 - 20 = -18: the offset is given with y pointing down and is subtracted.
    EXPECT_FLOAT_EQ(t.getWorldPosition().y, -18);
    EXPECT_FLOAT_EQ(t.getWorldPosition().z, 3);
}

// familyElement checks the family of the array and its element count before it hands out a
// pointer, so a bad index, a null array or the wrong family gives null. Arrays made by
// newCountedArray are freed with deleteCountedArray.
TEST(FlitmarkTransformArray, FamilyElementOnlyFromALongEnoughArrayOfItsFamily)
{
    FlitmarkTestAllocator::install();
    Transform2D* flat = newCountedArray<Transform2D>(3);
    Transform3D* deep = newCountedArray<Transform3D>(2);
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(familyElement<Transform2D>(flat, 0), flat);
    EXPECT_EQ(familyElement<Transform2D>(flat, 2), flat + 2);
    EXPECT_EQ(familyElement<Transform2D>(flat, 3), nullptr) << "past the end";
    EXPECT_EQ(familyElement<Transform2D>(flat, -1), nullptr) << "no index";
    EXPECT_EQ(familyElement<Transform2D>(nullptr, 0), nullptr);
    EXPECT_EQ(familyElement<Transform3D>(deep, 1), deep + 1);
    EXPECT_EQ(familyElement<Transform3D>(flat, 0), nullptr) << "a 2D array never yields a 3D element";
    EXPECT_EQ(familyElement<Transform2D>(deep, 0), nullptr) << "nor the other way round";
    deleteCountedArray(flat);
    deleteCountedArray(deep);
}

TEST(FlitmarkTransformData, BindLoadsCopiesAndFreesItsOwnCopy)
{
    FlitmarkTestAllocator& allocator = FlitmarkTestAllocator::install();
    uint8_t data[36] = {};
    rec::putU32(data, rec::castdata::kColor, 0x80112233);
    data[rec::castdata::kDisplay] = 2; // only 1 counts as shown when loaded
    rec::putU16(data, rec::castdata::kPlacement, 0x21);
    {
        Transform2D source;
        source.bind(data, nullptr);
        EXPECT_EQ(source.worldColor, 0x80112233u);
        EXPECT_EQ(source.worldDisplay, 0);
        EXPECT_EQ(source.placement, 0x21);
        // Binding marks everything as out of date, so the world values have to be worked out
        // afresh.
        EXPECT_EQ(source.stale, stale::kAll);
        Transform2D copy;
        uint8_t* own = copy.copyTransform(source, nullptr);
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, data);
        EXPECT_TRUE(copy.ownsDataCopy);
        EXPECT_EQ(copy.getColor(), 0x80112233u);
        // Writes through the returned pointer reach the copy's own block; source keeps reading the
        // array it was bound to.
        rec::putU32(own, rec::castdata::kColor, 0);
        EXPECT_EQ(source.getColor(), 0x80112233u) << "the copy is independent";
        // This frees the block behind own, so that pointer must not be used from here on. The live
        // count of 1 below shows that one block remains, and that the refused 3D copy left none
        // behind.
        EXPECT_NE(copy.copyTransform(source, nullptr), nullptr) << "a second copy replaces the first";
        Transform3D wrongFamily;
        EXPECT_EQ(wrongFamily.copyTransform(source, nullptr), nullptr) << "a 2D block is too short for 3D";
        EXPECT_EQ(allocator.live, 1);
    }
    EXPECT_EQ(allocator.live, 0);
    Transform2D unbound;
    // With no block bound, the getters return 0 instead of reading through a null pointer.
    EXPECT_EQ(unbound.getColor(), 0u);
    EXPECT_EQ(unbound.getIllumination(), 0u);
}

} // namespace

} // namespace flitmark_transform_test
