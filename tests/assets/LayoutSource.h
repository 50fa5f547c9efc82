#pragma once

// The layouts' JSON sources under assets/ (tools/formats/SwifJson.h), read the way the layout
// tests of this folder look at where things stand on the screen: a cast's rectangle by name,
// placed by its parents' places (these layouts move casts, never turn or scale them), and
// whether two rectangles cover each other.

#include "formats/NarcWriter.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <string>
#include <vector>

namespace layout_source {

// A source file of the asset folder as text.
inline std::string text(const std::string& source)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Formats::readFileBytes(std::string(TUMBALO_ASSETS_DIR) + "/" + source, bytes)) << source;
    return std::string(bytes.begin(), bytes.end());
}

inline picojson::value layout(const std::string& source)
{
    picojson::value value;
    const std::string error = picojson::parse(value, text(source));
    EXPECT_TRUE(error.empty()) << source << ": " << error;
    return value;
}

// A layer by name, in the scene of that name or, without one, in any scene.
inline const picojson::value* findLayer(const picojson::value& layout, const std::string& name, const char* scene = nullptr)
{
    for (const picojson::value& s : layout.get("scenes").get<picojson::array>()) {
        if (scene && s.get("name").to_str() != scene) continue;
        for (const picojson::value& layer : s.get("layers").get<picojson::array>())
            if (layer.get("name").to_str() == name) return &layer;
    }
    return nullptr;
}

struct Rect {
    double left, top, right, bottom;  // y up
};

inline bool overlap(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// A cast by name among `casts` and their children, at its parents' offset (x, y). A cast
// without an image is the point where it stands; with `imagesOnly` only image casts count.
inline bool castRect(const picojson::array& casts, const std::string& name, double x, double y, Rect* out,
                     bool imagesOnly)
{
    for (const picojson::value& cast : casts) {
        const double cx = x + cast.get("position").get(0).get<double>();
        const double cy = y + cast.get("position").get(1).get<double>();
        const bool image = cast.contains("image");
        if (cast.get("name").to_str() == name && (image || !imagesOnly)) {
            const double w = image ? cast.get("image").get("width").get<double>() : 0.0;
            const double h = image ? cast.get("image").get("height").get<double>() : 0.0;
            *out = {cx - w / 2, cy + h / 2, cx + w / 2, cy - h / 2};
            return true;
        }
        if (cast.contains("children") &&
            castRect(cast.get("children").get<picojson::array>(), name, cx, cy, out, imagesOnly))
            return true;
    }
    return false;
}

// A cast of a layer (of a scene, when one is named) by name.
inline bool castRect(const picojson::value& layout, const std::string& layer, const std::string& cast, Rect* out,
                     bool imagesOnly = true, const char* scene = nullptr)
{
    const picojson::value* l = findLayer(layout, layer, scene);
    return l && castRect(l->get("casts").get<picojson::array>(), cast, 0, 0, out, imagesOnly);
}

} // namespace layout_source
