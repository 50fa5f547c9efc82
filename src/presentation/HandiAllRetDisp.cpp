/*
 * Draws a bobbing button with a key caption under it while the menu is active, not done and
 * reports all ready. Each update first picks the caption's sheet for the input device in use, then
 * sets the visibility and position of both sprites.
 */
#include "presentation/HandiAllRetDisp.h"

#include "graphic/Sprite.h"
#include "presentation/HandiMenu.h"
#include "presentation/HandiSelector.h"
#include "runtime/Input.h"
#include "runtime/SineTable.h"

namespace Nubi {

namespace {

constexpr float kX = 960.0f, kY = 1035.0f;

} // namespace

HandiAllRetDisp::HandiAllRetDisp(HandiMenu* menu) : TaskBase(4, menu), menu_(menu)
{
    ResTex* sheet = menu ? menu->buttonSheet() : nullptr;
    button = new Sprite(this, sheet);
    caption = new Sprite(this, sheet);
    if (button) {
        button->width = 80.0f;
        button->height = 30.0f;
        button->pivot = {40.0f, 15.0f};
        button->layer = 9;
        button->updateQuad();
    }
    if (caption) {
        caption->v = 32.0f;
        caption->width = 80.0f;
        caption->height = 22.0f;
        caption->pivot = {40.0f, 11.0f};
        // The key caption hangs under the button, clear of it while both bob.
        caption->offset = {0.0f, 28.0f};
        caption->layer = 8;
        caption->updateQuad();
    }
    // Gives the caption its sheet before the first update.
    followInputDevice();
}

void HandiAllRetDisp::followInputDevice()
{
    if (!menu_ || !caption) return;
    // The all-OK key is read from the player who chooses for slot 0 and the computers, as
    // their selectors read it.
    const HandiSelector* chooser = nullptr;
    // Slot 0 wins if it has a selector; otherwise the first computer slot that has one is used. If
    // none is found, the global menuInputPlayer decides.
    for (int slot = 0; slot < HandiMenu::kSlots && !chooser; ++slot)
        if (slot == 0 || menu_->isComputerSlot(slot)) chooser = menu_->selector(slot);
    const int player = chooser ? chooser->inputPlayer() : ::menuInputPlayer;
    const bool keys = ::Input::playerDevice(player) == ::Input::InputDevice::Keys;
    // Without a keys sheet, the button sheet serves keyboard players too.
    ResTex* sheet = keys && menu_->buttonKeysSheet() ? menu_->buttonKeysSheet() : menu_->buttonSheet();
    caption->texture = sheet;
}

void HandiAllRetDisp::update()
{
    followInputDevice();
    const bool shown = menu_ && menu_->active && !menu_->done && menu_->allReady();
    float sine = 0.0f, cosine = 0.0f;
    // 0x380 is 896 of 65536 angle units per frame, so one bob takes about 73 frames and moves 2
    // pixels either way. The unsigned product may wrap, which a signed one must not.
    sineTable256SinCos16(static_cast<uint16_t>(static_cast<uint32_t>(menu_ ? menu_->frames : 0) * 0x380u), &sine, &cosine);
    for (Sprite* s : {button, caption}) {
        if (!s) continue;
        s->setVisible(shown);
        s->position = {kX, kY + 2.0f * sine};
    }
}

} // namespace Nubi
