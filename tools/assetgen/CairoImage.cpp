/*
 * Owns a cairo surface and its context, and converts between cairo's premultiplied 32-bit pixels
 * and the straight RGBA8 of the texture writers. A caller constructs the canvas, checks ok(),
 * draws through context() or blit(), and then reads the result with take() or writePng(). Each of
 * these works on the one surface, so a later drawing lands on top of the earlier ones.
 */
#include "CairoImage.h"

#include <cstring>

CairoImage::CairoImage(int width, int height)
{
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through a status, not a null pointer. The early return leaves context_
    // null, which is what ok() tests.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return;
    context_ = cairo_create(surface_);
    if (cairo_status(context_) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(context_);
        context_ = nullptr;
    }
}

CairoImage::~CairoImage()
{
    if (context_) cairo_destroy(context_);
    if (surface_) cairo_surface_destroy(surface_);
}

Formats::RgbaImage CairoImage::take()
{
    // Drawing may still be pending, so it is flushed before the pixels are read directly.
    cairo_surface_flush(surface_);
    const int width = cairo_image_surface_get_width(surface_);
    const int height = cairo_image_surface_get_height(surface_);
    // The stride is in bytes and may be wider than the row's pixels, so rows are found by it and
    // not by the width.
    const int stride = cairo_image_surface_get_stride(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    Formats::RgbaImage image = Formats::makeImage(uint32_t(width), uint32_t(height));
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < width; ++x) {
            // Cairo keeps premultiplied ARGB in native words.
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            uint8_t* out = image.at(uint32_t(x), uint32_t(y));
            out[3] = uint8_t(a);
            // A clear pixel has no colour to recover, and dividing by its alpha would be a
            // division by zero.
            if (a == 0) {
                out[0] = out[1] = out[2] = 0;
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = (p >> (16 - 8 * c)) & 0xFF;
                // Undoes the premultiplying, rounded to nearest: alpha 128 with a stored 64 gives
                // (16320 + 64) / 128 = 128.
                out[c] = uint8_t((v * 255 + a / 2) / a);
            }
        }
    }
    return image;
}

void CairoImage::blit(const Formats::RgbaImage& image, double x, double y, double scale)
{
    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(image.width), int(image.height));
    if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(source);
        return;
    }
    cairo_surface_flush(source);
    unsigned char* data = cairo_image_surface_get_data(source);
    const int stride = cairo_image_surface_get_stride(source);
    for (uint32_t row = 0; row < image.height; ++row) {
        uint32_t* out = reinterpret_cast<uint32_t*>(data + size_t(row) * size_t(stride));
        for (uint32_t col = 0; col < image.width; ++col) {
            const uint8_t* p = image.at(col, row);
            const uint32_t a = p[3];
            // Premultiplies, rounded to nearest: 128 at alpha 128 is stored as 16511 / 255 = 64,
            // which take() turns back into 128.
            const uint32_t r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, b = (p[2] * a + 127) / 255;
            out[col] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    // Cairo must be told that the pixels were written behind its back before it uses the surface
    // as a source.
    cairo_surface_mark_dirty(source);
    cairo_save(context_);
    // Moving before scaling keeps x and y in the caller's units; the save and restore keep both
    // changes from later drawing.
    cairo_translate(context_, x, y);
    cairo_scale(context_, scale, scale);
    cairo_set_source_surface(context_, source, 0, 0);
    cairo_paint(context_);
    cairo_restore(context_);
    cairo_surface_destroy(source);
}

bool CairoImage::writePng(const char* path)
{
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path) == CAIRO_STATUS_SUCCESS;
}
