/*
 * Turns JSON descriptions into layouts and checks them on two levels. The fields of the built
 * swif::Layout are compared directly, then the layout is written to bytes, opened as a project and
 * its tracks are evaluated or played. Names in the description must have become indexes or ids by
 * then. A counting allocator has to be back at zero once the project is gone, and faulty
 * descriptions must fail with a message that tells what is wrong or where.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/SwifJson.h"
#include "formats/SwifWriter.h"
#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/Flitmark/Track.h"
#include "support/FlitmarkTestAllocator.h"

namespace swif_json_test {

namespace {

using namespace Flitmark;

// One description that mixes the accepted spellings: properties by number or by name, keys as
// objects or as [frame, value] pairs, casts bound by name or by number. The tests count on its
// order, so casts, animations and tracks cannot be moved without changing the indexes below.
const char* kDescription = R"({
  "frameRate": 60,
  "startScene": 0,
  "camera": {"name": "main", "eye": [0, 0, 800]},
  "textureLists": [{"name": "ui", "textures": [
      {"name": "panel", "width": 256, "height": 256, "cells": [[0, 0, 0.5, 0.5], [0.5, 0, 1, 0.5]]}]}],
  "scenes": [{
    "name": "pause", "id": 3, "width": 1920, "height": 1080,
    "layers": [
      {"name": "window", "casts": [
        {"name": "frame", "id": 1, "kind": "slice", "slice": {"columns": 3, "rows": 3, "crops": [[0, 0, 0]],
           "cells": [{}, {}, {}, {}, {"crop": 0}]},
         "children": [
           {"name": "title", "id": 2, "kind": "image", "color": [255, 128, 0, 255],
            "image": {"width": 300, "height": 40, "crops": [[0, 0, 0], [0, 0, 1]],
                      "text": {"string": "PAUSE", "glyphs": [{"code": 80, "cell": [0, 0, 1]}]},
                      "effect": {"kind": "blur", "length": 3}},
            "userData": {"font_type": 2}},
           {"name": "cursor", "id": 3, "position": [10, -20], "hidden": true}]},
        {"name": "preview", "id": 4, "kind": "reference", "reference": {"layer": "thumb"}}],
       "animations": [
         {"name": "in", "id": 1, "end": 20, "bindings": [{"cast": "title", "tracks": [
            {"property": 1, "kind": "float", "interpolation": "hermite",
             "keys": [{"frame": 0, "value": 0, "out": 0.1}, {"frame": 20, "value": 1, "in": 0.0}]},
            {"property": "color", "keys": [[0, [255, 0, 0, 255]], [10, [0, 0, 255, 255]]]},
            {"property": 3, "kind": "double", "interpolation": "perKey", "repeat": true,
             "keys": [{"frame": 0, "value": 1, "interpolation": "constant"}, {"frame": 8, "value": 2}]}]}]},
         {"name": "loop", "id": 2, "end": 60, "loop": true, "bindings": [{"cast": 1, "tracks": [
            {"property": "rotation", "keys": [[0, 0], [60, 65536]]},
            {"property": "crop0", "interpolation": "constant", "keys": [[0, 0], [30, 1]]},
            {"property": "display", "keys": [[0, 1]]},
            {"property": "illuminationBlue", "keys": [[0, 0.5]]}]}]}],
       "initialAnimation": 1},
      {"name": "thumb", "3d": true, "casts": [{"name": "box"}]}]
  }]
})";

TEST(SwifJson, DescriptionBuildsALayoutThatReads)
{
    // Installed before a project is created, so that the live count covers what the project
    // allocates.
    FlitmarkTestAllocator& allocator = FlitmarkTestAllocator::install();
    swif::Layout layout;
    std::string error;
    ASSERT_TRUE(swif::layoutFromJson(kDescription, layout, error)) << error;
    ASSERT_EQ(layout.scenes.size(), 1u);
    const swif::Layer& window = layout.scenes[0].layers[0];
    // The nested casts end up in one flat list, parents before their children: frame 0, title 1,
    // cursor 2, preview 3. The child and sibling links are indexes into this list.
    ASSERT_EQ(window.casts.size(), 4u);
    EXPECT_EQ(window.casts[0].firstChild, 1);
    EXPECT_EQ(window.casts[1].nextSibling, 2);
    EXPECT_EQ(window.casts[0].nextSibling, 3) << "the second root follows the first";
    EXPECT_EQ(window.casts[2].flags & 0x1000, 0x1000u);
    // The name "thumb" became layer index 1, although that layer is described after the one that
    // refers to it.
    EXPECT_EQ(window.casts[3].reference.layer, 1);
    // The binding holds the cast's id 2 and not its index 1.
    EXPECT_EQ(window.animations[0].bindings[0].castId, 2) << "bound by cast name";
    EXPECT_EQ(window.animations[0].bindings[0].tracks[1].flags, 0x51u) << "a colour property takes the colour kind";
    EXPECT_EQ(window.animations[0].bindings[0].tracks[2].flags, 0x173u);
    const std::vector<swif::Track>& loop = window.animations[1].bindings[0].tracks;
    ASSERT_EQ(loop.size(), 4u);
    EXPECT_EQ(loop[0].property, 5);
    EXPECT_EQ(loop[0].flags, 0x41u) << "rotations are interpolated angle words";
    EXPECT_EQ(loop[1].property, 17);
    EXPECT_EQ(loop[1].flags, 0x00u) << "crops are pattern tracks";
    EXPECT_EQ(loop[2].flags, 0x21u);
    EXPECT_EQ(loop[3].property, 43);
    EXPECT_EQ(loop[3].flags, 0x11u);

    std::vector<uint8_t> bytes = swif::writeSwif(layout);
    {
        // The handles live in this inner block so that they are released before the allocator's
        // count is compared with 0.
        ProjectHandle project = createProject(bytes.data(), bytes.size(), false);
        ASSERT_TRUE(project);
        SceneHandle pause = project->findScene("pause");
        ASSERT_TRUE(pause);
        EXPECT_STREQ(rec::str(pause->camera().record, 0), "main");
        LayerHandle layer = pause->findLayer("window");
        ASSERT_TRUE(layer);
        // Follows the record's pointers from the layer to its first animation, on to that
        // animation's first binding, and then to its track array. Tracks lie one after another,
        // rec::track::kSize bytes apart.
        const uint8_t* tracks = rec::ptr(rec::ptr(rec::ptr(layer->record(), rec::layer::kAnimations), 0x18), 8);
        uint32_t colour = 0;
        ASSERT_TRUE(evaluateTrack(5.0f, tracks + rec::track::kSize, &colour));
        // Frame 5 is halfway between the keys at 0 and 10. Red falls from 255 and blue rises to
        // 255, so both are at 127.5, cut to 127, while alpha stays 255.
        EXPECT_EQ(colour, 127u | 127u << 16 | 255u << 24);
        double wide = 0;
        // The third track has keys at 0 and 8 and repeats, so frame 12 is read as 12 - 8 = 4. The
        // first key holds its value until the next, hence exactly 1 and nothing between 1 and 2.
        ASSERT_TRUE(evaluateTrack(12.0f, tracks + 2 * rec::track::kSize, &wide));
        EXPECT_EQ(wide, 1.0) << "frame 12 repeats to 4, inside the held span";
    }
    EXPECT_EQ(allocator.live, 0);
}

// Descriptions give channel tracks in bytes like every other colour; a fade written 0 to 255
// must pass through the middle, not jump to opaque on its first frame.
TEST(SwifJson, ChannelTracksInBytesFadeThroughTheirMiddle)
{
    FlitmarkTestAllocator& allocator = FlitmarkTestAllocator::install();
    const char* json = R"({"scenes": [{"name": "s", "layers": [{"name": "l",
        "casts": [{"name": "box", "id": 1, "color": [255, 255, 255, 0]}],
        "animations": [{"name": "in", "id": 1, "end": 10, "bindings": [{"cast": "box", "tracks": [
            {"property": "alpha", "keys": [[0, 0], [10, 255]]},
            {"property": "red", "keys": [[0, 255], [10, 51]]}]}]}]}]}]})";
    swif::Layout layout;
    std::string error;
    ASSERT_TRUE(swif::layoutFromJson(json, layout, error)) << error;
    const swif::Track& alpha = layout.scenes[0].layers[0].animations[0].bindings[0].tracks[0];
    // The byte value 255 is scaled to 1.0 while the description is read, so the track already
    // holds a fraction when it is written out.
    EXPECT_DOUBLE_EQ(alpha.keys[1].value, 1.0);
    std::vector<uint8_t> bytes = swif::writeSwif(layout);
    {
        ProjectHandle project = createProject(bytes.data(), bytes.size(), false);
        ASSERT_TRUE(project);
        LayerHandle layer = project->findScene("s")->findLayer("l");
        ASSERT_TRUE(layer);
        CastHandle box = layer->findCast("box");
        ASSERT_TRUE(box);
        ASSERT_TRUE(layer->playAnimationByName("in"));
        // Each dt is added to the time already played, so the steps stop at frames 0, 5 and 10.
        // The middle values are 255 / 2 for alpha and (255 + 51) / 2 = 153 for red.
        struct Step {
            float dt;
            uint32_t alpha, red;
        } steps[] = {{0.0f, 0, 255}, {5.0f / 60.0f, 127, 153}, {5.0f / 60.0f, 255, 51}};
        for (const Step& step : steps) {
            // The first step advances by nothing but still has to apply the keys of frame 0.
            layer->update(step.dt);
            const uint32_t colour = box->getWorldColor();
            // Alpha is the top byte of the colour word and red the lowest.
            const uint32_t a = colour >> 24, r = colour & 0xff;
            EXPECT_NEAR(static_cast<int>(a), static_cast<int>(step.alpha), 1) << "after " << layer->frame();
            EXPECT_NEAR(static_cast<int>(r), static_cast<int>(step.red), 1) << "after " << layer->frame();
        }
    }
    EXPECT_EQ(allocator.live, 0);
}

TEST(SwifJson, MistakesAreReportedWithTheirPlace)
{
    // The word "syntax" is a marker and not text to look for: for that row any non-empty message
    // will do. The other rows name a part of the message, either the path to the faulty member or
    // the reason. Two keys on the same frame 5 are a mistake too, since frames have to rise
    // strictly, and an index of 1 is out of range for a list with a single entry.
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"scenes": [)", "syntax"},
        {R"({"frameRat": 60})", "layout.frameRat: unknown member"},
        {R"({"scenes": [{"layers": [{"casts": [{"kind": "sprite"}]}]}]})", "layout.scenes[0].layers[0].casts[0].kind"},
        {R"({"scenes": [{"layers": [{"casts": [{"kind": "reference"}]}]}]})", "names the layer it shows"},
        {R"({"scenes": [{"layers": [{"casts": [{"kind": "reference", "reference": {"layer": "nope"}}]}]}]})", "no layer \"nope\""},
        {R"({"scenes": [{"layers": [{"animations": [{"bindings": [{"cast": "ghost"}]}]}]}]})", "no cast \"ghost\""},
        {R"({"scenes": [{"layers": [{"casts": [{"name": "a"}], "animations": [{"bindings": [{"cast": "a", "tracks": [{"keys": [[5, 0], [5, 1]]}]}]}]}]}]})",
         "key frames must rise"},
        {R"({"scenes": [{"cameraIndex": 1, "cameras": [{}]}]})", "no such camera"},
        {R"({"startScene": 2, "scenes": [{}]})", "no such scene"},
        {R"({"textureLists": [{"textures": [{"cells": [[0, 0, 1]]}]}]})", "[left, top, right, bottom]"},
        {R"({"scenes": [{"id": 1.5}]})", "expected an integer"},
        {R"({"scenes": [{"layers": [{"casts": [{"name": "a"}], "animations": [{"bindings": [{"cast": "a", "tracks": [{"property": "sideways"}]}]}]}]}]})",
         "unknown property \"sideways\""},
    };
    for (const Case& c : cases) {
        // A fresh layout and message for each row, so nothing left by one failure can make the
        // next one pass.
        swif::Layout layout;
        std::string error;
        EXPECT_FALSE(swif::layoutFromJson(c.json, layout, error)) << c.json;
        if (std::string(c.expected) != "syntax")
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        else
            EXPECT_FALSE(error.empty());
    }
}

} // namespace

} // namespace swif_json_test
