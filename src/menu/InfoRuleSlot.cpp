#include "menu/InfoRuleSlot.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "menu/PopupLayer.h"

namespace {

// Show an image on the named cast of a layer (image casts only).
void showImage(const Flitmark::LayerHandle& layer, const char* cast, int32_t image)
{
    if (layer) popupSetImageCell(layer->findCast(cast), image);
}

} // namespace

void InfoRuleSlot::setValue(int32_t v)
{
    form = textFormAllowed ? kFormText : v < 10 ? kFormOneDigit : v < 100 ? kFormTwoDigits : kFormThreeDigits;
    // A negative value has no image to show: selecting image -1 would show a blank cell with
    // the slot's frame, so the slot shows nothing instead (the text form's fixed image does
    // not depend on the value).
    hasImage = v >= 0 || (form == kFormText && !textShowsValue);
    if (hasImage) {
        const Flitmark::LayerHandle& layer = formLayers[form];
        switch (form) {
        case kFormOneDigit: showImage(layer, "rule_num0a", v % 10); break;
        case kFormTwoDigits:
            showImage(layer, "rule_num00a", v % 10);
            showImage(layer, "rule_num00b", v / 10 % 10);
            break;
        case kFormThreeDigits:
            showImage(layer, "rule_num000a", v % 10);
            showImage(layer, "rule_num000b", v / 10 % 10);
            showImage(layer, "rule_num000c", v / 100 % 10);
            break;
        default: showImage(layer, "rule_txt1", textShowsValue ? v : kFixedTextImage); break;
        }
    }
    applyVisibility();
}

void InfoRuleSlot::setVisible(bool shown)
{
    visible = shown;
    applyVisibility();
}

void InfoRuleSlot::applyVisibility()
{
    for (int f = 0; f < kForms; ++f)
        if (formLayers[f]) formLayers[f]->setHidden(!(visible && hasImage && f == form));
}

void InfoRuleSlot::hideAll()
{
    for (const Flitmark::LayerHandle& layer : formLayers)
        if (layer) layer->setHidden(true);
}

void InfoRuleSlot::placeOnPosition()
{
    const Flitmark::CastHandle& placement = formCasts[form < kForms ? form : 0];
    if (!placement || !positionCast) return;
    float position[2];
    popupCastWorldPosition(positionCast, position);
    flitSetCastTransform(placement, position, nullptr);
}

void InfoRuleSlot::takeStrengthOfPosition()
{
    const Flitmark::CastHandle& placement = formCasts[form < kForms ? form : 0];
    if (!placement || !positionCast) return;
    positionCast->refreshTransform();
    // Colours are bytes R, G, B, A from the low end.
    const uint32_t alpha = positionCast->getWorldColor() & 0xFF000000u;
    const uint32_t colour = placement->getColor();
    if ((colour & 0xFF000000u) != alpha) placement->setColor((colour & 0x00FFFFFFu) | alpha);
}

void InfoRuleSlot::release()
{
    for (int f = 0; f < kForms; ++f) {
        formLayers[f].release();
        formCasts[f].release();
    }
    positionCast.release();
}
