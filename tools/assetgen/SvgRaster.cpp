/*
 * Parses SVG text with librsvg, checks the size the drawing gives itself, and draws it on a Cairo
 * canvas whose pixels become the result. Once parsing succeeds, each way out has to release the
 * handle, and `image` is assigned only after the rendering has succeeded.
 */
#include "SvgRaster.h"

#include "CairoImage.h"

#include <librsvg/rsvg.h>

#include <cmath>

namespace SvgRaster {

bool render(const std::string& svgText, Formats::RgbaImage& image, std::string* error)
{
    GError* gerror = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svgText.data()), gsize(svgText.size()), &gerror);
    if (!handle) {
        if (error) *error = gerror ? gerror->message : "not an SVG drawing";
        if (gerror) g_error_free(gerror);
        return false;
    }
    gdouble width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) || width < 1 || height < 1 ||
        width > 8192 || height > 8192) {
        if (error) *error = "the drawing needs a width and height in pixels (1 to 8192)";
        g_object_unref(handle);
        return false;
    }
    CairoImage canvas(int(std::lround(width)), int(std::lround(height)));
    if (!canvas.ok()) {
        if (error) *error = "no canvas";
        g_object_unref(handle);
        return false;
    }
    // The viewport keeps the unrounded size: a width of 100.4 is laid out as 100.4 on a canvas 100
    // pixels wide.
    RsvgRectangle viewport{0, 0, width, height};
    // `gerror` is still null after a successful parse, as GLib requires of an error pointer that
    // is passed on.
    const bool drawn = rsvg_handle_render_document(handle, canvas.context(), &viewport, &gerror);
    g_object_unref(handle);
    if (!drawn) {
        if (error) *error = gerror ? gerror->message : "cannot render";
        if (gerror) g_error_free(gerror);
        return false;
    }
    image = canvas.take();
    return true;
}

} // namespace SvgRaster
