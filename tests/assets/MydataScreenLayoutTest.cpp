// The my-data screens as a player sees them: a tab row arrow that was pressed comes back to
// the end of its row (not over the middle tab's label), and the help window stands above the
// guide bar, so no caption of the bar hides behind it.

#include "formats/NarcWriter.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <cmath>
#include <string>
#include <vector>

namespace mydata_screen_layout_test {

namespace {

// Both checks are EXPECT because gtest's ASSERT macros need a function returning void. A failed
// read or parse is therefore recorded under the file's path and the function still returns a
// value.
picojson::value layoutOf(const std::string& source)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Formats::readFileBytes(std::string(TUMBALO_ASSETS_DIR) + "/" + source, bytes)) << source;
    picojson::value layout;
    const std::string error = picojson::parse(layout, std::string(bytes.begin(), bytes.end()));
    EXPECT_TRUE(error.empty()) << source << ": " << error;
    return layout;
}

// Scenes are searched in file order and the first layer of that name wins. The result points into
// the given layout, so the caller must keep that layout in a variable for as long as it uses the
// layer.
const picojson::value* findLayer(const picojson::value& layout, const std::string& name)
{
    for (const picojson::value& scene : layout.get("scenes").get<picojson::array>())
        for (const picojson::value& layer : scene.get("layers").get<picojson::array>())
            if (layer.get("name").to_str() == name) return &layer;
    return nullptr;
}

// A cast of a layer by name, looked for among the children too; `x` and `y` get its place
// added to its parents'.
const picojson::value* findCast(const picojson::array& casts, const std::string& name, double* x, double* y)
{
    // Depth first: a cast is tested before its children, and its whole subtree before its next
    // sibling. The caller sets x and y to the origin the casts hang from. They change only on a
    // match, so a failed search leaves them as they were.
    for (const picojson::value& cast : casts) {
        const picojson::array& at = cast.get("position").get<picojson::array>();
        // Positions are relative to the parent, so they add up on the way down: a child at 20
        // under a parent at 100 is found at 120.
        const double cx = *x + at[0].get<double>(), cy = *y + at[1].get<double>();
        if (cast.get("name").to_str() == name) {
            *x = cx;
            *y = cy;
            return &cast;
        }
        // A cast may have no children entry, and reading a missing one as an array would be a type
        // error.
        if (cast.contains("children")) {
            // The subtree gets its own copies of the origin, so *x and *y still hold the parent's
            // origin for the next sibling.
            double px = cx, py = cy;
            if (const picojson::value* found = findCast(cast.get("children").get<picojson::array>(), name, &px, &py)) {
                *x = px;
                *y = py;
                return found;
            }
        }
    }
    return nullptr;
}

// The last x a layer's animation gives a cast, or false when it moves none.
bool lastX(const picojson::value& layer, const std::string& animation, const std::string& cast, double* x)
{
    // The first positionX track found for this animation and cast decides. Its keys must not be
    // empty, as the last one is read without a check.
    for (const picojson::value& anim : layer.get("animations").get<picojson::array>()) {
        if (anim.get("name").to_str() != animation) continue;
        for (const picojson::value& binding : anim.get("bindings").get<picojson::array>()) {
            if (binding.get("cast").to_str() != cast) continue;
            for (const picojson::value& track : binding.get("tracks").get<picojson::array>()) {
                if (track.get("property").to_str() != "positionX") continue;
                const picojson::array& keys = track.get("keys").get<picojson::array>();
                *x = keys.back().get(1).get<double>();
                return true;
            }
        }
    }
    return false;
}

} // namespace

TEST(MydataScreenLayout, PressedTabArrowsComeBackToTheEndsOfTheRow)
{
    const char* const screens[] = {"mydata/player/player.narc/00-player.json", "mydata/option/option.narc/00-option.json",
                                   "mydata/seiseki/seiseki.narc/00-seiseki.json"};
    struct Arrow {
        const char* press;
        const char* cast;
    };
    const Arrow arrows[] = {{"press_r", "arrow_r"}, {"press_l", "arrow_l"}};
    for (const char* screen : screens) {
        const picojson::value layout = layoutOf(screen);
        const picojson::value* layer = findLayer(layout, "setting_arrow");
        // ASSERT leaves the whole test, so a screen without the layer also ends the checks of the
        // screens after it.
        ASSERT_NE(layer, nullptr) << screen;
        for (const Arrow& arrow : arrows) {
            SCOPED_TRACE(std::string(screen) + " " + arrow.press);
            // These must start at zero because findCast adds to them. They end as the sum over all
            // parents, which the distance check below needs.
            double restX = 0.0, restY = 0.0;
            const picojson::value* cast = findCast(layer->get("casts").get<picojson::array>(), arrow.cast, &restX, &restY);
            ASSERT_NE(cast, nullptr);
            // The arrow's own position, without its parents', since the animation's keys are
            // compared in the cast's own coordinates.
            const double rest = cast->get("position").get(0).get<double>();
            double end = 0.0;
            ASSERT_TRUE(lastX(*layer, arrow.press, arrow.cast, &end));
            // Exact equality works here because both numbers are read straight from the layout,
            // with no arithmetic in between.
            EXPECT_EQ(end, rest) << "the arrow stays where the press left it";
            // At rest the arrows stand beyond the tabs' labels.
            EXPECT_GT(std::abs(restX), 500.0);
        }
    }
}

TEST(MydataScreenLayout, HelpWindowStandsAboveTheGuideBar)
{
    // The layout stays in a named variable because menu and bar point into it.
    const picojson::value guide = layoutOf("common/button.narc/00-button.json");
    const picojson::value* menu = findLayer(guide, "menu");
    ASSERT_NE(menu, nullptr);
    double barX = 0.0, barY = 0.0;
    const picojson::value* bar = findCast(menu->get("casts").get<picojson::array>(), "bar", &barX, &barY);
    ASSERT_NE(bar, nullptr);
    // Y grows upwards and a position is the picture's centre, so the top is half the height above
    // it: a bar at -500 that is 80 high has its top at -460.
    const double barTop = barY + bar->get("image").get("height").get<double>() / 2;

    struct Screen {
        const char* layout;
        const char* window;
    };
    const Screen screens[] = {
        {"mydata/player/player.narc/00-player.json", "window"},
        {"mydata/option/option.narc/00-option.json", "window"},
        {"mydata/mydata/mydata.narc/00-mydata.json", "window"},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.layout);
        const picojson::value layout = layoutOf(s.layout);
        const picojson::value* layer = findLayer(layout, "message_window");
        ASSERT_NE(layer, nullptr);
        double x = 0.0, y = 0.0;
        const picojson::value* window = findCast(layer->get("casts").get<picojson::array>(), s.window, &x, &y);
        ASSERT_NE(window, nullptr);
        // The lower edge is half the height below the centre. A foot exactly level with the bar's
        // top still passes.
        const double foot = y - window->get("image").get("height").get<double>() / 2;
        EXPECT_GE(foot, barTop) << "the window's foot at " << foot << " reaches into the bar (top " << barTop << ")";
    }
}

} // namespace mydata_screen_layout_test
