/*
 * Supplies network popups with their message text and settles who owns their layout. A message
 * code becomes a row and index through the mapper, and the placing helpers use that pair to put
 * the text into a cast. For the layout, the popup's base and this part both point at one player:
 * adopt makes this part its owner, and releaseLayout must clear the base's pointer before
 * destruction goes further.
 */
#include "menu/CommonPopup.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "menu/MenuText.h"
#include "menu/PopupController.h"
#include "runtime/SystemTasks.h"
#include "runtime/TaskBase.h"

namespace {

constexpr int kTextPriority = 1;
constexpr uint8_t kTextDrawLayer = 1;

} // namespace

CommonPopup::~CommonPopup()
{
    // The player goes before the project, since a scene player is built on a project and may still
    // refer to it. Both may be null when nothing was adopted.
    delete layoutPlayer;
    layoutPlayer = nullptr;
    delete project;
    project = nullptr;
}

void CommonPopup::adopt(PopupController* base, ResFlitmarkProject* resource)
{
    project = resource;
    layoutPlayer = base ? base->scenePlayer : nullptr;
}

// Call it from the derived destructor's body, which runs before either base is destroyed.
// CommonPopup then deletes the player and the popup's base finds null instead of a deleted object.
// A base that points at a different player keeps it.
void CommonPopup::releaseLayout(PopupController* base)
{
    if (base && base->scenePlayer == layoutPlayer) base->scenePlayer = nullptr;
}

void CommonPopup::mapMessage(int32_t code)
{
    // The mapper writes nothing for an unmapped code, so without this reset the text of an earlier
    // code would remain.
    textRow = 0;
    textIndex = 0;
    popupMapNetworkMessage(code, &textRow, &textIndex);
}

MessageManager* popupTextCreate(TaskBase* owner)
{
    auto* text = new MessageManager(owner, kTextPriority, 0);
    text->layer = kTextDrawLayer;
    if (text->writer()) text->writer()->layer = kTextDrawLayer;
    text->setFont(CommonPopup::kTextFont);
    // Repeated so that the writer ends on this layer whatever setFont did to it.
    if (text->writer()) text->writer()->layer = kTextDrawLayer;
    return text;
}

void popupTextDestroy(TaskHandle& text)
{
    if (TaskBase* task = text.get()) TaskBase::kill(task);
    text.reset();
}

void popupTextShow(MessageManager* text, bool visible)
{
    if (!text) return;
    text->visible = visible;
    if (text->writer()) text->writer()->setVisible(visible);
}

void popupTextClear(MessageManager* text)
{
    if (!text) return;
    text->setMessageText(nullptr, nullptr);
    if (text->writer()) text->writer()->reset();
}

void popupTextAttachTable(MessageManager* text)
{
    if (text && text->table()) text->table()->load(CommonPopup::kTextTable);
}

void popupTextPutCentred(PopupController* popup, MessageManager* text, Flitmark::CastHandle& cast, int32_t row,
                         int32_t index)
{
    // Measured once per popup: a cast of 200 by 60 gives the offset (-100, +30), and later
    // messages reuse it even in another cast. An empty cast leaves the measuring to the next call.
    if (popup && !popup->textOffsetMeasured && cast) {
        float corner[2] = {0.0f, 0.0f}, size[2] = {0.0f, 0.0f};
        flitGetCastBounds(cast, corner, size);
        popup->textOffset[0] = -size[0] * 0.5f;
        popup->textOffset[1] = size[1] * 0.5f;
        popup->textOffsetMeasured = 1;
        if (text) {
            text->layer = kTextDrawLayer;
            if (text->writer()) text->writer()->layer = kTextDrawLayer;
        }
    }
    menuTextPutMessage(text, cast, 0, row, index, popup ? popup->textOffset : nullptr);
}

void popupTextPutSystem(MessageManager* text, Flitmark::CastHandle& cast, int32_t index)
{
    auto* system = static_cast<MessageManager*>(systemMessageManagerTask.get());
    const char16_t* string = system && system->table() ? system->table()->message(0, index) : nullptr;
    if (!string) {
        // The caller gives up its handle on this path too, although nothing is drawn.
        cast.release();
        return;
    }
    menuTextPutStringWrapped(text, cast, string, 1);
}

namespace {
// Row 1 entry of network code 5 (code 6 follows it).
constexpr int32_t kCode5Entry = 52;
} // namespace

void popupMapNetworkMessage(int32_t code, int32_t* row, int32_t* index)
{
    int32_t mapped = -1;
    // Must come before the 0 to 11 range, which would also match these codes; 5 gives 52 and 6
    // gives 53.
    if (code == 5 || code == 6) {
        // Entries 5 and 6 of row 1 are the posting popup's help of its two buttons
        // (ToukouPopupMenu): the texts of these two codes, which the same entries would
        // otherwise give, have entries of their own after the last one.
        mapped = code + kCode5Entry - 5;
    } else if (code >= 0 && code <= 11) {
        mapped = code;
    } else if (code >= 12 && code <= 17) {
        // Moved up by one, so 12 gives 13. Entries may be shared: 13 and 67 both give 14, and 14
        // and 32 both give 15.
        mapped = code + 1;
    } else if (code == 32) {
        mapped = 15;
    } else if (code >= 40 && code <= 52) {
        mapped = code - 19;
    } else if (code >= 56 && code <= 58) {
        mapped = code - 15;
    } else if (code == 64) {
        mapped = 37;
    } else if (code == 66) {
        mapped = 38;
    } else if (code == 67) {
        mapped = 14;
    } else if (code >= 70 && code <= 72) {
        mapped = code - 24;
    } else if (code == 73) {
        mapped = 51;
    } else if (code == 55) {
        // The one code whose text is in row 0, so it returns before the row 1 write below.
        if (row) *row = 0;
        if (index) *index = 19;
        return;
    }
    if (mapped < 0) return;
    if (row) *row = 1;
    if (index) *index = mapped;
}
