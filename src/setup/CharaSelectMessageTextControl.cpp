/*
 * Shows one message at a time in a text area placed by a cast of a layout layer, with a separate
 * message manager for each font. Loading creates the managers, binding picks the cast, and showing
 * a message stores its group and index and lays it out. Each update then rereads the cast's text
 * parameters and lays the stored message out again only when they have changed.
 */
#include "setup/CharaSelectMessageTextControl.h"

#include <cstdio>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"

namespace CharaSelect {

void MessageTextControl::load(TaskBase* owner, const char* baseName)
{
    for (int font = 0; font < kFonts; ++font) {
        // Fonts that already have a manager are kept, so a repeated load fills only the gaps.
        if (managers[font]) continue;
        auto* manager = new MessageManager(owner, 1, 0);
        char fontName[256], tableName[256];
        // With base "a" and font 1 this gives "a_F1Japanese.narc"; the table "aJapanese.mtx" is
        // the same for every font.
        std::snprintf(fontName, sizeof fontName, "%s_F%d%s.narc", baseName, font, "Japanese");
        std::snprintf(tableName, sizeof tableName, "%s%s.mtx", baseName, "Japanese");
        manager->setFont(fontName);
        if (manager->table()) manager->table()->load(tableName);
        manager->layer = kDrawLayer;
        managers[font] = manager;
    }
}

void MessageTextControl::bind(const Flitmark::LayerHandle& layerHandle, const char* castName)
{
    layer = layerHandle;
    cast = layer ? layer->findCast(castName) : Flitmark::CastHandle();
    params.readFromCast(cast);
    fontId = params.fontType;
    // From here on the text follows its cast, before the first description is chosen too.
    shown = 1;
}

void MessageTextControl::present()
{
    // A font type outside 0 to kFonts - 1, such as -1, falls back to font 0.
    const int font = params.fontType >= 0 && params.fontType < kFonts ? params.fontType : 0;
    for (int n = 0; n < kFonts; ++n) {
        MessageManager* manager = managers[n];
        if (!manager) continue;
        // Every manager is emptied, not just the chosen one; otherwise a change from font 0 to 1
        // would leave the old text in manager 0.
        manager->setMessageText(nullptr, nullptr);
        if (manager->writer()) manager->writer()->reset();
        if (n != font) continue;
        // A message past the table leaves the window empty.
        const ResText* table = manager->table();
        if (table && group < table->rowCount()) manager->setMessage(group, index);
        if (manager->writer()) manager->writer()->reset();
        params.applyTo(manager);
        manager->anchorTo(cast);
    }
}

void MessageTextControl::show(uint16_t messageGroup, uint16_t messageIndex)
{
    group = messageGroup;
    index = messageIndex;
    shown = 1;
    if (cast) params.readFromCast(cast);
    present();
}

void MessageTextControl::update()
{
    if (!shown || !cast) return;
    TextCastParameter fresh;
    // Carried over first, because `fresh` replaces `params` as a whole when anything differs.
    fresh.displayIndex = params.displayIndex;
    fresh.readFromCast(cast);
    if (fresh.sameAs(params)) return;
    params = fresh;
    present();
}

void MessageTextControl::clear()
{
    for (MessageManager* manager : managers) {
        if (!manager) continue;
        manager->setMessageText(nullptr, nullptr);
        if (manager->writer()) manager->writer()->reset();
    }
    // Stops update() from presenting the stored message again until show() or bind() sets the
    // flag.
    shown = 0;
}

void MessageTextControl::setVisible(bool visible)
{
    // Hiding only the manager would leave the text it already typed on screen.
    for (MessageManager* manager : managers)
        if (manager) manager->setTextVisible(visible);
}

} // namespace CharaSelect
