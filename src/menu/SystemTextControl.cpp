/*
 * Keeps a text drawn where a layout cast is. attach binds the cast and takes a first reading of
 * its parameters; setString makes the message manager on first use, gives it the text and places
 * it. From then on update takes a fresh reading each time and lays the text out again only when it
 * differs from the stored one. The active flag gates this: attach and setString raise it, clear
 * lowers it.
 */
#include "menu/SystemTextControl.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/MessageManager.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "menu/MenuText.h"
#include "runtime/SystemTasks.h"

namespace {

// Finds the terminating zero, which setMessageText takes as the end of a literal; a null text
// gives a null end.
const char16_t* endOf(const char16_t* text)
{
    while (text && *text) ++text;
    return text;
}

// The manager that start-up made with the system font and the system text table.
MessageManager* systemMessages()
{
    TaskBase* task = systemMessageManagerTask.get();
    return TaskBase::isValid(task) ? static_cast<MessageManager*>(task) : nullptr;
}

} // namespace

SystemTextControl::~SystemTextControl()
{
    cast.release();
    layer.release();
}

void SystemTextControl::attach(const Flitmark::LayerHandle& layerHandle, const char* castName, uint8_t display)
{
    layer = layerHandle;
    displayIndex = display;
    cast = layer ? layer->findCast(castName) : Flitmark::CastHandle();
    if (cast) {
        Flitmark::CastHandle box = cast;
        float offset[2];
        menuCastBoxOffset(offset, box);
        boxOffsetX = offset[0];
        boxOffsetY = offset[1];
    }
    params.displayIndex = displayIndex;
    params.readFromCast(cast);
    // On a first attach there is no manager yet, so setString applies the parameters later; on a
    // rebind the existing text moves at once.
    if (text) params.applyTo(text);
    active = 1;
}

void SystemTextControl::setString(TaskBase* owner, const char16_t* s, float lineSpacing, uint8_t unitSpacing)
{
    params.displayIndex = displayIndex;
    params.readFromCast(cast);
    // Must run before the new string and mode are stored, because it resets both along with the
    // active flag.
    clear();
    if (!text) {
        text = new MessageManager(owner, 1, 0);
        if (!text) return;
        text->mode = displayIndex;
        MessageManager* system = systemMessages();
        if (system && system->writer() && text->writer()) {
            // Font and table are taken only on the call that makes the manager, so the system
            // manager has to be running by then.
            text->writer()->setFont(system->writer()->ownFont());
            text->writer()->layer = text->layer;
            table_ = system->table() && !system->table()->empty() ? system->table() : nullptr;
        }
    }
    string = s;
    mode = kModeString;
    selectText();
    // A nonzero unitSpacing overrides the caller's lineSpacing with 1.0.
    text->lineSpacing = unitSpacing ? 1.0f : lineSpacing;
    params.applyTo(text);
    text->anchorTo(cast);
    // drawLayer is copied here, so a later change to it shows only after the next setString.
    text->layer = drawLayer;
    if (text->writer()) text->writer()->layer = drawLayer;
    active = 1;
}

void SystemTextControl::selectText()
{
    text->setMessageText(nullptr, nullptr);
    const char16_t* chosen = mode == kModeString ? string : mode == kModeString2 ? string2 : nullptr;
    if (mode == kModeMessage) {
        chosen = table_ ? table_->message(row, column) : nullptr;
        // A table message is bounded by the table's own text end, while a literal is bounded by
        // its terminator.
        text->setMessageText(chosen, chosen ? table_->textEnd() : nullptr);
    } else {
        text->setMessageText(chosen, endOf(chosen));
    }
    if (TextWriter* writer = text->writer()) {
        // The text starts with no shadow, whatever the last text left.
        writer->shadowColor = 0;
        writer->reset();
    }
    text->wait = 0.0f;
}

void SystemTextControl::clear()
{
    if (text) {
        text->setMessageText(nullptr, nullptr);
        if (text->writer()) text->writer()->reset();
    }
    string = string2 = nullptr;
    row = column = 0;
    mode = kModeString;
    for (uint8_t& b : scratch) b = 0;
    active = 0;
}

void SystemTextControl::update()
{
    if (!active) return;
    TextCastParameter fresh;
    fresh.displayIndex = displayIndex;
    fresh.readFromCast(cast);
    // The extra offsets are part of the comparison, so changing them moves the text even when the
    // cast stands still.
    fresh.x += extraX;
    fresh.y += extraY;
    if (fresh.sameAs(params)) return;
    if (!text) return;
    selectText();
    // Without a cast the fresh reading holds only defaults and offsets, so the last good
    // parameters are kept and applied.
    if (cast) params = fresh;
    params.applyTo(text);
    text->anchorTo(cast);
}
