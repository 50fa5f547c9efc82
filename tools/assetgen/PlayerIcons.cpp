#include "PlayerIcons.h"

#include "CairoImage.h"
#include "RecipeText.h"
#include "rules/RuleTables.h"
#include "presentation/PlayerIconCode.h"
#include "presentation/ResultResourceCache.h"

#include <cmath>
#include <cstdlib>

namespace PlayerIcons {

namespace {

constexpr double kPi = 3.14159265358979323846;

void setColour(cairo_t* cr, uint32_t rgb, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

// A soft two-tone ground with diagonal stripes; the hue walks round the palette.
void background(cairo_t* cr, int index, int size, const PieceAtlas::Style& style)
{
    const uint32_t base = style.colours[index % 5];
    const double s = size;
    setColour(cr, PieceAtlas::shade(base, 1.0 + 0.45 + 0.05 * (index / 5 % 3)));
    cairo_rectangle(cr, 0, 0, s, s);
    cairo_fill(cr);
    setColour(cr, PieceAtlas::shade(base, 1.25), 0.6);
    const int stripes = 3 + index / 15;
    for (int i = -stripes; i < 2 * stripes; ++i) {
        const double x = i * s / stripes;
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x + s / (2.0 * stripes), 0);
        cairo_line_to(cr, x + s / (2.0 * stripes) - s, s);
        cairo_line_to(cr, x - s, s);
        cairo_close_path(cr);
    }
    cairo_fill(cr);
}

// A character: a blob of one colour with its mark on the belly and a face whose eyes and
// mouth change with the index, so every index reads as its own character.
void character(cairo_t* cr, int index, double x, double y, double side, const PieceAtlas::Style& style)
{
    const int colour = index % 5;
    const int face = index / 5;
    const uint32_t fill = style.colours[colour];
    PieceAtlas::paintBlob(cr, x + side * 0.08, y + side * 0.12, side * 0.84, side * 0.8, fill, "", style);
    // Mark on the lower body.
    PieceAtlas::paintBlob(cr, x + side * 0.38, y + side * 0.58, side * 0.24, side * 0.24, PieceAtlas::shade(fill, 1.35),
                          style.marks[colour], style);
    // Eyes: round, tall or sleepy; far apart or close.
    const double eyeY = y + side * (0.36 + 0.02 * (face % 3));
    const double apart = side * (0.13 + 0.03 * (face / 3 % 3));
    const double eyeR = side * (0.055 + 0.01 * (face % 2));
    for (int e = -1; e <= 1; e += 2) {
        const double ex = x + side / 2 + e * apart;
        cairo_save(cr);
        cairo_translate(cr, ex, eyeY);
        cairo_scale(cr, 1.0, face % 4 == 3 ? 0.45 : 1.25);
        cairo_arc(cr, 0, 0, eyeR * 1.5, 0, 2 * kPi);
        cairo_restore(cr);
        setColour(cr, 0xFFFFFF);
        cairo_fill(cr);
        cairo_arc(cr, ex + eyeR * 0.3 * ((face % 5) - 2) / 2.0, eyeY, eyeR * 0.8, 0, 2 * kPi);
        setColour(cr, style.outline);
        cairo_fill(cr);
    }
    // Mouth: a smile, a grin or a small 'o'.
    const double mx = x + side / 2, my = y + side * 0.52;
    setColour(cr, style.outline);
    cairo_set_line_width(cr, std::max(1.0, side * 0.025));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    switch (face % 3) {
    case 0:
        cairo_arc(cr, mx, my - side * 0.04, side * 0.07, 0.2 * kPi, 0.8 * kPi);
        cairo_stroke(cr);
        break;
    case 1:
        cairo_move_to(cr, mx - side * 0.08, my);
        cairo_line_to(cr, mx + side * 0.08, my);
        cairo_stroke(cr);
        break;
    default:
        cairo_arc(cr, mx, my, side * 0.035, 0, 2 * kPi);
        cairo_stroke(cr);
        break;
    }
}

// A rounded frame of the palette, thicker for higher indexes.
void frame(cairo_t* cr, int index, int size, const PieceAtlas::Style& style)
{
    const double s = size;
    const double width = s * (0.05 + 0.01 * (index / 10));
    const uint32_t colour = index < 25 ? style.colours[index % 5] : style.bonus;
    const double r = s * 0.16, in = width / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, s - in - r, in + r, r, -kPi / 2, 0);
    cairo_arc(cr, s - in - r, s - in - r, r, 0, kPi / 2);
    cairo_arc(cr, in + r, s - in - r, r, kPi / 2, kPi);
    cairo_arc(cr, in + r, in + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
    setColour(cr, index / 5 % 2 ? PieceAtlas::shade(colour, 0.7) : colour);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

} // namespace

bool parseRecipe(const std::string& text, Recipe& recipe, std::string* error)
{
    const bool read = RecipeText::read(text, [&](const std::string& key, const std::string& value, std::string& why) {
        if (key == "kind") {
            if (value == "icons") recipe.kind = Recipe::Kind::Icons;
            else if (value == "pictures") recipe.kind = Recipe::Kind::Pictures;
            else return why = "kind is icons or pictures", false;
        } else if (key == "first") {
            char* end = nullptr;
            const long v = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || v < 0 || v >= kCharacters) return why = "bad first", false;
            recipe.first = int(v);
        } else if (key == "size" || key == "count") {
            char* end = nullptr;
            const long v = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || v < 1 || v > (key == "size" ? 1024 : 1000)) return why = "bad " + key, false;
            (key == "size" ? recipe.size : recipe.count) = int(v);
        } else if (key == "character") {
            char* end = nullptr;
            const long v = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || v < 0 || v >= kCharacters) return why = "bad character", false;
            recipe.character = int(v);
        } else if (key == "order") {
            if (value != "result") return why = "order is result", false;
            recipe.resultOrder = true;
        } else if (key == "style") {
            if (value.find("..") != std::string::npos || value[0] == '/') return why = "style names a source of the tree", false;
            recipe.style = value;
        } else {
            return why = "unknown key \"" + key + "\"", false;
        }
        return true;
    }, error);
    if (!read) return false;
    const char* missing = recipe.style.empty() ? "no \"style\" line"
                          : recipe.kind == Recipe::Kind::Pictures && recipe.count == 0 ? "pictures need a \"count\""
                                                                                         : nullptr;
    if (missing && error) *error = missing;
    return !missing;
}

int characterOfPicture(const Recipe& recipe, int i)
{
    if (recipe.character >= 0) return recipe.character;
    if (recipe.resultOrder) {
        // The game reads a character's result picture at the entry its table gives; entries
        // no character reads keep the plain order.
        for (int c = 0; c < Nubi::GameMode::kCharacterCount; ++c)
            if (Nubi::P2P::characterPictureEntry(c) == i) return c;
    }
    return (recipe.first + i) % kCharacters;
}

int characterOfIconPicture(int picture)
{
    // A character's own icon picture shows that character; the other pictures take looks
    // past the characters', so no spare picture passes for a character.
    for (int c = 0; c < Nubi::GameMode::kCharacterCount; ++c)
        if (Nubi::P2P::PlayerIconCode::defaultIcon(c).picture == picture) return c;
    return Nubi::GameMode::kCharacterCount + picture;
}

std::vector<Formats::RgbaImage> paint(const Recipe& recipe, const PieceAtlas::Style& style)
{
    std::vector<Formats::RgbaImage> images;
    // The icon archives follow the game's member table, part by part.
    using Table = PlayerIconResource;
    const int n = recipe.kind == Recipe::Kind::Icons ? Table::kMembers : recipe.count;
    for (int i = 0; i < n; ++i) {
        CairoImage canvas(recipe.size, recipe.size);
        cairo_t* cr = canvas.context();
        if (recipe.kind == Recipe::Kind::Pictures) {
            character(cr, characterOfPicture(recipe, i), 0, 0, recipe.size, style);
        } else if (i < Table::kPartBase[Table::kPicture]) {
            background(cr, i - Table::kPartBase[Table::kBackground], recipe.size, style);
        } else if (i < Table::kPartBase[Table::kFrame]) {
            character(cr, characterOfIconPicture(i - Table::kPartBase[Table::kPicture]), 0, 0, recipe.size, style);
        } else {
            frame(cr, i - Table::kPartBase[Table::kFrame], recipe.size, style);
        }
        images.push_back(canvas.take());
    }
    return images;
}

} // namespace PlayerIcons
