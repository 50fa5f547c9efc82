/*
 * Handles the texts on the popups of one my-data screen. The constructor finds each popup's text
 * cast and binds the texts to them. A text is shown either at once, by showMenuText or
 * showConfirmText, or after a popup's animation: showTextAfterLayer records it, and update places
 * it each frame until the layer is done, then makes it visible.
 */
#include "mydata/Text/TextManagerKansyou.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastMessage.h"
#include "menu/PopupLayer.h"

namespace MyData::Text::Kansyou {

namespace {

// The popup whose cast each text stands on.
constexpr int kTextPopup[TextManagerKansyou::kTexts] = {0, 1, 2, 3, 3};

} // namespace

TextManagerKansyou::TextManagerKansyou(TaskBase* owner_, FlitmarkScenePlayer* scenePlayer_,
                                       FlitmarkScenePlayer* const popupPlayers[kPopups])
    : TextManagerBase(owner_, scenePlayer_)
{
    // A null player array or a missing layer leaves the cast empty; makeCastText then returns null
    // and that text stays unset.
    for (int p = 0; p < kPopups; ++p) {
        popupLayers[p] = popupFindLayer(popupPlayers ? popupPlayers[p] : nullptr, "window_popup_bg");
        if (popupLayers[p]) popupTextCasts[p] = popupLayers[p]->findCast("sysfont1");
    }
    // Texts 3 and 4 share the cast of popup 3.
    for (int t = 0; t < kTexts; ++t) popupTexts[t].set(makeCastText(owner, kDrawLayer, popupTextCasts[kTextPopup[t]]));
}

TextManagerKansyou::~TextManagerKansyou()
{
    // Texts go before the casts they are bound to.
    for (CastText& t : popupTexts) t.reset();
    textLayer.release();
    for (int p = 0; p < kPopups; ++p) {
        popupTextCasts[p].release();
        popupLayers[p].release();
    }
}

void TextManagerKansyou::update()
{
    if (!active) return;
    if (textPending) {
        FlitmarkCastMessage* pending = text(textIndex);
        // Placed before the check, so the text is already in position on the frame it becomes
        // visible.
        placeText(pending);
        if (!textLayer || menuLayerPlayDone(*textLayer)) {
            setTextVisible(pending, textWantVisible != 0);
            textPending = 0;
        }
    }
    if (!textPending) active = 0;
}

void TextManagerKansyou::showTextAfterLayer(Flitmark::LayerHandle& layer, int32_t index)
{
    if (layer && layer->endFrame() != 0.0f) {
        textPending = 1;
        textWantVisible = 1;
        textLayer = layer;
        textIndex = index;
        active = 1;
    } else {
        // With no animation to wait for, nothing is shown here and an earlier pending text is
        // dropped.
        textPending = 0;
    }
    layer.release();
}

// Any cursor other than 1 or 2 gets the entry of cursor 0.
int32_t TextManagerKansyou::menuTextEntry(int32_t cursor)
{
    switch (cursor) {
    case 1: return kMenuTextCursor1;
    case 2: return kMenuTextCursor2;
    default: return kMenuTextCursor0;
    }
}

void TextManagerKansyou::showMenuText(int32_t cursor)
{
    FlitmarkCastMessage* t = popupTexts[0];
    if (!t) return;
    // Row and column choose the table entry, so both are set before placeText lays the text out.
    t->row = 0;
    t->column = static_cast<uint16_t>(menuTextEntry(cursor));
    setTextVisible(t, true);
    placeText(t);
}

void TextManagerKansyou::showConfirmText()
{
    FlitmarkCastMessage* t = popupTexts[1];
    if (!t) return;
    t->row = 0;
    t->column = kConfirmText;
    setTextVisible(t, true);
    placeText(t);
}

void TextManagerKansyou::hideAllTexts()
{
    for (const CastText& t : popupTexts) setTextVisible(t, false);
}

} // namespace MyData::Text::Kansyou
