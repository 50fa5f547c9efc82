/*
 * Builds JSON layout descriptions by joining strings, from casts and animations up through layers
 * to a one-scene project, and reads a few values back from live layouts. Each builder returns a
 * fragment that the next one up inserts as it is, so callers put the commas between sibling
 * objects. Names are inserted without escaping and must not contain quotes or backslashes.
 */
#include "MenuLayoutJson.h"

#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"

std::string menuJsonImageCast(const std::string& name, int id, int cells, float x, float y)
{
    std::string crops;
    // The comma goes before each cell but the first: 2 cells give [-1, -1, -1],[-1, -1, -1], and 0
    // cells an empty list.
    for (int i = 0; i < cells; ++i) crops += std::string(i ? "," : "") + "[-1, -1, -1]";
    return R"({"name": ")" + name + R"(", "id": )" + std::to_string(id) + R"(, "kind": "image", "position": [)" +
           std::to_string(x) + ", " + std::to_string(y) +
           R"(, 0], "image": {"width": 40, "height": 20, "crops": [)" + crops + "]}}";
}

std::string menuJsonPlainCast(const std::string& name, int id, float x, float y)
{
    return R"({"name": ")" + name + R"(", "id": )" + std::to_string(id) + R"(, "kind": "plain", "position": [)" +
           std::to_string(x) + ", " + std::to_string(y) + ", 0]}";
}

std::string menuJsonAnimations(const std::vector<std::pair<std::string, int>>& animations)
{
    std::string out;
    int id = 1;
    for (const auto& [name, end] : animations) {
        // Searching back from position 0 can match only at the start, so this is a prefix test:
        // "loop_on" loops, "in_loop" would not.
        const bool loop = name.rfind("loop", 0) == 0;
        out += std::string(id > 1 ? "," : "") + R"({"name": ")" + name + R"(", "id": )" + std::to_string(id) +
               R"(, "end": )" + std::to_string(end) + R"(, "loop": )" + (loop ? "true" : "false") +
               R"(, "bindings": []})";
        ++id;
    }
    return out;
}

std::string menuJsonLayer(const std::string& name, int id, const std::string& casts, const std::string& animations)
{
    return R"({"name": ")" + name + R"(", "id": )" + std::to_string(id) + R"(, "casts": [)" + casts +
           R"(], "animations": [)" + animations + "]}";
}

std::string menuJsonLayout(const std::string& scene, const std::string& layers)
{
    return R"({"frameRate": 60, "startScene": 0, "scenes": [{"name": ")" + scene +
           R"(", "id": 0, "width": 1920, "height": 1080, "layers": [)" + layers + "]}]}";
}

std::string menuJsonInternetListLayout()
{
    // Rows: in and out 8 frames, cursor moves 4, the press 6, loops 4.
    const std::string rowAnimations = menuJsonAnimations(
        {{"in_on", 8}, {"in_off", 8}, {"in_no_replay", 8}, {"in_no_date", 8}, {"out_on", 8}, {"out_off", 8},
         {"out_no_replay", 8}, {"out_no_date", 8}, {"on", 4}, {"off", 4}, {"press", 6}, {"loop_on", 4},
         {"loop_off", 4}, {"loop_no_replay", 4}, {"loop_no_date", 4}});
    std::string layers = menuJsonLayer(
        "list", 0,
        menuJsonImageCast("list_panel0", 1, 5) + "," + menuJsonImageCast("list_panel1", 2, 5) + "," +
            menuJsonPlainCast("anchor_a", 3, 0, 0) + "," + menuJsonPlainCast("anchor_b", 4, -300, 200) + "," +
            menuJsonImageCast("name_txt", 5, 1, -200, 0) + "," + menuJsonImageCast("date_txt", 6, 1, 200, 0),
        rowAnimations);
    // The info panel's forms: layer, placement cast, rule name cast, value casts.
    const std::vector<std::vector<std::string>> forms = {
        {"info_panel_num0", "null_rule_panel0", "rule_txt0a", "rule_num0a"},
        {"info_panel_num00", "null_rule_panel00", "rule_txt00a", "rule_num00a", "rule_num00b"},
        {"info_panel_num000", "null_rule_panel000", "rule_txt000a", "rule_num000a", "rule_num000b", "rule_num000c"},
        {"info_panel_txt", "null_rule_panel", "rule_txt0", "rule_txt1"}};
    // Entry 0 names the layer, entry 1 its plain placement cast with id 1, and the rest are image
    // casts whose id is their index. The second form thus becomes layer 11 with casts 1 to 4.
    // Layer ids run from 10 to 13, clear of the list's 0 and the info panel's 20.
    for (size_t f = 0; f < forms.size(); ++f) {
        std::string casts = menuJsonPlainCast(forms[f][1], 1, 0, 0);
        for (size_t c = 2; c < forms[f].size(); ++c) casts += "," + menuJsonImageCast(forms[f][c], int(c), 16);
        layers += "," + menuJsonLayer(forms[f][0], 10 + int(f), casts, "");
    }
    std::string positions;
    for (int g = 0; g < 9; ++g) {
        // The two series share one layer, so their ids interleave: odd ones 1 to 17 here, even
        // ones 2 to 18 below. Slots step downwards, from y 400 to 0 here and from 300 to -20
        // below.
        positions += (g ? "," : "") + menuJsonPlainCast("pos_info_nubi2_" + std::to_string(g), 1 + 2 * g, -700.0f,
                                                        400.0f - 50.0f * g);
        positions += "," + menuJsonPlainCast("pos_info_blaze_" + std::to_string(g), 2 + 2 * g, 600.0f, 300.0f - 40.0f * g);
    }
    layers += "," + menuJsonLayer("info_panel", 20, positions, "");
    return menuJsonLayout("lists", layers);
}

int32_t menuCastImage(const Flitmark::CastHandle& cast)
{
    // A missing cast and a cast of another kind both end up as a null image, and so give the same
    // -100.
    Flitmark::ImageCast* image = cast ? Flitmark::asImageCast(cast.get()) : nullptr;
    return image ? image->cropIndex(0) : -100;
}

std::string menuLayerAnimation(const Flitmark::LayerHandle& layer)
{
    // An empty handle and a layer with no current animation both give an empty string, so a test
    // cannot tell them apart by this.
    const char* name = layer ? layer->getCurrentAnimationName() : nullptr;
    return name ? name : "";
}

Flitmark::Vec2 menuCastWorld(const Flitmark::CastHandle& cast)
{
    // The cast is taken to be 2D without a check, so the caller must pass a handle to a 2D cast or
    // an empty one.
    return cast ? static_cast<Flitmark::Cast2D*>(cast.get())->getWorldPosition() : Flitmark::Vec2{-1e9f, -1e9f};
}
