#pragma once

#include "formats/DdsWriter.h"

#include <cairo.h>

// A transparent cairo canvas of a fixed size that gives its pixels back as straight
// (not premultiplied) RGBA8, the form the texture writers take.
class CairoImage {
public:
    CairoImage(int width, int height);
    ~CairoImage();
    CairoImage(const CairoImage&) = delete;
    CairoImage& operator=(const CairoImage&) = delete;

    bool ok() const { return context_ != nullptr; }
    cairo_t* context() const { return context_; }
    cairo_surface_t* surface() const { return surface_; }

    // The pixels drawn so far.
    Formats::RgbaImage take();

    // Draw RGBA8 pixels at (x, y), scaled by `scale`.
    void blit(const Formats::RgbaImage& image, double x, double y, double scale);

    // Write the canvas as a PNG; false on failure.
    bool writePng(const char* path);

private:
    cairo_surface_t* surface_ = nullptr;
    cairo_t* context_ = nullptr;
};
