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
#include "menu/PopupFactory.h"
#include "runtime/SystemTasks.h"
#include "runtime/TaskBase.h"

namespace {

constexpr int kTextPriority = 1;
constexpr uint8_t kTextDrawLayer = 1;

} // namespace

CommonPopup::~CommonPopup()
{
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

void CommonPopup::releaseLayout(PopupController* base)
{
    if (base && base->scenePlayer == layoutPlayer) base->scenePlayer = nullptr;
}

void CommonPopup::mapMessage(int32_t code)
{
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
        cast.release();
        return;
    }
    menuTextPutStringWrapped(text, cast, string, 1);
}
