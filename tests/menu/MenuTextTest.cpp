// Text on the casts of menu layouts: the put functions carry a cast's box, alignment, scale,
// angle and colour to a message manager; anchors and box offsets; the parameter snapshot;
// a system text that follows an animated cast and is laid out again only on change; a placed
// text drawn only while its cast is on screen, and gone from its writer once cleared.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/TextWriter.h"
#include "menu/MenuText.h"
#include "menu/SystemTextControl.h"
#include "menu/TextCastParameter.h"
#include "support/MenuHarness.h"
#include "support/WrittenText.h"

namespace menu_text_test {

namespace {

// Float precision is enough here: the angle tests compare whole units, and kPi / 2 has to come out
// as exactly 16384 after scaling by 32768 / pi and dropping the fraction.
constexpr float kPi = 3.14159265358979f;

// One 2D layer "flat" and one 3D layer "deep", each with a text cast "box" of 200 x 40
// (rotations in the file's angle units).
// `user` is the cast's user data object, `colour` its colour.
std::string textLayout(const std::string& user, const std::string& colour, const std::string& rotation2D = "0")
{
    // Both layers get the same cast apart from position and z rotation, so a difference between
    // their results comes from the layer's kind. The scale is uneven (1.5 by 0.5) so that a
    // swapped axis shows, and so that a box offset wrongly multiplied by the scale would give 150
    // instead of 100 for half the width.
    auto box = [&](const std::string& position, const std::string& rotation) {
        return R"({"name": "box", "id": 1, "kind": "image", "position": )" + position + R"(, "rotation": [0, 0, )" +
               rotation + R"(], "scale": [1.5, 0.5, 1], "color": )" + colour + R"(, "userData": )" + user +
               R"(, "image": {"width": 200, "height": 40}})";
    };
    // The eye distance is 540 / tan(22.5 degrees) = 1303.675, so with a 45 degree view the plane z
    // = 0 covers 1080 units of height, one per pixel. That is why the tests can turn layout
    // positions into screen positions with plain sums around (960, 540). The "slide" track moves x
    // from 100 to 300 over ten frames, which puts it at 200 on frame 5.
    return R"({"frameRate": 60, "startScene": 0,
      "camera": {"name": "ui", "id": 0, "eye": [0, 0, 1303.6753], "target": [0, 0, 0], "fov": 8192, "near": 1, "far": 10000},
      "scenes": [{"name": "text", "id": 0, "width": 1920, "height": 1080, "layers": [
        {"name": "flat", "id": 0, "casts": [)" +
           box("[100, 50, 0]", rotation2D) + R"(],
         "animations": [{"name": "slide", "id": 1, "end": 10, "loop": false, "bindings": [
            {"cast": "box", "tracks": [{"property": "positionX", "interpolation": "linear", "first": 0, "last": 10,
                                        "keys": [[0, 100], [10, 300]]}]}]}]},
        {"name": "deep", "id": 1, "3d": true, "casts": [)" +
           box("[-300, 120, 0]", "5000") + R"(], "animations": []}]}]})";
}

// Loads a layout on demand and hands out its two "box" casts. The put functions release the handle
// they are given, so a test asks box() for a new one before each call.
class MenuTextTest : public ::testing::Test {
protected:
    void load(const std::string& json)
    {
        // A test may load several layouts in turn, as the alpha test does. The first call deletes
        // a null pointer, which does nothing.
        delete project;
        project = MenuHarness::projectFromJson(json, nullptr);
        ASSERT_NE(project, nullptr);
        scene = project->projectAddress()->getStartScene();
        flat = scene->findLayer("flat");
        deep = scene->findLayer("deep");
        ASSERT_TRUE(flat && deep);
    }
    void TearDown() override
    {
        // The handles are members and would otherwise live until the fixture is destroyed, after
        // the project they point into has been deleted. They are let go first for that reason.
        flat.release();
        deep.release();
        scene.release();
        delete project;
    }
    Flitmark::CastHandle box(const Flitmark::LayerHandle& layer) { return layer->findCast("box"); }

    // Declared first, so the harness exists before the manager is built and is destroyed after the
    // scene and layer handles. Its texts list records what the put functions place.
    MenuHarness h;
    MessageManager* manager = new MessageManager(nullptr, 1, 0);
    ResFlitmarkProject* project = nullptr;
    Flitmark::SceneHandle scene;
    Flitmark::LayerHandle flat, deep;
};

// One user data object and the three alignments expected from it: horizontal, vertical and the one
// for lines, which is read from font_align_nl.
struct AlignCase {
    const char* user;
    int wantH, wantV, wantLines;
};

class MenuTextAlignTest : public MenuTextTest, public ::testing::WithParamInterface<AlignCase> {};

// Puts a literal string and then a numbered message on the same cast. Both go through the same
// placement, so the second put must land on the x worked out for the first.
TEST_P(MenuTextAlignTest, MenuTextPutStringPlacesByAlignment)
{
    const AlignCase c = GetParam();
    load(textLayout(c.user, "[10, 20, 30, 47]"));
    Flitmark::CastHandle cast = box(flat);
    const char16_t text[] = u"Ok";
    menuTextPutString(manager, cast, 2, text);
    EXPECT_FALSE(cast) << "the handle is released";
    // Independent model: x = pos.x + {0, w/2, w}[h] + 960, y = 540 - (pos.y - {0, h/2, h}[v]).
    const float wantX = 100.0f + (c.wantH == 1 ? 100.0f : c.wantH == 2 ? 200.0f : 0.0f) + 960.0f;
    // With both alignments 1 this gives x = 100 + 100 + 960 = 1160 and y = 540 - (50 - 20) = 510.
    // Layout y grows upwards and screen y downwards, hence the subtraction from 540. The cast's
    // scale takes no part in the offset; it goes to the writer instead.
    const float wantY = 540.0f - (50.0f - (c.wantV == 1 ? 20.0f : c.wantV == 2 ? 40.0f : 0.0f));
    ASSERT_EQ(h.texts.size(), 1u);
    EXPECT_EQ(h.texts[0].cast, "box");
    EXPECT_EQ(h.texts[0].text, u"Ok");
    EXPECT_FLOAT_EQ(h.texts[0].x, wantX);
    EXPECT_FLOAT_EQ(h.texts[0].y, wantY);
    // The colour is packed red first: 10, 20, 30 become 0x0A, 0x14, 0x1E. The cast's alpha is 47,
    // which a message put would turn into 0, so this also shows that the two kinds of put treat
    // alpha differently.
    EXPECT_EQ(h.texts[0].colour, 0x0A141EFFu) << "literals are opaque whatever the cast's alpha";
    EXPECT_EQ(manager->mode, 2);
    // This compares addresses, not letters: the manager keeps the caller's pointer, so the string
    // has to stay alive for as long as it is the current message.
    EXPECT_EQ(manager->message(), text);
    EXPECT_FLOAT_EQ(manager->writer()->scaleX, 1.5f);
    EXPECT_FLOAT_EQ(manager->writer()->scaleY, 0.5f);

    // The first put emptied its handle, so the second needs one of its own.
    Flitmark::CastHandle again = box(flat);
    menuTextPutMessage(manager, again, 1, 3, 4);
    EXPECT_EQ(manager->alignMode, c.wantLines);
    ASSERT_EQ(h.texts.size(), 2u);
    EXPECT_EQ(h.texts[1].row, 3);
    EXPECT_EQ(h.texts[1].column, 4);
    EXPECT_FLOAT_EQ(h.texts[1].x, wantX);
}

// The last two cases cover the fallback: an alignment of 3 is out of range and a missing key has
// no value, and both count as 0 in each of the three directions.
INSTANTIATE_TEST_SUITE_P(Cases, MenuTextAlignTest,
                         ::testing::Values(AlignCase{R"({"font_align_h": 0, "font_align_v": 0})", 0, 0, 0},
                                           AlignCase{R"({"font_align_h": 1, "font_align_v": 1, "font_align_nl": 1})", 1, 1, 1},
                                           AlignCase{R"({"font_align_h": 2, "font_align_v": 2, "font_align_nl": 2})", 2, 2, 2},
                                           AlignCase{R"({"font_align_h": 3, "font_align_v": 3, "font_align_nl": 3})", 0, 0, 0},
                                           AlignCase{R"({"font_type": 2})", 0, 0, 0}));

// A message takes its colour from the cast, but an alpha under 48 is treated as not set and
// becomes 0. From 48 on it is passed through unchanged, so 47 gives 0xFF800000 and 48 gives
// 0xFF800030.
TEST_F(MenuTextTest, MenuTextMessageAlphaBelowFortyEightIsNone)
{
    for (const auto& [alpha, want] : {std::pair{47, 0u}, std::pair{48, 48u}, std::pair{255, 255u}}) {
        load(textLayout("{}", "[255, 128, 0, " + std::to_string(alpha) + "]"));
        Flitmark::CastHandle cast = box(flat);
        menuTextPutMessage(manager, cast, 0, 0, 0);
        EXPECT_EQ(manager->color, 0xFF800000u | want) << alpha;
        // The default colour has to follow the cast too, not just the current one.
        EXPECT_EQ(manager->defaultColor, manager->color);
    }
}

TEST_F(MenuTextTest, MenuTextAngleComesFromThreeDCastsOnly)
{
    // The flat box is turned by 7000 units and the deep one by 5000. With different angles, a
    // value read from the wrong cast cannot pass by chance.
    load(textLayout("{}", "[255, 255, 255, 255]", "7000"));
    Flitmark::CastHandle flatBox = box(flat);
    menuTextPutString(manager, flatBox, 0, u"a");
    EXPECT_EQ(manager->writer()->angle, 0) << "a rotated 2D cast still gives angle 0";
    Flitmark::CastHandle deepBox = box(deep);
    menuTextPutString(manager, deepBox, 0, u"a");
    // The file holds 5000 angle units; back from float radians it may truncate to 4999.
    EXPECT_NEAR(manager->writer()->angle, 5000, 1);

    // The parameter snapshot must agree with the put functions on the angle rule. It holds screen
    // coordinates: (-300, 120) becomes (660, 420).
    TextCastParameter params;
    params.readFromCast(box(flat));
    EXPECT_EQ(params.angle, 0);
    params.readFromCast(box(deep));
    EXPECT_NEAR(params.angle, 5000, 1);
    EXPECT_FLOAT_EQ(params.x, -300.0f + 960.0f);
    EXPECT_FLOAT_EQ(params.y, 540.0f - 120.0f);
}

TEST(MenuTextAngleTest, MenuTextAnglesOutOfRangeOrNotFiniteAreZero)
{
    // The result is a signed 16-bit count with 32768 units to pi. An angle that does not fit is
    // dropped to 0, not wrapped: 4 pi would be 131072.
    EXPECT_EQ(menuAngleUnits(kPi / 2.0f), 16384);
    EXPECT_EQ(menuAngleUnits(-kPi / 4.0f), -8192);
    EXPECT_EQ(menuAngleUnits(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(menuAngleUnits(std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ(menuAngleUnits(4.0f * kPi), 0) << "outside the 16-bit range";
}

// The icon's turn: int(angle x 32768 / pi) kept to its low 16 bits.
TEST(MenuTextAngleTest, TheIconTurnWrapsToSixteenBits)
{
    // Unlike menuAngleUnits, this one wraps and is unsigned. -pi / 4 is -8192 units, and its low
    // 16 bits read 65536 - 8192 = 57344; a full turn is 65536 units and comes back to 0. 1.0e12
    // radians is about 1.04e16 units, far past 32 bits, and must give 0 as the values that are not
    // finite do.
    const struct {
        float radians;
        uint16_t turn;
    } cases[] = {
        {0.0f, 0},
        {kPi / 2.0f, 16384},
        {kPi, 32768},
        {-kPi, 32768},
        {-kPi / 4.0f, 57344},
        {-kPi / 2.0f, 49152},
        {2.0f * kPi, 0},
        {4.0f * kPi, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
        {1.0e12f, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(menuAngleTurn(c.radians), c.turn) << c.radians;
}

TEST_F(MenuTextTest, MenuTextAnchorsAndBoxOffset)
{
    load(textLayout("{}", "[255, 255, 255, 255]"));
    struct Want {
        int anchor;
        float x, y;
    };
    // Anchors 0 to 8 count down a column first: x is -(anchor / 3) * 100 and y is (anchor % 3) *
    // 20, for half of the 200 x 40 box. Anchor 5 gives column 1 and row 2, so (-100, 40). Numbers
    // outside the range, here -1 and 9, give no offset.
    const Want wants[] = {{-1, 0, 0},   {0, 0, 0},     {1, 0, 20},    {2, 0, 40},  {3, -100, 0}, {4, -100, 20},
                          {5, -100, 40}, {6, -200, 0}, {7, -200, 20}, {8, -200, 40}, {9, 0, 0}};
    for (const Want& w : wants) {
        Flitmark::CastHandle cast = box(flat);
        // Filled with 7 so that an offset of 0 counts only if the function really wrote it, also
        // for an anchor out of range.
        float out[2] = {7, 7};
        menuCastAnchorOffset(out, cast, w.anchor);
        EXPECT_FALSE(cast);
        EXPECT_FLOAT_EQ(out[0], w.x) << w.anchor;
        EXPECT_FLOAT_EQ(out[1], w.y) << w.anchor;
    }
    // The box offset leads from the cast's position to the upper left corner: minus half the
    // width, and plus half the height because layout y points up.
    Flitmark::CastHandle cast = box(flat);
    float offset[2];
    menuCastBoxOffset(offset, cast);
    EXPECT_FLOAT_EQ(offset[0], -100.0f) << "the box is centred on its position";
    EXPECT_FLOAT_EQ(offset[1], 20.0f);
}

// With alignment 0 an ordinary put starts at the cast's position itself, while a wrapped one
// starts at the corner of the box centred there. The wrap width is the image width of 200, not
// multiplied by the cast's scale of 1.5.
TEST_F(MenuTextTest, MenuTextWrappedPutsStartAtTheBoxCorner)
{
    load(textLayout(R"({"font_align_h": 0, "font_align_v": 0})", "[255, 255, 255, 255]"));
    Flitmark::CastHandle cast = box(flat);
    menuTextPutMessageWrapped(manager, cast, 1, 2, 33);
    EXPECT_FLOAT_EQ(manager->wrapWidth, 200.0f);
    EXPECT_EQ(manager->layer, 33);
    EXPECT_EQ(manager->writer()->layer, 33);
    ASSERT_EQ(h.texts.size(), 1u);
    EXPECT_FLOAT_EQ(h.texts[0].x, 0.0f + 960.0f) << "box left 100 - 200 / 2";
    EXPECT_FLOAT_EQ(h.texts[0].y, 540.0f - 70.0f) << "box top 50 + 40 / 2";

    // A null manager only lets go of the handle.
    Flitmark::CastHandle other = box(flat);
    menuTextPutStringWrapped(nullptr, other, u"x", 3);
    EXPECT_FALSE(other);
    EXPECT_EQ(h.texts.size(), 1u);
}

TEST_F(MenuTextTest, MenuTextFontArchivesByAreaAndType)
{
    // The archive depends on the area and on the type together, and a type outside the table falls
    // back: type 9 in area 2 gives the F0 archive. The mapping is not regular, since area 6 gives
    // F1 for type 0 and area 0 gives F0 for type 1, so no name can be worked out from another.
    EXPECT_STREQ(menuTextFontArchive(1, 2), "vost/text/network/network_Matchingclub_F1Japanese.narc");
    EXPECT_STREQ(menuTextFontArchive(1, 0), "vost/text/network/network_F0Japanese.narc");
    EXPECT_STREQ(menuTextFontArchive(4, 3), "vost/text/network/networkpop_F3Japanese.narc");
    EXPECT_STREQ(menuTextFontArchive(2, 9), "vost/text/network/networkpop_F0Japanese.narc");
    EXPECT_STREQ(menuTextFontArchive(6, 0), "vost/text/network/networkpop_F1Japanese.narc");
    EXPECT_STREQ(menuTextFontArchive(7, 0), "");
    EXPECT_STREQ(menuTextFontArchive(8, 1), "vost/text/mydata/mydata_F1Japanese.narc");
    EXPECT_STREQ(menuTextFontArchive(0, 1), "vost/text/menu/mainmenu_F0Japanese.narc");
    load(textLayout(R"({"font_type": 1})", "[255, 255, 255, 255]"));
    Flitmark::CastHandle cast = box(flat);
    // The cast carries a font_type of its own and the call passes -1 as the type. What is checked
    // here is that the handle is released, and further down that no file was missed.
    menuTextLoadFont(manager, cast, 8, -1);
    EXPECT_FALSE(cast);
    // Every archive the table names is in the asset root.
    for (int area = 0; area <= 8; ++area)
        for (int type = 0; type <= 3; ++type) {
            // An empty handle is accepted when the type is given outright, so the 36 pairs can be
            // loaded without a cast.
            Flitmark::CastHandle none;
            menuTextLoadFont(manager, none, area, type);
        }
    // The harness notes each file it could not find. The first one is read for the message only
    // when the check fails, so an empty list is not dereferenced.
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
}

TEST_F(MenuTextTest, SystemTextFollowsItsCastAndLaysOutOnlyOnChange)
{
    load(textLayout(R"({"font_align_h": 0, "font_align_v": 0})", "[255, 255, 255, 255]"));
    // The control keeps a handle to its cast. Being local, it is destroyed before TearDown deletes
    // the project.
    SystemTextControl control;
    control.attach(flat, "box", 0);
    EXPECT_FLOAT_EQ(control.boxOffsetX, -100.0f);
    control.setString(nullptr, u"Name", 2.0f, 0);
    ASSERT_NE(control.text, nullptr);
    EXPECT_EQ(control.active, 1);
    EXPECT_FLOAT_EQ(control.text->lineStartX, 100.0f + 960.0f);
    EXPECT_FLOAT_EQ(control.text->lineSpacing, 2.0f);
    EXPECT_EQ(control.text->layer, 20);

    // Unchanged: no work, the sentinel stays.
    control.text->lineStartX = -999.0f;
    control.update();
    EXPECT_FLOAT_EQ(control.text->lineStartX, -999.0f);

    // The cast animates: the text follows.
    ASSERT_TRUE(flat->playAnimationByName("slide"));
    // Five frames at 60 per second take the track half way from 100 to 300, so x is 200. The layer
    // is updated before the control, because the control reads the position the cast has at that
    // moment.
    flat->update(5.0f / 60.0f);
    control.update();
    EXPECT_FLOAT_EQ(control.text->lineStartX, 200.0f + 960.0f);
    EXPECT_FLOAT_EQ(control.params.x, 200.0f + 960.0f);

    // Moved by any amount, even a little: laid out again.
    control.text->lineStartX = -999.0f;
    // The cast comes from the 2D layer "flat", which is what makes this cast to Cast2D valid. A
    // quarter of a unit is enough to count as a change.
    static_cast<Flitmark::Cast2D*>(control.cast.get())->setPosition(200.25f, 50.0f);
    control.update();
    EXPECT_FLOAT_EQ(control.text->lineStartX, 200.25f + 960.0f);

    // clear() leaves both the text object and the cast handle in place, so the test can still move
    // the cast and see that update() no longer reacts.
    control.clear();
    EXPECT_EQ(control.active, 0);
    control.text->lineStartX = -999.0f;
    static_cast<Flitmark::Cast2D*>(control.cast.get())->setPosition(10.0f, 50.0f);
    control.update();
    EXPECT_FLOAT_EQ(control.text->lineStartX, -999.0f) << "a cleared control follows nothing";
}

// A window layer as popups have it: a frame that fades out, a text box that takes the
// frame's colour ("label") and one that keeps its own ("loose"); both boxes are invisible.
const char kWindowLayout[] = R"({"frameRate": 60, "startScene": 0,
  "camera": {"name": "ui", "id": 0, "eye": [0, 0, 1303.6753], "target": [0, 0, 0], "fov": 8192, "near": 1, "far": 10000},
  "scenes": [{"name": "popup", "id": 0, "width": 1920, "height": 1080, "layers": [
    {"name": "window", "id": 0, "3d": true, "casts": [
      {"name": "frame", "id": 1, "kind": "plain", "position": [0, 0, 0], "children": [
        {"name": "label", "id": 2, "kind": "image", "flags": 32, "display": false, "position": [0, 80, 0],
         "image": {"width": 400, "height": 60, "crops": []}},
        {"name": "loose", "id": 3, "kind": "image", "display": false, "position": [0, -80, 0],
         "image": {"width": 400, "height": 60, "crops": []}}]}],
     "animations": [{"name": "out", "id": 1, "end": 10, "loop": false, "bindings": [
        {"cast": "frame", "tracks": [{"property": "alpha", "interpolation": "linear", "first": 0, "last": 10,
                                      "keys": [[0, 255], [10, 0]]}]}]}]}]}]})";

// The window's fade played for a number of frames.
void fadeWindow(FlitmarkScenePlayer* player, const Flitmark::LayerHandle& window, int frames)
{
    // The fade runs over ten frames. Twelve updates carry it past its end to alpha 0, while five
    // leave the alpha near 127, where the text still counts as on screen.
    window->playAnimationByName("out");
    for (int i = 0; i < frames; ++i) player->updateScene();
}

// A text put on a cast of a shown popup window, and what is done to the window after.
struct AnchorCase {
    const char* what;
    const char* cast;
    // The player is passed as a reference to the pointer, so the case that deletes it can set it
    // to null, and the test's own delete afterwards then does nothing.
    void (*act)(FlitmarkScenePlayer*& player, const Flitmark::LayerHandle& window, MessageManager* text);
    bool drawn;
};

// Both boxes are undisplayed from the start, and the first case still expects the text to be
// drawn. So a cast's own display setting does not hide its text; the layer, the player and the
// inherited alpha do.
const AnchorCase kAnchorCases[] = {
    {"nothing", "label", [](FlitmarkScenePlayer*&, const Flitmark::LayerHandle&, MessageManager*) {}, true},
    {"layer hidden", "label",
     [](FlitmarkScenePlayer*&, const Flitmark::LayerHandle& window, MessageManager*) { window->setHidden(true); }, false},
    {"player hidden", "label",
     [](FlitmarkScenePlayer*& player, const Flitmark::LayerHandle&, MessageManager*) { player->setVisible(false); }, false},
    {"player hidden and shown again", "label",
     [](FlitmarkScenePlayer*& player, const Flitmark::LayerHandle&, MessageManager*) {
         player->setVisible(false);
         player->setVisible(true);
     },
     true},
    {"player deleted", "label",
     [](FlitmarkScenePlayer*& player, const Flitmark::LayerHandle&, MessageManager*) {
         delete player;
         player = nullptr;
     },
     false},
    {"window faded out", "label",
     [](FlitmarkScenePlayer*& player, const Flitmark::LayerHandle& window, MessageManager*) {
         fadeWindow(player, window, 12);
     },
     false},
    {"window half faded", "label",
     [](FlitmarkScenePlayer*& player, const Flitmark::LayerHandle& window, MessageManager*) {
         fadeWindow(player, window, 5);
     },
     true},
    // A box that does not take its parent's colour is not faded by it.
    {"window faded out, own colour", "loose",
     [](FlitmarkScenePlayer*& player, const Flitmark::LayerHandle& window, MessageManager*) {
         fadeWindow(player, window, 12);
     },
     true},
    // Placed again at a position of its own, the text stands on no cast.
    {"placed elsewhere, layer hidden", "label",
     [](FlitmarkScenePlayer*&, const Flitmark::LayerHandle& window, MessageManager* text) {
         text->setMessageAt(0, 0, 0, 100.0f, 100.0f, 0xFFFFFFFFu);
         window->setHidden(true);
     },
     true},
};

class MenuTextAnchorTest : public MenuTextTest, public ::testing::WithParamInterface<AnchorCase> {};

// The text remembers the cast it was placed on and is asked again after each act. This test builds
// its own project and does not call load(), so the fixture's layer handles stay empty.
TEST_P(MenuTextAnchorTest, APlacedTextIsDrawnOnlyWhileItsCastIsOnScreen)
{
    const AnchorCase& c = GetParam();
    ResFlitmarkProject* popup = MenuHarness::projectFromJson(kWindowLayout, nullptr);
    ASSERT_NE(popup, nullptr);
    auto* player = new FlitmarkScenePlayer(nullptr, popup, "popup");
    // The player is shown and updated once before the put, so that the check before the act starts
    // from a window that is on screen.
    player->setVisible(true);
    player->updateScene();
    Flitmark::LayerHandle window = player->findLayer("window");
    ASSERT_TRUE(window);
    Flitmark::CastHandle cast = window->findCast(c.cast);
    menuTextPutString(manager, cast, 0, u"Please wait");
    // Putting a string only sets the message. typeText() brings it into the writer, which is where
    // both the anchor and the written letters are read from.
    manager->typeText();
    ASSERT_TRUE(manager->writer()->anchor.shown()) << "drawn as placed";

    c.act(player, window, manager);
    EXPECT_EQ(manager->writer()->anchor.shown(), c.drawn) << c.what;
    EXPECT_EQ(writtenText(manager), u"Please wait") << "the text is kept for when its window comes back";
    // The order matters: the layer handle goes before the player, and the message is cleared
    // before the project is deleted, because the writer still holds a cast of it.
    window.release();
    delete player;
    manager->setMessageText(nullptr, nullptr);
    delete popup;
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuTextAnchorTest, ::testing::ValuesIn(kAnchorCases));

TEST_F(MenuTextTest, AClearedTextIsGoneFromItsWriterAndLetsGoOfItsCast)
{
    load(textLayout("{}", "[255, 255, 255, 255]"));
    Flitmark::CastHandle cast = box(flat);
    menuTextPutString(manager, cast, 0, u"Skin 1");
    manager->typeText();
    ASSERT_EQ(writtenText(manager), u"Skin 1");
    ASSERT_FALSE(manager->writer()->anchor.empty());
    // box(flat) makes a temporary handle that is counted too, here and in the check at the end. It
    // cancels out, so a difference of exactly one is the writer's own hold on the cast.
    const int32_t heldBefore = box(flat)->refCount();
    // The message dropped, and nothing more: what was typed goes too, or it would be drawn on.
    manager->setMessageText(nullptr, nullptr);
    EXPECT_EQ(manager->message(), nullptr);
    EXPECT_EQ(writtenText(manager), u"");
    EXPECT_TRUE(manager->writer()->anchor.empty());
    EXPECT_EQ(box(flat)->refCount(), heldBefore - 1) << "the cast is no longer held";
}

} // namespace

} // namespace menu_text_test
