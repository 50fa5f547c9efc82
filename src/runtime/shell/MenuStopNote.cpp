#include "runtime/shell/MenuStopNote.h"

#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/OutgameTask.h"
#include "menu/PopupController.h"

#include <cctype>
#include <cstdio>
#include <typeinfo>

namespace {

// The class name inside the compiler's type name ("24InternetMenuPopupHomeTown"): the tool
// matches popups by the name a reader finds in the source.
const char* className(const char* typeName)
{
    while (std::isdigit(static_cast<unsigned char>(*typeName))) ++typeName;
    return typeName;
}

} // namespace

bool menuStopNote(int32_t scene, char* out, size_t size)
{
    if (size) out[0] = '\0';
    if (!mainMenuSeq || MainMenuSeq::startIdOfScene(scene) < 0 || size == 0) return false;
    const int32_t screenId = mainMenuSeq->topId();
    OutgameTask* screen = mainMenuSeq->currentScreen();
    const int32_t cursor = screen ? screen->cursor : -1;
    const char* popupName = "-";
    int32_t popupCursor = -1;
    // The main menu's notice and online question are drawn by the screen itself.
    if (auto* mainMenu = dynamic_cast<MainMenuTask*>(screen)) {
        if (mainMenu->noticeOpen) popupName = "MainMenuNotice";
        else if (mainMenu->confirmOpen) popupName = "MainMenuQuestion";
    } else if (auto* owner = dynamic_cast<CommonPopupOwnerMenuTask*>(screen)) {
        if (PopupController* popup = owner->currentPopup()) {
            popupName = className(typeid(*popup).name());
            popupCursor = popup->cursor;
        }
    }
    std::snprintf(out, size, "screen %d cursor %d popup %s cursor %d", int(screenId), int(cursor), popupName,
                  int(popupCursor));
    return true;
}
