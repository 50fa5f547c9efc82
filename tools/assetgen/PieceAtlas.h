#pragma once

#include "formats/DdsWriter.h"

#include <cairo.h>

#include <cstdint>
#include <string>

// Paints a skin's piece atlas from the game's own cell table (presentation/PieceCellTable):
// every cell of the table gets the picture its role names, at the table's place and size,
// so a cell the drawers read can never point at empty or foreign texels.
namespace PieceAtlas {

// The look of a skin, read from its recipe (".pieces" source).
struct Style {
    uint32_t colours[5] = {};      // 0xRRGGBB of colours 1-5
    std::string marks[5];          // "ring", "triangle", "diamond", "star", "cross", "square", "heart"
    uint32_t garbage = 0xD9DEE8;
    uint32_t hard = 0x5B6479;
    uint32_t wall = 0x2A3044;
    uint32_t special = 0xF4F6FF;
    uint32_t bonus = 0xFFC94A;
    uint32_t outline = 0x1B2030;
    double corner = 0.36;          // corner radius as a share of the blob's smaller side
    bool animated = false;         // skin 8's atlas: four hand-drawn frames of every animated cell
    int skin = 0;                  // the built-in skin painted: its eye table places the eyed blobs
};

// The built-in skin whose data file a recipe makes ("nubi/nubi2P/nubi_crayon.dat.packed.pieces"
// makes skin 8), or 0 for any other recipe.
int skinOfRecipe(const std::string& label);

// Read a recipe: lines "key value" ("colour1 #e8434f", "mark1 ring", "garbage #d9dee8",
// "hard", "wall", "special", "bonus", "outline", "corner 0.36", "animated yes"); '#' starts a comment when
// it begins a line. False with "line N: reason" on the first error.
bool parseStyle(const std::string& text, Style& style, std::string* error);

// The atlas of the normal table, or with `style.animated` the animated skin's larger atlas
// (PieceCellTable::animatedCells).
Formats::RgbaImage paint(const Style& style);

// One blob of the skin's look in a rectangle of a cairo canvas: outline, fill, highlight
// and, unless `mark` is empty, the mark.
void paintBlob(cairo_t* cr, double x, double y, double w, double h, uint32_t colour, const std::string& mark,
               const Style& style);
// The colour moved toward black (factor below 1) or white (above 1).
uint32_t shade(uint32_t rgb, double factor);

} // namespace PieceAtlas
