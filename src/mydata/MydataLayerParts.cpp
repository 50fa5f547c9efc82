/*
 * Finds layers and casts by name and changes their visibility, image or animation, testing each
 * layer or cast handle before calling through it, so a layout that lacks a part needs no check by
 * the caller.
 */
#include "mydata/MydataLayerParts.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "menu/PopupLayer.h"

void mydataShowLayer(FlitmarkScenePlayer* player, const char* layerName, bool visible)
{
    mydataShowLayer(popupFindLayer(player, layerName), visible);
}

void mydataShowLayer(const Flitmark::LayerHandle& layer, bool visible)
{
    if (layer) layer->setHidden(!visible);
}

void mydataShowCast(const Flitmark::LayerHandle& layer, const char* castName, bool visible)
{
    if (!layer) return;
    if (Flitmark::CastHandle cast = layer->findCast(castName)) cast->setHidden(visible ? 0u : 1u);
}

void mydataSelectImage(const Flitmark::LayerHandle& layer, const char* castName, int32_t image)
{
    if (layer) popupSetImageCell(layer->findCast(castName), image);
}

bool mydataCurrentIsAny(const Flitmark::LayerHandle& layer, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        if (popupIsCurrent(layer, names[i])) return true;
    return false;
}

// The test comes first because the answer picks the target: a layer in "in_on" settles to "on",
// while one in "press" or "loop_on" counts as unlit and goes to "off".
void mydataSettleHighlights(FlitmarkScenePlayer* player, const char* const* layerNames, int count)
{
    static const char* const kLit[] = {"on", "in_on"};
    for (int i = 0; i < count; ++i) {
        Flitmark::LayerHandle layer = popupFindLayer(player, layerNames[i]);
        popupPlayUnlessCurrent(layer, mydataCurrentIsAny(layer, kLit, 2) ? "on" : "off");
    }
}
