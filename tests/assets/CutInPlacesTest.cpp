// Where the cut-ins of a match of three or four players stand: each player's cut-in over that
// player's own field of the row layout. A cut-in's picture stands where the position animation
// it plays puts it (the Blaze cut-in plays "typ_1p" for every player), moved by the player's
// cast "1p" to "4p" in the scene "layouts" when the project has one.

#include "LayoutSource.h"

#include "presentation/Layout8PCells.h"

#include <gtest/gtest.h>

#include <string>

namespace cut_in_places_test {

namespace {

using layout_source::findLayer;

const char* const kProject = "cutin/cutin_4p/cutin_4p.narc/00-cutin_4p.json";

// The value a track of an animation of a layer holds at frame 0, or `fallback` without one.
double startValue(const picojson::value& layer, const std::string& animation, const std::string& property,
                  double fallback)
{
    for (const picojson::value& a : layer.get("animations").get<picojson::array>()) {
        if (a.get("name").to_str() != animation) continue;
        for (const picojson::value& b : a.get("bindings").get<picojson::array>())
            for (const picojson::value& t : b.get("tracks").get<picojson::array>())
                if (t.get("property").to_str() == property) return t.get("keys").get(0).get(1).get<double>();
    }
    return fallback;
}

// The cast of the scene "layouts" for a player, (0, 0) when there is none.
void layoutsOffset(const picojson::value& project, int player, double* x, double* y)
{
    *x = *y = 0.0;
    const picojson::value* layer = findLayer(project, "layouts", "layouts");
    if (!layer) return;
    const std::string name = std::to_string(player + 1) + "p";
    for (const picojson::value& cast : layer->get("casts").get<picojson::array>())
        if (cast.get("name").to_str() == name) {
            *x = cast.get("position").get(0).get<double>();
            *y = cast.get("position").get(1).get<double>();
        }
}

struct Case {
    const char* scene;
    const char* layer;
    bool blaze;  // plays "typ_1p" whatever the player's place
};

} // namespace

TEST(CutInPlacesTest, EachPlayersCutInStandsOverItsOwnField)
{
    static constexpr Case kCases[] = {
        {"blaze", "chara_bg", true},   {"kime1", "chara_bg", false}, {"kime1", "alpha_1", false},
        {"kime1", "ef", false},        {"kime2", "chara_bg", false}, {"kime3", "chara_bg", false},
        {"hangeki", "chara_bg", false}, {"hangeki", "ef", false},
    };
    const picojson::value project = layout_source::layout(kProject);
    float fieldHeight = 0.0f;
    for (const auto& piece : Nubi::P8P::Layout8PCells::kDecoration) fieldHeight += piece.size.y;
    const float fieldWidth = Nubi::P8P::Layout8PCells::kDecoration[0].size.x;
    for (const Case& c : kCases) {
        const picojson::value* layer = findLayer(project, c.layer, c.scene);
        ASSERT_NE(layer, nullptr) << c.scene << "/" << c.layer;
        const picojson::value& cast = layer->get("casts").get(0);
        // Three players take display positions 0 to 2 of the same row, four players 0 to 3; in
        // a match of computers a player's display position is its index.
        for (int player = 0; player < 4; ++player) {
            const std::string animation = "typ_" + std::to_string(c.blaze ? 1 : player + 1) + "p";
            double dx = 0.0, dy = 0.0;
            layoutsOffset(project, player, &dx, &dy);
            const double x = startValue(*layer, animation, "positionX", cast.get("position").get(0).get<double>()) + dx;
            const double y = startValue(*layer, animation, "positionY", cast.get("position").get(1).get<double>()) + dy;
            const Nubi::P8P::Vec2f origin = Nubi::P8P::Layout8PCells::fieldOrigin(player);
            SCOPED_TRACE(std::string(c.scene) + "/" + c.layer + " player " + std::to_string(player));
            EXPECT_GE(x, origin.x);
            EXPECT_LE(x, origin.x + fieldWidth);
            EXPECT_GE(y, origin.y);
            EXPECT_LE(y, origin.y + fieldHeight);
        }
    }
}

} // namespace cut_in_places_test
