/*
 * Lays pictures out in a grid and writes them as one PNG. write() derives the columns, rows and
 * canvas size from the number of textures, then draws each tile in turn: checked ground, picture,
 * label and size. thumbnail() stands apart from that path and shrinks a picture to tile size
 * beforehand; write() still scales down whatever arrives larger.
 */
#include "ContactSheet.h"

#include "CairoImage.h"

#include <algorithm>
#include <cmath>

namespace ContactSheet {

namespace {

// Must hold the two lines of text that write() puts 16 and 33 below the tile.
constexpr int kLabel = 40;
constexpr int kGap = 16;
constexpr int kMinColumns = 8;
constexpr int kRowHeight = int(kTile) + kLabel + kGap;

void checker(cairo_t* cr, double x, double y, double w, double h)
{
    constexpr double kSquare = 16;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    // The squares are drawn whole, so the clip cuts the last row and column to the picture's edge.
    // A height of 20 takes two rows, the second showing only 4.
    cairo_clip(cr);
    for (int row = 0; row * kSquare < h; ++row) {
        for (int col = 0; col * kSquare < w; ++col) {
            const double grey = ((row + col) & 1) ? 0.56 : 0.46;
            cairo_set_source_rgb(cr, grey, grey, grey);
            cairo_rectangle(cr, x + col * kSquare, y + row * kSquare, kSquare, kSquare);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

} // namespace

Formats::RgbaImage thumbnail(const Formats::RgbaImage& image)
{
    const uint32_t side = std::max(image.width, image.height);
    if (side <= kTile) return image;
    // The longer side becomes kTile: 1024 x 512 gives 256 x 128. The 64-bit product cannot
    // overflow, and a very thin picture (2048 x 4) keeps a side of 1 instead of 0.
    const uint32_t w = std::max<uint32_t>(1, uint32_t(uint64_t(image.width) * kTile / side));
    const uint32_t h = std::max<uint32_t>(1, uint32_t(uint64_t(image.height) * kTile / side));
    Formats::RgbaImage out = Formats::makeImage(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        // Each box ends where the next begins, so no source row is skipped or counted twice: 600
        // rows reduced to 256 start with rows 0-1, 2-3 and 4-6.
        const uint32_t y0 = uint32_t(uint64_t(y) * image.height / h);
        const uint32_t y1 = std::max(y0 + 1, uint32_t(uint64_t(y + 1) * image.height / h));
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t x0 = uint32_t(uint64_t(x) * image.width / w);
            const uint32_t x1 = std::max(x0 + 1, uint32_t(uint64_t(x + 1) * image.width / w));
            uint64_t sum[4] = {};
            for (uint32_t sy = y0; sy < y1; ++sy)
                for (uint32_t sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c) sum[c] += image.at(sx, sy)[c];
            const uint64_t n = uint64_t(y1 - y0) * (x1 - x0);
            // Adding half the count rounds the mean to nearest.
            for (int c = 0; c < 4; ++c) out.at(x, y)[c] = uint8_t((sum[c] + n / 2) / n);
        }
    }
    return out;
}

bool write(const std::vector<AssetBuilder::Texture>& textures, const std::string& path, std::string* error)
{
    // An empty list counts as one picture, which keeps the divisions below away from zero and
    // still gives a sheet with one blank row.
    const int count = std::max<int>(1, int(textures.size()));
    // A whole root is hundreds of pictures: more columns, never a canvas too tall to make.
    const int maxRows = (kMaxHeight - kGap) / kRowHeight;
    // With these constants 51 rows fit, so 8 columns serve up to 408 pictures; 409 need (409 + 50)
    // / 51 = 9.
    const int columns = std::max(kMinColumns, (count + maxRows - 1) / maxRows);
    const int rows = (count + columns - 1) / columns;
    const int width = kGap + columns * (int(kTile) + kGap);
    const int height = kGap + rows * kRowHeight;
    CairoImage sheet(width, height);
    if (!sheet.ok()) {
        if (error) *error = "no canvas for the sheet";
        return false;
    }
    cairo_t* cr = sheet.context();
    cairo_set_source_rgb(cr, 0.12, 0.13, 0.17);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    for (size_t i = 0; i < textures.size(); ++i) {
        const AssetBuilder::Texture& texture = textures[i];
        const double x = kGap + double(i % size_t(columns)) * (kTile + kGap);
        const double y = kGap + double(i / size_t(columns)) * kRowHeight;
        // Small pictures keep their own size, since the scale never passes 1; 512 x 128 is halved
        // to 256 x 64.
        const double scale = std::min(1.0, double(kTile) / double(std::max(texture.image.width, texture.image.height)));
        const double w = texture.image.width * scale, h = texture.image.height * scale;
        checker(cr, x, y, w, h);
        sheet.blit(texture.image, x, y, scale);
        cairo_set_source_rgb(cr, 0.92, 0.93, 0.96);
        cairo_set_font_size(cr, 11);
        // Long names keep their end, which says the most.
        std::string label = texture.label;
        // Three dots and the last 39 bytes make 42 again.
        if (label.size() > 42) label = "..." + label.substr(label.size() - 39);
        // Measured from the full tile and not from the picture, so the labels of a row line up.
        cairo_move_to(cr, x, y + kTile + 16);
        cairo_show_text(cr, label.c_str());
        // The size in the root, which can be larger than the reduced image drawn above it.
        const std::string size = std::to_string(texture.width) + " x " + std::to_string(texture.height);
        cairo_move_to(cr, x, y + kTile + 33);
        cairo_show_text(cr, size.c_str());
    }
    if (!sheet.writePng(path.c_str())) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace ContactSheet
