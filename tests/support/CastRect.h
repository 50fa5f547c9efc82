// A layout cast's rectangle on the screen (y down), as a text box would take it from the cast.
#pragma once

#include "graphic/Flitmark/Handle.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Cast.h"
#include "menu/TextCastParameter.h"

#include <ostream>

// The layouts' pictures and text boxes are centred on their cast's position.
struct LayoutRect {
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    bool valid = false;

    bool overlaps(const LayoutRect& o) const
    {
        return valid && o.valid && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    bool contains(const LayoutRect& o) const
    {
        return valid && o.valid && left <= o.left && o.right <= right && top <= o.top && o.bottom <= bottom;
    }
};

inline std::ostream& operator<<(std::ostream& out, const LayoutRect& r)
{
    return out << "[" << r.left << ".." << r.right << " x " << r.top << ".." << r.bottom << "]";
}

// Invalid for a missing cast or one that is no picture.
inline LayoutRect castRect(const Flitmark::CastHandle& handle)
{
    LayoutRect r;
    if (!handle || !Flitmark::asImageCast(handle.get())) return r;
    handle->refreshTransform();
    TextCastParameter place;
    place.readFromCast(handle);
    r = {place.x - place.width / 2.0f, place.x + place.width / 2.0f, place.y - place.height / 2.0f,
         place.y + place.height / 2.0f, true};
    return r;
}
