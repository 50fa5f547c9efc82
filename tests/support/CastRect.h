// A layout cast's rectangle on the screen (y down), as a text box would take it from the cast.
#pragma once

#include "graphic/Flitmark/Handle.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"
#include "menu/TextCastParameter.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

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

// "layer/cast" of every picture or text box of the scene that lies (partly) over `place`,
// hidden ones too; `layers` counts the layers looked at.
inline std::vector<std::string> castsOver(Flitmark::Scene* scene, const LayoutRect& place, int* layers = nullptr)
{
    std::vector<std::string> over;
    if (layers) *layers = 0;
    if (!scene) return over;
    std::function<void(const Flitmark::CastHandle&, const char*)> visit = [&](const Flitmark::CastHandle& cast,
                                                                               const char* layer) {
        for (Flitmark::CastHandle c = cast; c; c = c->nextSibling) {
            if (castRect(c).overlaps(place)) over.push_back(std::string(layer) + "/" + c->getName());
            if (c->firstChild) visit(c->firstChild, layer);
        }
    };
    for (auto it = scene->layersBegin(); it.notEqual(scene->layersEnd()); it.next()) {
        Flitmark::Layer* layer = it.get();
        if (!layer) continue;
        if (layers) ++*layers;
        Flitmark::CastIterator roots = layer->castsBegin();
        visit(*roots.currentRef(), layer->getName());
    }
    return over;
}

// Whether a picture can be seen now: its layer shown, neither it nor a parent hidden or
// switched off, and some strength left in the colour it takes from its parents.
inline bool castSeen(const Flitmark::CastHandle& cast)
{
    if (!cast || !cast->layer || cast->layer->isHidden()) return false;
    cast->refreshTransform();
    for (const Flitmark::Cast* c = cast.get(); c; c = c->parent)
        if (c->flags & Flitmark::castflag::kHidden) return false;
    return cast->isWorldDisplayed() && (cast->getWorldColor() >> 24) != 0;
}

// "layer/cast" of every picture of a layer that can be seen now (castSeen) and lies (partly)
// over `place`.
inline std::vector<std::string> seenCastsOver(const Flitmark::LayerHandle& layer, const LayoutRect& place)
{
    std::vector<std::string> over;
    if (!layer) return over;
    std::function<void(const Flitmark::CastHandle&)> visit = [&](const Flitmark::CastHandle& cast) {
        for (Flitmark::CastHandle c = cast; c; c = c->nextSibling) {
            if (castSeen(c) && castRect(c).overlaps(place)) over.push_back(std::string(layer->getName()) + "/" + c->getName());
            if (c->firstChild) visit(c->firstChild);
        }
    };
    Flitmark::CastIterator roots = layer->castsBegin();
    visit(*roots.currentRef());
    return over;
}
