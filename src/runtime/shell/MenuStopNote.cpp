/*
 * Turns the current state of the menus or the match into one line of text for a tool to read. The
 * three functions share a contract: the buffer is emptied first, and true means a line was
 * written. The two menu notes only look at live objects and can be repeated freely, while the
 * game-end note remembers its last answer so that it reports a finished game once.
 */
#include "runtime/shell/MenuStopNote.h"

#include "match/GameHash.h"
#include "match/InGameScene.h"
#include "match/MatchDialog.h"
#include "match/NubiManager.h"
#include "match/ReplayPlayer.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/OutgameTask.h"
#include "menu/PopupController.h"
#include "mydata/MydataKansyouTask.h"
#include "mydata/MydataKansyou_Popup.h"
#include "presentation/PauseMenu.h"
#include "solo/ReplaySaveDialog.h"

#include <cctype>
#include <cstdio>
#include <typeinfo>

namespace {

// The class name inside the compiler's type name ("24InternetMenuPopupHomeTown"): the tool
// matches popups by the name a reader finds in the source.
const char* className(const char* typeName)
{
    while (std::isdigit(static_cast<unsigned char>(*typeName))) ++typeName;
    // Points into the type's own name string, so nothing needs freeing. Only leading digits are
    // skipped.
    return typeName;
}

} // namespace

bool menuStopNote(int32_t scene, char* out, size_t size)
{
    // Emptied before any early return, so a caller that ignores the result still reads a valid
    // string; a zero size leaves no room even for the terminator.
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
        // The viewing screen's own window (a replay's delete / play / cancel) moves the
        // screen's cursor over its buttons.
        auto* view = dynamic_cast<MydataKansyouTask*>(screen);
        // The screen's own window is tried before the popup its base class tracks, so it wins if
        // both are open.
        if (view && view->popupOpen && view->popup) {
            popupName = className(typeid(*view->popup).name());
            popupCursor = cursor;
        } else if (PopupController* popup = owner->currentPopup()) {
            popupName = className(typeid(*popup).name());
            popupCursor = popup->cursor;
        }
    }
    // A line too long for the buffer is cut but still terminated, and the result is still true.
    std::snprintf(out, size, "screen %d cursor %d popup %s cursor %d", int(screenId), int(cursor), popupName,
                  int(popupCursor));
    return true;
}

bool matchMenuNote(char* out, size_t size)
{
    if (size) out[0] = '\0';
    Nubi::Main::Base* scene = Nubi::Main::inGameScene;
    if (!scene || size == 0) return false;
    int32_t item = -1;
    int32_t cursor = -1;
    int32_t dialog = -1;
    // A running replay save hides the pause menu from the note: item and cursor stay -1 even if
    // that menu is open.
    if (scene->replaySaveBusy()) {
        auto* window = dynamic_cast<ReplayDlg::ReplaySaveDialog*>(ReplayDlg::matchDialog);
        dialog = window ? window->cursor : ReplayDlg::ReplaySaveDialog::kNoCursor;
    } else if (auto* menu = dynamic_cast<Nubi::PauseMenu*>(scene->pauseMenuService)) {
        if (menu->openFlag && menu->state == Nubi::PauseMenu::kRun && menu->isController()) {
            cursor = menu->cursor;
            item = menu->itemAt(cursor);
        }
    }
    std::snprintf(out, size, "match menu item %d cursor %d dialog %d", int(item), int(cursor), int(dialog));
    return true;
}

bool gameEndNote(char* out, size_t size)
{
    if (size) out[0] = '\0';
    // Kept between calls to detect the change to stopped: if successive calls see running,
    // stopped, stopped, running, stopped, only the second and the fifth report. Leaving the match
    // scene also counts as not stopped and re-arms it.
    static bool noted = false;
    const Nubi::Manager* manager = Nubi::Main::inGameScene ? Nubi::managerReadyInstance : nullptr;
    const bool stopped = manager && manager->isStopped();
    const bool fresh = stopped && !noted;
    // Updated before the size check, so a call with size 0 uses up the report for that game.
    noted = stopped;
    if (!fresh || size == 0) return false;
    std::snprintf(out, size, "%s hash %016llx winner %d", Nubi::Replay::replayPlayer ? "replay" : "game",
                  static_cast<unsigned long long>(Nubi::hashGame(*manager)), manager->getWinnerTeam());
    return true;
}
