#include "ContactSheet.h"

#include "CairoImage.h"

#include <algorithm>
#include <cmath>

namespace ContactSheet {

namespace {

constexpr int kTile = 512;
constexpr int kLabel = 40;
constexpr int kGap = 16;
constexpr int kColumns = 4;

void checker(cairo_t* cr, double x, double y, double w, double h)
{
    constexpr double kSquare = 16;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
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

bool write(const std::vector<AssetBuilder::Texture>& textures, const std::string& path, std::string* error)
{
    const int count = std::max<int>(1, int(textures.size()));
    const int rows = (count + kColumns - 1) / kColumns;
    const int width = kGap + kColumns * (kTile + kGap);
    const int height = kGap + rows * (kTile + kLabel + kGap);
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
        const double x = kGap + double(i % kColumns) * (kTile + kGap);
        const double y = kGap + double(i / kColumns) * (kTile + kLabel + kGap);
        const double scale = std::min(1.0, double(kTile) / double(std::max(texture.image.width, texture.image.height)));
        const double w = texture.image.width * scale, h = texture.image.height * scale;
        checker(cr, x, y, w, h);
        sheet.blit(texture.image, x, y, scale);
        cairo_set_source_rgb(cr, 0.92, 0.93, 0.96);
        cairo_set_font_size(cr, 13);
        // Long names keep their end, which says the most.
        std::string label = texture.label;
        if (label.size() > 70) label = "..." + label.substr(label.size() - 67);
        cairo_move_to(cr, x, y + kTile + 16);
        cairo_show_text(cr, label.c_str());
        const std::string size = std::to_string(texture.image.width) + " x " + std::to_string(texture.image.height);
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
