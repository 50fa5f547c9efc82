/*
 * Ties a text's visibility to the layer of the cast it was placed on. set takes handles to both
 * and notes whether the layer was in a scene; shown and strength then read the layout's present
 * state at each call.
 */
#include "graphic/TextAnchor.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"

TextAnchor::TextAnchor() = default;
TextAnchor::~TextAnchor() = default;

void TextAnchor::set(const Flitmark::CastHandle& cast)
{
    Flitmark::Layer* layer = cast ? cast->layer : nullptr;
    if (!layer) {
        clear();
        return;
    }
    // The layer first: the cast's transform lives in the layer's arrays.
    layer_ = Flitmark::LayerHandle(layer);
    cast_ = cast;
    inScene_ = layer->scene() != nullptr;
}

void TextAnchor::clear()
{
    // Released in the reverse order of set, so the layer that keeps the cast's transform is still
    // held when the cast goes.
    cast_.release();
    layer_.release();
    inScene_ = false;
}

bool TextAnchor::shown() const
{
    const Flitmark::Cast* cast = cast_.get();
    const Flitmark::Layer* layer = layer_.get();
    if (!cast || !layer) return true;
    if (layer->isHidden()) return false;
    if (inScene_) {
        const Flitmark::Scene* scene = layer->scene();
        if (!scene || scene->isHidden() || !scene->shownByPlayer) return false;
    }
    return strength() > 0.0f;
}

float TextAnchor::strength() const
{
    const Flitmark::Cast* cast = cast_.get();
    if (!cast || !layer_.get()) return 1.0f;
    // Colours are bytes R, G, B, A from the low end.
    const Flitmark::Cast* parent = cast->parent;
    if (!parent || !parent->getTransform() || !(cast->flags & Flitmark::castflag::kInheritColor)) return 1.0f;
    // Alpha is the top byte: 0x80 there gives 128 / 255, about 0.5.
    return static_cast<float>(parent->getWorldColor() >> 24) / 255.0f;
}
