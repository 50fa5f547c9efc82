/*
 * Turns a popup id into a finished popup. The id's row gives a kind and a message code, the kind
 * selects both a layout archive and a popup class, and the archive supplies the project and scene
 * player the popup is constructed on. Each failure on the way returns null before a popup object
 * exists.
 */
#include "menu/PopupFactory.h"

#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/AlertPopup.h"
#include "menu/BusyPopup.h"
#include "menu/CheckPopup.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/ConfirmPopup.h"
#include "menu/ProfilePopup.h"
#include "menu/WaitingLogoPopup.h"
#include "runtime/FileArchive.h"

namespace {

constexpr uint8_t kPopupDrawLayer = 19;

// Both fields are signed bytes, so a message code above 127 would not fit; the largest one here is
// 73.
struct CommonRow {
    int8_t kind;
    int8_t code;
};

// One row per popup id; kind 0 builds nothing (id 10).
constexpr CommonRow kCommonRows[kPopupCommonIds] = {
    {3, 3},   {4, 5},   {9, 12},  {11, 0},  {1, 2},   {4, 9},   {4, 10},  {3, 2},   {9, 38},  {2, 0},
    {0, 0},   {5, 39},  {4, 40},  {4, 41},  {4, 42},  {4, 43},  {4, 44},  {4, 45},  {4, 46},  {5, 47},
    {5, 48},  {5, 49},  {5, 50},  {8, 51},  {5, 52},  {7, 53},  {5, 54},  {9, 55},  {4, 56},  {4, 57},
    {4, 58},  {5, 59},  {5, 60},  {5, 61},  {10, 64}, {5, 31},  {9, 32},  {9, 65},  {5, 66},  {5, 67},
    {9, 68},  {4, 69},  {11, 1},  {9, 71},  {4, 70},  {5, 72},  {7, 73},
};

} // namespace

// Either pointer may be null. Id 4, for example, gives kind 1 and code 2.
void popupLookupCommon(int32_t* kind, int32_t* messageCode, int32_t id)
{
    // The table's own bounds: callers may pass any id.
    if (id < 0 || id >= kPopupCommonIds || kCommonRows[id].kind == kPopupKindNone) return;
    if (kind) *kind = kCommonRows[id].kind;
    if (messageCode) *messageCode = kCommonRows[id].code;
}

// Kinds 0 and 6, like other values without a case, reach the default, and popupCreateCommon takes
// that null as its sign to build nothing.
const char* popupKindArchive(int32_t kind)
{
    switch (kind) {
    case kPopupKindBusy: return "internet/loading_popup.narc";
    case kPopupKindWaitingLogo: return "internet/loading_logo.narc";
    case kPopupKindAlert: return "internet/internet_window00_popup.narc";
    case kPopupKindCheckOnline:
    case kPopupKindCheckOnline2: return "internet/internet_window01_popup.narc";
    case kPopupKindCheckMenu:
    case kPopupKindCheckMenu2: return "menu/window01_popup.narc";
    case kPopupKindConfirmOnline: return "internet/internet_window02_popup.narc";
    case kPopupKindConfirmMenu: return "menu/window02_popup.narc";
    case kPopupKindProfile: return "internet/profile_popup.narc";
    default: return nullptr;
    }
}

FlitmarkScenePlayer* popupCreateScenePlayer(TaskBase* owner, ResFlitmarkProject* project)
{
    auto* player = new FlitmarkScenePlayer(owner, project, nullptr);
    player->layer = kPopupDrawLayer;
    return player;
}

namespace {

// The popup takes over the project and its own player.
PopupController* adoptLayout(PopupController* popup, CommonPopup* layout, ResFlitmarkProject* project)
{
    // Both pointers refer to the same object, seen through its two base classes; it is passed
    // twice because neither base converts to the other.
    layout->adopt(popup, project);
    return popup;
}

} // namespace

PopupController* popupCreateCommon(int32_t id, TaskBase* owner)
{
    // The presets matter: for an id without a popup the lookup writes nothing, so the kind stays
    // none and the archive check ends the function.
    int32_t kind = kPopupKindNone, code = 0;
    popupLookupCommon(&kind, &code, id);
    const char* archive = popupKindArchive(kind);
    if (!archive) return nullptr;

    const uint32_t handle = fileOpenArchive(archive, 0, true);
    if (handle == kArchiveHandleNone) return nullptr;
    auto* project = new ResFlitmarkProject(owner, handle, 0, 1);
    // Closed here, once the project is constructed, so that none of the returns below has to do
    // it.
    fileCloseArchive(handle);
    FlitmarkScenePlayer* player = popupCreateScenePlayer(owner, project);
    if (!player->scene()) {
        // A layout that did not load would give a popup that can never show anything.
        delete player;
        // The project goes after the player that was created from it.
        delete project;
        return nullptr;
    }

    // Kinds may share a class: 4, 5, 7 and 8 build a CheckPopup on one of two archives, and 9 and
    // 10 a ConfirmPopup on an archive each.
    switch (kind) {
    case kPopupKindBusy: {
        auto* popup = new BusyPopup(owner, player, 0, code);
        return adoptLayout(popup, popup, project);
    }
    case kPopupKindWaitingLogo: {
        auto* popup = new WaitingLogoPopup(0, player);
        return adoptLayout(popup, popup, project);
    }
    case kPopupKindAlert: {
        auto* popup = new AlertPopup(owner, player, 0, code);
        return adoptLayout(popup, popup, project);
    }
    case kPopupKindCheckOnline:
    case kPopupKindCheckOnline2:
    case kPopupKindCheckMenu:
    case kPopupKindCheckMenu2: {
        auto* popup = new CheckPopup(owner, player, 0, code);
        return adoptLayout(popup, popup, project);
    }
    case kPopupKindConfirmOnline:
    case kPopupKindConfirmMenu: {
        auto* popup = new ConfirmPopup(owner, player, 0, code);
        return adoptLayout(popup, popup, project);
    }
    // Only kind 11 arrives here, since the other kinds without a case have no archive and returned
    // earlier.
    default: {
        auto* popup = new ProfilePopup(owner, player, 0, code);
        return adoptLayout(popup, popup, project);
    }
    }
}
