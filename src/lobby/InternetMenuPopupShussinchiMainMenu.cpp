#include "lobby/InternetMenuPopupShussinchiMainMenu.h"

#include "runtime/PlayerTable.h"

namespace {

constexpr int32_t kActionSubmitPressed = 4;  // the base's press animation

} // namespace

InternetMenuPopupShussinchiMainMenu::InternetMenuPopupShussinchiMainMenu(FlitmarkScenePlayer* player,
                                                                         const CursorTable* table)
    : InternetMenuPopupHomeTown(player, table)
{
}

InternetMenuPopupShussinchiMainMenu::~InternetMenuPopupShussinchiMainMenu() = default;

void InternetMenuPopupShussinchiMainMenu::onButton(int32_t kind, int32_t at)
{
    if (kind != kButtonDecide) return;
    const bool byKey = decidedByDecide != 0;
    decidedByDecide = 0;
    if (at == kCellSubmit && cursor == kCellSubmit) {
        submitMark = kSubmitted;
        InternetMenuPopupHomeTown::onButton(kind, at);
        return;
    }
    // The arrows are pressed with the pointer only; each pages the row under the cursor.
    if (byKey) return;
    const bool areaArrow = (at == kCellAreaRight || at == kCellAreaLeft) && cursor == kCellArea;
    const bool regionArrow = (at == kCellRegionRight || at == kCellRegionLeft) && cursor == kCellRegion;
    if (areaArrow || regionArrow) setCursor(at);
}

void InternetMenuPopupShussinchiMainMenu::onAnimationEnd(int32_t action)
{
    InternetMenuPopupHomeTown::onAnimationEnd(action);
    if (submitMark == kSubmitted && action == kActionSubmitPressed && isOpen) close();
}

void InternetMenuPopupShussinchiMainMenu::onOpened()
{
    InternetMenuPopupHomeTown::onOpened();
    showBackground();
}

void InternetMenuPopupShussinchiMainMenu::onClose() { InternetMenuPopupHomeTown::onClose(); }

void InternetMenuPopupShussinchiMainMenu::update()
{
    // The choice is final: the player's data says a home region is set before it is stored,
    // so the next connection does not ask again.
    if (saveState == kSaveClosing) playerTable.entries[0].game.profileFlags |= kHomeRegionSetBit;
    InternetMenuPopupHomeTown::update();
}
