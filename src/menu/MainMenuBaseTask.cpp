#include "menu/MainMenuBaseTask.h"

#include "graphic/Fade.h"
#include "menu/ButtonGuide.h"
#include "menu/LayoutHolder.h"

namespace {

constexpr uint16_t kWhite555 = 0x7FFF;

} // namespace

MainMenuBaseTask::MainMenuBaseTask(TaskBase* parent, MessageManager* const* managers) : CommonMenuTask(parent)
{
    gfxSetClearColor555(0, kWhite555);
    if (managers) {
        messageWindow = managers[0];
        hintMessage = managers[1];
    }
    state = kStateEnter;
}

MainMenuBaseTask::~MainMenuBaseTask()
{
    ButtonGuide::destroy(buttonGuide);
    buttonGuide = nullptr;
    layoutHolderDestroy(background);
    background = nullptr;
    hitMap.clear();
}

int32_t MainMenuBaseTask::hitMapCursor(float x, float y) const
{
    // Mask value v marks item v - 1; 0 is no item. A value past the table would move the
    // cursor where no entry is.
    const int32_t value = hitMap.getValue(x, y);
    const int32_t item = value - 1;
    return value > 0 && cursorTable && cursorTable->contains(item) ? item : -1;
}
