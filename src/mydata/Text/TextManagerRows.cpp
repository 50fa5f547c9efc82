/*
 * Puts table messages on three texts, each tied to a cast of its own window. The constructor finds
 * layer and cast and builds the text on them; later calls choose a message by row and column and
 * place it. Timed display runs through showPopupTextAfter, which arms a message and starts a watch
 * on a layer, and update, which keeps the armed text on its cast until the watch ends and then
 * reveals it.
 */
#include "mydata/Text/TextManagerRows.h"

#include <initializer_list>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastMessage.h"
#include "menu/PopupLayer.h"

namespace MyData::Text {

namespace {

void takeTextCast(FlitmarkScenePlayer* player, const char* layerName, const char* castName, Flitmark::LayerHandle& layer,
                  Flitmark::CastHandle& cast)
{
    layer = popupFindLayer(player, layerName);
    // Without the layer the cast handle stays as it was, which is empty when the constructor calls
    // this.
    if (layer) cast = layer->findCast(castName);
}

void showMessageId(FlitmarkCastMessage* text, int32_t id)
{
    if (!text || id < 0) return;
    text->row = 0;
    text->column = static_cast<uint16_t>(id);
    setTextVisible(text, true);
    placeText(text);
}

} // namespace

TextManagerRows::TextManagerRows(TaskBase* owner_, FlitmarkScenePlayer* scenePlayer_, FlitmarkScenePlayer* popupWindow,
                                 FlitmarkScenePlayer* savingWindow)
    : TextManagerBase(owner_, scenePlayer_)
{
    takeTextCast(scenePlayer_, "message_window", "sysfont_window", helpLayer, helpCast);
    takeTextCast(popupWindow, "window_popup_bg", "sysfont1", popupLayer, popupCast);
    takeTextCast(savingWindow, "window_popup_bg", "sysfont1", savingLayer, savingCast);
    helpText.set(makeCastText(owner, kHelpLayer, helpCast));
    popupText.set(makeCastText(owner, kPopupLayer, popupCast));
    savingText.set(makeCastText(owner, kPopupLayer, savingCast));
}

TextManagerRows::~TextManagerRows()
{
    // Texts go before the casts they were built on, and casts before their layers, the reverse of
    // construction.
    for (CastText* t : {&helpText, &popupText, &savingText}) t->reset();
    for (Flitmark::CastHandle* c : {&helpCast, &popupCast, &savingCast}) c->release();
    for (Flitmark::LayerHandle* l : {&helpLayer, &popupLayer, &savingLayer}) l->release();
}

void TextManagerRows::update()
{
    if (!active) return;
    // With nothing armed, the watch moves the help line instead of a message.
    placeText(showPending ? message(armed) : helpText);
    if (!watchedLayerDone()) return;
    active = 0;
    watchedLayer.release();
    if (showPending) {
        setTextVisible(message(armed), showValue != 0);
        showPending = 0;
    }
}

void TextManagerRows::showPopupTextAfter(Flitmark::LayerHandle& layer, bool show, uint8_t which)
{
    armed = which == kSavingMessage ? kSavingMessage : kPopupMessage;
    showPending = show ? 1 : 0;
    showValue = 1;
    watchLayer(layer);
    // A window without an in animation shows its message at once rather than never.
    if (!active && showPending) {
        setTextVisible(message(armed), true);
        showPending = 0;
    }
}

void TextManagerRows::hidePopupTexts()
{
    setTextVisible(popupText, false);
    setTextVisible(savingText, false);
}

void TextManagerRows::showHelp(int32_t id)
{
    // The line is laid out again only when it changes (tabs ask every frame).
    if (id == helpId || id < 0) return;
    // helpId starts at -1 and negative ids are turned away above, so the first valid id gets
    // through.
    helpId = id;
    showMessageId(helpText, id);
}

void TextManagerRows::setPopupMessage(uint8_t which, int32_t id) { showMessageId(message(which), id); }

} // namespace MyData::Text
