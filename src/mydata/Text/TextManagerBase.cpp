/*
 * Shared groundwork for the my-data text managers: watching a layer's animation, and making,
 * binding, showing and placing texts that stand on casts. makeCastText builds a text hidden, so a
 * manager can place it before showing it.
 */
#include "mydata/Text/TextManagerBase.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastMessage.h"
#include "graphic/MessageManager.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataTextArchives.h"
#include "runtime/TaskBase.h"

namespace MyData::Text {

TextManagerBase::TextManagerBase(TaskBase* owner_, FlitmarkScenePlayer* scenePlayer_)
    : owner(owner_), scenePlayer(scenePlayer_)
{
}

TextManagerBase::~TextManagerBase()
{
    scenePlayer = nullptr;
    watchedLayer.release();
}

// An end frame of 0 means there is nothing to follow. In that case the earlier watchedLayer is
// kept and only `active` changes. The caller's handle is empty afterwards.
void TextManagerBase::watchLayer(Flitmark::LayerHandle& layer)
{
    if (layer && layer->endFrame() != 0.0f) {
        watchedLayer = layer;
        active = 1;
    } else {
        active = 0;
    }
    layer.release();
}

bool TextManagerBase::watchedLayerDone() const
{
    return !watchedLayer || menuLayerPlayDone(*watchedLayer);
}

void CastText::set(FlitmarkCastMessage* text)
{
    // The old text is deleted first, so `text` must not be the one already held.
    reset();
    text_ = text;
    if (text_) manager_.set(text_->manager());
}

void CastText::reset()
{
    if (!text_) return;
    // manager_ becomes null when the manager task is gone, and then only the holder is left to
    // delete.
    if (manager_.get()) textHolderDelete(text_);
    else delete text_;
    text_ = nullptr;
    manager_.reset();
}

FlitmarkCastMessage* makeCastText(TaskBase* owner, uint8_t drawLayer, const Flitmark::CastHandle& cast)
{
    if (!cast) return nullptr;
    auto* text = new FlitmarkCastMessage(owner, drawLayer);
    bindCastText(text, cast);
    mydataBindText(*text);
    setTextVisible(text, false);
    return text;
}

void bindCastText(FlitmarkCastMessage* text, const Flitmark::CastHandle& cast)
{
    if (!text || !cast) return;
    Flitmark::CastHandle bound = cast;
    // Example: 0xFF332211 holds R 0x11, G 0x22, B 0x33, A 0xFF and becomes 0x112233FF.
    const uint32_t c = cast->getColor();
    text->attachCast(bound, true);
    // The cast keeps its colour as bytes R, G, B, A from the low end; texts take 0xRRGGBBAA.
    text->color = ((c & 0xFFu) << 24) | (((c >> 8) & 0xFFu) << 16) | (((c >> 16) & 0xFFu) << 8) | (c >> 24);
    if (cast->is3D) text->rotation = uint16_t(menuAngleUnits(static_cast<Flitmark::Cast3D*>(cast.get())->getRotation().z));
}

void setTextVisible(FlitmarkCastMessage* text, bool visible)
{
    if (text && text->manager()) text->manager()->setTextVisible(visible);
}

void placeText(FlitmarkCastMessage* text)
{
    if (!text) return;
    text->updateCastPosition();
    text->refresh();
}

} // namespace MyData::Text
